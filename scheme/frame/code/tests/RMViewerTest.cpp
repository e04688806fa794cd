#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <vector>

#include "core/MLApi.h"
#include "scheme/frame/code/RMViewer.h"
#include "scheme/frame/code/tests/CodeFixture.h"

using namespace RMViewer;
using ViewerTest = CodeTest::TCodeFixture<TRMTextViewer>;

namespace {

constexpr Canvas::TColor kNavy = 0x800000;
constexpr Canvas::TColor kGreen = 0x008000;

}  // namespace

TEST(RMViewerNew, Defaults)
{
    TRMTextViewer v;
    EXPECT_EQ(v.width(), 185);
    EXPECT_EQ(v.height(), 105);
    EXPECT_TRUE(v.ReadOnly());
    EXPECT_FALSE(v.CaseSensitive());
    EXPECT_EQ(v.VertPanelWidth(), 40);
    EXPECT_EQ(v.VertPanelColor(), 0xC0C0C0);
    EXPECT_EQ(v.VertPanelDrawType(), TVPanelDrawType::pdtSingle);
    EXPECT_EQ(v.DebugLineColor(), 0x800000);
    EXPECT_EQ(v.BookmarkLineColor(), 0x000080);
    EXPECT_EQ(v.Color(), Canvas::clWhite);
    EXPECT_FALSE(v.WantTabs());
    EXPECT_EQ(v.Lines().Count, 1);
    EXPECT_EQ(v.GetLine(0), "");
    EXPECT_FALSE(v.HasSelection());
    v.SetVertPanelWidth(-5);
    EXPECT_EQ(v.VertPanelWidth(), 40);
}

TEST_F(ViewerTest, SetTextResetsViewAndSelection)
{
    C->SetText("abc\r\ndef\r\nghi");
    Key(Qt::Key_Down);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_TRUE(C->HasSelection());
    int changes = 0;
    C->OnChangeSelection = [&](TRMTextViewer*) { ++changes; };
    ASSERT_TRUE(C->SetText(""));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(C->Lines().Count, 1);
    EXPECT_EQ(C->GetLine(0), "");
    EXPECT_EQ(C->CaretLine(), 0);
    EXPECT_EQ(C->CaretCol(), 0);
    EXPECT_FALSE(C->HasSelection());
    EXPECT_EQ(C->ViewTop(), -1);
    EXPECT_EQ(C->HScroll(), -1);
    C->SetText(nullptr);
    EXPECT_EQ(C->Lines().Count, 1);
    C->SetText("ж1\r\n");
    EXPECT_EQ(C->Lines().Count, 2);
    EXPECT_EQ(C->GetLine(0), "ж1");
    EXPECT_EQ(C->Text(), "ж1\r\n");
}

TEST_F(ViewerTest, LineOperations)
{
    C->SetText("a\r\nb");
    EXPECT_TRUE(C->SetLine(1, "B"));
    EXPECT_FALSE(C->SetLine(2, "x"));
    EXPECT_TRUE(C->InsertLine(-3));
    EXPECT_TRUE(C->InsertLine(9));
    EXPECT_EQ(C->Text(), "\r\na\r\nB");
    EXPECT_TRUE(C->DeleteLine(0));
    EXPECT_FALSE(C->DeleteLine(5));
    EXPECT_EQ(C->GetLine(7), "");
    EXPECT_EQ(C->Text(), "a\r\nB");
}

TEST_F(ViewerTest, KeywordsAndCommentsPaintInTheirColours)
{
    ASSERT_TRUE(C->SetKeyWords("or;not;and;false;true;"));
    ASSERT_TRUE(C->SetRemarks("rem;"));
    EXPECT_FALSE(C->SetKeyWords(nullptr));
    // Line 0 pieces: "a " "or " "b " "rem " "x " "not"; line 1: "rem: " "not".
    C->SetText("a or b rem x not\r\nrem: not");
    QImage img = C->Picture();
    EXPECT_TRUE(CellsHave(img, 0, 0, 1, Canvas::clBlack));
    EXPECT_FALSE(CellsHave(img, 0, 0, 1, kNavy));
    EXPECT_TRUE(CellsHave(img, 0, 2, 4, kNavy)) << "keyword";
    EXPECT_FALSE(CellsHave(img, 0, 2, 4, Canvas::clBlack));
    EXPECT_TRUE(CellsHave(img, 0, 5, 6, Canvas::clBlack));
    EXPECT_TRUE(CellsHave(img, 0, 7, 10, kGreen)) << "comment marker";
    EXPECT_TRUE(CellsHave(img, 0, 11, 12, kGreen)) << "comment goes on";
    EXPECT_TRUE(CellsHave(img, 0, 13, 16, kGreen)) << "a keyword inside a comment stays comment";
    EXPECT_FALSE(CellsHave(img, 0, 13, 16, kNavy));
    // "rem:" is not a marker, so the keyword after it is a keyword.
    EXPECT_TRUE(CellsHave(img, 1, 0, 4, Canvas::clBlack));
    EXPECT_FALSE(CellsHave(img, 1, 0, 4, kGreen));
    EXPECT_TRUE(CellsHave(img, 1, 5, 8, kNavy));
}

