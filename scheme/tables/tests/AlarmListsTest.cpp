// The evaluation of value notices into alarms, the lists' sort keys, the history depth,
// the history file and the text exports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "core/LLApi.h"
#include "platform/time/LocalClock.h"
#include "scheme/tables/AlarmLists.h"
#include "testing/TempProject.h"

namespace {

using namespace AlarmLists;
using AlarmDefs::TAlarmDefinition;

// A clock that moves only when told.
class FakeClock {
public:
    FakeClock()
    {
        LocalClock::SetHooks([this] { return Now; }, nullptr);
    }
    ~FakeClock() { LocalClock::ResetHooks(); }
    void Advance(int seconds) { Now += seconds / 86400.0; }
    DateTime::TDateTime Now = DateTime::EncodeDateTime(2026, 3, 14, 9, 0, 0, 0);
};

TAlarmDefinition Def(const char* tag, int32_t id, uint8_t condition, uint8_t alarmValue = 1, int32_t bit = 0,
                     float low = 0, float high = 0, uint8_t priority = 0)
{
    TAlarmDefinition d = AlarmDefs::NewDefinition(tag);
    d.TagId = id;
    d.Condition = condition;
    d.AlarmValue = alarmValue;
    d.BitNumber = bit;
    d.LowLimit = low;
    d.HighLimit = high;
    d.Priority = priority;
    d.Kind = AlarmDefs::akAlarm;
    AlarmDefs::SetText(d.Message, std::string("msg ") + tag);
    AlarmDefs::SetText(d.SoundName, std::string(" snd") + tag + " ");
    return d;
}

void Watch(TAlarmState& state, const std::string& group, std::initializer_list<TAlarmDefinition> defs)
{
    auto g = std::make_unique<AlarmDefs::TAlarmGroup>();
    AlarmDefs::SetText(g->Record.Name, group);
    for (const TAlarmDefinition& d : defs)
        g->Tags->AddDefinition(d);
    state.Settings.Groups->AddGroup(g);
    std::string message;
    state.Settings.Groups->RebuildIndex(message);
}

TChange Push(TAlarmState& state, int32_t id, float v)
{
    return state.Evaluate(CoreRecords::TTagValueEntry{id, v, 0, 0, 0});
}

TEST(AlarmConditions, TableOfConditionsAndValues)
{
    struct TRow {
        const char* Name;
        TAlarmDefinition Definition;
        float Value;
        bool Holds;
    } rows[] = {
        {"logical 1 at 1.0", Def("L", 1, AlarmDefs::acLogical, 1), 1.0f, true},
        {"logical 1 at 0.99", Def("L", 1, AlarmDefs::acLogical, 1), 0.99f, false},
        {"logical 1 at 2", Def("L", 1, AlarmDefs::acLogical, 1), 2.0f, false},
        {"logical 0 at 0", Def("L", 1, AlarmDefs::acLogical, 0), 0.0f, true},
        {"logical 0 at 1", Def("L", 1, AlarmDefs::acLogical, 0), 1.0f, false},
        {"bit 2 of 4", Def("B", 1, AlarmDefs::acBit, 1, 2), 4.0f, true},
        {"bit 2 of 5.2 (5)", Def("B", 1, AlarmDefs::acBit, 1, 2), 5.2f, true},
        {"bit 2 of 6", Def("B", 1, AlarmDefs::acBit, 1, 2), 6.0f, true},
        {"bit 2 of 3", Def("B", 1, AlarmDefs::acBit, 1, 2), 3.0f, false},
        {"bit 2 of 2.5 (2, halves to even)", Def("B", 1, AlarmDefs::acBit, 1, 2), 2.5f, false},
        {"bit 2 of 3.5 (4)", Def("B", 1, AlarmDefs::acBit, 1, 2), 3.5f, true},
        {"bit 2 clear, alarm value 0", Def("B", 1, AlarmDefs::acBit, 0, 2), 3.0f, true},
        {"bit 40 reads 0, alarm value 1", Def("B", 1, AlarmDefs::acBit, 1, 40), 1e9f, false},
        {"bit 40 reads 0, alarm value 0", Def("B", 1, AlarmDefs::acBit, 0, 40), 1e9f, true},
        {"bit 31 of -1", Def("B", 1, AlarmDefs::acBit, 1, 31), -1.0f, true},
        {"bit of a huge value", Def("B", 1, AlarmDefs::acBit, 1, 0), 3e38f, false},
        {"inside 10..20 at 10", Def("R", 1, AlarmDefs::acInRange, 1, 0, 10, 20), 10.0f, true},
        {"inside 10..20 at 20", Def("R", 1, AlarmDefs::acInRange, 1, 0, 10, 20), 20.0f, true},
        {"inside 10..20 at 9.99", Def("R", 1, AlarmDefs::acInRange, 1, 0, 10, 20), 9.99f, false},
        {"outside 10..20 at 9.99", Def("R", 1, AlarmDefs::acOutOfRange, 1, 0, 10, 20), 9.99f, true},
        {"outside 10..20 at 20.01", Def("R", 1, AlarmDefs::acOutOfRange, 1, 0, 10, 20), 20.01f, true},
        {"outside 10..20 at 20", Def("R", 1, AlarmDefs::acOutOfRange, 1, 0, 10, 20), 20.0f, false},
        {"unknown condition", Def("X", 1, 7), 1.0f, false},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Name);
        EXPECT_EQ(ConditionHolds(r.Definition, r.Value), r.Holds);
    }
}

