#pragma once
// The alarm manager element (type 28): for every tag named in its alarm definitions it
// evaluates a condition on each value notice; a condition that becomes true raises an
// active alarm, one that becomes false moves the alarm into the history, which can be
// kept in a file of the project's "Data\ALARMS\" folder. Everything shows in an embedded
// alarm view; in a scheme editor the view stays hidden and the element draws its picture.
//
// Stream form: the common element record, then the settings block (AlarmSettings). A
// block the stream cannot hold is a damaged record (Stream::EStreamError). GUI thread only.
#include <QPointer>

#include <cstdint>

#include "platform/canvas/Bitmap.h"
#include "scheme/frame/elements/Element.h"
#include "scheme/tables/AlarmView.h"

namespace OAlarmsManager {

constexpr int32_t kTypeCode = 28;

class TAlarmsManagerElement : public Element::TElement {
public:
    TAlarmsManagerElement(QWidget* owner, const Element::TElementCreateInfo& info);
    TAlarmsManagerElement(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                          const Element::TPoint& a, const Element::TPoint& b);
    ~TAlarmsManagerElement() override;

    bool CanSuspend() const override { return false; }
    void ReleaseSnapshot() override;
    bool TagValueChanged(const CoreRecords::TTagValueEntry& entry) override;
    bool PollTags(bool force) override;
    void Draw(Canvas::TCanvas& canvas, bool fromTick) override;
    bool EditProperties(QWidget* owner) override;
    void Recalculate() override;
    void DrawGrips(Canvas::TCanvas& canvas, bool selected) override;
    void DrawGroupGrips(Canvas::TCanvas& canvas) override;
    bool SaveToStream(Stream::TStream* stream) override;
    bool LoadFromStream(Stream::TStream* stream) override;

    // Applies the settings to the view and takes a new design picture.
    void ApplySettings();

    AlarmView::TAlarmViewDialog* View() const { return FView; }
    AlarmSettings::TAlarmManagerSettings& Settings() { return FView->Settings(); }
    const Bitmap::TBitmap& Snapshot() const { return FSnapshot; }
    // Where the history is kept; empty when it is not.
    const std::string& HistoryFile() const { return FHistoryFile; }
    // Writes the history file now (the element does it when it goes).
    void SaveHistory();

private:
    void Construct();
    void PlaceView();
    void BindTags();
    void ReadHistory();

    QPointer<AlarmView::TAlarmViewDialog> FView;
    Bitmap::TBitmap FSnapshot;
    std::string FProjectFolder;
    std::string FHistoryFile;
    bool FHistoryDamaged = false;
    int32_t FEndedThisRun = 0;
};

}  // namespace OAlarmsManager