TEST_F(ViewerTest, MacroLibraryWordTables)
{
    int32_t size = MLGetLangKeyWordBufSize(MLApi::kZolmerin);
    ASSERT_GT(size, 0);
    std::vector<char> buf(static_cast<size_t>(size));
    ASSERT_EQ(MLGetKeyWordBuffer(MLApi::kZolmerin, buf.data()), 0);
    std::string text(buf.data());
    size_t bar = text.find('|');
    ASSERT_NE(bar, std::string::npos);
    C->SetKeyWords(text.substr(0, bar).c_str());
    C->SetRemarks(text.substr(bar + 1).c_str());
    C->SetText("if LEVEL < 20 then PUMP = 1 endif\r\n// note");
    QImage img = C->Picture();
    EXPECT_TRUE(CellsHave(img, 0, 0, 2, kNavy));
    EXPECT_TRUE(CellsHave(img, 0, 3, 8, Canvas::clBlack));
    EXPECT_FALSE(CellsHave(img, 0, 3, 8, kNavy));
    EXPECT_TRUE(CellsHave(img, 0, 14, 18, kNavy));
    EXPECT_TRUE(CellsHave(img, 1, 0, 7, kGreen));
}

TEST_F(ViewerTest, SelectionPaintsWhiteOnNavy)
{
    C->SetText("abcdef\r\nghi\r\njk");
    C->setFocus();
    Key(Qt::Key_Right);
    Key(Qt::Key_Right, Qt::ShiftModifier, 2);
    QImage img = C->Picture();
    int x0, y0, x1, y1;
    Box(0, 1, 3, x0, y0, x1, y1);
    EXPECT_TRUE(CodeTest::HasColor(img, x0, y0, x1, y1, kNavy));
    EXPECT_TRUE(CodeTest::HasColor(img, x0, y0, x1, y1, Canvas::clWhite)) << "white glyphs";
    EXPECT_FALSE(CellsHave(img, 0, 0, 1, kNavy));
    EXPECT_FALSE(CellsHave(img, 0, 3, 6, kNavy));
    // The selection ends on this line: the rest of the row is the background.
    EXPECT_FALSE(CellsHave(img, 0, 6, 20, kNavy));

    // Running on to the next line, the rest of the first row is selection colour.
    Key(Qt::Key_Down, Qt::ShiftModifier);
    img = C->Picture();
    Box(0, 6, 20, x0, y0, x1, y1);
    Canvas::TCanvas c(&img);
    EXPECT_EQ(c.GetPixel(x0 + 5, y0 + 1), kNavy);
    Box(1, 0, 1, x0, y0, x1, y1);
    EXPECT_EQ(c.GetPixel(x0, y0 + 1), kNavy);
    Box(1, 3, 20, x0, y0, x1, y1);
    EXPECT_EQ(c.GetPixel(x0 + 5, y0 + 1), Canvas::clWhite) << "ends on line 1 at column 3";
}

