#pragma once
// The archive viewer window (Morlavin's service 2): the request builder (tag groups, kinds
// and archivable tags of the project, the chosen tags, the range on date and time spin
// edits, the view), and the answer in the trend frame or the table frame; each frame's
// "Выбор" returns to the builder. The parameter text decides the window's size and place,
// what the operator may change and which tags come preselected. GUI thread only; modal.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QDialog>
#include <QPoint>

#include "trends/archive/ArcReqParamsBuilder.h"
#include "trends/archive/ArcTableViewer.h"
#include "trends/archive/ArcTrendViewer.h"
#include "trends/archive/GraphViewWindow.h"
#include "trends/archive/KVVariableAdapter.h"

class QPushButton;

namespace ArcViewerDialog {

extern const char* const kConfigurationError;
// Tags a request may carry.
constexpr int kMaxRequestTags = ArcReqParamsBuilder::kMaxChosenTags;
constexpr int kUserInterval = ArcReqParamsBuilder::kUserInterval;

// The request check: an empty text when the request may go.
std::string Validate(DateTime::TDateTime start, DateTime::TDateTime end, int tagCount, int maxTags);

struct TViewerParams {
    std::string Caption;
    int Range = 0;
    int Representation = 0;
    bool FullScreen = false;
    int Width = 860, Height = 660;
    bool ScreenCenter = false;
    int Left = 860, Top = 860;
    bool LockMove = false;
    bool LockRequestParams = false;
    bool LockRepresentation = false;
};
TViewerParams ReadViewerParams(const std::string& text);

class TArcViewerWindow : public QDialog {
public:
    TArcViewerWindow(QWidget* owner, const std::string& paramText);
    ~TArcViewerWindow() override;

    // Adds the known tags of the text to the builder's selection; answers their count.
    int LoadTagsList(const std::string& text);
    // "Запрос": from the builder to a frame with the answer, or back to the builder.
    void StartRequestClick();
    void ShowBuilder();

    // The builder's range (taken as it stands, backwards too).
    void SetRange(DateTime::TDateTime start, DateTime::TDateTime end);
    KV_SpinEdit::TKVOptionalSpinEdit* IntervalEdit() const { return FBuilder->IntervalEdit(); }

    ArcReqParamsBuilder::TArcRequestParamsBuilder* Builder() const { return FBuilder; }
    ArcTrendViewer::TArcTrendViewerFrame& TrendFrame() { return *FTrend; }
    ArcTableViewer::TArcTableViewerFrame& TableFrame() { return *FTable; }
    KVVariableAdapter::TArchivableTagsAdapter& Adapter() { return *FAdapter; }
    KVVariableAdapter::TSelectedItemsAdapter& Selection() { return FBuilder->Selection(); }
    KVArcComponents::TKVDataSetViewer* GroupList() const { return FBuilder->GroupsViewer(); }
    KVArcComponents::TKVDataSetViewer* TypeList() const { return FBuilder->TypesViewer(); }
    KVArcComponents::TKVDataSetViewer* TagList() const { return FBuilder->TagsViewer(); }
    KVArcComponents::TKVDataSetViewer* ChosenList() const { return FBuilder->ChosenViewer(); }
    QPushButton* RequestButton() const { return FRequest; }
    QPushButton* CloseButton() const { return FClose; }
    bool ViewSelectorShown() const;
    bool ShowTrend() const { return FShowTrend; }
    const TViewerParams& Params() const { return FParams; }

    // Where a window with LockMove stays once shown.
    std::optional<QPoint> LockedAt() const { return FLockedAt; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void PlaceButtons();

    TViewerParams FParams;
    std::unique_ptr<KVVariableAdapter::TArchivableTagsAdapter> FAdapter;
    bool FShowTrend = true;
    std::optional<QPoint> FLockedAt;

    ArcReqParamsBuilder::TArcRequestParamsBuilder* FBuilder = nullptr;
    ArcTrendViewer::TArcTrendViewerFrame* FTrend = nullptr;
    ArcTableViewer::TArcTableViewerFrame* FTable = nullptr;
    QPushButton* FRequest = nullptr;
    QPushButton* FClose = nullptr;
};

// Service 2's run: 0 whatever happened; the configuration error without a window when no
// tag is preselected and the operator may not choose.
int32_t ShowArcViewerWindow(QWidget* owner, const std::string& paramText);

}  // namespace ArcViewerDialog
