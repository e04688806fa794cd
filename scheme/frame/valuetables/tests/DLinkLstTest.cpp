/*
 * Checks the text table, a list of ranges each mapped to a string, through its binary stream, its
 * Base64 form, its text exchange file and its lookup by value. The binary form copies rows byte
 * for byte, whereas the text file goes through decimal numbers and the cp1251 code page, so each
 * has its own limits and its own way of failing. Loading from a stream appends, and a fault leaves
 * the rows read before it in the table. The last test pins the rounding behind the bounds that the
 * editors propose for a new row.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "platform/text/Cp1251.h"
#include "scheme/frame/valuetables/DLinkLst.h"
#include "scheme/frame/valuetables/tests/TableDialogKit.h"
#include "testing/ByteBuilder.h"

namespace {

using DLinkLst::MakeItem;
using DLinkLst::TDataToStrItem;
using DLinkLst::TDataToStrList;
using FrameTest::TBytes;

// A failed save is recorded but does not stop the helper; the comparison in the test then fails on
// the bytes as well.
std::vector<uint8_t> Saved(const TDataToStrList& table)
{
    Stream::TMemoryStream m;
    EXPECT_TRUE(table.SaveToStream(&m));
    return m.Bytes();
}

// Lo, hi and the text as the row has it.
void ExpectRow(const TDataToStrList& table, int32_t index, float lo, float hi, const std::string& text)
{
    // A fatal check leaves just this helper, so a bad index is not dereferenced below while the
    // calling test goes on.
    ASSERT_LT(index, table.Count);
    EXPECT_EQ(table.Item(index)->lo, lo) << "row " << index;
    EXPECT_EQ(table.Item(index)->hi, hi) << "row " << index;
    EXPECT_EQ(DLinkLst::ItemText(*table.Item(index)), text) << "row " << index;
}

// A row is two 4-byte singles, a length byte and 255 bytes of text: 4 + 4 + 1 + 255 = 264. The
// text takes its full 255 bytes whatever its length, which is what makes the rows fixed in size.
TEST(DataToStrList, StreamFormIsTheCountAndThe264ByteRows)
{
    TDataToStrList table;
    table.AddItem(MakeItem(0, 10, "Норма"));
    table.AddItem(MakeItem(-1.5f, 1e6f, ""));
    const auto expected = TBytes().I32(2).F32(0).F32(10).Short("Норма").F32(-1.5f).F32(1e6f).Short("").Get();
    EXPECT_EQ(Saved(table), expected);
    EXPECT_EQ(expected.size(), 4u + 2 * 264);
}

TEST(DataToStrList, RowsReadBackByteForByteWithTheBytesPastTheText)
{
    // Bytes past the text's length carry no meaning, but a row read and written again
    // keeps them.
    TBytes bytes;
    bytes.I32(1).F32(5).F32(7).U8(3).Chars("abc").Chars("left over");
    // Fills the text field to its 255 bytes: 3 of text and 9 of leftovers leave 243 zeros. With
    // fewer, the stream would end inside the row and the load would fail.
    bytes.Zeros(255 - 3 - 9);
    TDataToStrList table;
    Stream::TMemoryStream in(bytes.Get());
    ASSERT_TRUE(table.LoadFromStream(&in));
    ExpectRow(table, 0, 5, 7, "abc");
    EXPECT_EQ(Saved(table), bytes.Get());
}

TEST(DataToStrList, LoadingAppendsToTheRowsPresent)
{
    TDataToStrList table;
    table.AddItem(MakeItem(1, 1, "один"));
    Stream::TMemoryStream in(TBytes().I32(2).F32(2).F32(2).Short("два").F32(3).F32(3).Short("три").Get());
    ASSERT_TRUE(table.LoadFromStream(&in));
    ASSERT_EQ(table.Count, 3);
    ExpectRow(table, 0, 1, 1, "один");
    ExpectRow(table, 2, 3, 3, "три");
    // The load stops right after the last row, so data that follows a table in the same stream can
    // still be read.
    EXPECT_EQ(in.Position(), in.Size());
}

TEST(DataToStrList, DamagedStreamsAreRefused)
{
    const std::vector<uint8_t> row = TBytes().F32(1).F32(2).Short("x").Get();
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        int32_t RowsKept;
    };
    // There are two ways to fail. A count that is negative or absurdly large is refused before any
    // row is read, so the whole row after it is not taken. A plausible count is believed: with 3
    // claimed, two whole rows are kept and the 100 bytes of the third are too few for its 264.
    const TCase cases[] = {
        {"no count", TBytes().U8(1).U8(0).Get(), 0},
        {"count beyond the data", TBytes().I32(3).Append(row).Append(row).Zeros(100).Get(), 2},
        {"negative count", TBytes().I32(-1).Append(row).Get(), 0},
        {"count beyond any sane table", TBytes().I32(INT32_MAX).Append(row).Get(), 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDataToStrList table;
        Stream::TMemoryStream in(c.Bytes);
        EXPECT_FALSE(table.LoadFromStream(&in));
        EXPECT_EQ(table.Count, c.RowsKept);
    }
    TDataToStrList table;
    EXPECT_FALSE(table.LoadFromStream(nullptr));
    EXPECT_FALSE(table.SaveToStream(nullptr));
}

// Both bounds belong to a range, and order in the table decides overlaps: 15 lies in A and in B,
// and A comes first. The reversed range 50 to 40 can hold no value, not even its own ends, and NaN
// fails every comparison. Equal bounds match just that value.
TEST(DataToStrList, LookupTakesTheFirstRowWhoseBoundsHoldTheValue)
{
    TDataToStrList table;
    table.AddItem(MakeItem(10, 20, "A"));
    table.AddItem(MakeItem(15, 30, "B"));
    table.AddItem(MakeItem(50, 40, "never"));
    table.AddItem(MakeItem(-5, -5, "minus five"));
    struct TCase {
        float Value;
        bool Found;
        const char* Text;
    };
    const TCase cases[] = {
        {10, true, "A"},
        {20, true, "A"},
        {15, true, "A"},
        {20.5f, true, "B"},
        {30, true, "B"},
        {9.999f, false, ""},
        {45, false, ""},
        {50, false, ""},
        {-5, true, "minus five"},
        {std::nanf(""), false, ""},
        {std::numeric_limits<float>::infinity(), false, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Value);
        // Starts with old content to show that a miss clears the output, so a caller never sees
        // the previous text.
        std::string text = "stale";
        EXPECT_EQ(table.Lookup(c.Value, text), c.Found);
        EXPECT_EQ(text, c.Text);
    }
    TDataToStrList empty;
    std::string text = "stale";
    EXPECT_FALSE(empty.Lookup(0, text));
    EXPECT_EQ(text, "");
}

TEST(DataToStrList, Base64FormIsTheStreamForm)
{
    TDataToStrList empty;
    std::string text;
    ASSERT_TRUE(empty.ToBase64Text(text));
    // Four zero bytes in Base64, the count of an empty table: even no rows give a text that is not
    // empty.
    EXPECT_EQ(text, "AAAAAA==");

    TDataToStrList table;
    table.AddItem(MakeItem(1, 2, "Текст"));
    ASSERT_TRUE(table.ToBase64Text(text));
    TDataToStrList back;
    // Unlike the stream load, this one replaces: the row present beforehand must be gone in each
    // of the outcomes below.
    back.AddItem(MakeItem(9, 9, "freed first"));
    ASSERT_TRUE(back.FromBase64Text(text));
    ASSERT_EQ(back.Count, 1);
    EXPECT_EQ(Saved(back), Saved(table));

    // An empty text is accepted as a table without rows.
    EXPECT_TRUE(back.FromBase64Text(""));
    EXPECT_EQ(back.Count, 0);

    back.AddItem(MakeItem(9, 9, "freed first"));
    // The old rows are lost on a failure too, so a caller who needs them has to keep a copy.
    EXPECT_FALSE(back.FromBase64Text("not base64 at all!"));
    EXPECT_EQ(back.Count, 0);
}

// The length is held in one byte, so 255 is the most a row can store; the rest of the 300
// characters is dropped without an error.
TEST(DataToStrList, TextIsCutTo255Characters)
{
    const std::string longText(300, 'z');
    const TDataToStrItem item = MakeItem(0, 0, longText);
    EXPECT_EQ(item.Text[0], 255);
    EXPECT_EQ(DLinkLst::ItemText(item), std::string(255, 'z'));
}

// ---- the text exchange file --------------------------------------------------------------

class DataToStrFile : public testing::Test {
protected:
    TableTest::TTempDir Dir;
};

TEST_F(DataToStrFile, ExportWritesFifteenDigitsOfTheSingleValues)
{
    TDataToStrList table;
    table.AddItem(MakeItem(0.1f, 10.5f, "Авария"));
    table.AddItem(MakeItem(-2.25f, 3, ""));
    // Blanks around the file name are trimmed, and the file must appear under the bare name.
    ASSERT_TRUE(table.ExportToFile(" " + Dir.Path("t.tab") + " "));
    // 0.1 as a single is not exactly 0.1, and fifteen digits show it: 0,100000001490116. Values
    // that are exact in binary, such as 10.5 and -2.25, stay short.
    EXPECT_EQ(Dir.Read("t.tab"), Cp1251::FromUtf8("0,100000001490116\t10,5\tАвария\r\n-2,25\t3\t\r\n"));

    TDataToStrList empty;
    ASSERT_TRUE(empty.ExportToFile(Dir.Path("empty.tab")));
    EXPECT_EQ(Dir.Read("empty.tab"), "");
    TDataToStrList back;
    EXPECT_TRUE(back.ImportFromFile(Dir.Path("empty.tab")));
    EXPECT_EQ(back.Count, 0);

    // A name of blanks alone trims to nothing and is refused; a missing folder is not created.
    EXPECT_FALSE(table.ExportToFile("   "));
    EXPECT_FALSE(table.ExportToFile(Dir.Path("no/such/folder/t.tab")));
}

// Nine significant digits are enough to restore any single, so fifteen lose nothing; the values
// include one near the largest a single can hold.
TEST_F(DataToStrFile, ExportedBoundsReadBackAsTheSameSingles)
{
    TDataToStrList table;
    table.AddItem(MakeItem(0.1f, 1.0f / 3.0f, "a"));
    table.AddItem(MakeItem(-123456.7f, 3.4e38f, "b"));
    ASSERT_TRUE(table.ExportToFile(Dir.Path("t.tab")));
    TDataToStrList back;
    ASSERT_TRUE(back.ImportFromFile(Dir.Path("t.tab")));
    ASSERT_EQ(back.Count, 2);
    ExpectRow(back, 0, 0.1f, 1.0f / 3.0f, "a");
    ExpectRow(back, 1, -123456.7f, 3.4e38f, "b");
}

TEST_F(DataToStrFile, ImportReadsLinesUpToTheFirstFault)
{
    struct TCase {
        const char* Name;
        std::string Bytes;
        bool Result;
        std::vector<std::tuple<float, float, std::string>> Rows;
    };
    const std::string long300(300, 'q');
    // A line is trimmed and, if anything is left, split at its first two TABs, so later TABs
    // belong to the text and a line of one TAB counts as empty. Numbers must use the comma and fit
    // a single, whose limit is about 3.4e38. Reading stops at the first bad line, and the good
    // rows before it stay, as "ok" does.
    const TCase cases[] = {
        {"rows, a text holding a TAB", "1\t2\tabc\r\n3\t4\tx\ty\r\n", true, {{1, 2, "abc"}, {3, 4, "x\ty"}}},
        {"blanks around the parts", "  1,5 \t 2 \t  text  \r\n", true, {{1.5f, 2, "text"}}},
        {"empty lines skipped", "\r\n   \r\n\t\r\n5\t6\tz\r\n\r\n", true, {{5, 6, "z"}}},
        {"lines ending in LF alone", "1\t2\ta\n3\t4\tb", true, {{1, 2, "a"}, {3, 4, "b"}}},
        {"a Cyrillic text", Cp1251::FromUtf8("0\t0\tНасос включен\r\n"), true, {{0, 0, "Насос включен"}}},
        {"a text cut to 255", "1\t2\t" + long300 + "\r\n", true, {{1, 2, std::string(255, 'q')}}},
        {"one TAB only", "1\t2\r\n", false, {}},
        {"an exported empty text loses its TAB to trimming", "1\t2\t\r\n", false, {}},
        {"no TAB", "12\r\n", false, {}},
        {"a bound that is no number", "1\t2\tok\r\nx\t2\tbad\r\n", false, {{1, 2, "ok"}}},
        {"a point where the separator is a comma", "1.5\t2\tz\r\n", false, {}},
        {"a bound no single holds", "1e39\t2\tz\r\n", false, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Dir.Write("in.tab", c.Bytes);
        TDataToStrList table;
        EXPECT_EQ(table.ImportFromFile(Dir.Path("in.tab")), c.Result);
        // A fatal check, because the loop below indexes the table by the expected rows.
        ASSERT_EQ(table.Count, static_cast<int32_t>(c.Rows.size()));
        for (size_t i = 0; i < c.Rows.size(); ++i)
            ExpectRow(table, static_cast<int32_t>(i), std::get<0>(c.Rows[i]), std::get<1>(c.Rows[i]),
                      std::get<2>(c.Rows[i]));
    }
    TDataToStrList table;
    EXPECT_FALSE(table.ImportFromFile(""));
    EXPECT_FALSE(table.ImportFromFile(Dir.Path("missing.tab")));
    // The name of an existing folder fails like a missing file.
    EXPECT_FALSE(table.ImportFromFile(Dir.Root));
}

TEST(NextRange, IsTheRoundedBoundPlusOne)
{
    struct TCase {
        float Bound;
        int32_t Next;
    };
    // Halves go to the even neighbour before 1 is added: 2.5 gives 2 + 1 = 3, 3.5 gives 4 + 1 = 5,
    // and -1.5 gives -2 + 1 = -1. NaN and infinity count as 0 and give 1. Bounds outside the
    // integer range are limited: 1e20 stops at INT32_MAX instead of wrapping round to a negative
    // number, and -1e20 gives the smallest integer plus 1.
    const TCase cases[] = {
        {10, 11},           {20, 21},
        {2.5f, 3},          {3.5f, 5},
        {-0.5f, 1},         {-1.5f, -1},
        {0.49f, 1},         {-7, -6},
        {std::nanf(""), 1}, {std::numeric_limits<float>::infinity(), 1},
        {1e20f, INT32_MAX}, {-1e20f, INT32_MIN + 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Bound);
        EXPECT_EQ(DLinkLst::NextRangeAfter(c.Bound), c.Next);
    }
}

}  // namespace
