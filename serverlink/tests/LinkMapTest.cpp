// The link's register map against the agent's own map, the routing prefixes, the write
// queue, the value block and the failure manager.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "agent/MBusVars.h"
#include "core/LLApi.h"
#include "core/Project.h"
#include "core/VLApi.h"
#include "platform/text/Cp1251.h"
#include "platform/text/StrUtils.h"
#include "serverlink/KVTR_BaseClasses.h"
#include "serverlink/tests/LinkFixtures.h"
#include "testing/TempDir.h"

namespace {

using namespace KVTR_BaseClasses;
using LinkTest::MakeInfo;

// Both stations must give every tag the same register: the agent's map and the link's
// map built from the same descriptors in the same order agree on every address.
TEST(LinkMap, SameAddressesAsTheAgentForSeveralHundredTags)
{
    std::mt19937 random(20240611);
    const std::string letters = "ABCabcXYZ_0123456789";
    const std::string cyrillic[] = {"Уровень", "насос", "Ё", "я"};
    std::vector<CoreRecords::TVariableInfo> infos;
    for (int i = 0; i < 400; ++i) {
        std::string name;
        const int length = 1 + int(random() % 12);
        for (int c = 0; c < length; ++c)
            name += letters[random() % letters.size()];
        if (i % 7 == 0)
            name += cyrillic[random() % 4];
        const int kind = int(random() % 4);
        const float lo = kind == 1 ? -10.0f : (kind == 3 ? -40000.0f : 0.0f);
        const float hi = kind == 2 ? 100000.0f : 100.0f;
        infos.push_back(MakeInfo(
            {i + 1, name, i % 11 == 0 ? "" : "P:" + std::to_string(i), lo, hi, 0, i % 5 == 0 ? 100.0f : 0.0f}));
    }
    MBusVars::TAGENTVariableList agent;
    TProjectVariableList link;
    for (const auto& info : infos) {
        agent.AddTag(info);
        link.AddTag(info);
    }
    agent.AssignAddresses();
    link.AssignAddresses();
    link.BuildIdIndex();
    ASSERT_GT(link.Count, 300);
    ASSERT_EQ(link.Count, agent.Count);
    for (int32_t i = 0; i < link.Count; ++i) {
        SCOPED_TRACE(link.Entry(i)->Name);
        EXPECT_EQ(link.Entry(i)->Name, agent.Entry(i)->Name);
        EXPECT_EQ(link.Entry(i)->Address, agent.Entry(i)->Address);
        EXPECT_EQ(link.Entry(i)->DataType, agent.Entry(i)->DataType);
        EXPECT_EQ(link.Entry(i)->Scale, agent.Entry(i)->Scale);
        EXPECT_EQ(link.FindById(link.Entry(i)->Id), link.Entry(i));
    }
}

TEST(LinkMap, LoadFromProjectGathersThePrefixesOnce)
{
    TempDir::TTempDir dir;
    dir.Write("project.ini", "[Project]\nName=T\n");
    dir.Write("tags.csv",
              "id;name;address;min;max;value;deadband\n"
              "1;B;a:1;-5;5;0;0.5\n"
              "2;A;A:2;0;1;0;0\n"
              "3;C; P2 :3;0;1;0;0\n"
              "4;D;;0;1;0;0\n");
    std::string error;
    ASSERT_TRUE(Project::Load(dir.Root, &error)) << error;
    TProjectVariableList map;
    std::string prefixes;
    ASSERT_TRUE(map.LoadFromProject(prefixes));
    Project::Unload();
    EXPECT_EQ(prefixes, "A:P2:");
    ASSERT_EQ(map.Count, 3);
    EXPECT_EQ(map.Entry(0)->Name, "A");
    EXPECT_EQ(map.Entry(1)->Name, "B");
    EXPECT_TRUE(map.Entry(1)->Signed);
    EXPECT_EQ(map.Entry(1)->DeadBand, 0.5f);
    EXPECT_EQ(map.Entry(1)->SourceName, "Kovaltrima");
    EXPECT_EQ(map.FindById(3)->Address, 2);
    EXPECT_EQ(map.FindById(4), nullptr);
}

// The bulk load must give exactly the order of inserting the tags one by one in file
// order (the other station's order), names of mixed lengths in no order included.
TEST(LinkMap, LoadFromProjectGivesTheOrderOfInsertingOneByOne)
{
    std::mt19937 random(31);
    const std::string letters = "AbZ_01";
    std::string tags = "id;name;address;min;max\n";
    std::set<std::string> used;  // upper-cased: the project refuses a name twice
    for (int i = 1; i <= 600; ++i) {
        std::string name;
        do {
            name.clear();
            const int length = 1 + int(random() % 5);
            for (int c = 0; c < length; ++c)
                name += letters[random() % letters.size()];
        } while (!used.insert(StrUtils::AnsiUpperCase(name)).second);
        tags += std::to_string(i) + ";" + name + ";" + (i % 9 == 0 ? "" : "P:" + std::to_string(i)) + ";0;" +
                (i % 3 == 0 ? "100000" : "10") + "\n";
    }
    TempDir::TTempDir dir;
    dir.Write("project.ini", "[Project]\nName=T\n");
    dir.Write("tags.csv", tags);
    std::string error;
    ASSERT_TRUE(Project::Load(dir.Root, &error)) << error;
    TProjectVariableList bulk;
    std::string prefixes;
    ASSERT_TRUE(bulk.LoadFromProject(prefixes));
    MBusVars::TAGENTVariableList agent;
    ASSERT_TRUE(agent.LoadFromProject());
    TProjectVariableList oneByOne;
    for (int32_t id = 1; id <= 600; ++id) {
        CoreRecords::TVariableInfo info;
        int32_t reserved = 0;
        if (VLGetVariableInfoById(id, &reserved, &info) == 0)
            oneByOne.AddTag(info);
    }
    oneByOne.AssignAddresses();
    Project::Unload();

    ASSERT_GT(bulk.Count, 50);
    ASSERT_EQ(bulk.Count, oneByOne.Count);
    ASSERT_EQ(bulk.Count, agent.Count);
    for (int32_t i = 0; i < bulk.Count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bulk.Entry(i)->Id, oneByOne.Entry(i)->Id);
        EXPECT_EQ(bulk.Entry(i)->Address, oneByOne.Entry(i)->Address);
        EXPECT_EQ(bulk.Entry(i)->Id, agent.Entry(i)->Id);
        EXPECT_EQ(bulk.Entry(i)->Address, agent.Entry(i)->Address);
        EXPECT_EQ(bulk.FindById(bulk.Entry(i)->Id), bulk.Entry(i));
    }
}

