/*
 * Checks an INI text object from its in-memory form up to files on disk. Most tests build a
 * TIniText by writes or by SetText, then compare typed reads, section and key lists and the exact
 * GetText output, so layout and line ends count as much as values. Tables of rows run many inputs
 * through the same checks, with defaults chosen to show when a value was not accepted. The last
 * test adds real files in a temporary folder and compares raw bytes, because text is UTF-8 in
 * memory and code page 1251 on disk.
 */
#include "platform/data/IniText.h"
#include "platform/data/Stream.h"
#include "platform/format/Locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using IniText::EIniError;
using IniText::TIniText;
using Strings = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

namespace {

// Owns a fresh folder for one test and removes it with its contents at scope end, also when an
// assertion returns early.
class TempDir {
public:
    TempDir()
    {
        // The X characters are replaced in place by mkdtemp, hence the writable string.
        std::string tmpl = (std::filesystem::temp_directory_path() / "kovinitextXXXXXX").string();
        if (!::mkdtemp(tmpl.data()))
            throw std::runtime_error("mkdtemp failed");
        FPath = tmpl;
    }
    ~TempDir() { std::filesystem::remove_all(FPath); }
    // Only joins the path and creates nothing, so it can also name a file that must not exist.
    std::string File(const std::string& name) const { return (FPath / name).string(); }
    std::filesystem::path Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

// Binary mode keeps CR LF and the 1251 bytes exactly as stored. A missing file reads as empty.
std::string ReadRaw(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteRaw(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

}  // namespace

// Fixes the exact output: each section ends with an empty line, the last one included, and
// booleans are stored as 1 and 0.
TEST(IniText, TextFormIsSectionLinesKeysThenEmptyLineWithCrLf)
{
    // The archive-trend settings dialog's output: sections in the order written.
    TIniText ini;
    ini.WriteString("Common", "Caption", "Тренды котла");
    ini.WriteInteger("Common", "Color", 16572602);
    ini.WriteInteger("Common", "Range", 0);
    ini.WriteBool("Common", "Automatic Y", true);
    ini.WriteBool("Common", "Normalization Y", false);
    ini.WriteString("Tags", "Tag1", "T_101");
    ini.WriteString("Tags", "Tag2", "T_102");
    EXPECT_EQ(ini.GetText(),
              "[Common]\r\n"
              "Caption=Тренды котла\r\n"
              "Color=16572602\r\n"
              "Range=0\r\n"
              "Automatic Y=1\r\n"
              "Normalization Y=0\r\n"
              "\r\n"
              "[Tags]\r\n"
              "Tag1=T_101\r\n"
              "Tag2=T_102\r\n"
              "\r\n");

    // Rewriting a key keeps its place; a section emptied of keys stays as a bare header.
    ini.WriteString("common", "COLOR", "255");
    ini.DeleteKey("Tags", "Tag1");
    ini.DeleteKey("Tags", "tag2");
    // The rewritten key takes the spelling of the latest write, COLOR, while the header keeps its
    // first spelling. Both deletions match whatever the case, which leaves [Tags] with no keys.
    EXPECT_EQ(ini.GetText(),
              "[Common]\r\n"
              "Caption=Тренды котла\r\n"
              "COLOR=255\r\n"
              "Range=0\r\n"
              "Automatic Y=1\r\n"
              "Normalization Y=0\r\n"
              "\r\n"
              "[Tags]\r\n"
              "\r\n");

    EXPECT_EQ(TIniText().GetText(), "");
}

// Names match without regard to case but otherwise in full. The prefix "Commo" and the name
// "Common " with a trailing space are not found, so lookup does not trim what the caller passes.
TEST(IniText, SectionsAndKeysAreFoundWithoutRegardToCaseCyrillicToo)
{
    TIniText ini;
    ini.SetText("[Common]\r\nCaption=Насос\r\n[Общие]\r\nИмя=Клапан\r\nЁлка=1\r\n[MODBUS TCP Agent]\r\nPort=502\r\n");
    struct Row {
        const char* section;
        const char* key;
        const char* expected;
    };
    // "нет" is both the default passed to ReadString and the mark of an absent key. The Ёлка row
    // matters because Ё lies outside the continuous А-Я range, so folding case by a fixed offset
    // would miss it.
    const Row rows[] = {
        {"Common", "Caption", "Насос"}, {"COMMON", "caption", "Насос"},      {"common", "CAPTION", "Насос"},
        {"Общие", "Имя", "Клапан"},     {"ОБЩИЕ", "иМЯ", "Клапан"},          {"общие", "ИМЯ", "Клапан"},
        {"Общие", "ёлка", "1"},         {"modbus tcp agent", "PORT", "502"}, {"Common", "Имя", "нет"},
        {"Общие", "Caption", "нет"},    {"Commo", "Caption", "нет"},         {"Common ", "Caption", "нет"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.section) + "/" + row.key);
        EXPECT_EQ(ini.ReadString(row.section, row.key, "нет"), row.expected);
        EXPECT_EQ(ini.ValueExists(row.section, row.key), std::string(row.expected) != "нет");
    }
    EXPECT_TRUE(ini.SectionExists("оБЩИЕ"));
    EXPECT_FALSE(ini.SectionExists("Tags"));

    // A write in another case lands on the same section and key.
    ini.WriteString("ОБЩИЕ", "ИМЯ", "Задвижка");
    EXPECT_EQ(ini.ReadSections(), (Strings{"Common", "Общие", "MODBUS TCP Agent"}));
    // The key keeps its place ahead of Ёлка but shows the spelling of the write.
    EXPECT_EQ(ini.ReadSectionValues("общие"), (Strings{"ИМЯ=Задвижка", "Ёлка=1"}));
}

// A value that is not a whole 32-bit integer gives the caller's default. ReadBool rests on the
// same rule: 0 is false, another valid number is true, and text that is no number gives the
// default, even the word "true".
TEST(IniText, IntegersAndBooleansFollowTheClassLibrary)
{
    struct Row {
        const char* value;
        int32_t asInteger;  // read with default 77
        int boolWithFalse;  // ReadBool with default false
        int boolWithTrue;   // ReadBool with default true
    };
    // Hexadecimal may use all 32 bits, so $FFFFFFFF wraps to -1, while $100000000 needs 33 bits
    // and falls back to 77. Decimal is held to the signed range: 2147483647 is read and 2147483648
    // is not. No row holds 77 itself, so that result can only be the default.
    const Row rows[] = {
        {"0", 0, 0, 0},
        {"1", 1, 1, 1},
        {"-1", -1, 1, 1},
        {"abc", 77, 0, 1},
        {"", 77, 0, 1},
        {"12a", 77, 0, 1},
        {"2", 2, 1, 1},
        {"+5", 5, 1, 1},
        {"$1F", 31, 1, 1},
        {"0x1f", 31, 1, 1},
        {"0X10", 16, 1, 1},
        {"$0", 0, 0, 0},
        {"$FFFFFFFF", -1, 1, 1},
        {"$100000000", 77, 0, 1},
        {"2147483647", 2147483647, 1, 1},
        {"-2147483648", INT32_MIN, 1, 1},
        {"2147483648", 77, 0, 1},
        {"1.5", 77, 0, 1},
        {"$", 77, 0, 1},
        {"0x", 77, 0, 1},
        {"-", 77, 0, 1},
        {"1 2", 77, 0, 1},
        {"true", 77, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("value \"") + row.value + "\"");
        // A new object for each row, so no value carries over from the row before.
        TIniText ini;
        ini.WriteString("S", "K", row.value);
        EXPECT_EQ(ini.ReadInteger("S", "K", 77), row.asInteger);
        // Reading with both defaults tells a real value from a fallback: "abc" gives 0 and 1,
        // while "2" gives 1 and 1.
        EXPECT_EQ(ini.ReadBool("S", "K", false), row.boolWithFalse != 0);
        EXPECT_EQ(ini.ReadBool("S", "K", true), row.boolWithTrue != 0);
    }
    TIniText ini;
    EXPECT_EQ(ini.ReadInteger("S", "missing", -5), -5);
    EXPECT_TRUE(ini.ReadBool("S", "missing", true));
    ini.WriteInteger("S", "N", -300);
    ini.WriteBool("S", "B", true);
    ini.WriteBool("S", "F", false);
    // Shows the stored text behind the typed writes: true becomes 1 and false becomes 0.
    EXPECT_EQ(ini.ReadSectionValues("S"), (Strings{"N=-300", "B=1", "F=0"}));
}

TEST(IniText, FloatsUseTheProcessDecimalSeparator)
{
    // An ASSERT, because the expected texts below all assume a comma and would be meaningless with
    // another separator.
    ASSERT_EQ(Locale::DecimalSeparator(), ',');  // the workstation default
    TIniText ini;
    ini.WriteFloat("Common", "Step", 0.1);
    ini.WriteFloat("Common", "Minimum", -2.5);
    ini.WriteFloat("Common", "Maximum", 100);
    EXPECT_EQ(ini.ReadSectionValues("Common"), (Strings{"Step=0,1", "Minimum=-2,5", "Maximum=100"}));
    // Exact equality is intended: 0.1 goes out as "0,1" and must parse back to the same double.
    EXPECT_EQ(ini.ReadFloat("common", "step", 9), 0.1);
    EXPECT_EQ(ini.ReadFloat("Common", "Maximum", 9), 100.0);

    struct Row {
        const char* value;
        double expected;  // read with default 9
    };
    // A point is not accepted while the separator is a comma, so "1.5" gives the default 9, as do
    // an empty value and one with trailing characters such as "1,5x".
    const Row rows[] = {
        {"1,5", 1.5}, {"-0,25", -0.25}, {"1E3", 1000.0}, {"7", 7.0},
        {"1.5", 9.0}, {"abc", 9.0},     {"", 9.0},       {"1,5x", 9.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        ini.WriteString("Common", "V", row.value);
        EXPECT_EQ(ini.ReadFloat("Common", "V", 9), row.expected);
    }
    EXPECT_EQ(ini.ReadFloat("Common", "Missing", -1.5), -1.5);
}

// Bytes are stored as two hex digits each with nothing between them, and reading accepts lower
// case as well.
TEST(IniText, BinaryValuesAreUpperCaseHexPairs)
{
    TIniText ini;
    ini.WriteBinary("TSlider", "Picture", Bytes{0x00, 0xAB, 0x1F, 0xFF});
    EXPECT_EQ(ini.ReadString("TSlider", "Picture", ""), "00AB1FFF");
    EXPECT_EQ(ini.ReadBinary("tslider", "picture"), (Bytes{0x00, 0xAB, 0x1F, 0xFF}));
    ini.WriteBinary("TSlider", "Empty", Bytes{});
    // An empty block is still a stored key: the result is an empty string and not the default "x".
    // ReadBinary returns empty both for this and for a missing key.
    EXPECT_EQ(ini.ReadString("TSlider", "Empty", "x"), "");
    EXPECT_TRUE(ini.ReadBinary("TSlider", "Empty").empty());
    EXPECT_TRUE(ini.ReadBinary("TSlider", "Missing").empty());

    ini.WriteString("TSlider", "Lower", "0a0b");
    EXPECT_EQ(ini.ReadBinary("TSlider", "Lower"), (Bytes{0x0A, 0x0B}));
    // Malformed hex throws, unlike a malformed number, which gives the default. "ABC" has an odd
    // length, while "12 4" has an even one and fails on the space.
    for (const char* bad : {"ABC", "0G", "12 4", "--"}) {
        SCOPED_TRACE(bad);
        ini.WriteString("TSlider", "Bad", bad);
        EXPECT_THROW(ini.ReadBinary("TSlider", "Bad"), EIniError);
    }

    // Through a stream: the whole source goes out; reading puts the bytes at the target's
    // position and leaves the position at their start.
    Stream::TMemoryStream source(Bytes{0x42, 0x4D, 0x10});
    // Moved off the start on purpose: all three bytes must still be written, so the source
    // position must not matter.
    source.SetPosition(2);
    ini.WriteBinaryStream("TSlider", "Glyph", source);
    EXPECT_EQ(ini.ReadString("TSlider", "Glyph", ""), "424D10");
    Stream::TMemoryStream target(Bytes{0xEE});
    // Position 1 is the end of the one-byte target, so the three bytes are added after 0xEE and
    // the first byte stays.
    target.SetPosition(1);
    EXPECT_EQ(ini.ReadBinaryStream("TSlider", "Glyph", target), 3u);
    EXPECT_EQ(target.Position(), 1);
    EXPECT_EQ(target.Bytes(), (Bytes{0xEE, 0x42, 0x4D, 0x10}));
    // Reads on from where ReadBinaryStream left the position: bytes 42 4D, low byte first, give
    // 0x4D42.
    EXPECT_EQ(Stream::ReadUInt16(target), 0x4D42);
}

// The input mixes CR, LF and CR LF ends, padded names, comments and broken lines. Output is
// normalised to CR LF with the padding gone, and the blank line inside [Common] is dropped while
// the other lines keep their order.
TEST(IniText, ParsingTrimsSplitsAtFirstEqualsAndKeepsOtherLinesOutOfKeys)
{
    TIniText ini;
    ini.SetText(
        "; written by hand\n"
        "orphan=1\r"
        "  [ Common ]  \r\n"
        "  Caption =  Котёл №1  \r\n"
        "\r\n"
        "; the formula below\r\n"
        "Formula=a=b+1\r\n"
        "just a line\r\n"
        ";Hidden=1\r\n"
        "[Unclosed\r\n"
        "Quoted=\"  x  \"\r\n"
        "[Tags]\n"
        "Tag1=T1\n"
        "[common]\n"
        "Late=yes\n"
        "Caption=second\n");

    // The later [common] adds no section of its own: its lines join the first one, which is why
    // Late is found under Common.
    EXPECT_EQ(ini.ReadSections(), (Strings{"Common", "Tags"}));
    EXPECT_EQ(ini.ReadString("Common", "Caption", ""), "Котёл №1");
    // Only the first equals sign divides key from value, so a formula may contain more of them.
    EXPECT_EQ(ini.ReadString("Common", "Formula", ""), "a=b+1");
    // A bracket that is not closed does not start a section, so the line stays inside Common, and
    // so does the Quoted key after it.
    EXPECT_EQ(ini.ReadString("Common", "[Unclosed", "none"), "none");
    EXPECT_EQ(ini.ReadString("Common", "Quoted", ""), "\"  x  \"");  // not unquoted
    // The semicolon makes the line a comment even though it contains an equals sign.
    EXPECT_FALSE(ini.ValueExists("Common", ";Hidden"));
    EXPECT_FALSE(ini.ValueExists("Common", "just a line"));
    // A key before the first header belongs to no section and cannot be reached through an empty
    // section name either, yet its line is kept in the output.
    EXPECT_EQ(ini.ReadString("", "orphan", "none"), "none");
    // A repeated section joins the first; a repeated key: the first one is read.
    EXPECT_EQ(ini.ReadString("Common", "Late", ""), "yes");
    // The repeated Caption is listed once, at its first place.
    EXPECT_EQ(ini.ReadSection("Common"), (Strings{"Caption", "Formula", "Quoted", "Late"}));

    // Comments and other lines go back out in their places, so a hand-written file keeps them.
    EXPECT_EQ(ini.GetText(),
              "; written by hand\r\n"
              "orphan=1\r\n"
              "[Common]\r\n"
              "Caption=Котёл №1\r\n"
              "; the formula below\r\n"
              "Formula=a=b+1\r\n"
              "just a line\r\n"
              ";Hidden=1\r\n"
              "[Unclosed\r\n"
              "Quoted=\"  x  \"\r\n"
              "Late=yes\r\n"
              "Caption=second\r\n"
              "\r\n"
              "[Tags]\r\n"
              "Tag1=T1\r\n"
              "\r\n");

    // Deleting a key removes every line of it, so the second does not surface.
    ini.DeleteKey("COMMON", "caption");
    EXPECT_FALSE(ini.ValueExists("Common", "Caption"));
}

// Callers may store the text with its trailing line breaks cut off, so parsing must not depend on
// the final empty line.
TEST(IniText, TrimmedTextOfAPropertySetReadsBackTheSame)
{
    TIniText ini;
    ini.WriteString("TDrawButton", "Caption", "\"Пуск\"");
    ini.WriteInteger("TDrawButton", "HJustify", 2);
    ini.WriteBool("TDrawButton", "WordWrap", true);
    ini.WriteBinary("TDrawButton", "Gliph", Bytes{1, 2, 3});
    ini.WriteString("Look0", "Font", "MS Sans Serif|8|0|1|204|0");

    std::string text = ini.GetText();
    // The cast is needed because char may be signed: the bytes of Cyrillic letters would then
    // compare as negative and be stripped along with the line breaks.
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.pop_back();

    TIniText back;
    back.SetText(text);
    // Comparing the whole text also covers the quotes round the caption and the bars in the font
    // value, which must come back unchanged.
    EXPECT_EQ(back.GetText(), ini.GetText());
    EXPECT_EQ(back.ReadBinary("TDrawButton", "Gliph"), (Bytes{1, 2, 3}));

    TIniText empty;
    empty.SetText("");
    EXPECT_TRUE(empty.ReadSections().empty());
    // Parsing an empty text is not an error and leaves an object in which reads give their
    // defaults.
    EXPECT_EQ(empty.ReadInteger("Common", "Range", 3), 3);
}

TEST(IniText, SectionAndKeyListsEraseAndClear)
{
    TIniText ini;
    ini.SetText("[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n[C]\r\n");
    EXPECT_EQ(ini.ReadSections(), (Strings{"A", "B", "C"}));
    EXPECT_EQ(ini.ReadSection("a"), (Strings{"x", "y"}));
    EXPECT_EQ(ini.ReadSectionValues("A"), (Strings{"x=1", "y=2"}));
    EXPECT_TRUE(ini.ReadSection("C").empty());
    // A header without keys still counts as a section, though its key list is empty, just as for a
    // missing section.
    EXPECT_TRUE(ini.SectionExists("C"));
    EXPECT_TRUE(ini.ReadSection("missing").empty());

    // Erasing also ignores case. The section's place is lost with it, which the rewrite of B shows
    // by landing after C.
    ini.EraseSection("b");
    EXPECT_EQ(ini.ReadSections(), (Strings{"A", "C"}));
    ini.WriteString("B", "z", "4");  // comes back at the end
    EXPECT_EQ(ini.ReadSections(), (Strings{"A", "C", "B"}));
    // Deleting what is not there is silently accepted and leaves the existing keys alone.
    ini.DeleteKey("A", "missing");
    ini.DeleteKey("missing", "x");
    EXPECT_EQ(ini.ReadSection("A"), (Strings{"x", "y"}));
    ini.Clear();
    EXPECT_TRUE(ini.ReadSections().empty());
    EXPECT_EQ(ini.GetText(), "");
}

// Names and values go into plain lines with no escaping, so anything that would parse back
// differently has to be rejected when it is written.
TEST(IniText, WritesThatTheTextCouldNotCarryAreRefused)
{
    struct Row {
        const char* name;
        std::string section, key, value;
    };
    // The key "a=b" would read back as key a with the value "b=v". The key "[k" with the value
    // "v]" would form the line "[k=v]", which is a section header.
    const std::vector<Row> rows = {
        {"line break in value", "S", "K", "one\r\ntwo"},
        {"LF in value", "S", "K", "one\ntwo"},
        {"equals in key", "S", "a=b", "v"},
        {"comment key", "S", ";k", "v"},
        {"bracket key", "S", "[k", "v]"},
        {"empty key", "S", "", "v"},
        {"line break in key", "S", "k\r", "v"},
        {"line break in section", "S\nT", "k", "v"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TIniText ini;
        ini.WriteString("S", "K", "old");
        EXPECT_THROW(ini.WriteString(row.section, row.key, row.value), EIniError);
        // The refusal must come before any change: the old value stays, and the section "S\nT" is
        // not left behind as an empty header.
        EXPECT_EQ(ini.GetText(), "[S]\r\nK=old\r\n\r\n");
    }
}

TEST(IniText, FilesAreCp1251WithCrLf)
{
    TempDir dir;
    const std::string path = dir.File("Pelistor.ini");
    {
        // Building from a path that does not exist is allowed and gives an empty object; the path
        // is kept for UpdateFile. LoadFromFile, by contrast, throws for a missing file, as checked
        // at the end.
        TIniText ini(path);  // no file yet: empty
        EXPECT_TRUE(ini.ReadSections().empty());
        ini.WriteString("Общие", "Имя", "Насос");
        ini.WriteInteger("MODBUS TCP Agent", "Port", 502);
        ini.UpdateFile();
    }
    // Spelled as byte escapes because the file must hold one byte for each Cyrillic letter:
    // "Насос" is CD E0 F1 EE F1, not its ten UTF-8 bytes.
    const std::string expected =
        "[\xCE\xE1\xF9\xE8\xE5]\r\n"
        "\xC8\xEC\xFF=\xCD\xE0\xF1\xEE\xF1\r\n"
        "\r\n"
        "[MODBUS TCP Agent]\r\n"
        "Port=502\r\n"
        "\r\n";
    EXPECT_EQ(ReadRaw(path), expected);

    TIniText back(path);
    // Lookup by lower-case names works after loading too, so the bytes have been turned back into
    // UTF-8 before matching.
    EXPECT_EQ(back.ReadString("общие", "имя", ""), "Насос");
    EXPECT_EQ(back.ReadInteger("modbus tcp agent", "port", 0), 502);

    // A file written elsewhere, with a comment and LF endings, keeps its comment on save.
    const std::string hand = dir.File("Brisvane.ini");
    WriteRaw(hand, "; \xEA\xEE\xEC\xEC\xE5\xED\xF2\xE0\xF0\xE8\xE9\n[Server Kovaltrima]\nIP Address = 10.0.0.5\n");
    TIniText handIni;
    handIni.LoadFromFile(hand);
    EXPECT_EQ(handIni.ReadString("Server Kovaltrima", "IP Address", ""), "10.0.0.5");
    // A new key goes to the end of its section, which the raw bytes below confirm along with the
    // switch from LF to CR LF.
    handIni.WriteInteger("Server Kovaltrima", "IP Port", 503);
    handIni.SaveToFile(hand);
    EXPECT_EQ(ReadRaw(hand),
              "; \xEA\xEE\xEC\xEC\xE5\xED\xF2\xE0\xF0\xE8\xE9\r\n"
              "[Server Kovaltrima]\r\nIP Address=10.0.0.5\r\nIP Port=503\r\n\r\n");
    // Just the two INI files written above may remain in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);  // no temp left

    TIniText missing;
    EXPECT_THROW(missing.LoadFromFile(dir.File("none.ini")), Stream::EFOpenError);
    // The folder "no" does not exist, so saving cannot create the file. The test asks only for the
    // base stream error, which leaves the exact kind open.
    EXPECT_THROW(missing.SaveToFile(dir.File("no/folder.ini")), Stream::EStreamError);
    // This object was built without a path, so UpdateFile has no file to write to.
    EXPECT_THROW(missing.UpdateFile(), EIniError);
}