TEST(AlarmEvaluation, RaiseKeepEndWithTimesValuesAndSounds)
{
    FakeClock clock;
    TAlarmState state;
    Watch(state, "Tank", {Def("High", 1, AlarmDefs::acOutOfRange, 1, 0, -1000, 90, 4)});
    state.ActiveDirty = state.HistoryDirty = false;

    EXPECT_EQ(Push(state, 1, 50), TChange::None);
    EXPECT_EQ(Push(state, 2, 99), TChange::None) << "a tag without a definition";
    const DateTime::TDateTime raised = clock.Now;
    EXPECT_EQ(Push(state, 1, 95), TChange::Raised);
    ASSERT_EQ(state.Active.Count(), 1);
    const TActiveAlarm& a = *state.Active.At(0);
    EXPECT_EQ(a.Start, raised);
    EXPECT_EQ(a.Value, 95.0f);
    EXPECT_EQ(a.Group, "Tank");
    EXPECT_EQ(a.Priority, 4);
    EXPECT_TRUE(state.ActiveDirty);
    EXPECT_EQ(state.SoundQueue, (std::deque<std::string>{"sndHigh"})) << "queued trimmed";

    clock.Advance(5);
    EXPECT_EQ(Push(state, 1, 97), TChange::None) << "still true: nothing changes";
    EXPECT_EQ(state.Active.At(0)->Value, 95.0f) << "the shown value stays the raising one";

    clock.Advance(5);
    EXPECT_EQ(Push(state, 1, 80), TChange::Ended);
    EXPECT_EQ(state.Active.Count(), 0);
    ASSERT_EQ(state.History.Count(), 1);
    const THistoryRecord& h = *state.History.At(0);
    EXPECT_EQ(h.Start, raised);
    EXPECT_EQ(h.End, clock.Now);
    EXPECT_EQ(h.Value, 95.0f);
    EXPECT_EQ(AlarmDefs::Text(h.Message), "msg High");
    EXPECT_TRUE(state.SoundQueue.empty()) << "the ended alarm's queued sound is taken out";
    EXPECT_TRUE(state.HistoryDirty);
}