HostRecords::TTagValueBlock Block(std::initializer_list<std::pair<int32_t, float>> values)
{
    HostRecords::TTagValueBlock block{};
    for (const auto& [id, value] : values)
        block.Entries[block.Count++] = {id, value, value, 0, 0};
    return block;
}

struct TSmallMap {
    TSmallMap()
    {
        Map.AddTag(MakeInfo({1, "A", "S:1", 0, 100, 0, 0, 10}));
        Map.AddTag(MakeInfo({2, "B", "S:1", 0, 100000}));
        Map.AssignAddresses();
        Map.BuildIdIndex();
    }
    TProjectVariableList Map;
};

TEST(LinkMap, FindByAddressFromWalksOnAndSearchesOtherwise)
{
    TSmallMap m;  // A at 0, B at 1-2
    struct TRow {
        int32_t address;
        int32_t indexBefore;
        const char* name;  // nullptr: none
        int32_t indexAfter;
    } rows[] = {
        {0, -1, "A", 0},     // the first, right after "before the first"
        {1, 0, "B", 1},      // the next one
        {2, 1, nullptr, 1},  // B's high word starts no tag
        {0, 1, "A", 0},      // backwards: found by the search
        {1, -1, "B", 1},     // further on: found by the search
        {3, 0, nullptr, 0},  // past the end
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.address);
        int32_t index = row.indexBefore;
        const TProjectVariable* found = m.Map.FindByAddressFrom(row.address, index);
        EXPECT_EQ(found ? found->Name : "(none)", row.name ? row.name : "(none)");
        EXPECT_EQ(index, row.indexAfter);
    }
}

TEST(LinkCommands, UnknownTagsAreRefusedAndTheOthersQueued)
{
    TSmallMap m;
    TCommandsBuffer queue;
    EXPECT_FALSE(queue.AddCommands(Block({{1, 5}, {99, 1}, {2, 7}}), m.Map, nullptr));
    ASSERT_EQ(queue.Count(), 2u);
    TWriteCommand c;
    ASSERT_TRUE(queue.TakeFirst(c));
    EXPECT_EQ(c.TagId, 1);
    EXPECT_EQ(c.Address, 0);
    EXPECT_EQ(c.Scale, 10);
    ASSERT_TRUE(queue.TakeFirst(c));
    EXPECT_EQ(c.Address, 1);
    EXPECT_EQ(c.DataType, MapRule::kUInt32);
    EXPECT_FALSE(queue.TakeFirst(c));
}

