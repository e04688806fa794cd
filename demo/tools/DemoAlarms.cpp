// The demo scheme's alarm manager: it watches the tank level, the pump speed, the valve and
// the Alarm tag, with a sound (a short wave file made here) and a help page per alarm, and
// keeps its history in Data\ALARMS\alarms.dat. The scheme's background grows downwards
// for it. The sound and help catalogues go to the project's catalogue files.
#include "demo/tools/DemoAlarms.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <vector>

#include "core/Project.h"
#include "scheme/tables/FileData.h"
#include "scheme/tables/OAlarmsManager.h"

namespace DemoAlarms {

namespace {

// One row of the table below. Help serves three times: as the catalogue key, as the stem of the
// page's file name and as the definition's HelpName. Low and High are the range limits; the two
// logical rows leave them at 0.
struct TDemoAlarm {
    const char* Tag;
    uint8_t Priority;
    uint8_t Kind;
    uint8_t Condition;
    float Low, High;
    const char* Message;
    const char* Help;  // key and file name
    const char* HelpTitle;
    const char* HelpText;
};

// Tags are looked up by name in the current project, and a row whose tag is missing is skipped
// with a message. TankLevel alarms outside 12..88, PumpSpeed inside 1200..1500.
const TDemoAlarm kAlarms[] = {
    {"TankLevel", 6, AlarmDefs::akAlarm, AlarmDefs::acOutOfRange, 12, 88, "Уровень в резервуаре вне диапазона 12..88 %",
     "tank_level", "Уровень в резервуаре",
     "Уровень вышел за рабочий диапазон. Выше 88 % возможен перелив: уменьшите подачу насоса. Ниже 12 % насос "
     "может работать всухую: откройте подачу в резервуар."},
    {"PumpSpeed", 3, AlarmDefs::akWarning, AlarmDefs::acInRange, 1200, 1500,
     "Высокие обороты насоса (выше 1200 об/мин)", "pump_speed", "Высокие обороты насоса",
     "Насос работает на оборотах выше 1200 об/мин. Проверьте уставку и нагрузку; при длительной работе растёт износ."},
    {"ValveOpen", 1, AlarmDefs::akWarning, AlarmDefs::acLogical, 0, 0, "Клапан открыт", "valve_open", "Клапан открыт",
     "Клапан на линии слива открыт. Это нормальный режим опорожнения; закройте клапан, если слив не нужен."},
    {"Alarm", 9, AlarmDefs::akAlarm, AlarmDefs::acLogical, 0, 0, "Аварийный останов", "emergency", "Аварийный останов",
     "Сработала общая авария. Остановите насос, проверьте оборудование и сбросьте аварию после устранения причины."},
};

constexpr const char* kSoundFile = "alarm.wav";
// Joins the sound catalogue to the alarms: the catalogue maps this key to the wave file, and the
// definitions carry the key, not the file name.
constexpr const char* kSoundKey = "beep";

// A 0.4 s two-tone beep, 8 kHz mono 16-bit PCM.
void WriteBeep(const std::string& path)
{
    constexpr int32_t rate = 8000;
    // 8000 * 2 / 5 = 3200 samples, which makes 6400 bytes of data.
    std::vector<int16_t> samples(rate * 2 / 5);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / rate;
        // The tone changes at 0.2 s, after 176 whole periods of 880 Hz and where 660 Hz has done
        // 132, so the sine passes through zero there and the switch makes no click.
        const double f = i < samples.size() / 2 ? 880.0 : 660.0;
        // A ramp of 1/50 s, or 160 samples, at both ends keeps the beep from starting or stopping
        // with a click. Sample 80 is at t = 0.01, so its factor is 0.5.
        const double fade = std::min(1.0, std::min(t, double(samples.size() - i) / rate) * 50.0);
        samples[i] = static_cast<int16_t>(9000.0 * fade * std::sin(2 * std::numbers::pi * f * t));
    }
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    std::ofstream out(path, std::ios::binary);
    // RIFF numbers are little-endian and these helpers write the machine's own byte order, so the
    // tool has to run on a little-endian machine.
    auto put32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36, so 6436 with this data.
    put32(36 + data);
    out.write("WAVEfmt ", 8);
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(rate);
    // Bytes per second: 8000 frames of one 2-byte sample. The next two values, the frame size of 2
    // and the 16 bits per sample, must agree with it.
    put32(rate * 2);
    put16(2);
    put16(16);
    out.write("data", 4);
    put32(data);
    out.write(reinterpret_cast<const char*>(samples.data()), data);
}

void WriteHelpPage(const std::string& path, const TDemoAlarm& a)
{
    std::ofstream out(path, std::ios::binary);
    out << "<html><head><meta charset=\"utf-8\"><title>" << a.HelpTitle << "</title></head><body>\n"
        << "<h3>" << a.HelpTitle << "</h3>\n<p>" << a.HelpText << "</p>\n"
        << "<p><i>Тег: " << a.Tag << "</i></p>\n</body></html>\n";
}

}  // namespace

