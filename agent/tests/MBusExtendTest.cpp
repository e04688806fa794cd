// The extended configuration: access list rights, the XML file (layout, defaults,
// damaged files) and the extended register blocks read and written through the map.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "agent/MBusExtend.h"
#include "agent/tests/AgentProject.h"
#include "platform/text/Cp1251.h"
#include "testing/HexBytes.h"
#include "testing/TestPaths.h"

using MBusExtend::TAdditionalDriverProc;
using MBusVars::TVarBufferClass;

namespace {

using HexBytes::Hex;

// The names, addresses, scales and access entries expected in the tests below are those of this
// file, so the file and the expectations must be changed together.
const std::string kFixture = TestPaths::Source("/agent/tests/fixtures/Pelistor.edd");

// Binary mode keeps the line ends as they are on disk, which the byte-for-byte comparison of saved
// files depends on. A file that cannot be opened gives an empty string, not an error.
std::string ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

using TPairs = std::vector<std::pair<int32_t, float>>;

// Turns the buffer into standard pairs so that EXPECT_EQ compares length, order and contents at
// once. The float values are compared exactly, without a tolerance.
TPairs PairsOf(const TVarBufferClass& buffer)
{
    TPairs pairs;
    for (const MBusVars::TVarPair& p : buffer.Pairs)
        pairs.emplace_back(p.Address, p.Value);
    return pairs;
}

// Gives a test a loaded project, the register map built from it and the fixture's configuration
// tied to that map. Config keeps a pointer to Map, so Map is declared before it and is destroyed
// after it.
class Extended : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the map is built from the loaded project, and the configuration gets
        // the map before it reads the file, so its tag lists have something to resolve against.
        Dir.Load();
        ASSERT_TRUE(Map.LoadFromProject());
        Config.SetVariableList(&Map);
        ASSERT_TRUE(Config.LoadFromFile(kFixture));
        // The values are picked for the register checks. Ab needs a signed 32-bit value (-40000 is
        // FFFF63C0), Beta goes past 16 bits once multiplied by its scale (1000 x 100 = 100000),
        // and Alpha and Gam give a set and a clear bit.
        Dir.Set("Ab", -40000);
        Dir.Set("Alpha", 3);
        Dir.Set("Beta", 1000);
        Dir.Set("Gam", 0);
    }
    // Folds the result flag and the bytes into one string, so a table row can expect either
    // register contents or a refusal in the same column.
    std::string Read(int32_t address, int32_t count) const
    {
        std::string bytes;
        return Config.ReadRegisters(address, count, bytes) ? Hex(bytes) : "refused";
    }
    AgentTest::TTempProject Dir;
    MBusVars::TAGENTVariableList Map;
    TAdditionalDriverProc Config;
};

}  // namespace

TEST(AccessList, EmptyListAllowsEveryClientWithFullAccess)
{
    TAdditionalDriverProc config;
    // Both flags start at the opposite of the expected result, so the test also fails if GetRights
    // returns true without setting them.
    bool readOnly = true, fullAccess = false;
    EXPECT_TRUE(config.GetRights("10.1.2.3", readOnly, fullAccess));
    EXPECT_FALSE(readOnly);
    EXPECT_TRUE(fullAccess);
}

// With entries in the list, a client that matches none of the enabled ones is refused and still
// gets definite flags: read-only and no full access. Spaces around the client address are ignored,
// while an empty or blank address is refused.
TEST(AccessList, FirstEnabledMatchingEntryGivesTheRights)
{
    TAdditionalDriverProc config;
    ASSERT_TRUE(config.LoadFromFile(kFixture));
    struct TRow {
        const char* client;
        bool allowed;
        bool readOnly;
        bool fullAccess;
    } rows[] = {
        {"192.168.0.5", true, false, true},  {" 192.168.0.5 ", true, false, true},
        {"10.0.0.7", true, true, false},  // mask, no access to the register map
        {"10.0.0.200", true, true, false},   {"10.0.1.7", false, true, false},
        {"172.16.0.1", false, true, false},  // its entry is disabled
        {"192.168.0.6", false, true, false}, {"", false, true, false},
        {"   ", false, true, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.client);
        // The start values are the most generous rights. A refused client must therefore have both
        // of them overwritten, not just get false as the result.
        bool readOnly = false, fullAccess = true;
        EXPECT_EQ(config.GetRights(row.client, readOnly, fullAccess), row.allowed);
        EXPECT_EQ(readOnly, row.readOnly);
        EXPECT_EQ(fullAccess, row.fullAccess);
    }
}