TEST_F(ViewerTest, GutterAndBookmarkLines)
{
    C->SetText("one\r\ntwo\r\nthree");
    QImage img = C->Picture();
    Canvas::TCanvas c(&img);
    EXPECT_EQ(c.GetPixel(5, 2), 0xC0C0C0);
    EXPECT_EQ(c.GetPixel(38, 2), Canvas::clWhite);
    EXPECT_EQ(c.GetPixel(39, 2), 0x808080);
    EXPECT_FALSE(CodeTest::HasColor(img, 0, 0, 38, LH, Canvas::clBlack)) << "plain gutter";

    C->SetVertPanelDrawType(TVPanelDrawType::pdtLNumerator);
    img = C->Picture();
    EXPECT_TRUE(CodeTest::HasColor(img, 2, 0, 20, LH, Canvas::clBlack)) << "number on the left";
    C->SetVertPanelDrawType(TVPanelDrawType::pdtRNumerator);
    img = C->Picture();
    EXPECT_FALSE(CodeTest::HasColor(img, 2, 1, 20, LH - 1, Canvas::clBlack));
    EXPECT_TRUE(CodeTest::HasColor(img, 20, 0, 37, LH, Canvas::clBlack)) << "number on the right";

    std::vector<int32_t> drawn;
    C->SetVertPanelDrawType(TVPanelDrawType::pdtUserDefine);
    C->OnVertPanelDraw = [&](TRMTextViewer*, Canvas::TCanvas&, const Canvas::TRect& r, int32_t line) {
        EXPECT_EQ(r.Right, 38);
        drawn.push_back(line);
    };
    C->OnGetLineType = [](TRMTextViewer*, int32_t line, TLineType& t) {
        if (line == 1)
            t = TLineType::ltBookmark;
    };
    img = C->Picture();
    ASSERT_GE(drawn.size(), 3u);
    EXPECT_EQ(drawn[0], 0);
    EXPECT_EQ(drawn[2], 2);
    Canvas::TCanvas c2(&img);
    int x0, y0, x1, y1;
    Box(1, 0, 3, x0, y0, x1, y1);
    EXPECT_TRUE(CodeTest::HasColor(img, x0, y0, x1, y1, 0x000080));
    EXPECT_TRUE(CodeTest::HasColor(img, x0, y0, x1, y1, Canvas::clWhite));
    EXPECT_FALSE(CodeTest::HasColor(img, x0, y0, x1, y1, Canvas::clBlack));
    EXPECT_EQ(c2.GetPixel(x1 + 20, y0 + 1), 0x000080) << "rest of a bookmark row";
}

TEST_F(ViewerTest, TokenAttributeEvent)
{
    C->SetText("ab cd");
    std::vector<std::pair<int32_t, std::string>> calls;
    C->OnOnSetTokenAtribut = [&](TRMTextViewer*, const EdtLists::TEditLineInfo& info, EdtLists::TRMWordAtribute& a) {
        if (info.LineNumber == 0)
            calls.emplace_back(info.WordIndex, info.Word);
        if (info.Word == "cd")
            a.Color = Canvas::clRed;
    };
    QImage img = C->Picture();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], (std::pair<int32_t, std::string>{-1, ""}));
    EXPECT_EQ(calls[1], (std::pair<int32_t, std::string>{1, "ab "}));
    EXPECT_EQ(calls[2], (std::pair<int32_t, std::string>{2, "cd"}));
    EXPECT_TRUE(CellsHave(img, 0, 3, 5, Canvas::clRed));
    EXPECT_FALSE(CellsHave(img, 0, 0, 2, Canvas::clRed));
}

TEST_F(ViewerTest, ShiftRightTwiceSelectsTwoCharacters)
{
    C->SetText("abcdef");
    C->setFocus();
    int changes = 0;
    C->OnChangeSelection = [&](TRMTextViewer*) { ++changes; };
    Key(Qt::Key_Right, Qt::ShiftModifier, 2);
    EXPECT_EQ(C->Selection().GetBounds(), (RMSelctn::TBounds{0, 0, 2, 0}));
    EXPECT_EQ(changes, 4) << "Shift's own key-down extends too";
    Key(Qt::Key_Right);
    EXPECT_FALSE(C->HasSelection());
    EXPECT_EQ(C->CaretCol(), 3);
}

TEST_F(ViewerTest, EndThenDownWithFixedAndProportionalFonts)
{
    C->SetText("abcdef\r\nab");
    C->setFocus();
    Key(Qt::Key_End);
    Key(Qt::Key_Down);
    EXPECT_EQ(C->CaretLine(), 1);
    EXPECT_EQ(C->CaretCol(), 6) << "fixed pitch keeps the column past the end";

    C->SetFont(CodeTest::ArialFont());
    ASSERT_FALSE(C->FixedPitch());
    C->SetText("abcdef\r\nab");
    Key(Qt::Key_End);
    Key(Qt::Key_Down);
    EXPECT_EQ(C->CaretLine(), 1);
    EXPECT_EQ(C->CaretCol(), 2);
}

