// The register map on a project: which tags are mapped, their addresses, register
// reads (32-bit tags low word first), lookups and the exported address map.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "agent/MBusVars.h"
#include "agent/tests/AgentProject.h"
#include "core/VLApi.h"
#include "platform/text/Cp1251.h"

using MBusVars::TAGENTVariable;
using MBusVars::TAGENTVariableList;

namespace {

// Gives each test a loaded default project and a map built from it. The map is declared after the
// project, so it is destroyed first.
class RegisterMap : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The project has to be loaded before the map, which takes its tags from it.
        Dir.Load();
        ASSERT_TRUE(Map.LoadFromProject());
    }
    // Register value, or -1 when the register is missing.
    int32_t Reg(int32_t address) const
    {
        uint16_t value = 0;
        return Map.ReadRegister(address, value) ? value : -1;
    }
    AgentTest::TTempProject Dir;
    TAGENTVariableList Map;
};

}  // namespace

TEST_F(RegisterMap, AddressesTypesAndScalesInMapOrder)
{
    // Addresses follow from the widths of the preceding tags. Ab is 32-bit and takes 0 and 1, so
    // Alpha starts at 2; Beta takes 3 and 4, Gam 5, and Zeta 6 and 7.
    struct TRow {
        const char* name;
        int32_t address;
        int32_t id;
        uint8_t type;
        float scale;
        const char* prefix;
    } rows[] = {
        {"Ab", 0, 5, MapRule::kSInt32, 0, "P3"},         {"Alpha", 2, 1, MapRule::kUInt16, 1, "P1"},
        {"Beta", 3, 65538, MapRule::kUInt32, 100, "P2"}, {"Gam", 5, 4, MapRule::kSInt16, 2.5f, "P1"},
        {"Zeta", 6, 6, MapRule::kUInt32, 0, "P3"},
    };
    ASSERT_EQ(Map.Count, 5);
    for (int32_t i = 0; i < 5; ++i) {
        const TRow& row = rows[i];
        SCOPED_TRACE(row.name);
        TAGENTVariable entry;
        ASSERT_TRUE(Map.CopyByIndex(i, entry));
        EXPECT_EQ(entry.Name, row.name);
        EXPECT_EQ(entry.Address, row.address);
        EXPECT_EQ(entry.Id, row.id);
        EXPECT_EQ(entry.DataType, row.type);
        EXPECT_FLOAT_EQ(entry.Scale, row.scale);
        EXPECT_EQ(entry.Prefix, row.prefix);
        ASSERT_NE(Map.FindByAddress(row.address), nullptr);
        EXPECT_EQ(Map.FindByAddress(row.address)->Name, row.name);
    }
    EXPECT_EQ(Map.FindByAddress(1), nullptr);  // the high word of Ab starts no tag
    // This is the start of the last tag, not the last register: Zeta also occupies 7.
    EXPECT_EQ(Map.GetLastAddress(), 6);
    TAGENTVariable entry;
    // Valid indexes run from 0 to Count - 1, so both neighbours of that range are refused.
    EXPECT_FALSE(Map.CopyByIndex(5, entry));
    EXPECT_FALSE(Map.CopyByIndex(-1, entry));
}

TEST_F(RegisterMap, ReadsScaledValuesLowWordFirst)
{
    Dir.Set("Ab", -40000);  // 0xFFFF63C0
    Dir.Set("Alpha", 3);
    Dir.Set("Beta", 1000);   // x100 = 100000 = 0x000186A0
    Dir.Set("Gam", -2);      // x2.5 = -5
    Dir.Set("Zeta", 65536);  // 0x00010000
    // The low word comes first: Ab gives 0x63C0 at 0 and 0xFFFF at 1. Ab and Zeta have scale 0,
    // which leaves the value unmultiplied instead of turning it into zero.
    const int32_t expected[] = {0x63C0, 0xFFFF, 3, 0x86A0, 0x0001, 0xFFFB, 0x0000, 0x0001};
    for (int32_t address = 0; address < 8; ++address) {
        SCOPED_TRACE(address);
        EXPECT_EQ(Reg(address), expected[address]);
    }
    EXPECT_EQ(Reg(8), -1);
    EXPECT_EQ(Reg(-1), -1);
    int32_t raw = 0;
    // ReadByIndex takes a position in the map, not a register address, and returns the whole
    // scaled number. Index 2 is Beta, 1000 x 100.
    ASSERT_TRUE(Map.ReadByIndex(2, raw));
    EXPECT_EQ(raw, 100000);
    ASSERT_TRUE(Map.ReadByIndex(0, raw));
    EXPECT_EQ(raw, -40000);
    EXPECT_FALSE(Map.ReadByIndex(5, raw));
}