TEST(AccessList, MasksAndExactEntries)
{
    struct TRow {
        const char* entry;
        const char* client;
        bool allowed;
    } rows[] = {
        {"10.0.0.7", "10.0.0.7", true},       {"10.0.0.7", "10.0.0.70", false},      {"10.0.0.7", "10.0.0.8", false},
        {"192.168.*.*", "192.168.3.4", true}, {"192.168.*.*", "192.169.3.4", false}, {"*", "1.2.3.4", true},
        {"10.x.0.1", "10.99.0.1", true},      {"10.0.0.", "10.0.0.1", true},  // an absent last octet is a wildcard
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(std::string(row.entry) + " / " + row.client);
        TAdditionalDriverProc config;
        // The values go to the item's fields by position, so a change in the order of those fields
        // changes what this line sets up.
        config.AccessList.Items.push_back({row.entry, true, false, true});
        bool readOnly = false, fullAccess = false;
        EXPECT_EQ(config.GetRights(row.client, readOnly, fullAccess), row.allowed);
    }
}

TEST_F(Extended, FileLoadsAndSavesInTheSameLayout)
{
    ASSERT_EQ(Config.AccessList.Items.size(), 3u);
    ASSERT_EQ(Config.DataList.Blocks.size(), 2u);
    const auto& main = Config.DataList.Blocks[0];
    EXPECT_EQ(main.Name, "Основной");
    EXPECT_EQ(main.StartAddress, 1000);
    EXPECT_EQ(main.Size, 7);
    // The file gives a start address for the block and the register addresses follow from the
    // widths: the first register is 32 bits wide and takes 1000 and 1001, so the second begins at
    // 1002. Six registers thus make a size of 7.
    const int32_t addresses[] = {1000, 1002, 1003, 1004, 1005, 1006};
    ASSERT_EQ(main.Registers.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(main.Registers[i].Address, addresses[i]) << i;
    EXPECT_EQ(main.Registers[1].Name, "Флаги");
    EXPECT_EQ(Config.DataList.Blocks[1].Size, 4);

    const std::string original = ReadBytes(kFixture);
    // The text is UTF-8 in memory and Windows-1251 in the file, so it is converted before it is
    // compared with the raw bytes. Equality here means that loading and saving lose neither order,
    // nor spacing, nor unresolved tag names.
    EXPECT_EQ(Cp1251::FromUtf8(Config.SaveToText()), original);
    ASSERT_TRUE(Config.SaveToFile(Dir.Root + "copy.edd"));
    EXPECT_EQ(Dir.Read("copy.edd"), original);
    // Saving does not create a missing folder; it reports failure.
    EXPECT_FALSE(Config.SaveToFile(Dir.Root + "missing/copy.edd"));

    TAdditionalDriverProc copy;
    copy.Assign(Config);
    copy.Assign(Config);  // replaces, never adds up
    EXPECT_EQ(copy.SaveToText(), Config.SaveToText());
    // The copy points to the same map object and does not get one of its own, so the map has to
    // outlive both configurations. The resolved tag indexes are copied as well.
    EXPECT_EQ(copy.VariableList(), &Map);
    EXPECT_EQ(copy.DataList.Blocks[0].Registers[0].Tags[0].MapIndex, 2);
}

TEST_F(Extended, TagsResolveInTheMap)
{
    const auto& regs = Config.DataList.Blocks[0].Registers;
    const auto& big = regs[0].Tags;
    ASSERT_EQ(big.size(), 1u);
    EXPECT_EQ(big[0].Name, "Beta");
    EXPECT_EQ(big[0].Id, 65538);
    // This is the tag's position in the map, not its register address: Beta is the third variable,
    // while writes to it go to map register 3.
    EXPECT_EQ(big[0].MapIndex, 2);
    EXPECT_EQ(big[0].DataType, MapRule::kUInt32);
    EXPECT_FLOAT_EQ(big[0].Scale, 100);
    EXPECT_EQ(big[0].Description, "Второй");
    const auto& lost = regs[4].Tags;
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].Name, "---");
    EXPECT_EQ(lost[0].Id, -1);
    EXPECT_EQ(lost[0].MapIndex, -1);
    EXPECT_FLOAT_EQ(lost[0].Scale, 0);
    EXPECT_EQ(lost[0].Description, "---");
    EXPECT_EQ(regs[4].TagList, "Nope");  // kept as written
    EXPECT_EQ(regs[2].Tags.size(), 0u);
    // The list keeps its 20 tags although a 16-bit register has room for 16; the surplus is
    // ignored when the register is read or written.
    EXPECT_EQ(Config.DataList.Blocks[1].Registers[0].Tags.size(), 20u);
}

