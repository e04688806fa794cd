/*
 * Checks that XML device descriptions are loaded into TEDDV2File and that raw reply bytes are
 * decoded by them. The load tests pass text or a fixture file in, then look at the devices,
 * requests, data blocks and commands built from it, or at LastError after a refusal, when earlier
 * content has to survive. The decode tests mostly go through Decode, which wraps items in a
 * one-request description, loads it and runs DecodeDataBlock over hand-made bytes. Bytes arrive
 * high byte first within a word, and 32-bit values low word first. A decode ends with 0, or with
 * -12 when it had to stop, and keeps the values found until then.
 */
#include "drivers/engine/DrvXmlTools.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drivers/engine/DrvValues.h"
#include "platform/format/Locale.h"
#include "platform/text/StringList.h"
#include "testing/HexBytes.h"
#include "testing/TestPaths.h"

using namespace DrvXmlTools;
using DrvShared::TReceiveVariables;
using StringList::TStringList;

namespace {

using HexBytes::Bytes;

const std::string Fixtures = TestPaths::Source("/drivers/engine/tests/fixtures");

void SetLines(TStringList& lines, const std::string& text)
{
    lines.SetText(text);
}

// A description with one device "D" and one request whose datablock holds the items given.
std::string OneRequest(const std::string& items, const std::string& blockAttr = "")
{
    // The element name is "reguest", as the loader expects; the spelling "request" is refused.
    // blockAttr follows the tag name directly, so it has to begin with a space. The size of 10
    // does not bind the decode tests: they pass data of any length, and the walk goes by the bytes
    // it gets.
    return "<EDDV2_Kovaltrima><device name=\"D\"><requestlist>"
           "<reguest name=\"R\" address=\"0\" size=\"10\"><datablock" +
           blockAttr + ">" + items + "</datablock></reguest></requestlist></device></EDDV2_Kovaltrima>";
}

// Holds the outcome as plain copies, so a test can look at it after the description and the value
// list behind it are gone.
struct TDecoded {
    int32_t Result;
    std::vector<std::pair<int32_t, float>> Values;  // tag address, value
    std::vector<std::string> Log;
};

// Loads the items, decodes the data with a fixed prefix and device address 7, and checks that each
// value carries both back. The tests are left to compare only tag addresses, values, result and
// log.
TDecoded Decode(const std::string& items, const std::string& data)
{
    TEDDV2File file;
    TStringList lines;
    SetLines(lines, OneRequest(items));
    EXPECT_TRUE(file.LoadFromStrings(lines)) << file.LastError;
    // -99 is neither 0 nor -12, so a description that failed to load cannot be taken for a decode
    // result.
    TDecoded out{-99, {}, {}};
    TDeviceEntry* entry = file.FindDevice("D");
    if (!entry)
        return out;
    TReceiveVariables values;
    TStringList log;
    out.Result = file.DecodeDataBlock(data, "MODBUS-TCP", &log, values, *entry->Requests.Item(0), 7);
    for (int32_t i = 0; i < values.Count; ++i) {
        EXPECT_EQ(values.Item(i)->Prefix, "MODBUS-TCP");
        EXPECT_EQ(values.Item(i)->DeviceAddress, 7);
        EXPECT_EQ(values.Item(i)->StrAddress, "");
        out.Values.emplace_back(values.Item(i)->TagAddress, values.Item(i)->Value);
    }
    for (int i = 0; i < log.Count(); ++i)
        out.Log.push_back(log[i]);
    return out;
}

// Lays a float out as the device sends it: low word first, high byte first in each word. 1.25 has
// the bits 0x3FA00000 and becomes 00 00 3F A0.
std::string SingleBytesLowWordFirst(float f)
{
    uint32_t bits;
    // memcpy takes the bit pattern as it is; a cast would convert the number instead.
    std::memcpy(&bits, &f, 4);
    return Bytes({int(bits >> 8 & 0xFF), int(bits & 0xFF), int(bits >> 24), int(bits >> 16 & 0xFF)});
}

}  // namespace

TEST(DrvXmlToolsLoad, ExampleFileInCodePage1251WithCommentsAndOtherCaseRoot)
{
    TEDDV2File file;
    ASSERT_TRUE(file.LoadFromFile(Fixtures + "/Example.edd")) << file.LastError;
    ASSERT_EQ(file.Count, 1);
    TDeviceEntry* wago = file.FindDevice("Контроллер WAGO");
    ASSERT_NE(wago, nullptr);
    // A lookup differing only in the case of its first letter finds nothing, although element
    // names are matched without regard to case.
    EXPECT_EQ(file.FindDevice("контроллер WAGO"), nullptr);  // exact name only

    ASSERT_EQ(wago->Requests.Count, 2);
    const TDeviceRequest* in = wago->Requests.Item(0);
    EXPECT_EQ(in->Name, "Чтение имиджа входов контроллера WAGO");
    EXPECT_EQ(in->Id, 0);
    EXPECT_EQ(in->Address, 0);
    EXPECT_EQ(in->Size, 5);
    EXPECT_EQ(in->Function, 3);
    EXPECT_EQ(in->DataBlock->BlockType, "NORMAL");
    ASSERT_EQ(in->DataBlock->Count, 3);
    const TDataBlockItem* a1 = in->DataBlock->Item(0);
    EXPECT_EQ(a1->Name, "Аналоговый вход 1");
    EXPECT_EQ(a1->Type, btWord);
    EXPECT_EQ(a1->Proc, ptValue);
    EXPECT_EQ(a1->TagAddress, 1000);
    EXPECT_EQ(a1->Expression, "ShiftRight(%VALUE%, 3)");
    // Sub-items hang on their item as a chain through Next, outside the block's own count, so the
    // three items counted above do not include this one.
    ASSERT_NE(a1->Next, nullptr);
    // A sub-item may leave out its type: it works on the value read for its item and needs no
    // bytes of its own. An item without a type is refused.
    EXPECT_EQ(a1->Next->Type, btUnknown);
    EXPECT_EQ(a1->Next->TagAddress, 10000);
    EXPECT_EQ(a1->Next->Next, nullptr);
    EXPECT_EQ(in->DataBlock->Item(2)->Proc, ptBitString);

    const TDeviceRequest* out = wago->Requests.Item(1);
    EXPECT_EQ(out->Address, 0x200);
    EXPECT_EQ(out->Size, 1);

    ASSERT_EQ(wago->Commands.Count, 1);
    // Commands are looked up by tag address; an address without a command gives null, as 201 shows
    // below.
    const TDeviceCommand* start = wago->Commands.FindByAddress(200);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->Name, "Старт двигателя");
    EXPECT_EQ(start->Type, btWord);
    ASSERT_EQ(start->Actions.Count, 1);
    EXPECT_EQ(start->Actions.Item(0)->Name, "Старт");
    EXPECT_EQ(start->Actions.Item(0)->Function, 5);
    EXPECT_EQ(start->Actions.Item(0)->Size, 1);
    EXPECT_EQ(wago->Commands.FindByAddress(201), nullptr);
}

