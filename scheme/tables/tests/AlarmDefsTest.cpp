// Alarm definitions, tag groups, their index and stream form; the manager's settings block.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/data/Stream.h"
#include "scheme/frame/model/Streamer.h"
#include "scheme/tables/AlarmDefs.h"
#include "scheme/tables/AlarmSettings.h"

namespace {

using namespace AlarmDefs;

TAlarmDefinition Def(const std::string& tag, int32_t id)
{
    TAlarmDefinition d = NewDefinition(tag);
    d.TagId = id;
    return d;
}

void AddGroup(TTagGroupList& groups, const std::string& name, std::initializer_list<TAlarmDefinition> defs)
{
    auto g = std::make_unique<TAlarmGroup>();
    SetText(g->Record.Name, name);
    g->Record.Enabled = 1;
    for (const TAlarmDefinition& d : defs)
        g->Tags->AddDefinition(d);
    ASSERT_TRUE(groups.AddGroup(g)) << name;
}

std::vector<uint8_t> Saved(const TTagGroupList& groups)
{
    Stream::TMemoryStream s;
    EXPECT_TRUE(groups.SaveGroups(&s));
    return s.Bytes();
}

TEST(AlarmDefinitions, NamesDifferingOnlyByCaseOrBlanksAreOneKey)
{
    TTagGroupList groups;
    AddGroup(groups, "Насосы", {});
    auto again = std::make_unique<TAlarmGroup>();
    SetText(again->Record.Name, "  нАСОСЫ ");
    EXPECT_FALSE(groups.AddGroup(again));
    EXPECT_NE(again, nullptr) << "a refused group stays the caller's";
    EXPECT_EQ(groups.Count, 1);
    EXPECT_NE(groups.FindGroup("НАСОСЫ"), nullptr);

    TAlarmTagList tags;
    EXPECT_TRUE(tags.AddDefinition(Def("Tank.Level", 1)));
    EXPECT_FALSE(tags.AddDefinition(Def(" tank.level  ", 2)));
    EXPECT_EQ(tags.Count, 1);
    EXPECT_EQ(tags.At(0)->TagId, 1);
}

TEST(AlarmDefinitions, DefinitionFromADescriptor)
{
    CoreRecords::TVariableInfo info;
    std::memset(&info, 0, sizeof info);
    info.Id = 17;
    std::strcpy(info.Name, "Pump");
    std::strcpy(info.Description, "Pump stopped");
    info.Kind = 1;
    info.WMin = 5;
    info.WMax = 95;
    const TAlarmDefinition d = DefinitionFromInfo(info);
    EXPECT_EQ(Text(d.TagName), "Pump");
    EXPECT_EQ(d.TagId, 17);
    EXPECT_EQ(d.TagUsed, 1);
    EXPECT_EQ(d.Priority, 0);
    EXPECT_EQ(d.Kind, akAlarm);
    EXPECT_EQ(d.Condition, acLogical);
    EXPECT_EQ(d.AlarmValue, 1);
    EXPECT_EQ(d.LowLimit, 5.0f);
    EXPECT_EQ(d.HighLimit, 95.0f);
    EXPECT_EQ(Text(d.Message), "Pump stopped");
    const uint8_t zeros[28] = {};
    EXPECT_EQ(std::memcmp(d.Reserved, zeros, sizeof zeros), 0);
}

TEST(AlarmIndex, EmptyListBuildsNoIndex)
{
    TTagGroupList groups;
    std::string message;
    EXPECT_FALSE(groups.BuildIndex(message));
    EXPECT_EQ(message, kEmptyListText);
}

TEST(AlarmIndex, DuplicateTagWarnsAndTheFirstGroupInNameOrderWins)
{
    TTagGroupList groups;
    TAlarmDefinition inB = Def("T1", 7);
    inB.Priority = 5;
    AddGroup(groups, "B", {inB, Def("T2", 8)});
    AddGroup(groups, "a", {Def("T1", 7)});
    std::string message;
    EXPECT_FALSE(groups.BuildIndex(message));
    EXPECT_EQ(message, "ПРЕДУПРЕЖДЕНИЕ: Переменная T1 дублируется в группах.");
    const TAlarmDefinition* found = groups.FindByTagId(7);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Priority, 0) << "group \"a\" sorts before \"B\"";
    EXPECT_EQ(Text(found->GroupName), "a") << "the lookup writes the group name at 1048";
    ASSERT_NE(groups.FindByTagId(8), nullptr);
    EXPECT_EQ(Text(groups.FindByTagId(8)->GroupName), "B");
    EXPECT_EQ(groups.FindByTagId(9), nullptr);

    groups.FreeAt(0);  // "a" goes: the index is stale until rebuilt
    EXPECT_TRUE(groups.RebuildIndex(message));
    EXPECT_EQ(message, "Успешное построение индекса");
    EXPECT_EQ(groups.FindByTagId(7)->Priority, 5);
}

