#include "scheme/tables/AlarmSettings.h"

#include <cstring>

#include "platform/text/StrUtils.h"
#include "scheme/frame/model/Streamer.h"

namespace AlarmSettings {

Canvas::TFont DefaultFont()
{
    return Canvas::TFont{};
}

TAlarmManagerSettings::TAlarmManagerSettings()
{
    Init();
}

TAlarmManagerSettings::TAlarmManagerSettings(const TAlarmManagerSettings& other)
{
    *this = other;
}

TAlarmManagerSettings& TAlarmManagerSettings::operator=(const TAlarmManagerSettings& other)
{
    if (this == &other)
        return *this;
    Record = other.Record;
    Font = other.Font;
    Groups = std::make_unique<AlarmDefs::TTagGroupList>();
    Groups->CopyGroups(*other.Groups);
    return *this;
}

void TAlarmManagerSettings::Init()
{
    std::memset(&Record, 0, sizeof Record);
    TSettingsRecord& r = Record;
    r.ShowAlarms = 1;
    r.ShowWarnings = 1;
    r.Priorities = 1023;
    r.ControlPanel = 1;
    r.HeaderPanel = 1;
    r.HelpPanel = 1;
    r.GridLines = 1;
    r.HistoryPage = 1;
    r.HistoryDepth = 1000;
    r.Columns = scDate | scTime | scGroup | scValue;
    r.DateWidth = r.TimeWidth = r.GroupWidth = r.ValueWidth = 60;
    for (TPriorityColors& c : r.Colors) {
        c.AlarmText = 0;
        c.AlarmBack = 0x0000FF;
        c.WarningText = 0;
        c.WarningBack = 0x00FFFF;
    }
    r.SoundsEnabled = 1;
    r.ActiveListColor = 0xFFFFFF;
    r.HistoryListColor = 0xFFFFFF;
    r.ControlPanelColor = 0xC0C0C0;
    Font = DefaultFont();
    Groups = std::make_unique<AlarmDefs::TTagGroupList>();
}

std::string TAlarmManagerSettings::HistoryFileName() const
{
    return AlarmDefs::Text(Record.HistoryFileName);
}

void TAlarmManagerSettings::SetHistoryFileName(const std::string& name)
{
    AlarmDefs::SetText(Record.HistoryFileName, StrUtils::Trim(name));
}

bool TAlarmManagerSettings::Write(Stream::TStream* stream) const
{
    if (!stream)
        return false;
    try {
        TSettingsRecord r = Record;
        r.FontRef = 0;
        r.GroupsRef = 0;
        stream->WriteBuffer(&r, sizeof r);
        if (!Streamer::WriteFontBlock(stream, &Font))
            return false;
        return Groups->SaveGroups(stream);
    } catch (const Stream::EStreamError&) {
        return false;
    }
}

bool TAlarmManagerSettings::Read(Stream::TStream* stream)
{
    Font = DefaultFont();
    Groups = std::make_unique<AlarmDefs::TTagGroupList>();
    if (!stream)
        return false;
    try {
        stream->ReadBuffer(&Record, sizeof Record);
    } catch (const Stream::EStreamError&) {
        return false;
    }
    // Stale references from the stream are never used.
    Record.FontRef = 0;
    Record.GroupsRef = 0;
    std::unique_ptr<Canvas::TFont> font = Streamer::ReadFontBlock(stream);
    if (!font)
        return false;
    Font = *font;
    return Groups->LoadGroups(stream);
}

}  // namespace AlarmSettings