TEST(DrvXmlToolsLoad, MissingFileAnswersFalse)
{
    TEDDV2File file;
    EXPECT_FALSE(file.LoadFromFile(Fixtures + "/NoSuchFile.edd"));
}

TEST(DrvXmlToolsLoad, DamagedFileLeavesNothingOfItself)
{
    TEDDV2File file;
    TStringList keep;
    // A good description is loaded first, so the test can tell a load that changed nothing from
    // one that emptied the object.
    SetLines(keep, "<EDDV2_Kovaltrima><device name=\"Keep\"/></EDDV2_Kovaltrima>");
    ASSERT_TRUE(file.LoadFromStrings(keep));
    EXPECT_FALSE(file.LoadFromFile(Fixtures + "/SizeZero.edd"));
    // rfind with position 0 tests for a prefix: the message goes on with more of the damaged
    // element.
    EXPECT_EQ(file.LastError.rfind("XML ERROR: <reguest name=\"Чтение имиджа выходов", 0), 0u) << file.LastError;
    // Loading is all or nothing. The damaged file also describes a device, yet neither it nor any
    // part of it may join or replace "Keep".
    ASSERT_EQ(file.Count, 1);
    EXPECT_NE(file.FindDevice("Keep"), nullptr);
    EXPECT_EQ(file.FindDevice("Контроллер WAGO"), nullptr);
}

