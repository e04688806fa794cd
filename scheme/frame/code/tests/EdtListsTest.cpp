/*
 * Feeds plain strings to the line list, the piece list and the key word tables of EdtLists and
 * compares what they hold afterwards. Most tests run a table of rows against a newly built list,
 * with SCOPED_TRACE naming the row that fails. The line list is filled by SetText or AddLine,
 * changed by InsertLines and read back through GetText. Cut lengths show up throughout: 255
 * characters for a line, 100 for a piece or a key word.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/Cp1251.h"
#include "scheme/frame/code/EdtLists.h"

using namespace EdtLists;

namespace {

std::vector<std::string> LinesOf(const TRMStringsList& l)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < l.Count; ++i)
        out.push_back(l.Line(i));
    return out;
}

// View turns a piece into text, with the spaces that follow the word still attached.
std::vector<std::string> PiecesOf(const TRMEditWordsList& p)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < p.Count; ++i)
        out.emplace_back(TRMEditWordsList::View(p.Piece(i)));
    return out;
}

}  // namespace

TEST(EdtLists, SetTextCutsAtCrLf)
{
    struct TRow {
        const char* Name;
        const char* Text;
        std::vector<std::string> Lines;
    };
    // Rows store only the character pointer, so this string has to outlive the table.
    const std::string longLine(300, 'q');
    const std::vector<TRow> rows = {
        {"empty text gives no lines", "", {}},
        {"one line", "abc", {"abc"}},
        {"trailing CR LF adds an empty line", "A\r\n", {"A", ""}},
        {"two lines", "a\r\nb", {"a", "b"}},
        {"empty lines kept", "\r\n\r\nx", {"", "", "x"}},
        {"lone LF and CR stay in the line", "a\nb\rc", {"a\nb\rc"}},
        {"long line cut to 255", longLine.c_str(), {std::string(255, 'q')}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TRMStringsList l;
        // The line put in beforehand shows that SetText replaces the content and does not append
        // to it.
        l.AddLine("old");
        EXPECT_TRUE(l.SetText(row.Text));
        EXPECT_EQ(LinesOf(l), row.Lines);
    }
    TRMStringsList l;
    l.AddLine("old");
    // A null text is refused, yet the old line is gone afterwards, so a false result does not mean
    // that the list is unchanged.
    EXPECT_FALSE(l.SetText(nullptr));
    EXPECT_EQ(l.Count, 0);
}

TEST(EdtLists, GetTextSizeAndText)
{
    TRMStringsList l;
    l.SetText("A\r\n");
    // Each line counts its length plus two, and one more byte ends the text. "A\r\n" is the two
    // lines "A" and "", so 1+2 + 0+2 + 1 = 6. GetText writes no line break after the last line and
    // leaves zeros there.
    EXPECT_EQ(l.GetTextSize(), 6);
    char buf[6];
    ASSERT_TRUE(l.GetText(buf, 6));
    EXPECT_EQ(std::string(buf, 6), std::string("A\r\n\0\0\0", 6));

    // Trailing spaces are dropped: "a  " and "b" need 1+2 + 1+2 + 1 bytes.
    l.SetText("a  \r\nb");
    EXPECT_EQ(l.GetTextSize(), 7);
    char buf7[7];
    ASSERT_TRUE(l.GetText(buf7, 7));
    EXPECT_STREQ(buf7, "a\r\nb");

    // A buffer too small for the second line keeps the first and says so.
    char small[4] = {'x', 'x', 'x', 'x'};
    // The whole text needs five bytes with its closing zero, so four are too few. The bytes after
    // the "a" come back as zeros, not as the old "x".
    EXPECT_FALSE(l.GetText(small, 4));
    EXPECT_EQ(std::string(small, 4), std::string("a\0\0\0", 4));
    EXPECT_FALSE(l.GetText(nullptr, 10));
}

TEST(EdtLists, InsertLinesTable)
{
    struct TRow {
        const char* Name;
        std::vector<std::string> Before;
        int32_t Line, Column;
        const char* Inserted;
        std::vector<std::string> After;
        int32_t EndLine, EndColumn;
    };
    const std::vector<TRow> rows = {
        {"single line in the middle", {"xyz"}, 0, 1, "ab", {"xabyz"}, 0, 3},
        {"two lines split the target", {"xyz"}, 0, 2, "a\r\nb", {"xya", "bz"}, 1, 1},
        {"three lines", {"12", "34"}, 1, 1, "a\r\nb\r\nc", {"12", "3a", "b", "c4"}, 3, 1},
        {"head padded up to the column", {"ab"}, 0, 5, "X", {"ab   X"}, 0, 6},
        {"text ending in CR LF", {"xy"}, 0, 1, "a\r\n", {"xa", "y"}, 1, 0},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TRMStringsList l;
        for (const auto& s : row.Before)
            l.AddLine(s);
        TRMStringsList ins;
        // SetText makes an empty last line of a closing CR LF. That is why "a\r\n" put into "xy"
        // at column 1 leaves "y" alone on the next line and ends at column 0.
        ins.SetText(row.Inserted);
        // Starting from -1, which no row expects, proves that the call wrote both results.
        int32_t el = -1, ec = -1;
        ASSERT_TRUE(l.InsertLines(row.Line, row.Column, el, ec, ins));
        EXPECT_EQ(LinesOf(l), row.After);
        EXPECT_EQ(el, row.EndLine);
        EXPECT_EQ(ec, row.EndColumn);
        EXPECT_EQ(ins.Count, 0) << "the inserted list is consumed";
    }
}

TEST(EdtLists, InsertLinesRefusesNothingToDoAndBadLine)
{
    TRMStringsList l;
    l.AddLine("abc");
    TRMStringsList empty;
    int32_t el = 7, ec = 7;
    EXPECT_FALSE(l.InsertLines(0, 1, el, ec, empty));
    TRMStringsList ins;
    ins.SetText("z");
    EXPECT_FALSE(l.InsertLines(3, 0, el, ec, ins));
    EXPECT_EQ(LinesOf(l), std::vector<std::string>{"abc"});
    EXPECT_EQ(ins.Count, 1);
}

TEST(EdtLists, PiecesCutAtSpaces)
{
    struct TRow {
        const char* Name;
        std::string Line;
        std::vector<std::string> Pieces;
    };
    // A piece is a word with the spaces behind it, so the pieces put together give the line again.
    // The 150-letter word is cut at 100, and the space goes with the remaining 50 letters.
    const std::vector<TRow> rows = {
        {"words with their spaces", "IF a  THEN b", {"IF ", "a  ", "THEN ", "b"}},
        {"leading spaces are a piece", "  x y ", {"  ", "x ", "y "}},
        {"empty line", "", {}},
        {"a long word goes on in the next piece",
         std::string(150, 'w') + " z",
         {std::string(100, 'w'), std::string(50, 'w') + " ", "z"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TRMEditWordsList p("");
        EXPECT_EQ(p.Delimiters(), " ");
        // One attribute is given for the whole line, and the loop below checks that each piece got
        // its own copy of the values.
        TRMWordAtribute attr{1, 2, fsBold};
        ASSERT_TRUE(p.LoadLine(row.Line.c_str(), attr));
        EXPECT_EQ(PiecesOf(p), row.Pieces);
        for (int32_t i = 0; i < p.Count; ++i) {
            EXPECT_EQ(p.Piece(i)->Atribute.Color, 1);
            EXPECT_EQ(p.Piece(i)->Atribute.Style, fsBold);
        }
    }
    TRMEditWordsList p;
    EXPECT_FALSE(p.LoadLine(nullptr, {}));
}

TEST(EdtLists, PieceAtColumn)
{
    TRMEditWordsList p;
    p.LoadLine("ab  cd e", {});
    // Pieces "ab  " (0..3), "cd " (4..6), "e" (7).
    struct TRow {
        int32_t Column;
        std::string Piece;
        int32_t Start;
    };
    // Columns 8 and 40 lie behind the eight characters of the line and still give the last piece,
    // with its real start 7. A caller that needs to know whether text is there must check the
    // column itself.
    for (const TRow& row : std::vector<TRow>{
             {0, "ab  ", 0}, {3, "ab  ", 0}, {4, "cd ", 4}, {6, "cd ", 4}, {7, "e", 7}, {8, "e", 7}, {40, "e", 7}}) {
        SCOPED_TRACE(row.Column);
        int32_t start = -1;
        TEditWord* w = p.PieceAt(row.Column, start);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(TRMEditWordsList::View(w), row.Piece);
        EXPECT_EQ(start, row.Start);
    }
    TRMEditWordsList none;
    int32_t start = 5;
    // Only an empty list gives no piece, and the start is then set to 0 instead of keeping the 5.
    EXPECT_EQ(none.PieceAt(0, start), nullptr);
    EXPECT_EQ(start, 0);
}

TEST(EdtLists, KeyWordsIgnoreCaseByDefault)
{
    // Without case sensitivity the words are kept in upper case and sorted from highest to lowest,
    // so the index of a word says nothing about its place in the source string.
    TKeyWordList k(false);
    ASSERT_TRUE(k.LoadWords("or;not;and;false;true;"));
    ASSERT_EQ(k.Count, 5);
    // Highest text first.
    EXPECT_EQ(k.Word(0), "TRUE");
    EXPECT_EQ(k.Word(1), "OR");
    EXPECT_EQ(k.Word(2), "NOT");
    EXPECT_EQ(k.Word(3), "FALSE");
    EXPECT_EQ(k.Word(4), "AND");
    EXPECT_TRUE(k.HasWord("not "));
    EXPECT_TRUE(k.HasWord("Not"));
    // Spaces around the looked-up word are ignored, but the rest has to match in full: neither the
    // shorter "no" nor the longer "nott" finds NOT.
    EXPECT_TRUE(k.HasWord("  true  "));
    EXPECT_FALSE(k.HasWord("no"));
    EXPECT_FALSE(k.HasWord("nott"));
    EXPECT_FALSE(k.HasWord(""));
}

TEST(EdtLists, KeyWordsLoadingRules)
{
    struct TRow {
        const char* Name;
        bool CaseSensitive;
        const char* Words;
        const char* Probe;
        bool Found;
    };
    // Both strings are in the one-byte code page the lists work on, so folding case has to cover
    // the Cyrillic letters too. They are named variables because the rows keep pointers into them.
    const std::string cyr = Cp1251::FromUtf8("пуск;");
    const std::string cyrUpper = Cp1251::FromUtf8("ПУСК");
    const std::vector<TRow> rows = {
        {"last part without a separator", false, "a;bb", "BB", true},
        {"empty parts skipped", false, ";;x;;", "x", true},
        {"a word written with a space never matches", false, " rem;", "rem", false},
        {"case-sensitive table keeps case", true, "Go;", "GO", false},
        {"case-sensitive exact match", true, "Go;", "Go", true},
        {"Cyrillic letters ignore case", false, cyr.c_str(), cyrUpper.c_str(), true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TKeyWordList k(row.CaseSensitive);
        ASSERT_TRUE(k.LoadWords(row.Words));
        EXPECT_EQ(k.HasWord(row.Probe), row.Found);
    }
}

TEST(EdtLists, KeyWordsDuplicatesLongWordsAndReload)
{
    TRemarkList r(false);
    // Duplicates are found after case folding: three spellings of "rem" make one entry, and "x" is
    // the second.
    ASSERT_TRUE(r.LoadWords("rem;REM;Rem;x"));
    EXPECT_EQ(r.Count, 2);
    // The stored word keeps 100 of the 120 letters. The lookup still succeeds because the probe is
    // shortened in the same way before comparing.
    std::string longWord(120, 'k');
    ASSERT_TRUE(r.LoadWords((longWord + ";").c_str()));
    EXPECT_EQ(r.Count, 1) << "reloading frees the old words";
    EXPECT_EQ(r.Word(0).size(), 100u);
    EXPECT_TRUE(r.HasWord(longWord)) << "looked-up words are cut to 100 too";
    // A null word string reports failure but still empties the table.
    EXPECT_FALSE(r.LoadWords(nullptr));
    EXPECT_EQ(r.Count, 0);
}