TEST(AlarmEvaluation, PrioritiesOutsideTheSetAndBelowTheSoundThreshold)
{
    TAlarmState state;
    Watch(state, "G",
          {Def("P3", 3, AlarmDefs::acLogical, 1, 0, 0, 0, 3), Def("P1", 1, AlarmDefs::acLogical, 1, 0, 0, 0, 1),
           Def("P5", 5, AlarmDefs::acLogical, 1, 0, 0, 0, 5)});
    state.Settings.Record.Priorities = 1023 & ~(1 << 3);
    state.Settings.Record.SoundThreshold = 2;
    EXPECT_EQ(Push(state, 3, 1), TChange::None) << "priority 3 is not evaluated";
    EXPECT_EQ(Push(state, 3, 0), TChange::None);
    EXPECT_EQ(Push(state, 1, 1), TChange::Raised);
    EXPECT_TRUE(state.SoundQueue.empty()) << "priority 1 is below the threshold";
    EXPECT_EQ(Push(state, 5, 1), TChange::Raised);
    state.SoundQueue.push_front("sndP1");  // a name that the ending of P1 must not touch
    EXPECT_EQ(Push(state, 1, 0), TChange::Ended);
    EXPECT_EQ(state.SoundQueue, (std::deque<std::string>{"sndP1", "sndP5"}));

    state.Settings.Record.SoundsEnabled = 0;
    EXPECT_EQ(Push(state, 1, 1), TChange::Raised);
    EXPECT_EQ(state.SoundQueue.size(), 2u);

    state.Settings.Record.Priorities = 0;
    EXPECT_EQ(Push(state, 5, 0), TChange::None) << "an empty set evaluates nothing";
}

TEST(AlarmHistory, DepthKeepsDepthPlusOneAndDropsTheFirst)
{
    for (const int32_t depth : {0, 3, 1000}) {
        SCOPED_TRACE(depth);
        THistoryAlarmList history;
        TActiveAlarm a;
        for (int32_t i = 1; i <= depth + 2; ++i) {
            a.TagId = i;
            history.AddHistory(depth, a, 0);
        }
        ASSERT_EQ(history.Count(), depth + 1);
        EXPECT_EQ(history.At(0)->TagId, 2) << "the first in list order went";
        EXPECT_EQ(history.At(depth)->TagId, depth + 2);
    }
}

TEST(AlarmSorting, KeysOfEveryModeAndNewAlarmsAtTheirPlace)
{
    FakeClock clock;
    TAlarmState state;
    Watch(state, "Zeta", {Def("A", 1, AlarmDefs::acLogical, 1, 0, 0, 0, 7)});
    Watch(state, "alpha", {Def("B", 2, AlarmDefs::acLogical, 1, 0, 0, 0, 2)});
    Watch(state, "Mid", {Def("C", 3, AlarmDefs::acLogical, 1, 0, 0, 0, 5)});
    // Raised on three days across a year's end: date order is not the order of the texts.
    clock.Now = DateTime::EncodeDateTime(2026, 12, 31, 23, 0, 0, 0);
    Push(state, 1, 1);
    clock.Now = DateTime::EncodeDateTime(2027, 1, 2, 8, 0, 0, 0);
    Push(state, 3, 1);
    clock.Now = DateTime::EncodeDateTime(2027, 1, 1, 0, 0, 0, 0);
    Push(state, 2, 1);

    auto order = [](const TCurrentAlarmList& l) {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < l.Count(); ++i)
            ids.push_back(l.At(i)->TagId);
        return ids;
    };
    struct TRow {
        uint8_t Mode;
        std::vector<int32_t> Ids;
    } rows[] = {{smDate, {1, 2, 3}}, {smGroup, {2, 3, 1}}, {smPriority, {2, 3, 1}}, {smMessage, {1, 2, 3}}};
    for (const TRow& r : rows) {
        SCOPED_TRACE(int(r.Mode));
        TCurrentAlarmList sorted;
        state.Active.CopySorted(r.Mode, sorted);
        EXPECT_EQ(order(sorted), r.Ids);
    }
    EXPECT_EQ(order(state.Active), (std::vector<int32_t>{1, 2, 3}));

    // Re-sorted by group, a new alarm goes to its group's place.
    TCurrentAlarmList byGroup;
    state.Active.CopySorted(smGroup, byGroup);
    std::swap(state.Active, byGroup);
    Watch(state, "Beta", {Def("D", 4, AlarmDefs::acLogical)});
    Push(state, 4, 1);
    EXPECT_EQ(order(state.Active), (std::vector<int32_t>{2, 4, 3, 1}));

    // The history: by start (time kind 1) or by end (0).
    for (const int32_t id : {1, 2, 3}) {
        clock.Now = DateTime::EncodeDateTime(2027, 2, 10 - id, 0, 0, 0, 0);
        Push(state, id, 0);
    }
    THistoryAlarmList byStart, byEnd;
    state.History.CopySorted(smDate, byStart);
    state.History.TimeKind = 0;
    state.History.CopySorted(smDate, byEnd);
    std::vector<int32_t> starts, ends;
    for (int32_t i = 0; i < 3; ++i) {
        starts.push_back(byStart.At(i)->TagId);
        ends.push_back(byEnd.At(i)->TagId);
    }
    EXPECT_EQ(starts, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(ends, (std::vector<int32_t>{3, 2, 1}));
}

class HistoryFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        Project.Load("id;name;value;min;max\n");
        Project.MakeDir("Data/ALARMS");
    }
    TempProject::TTempProject Project;
};

TEST_F(HistoryFile, NameResolvesInTheAlarmsFolderAndEscapesAreRefused)
{
    EXPECT_EQ(HistoryFilePath(" log.txt "), Project.Root + "Data/ALARMS/log.dat");
    EXPECT_EQ(HistoryFilePath("log"), Project.Root + "Data/ALARMS/log.dat");
    EXPECT_FALSE(HistoryFilePath(""));
    LLApi::Clear();
    EXPECT_FALSE(HistoryFilePath("..\\..\\..\\etc\\passwd"));
    EXPECT_FALSE(HistoryFilePath("C:\\x"));
    EXPECT_EQ(LLApi::Entries().size(), 2u);
}

TEST_F(HistoryFile, WrittenAndReadBackByteForByte)
{
    THistoryAlarmList history;
    TActiveAlarm a;
    a.TagId = 7;
    a.Priority = 3;
    a.Kind = 1;
    a.Start = DateTime::EncodeDateTime(2026, 1, 2, 3, 4, 5, 6);
    a.Group = "Группа";
    a.Message = "Авария";
    a.Value = 2.5f;
    history.Add(std::make_unique<THistoryRecord>(MakeHistoryRecord(a, a.Start + 0.5)));
    a.TagId = 8;
    history.Add(std::make_unique<THistoryRecord>(MakeHistoryRecord(a, a.Start + 0.25)));
    const std::string path = Project.Path("Data/ALARMS/h.dat");
    ASSERT_TRUE(WriteHistoryFile(history, path));
    const std::string bytes = Project.Read("Data/ALARMS/h.dat");
    ASSERT_EQ(bytes.size(), 4u + 2 * 560);
    for (const auto& e : std::filesystem::directory_iterator(Project.Path("Data/ALARMS")))
        EXPECT_EQ(e.path().extension(), ".dat") << "no temporary file is left";
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x02\0\0\0", 4));
    EXPECT_EQ(static_cast<uint8_t>(bytes[4 + 40]), 6) << "group length at 40";

    THistoryAlarmList back;
    ASSERT_EQ(ReadHistoryFile(back, path), TReadResult::Read);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.At(1)->TagId, 8) << "file order";
    ASSERT_TRUE(WriteHistoryFile(back, Project.Path("Data/ALARMS/again.dat")));
    EXPECT_EQ(Project.Read("Data/ALARMS/again.dat"), bytes);
}