// Each row breaks one rule of the format. The message quotes the text where the loader gave up,
// which may be an enclosing element: an item with a wrong type is reported through its whole
// reguest.
TEST(DrvXmlToolsLoad, DamagedTextsFailWithTheirMessage)
{
    // The rows put the root tag in front of this opening part and close everything with the tail,
    // leaving only the faulty element to each of them.
    const std::string device = "<device name=\"New\"><requestlist>";
    const std::string tail = "</requestlist></device></EDDV2_Kovaltrima>";
    const std::string goodRequest = "<reguest name=\"R\" address=\"0\" size=\"1\"/>";
    // The start of the message depends on the place. Requests and their items give "XML ERROR",
    // everything within commands gives "WRONG XML COMMANDS DATA!", and a wrong root gives "XML
    // NAME ERROR". Stray text gives "XML END DATA ERROR" in a request list but "XML DATA ERROR" in
    // the root or a device.
    const struct {
        const char* Name;
        std::string Text;
        std::string ErrorStart;
    } rows[] = {
        {"not an element", "just text", "XML ERROR: just text"},
        {"root not closed", "<EDDV2_Kovaltrima><device name=\"x\"/>", "XML ERROR: <EDDV2_Kovaltrima>"},
        {"other root", "<EDDV3_Kovaltrima></EDDV3_Kovaltrima>", "XML NAME ERROR: <EDDV3_Kovaltrima>"},
        {"request size 0", "<EDDV2_Kovaltrima>" + device + "<reguest name=\"R\" address=\"0\" size=\"0\"/>" + tail,
         "XML ERROR: <reguest name=\"R\" address=\"0\" size=\"0\"/>"},
        {"request without name", "<EDDV2_Kovaltrima>" + device + "<reguest address=\"0\" size=\"2\"/>" + tail,
         "XML ERROR: <reguest address"},
        {"request with empty name",
         "<EDDV2_Kovaltrima>" + device + "<reguest name=\"\" address=\"0\" size=\"2\"/>" + tail,
         "XML ERROR: <reguest name"},
        {"request without address", "<EDDV2_Kovaltrima>" + device + "<reguest name=\"R\" size=\"2\"/>" + tail,
         "XML ERROR: <reguest name"},
        {"request spelt request",
         "<EDDV2_Kovaltrima>" + device + "<request name=\"R\" address=\"0\" size=\"2\"/>" + tail,
         "XML ERROR: <request"},
        {"item of unknown type",
         "<EDDV2_Kovaltrima>" + device +
             "<reguest name=\"R\" address=\"0\" size=\"2\"><datablock><item type=\"float\"/></datablock></reguest>" +
             tail,
         "XML ERROR: <reguest"},
        {"item without type",
         "<EDDV2_Kovaltrima>" + device +
             "<reguest name=\"R\" address=\"0\" size=\"2\"><datablock><item proc=\"value\"/></datablock></reguest>" +
             tail,
         "XML ERROR: <reguest"},
        {"text left in a request list", "<EDDV2_Kovaltrima>" + device + goodRequest + " stray" + tail,
         "XML END DATA ERROR: stray"},
        {"text left in the root", "<EDDV2_Kovaltrima><device name=\"N\"/> stray</EDDV2_Kovaltrima>",
         "XML DATA ERROR: stray"},
        {"command of unknown type",
         "<EDDV2_Kovaltrima><device name=\"N\"><commands><command type=\"bool\" tsaddress=\"1\"/></commands></device>"
         "</EDDV2_Kovaltrima>",
         "WRONG XML COMMANDS DATA!<command type=\"bool\""},
        {"action without address",
         "<EDDV2_Kovaltrima><device name=\"N\"><commands><command type=\"word\" tsaddress=\"1\"><a function=\"6\"/>"
         "</command></commands></device></EDDV2_Kovaltrima>",
         "WRONG XML COMMANDS DATA!<command type=\"word\""},
        {"text left in a device",
         "<EDDV2_Kovaltrima><device name=\"N\"><requestlist/> stray</device></EDDV2_Kovaltrima>",
         "XML DATA ERROR: stray"},
        {"text left in an item",
         "<EDDV2_Kovaltrima>" + device +
             "<reguest name=\"R\" address=\"0\" size=\"2\"><datablock><item type=\"word\"><subitem/> stray</item>"
             "</datablock></reguest>" +
             tail,
         "XML ERROR: <reguest"},
        {"text left in a data block",
         "<EDDV2_Kovaltrima>" + device +
             "<reguest name=\"R\" address=\"0\" size=\"2\"><datablock><item type=\"word\"/> stray</datablock>"
             "</reguest>" +
             tail,
         "XML ERROR: <reguest"},
        {"text left in a command",
         "<EDDV2_Kovaltrima><device name=\"N\"><commands><command type=\"word\" tsaddress=\"1\"><a address=\"0\"/>"
         " stray</command></commands></device></EDDV2_Kovaltrima>",
         "WRONG XML COMMANDS DATA!<command type=\"word\""},
        {"text left in a command list",
         "<EDDV2_Kovaltrima><device name=\"N\"><commands><command type=\"word\" tsaddress=\"1\"/> stray</commands>"
         "</device></EDDV2_Kovaltrima>",
         "WRONG XML COMMANDS DATA!stray"},
        {"not a command",
         "<EDDV2_Kovaltrima><device name=\"N\"><commands><cmd type=\"word\"/></commands></device></EDDV2_Kovaltrima>",
         "WRONG XML COMMANDS DATA!<cmd"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TEDDV2File file;
        TStringList keep;
        SetLines(keep, "<EDDV2_Kovaltrima><device name=\"Keep\"/></EDDV2_Kovaltrima>");
        // Loaded anew for each row, so what survives is checked against a known state and not
        // against the leftovers of the previous row.
        ASSERT_TRUE(file.LoadFromStrings(keep));
        TStringList lines;
        SetLines(lines, row.Text);
        EXPECT_FALSE(file.LoadFromStrings(lines));
        // Only the beginning is compared, because the quoted source text runs on behind it.
        EXPECT_EQ(file.LastError.rfind(row.ErrorStart, 0), 0u) << file.LastError;
        // Several rows contain a device that is sound by itself, such as "N" followed by stray
        // text. A count of 1 shows that it was not added before the fault was found.
        EXPECT_EQ(file.Count, 1);
        EXPECT_NE(file.FindDevice("Keep"), nullptr);
    }
}

TEST(DrvXmlToolsLoad, ErrorTextCarriesAtMostHundredCharacters)
{
    TEDDV2File file;
    TStringList lines;
    // Builds n copies of a Cyrillic letter, which takes two bytes in UTF-8. A limit counted in
    // bytes would therefore leave 50 letters, not the 100 expected below.
    const auto repeat = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += "я";
        return s;
    };
    // The 300 letters are stray text in the root. Only the quoted part is cut to 100 characters;
    // the message's own beginning comes on top of that.
    SetLines(lines, "<EDDV2_Kovaltrima><device name=\"N\"/>" + repeat(300) + "</EDDV2_Kovaltrima>");
    EXPECT_FALSE(file.LoadFromStrings(lines));
    EXPECT_EQ(file.LastError, "XML DATA ERROR: " + repeat(100));
}