TEST(LinkCommands, MoreThanTenPendingAreDroppedAndEachIsJournalled)
{
    TSmallMap m;
    TCommandsBuffer queue;
    TFailureManagerClass errors("");
    LLApi::Clear();
    for (int i = 0; i < 12; ++i)
        queue.AddCommands(Block({{1, float(i)}}), m.Map, &errors);
    // The 12th write found 11 pending: they went, it stayed.
    EXPECT_EQ(queue.Count(), 1u);
    EXPECT_EQ(LinkTest::JournalCount(-13), 11);
    queue.AddCommands(Block({{2, 1}, {2, 2}}), m.Map, &errors);
    EXPECT_EQ(queue.Count(), 3u);
    TWriteCommand c;
    queue.TakeFirst(c);
    EXPECT_EQ(c.NewValue, 11);
}

TEST(LinkValueBlock, ScaleAndDeadBand)
{
    LinkTest::THostWindow host;
    TProjectVariableList map;
    // A: scale 10, dead band 0.5, last sent 2 (its value at load); B: no scale, dead band 0.
    map.AddTag(MakeInfo({1, "A", "S:1", -100, 100, 2, 10, 0, 0.5f}));
    map.AddTag(MakeInfo({2, "B", "S:1", 0, 100, 0}));
    map.AssignAddresses();
    TKernelBuffer kernel(host.Handle, LinkTest::THostWindow::kMessage, 4, nullptr);
    TReceivedBuffer received;
    const std::pair<int32_t, float> arrivals[] = {
        {0, 25},  // 2.5: exactly the dead band away from 2: not sent
        {0, 26},  // 2.6: sent
        {1, 0},   // equal to the last sent 0: not sent
        {1, 1},   // any change with dead band 0: sent
        {7, 99},  // starts no tag: dropped
    };
    for (const auto& [address, value] : arrivals)
        AddReceivedValue(received, 1, address, kOriginPoll, value);
    EXPECT_TRUE(kernel.ApplyReceivedValues(kSourceName, map, received));
    EXPECT_TRUE(received.empty());
    ASSERT_TRUE(kernel.Flush());
    EXPECT_EQ(host.ValuesOf(1), std::vector<float>{2.6f});
    EXPECT_EQ(host.ValuesOf(2), std::vector<float>{1});
    EXPECT_EQ(host.Entries.size(), 2u);
    EXPECT_EQ(map.Entry(0)->LastSent, 2.6f);
    // A 32-bit write's confirmation carries the host's value: not divided again.
    AddReceivedValue(received, 1, 0, kOriginWrite, 12.5f, true);
    kernel.ApplyReceivedValues(kSourceName, map, received);
    kernel.Flush();
    EXPECT_EQ(host.ValuesOf(1).back(), 12.5f);
}

TEST(LinkValueBlock, ARefusingHostKeepsTheEntriesAndAFullBlockDropsTheOldest)
{
    LinkTest::THostWindow host;
    host.Refuse = true;
    LLApi::Clear();
    TFailureManagerClass errors("");
    TKernelBuffer kernel(host.Handle, LinkTest::THostWindow::kMessage, 4, &errors);
    for (int i = 0; i < 3; ++i)
        kernel.AddValue(i, float(i));
    EXPECT_FALSE(kernel.Flush());
    EXPECT_EQ(kernel.Count(), 3);
    for (int i = 3; i < 1204; ++i)
        kernel.AddValue(i, float(i));
    EXPECT_EQ(kernel.Count(), 1204);
    kernel.AddValue(5000, 1);
    EXPECT_EQ(kernel.Count(), 1105);
    EXPECT_EQ(LinkTest::JournalCount(0, "Critical section proc"), 1);
    host.Refuse = false;
    ASSERT_TRUE(kernel.Flush());
    EXPECT_EQ(host.Entries.front().Id, 100);
    EXPECT_EQ(host.Entries.back().Id, 5000);
    EXPECT_EQ(kernel.Count(), 0);
}