TEST_F(RegisterMap, RangeReadGivesEveryRegisterAsItsOwnReadDoes)
{
    Dir.Set("Ab", -40000);  // 0xFFFF63C0
    Dir.Set("Alpha", 3);
    Dir.Set("Beta", 1e30f);  // unreadable: both of its registers are missing
    Dir.Set("Gam", -2);      // x2.5 = -5
    Dir.Set("Zeta", 65536);  // 0x00010000
    // Registers -1..9; -1 = missing.
    const int32_t expected[] = {-1, 0x63C0, 0xFFFF, 3, -1, -1, 0xFFFB, 0x0000, 0x0001, -1, -1};
    // Every window, so reads that start or end inside a 32-bit tag are covered.
    for (int32_t start = -1; start <= 9; ++start) {
        // The limit keeps the last register of a window at 9, the end of the expected table.
        for (int32_t count = 1; start + count <= 10; ++count) {
            SCOPED_TRACE(testing::Message() << "start " << start << ", count " << count);
            // The filler 0x5A5A matches none of the expected values, so a register reported as
            // present but never written fails the comparison.
            std::vector<uint16_t> values(static_cast<size_t>(count), 0x5A5A);
            // A plain bool array is needed because std::vector<bool> packs its elements and cannot
            // supply a bool pointer.
            std::unique_ptr<bool[]> present(new bool[static_cast<size_t>(count)]);
            Map.ReadRegisters(start, count, values.data(), present.get());
            for (int32_t i = 0; i < count; ++i) {
                // The table begins at register -1, hence the shift by one: register 0 is at index
                // 1.
                const int32_t want = expected[start + i + 1];
                EXPECT_EQ(present[i], want >= 0) << "register " << start + i;
                // For a missing register just the flag counts; the content of its slot is left
                // unchecked.
                if (want >= 0) {
                    EXPECT_EQ(values[size_t(i)], want) << "register " << start + i;
                }
            }
        }
    }
}

TEST(RegisterMapPlain, RangeReadOfUnscaledSixteenBitTagsGivesWhatEachRegisterGives)
{
    // Unscaled 16-bit tags are read in a loop of their own, whole numbers four at a time;
    // a scaled tag at the end makes the windows that reach it take the general one.
    AgentTest::TTempProject dir;
    dir.Load(
        "id;name;address;value;min;max;scale;divider\n"
        "1;P0;P1:a;0;-100;100;0;0\n"
        "2;P1;P1:b;0;-100;100;0;0\n"
        "3;P2;P1:c;0;0;100;0;0\n"
        "4;P3;P1:d;0;0;100;0;0\n"
        "5;P4;P1:e;0;0;100;0;0\n"
        "6;P5;P1:f;0;0;100;0;0\n"
        "7;P6;P1:g;0;-10;10;2,5;0\n");
    TAGENTVariableList map;
    ASSERT_TRUE(map.LoadFromProject());
    ASSERT_EQ(map.Count, 7);
    // The values mix plain whole numbers with cases that a faster loop could treat differently: a
    // negative number, negative zero, the largest 16-bit value, a fraction that must be rounded
    // and a number with no integer form.
    const struct {
        const char* tag;
        float value;
    } values[] = {{"P0", 7}, {"P1", -2}, {"P2", -0.0f}, {"P3", 65535}, {"P4", 2.5f}, {"P5", 1e30f}, {"P6", 3}};
    for (const auto& v : values)
        dir.Set(v.tag, v.value);
    // Registers -1..7 one at a time, -1 = missing; the block must agree.
    int32_t expected[9];
    // The single reads act as the reference, so the test demands agreement between the two ways of
    // reading and not particular numbers.
    for (int32_t address = -1; address <= 7; ++address) {
        uint16_t value = 0;
        expected[address + 1] = map.ReadRegister(address, value) ? value : -1;
    }
    int32_t missing = 0;
    for (int32_t e : expected)
        missing += e < 0 ? 1 : 0;
    // Fixes the number of gaps, since two readers that both found nothing would otherwise agree.
    // The missing registers are -1, 5 and 7.
    ASSERT_EQ(missing, 3);  // below 0, the unreadable 1e30 and past the end
    for (int32_t start = -1; start <= 7; ++start) {
        for (int32_t count = 1; start + count <= 8; ++count) {
            SCOPED_TRACE(testing::Message() << "start " << start << ", count " << count);
            // The block is raw bytes, two per register with the high byte first.
            std::vector<char> wire(2 * static_cast<size_t>(count), 0x5A);
            std::unique_ptr<bool[]> present(new bool[static_cast<size_t>(count)]);
            map.ReadRegistersBE(start, count, wire.data(), present.get());
            for (int32_t i = 0; i < count; ++i) {
                const int32_t want = expected[start + i + 1];
                EXPECT_EQ(present[i], want >= 0) << "register " << start + i;
                if (want >= 0) {
                    // The casts to uint8_t matter where char is signed: 65535 arrives as two 0xFF
                    // bytes, which would otherwise widen to -1 and spoil the combined value.
                    const int32_t got = (static_cast<uint8_t>(wire[2 * size_t(i)]) << 8) |
                                        static_cast<uint8_t>(wire[2 * size_t(i) + 1]);
                    EXPECT_EQ(got, want) << "register " << start + i;
                }
            }
        }
    }
}