TEST(DrvXmlToolsLoad, DefaultsSortingAndDuplicates)
{
    TEDDV2File file;
    TStringList lines;
    // One text gathers the lenient cases: mixed-case element names, a "$" hexadecimal address,
    // missing attributes, a device without a name, repeated names and tag addresses, and unknown
    // elements (note, other, something) that are passed over. Such tolerance depends on the place:
    // in a request list or a command list an unknown element makes the load fail.
    SetLines(
        lines,
        "<EDDV2_Kovaltrima>\n"
        "<DEVICE name=\"b\"><RequestList><REGUEST name=\"r\" address=\"$10\" size=\"2\">"
        "<DataBlock type=\"alarmcode\"><ITEM type=\"16U\"><note/><SubItem/></ITEM></DataBlock>"
        "<other/></REGUEST></RequestList>"
        "<Commands><command name=\"first\" type=\"int16\" tsaddress=\"5\"><x address=\"1\" sleep=\"\" wait=\"40\"/>"
        "<y address=\"2\" sleep=\"7\" wait=\"40\"/></command>"
        "<command name=\"second\" type=\"byte\" tsaddress=\"5\"><x address=\"1\"/></command>"
        "<command name=\"low\" type=\"byte\" tsaddress=\"-3\"/></Commands></DEVICE>\n"
        "<something/>\n"
        "<device name=\"B\"/><device name=\"a\"/><device name=\"b\"><requestlist/></device><device/>\n"
        "</EDDV2_Kovaltrima>");
    ASSERT_TRUE(file.LoadFromStrings(lines)) << file.LastError;
    // The text holds five devices; the second "b" is dropped as a duplicate, which leaves four.
    ASSERT_EQ(file.Count, 4);
    // 1251 byte order, case-sensitive: "B" < "Unknown" < "a" < "b".
    EXPECT_EQ(file.Item(0)->Name, "B");
    EXPECT_EQ(file.Item(1)->Name, "Unknown");
    EXPECT_EQ(file.Item(2)->Name, "a");
    EXPECT_EQ(file.Item(3)->Name, "b");
    const TDeviceEntry* b = file.FindDevice("b");
    ASSERT_EQ(b->Requests.Count, 1);  // the first "b" stays
    const TDeviceRequest* r = b->Requests.Item(0);
    // Attributes left out get defaults: -1 for a request's id, 3 for its function and 0 for its
    // class.
    EXPECT_EQ(r->Id, -1);
    // "$10" is hexadecimal, hence 16.
    EXPECT_EQ(r->Address, 16);
    EXPECT_EQ(r->Function, 3);
    EXPECT_EQ(r->Class, 0);
    EXPECT_EQ(r->DataBlock->BlockType, "ALARMCODE");
    ASSERT_EQ(r->DataBlock->Count, 1);
    const TDataBlockItem* item = r->DataBlock->Item(0);
    EXPECT_EQ(item->Name, "Unknown");
    // "16U" names the same type as "word", in either case of the letter.
    EXPECT_EQ(item->Type, btWord);
    EXPECT_EQ(item->Proc, ptNone);
    // Without tsaddress the item gets -1, and an item without a tag address gives no value when
    // decoded.
    EXPECT_EQ(item->TagAddress, -1);
    // The chain starts at the SubItem: the unknown note before it was passed over and takes no
    // place in it.
    ASSERT_NE(item->Next, nullptr);
    EXPECT_EQ(item->Next->Type, btUnknown);

    ASSERT_EQ(b->Commands.Count, 2);
    // Commands are ordered by tag address, not by their place in the text, so the last one, with
    // -3, comes first. A negative address is accepted here.
    EXPECT_EQ(b->Commands.Item(0)->TagAddress, -3);
    // "first" and "second" both claim address 5. The earlier one stays, which also explains why
    // only two commands are counted.
    const TDeviceCommand* first = b->Commands.FindByAddress(5);
    EXPECT_EQ(first->Name, "first");
    EXPECT_EQ(first->Type, btSmallInt);
    EXPECT_EQ(first->Id, 0);
    ASSERT_EQ(first->Actions.Count, 2);
    EXPECT_EQ(first->Actions.Item(0)->Sleep, 40);  // empty sleep: wait
    // A sleep that is given wins over wait: 7 stays although wait is 40.
    EXPECT_EQ(first->Actions.Item(1)->Sleep, 7);
    // A missing function is stored as 0, which is allowed for an action but refused for a request
    // that states it.
    EXPECT_EQ(first->Actions.Item(0)->Function, 0);
}

TEST(DrvXmlToolsLoad, TypeAndProcNames)
{
    // The names do not follow the usual C++ sizes: "Integer" and "INT16" are both signed 16-bit,
    // and the 32-bit type is called "longint" or "32S". "float" and "int32" are not known at all,
    // so an item using them would fail to load.
    const struct {
        const char* Name;
        uint8_t Code;
    } types[] = {{"byte", btByte},      {"8U", btByte},           {"ShortInt", btShortInt}, {"short", btShortInt},
                 {"8s", btShortInt},    {"smallint", btSmallInt}, {"Integer", btSmallInt},  {"16s", btSmallInt},
                 {"INT16", btSmallInt}, {"word", btWord},         {"uinteger", btWord},     {"16u", btWord},
                 {"uint16", btWord},    {"longint", btLongInt},   {"32S", btLongInt},       {"longword", btLongWord},
                 {"32u", btLongWord},   {"Single", btSingle},     {"float", btUnknown},     {"", btUnknown},
                 {"int32", btUnknown}};
    for (const auto& t : types)
        EXPECT_EQ(TypeCodeOf(t.Name), t.Code) << t.Name;
    EXPECT_EQ(ProcKindOf("BitString"), ptBitString);
    EXPECT_EQ(ProcKindOf("bitset"), ptBitString);
    EXPECT_EQ(ProcKindOf("VALUE"), ptValue);
    EXPECT_EQ(ProcKindOf("AlarmCode"), ptAlarmCode);
    EXPECT_EQ(ProcKindOf("Empty"), ptNone);
    // The whole name has to match: "values" is not taken for "value".
    EXPECT_EQ(ProcKindOf("values"), ptNone);
}

