/*
 * Exercises a text selection on its own, together with a small line list and no editor. A
 * selection is started at an anchor, extended to the caret and then asked for bounds, spans per
 * line or text, or told to delete itself from the list. It stores positions only, so the calls
 * that need text are given the list each time. Locking is tested separately, since it makes the
 * changing calls do nothing.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include <memory>
#include <string>
#include <vector>

#include "scheme/frame/code/RMSelctn.h"

using namespace RMSelctn;

namespace {

std::unique_ptr<EdtLists::TRMStringsList> Make(const std::vector<std::string>& lines)
{
    auto l = std::make_unique<EdtLists::TRMStringsList>();
    for (const auto& s : lines)
        l->AddLine(s);
    return l;
}

std::vector<std::string> LinesOf(const EdtLists::TRMStringsList& l)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < l.Count; ++i)
        out.push_back(l.Line(i));
    return out;
}

// Builds a selection from the anchor (al, ac) to the caret (cl, cc), which may lie before it. The
// saved view is arbitrary. With both positions equal ExtendTo changes nothing, but the selection
// still exists and is empty.
TRMTextSelection Sel(int32_t al, int32_t ac, int32_t cl, int32_t cc)
{
    TRMTextSelection s;
    s.StartSelection(al, ac, {5, 6, 7});
    s.ExtendTo(cl, cc);
    return s;
}

}  // namespace

TEST(RMSelctn, NewSelectionIsEmpty)
{
    TRMTextSelection s;
    EXPECT_FALSE(s.HasSelection());
    EXPECT_EQ(s.GetBounds(), (TBounds{-1, -1, -1, -1}));
    EXPECT_FALSE(s.ContainsPos(0, 0));
    auto l = Make({"abc"});
    EXPECT_EQ(s.SelectedTextSize(l.get()), 0);
    EXPECT_FALSE(s.CopyToClipboard(l.get()));
}

TEST(RMSelctn, BoundsAreNormalized)
{
    struct TRow {
        const char* Name;
        int32_t AL, AC, CL, CC;
        TBounds Bounds;
    };
    // The expected bounds are start line, start column, end column, end line, whichever way the
    // selection was made. From (3, 2) back to (1, 4) gives {1, 4, 2, 3}.
    const std::vector<TRow> rows = {
        {"forward over lines", 1, 4, 3, 2, {1, 4, 2, 3}},
        {"backward over lines", 3, 2, 1, 4, {1, 4, 2, 3}},
        {"backward on one line", 2, 5, 2, 1, {2, 1, 5, 2}},
        {"empty selection", 0, 3, 0, 3, {0, 3, 3, 0}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TRMTextSelection s = Sel(row.AL, row.AC, row.CL, row.CC);
        EXPECT_EQ(s.GetBounds(), row.Bounds);
        // This holds for the empty row as well: HasSelection says that a selection was started,
        // not that it covers any characters.
        EXPECT_TRUE(s.HasSelection());
    }
}

TEST(RMSelctn, ContainsPosIncludesBothEnds)
{
    // Columns are compared only on the first and last line. On the line between them every column
    // counts, even 200, so the length of the text plays no part.
    TRMTextSelection s = Sel(1, 2, 3, 4);
    EXPECT_TRUE(s.ContainsPos(1, 2));
    EXPECT_TRUE(s.ContainsPos(3, 4));
    EXPECT_TRUE(s.ContainsPos(2, 0));
    EXPECT_TRUE(s.ContainsPos(2, 200));
    EXPECT_FALSE(s.ContainsPos(1, 1));
    EXPECT_FALSE(s.ContainsPos(3, 5));
    EXPECT_FALSE(s.ContainsPos(0, 3));
    EXPECT_FALSE(s.ContainsPos(4, 0));
}

TEST(RMSelctn, StartExtendClearAndSavedView)
{
    TRMTextSelection s;
    s.StartSelection(1, 2, {3, 4, 5});
    EXPECT_EQ(s.GetSavedView(), (TViewPos{3, 4, 5}));
    // ExtendTo returns whether the caret end moved, so repeating the same position gives false.
    EXPECT_FALSE(s.ExtendTo(1, 2));
    EXPECT_TRUE(s.ExtendTo(1, 3));
    s.ClearSelection();
    EXPECT_FALSE(s.HasSelection());
    EXPECT_EQ(s.GetSavedView(), (TViewPos{0, 0, 0}));
}

TEST(RMSelctn, LockFreezesTheSelection)
{
    auto l = Make({"abcdef"});
    TRMTextSelection s = Sel(0, 1, 0, 3);
    // Locks are counted. While the count is above zero, extending, clearing, restarting and
    // deleting are all ignored.
    s.Lock();
    s.Lock();
    EXPECT_FALSE(s.ExtendTo(0, 5));
    s.ClearSelection();
    s.StartSelection(0, 0, {});
    EXPECT_FALSE(s.DeleteSelection(l.get()));
    // The clear and the restart return nothing to test, so the unchanged bounds are the proof that
    // both were ignored.
    EXPECT_EQ(s.GetBounds(), (TBounds{0, 1, 3, 0}));
    s.Unlock();
    EXPECT_TRUE(s.Locked()) << "two locks need two unlocks";
    s.Unlock();
    // This third unlock has no lock to match. The count has to stop at zero, or the next Lock
    // would have no effect.
    s.Unlock();
    EXPECT_FALSE(s.Locked());
    s.Lock();
    EXPECT_TRUE(s.Locked()) << "extra unlocks do not bank against later locks";
    s.Unlock();
    EXPECT_TRUE(s.ExtendTo(0, 5));
}

TEST(RMSelctn, LineSpans)
{
    auto l = Make({"abcdef", "gh", "ijklm", "no"});
    TRMTextSelection s = Sel(0, 2, 2, 3);
    struct TRow {
        int32_t Line;
        bool Ok;
        TSpanKind Kind;
        int32_t From, To;
    };
    for (const TRow& row : std::vector<TRow>{{0, true, skFirst, 2, 6},
                                             {1, true, skInner, 0, 2},
                                             {2, true, skLast, 0, 3},
                                             {3, false, skNone, -1, -1},
                                             {9, false, skNone, -1, -1}}) {
        SCOPED_TRACE(row.Line);
        TLineSpan span;
        EXPECT_EQ(s.GetLineSpan(l.get(), row.Line, span), row.Ok);
        EXPECT_EQ(span.Kind, row.Kind);
        EXPECT_EQ(span.From, row.From);
        EXPECT_EQ(span.To, row.To);
    }
    // Made backward, from column 4 to 1, and still reported from 1 to 4.
    TRMTextSelection one = Sel(2, 4, 2, 1);
    TLineSpan span;
    ASSERT_TRUE(one.GetLineSpan(l.get(), 2, span));
    EXPECT_EQ(span.Kind, skSingle);
    EXPECT_EQ(span.From, 1);
    EXPECT_EQ(span.To, 4);
}

TEST(RMSelctn, SelectedText)
{
    auto l = Make({"abcdef", "gh", "ijklm"});
    struct TRow {
        const char* Name;
        TRMTextSelection S;
        int32_t Size;
        std::string Text;
    };
    // Each selected line counts its characters plus two. The last line writes no line break, so
    // its two bytes leave room for the closing zero: "bcd" needs 3+2 = 5. Unlike the size of a
    // whole line list, no further byte is added.
    const std::vector<TRow> rows = {
        {"within one line", Sel(0, 1, 0, 4), 5, "bcd"},
        {"over three lines", Sel(0, 4, 2, 2), (2 + 2) + (2 + 2) + (2 + 2), "ef\r\ngh\r\nij"},
        {"empty", Sel(1, 1, 1, 1), 2, ""},
        // The caret may stand past the end of a line; only the characters there count.
        {"past the end of the line", Sel(1, 1, 1, 9), 3, "h"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(row.S.SelectedTextSize(l.get()), row.Size);
        // The extra byte behind the size passed in is a guard that must still be "x" after the
        // call.
        std::vector<char> buf(static_cast<size_t>(row.Size) + 1, 'x');
        ASSERT_TRUE(row.S.GetSelectedText(l.get(), buf.data(), row.Size));
        EXPECT_EQ(std::string(buf.data()), row.Text);
        EXPECT_EQ(buf[static_cast<size_t>(row.Size)], 'x') << "wrote past the buffer";
    }
    char small[3];
    // Three bytes would hold "bcd" without its end, and the call asks for the full five.
    EXPECT_FALSE(Sel(0, 1, 0, 4).GetSelectedText(l.get(), small, 3));
    EXPECT_FALSE(Sel(0, 1, 0, 4).GetSelectedText(nullptr, small, 3));
    EXPECT_EQ(Sel(0, 1, 0, 4).SelectedTextSize(nullptr), 0);
}

TEST(RMSelctn, DeleteSelectionTable)
{
    struct TRow {
        const char* Name;
        std::vector<std::string> Before;
        int32_t AL, AC, CL, CC;
        std::vector<std::string> After;
    };
    // The text before the start is joined with the text behind the end: "ab" of "abcde" and "lm"
    // of "ijklm" give "ablm". Deleting the whole text leaves one empty line, not an empty list. An
    // end column past the line takes only what is there.
    const std::vector<TRow> rows = {
        {"within one line", {"abcdef"}, 0, 1, 0, 4, {"aef"}},
        {"backward within one line", {"abcdef"}, 0, 4, 0, 1, {"aef"}},
        {"from the start of three lines", {"abcde", "fgh", "ijklm", "z"}, 0, 0, 2, 3, {"lm", "z"}},
        {"start line kept and joined", {"abcde", "fgh", "ijklm"}, 0, 2, 2, 3, {"ablm"}},
        {"two lines, backward", {"abc", "def"}, 1, 1, 0, 1, {"aef"}},
        {"whole text", {"ab", "cd"}, 0, 0, 1, 2, {""}},
        {"end column past the line", {"ab", "cd"}, 0, 1, 1, 9, {"a"}},
        {"empty selection", {"ab"}, 0, 1, 0, 1, {"ab"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        auto l = Make(row.Before);
        TRMTextSelection s = Sel(row.AL, row.AC, row.CL, row.CC);
        // Deleting an empty selection succeeds and clears it, although no text changes. Only a
        // selection that was never started gives false, as the last check shows.
        EXPECT_TRUE(s.DeleteSelection(l.get()));
        EXPECT_EQ(LinesOf(*l), row.After);
        EXPECT_FALSE(s.HasSelection());
    }
    auto l = Make({"ab"});
    TRMTextSelection none;
    EXPECT_FALSE(none.DeleteSelection(l.get()));
}

TEST(RMSelctn, JoinedLineIsCutTo255)
{
    auto l = Make({std::string(200, 'a'), "x", std::string(100, 'b')});
    // All of the first line is kept and all of the third is joined to it, 200+100 = 300
    // characters. The line limit leaves room for 55 of the "b" letters and the rest is lost.
    TRMTextSelection s = Sel(0, 200, 2, 0);
    ASSERT_TRUE(s.DeleteSelection(l.get()));
    ASSERT_EQ(l->Count, 1);
    EXPECT_EQ(l->Line(0), std::string(200, 'a') + std::string(55, 'b'));
}

TEST(RMSelctn, CopyToClipboardGivesPlainText)
{
    auto l = Make({"abc", "de"});
    // Other text is put in first, so that a copy which did nothing could not pass.
    QGuiApplication::clipboard()->setText("before");
    TRMTextSelection s = Sel(0, 1, 1, 1);
    ASSERT_TRUE(s.CopyToClipboard(l.get()));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "bc\r\nd");
}
