#pragma once
// The alarm manager element (type 28): for every tag named in its alarm definitions it
// evaluates a condition once against the tag's current value when the element starts
// (its first resume at run time) and then on each value notice; a condition that becomes true raises an
// active alarm, one that becomes false moves the alarm into the history, which can be
// kept in a file of the project's "Data\ALARMS\" folder. Everything shows in an embedded
// alarm view; in a scheme editor the view stays hidden and the element draws its picture.
//
// Stream form: the common element record, then the settings block (AlarmSettings). A
// block the stream cannot hold is a damaged record (Stream::EStreamError). GUI thread only.
#include <QPointer>

#include <cstdint>

#include "scheme/frame/elements/WinElement.h"
#include "scheme/tables/AlarmView.h"

namespace OAlarmsManager {

constexpr int32_t kTypeCode = 28;

class TAlarmsManagerElement : public WinElement::TWinElement {
public:
    TAlarmsManagerElement(QWidget* owner, const Element::TElementCreateInfo& info);
    TAlarmsManagerElement(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                          const Element::TPoint& a, const Element::TPoint& b);
    ~TAlarmsManagerElement() override;

    bool CanSuspend() const override { return false; }
    // The first resume at run time evaluates every definition once against its tag's
    // current value, so an alarm already active when the scheme opens is raised.
    bool SetSuspended(bool suspended) override;
    bool TagValueChanged(const CoreRecords::TTagValueEntry& entry) override;
    bool PollTags(bool force) override;
    bool EditProperties(QWidget* owner) override;
    bool SaveToStream(Stream::TStream* stream) override;
    bool LoadFromStream(Stream::TStream* stream) override;

    // Applies the settings to the view and takes a new design picture.
    void ApplySettings();

    AlarmView::TAlarmViewDialog* View() const { return FView; }
    AlarmSettings::TAlarmManagerSettings& Settings() { return FView->Settings(); }
    // Where the history is kept; empty when it is not.
    const std::string& HistoryFile() const { return FHistoryFile; }
    // Writes the history file now (the element does it when it goes).
    void SaveHistory();

protected:
    // At run time bounds given right to left leave the view without size.
    QRect ControlRect() const override;
    QImage CaptureControl() override;

private:
    void Construct(bool parked);
    void BindTags();
    void ReadHistory();
    void EvaluateCurrentValues();

    QPointer<AlarmView::TAlarmViewDialog> FView;
    std::string FProjectFolder;
    std::string FHistoryFile;
    bool FHistoryDamaged = false;
    int32_t FEndedThisRun = 0;
    bool FStarted = false;
};

}  // namespace OAlarmsManager