// A stored value is multiplied by the tag's scale and sent high word first. For Beta 1000 x 100 =
// 100000 = 0x000186A0, which gives 00 01 86 A0. In a bit register the first tag is bit 0 and a
// nonzero value sets the bit: Alpha 3, Gam 0 and Ab -40000 give binary 101, or 5. A range that
// would split a 32-bit register is refused as a whole.
TEST_F(Extended, ReadsRegistersHighWordFirst)
{
    struct TRow {
        const char* name;
        int32_t address, count;
        const char* bytes;
    } rows[] = {
        {"32-bit register", 1000, 2, "00 01 86 A0"},
        {"inside a 32-bit register", 1001, 1, "refused"},
        {"count ends inside a 32-bit register", 1000, 1, "refused"},
        {"bits Alpha, Gam, Ab", 1002, 1, "00 05"},
        {"reserve reads 0", 1003, 1, "00 00"},
        {"unresolved tag reads 0", 1005, 1, "00 00"},
        {"whole block", 1000, 7, "00 01 86 A0 00 05 00 00 00 00 00 00 00 03"},
        {"past the block", 1006, 2, "refused"},
        {"below every block", 999, 1, "refused"},
        {"signed 32-bit", 2002, 2, "FF FF 63 C0"},
        {"16 of 20 bit tags", 2000, 1, "7F FF"},  // Gam (bit 15) is 0, the Ab after it ignored
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Read(row.address, row.count), row.bytes);
    }
    // One change checks two rules. As a number, -2 x 2.5 = -5 is sent in two's complement as FFFB;
    // as a bit, a negative value counts as set, so 7FFF turns into FFFF.
    Dir.Set("Gam", -2);  // x2.5 = -5
    EXPECT_EQ(Read(1004, 1), "FF FB");
    EXPECT_EQ(Read(2000, 1), "FF FF");
    // The whole range has to lie in one block: 1000 with 7 registers ends exactly at 1006, and 8
    // would pass the end. FindBlock looks at the block's limits alone, so it accepts 2003, the
    // second half of a 32-bit register, which ReadRegisters would refuse.
    EXPECT_EQ(Config.FindBlock(1000, 7), 0);
    EXPECT_EQ(Config.FindBlock(1000, 8), -1);
    EXPECT_EQ(Config.FindBlock(2003, 1), 1);
}