TEST_F(ViewerTest, CaretMovesByKeys)
{
    C->SetText("alpha  beta gamma\r\nx\r\ny\r\nz");
    C->setFocus();
    struct TRow {
        const char* Name;
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        int32_t Line, Col, Top;
    };
    const std::vector<TRow> rows = {
        {"word right", Qt::Key_Right, Qt::ControlModifier, 0, 7, 0},
        {"word right again", Qt::Key_Right, Qt::ControlModifier, 0, 12, 0},
        {"word right to the end", Qt::Key_Right, Qt::ControlModifier, 0, 17, 0},
        {"word left", Qt::Key_Left, Qt::ControlModifier, 0, 12, 0},
        {"word left over spaces", Qt::Key_Left, Qt::ControlModifier, 0, 7, 0},
        {"word left to the first word", Qt::Key_Left, Qt::ControlModifier, 0, 0, 0},
        {"word left at the start stays", Qt::Key_Left, Qt::ControlModifier, 0, 0, 0},
        {"ctrl+end: last line at the top", Qt::Key_End, Qt::ControlModifier, 3, 0, 3},
        {"up scrolls the view up", Qt::Key_Up, Qt::NoModifier, 2, 0, 2},
        {"ctrl+home", Qt::Key_Home, Qt::ControlModifier, 0, 0, 0},
        {"end", Qt::Key_End, Qt::NoModifier, 0, 17, 0},
        {"home", Qt::Key_Home, Qt::NoModifier, 0, 0, 0},
        {"left at column 0 stays", Qt::Key_Left, Qt::NoModifier, 0, 0, 0},
        {"up at line 0 stays", Qt::Key_Up, Qt::NoModifier, 0, 0, 0},
        {"ctrl+page down", Qt::Key_PageDown, Qt::ControlModifier, 3, 0, 3},
        {"ctrl+page up", Qt::Key_PageUp, Qt::ControlModifier, 0, 0, 0},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        Key(row.Key, row.Mods);
        EXPECT_EQ(C->CaretLine(), row.Line);
        EXPECT_EQ(C->CaretCol(), row.Col);
        EXPECT_EQ(C->TopLine(), row.Top);
    }
}

TEST_F(ViewerTest, PageKeys)
{
    C->SetText("a\r\nb\r\nc");
    C->setFocus();
    Key(Qt::Key_PageDown);
    EXPECT_EQ(C->TopLine(), 2) << "a text shorter than a page puts its last line at the top";
    EXPECT_EQ(C->CaretLine(), 2);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(C->TopLine(), 0);

    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "line\r\n";
    C->SetText(text.c_str());
    int32_t page = C->ClientHeight() / LH;
    Key(Qt::Key_PageDown);
    EXPECT_EQ(C->TopLine(), page);
    EXPECT_EQ(C->CaretRow(), 0);
    Key(Qt::Key_Down, Qt::NoModifier, 3);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(C->TopLine(), page + 3 + page);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(C->TopLine(), page + 3);
}

TEST_F(ViewerTest, DownScrollsAtTheBottomOfTheView)
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "l" + std::to_string(i) + "\r\n";
    C->SetText(text.c_str());
    C->setFocus();
    for (int i = 0; i < 30; ++i) {
        Key(Qt::Key_Down);
        ASSERT_EQ(C->CaretLine(), i + 1);
        ASSERT_LT((C->CaretRow() + 1) * LH, C->ClientHeight()) << "the caret row stays fully shown";
    }
    EXPECT_GT(C->TopLine(), 0);
}

TEST_F(ViewerTest, MousePressesPlaceTheCaret)
{
    C->SetText("abc def\r\nghi\r\njkl");
    // In the gutter: column 0 of the pressed row.
    QTest::mouseClick(C.get(), Qt::LeftButton, {}, QPoint(5, LH + LH / 2));
    EXPECT_EQ(C->CaretLine(), 1);
    EXPECT_EQ(C->CaretCol(), 0);
    EXPECT_TRUE(C->hasFocus());
    Click(0, 5);
    EXPECT_EQ(C->CaretLine(), 0);
    EXPECT_EQ(C->CaretCol(), 5);
    EXPECT_EQ(C->Selection().GetBounds(), (RMSelctn::TBounds{0, 5, 5, 0})) << "a press starts a selection";
    // Below the last line: the last line.
    Click(9, 1);
    EXPECT_EQ(C->CaretLine(), 2);
    // Past the end of a line with a fixed-pitch font.
    Click(1, 10);
    EXPECT_EQ(C->CaretCol(), 10);
}

