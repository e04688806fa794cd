#pragma once
// The archive viewer window (Morlavin's service 2): the request builder (tag groups, kinds
// and archivable tags of the project, the chosen tags, the range on date and time spin
// edits, the view), and the answer in the trend frame or the table frame; each frame's
// "Выбор" returns to the builder. The parameter text decides the window's size and place,
// what the operator may change and which tags come preselected. GUI thread only; modal.
#include <cstdint>
#include <memory>
#include <string>

#include <QDialog>

#include "trends/archive/ArcTableViewer.h"
#include "trends/archive/GraphViewWindow.h"
#include "trends/archive/KVVariableAdapter.h"

class QListWidget;
class QPushButton;

namespace KV_SpinEdit {
class TKVDateSpinEdit;
class TKVTimeSpinEdit;
class TKVOptionalSpinEdit;
}

namespace ArcViewerDialog {

extern const char* const kConfigurationError;
// Tags a request may carry.
constexpr int kMaxRequestTags = 8;
constexpr int kUserInterval = 6;  // "Интервал пользователя"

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

    // The builder's actions.
    // A tag of the groups' list: removed when chosen already, else added (at most eight).
    void ToggleSelectedTag();
    void AddSelectedTag();
    void PickInterval(int item);
    KV_SpinEdit::TKVOptionalSpinEdit* IntervalEdit() const { return FInterval; }
    void RemoveChosenTag();
    void SetRange(DateTime::TDateTime start, DateTime::TDateTime end);

    QWidget* Builder() const { return FBuilder; }
    GraphViewWindow::TTrendViewForm& TrendFrame() { return *FTrend; }
    ArcTableViewer::TArcTableViewerFrame& TableFrame() { return *FTable; }
    KVVariableAdapter::TArchivableTagsAdapter& Adapter() { return *FAdapter; }
    KVVariableAdapter::TSelectedItemsAdapter& Selection() { return FSelection; }
    QListWidget* GroupList() const { return FGroups; }
    QListWidget* TypeList() const { return FTypes; }
    QListWidget* TagList() const { return FTagsList; }
    QListWidget* ChosenList() const { return FChosen; }
    bool ViewSelectorShown() const;
    bool ShowTrend() const { return FShowTrend; }
    const TViewerParams& Params() const { return FParams; }

private:
    void BuildBuilder();
    void FillAdapterList(QListWidget* list, KVVariableAdapter::TDataListAdapter& adapter);
    void RefreshChosen();

    TViewerParams FParams;
    std::unique_ptr<KVVariableAdapter::TArchivableTagsAdapter> FAdapter;
    KVVariableAdapter::TSelectedItemsAdapter FSelection;
    bool FShowTrend = true;

    QWidget* FBuilder = nullptr;
    GraphViewWindow::TTrendViewForm* FTrend = nullptr;
    ArcTableViewer::TArcTableViewerFrame* FTable = nullptr;
    QListWidget* FGroups = nullptr;
    QListWidget* FTypes = nullptr;
    QListWidget* FTagsList = nullptr;
    QListWidget* FChosen = nullptr;
    KV_SpinEdit::TKVDateSpinEdit* FStartDate = nullptr;
    KV_SpinEdit::TKVTimeSpinEdit* FStartTime = nullptr;
    KV_SpinEdit::TKVDateSpinEdit* FEndDate = nullptr;
    KV_SpinEdit::TKVTimeSpinEdit* FEndTime = nullptr;
    KV_SpinEdit::TKVOptionalSpinEdit* FView = nullptr;
    KV_SpinEdit::TKVOptionalSpinEdit* FInterval = nullptr;
    QWidget* FViewPanel = nullptr;
};

// Service 2's run: 0 whatever happened; the configuration error without a window when no
// tag is preselected and the operator may not choose.
int32_t ShowArcViewerWindow(uint32_t owner, const std::string& paramText);
void SetOpenWithoutDisplay(bool allowed);

}  // namespace ArcViewerDialog