TEST_F(RegisterMap, RoundsHalvesToEven)
{
    // A half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Alpha is an unsigned tag,
    // yet -2.5 still rounds to -2 and is sent as its low 16 bits, 0xFFFE.
    struct TRow {
        float value;
        int32_t reg;
    } rows[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, 0xFFFE}, {0.4999f, 0}, {1.5f, 2}};
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.value);
        Dir.Set("Alpha", row.value);  // scale 1
        EXPECT_EQ(Reg(2), row.reg);
    }
    Dir.Set("Gam", 1);  // x2.5 = 2.5 -> 2
    EXPECT_EQ(Reg(5), 2);
    Dir.Set("Gam", 3);  // x2.5 = 7.5 -> 8
    EXPECT_EQ(Reg(5), 8);
}

TEST(RawValue, RoundsBelowZeroAndKeepsTheLowWord)
{
    // Hand-computed: halves go to the even neighbour on both sides of zero; beyond 32
    // bits the low 32 bits of the two's complement remain.
    struct TRow {
        // Scaling comes before rounding, and scale 0 means no scaling. So -7.25 x 2 = -14.5
        // becomes -14, which is 0xFFFFFFF2, and -3 x 0.5 = -1.5 becomes -2. The float 5e9 is
        // exact, so the expected low words carry no representation error.
        float value;
        float scale;
        uint32_t raw;
    } rows[] = {
        {-0.5f, 0, 0},
        {0.5f, 0, 0},
        {-0.0f, 0, 0},
        {-0.4f, 0, 0},
        {-0.6f, 0, 0xFFFFFFFFu},
        {-1.5f, 0, 0xFFFFFFFEu},
        {-2.5f, 0, 0xFFFFFFFEu},
        {-3.5f, 0, 0xFFFFFFFCu},
        {-7.25f, 2, 0xFFFFFFF2u},
        {-1.0f, 0.5f, 0},
        {-3.0f, 0.5f, 0xFFFFFFFEu},
        {2147483648.0f, 0, 0x80000000u},
        {-5e9f, 0, 0xD5FA0E00u},
        {5e9f, 0, 0x2A05F200u},
        {-2147483648.0f, 0, 0x80000000u},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(testing::Message() << row.value << " x " << row.scale);
        int32_t raw = 0;
        ASSERT_TRUE(MBusVars::RawValue(row.value, row.scale, raw));
        // The comparison is unsigned because the table holds bit patterns. Both 2147483648 and
        // -2147483648 end as 0x80000000.
        EXPECT_EQ(static_cast<uint32_t>(raw), row.raw);
    }
}