TEST(AlarmStream, GroupsReadBackByteForByteAndAnEmptyGroupKeepsTheOthers)
{
    TTagGroupList groups;
    TAlarmDefinition d = Def("Уровень", 3);
    d.Condition = acOutOfRange;
    d.LowLimit = 10;
    d.HighLimit = 90;
    SetText(d.Message, "Уровень вне диапазона");
    AddGroup(groups, "A empty", {});
    AddGroup(groups, "B", {d, Def("Клапан", 4)});
    const std::vector<uint8_t> bytes = Saved(groups);
    ASSERT_EQ(bytes.size(), 4u + 2 * (264 + 4) + 2 * 1336);
    int32_t count = -1;
    std::memcpy(&count, bytes.data() + 4 + 264, 4);
    EXPECT_EQ(count, 0) << "the empty group's definition count follows its record";

    Stream::TMemoryStream in(bytes);
    TTagGroupList back;
    ASSERT_TRUE(back.LoadGroups(&in));
    EXPECT_EQ(in.Position(), in.Size());
    ASSERT_EQ(back.Count, 2);
    EXPECT_EQ(back.At(1)->Tags->Count, 2);
    EXPECT_EQ(Saved(back), bytes);
}

TEST(AlarmStream, CountsBeyondTheStreamAreRefusedBeforeReading)
{
    TTagGroupList groups;
    AddGroup(groups, "G", {Def("T", 1)});
    const std::vector<uint8_t> bytes = Saved(groups);
    struct TCase {
        const char* Name;
        size_t At;
        int32_t Count;
    } cases[] = {{"group count", 0, 1000000}, {"negative group count", 0, -1}, {"definition count", 4 + 264, 2}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> damaged = bytes;
        std::memcpy(damaged.data() + c.At, &c.Count, 4);
        Stream::TMemoryStream in(damaged);
        TTagGroupList back;
        EXPECT_FALSE(back.LoadGroups(&in));
    }
    // Cut anywhere: never more than what was there, never a crash.
    for (size_t length = 0; length < bytes.size(); ++length) {
        Stream::TMemoryStream in(std::vector<uint8_t>(bytes.begin(), bytes.begin() + length));
        TTagGroupList back;
        EXPECT_FALSE(back.LoadGroups(&in)) << length;
    }
}

TEST(AlarmSettingsBlock, DefaultsAndAFreshRecordReadBack)
{
    AlarmSettings::TAlarmManagerSettings s;
    const AlarmSettings::TSettingsRecord& r = s.Record;
    EXPECT_EQ(int32_t(r.Priorities), 1023);
    EXPECT_EQ(r.HistoryDepth, 1000);
    EXPECT_EQ(r.Columns, 15);
    EXPECT_EQ(r.Colors[9].AlarmBack, 0x0000FF);
    EXPECT_EQ(r.Colors[9].WarningBack, 0x00FFFF);
    EXPECT_EQ(r.ControlPanelColor, 0xC0C0C0);
    EXPECT_EQ(r.SoundsEnabled, 1);
    EXPECT_EQ(r.CaptionPanel, 0);
    for (int p = 0; p <= 9; ++p)
        EXPECT_TRUE(s.PriorityEvaluated(p)) << p;
    EXPECT_FALSE(s.PriorityEvaluated(10));
    EXPECT_FALSE(s.PriorityEvaluated(16));

    s.SetHistoryFileName("  alarms.log ");
    EXPECT_EQ(s.HistoryFileName(), "alarms.log");
    Stream::TMemoryStream out;
    ASSERT_TRUE(s.Write(&out));
    ASSERT_EQ(out.Size(), 2284 + 20 + 268 + 4);
    Stream::TMemoryStream in(out.Bytes());
    AlarmSettings::TAlarmManagerSettings back;
    ASSERT_TRUE(back.Read(&in));
    EXPECT_EQ(std::memcmp(&back.Record, &s.Record, sizeof s.Record), 0);
    EXPECT_EQ(back.Font, s.Font);
    EXPECT_EQ(back.Groups->Count, 0);
}

TEST(AlarmSettingsBlock, BadFontBlockLeavesADefaultFontAndStaleReferencesUnused)
{
    AlarmSettings::TAlarmManagerSettings s;
    s.Font.Name = "Arial";
    Stream::TMemoryStream out;
    ASSERT_TRUE(s.Write(&out));
    std::vector<uint8_t> bytes = out.Bytes();
    const uint32_t stale = 0xDEADBEEF;
    std::memcpy(bytes.data() + 2276, &stale, 4);
    std::memcpy(bytes.data() + 2280, &stale, 4);
    bytes[2284] = 'X';  // the font block's first mark
    Stream::TMemoryStream in(bytes);
    AlarmSettings::TAlarmManagerSettings back;
    EXPECT_FALSE(back.Read(&in));
    EXPECT_EQ(back.Font, AlarmSettings::DefaultFont());
    EXPECT_EQ(back.Record.FontRef, 0u);
    EXPECT_EQ(back.Record.GroupsRef, 0u);
    ASSERT_NE(back.Groups, nullptr);
}

TEST(AlarmSettingsBlock, CopyOwnsItsDefinitions)
{
    AlarmSettings::TAlarmManagerSettings s;
    AddGroup(*s.Groups, "G", {Def("T", 1)});
    AlarmSettings::TAlarmManagerSettings copy(s);
    copy.Groups->At(0)->Tags->At(0)->Priority = 9;
    copy.Record.Colors[3].AlarmBack = 1;
    EXPECT_EQ(s.Groups->At(0)->Tags->At(0)->Priority, 0);
    EXPECT_EQ(s.Record.Colors[3].AlarmBack, 0x0000FF);
}

}  // namespace