TEST(DrvXmlToolsDecode, RawValueOfEveryTypeWithoutFormula)
{
    // Each row gives the bytes as received. 0xFF38 is 65336 as a word and 65336 - 65536 = -200 as
    // a smallint. The words 0x1234 and 0x5678 join, low word first, to 0x56781234. When only one
    // byte is left for a 16-bit item it becomes the high byte and the low one counts as 0, so 0x12
    // gives 0x1200.
    const struct {
        const char* Name;
        const char* Type;
        std::string Data;
        float Expected;
    } rows[] = {
        {"byte", "byte", Bytes({0xFE}), 254},
        {"signed byte", "shortint", Bytes({0xFE}), -2},
        {"signed 16-bit", "smallint", Bytes({0xFF, 0x38}), -200},
        {"unsigned 16-bit", "word", Bytes({0xFF, 0x38}), 65336},
        {"16-bit with one byte left", "word", Bytes({0x12}), 0x1200},
        {"unsigned 32-bit, low word first", "longword", Bytes({0x12, 0x34, 0x56, 0x78}), float(0x56781234u)},
        {"signed 32-bit, low word first", "longint", Bytes({0xFF, 0xFE, 0xFF, 0xFF}), -2},
        {"single, low word first", "single", SingleBytesLowWordFirst(-12.375f), -12.375f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const TDecoded d =
            Decode(std::string("<item type=\"") + row.Type + "\" proc=\"value\" tsaddress=\"3\"/>", row.Data);
        EXPECT_EQ(d.Result, 0);
        ASSERT_EQ(d.Values.size(), 1u);
        EXPECT_EQ(d.Values[0].first, 3);
        // Exact comparison is fine here: the expected numbers are floats too, so a large one such
        // as 0x56781234 is rounded alike on both sides.
        EXPECT_EQ(d.Values[0].second, row.Expected);
    }
}

TEST(DrvXmlToolsDecode, FormulaResultConvertedToTheElementType)
{
    // A formula's result is brought back to the width of the element by wrapping, not by limiting.
    // 200 as a shortint is 200 - 256 = -56, 40001 as a smallint is 40001 - 65536 = -25535, and -1
    // turns into 65535 as a word. For longint, 4294967296 - 1 has all 32 bits set and reads as -1.
    // The word row with 2.5 shows that rounding goes to the even neighbour, 2.
    const struct {
        const char* Type;
        const char* Expression;
        float Expected;
    } rows[] = {
        {"byte", "%VALUE% + 300", 45},       // 301, low 8 bits
        {"shortint", "%VALUE% + 199", -56},  // 200
        {"smallint", "%VALUE% + 40000", -25535},
        {"word", "%VALUE% - 2", 65535},
        {"longint", "%VALUE% * 4294967296 - 1", -1},
        {"longword", "%VALUE% - 2", 4294967295.0f},
        {"single", "%VALUE% / 4", 0.25f},
        {"word", "%VALUE% + 1.5", 2},  // halves to even
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.Type) + " " + row.Expression);
        // The raw value is 1 whatever the width (bytes, words or a low-first 32-bit value).
        const std::string data = std::string(row.Type) == "single"         ? SingleBytesLowWordFirst(1.0f)
                                 : std::string(row.Type).find("long") == 0 ? Bytes({0, 1, 0, 0})
                                 : std::string(row.Type) == "byte" || std::string(row.Type) == "shortint"
                                     ? Bytes({1})
                                     : Bytes({0, 1});
        // With the raw value at 1 in every row, the expected number depends only on the formula
        // and the type.
        const TDecoded d = Decode(std::string("<item type=\"") + row.Type +
                                      "\" proc=\"value\" tsaddress=\"0\" expression=\"" + row.Expression + "\"/>",
                                  data);
        EXPECT_EQ(d.Result, 0);
        ASSERT_EQ(d.Values.size(), 1u);
        // The longword row expects 4294967295, which a float can only hold rounded to 4294967296;
        // the literal is rounded the same way, so the two are equal.
        EXPECT_EQ(d.Values[0].second, row.Expected);
    }
}

TEST(DrvXmlToolsDecode, BitStringsGiveOneValuePerBitOfTheRawWidth)
{
    // 0x8005 has bits 0, 2 and 15 set. Bits are numbered from the lowest, and bit n goes to the
    // tag address plus n.
    const TDecoded word = Decode("<item type=\"word\" proc=\"bitstring\" tsaddress=\"0\"/>", Bytes({0x80, 0x05}));
    EXPECT_EQ(word.Result, 0);
    ASSERT_EQ(word.Values.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(word.Values[i].first, i);
        EXPECT_EQ(word.Values[i].second, (i == 0 || i == 2 || i == 15) ? 1.0f : 0.0f) << i;
    }
    // A byte gives eight values, not sixteen. 0x81 sets the first and the last of them, at
    // addresses 100 and 107.
    const TDecoded byte = Decode("<item type=\"byte\" proc=\"bitset\" tsaddress=\"100\"/>", Bytes({0x81}));
    ASSERT_EQ(byte.Values.size(), 8u);
    EXPECT_EQ(byte.Values[0], std::make_pair(100, 1.0f));
    EXPECT_EQ(byte.Values[6], std::make_pair(106, 0.0f));
    EXPECT_EQ(byte.Values[7], std::make_pair(107, 1.0f));
    // The words 0x0001 and 0x8000 join low word first to 0x80000001, so bits 0 and 31 are set.
    // Taking the high word first would give 0x00018000 and set bits 15 and 16, which the check of
    // bit 16 below would catch.
    const TDecoded longword =
        Decode("<item type=\"longword\" proc=\"bitstring\" tsaddress=\"0\"/>", Bytes({0x00, 0x01, 0x80, 0x00}));
    ASSERT_EQ(longword.Values.size(), 32u);
    EXPECT_EQ(longword.Values[0].second, 1.0f);
    EXPECT_EQ(longword.Values[31].second, 1.0f);
    EXPECT_EQ(longword.Values[16].second, 0.0f);
    // No tag address: nothing; proc "Empty": nothing, but the walk goes on over the data.
    const TDecoded none = Decode(
        "<item type=\"word\" proc=\"bitstring\"/><item type=\"byte\"/>"
        "<item type=\"byte\" proc=\"alarmcode\" tsaddress=\"9\"/>",
        Bytes({1, 2, 3, 4}));
    // The word takes bytes 1 and 2 and the byte item takes 3, both without leaving a value. The
    // alarm code thus reads the 4, which proves that silent items still move the position on.
    EXPECT_EQ(none.Result, 0);
    ASSERT_EQ(none.Values.size(), 1u);
    EXPECT_EQ(none.Values[0], std::make_pair(9, 4.0f));
}