// A write does not touch the variables; it adds pairs of map address and value to the buffer. The
// map addresses here are Ab 0, Alpha 2, Beta 3 and Gam 5. Scaling is undone on the way: 65536 /
// 100 = 655.36, and FFFB is -5, which divided by 2.5 gives -2. Value 5 is binary 101, so Alpha
// gets 1, Gam 0 and Ab 1.
TEST_F(Extended, WritesBecomePairsOfMapRegisters)
{
    struct TRow {
        const char* name;
        int32_t address;
        uint32_t value;
        bool accepted;
        TPairs pairs;  // after the pair (99, 1) that is in the buffer before
    } rows[] = {
        {"bits 5 to three tags", 1002, 5, true, {{2, 1}, {5, 0}, {0, 1}}},
        {"unsigned 32 divided by the scale", 1000, 65536, true, {{3, 655.36f}}},
        {"signed 16 from the low word", 1004, 0xFFFB, true, {{5, -2}}},
        {"signed 32", 2002, 0xFFFF63C0u, true, {{0, -40000}}},
        {"reserve accepts and changes nothing", 1003, 7, true, {}},
        {"16 of 20 bit tags",
         2000,
         0xFFFF,
         true,
         {{2, 1},
          {2, 1},
          {2, 1},
          {2, 1},
          {2, 1},
          {2, 1},
          {2, 1},
          {2, 1},
          {2, 1},
          {2, 1},
          {2, 1},
          {2, 1},
          {2, 1},
          {2, 1},
          {2, 1},
          {5, 1}}},
        {"inside a 32-bit register", 1001, 1, false, {}},
        {"read-only register", 1006, 1, false, {}},
        {"unresolved typed tag", 1005, 1, false, {}},
        {"unresolved bit tag drops the pairs of this write", 2001, 3, false, {}},
        {"no block", 5000, 1, false, {}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TVarBufferClass buffer;
        // The pair put in beforehand shows that an accepted write appends to the buffer, and that
        // a refused one takes back its own pairs without clearing those of earlier writes.
        buffer.Add(99, 1);
        EXPECT_EQ(Config.WriteRegister(row.address, row.value, buffer), row.accepted);
        TPairs expected = {{99, 1}};
        expected.insert(expected.end(), row.pairs.begin(), row.pairs.end());
        EXPECT_EQ(PairsOf(buffer), expected);
    }
}

// Element names are matched without regard to case, comments and unknown elements are skipped, and
// attributes may come in another order. An access entry with nothing but an address is enabled,
// read-only and without full access.
TEST_F(Extended, ReaderTakesAnyLayoutAndDefaults)
{
    Config.Clear();
    const std::string text =
        "<!-- agent --> <EXTEND_PROC_PARAMS>\n<other a=\"1\"/>"
        "<ACCESS_LIST><!-- one --><Access_Right ip=\"1.2.3.4\"/></ACCESS_LIST>\n"
        "<extend_modbus_registers><modbus_data_block name=\"N\">"
        "<register name=\" R \" tag_list=\" Alpha; ;Beta; \"/></modbus_data_block>"
        "<modbus_data_block start_address=\"10\" name=\"M\"><register/></modbus_data_block>"
        "</extend_modbus_registers></EXTEND_PROC_PARAMS>";
    ASSERT_TRUE(Config.LoadFromText(text));
    ASSERT_EQ(Config.AccessList.Items.size(), 1u);
    const auto& right = Config.AccessList.Items[0];
    EXPECT_EQ(right.Ip, "1.2.3.4");
    EXPECT_TRUE(right.Enabled);
    EXPECT_TRUE(right.ReadOnly);
    EXPECT_FALSE(right.FullAccess);
    ASSERT_EQ(Config.DataList.Blocks.size(), 2u);
    // No start address: no registers.
    EXPECT_EQ(Config.DataList.Blocks[0].StartAddress, -1);
    EXPECT_EQ(Config.DataList.Blocks[0].Size, 0);
    EXPECT_TRUE(Config.DataList.Blocks[0].Registers.empty());
    const auto& reg = Config.DataList.Blocks[1].Registers.at(0);
    EXPECT_TRUE(reg.ReadOnly);
    EXPECT_EQ(reg.Name, "");
    // A register element without attributes counts as one 16-bit register, so the block has size
    // 1.
    EXPECT_EQ(Config.DataList.Blocks[1].Size, 1);

    TAdditionalDriverProc other;
    other.SetVariableList(&Map);
    ASSERT_TRUE(
        other.LoadFromText("<extend_proc_params><extend_modbus_registers><modbus_data_block start_address=\"5\">"
                           "<register name=\" R \" tag_list=\" Alpha; ;Beta; \"/></modbus_data_block>"
                           "</extend_modbus_registers></extend_proc_params>"));
    // Spaces at the ends of an attribute are cut off, those inside the tag list stay. When the
    // list is split at semicolons, blank pieces yield no tag, so four pieces leave two tags.
    const auto& two = other.DataList.Blocks.at(0).Registers.at(0);
    EXPECT_EQ(two.Name, "R");
    EXPECT_EQ(two.TagList, "Alpha; ;Beta;");
    ASSERT_EQ(two.Tags.size(), 2u);
    EXPECT_EQ(two.Tags[0].Name, "Alpha");
    EXPECT_EQ(two.Tags[1].Name, "Beta");
}

// A failed load is not rolled back: entries and blocks completed before the fault stay in the
// configuration. The block in which the fault occurs is not kept, which is why the row with two
// blocks expects one.
TEST_F(Extended, DamagedFilesAreReportedAndKeepWhatWasRead)
{
    struct TRow {
        const char* name;
        std::string text;
        size_t rights;  // access entries read before the fault
        size_t blocks;
    } rows[] = {
        {"cut short", ReadBytes(kFixture).substr(0, 600), 0, 0},
        {"another root", "<params></params>", 0, 0},
        {"not XML", "just text", 0, 0},
        {"empty", "", 0, 0},
        {"text left in the access list",
         "<extend_proc_params><access_list><access_right ip=\"1.1.1.1\"/>junk</access_list></extend_proc_params>", 1,
         0},
        {"a block child that is not a register",
         "<extend_proc_params><access_list><access_right ip=\"1.1.1.1\"/></access_list><extend_modbus_registers>"
         "<modbus_data_block start_address=\"1\"><register/></modbus_data_block>"
         "<modbus_data_block start_address=\"9\"><reg/></modbus_data_block>"
         "</extend_modbus_registers></extend_proc_params>",
         1, 1},
        {"text after the root", "<extend_proc_params></extend_proc_params> tail", 0, 0},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A new object for every row, so the counts come from this row's file and not from what an
        // earlier one left behind.
        TAdditionalDriverProc config;
        Dir.Write("bad.edd", row.text);
        EXPECT_FALSE(config.LoadFromFile(Dir.Root + "bad.edd"));
        EXPECT_EQ(config.AccessList.Items.size(), row.rights);
        EXPECT_EQ(config.DataList.Blocks.size(), row.blocks);
    }
    // An empty path, an absent file and a folder are ordinary failures that return false.
    TAdditionalDriverProc config;
    EXPECT_FALSE(config.LoadFromFile(""));
    EXPECT_FALSE(config.LoadFromFile(Dir.Root + "absent.edd"));
    EXPECT_FALSE(config.LoadFromFile(Dir.Root));  // a folder
}