// Works on the current project; projectFolder serves only for the message below. If either folder
// can't be resolved, it returns before a file is written or the scheme is changed.
void AddAlarmManager(SchemeWriter::TSchemeWriter& writer, const std::string& projectFolder, const Canvas::TRect& r)
{
    namespace fs = std::filesystem;
    // The folders resolve inside the project as the library resolves them (letter case
    // ignored), so the catalogues land in the project's own alarm folder.
    const std::optional<std::string> soundFolder = FileData::ResolveInProject(FileData::kSoundFolder);
    const std::optional<std::string> helpFolder = FileData::ResolveInProject(FileData::kHelpFolder);
    if (!soundFolder || !helpFolder) {
        std::fprintf(stderr, "demo_scheme: no alarm folders in %s\n", projectFolder.c_str());
        return;
    }
    const fs::path soundDir(*soundFolder), helpDir(*helpFolder);
    fs::create_directories(soundDir);
    fs::create_directories(helpDir);
    WriteBeep((soundDir / kSoundFile).string());

    FileData::TCustomDataFile sounds(FileData::kSoundFolder);
    sounds.AddEntry(FileData::MakeEntry(kSoundKey, kSoundFile, "Сигнал тревоги демонстрационного проекта", true));
    sounds.DefaultFileName = kSoundFile;
    FileData::TCustomDataFile help(FileData::kHelpFolder);
    for (const TDemoAlarm& a : kAlarms) {
        // The catalogue key has no extension and the file has one: tank_level leads to
        // tank_level.html.
        const std::string file = std::string(a.Help) + ".html";
        WriteHelpPage((helpDir / file).string(), a);
        help.AddEntry(FileData::MakeEntry(a.Help, file, a.HelpTitle, true));
    }
    // Exported only now, when the entries and the default sound are in place.
    sounds.ExportTo((soundDir / "Sounds.asd").string());
    help.ExportTo((helpDir / "Help.ahd").string());

    writer.GrowBackground(r);

    Element::TElementCreateInfo design{};
    design.Design = 1;
    OAlarmsManager::TAlarmsManagerElement manager(nullptr, design, r, {r.Left, r.Top}, {r.Right, r.Bottom});
    // A reference into the manager: the edits below change its settings directly and are applied
    // by ApplySettings at the end.
    AlarmSettings::TAlarmManagerSettings& s = manager.Settings();
    s.Record.CaptionPanel = 1;
    s.Record.KeepHistory = 1;
    s.SetHistoryFileName("alarms");
    s.Record.DateWidth = 80;
    s.Record.TimeWidth = 70;
    s.Record.GroupWidth = 90;
    s.Record.ValueWidth = 70;
    // The table's priorities are 6, 3, 1 and 9, so only the valve's 1 lies below the threshold.
    s.Record.SoundThreshold = 3;  // the valve's notice stays silent
    s.Font.Name = "Arial";
    s.Font.SetSize(9);
    s.Font.Color = 0;
    // Held for the whole loop so that the tag pointers taken from the project stay valid. With no
    // project the rows are reported as missing and the manager is added without alarms.
    const std::shared_ptr<const Project::TProjectData> project = Project::Current();
    for (const TDemoAlarm& a : kAlarms) {
        const Project::TTag* tag = project ? project->FindByName(a.Tag) : nullptr;
        if (!tag) {
            std::fprintf(stderr, "demo_scheme: the demo has no tag %s\n", a.Tag);
            continue;
        }
        // A tag without a group goes into a common one, so that its alarm still has a group to
        // live in.
        const std::string group = tag->Group.empty() ? std::string("Общие") : tag->Group;
        AlarmDefs::TAlarmGroup* g = s.Groups->FindGroup(group);
        if (!g) {
            auto created = std::make_unique<AlarmDefs::TAlarmGroup>();
            AlarmDefs::SetText(created->Record.Name, group);
            created->Record.Enabled = 1;
            s.Groups->AddGroup(created);
            // Looked up again by name because created is handed to AddGroup and is not relied on
            // afterwards. Later alarms with the same group name find this group instead of making
            // a second one.
            g = s.Groups->FindGroup(group);
        }
        AlarmDefs::TAlarmDefinition d = AlarmDefs::NewDefinition(a.Tag);
        d.TagId = tag->Id;
        d.Priority = a.Priority;
        d.Kind = a.Kind;
        d.Condition = a.Condition;
        // AlarmValue and both limits are filled in whatever the condition is; Condition tells how
        // the alarm is judged.
        d.AlarmValue = 1;
        d.LowLimit = a.Low;
        d.HighLimit = a.High;
        AlarmDefs::SetText(d.Message, a.Message);
        AlarmDefs::SetText(d.SoundName, kSoundKey);
        AlarmDefs::SetText(d.HelpName, a.Help);
        g->Tags->AddDefinition(d);
    }
    // Comes after the last definition and before the writer gets the manager, so that the settings
    // edited above are the ones applied.
    manager.ApplySettings();
    writer.AddElement(OAlarmsManager::kTypeCode, manager);
}

}  // namespace DemoAlarms