TEST(DrvXmlToolsDecode, ExampleFormulasAndSubItemsStartFromTheRawValue)
{
    // The raw word is 0x00FE, 254. Sub-items read no further bytes: each starts again from 254 and
    // not from the 31 that the item's own formula gave. The placeholder may be written in either
    // case.
    const TDecoded d = Decode(
        "<item type=\"word\" proc=\"value\" tsaddress=\"1000\" expression=\"ShiftRight(%VALUE%, 3)\">"
        "<subitem proc=\"value\" tsaddress=\"10000\" expression=\"ShiftRight(ShiftLeft(%value%, 13), 13)\"/>"
        "<subitem type=\"byte\" proc=\"value\" tsaddress=\"10001\"/>"
        "</item>",
        Bytes({0x00, 0xFE}));
    EXPECT_EQ(d.Result, 0);
    ASSERT_EQ(d.Values.size(), 3u);
    EXPECT_EQ(d.Values[0], std::make_pair(1000, 31.0f));    // 0xFE >> 3
    // Shifting left by 13 keeps only the low three bits within 16 bits: 0xFE becomes 0xC000, and
    // shifting back gives 6. Without the cut to 16 bits the result would still be 254.
    EXPECT_EQ(d.Values[1], std::make_pair(10000, 6.0f));    // low 3 bits of 0xFE
    EXPECT_EQ(d.Values[2], std::make_pair(10001, 254.0f));  // the raw value, not 31
}

TEST(DrvXmlToolsDecode, FormulaArgumentKeepsItsPointUnderACommaLocale)
{
    // The locale is shared state, so the old settings are kept and put back right after the
    // decode, before the checks.
    const Locale::TFormatSettings saved = Locale::Get();
    Locale::TFormatSettings comma = saved;
    comma.DecimalSeparator = ',';
    Locale::Set(comma);
    // The value goes into the formula as text, where a comma separates arguments. Written with the
    // locale's sign, Max(1.25, 0) would become Max(1,25, 0) and give something other than 1.25;
    // doubled, the right argument gives 2.5.
    const TDecoded d =
        Decode("<item type=\"single\" proc=\"value\" tsaddress=\"1\" expression=\"Max(%VALUE%, 0) * 2\"/>",
               SingleBytesLowWordFirst(1.25f));
    Locale::Set(saved);
    EXPECT_EQ(d.Result, 0);
    ASSERT_EQ(d.Values.size(), 1u);
    EXPECT_EQ(d.Values[0].second, 2.5f);
}

TEST(DrvXmlToolsDecode, ReadPastTheEndNamesTheTypeAndKeepsEarlierValues)
{
    // The leading byte item takes the 5, so the second item finds only the bytes listed here. The
    // smallint and word rows have none left, because a single byte would still be accepted. The
    // 32-bit rows with two of their four bytes show that a half value is not filled up.
    const struct {
        const char* Type;
        std::string Data;  // after one leading byte item
        const char* Line;
    } rows[] = {
        {"byte", "", "DecodeReceivedData: btByte Read buffer error."},
        {"shortint", "", "DecodeReceivedData: btShortInt Read buffer error."},
        {"smallint", "", "DecodeReceivedData: btSmallInt Read buffer error."},
        {"word", "", "DecodeReceivedData: btWord Read buffer error."},
        {"longint", Bytes({1, 2}), "DecodeReceivedData: btLongInt Read buffer error."},
        {"longword", "", "DecodeReceivedData: btLongWord Read buffer error."},
        {"single", Bytes({1, 2}), "DecodeReceivedData: btSingle Read buffer error."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Type);
        const TDecoded d = Decode(std::string("<item type=\"byte\" proc=\"value\" tsaddress=\"1\"/><item type=\"") +
                                      row.Type + "\" proc=\"value\" tsaddress=\"2\"/>",
                                  Bytes({5}) + row.Data);
        EXPECT_EQ(d.Result, -12);
        // The value decoded before the failure stays in the list, so a result of -12 does not mean
        // that no values were delivered.
        ASSERT_EQ(d.Values.size(), 1u);
        EXPECT_EQ(d.Values[0], std::make_pair(1, 5.0f));
        ASSERT_FALSE(d.Log.empty());
        EXPECT_EQ(d.Log.back(), row.Line);
    }
}