TEST_F(RegisterMap, ValueWithoutIntegerIsUnreadable)
{
    // 1e30 x 100 has no 64-bit integer: the register cannot be read, rather than sent
    // as whatever a failed conversion leaves.
    Dir.Set("Beta", 1e30f);
    // One unreadable value takes away both registers of a 32-bit tag, so a client cannot receive
    // half of it.
    EXPECT_EQ(Reg(3), -1);
    EXPECT_EQ(Reg(4), -1);
    int32_t raw = 0;
    EXPECT_FALSE(Map.ReadByIndex(2, raw));
    // NaN and infinity have no integer either and are refused whether or not a scale applies.
    EXPECT_FALSE(MBusVars::RawValue(std::numeric_limits<float>::quiet_NaN(), 0, raw));
    EXPECT_FALSE(MBusVars::RawValue(std::numeric_limits<float>::infinity(), 1, raw));
    // Within 64 bits the value keeps its low 32 bits: 5e9 = 0x12A05F200.
    ASSERT_TRUE(MBusVars::RawValue(5e9f, 0, raw));
    EXPECT_EQ(static_cast<uint32_t>(raw), 0x2A05F200u);
}

TEST_F(RegisterMap, FindByNameTrimsAndIgnoresCase)
{
    TAGENTVariable entry;
    // The starting 7 is neither the right index nor the failure value, so the checks show that the
    // lookup really wrote the index.
    int32_t index = 7;
    ASSERT_TRUE(Map.FindByName("  bEtA ", entry, index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(entry.Name, "Beta");
    EXPECT_FALSE(Map.FindByName("NoAddr", entry, index));
    // A failed lookup replaces the index of the previous hit with -1.
    EXPECT_EQ(index, -1);
    // Set again so that the -1 below must come from the lookup of a blank name.
    index = 7;
    EXPECT_FALSE(Map.FindByName("   ", entry, index));
    EXPECT_EQ(index, -1);
}

TEST_F(RegisterMap, ExportsTheAddressMap)
{
    // The address is shown in decimal and in hex, and the id as its high and low 16-bit halves:
    // 65538 = 1 x 65536 + 2 gives 1/2. The Devider column holds the tag's scale with a decimal
    // comma, and scale 0 is shown as dashes.
    const std::string expected =
        "MODBUS Address Map\r\n"
        "Address\tId\tName\tDescription\tDevider\tType\tUnits\r\n"
        "0000 (0000)\t0/5\tAb\t\t-----\tSigned integer 32 bit\t-----\r\n"
        "0002 (0002)\t0/1\tAlpha\tПервый\t1\tUnsigned integer 16 bit\tм\r\n"
        "0003 (0003)\t1/2\tBeta\tВторой\t100\tUnsigned integer 32 bit\t-----\r\n"
        "0005 (0005)\t0/4\tGam\t\t2,5\tSigned integer 16 bit\t-----\r\n"
        "0006 (0006)\t0/6\tZeta\t\t-----\tUnsigned integer 32 bit\t-----\r\n";
    EXPECT_EQ(Map.AddressMapText(), expected);
    ASSERT_TRUE(Map.ExportAddressMap(Dir.Root + "map.txt"));
    // The text in memory is UTF-8 while the file is written in code page 1251, so the expectation
    // is converted before comparing.
    EXPECT_EQ(Dir.Read("map.txt"), Cp1251::FromUtf8(expected));
    // A folder that does not exist makes the export return false.
    EXPECT_FALSE(Map.ExportAddressMap(Dir.Root + "no such folder/map.txt"));
}

TEST(RegisterMapLoad, FailsWithoutTagDirectoryAndEmptiesTheMap)
{
    AgentTest::TTempProject dir;
    dir.Load();
    TAGENTVariableList map;
    ASSERT_TRUE(map.LoadFromProject());
    ASSERT_EQ(map.Count, 5);
    // The map is filled at this point, so the failed load that follows must also drop the old
    // tags. An empty map reports -1 as its last address.
    Project::Unload();
    EXPECT_FALSE(map.LoadFromProject());
    EXPECT_EQ(map.Count, 0);
    EXPECT_EQ(map.GetLastAddress(), -1);
}

TEST(RegisterMapLoad, ProjectWithoutDriverAddressesGivesAnEmptyMap)
{
    AgentTest::TTempProject dir;
    // An empty address and one made of spaces both count as none. Loading still succeeds, because
    // an empty map is a valid result and not a failure.
    dir.Load("id;name;address\n1;A;\n2;B;   \n");
    TAGENTVariableList map;
    ASSERT_TRUE(map.LoadFromProject());
    EXPECT_EQ(map.Count, 0);
    EXPECT_EQ(map.GetLastAddress(), -1);
    uint16_t value = 0;
    EXPECT_FALSE(map.ReadRegister(0, value));
}

// The order is the insertion order of the directory's list, not a plain sort.
TEST(RegisterMapLoad, OrderComesFromInsertionInFileOrder)
{
    AgentTest::TTempProject dir;
    // A plain sort by name would put AA first. The maximum of 100000 does not fit 16 bits, so AA
    // takes registers 1 and 2 and moves C to 3.
    dir.Load("id;name;address;min;max\n1;B;x;0;1\n2;AA;x;0;100000\n3;C;x;-1;1\n");
    TAGENTVariableList map;
    ASSERT_TRUE(map.LoadFromProject());
    ASSERT_EQ(map.Count, 3);
    EXPECT_EQ(map.Entry(0)->Name, "B");
    EXPECT_EQ(map.Entry(1)->Name, "AA");
    EXPECT_EQ(map.Entry(2)->Name, "C");
    // B one register, AA two, C one.
    EXPECT_EQ(map.Entry(1)->Address, 1);
    EXPECT_EQ(map.Entry(2)->Address, 3);
}

TEST(RegisterMapLoad, RegisterAfterALast16BitTagIsMissing)
{
    AgentTest::TTempProject dir;
    // B's maximum makes it the one 32-bit tag here. The map ends with the single register of C, so
    // address 4 must be missing and not be taken for a high word.
    dir.Load("id;name;address;min;max;value\n1;A;x;0;10;4\n2;B;x;0;100000;70000\n3;C;x;0;10;9\n");
    TAGENTVariableList map;
    ASSERT_TRUE(map.LoadFromProject());
    uint16_t value = 0;
    // A at 0, B at 1-2 (70000 = 0x00011170), C at 3.
    ASSERT_TRUE(map.ReadRegister(0, value));
    EXPECT_EQ(value, 4);
    ASSERT_TRUE(map.ReadRegister(1, value));
    EXPECT_EQ(value, 0x1170);
    ASSERT_TRUE(map.ReadRegister(2, value));
    EXPECT_EQ(value, 0x0001);
    ASSERT_TRUE(map.ReadRegister(3, value));
    EXPECT_EQ(value, 9);
    EXPECT_FALSE(map.ReadRegister(4, value));
}

TEST(RegisterMapLoad, LargeAddressesExportWithAllTheirDigits)
{
    // With no project loaded the tags go in through AddTag, and the export has no directory to
    // take descriptions and ids from.
    Project::Unload();
    TAGENTVariableList map;
    CoreRecords::TVariableInfo info;
    // 10002 tags of one register each occupy 0 to 10001, which crosses from four decimal digits to
    // five.
    for (int32_t i = 0; i < 10002; ++i) {
        // The record is reused, so it is cleared first: Min stays 0 and the fields not set below
        // hold zeros.
        std::memset(&info, 0, sizeof info);
        info.Id = i + 1;
        // Zero padding makes the order of the names match their numbers, so T09999 lands on
        // address 9999.
        std::snprintf(info.Name, sizeof info.Name, "T%05d", i);
        std::strcpy(info.Address, "P:1");
        info.Max = 1;
        ASSERT_TRUE(map.AddTag(info));
    }
    // The record still holds T10001 from the last pass of the loop.
    EXPECT_FALSE(map.AddTag(info));  // the name is mapped already
    // A new name rules out the duplicate check, leaving the blank address as the reason for the
    // refusal.
    std::strcpy(info.Name, "Free");
    std::strcpy(info.Address, "  ");
    EXPECT_FALSE(map.AddTag(info));  // no driver address
    // Addresses are given out after the last tag is in, because a tag's address depends on the
    // tags placed before it.
    map.AssignAddresses();
    const std::string text = map.AddressMapText();
    // Without a tag directory the descriptor columns are empty and the id unknown.
    EXPECT_NE(text.find("\r\n9999 (270F)\t??????\tT09999\t\t-----\tUnsigned integer 16 bit\t\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n10000 (2710)\t??????\tT10000\t"), std::string::npos);
    EXPECT_NE(text.find("\r\n10001 (2711)\t??????\tT10001\t"), std::string::npos);
}
