#pragma once
// The archive viewer's request builder: the panel in which the operator composes an archive
// request on the library's self-painted controls: a time range (six presets ending now, or
// dates and times set freely on spin edits), the view (chart or table) and up to eight tags
// picked from the project's archivable tags by group and kind. It shows and reads a
// TArcRequestParams and checks one. GUI thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "platform/canvas/Bitmap.h"
#include "platform/format/DateTime.h"
#include "trends/archive/KVArcComponents.h"
#include "trends/archive/KVVariableAdapter.h"

namespace KV_SpinProperty {
class TKVSpinProperty;
}
namespace KV_SpinEdit {
class TKVSpinEditBase;
class TKVDateSpinEdit;
class TKVTimeSpinEdit;
class TKVOptionalSpinEdit;
}  // namespace KV_SpinEdit

namespace ArcReqParamsBuilder {

constexpr int32_t kMaxChosenTags = 8;
constexpr int32_t kUserInterval = 6;    // "Интервал пользователя"
extern const char* const kTooManyTags;  // followed by the maximum

// What a request asks for.
class TArcRequestParams {
public:
    TArcRequestParams() { Clear(); }
    virtual ~TArcRequestParams() = default;
    // Start and end now, the chart, no tags.
    virtual void Clear();
    virtual int32_t TagCount() const { return static_cast<int32_t>(Tags.size()); }

    DateTime::TDateTime Start = 0, End = 0;
    // 0 chart, 1 table, 2 table and chart, -1 without a view selector.
    int32_t Representation = 0;
    std::vector<KVVariableAdapter::TTagInfo> Tags;
};

// The request rules in order: the range, no tag, too many tags; empty when all hold.
std::string CheckRequest(DateTime::TDateTime start, DateTime::TDateTime end, int32_t tagCount, int32_t maxTags);

// The framed panel picture: the source's 30 x 30 corners at the corners of a new bitmap of
// the given size and the source's edge pieces repeated between them (the last piece cut),
// all drawn without the source's magenta; the centre is left as the new bitmap was.
bool BuildFramedPanelBitmap(int32_t width, int32_t height, const Bitmap::TBitmap& source,
                            std::unique_ptr<Bitmap::TBitmap>& bitmap);
// The library's pictures, drawn once: "ARCVIEW_DEF_BACKGROUND" (a 64 x 64 tile) and
// "PANELS_DEF_BKGND" (a 90 x 90 framed panel); null for another name.
const Bitmap::TBitmap* ResourceBitmap(const std::string& name);

class TArcRequestParamsBuilder : public QWidget {
public:
    explicit TArcRequestParamsBuilder(QWidget* parent = nullptr);
    ~TArcRequestParamsBuilder() override;

    // Creates the children on the tag lists adapter (not owned).
    virtual void Build(bool viewSelector, bool allowBoth, KVVariableAdapter::TArchivableTagsAdapter* adapter);
    // The range as the operator's own, the view and the chosen tags from params.
    virtual void ShowParams(const TArcRequestParams& params);
    virtual bool ReadParams(TArcRequestParams& params);
    // Empty when the request may go; else the message of the first rule it breaks.
    virtual std::string Validate(uint16_t maxTags);

    void SetBottomMargin(int32_t pixels);
    int32_t TopMargin = 10, BottomMargin = 10, LeftMargin = 10, RightMargin = 10;
    // Where the builder looks for its pictures first (set by the window before painting).
    std::string PictureFolder;

    // A tag of the groups' list activated: removed when chosen already, else added (at
    // most eight, the error box beyond).
    void ToggleTag(int32_t index);
    // A chosen tag activated: removed.
    void RemoveChosen(int32_t index);
    // The presets of the interval edit: index 6 changes nothing.
    void ApplyPreset(int32_t index);
    void SetRange(DateTime::TDateTime start, DateTime::TDateTime end);

    KVVariableAdapter::TSelectedItemsAdapter& Selection() { return FSelection; }
    KVArcComponents::TKVDataSetViewer* GroupsViewer() const { return FGroupsViewer; }
    KVArcComponents::TKVDataSetViewer* TypesViewer() const { return FTypesViewer; }
    KVArcComponents::TKVDataSetViewer* TagsViewer() const { return FTagsViewer; }
    KVArcComponents::TKVDataSetViewer* ChosenViewer() const { return FChosenViewer; }
    KV_SpinEdit::TKVOptionalSpinEdit* IntervalEdit() const { return FInterval; }
    KV_SpinEdit::TKVOptionalSpinEdit* ViewEdit() const { return FView; }
    KV_SpinEdit::TKVDateSpinEdit* StartDateEdit() const { return FStartDate; }
    KV_SpinEdit::TKVTimeSpinEdit* StartTimeEdit() const { return FStartTime; }
    KV_SpinEdit::TKVDateSpinEdit* EndDateEdit() const { return FEndDate; }
    KV_SpinEdit::TKVTimeSpinEdit* EndTimeEdit() const { return FEndTime; }
    KVArcComponents::TBackGroundPanel* Background() const { return FBackground; }
    KVArcComponents::TBackGroundPanel* SelectorPanel() const { return FSelectorPanel; }
    KVArcComponents::TBackGroundPanel* DataPanel() const { return FDataPanel; }
    // The captioned panel of a caption text; null when there is none.
    KVArcComponents::TPanelWithCaption* CaptionedPanel(const std::string& caption) const;
    void LayoutPanels();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    KVArcComponents::TPanelWithCaption* AddPanel(QWidget* parent, const std::string& caption, QWidget* client);
    KVArcComponents::TKVDataSetViewer* AddViewer(QWidget* parent, const std::string& caption);
    static void StyleEdit(KV_SpinProperty::TKVSpinProperty& p, bool separator);
    // The picture of a file in the picture folder, else of the library's resource.
    std::unique_ptr<Bitmap::TBitmap> LoadPicture(const std::string& file, const std::string& resource) const;
    std::unique_ptr<Bitmap::TBitmap> PanelPicture(int32_t w, int32_t h, const std::string& file,
                                                  bool silverCentre) const;

    KVVariableAdapter::TArchivableTagsAdapter* FAdapter = nullptr;
    KVVariableAdapter::TSelectedItemsAdapter FSelection{4};
    std::vector<KVArcComponents::TPanelWithCaption*> FPanels;
    KVArcComponents::TBackGroundPanel* FBackground = nullptr;
    KVArcComponents::TBackGroundPanel* FSelectorPanel = nullptr;
    KVArcComponents::TBackGroundPanel* FDataPanel = nullptr;
    KVArcComponents::TKVDataSetViewer* FGroupsViewer = nullptr;
    KVArcComponents::TKVDataSetViewer* FTypesViewer = nullptr;
    KVArcComponents::TKVDataSetViewer* FTagsViewer = nullptr;
    KVArcComponents::TKVDataSetViewer* FChosenViewer = nullptr;
    KV_SpinEdit::TKVOptionalSpinEdit* FInterval = nullptr;
    KV_SpinEdit::TKVOptionalSpinEdit* FView = nullptr;
    KV_SpinEdit::TKVDateSpinEdit* FStartDate = nullptr;
    KV_SpinEdit::TKVTimeSpinEdit* FStartTime = nullptr;
    KV_SpinEdit::TKVDateSpinEdit* FEndDate = nullptr;
    KV_SpinEdit::TKVTimeSpinEdit* FEndTime = nullptr;
    bool FSettingRange = false;
};

}  // namespace ArcReqParamsBuilder