TEST(DrvXmlToolsDecode, EmptyDataMissingBlockAndFormulaFailures)
{
    // No data at all is a failure, unlike data that ends before every item has been read only in
    // its log text: both give -12.
    const TDecoded empty = Decode("<item type=\"byte\" proc=\"value\" tsaddress=\"1\"/>", "");
    EXPECT_EQ(empty.Result, -12);
    EXPECT_EQ(empty.Log, std::vector<std::string>{"DecodeReceivedData: Data buffer is empty."});

    TStringList log;
    // Called directly, since a loaded request in Decode always has its block. The callback does
    // nothing because the walk has to stop before its first element.
    EXPECT_EQ(TEDDV2File::WalkDataBlock("x", nullptr, &log, false, [](TDataBlockItem&, double, int) {}), -12);
    EXPECT_EQ(log[0], "DecodeReceivedData: Undefinite data block.");

    // An evaluator error skips the element only; a result that is no number ends the decode.
    const TDecoded skipped = Decode(
        "<item type=\"byte\" proc=\"value\" tsaddress=\"1\" expression=\"%VALUE% +\"/>"
        "<item type=\"byte\" proc=\"value\" tsaddress=\"2\"/>",
        Bytes({1, 2}));
    EXPECT_EQ(skipped.Result, 0);
    // The unfinished formula costs only its own value. Its byte had been consumed already, so the
    // second item reads 2 and the decode still ends with 0.
    ASSERT_EQ(skipped.Values.size(), 1u);
    EXPECT_EQ(skipped.Values[0], std::make_pair(2, 2.0f));
    ASSERT_EQ(skipped.Log.size(), 1u);
    EXPECT_EQ(skipped.Log[0].rfind("Decoding error(%VALUE% +): ", 0), 0u) << skipped.Log[0];
    // The evaluator's own explanation has to follow the prefix, whatever its wording.
    EXPECT_GT(skipped.Log[0].size(), std::string("Decoding error(%VALUE% +): ").size());

    const TDecoded text = Decode(
        "<item type=\"byte\" proc=\"value\" tsaddress=\"1\"/>"
        "<item type=\"byte\" proc=\"value\" tsaddress=\"2\" expression=\"'abc'\"/>",
        Bytes({1, 2}));
    // The formula itself works here but yields a text, which cannot be stored as a value. That
    // ends the decode with -12, while the value of the first item remains.
    EXPECT_EQ(text.Result, -12);
    ASSERT_EQ(text.Values.size(), 1u);
    EXPECT_EQ(text.Log, std::vector<std::string>{"Expression error: 'abc'"});
}