TEST_F(ViewerTest, ProportionalFontPressFindsTheCharacter)
{
    C->SetFont(CodeTest::ArialFont());
    C->SetText("WWiiWW");
    Canvas::TFont f = CodeTest::ArialFont();
    int32_t w = CodeTest::CharWidth(f, "W");
    int32_t i = CodeTest::CharWidth(f, "i");
    struct TRow {
        int32_t X;
        int32_t Col;
    };
    // Columns by the prefix that fits before the point.
    for (const TRow& row : std::vector<TRow>{
             {0, 0}, {w - 1, 0}, {w, 1}, {2 * w + i, 3}, {2 * w + 2 * i + w + 1, 5}, {4 * w + 2 * i + 50, 6}}) {
        SCOPED_TRACE(row.X);
        QTest::mouseClick(C.get(), Qt::LeftButton, {}, QPoint(C->VertPanelWidth() + row.X, 3));
        EXPECT_EQ(C->CaretCol(), row.Col);
    }
}

TEST_F(ViewerTest, DoubleClicks)
{
    C->SetText("if  level then\r\n\r\nx");
    std::vector<int32_t> gutter;
    C->OnVertPanelDblClk = [&](TRMTextViewer*, int32_t line) { gutter.push_back(line); };
    QTest::mouseDClick(C.get(), Qt::LeftButton, {}, Cell(0, 5));
    EXPECT_EQ(C->Selection().GetBounds(), (RMSelctn::TBounds{0, 4, 10, 0})) << "the piece with its space";
    EXPECT_EQ(C->CaretCol(), 10);
    QTest::mouseDClick(C.get(), Qt::LeftButton, {}, Cell(1, 3));
    EXPECT_EQ(C->CaretCol(), 0) << "an empty line";
    QTest::mouseDClick(C.get(), Qt::LeftButton, {}, QPoint(4, 2 * LH + 2));
    EXPECT_EQ(gutter, std::vector<int32_t>{2});
}

TEST_F(ViewerTest, MouseSelectionFollowsTheTimer)
{
    C->SetText("abcdefgh\r\nijklmnop");
    QTest::mousePress(C.get(), Qt::LeftButton, {}, Cell(0, 1));
    EXPECT_TRUE(C->MouseSelecting());
    QTest::mouseMove(C.get(), Cell(1, 4));
    EXPECT_TRUE(QTest::qWaitFor([&] { return C->Selection().CaretLine() == 1; }, 2000));
    QTest::mouseRelease(C.get(), Qt::LeftButton, {}, Cell(1, 4));
    EXPECT_FALSE(C->MouseSelecting());
    EXPECT_EQ(C->Selection().GetBounds(), (RMSelctn::TBounds{0, 1, 4, 1}));
}

TEST_F(ViewerTest, WheelAndScrollBars)
{
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += "r" + std::to_string(i) + "\r\n";
    C->SetText(text.c_str());
    QPoint at = Cell(1, 1);
    QWheelEvent down(at, C->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                     false);
    QApplication::sendEvent(C.get(), &down);
    EXPECT_EQ(C->CaretLine(), 1);

    C->VertScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(C->ViewTop(), 1);
    EXPECT_EQ(C->TopLine(), 0) << "the bar moves the view, not the caret";
    C->VertScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(C->ViewTop(), 50);
    C->VScroll(TScrollCode::PageUp);
    EXPECT_EQ(C->ViewTop(), 50 - C->ClientHeight() / LH);
    // A press in the moved view takes that view.
    Click(0, 0);
    EXPECT_EQ(C->ViewTop(), -1);
    EXPECT_EQ(C->CaretLine(), 50 - C->ClientHeight() / LH);

    C->HScrollBy(TScrollCode::LineDown);
    EXPECT_EQ(C->HScroll(), W);
    C->HScrollBy(TScrollCode::LineUp);
    EXPECT_EQ(C->HScroll(), 0);
    C->HScrollBy(TScrollCode::LineUp);
    EXPECT_EQ(C->HScroll(), -1);
    Key(Qt::Key_End);
    C->HScrollBy(TScrollCode::LineUp);
    EXPECT_EQ(C->CaretCol(), 2) << "without a horizontal offset line left moves the caret";
}

TEST_F(ViewerTest, CtrlInsertCopies)
{
    C->SetText("hello world");
    C->setFocus();
    Key(Qt::Key_Right, Qt::ShiftModifier, 5);
    QApplication::clipboard()->setText("x");
    Key(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "hello");
    Key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(C->Text(), "hello world") << "the viewer does not paste";
}

TEST_F(ViewerTest, FocusEvents)
{
    QWidget other;
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    int activated = 0, deactivated = 0;
    C->OnActivate = [&](TRMTextViewer*) { ++activated; };
    C->OnDeactivate = [&](TRMTextViewer*) { ++deactivated; };
    C->activateWindow();
    C->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return activated == 1; }, 2000));
    other.activateWindow();
    other.setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return deactivated == 1; }, 2000));
}