// A host that takes the block late: the values the full block dropped are journalled with
// their number, and their tags go again with the next cycle although nothing changed, so
// every tag's value reaches the host.
TEST(LinkValueBlock, ValuesDroppedForAHostThatTakesLateAreJournalledAndSentAgain)
{
    LinkTest::THostWindow host;
    host.Refuse = true;
    LLApi::Clear();
    TFailureManagerClass errors("");
    TProjectVariableList map;
    constexpr int kTags = 1300;
    for (int i = 0; i < kTags; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "T%04d", i);
        map.AddTag(MakeInfo({i + 1, name, "S:1", 0, 1000, 0}));
    }
    map.AssignAddresses();
    TKernelBuffer kernel(host.Handle, LinkTest::THostWindow::kMessage, 4, &errors);
    auto cycle = [&] {
        TReceivedBuffer received;
        for (int i = 0; i < kTags; ++i)
            AddReceivedValue(received, 1, i, kOriginPoll, float(i % 7 + 1));
        kernel.ApplyReceivedValues(kSourceName, map, received);
    };
    cycle();  // the block fills while the host refuses: the 100 oldest go
    EXPECT_EQ(LinkTest::JournalCount(0, "Critical section proc"), 1);
    EXPECT_EQ(
        LinkTest::JournalCount(0, "Блок значений не принят: отброшено значений: 100, их теги будут переданы снова"), 1);
    host.Refuse = false;
    ASSERT_TRUE(kernel.Flush());
    EXPECT_EQ(host.Entries.size(), size_t(kTags - 100));
    cycle();  // the same values again: only the dropped tags are owed
    ASSERT_TRUE(kernel.Flush());
    EXPECT_EQ(host.Entries.size(), size_t(kTags));
    for (int i = 0; i < kTags; ++i)
        ASSERT_EQ(host.ValuesOf(i + 1), std::vector<float>{float(i % 7 + 1)}) << "tag " << i + 1;
    cycle();  // nothing owed any more, nothing changed: nothing goes
    kernel.Flush();
    EXPECT_EQ(host.Entries.size(), size_t(kTags));
}

TEST(LinkValueBlock, WithoutAHostWindowTheBlockIsEmptied)
{
    LLApi::Clear();
    TFailureManagerClass errors("");
    TKernelBuffer kernel(0, 0, 4, &errors);
    kernel.AddValue(1, 1);
    EXPECT_FALSE(kernel.Flush());
    EXPECT_EQ(kernel.Count(), 0);
    EXPECT_EQ(LinkTest::JournalCount(0, "Invalid message ID or HostWindow"), 1);
}

TEST(LinkFailures, Texts)
{
    TFailureManagerClass errors("");
    EXPECT_EQ(errors.GetSourceName(), "KVSERVER");
    EXPECT_EQ(errors.GetErrorText(0), "Успешное выполнение операции.");
    EXPECT_EQ(errors.GetErrorText(-3), "Сервер не отвечает.");
    EXPECT_EQ(errors.GetErrorText(-15), "Потеря связи с сервером Kovaltrima.");
    EXPECT_EQ(errors.GetErrorText(-20), "Незарегистрированная ошибка. Код=-20");
    EXPECT_EQ(errors.GetErrorText(1), "Незарегистрированная ошибка. Код=1");
}

TEST(LinkFailures, JournalAndLogFile)
{
    TempDir::TTempDir dir;
    const std::string path = dir.Root + "Brisvane.log";
    dir.Write("Brisvane.log", "old line\r\n");
    LLApi::Clear();
    {
        TFailureManagerClass errors(" " + path + " ");
        errors.ReportError(-3);  // the file switch is off at construction
        errors.LogFileEnabled = true;
        errors.ReportError(0);  // code 0 without an exception: nothing
        errors.ReportMessage(-1, std::string(150, 'x'));
    }
    {
        TFailureManagerClass errors(path);
        errors.LogFileEnabled = true;
        errors.ReportError(-7);
        errors.LogEnabled = false;
        errors.ReportError(-5);
        errors.ReportMessage(0, "silent");
    }
    const auto journal = LLApi::Entries();
    ASSERT_EQ(journal.size(), 3u);
    EXPECT_EQ(journal[0].Source, "KVSERVER");
    EXPECT_EQ(journal[0].Code, -3);
    EXPECT_EQ(journal[1].Text, std::string(100, 'x'));
    EXPECT_EQ(journal[2].Text, "Сервер отвечает кодом ошибки.");

    const std::string log = Cp1251::ToUtf8(dir.Read("Brisvane.log"));
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(log.substr(at, end - at));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "old line");
    EXPECT_EQ(lines[1].substr(0, 9), "KVSERVER\t");
    EXPECT_EQ(lines[1].substr(lines[1].rfind('\t') + 1), std::string(150, 'x'));
    EXPECT_EQ(lines[2].substr(lines[2].rfind('\t') + 1), "Сервер отвечает кодом ошибки.");
}

}  // namespace