// Numbers that do not fit a Modbus message or a 32-bit tag address are refused on loading, not
// when the request is sent. Most limits are tested on both sides, with the last value allowed and
// the first one refused.
TEST(DrvXmlToolsLoad, ValuesBeyondWhatTheWireCarriesFailNamingElementAndAttribute)
{
    // For rows on requests. The size limit depends on the function: 125 registers for 3 and 4, but
    // 2000 bits for 1 and 2. A request without a function counts as 3, so 126 is refused there.
    const auto requests = [](const std::string& inner) {
        return "<EDDV2_Kovaltrima><device name=\"N\"><requestlist>" + inner +
               "</requestlist></device></EDDV2_Kovaltrima>";
    };
    // For rows on bit strings, where the last bit's address must still fit. A word covers its
    // start plus 15, so 2147483647 - 15 = 2147483632 is the highest start; a byte covers plus 7
    // and may start at 2147483640. A sub-item without a type takes the 16 bits of its item, so
    // that same 2147483640 is too high for it. A plain value needs one address and may sit at the
    // very end.
    const auto items = [](const std::string& inner) {
        return "<EDDV2_Kovaltrima><device name=\"N\"><requestlist><reguest name=\"R\" address=\"0\" size=\"2\">"
               "<datablock>" +
               inner + "</datablock></reguest></requestlist></device></EDDV2_Kovaltrima>";
    };
    // For rows on actions, which have limits of their own: function and size may be 0, a write
    // carries at most 123 registers, and both sleep and wait must lie within 0..10000.
    const auto actions = [](const std::string& inner) {
        return "<EDDV2_Kovaltrima><device name=\"N\"><commands><command name=\"C\" type=\"word\" tsaddress=\"1\">" +
               inner + "</command></commands></device></EDDV2_Kovaltrima>";
    };
    const struct {
        const char* Name;
        std::string Text;
        std::string Error;  // empty: the text loads
    } rows[] = {
        {"request address 65536", requests("<reguest name=\"R\" address=\"65536\" size=\"1\"/>"),
         "XML RANGE ERROR: reguest \"R\": address=65536 is outside 0..65535"},
        {"request address 65535", requests("<reguest name=\"R\" address=\"$FFFF\" size=\"1\"/>"), ""},
        {"126 registers with function 3", requests("<reguest name=\"R\" address=\"0\" size=\"126\"/>"),
         "XML RANGE ERROR: reguest \"R\": size=126 is outside 1..125"},
        {"125 registers with function 4", requests("<reguest name=\"R\" address=\"0\" size=\"125\" function=\"4\"/>"),
         ""},
        {"2001 bits with function 1", requests("<reguest name=\"R\" address=\"0\" size=\"2001\" function=\"1\"/>"),
         "XML RANGE ERROR: reguest \"R\": size=2001 is outside 1..2000"},
        {"2000 bits with function 2", requests("<reguest name=\"R\" address=\"0\" size=\"2000\" function=\"2\"/>"), ""},
        {"function 0", requests("<reguest name=\"R\" address=\"0\" size=\"1\" function=\"0\"/>"),
         "XML RANGE ERROR: reguest \"R\": function=0 is outside 1..127"},
        {"function 128", requests("<reguest name=\"R\" address=\"0\" size=\"1\" function=\"128\"/>"),
         "XML RANGE ERROR: reguest \"R\": function=128 is outside 1..127"},
        {"function 127", requests("<reguest name=\"R\" address=\"0\" size=\"1\" function=\"127\"/>"), ""},
        {"word bit string reaching past 2^31 - 1",
         items("<item name=\"b\" type=\"word\" proc=\"bitstring\" tsaddress=\"2147483647\"/>"),
         "XML RANGE ERROR: item \"b\": tsaddress=2147483647 is outside -2147483648..2147483632"},
        {"word bit string ending at 2^31 - 1",
         items("<item name=\"b\" type=\"word\" proc=\"bitstring\" tsaddress=\"2147483632\"/>"), ""},
        {"byte bit string ending at 2^31 - 1",
         items("<item name=\"b\" type=\"byte\" proc=\"bitset\" tsaddress=\"2147483640\"/>"), ""},
        {"sub-item bit string takes its item's width",
         items("<item name=\"w\" type=\"word\"><subitem name=\"s\" proc=\"bitstring\" tsaddress=\"2147483640\"/>"
               "</item>"),
         "XML RANGE ERROR: subitem \"s\": tsaddress=2147483640 is outside -2147483648..2147483632"},
        {"value item at 2^31 - 1", items("<item name=\"v\" type=\"word\" proc=\"value\" tsaddress=\"2147483647\"/>"),
         ""},
        {"action address 65536", actions("<action name=\"a\" address=\"65536\" function=\"6\"/>"),
         "XML RANGE ERROR: action \"a\": address=65536 is outside 0..65535"},
        {"action function 200", actions("<action name=\"a\" address=\"0\" function=\"200\"/>"),
         "XML RANGE ERROR: action \"a\": function=200 is outside 0..127"},
        {"124 registers written", actions("<action name=\"a\" address=\"0\" function=\"16\" size=\"124\"/>"),
         "XML RANGE ERROR: action \"a\": size=124 is outside 0..123"},
        {"123 registers written", actions("<action name=\"a\" address=\"0\" function=\"16\" size=\"123\"/>"), ""},
        {"sleep above the maximum", actions("<action name=\"a\" address=\"0\" function=\"6\" sleep=\"10001\"/>"),
         "XML RANGE ERROR: action \"a\": sleep=10001 is outside 0..10000"},
        {"wait above the maximum", actions("<action name=\"a\" address=\"0\" function=\"6\" wait=\"600000\"/>"),
         "XML RANGE ERROR: action \"a\": wait=600000 is outside 0..10000"},
        {"negative sleep", actions("<action name=\"a\" address=\"0\" function=\"6\" sleep=\"-1\"/>"),
         "XML RANGE ERROR: action \"a\": sleep=-1 is outside 0..10000"},
        {"longest sleep", actions("<action name=\"a\" address=\"0\" function=\"6\" sleep=\"10000\"/>"), ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // A new, empty object for each row, so the count below is 1 after a load and 0 after a
        // refusal.
        TEDDV2File file;
        TStringList lines;
        SetLines(lines, row.Text);
        EXPECT_EQ(file.LoadFromStrings(lines), row.Error.empty());
        // Compared whole, not by its beginning: the message must name the element, its name, the
        // attribute, the value and the range. After a successful load it must be empty.
        EXPECT_EQ(file.LastError, row.Error);
        EXPECT_EQ(file.Count, row.Error.empty() ? 1 : 0);
    }
}

TEST(DrvXmlToolsDecode, BitStringEndingAtTheLastIntegerAddress)
{
    // The highest start that the loader accepts for a word. 0x8001 sets the first and the last
    // bit, so the values at both ends can be told from the zeros between them.
    const TDecoded d = Decode("<item type=\"word\" proc=\"bitstring\" tsaddress=\"2147483632\"/>", Bytes({0x80, 0x01}));
    EXPECT_EQ(d.Result, 0);
    ASSERT_EQ(d.Values.size(), 16u);
    EXPECT_EQ(d.Values.front(), std::make_pair(2147483632, 1.0f));
    // 2147483632 + 15 = 2147483647, the largest 32-bit address, is reached without wrapping to a
    // negative one.
    EXPECT_EQ(d.Values.back(), std::make_pair(2147483647, 1.0f));
}

TEST(DrvXmlToolsLoad, LargeDescriptionLoadsWhole)
{
    // Twenty thousand requests with their blocks, and comments between them.
    std::string text = "<EDDV2_Kovaltrima><device name=\"Big\"><requestlist>\r\n";
    // The remainder keeps addresses within the range the loader accepts; with 20000 requests it
    // never wraps, so each address still equals its number.
    for (int i = 0; i < 20000; ++i)
        text += "<!-- " + std::to_string(i) + " --><reguest name=\"r" + std::to_string(i) + "\" address=\"" +
                std::to_string(i % 65536) +
                "\" size=\"1\"><datablock><item type=\"word\" proc=\"value\" tsaddress=\"1\"/></datablock>"
                "</reguest>\r\n";
    text += "</requestlist></device></EDDV2_Kovaltrima>";
    TEDDV2File file;
    TStringList lines;
    SetLines(lines, text);
    ASSERT_TRUE(file.LoadFromStrings(lines)) << file.LastError;
    const TDeviceEntry* big = file.FindDevice("Big");
    ASSERT_NE(big, nullptr);
    // Neither the comments nor the line breaks between requests count as elements or as stray
    // text, so exactly one entry is left for each pass of the loop.
    ASSERT_EQ(big->Requests.Count, 20000);
    // The last request is checked because a load that stopped early or changed the order would
    // show there: its place, name and address all carry 19999.
    EXPECT_EQ(big->Requests.Item(19999)->Name, "r19999");
    EXPECT_EQ(big->Requests.Item(19999)->Address, 19999);
    EXPECT_EQ(big->Requests.Item(19999)->DataBlock->Count, 1);
}