// Names a writer beside the history could once be made to use, each a symlink to a file
// outside the project; the write goes to the history file and nowhere else.
TEST_F(HistoryFile, PlantedSymlinksBesideTheFileAreNeverWrittenThrough)
{
    Project.MakeDir("outside");
    const std::string outside = Project.Path("outside/secret.txt");
    Project.Write("outside/secret.txt", "outside, not to be touched");
    const std::string path = Project.Path("Data/ALARMS/alarms.dat");
    const std::string planted[] = {path + "." + std::to_string(::getpid()) + ".tmp", path + ".tmp", path + ".tmp~",
                                   path + ".new", path + "~"};
    for (const std::string& name : planted)
        std::filesystem::create_symlink(outside, name);
    THistoryAlarmList history;
    history.AddHistory(10, TActiveAlarm{}, 0);
    ASSERT_TRUE(WriteHistoryFile(history, path));
    EXPECT_EQ(Project.Read("outside/secret.txt"), "outside, not to be touched");
    EXPECT_EQ(Project.Read("Data/ALARMS/alarms.dat").size(), 4u + 560);
    for (const std::string& name : planted)
        EXPECT_TRUE(std::filesystem::is_symlink(name)) << name;

    // The history file itself a symlink: replaced by the file, the outside one untouched.
    std::filesystem::remove(path);
    std::filesystem::create_symlink(outside, path);
    ASSERT_TRUE(WriteHistoryFile(history, path));
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(Project.Read("outside/secret.txt"), "outside, not to be touched");
}

TEST_F(HistoryFile, DamagedFilesAreReportedOnceAndNotRead)
{
    THistoryAlarmList one;
    one.AddHistory(10, TActiveAlarm{}, 0);
    ASSERT_TRUE(WriteHistoryFile(one, Project.Path("Data/ALARMS/good.dat")));
    const std::string good = Project.Read("Data/ALARMS/good.dat");
    struct TCase {
        const char* Name;
        std::string Bytes;
    } cases[] = {{"one byte too many", good + "x"},
                 {"cut", good.substr(0, 300)},
                 {"shorter than a count", "\x01\x00"},
                 {"count of a huge file", std::string("\xFF\xFF\xFF\x7F", 4) + good.substr(4)},
                 {"negative count", std::string("\xFF\xFF\xFF\xFF", 4)}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Project.Write("Data/ALARMS/bad.dat", c.Bytes);
        LLApi::Clear();
        THistoryAlarmList list;
        EXPECT_EQ(ReadHistoryFile(list, Project.Path("Data/ALARMS/bad.dat")), TReadResult::Damaged);
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(Project.Read("Data/ALARMS/bad.dat"), c.Bytes) << "the damaged file is kept";
    }
    THistoryAlarmList list;
    EXPECT_EQ(ReadHistoryFile(list, Project.Path("Data/ALARMS/none.dat")), TReadResult::Missing);
}

TEST_F(HistoryFile, TextExportsOfBothLists)
{
    FakeClock clock;
    TAlarmState state;
    Watch(state, "Насосы", {Def("P", 1, AlarmDefs::acLogical, 1, 0, 0, 0, 2)});
    Push(state, 1, 1);
    ASSERT_TRUE(ExportActiveText(state.Active, Project.Path("active.txt")));
    const std::string start = DateTimeText(clock.Now);
    EXPECT_EQ(Project.Read("active.txt"), "2\t" + start + "\t\xCD\xE0\xF1\xEE\xF1\xFB\tmsg P\r\n");
    clock.Advance(60);
    Push(state, 1, 0);
    ASSERT_TRUE(ExportHistoryText(state.History, Project.Path("history.txt")));
    EXPECT_EQ(Project.Read("history.txt"),
              "2\t" + start + "\t" + DateTimeText(clock.Now) + "\t\xCD\xE0\xF1\xEE\xF1\xFB\tmsg P\r\n");
}

}  // namespace
