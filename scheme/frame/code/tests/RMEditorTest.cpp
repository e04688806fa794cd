/*
 * Drives a line editor with mouse and key events and reads back its lines, caret, selection, undo
 * records and the clipboard. Most tests load text with SetText, click a cell to place the caret
 * and then send keys, so they depend on the fixture's fixed-pitch font to turn a row and column
 * into a pixel. The clipboard is shared by the whole process, so a test that pastes first fills
 * it, either directly or by a cut. Dragging is checked by pressing inside a selection and
 * releasing elsewhere, and the dialog test builds its own window to see which keys the editor
 * keeps for itself.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "scheme/frame/code/RMEditor.h"
#include "scheme/frame/code/tests/CodeFixture.h"

using namespace RMEditor;
using EditorTest = CodeTest::TCodeFixture<TRMLineEditor>;

namespace {

std::vector<std::string> LinesOf(const TRMLineEditor& e)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < e.Lines().Count; ++i)
        out.push_back(e.GetLine(i));
    return out;
}

// Kinds of the undo records, oldest first. In the undo test below 0 comes from caret movement, 1
// from typed characters, 2 from a deleted selection, 3 from Enter and 4 from InsertText.
std::vector<int> KindsOf(const TRMLineEditor& e)
{
    std::vector<int> out;
    for (int32_t i = 0; i < e.UndoList().Count; ++i)
        out.push_back(e.UndoList().Info(i)->Kind);
    return out;
}

}  // namespace

TEST_F(EditorTest, NewEditor)
{
    // A separate editor is used here because the fixture's one has already been sized, given a
    // font and shown.
    TRMLineEditor e;
    EXPECT_FALSE(e.ReadOnly());
    EXPECT_FALSE(e.Modified());
    EXPECT_FALSE(e.Dragging());
    EXPECT_EQ(e.UndoList().Count, 0);
    EXPECT_EQ(e.UndoList().Limit(), -1);
}

TEST_F(EditorTest, TypingTable)
{
    // With Text set, the step is sent as one key event carrying these characters; otherwise the
    // key is clicked and Text stays null.
    struct TStep {
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        const char* Text;  // typed characters instead of a key when set
    };
    struct TRow {
        const char* Name;
        const char* Start;
        int32_t Row, Col;  // clicked before the keys
        std::vector<TStep> Steps;
        std::vector<std::string> Lines;
        int32_t CaretLine, CaretCol;
    };
    // Columns may lie past the end of the text, and the keys treat that differently. On "ab",
    // typing and Delete first fill the gap with spaces, so Delete at column 4 gives "ab" plus two
    // spaces plus "cd". Backspace at column 5 only moves the caret back to column 2, and Enter at
    // column 6 adds an empty line without padding the first.
    const std::vector<TRow> rows = {
        {"x at column 5 of an empty line", "", 0, 5, {{Qt::Key_X, {}, "x"}}, {"     x"}, 0, 6},
        {"Enter splits the line", "abcdef", 0, 3, {{Qt::Key_Return, {}, nullptr}}, {"abc", "def"}, 1, 0},
        {"Enter past the end adds an empty line", "ab", 0, 6, {{Qt::Key_Return, {}, nullptr}}, {"ab", ""}, 1, 0},
        {"Backspace at column 0 joins with the line above",
         "ab\r\ncd\r\nef",
         2,
         0,
         {{Qt::Key_Backspace, {}, nullptr}},
         {"ab", "cdef"},
         1,
         2},
        {"Backspace inside the line", "abc", 0, 2, {{Qt::Key_Backspace, {}, nullptr}}, {"ac"}, 0, 1},
        {"Backspace past the end goes to the end", "ab", 0, 5, {{Qt::Key_Backspace, {}, nullptr}}, {"ab"}, 0, 2},
        {"Backspace at the start of the text", "ab", 0, 0, {{Qt::Key_Backspace, {}, nullptr}}, {"ab"}, 0, 0},
        {"Tab inserts eight spaces", "ab", 0, 1, {{Qt::Key_Tab, {}, nullptr}}, {"a        b"}, 0, 9},
        {"Delete inside the line", "abc", 0, 1, {{Qt::Key_Delete, {}, nullptr}}, {"ac"}, 0, 1},
        {"Delete at the end joins the next line", "ab\r\ncd", 0, 2, {{Qt::Key_Delete, {}, nullptr}}, {"abcd"}, 0, 2},
        {"Delete past the end pads, then joins", "ab\r\ncd", 0, 4, {{Qt::Key_Delete, {}, nullptr}}, {"ab  cd"}, 0, 4},
        {"Shift+Delete does nothing", "abc", 0, 1, {{Qt::Key_Delete, Qt::ShiftModifier, nullptr}}, {"abc"}, 0, 1},
        {"Cyrillic letters", "", 0, 0, {{Qt::Key_unknown, {}, "жЖ"}}, {"жЖ"}, 0, 2},
        {"characters outside the code page are skipped", "", 0, 0, {{Qt::Key_unknown, {}, "a\u4e2db"}}, {"ab"}, 0, 2},
        {"Escape types nothing", "ab", 0, 1, {{Qt::Key_Escape, {}, nullptr}}, {"ab"}, 0, 1},
        {"Ctrl held types nothing", "ab", 0, 1, {{Qt::Key_Q, Qt::ControlModifier, "q"}}, {"ab"}, 0, 1},
        {"typing replaces a selection",
         "abcdef",
         0,
         1,
         {{Qt::Key_Right, Qt::ShiftModifier, nullptr},
          {Qt::Key_Right, Qt::ShiftModifier, nullptr},
          {Qt::Key_Z, Qt::ShiftModifier, "Z"}},
         {"aZdef"},
         0,
         2},
        {"Backspace removes exactly the selection",
         "abcdef",
         0,
         4,
         {{Qt::Key_Left, Qt::ShiftModifier, nullptr},
          {Qt::Key_Left, Qt::ShiftModifier, nullptr},
          {Qt::Key_Left, Qt::ShiftModifier, nullptr},
          {Qt::Key_Backspace, {}, nullptr}},
         {"aef"},
         0,
         1},
        {"Delete removes a selection over lines",
         "abc\r\ndef",
         0,
         1,
         {{Qt::Key_Down, Qt::ShiftModifier, nullptr}, {Qt::Key_Delete, {}, nullptr}},
         {"aef"},
         0,
         1},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // One editor serves all rows, so loading the text and clicking must together remove what
        // the previous row left: its lines, caret and selection.
        C->SetText(row.Start);
        Click(row.Row, row.Col);
        for (const TStep& s : row.Steps) {
            if (s.Text) {
                // A key event carrying the characters it typed, as a keyboard layout gives them.
                QKeyEvent press(QEvent::KeyPress, s.Key, s.Mods, QString::fromUtf8(s.Text));
                // keyClick derives the text from the key code, so it could not deliver Cyrillic
                // letters or several characters in one event.
                QApplication::sendEvent(C.get(), &press);
            } else {
                QTest::keyClick(C.get(), s.Key, s.Mods);
            }
        }
        // For the backward selection row the caret goes from column 4 to 1 with "bcd" selected.
        // Backspace then removes these three characters and nothing more, leaving "aef" with the
        // caret at 1.
        EXPECT_EQ(LinesOf(*C), row.Lines);
        EXPECT_EQ(C->CaretLine(), row.CaretLine);
        EXPECT_EQ(C->CaretCol(), row.CaretCol);
    }
}

TEST_F(EditorTest, EditsSetTheModifiedMark)
{
    int changes = 0;
    // The handler runs once for each typed character. Loading text and moving the caret do not
    // call it, so "xy" makes the count exactly 2.
    C->OnChange = [&](TRMLineEditor*) { ++changes; };
    C->SetText("ab");
    EXPECT_FALSE(C->Modified());
    Key(Qt::Key_Right);
    EXPECT_FALSE(C->Modified()) << "moving the caret is no edit";
    QTest::keyClicks(C.get(), "xy");
    EXPECT_TRUE(C->Modified());
    EXPECT_EQ(changes, 2);
    // SetText does not reset the mark, so code that loads a new document into a used editor cannot
    // take Modified as a statement about that document.
    C->SetText("new");
    EXPECT_TRUE(C->Modified()) << "nothing in the editor clears it";
}

TEST_F(EditorTest, FullLinesLoseNothing)
{
    // 255 characters is the most a line holds. Joining it with "ab" would need 257, so the join is
    // refused as a whole instead of being cut.
    std::string full(255, 'f');
    C->SetText((full + "\r\nab").c_str());
    Click(0, 10);
    QTest::keyClicks(C.get(), "x");
    EXPECT_EQ(C->GetLine(0), full) << "a full line takes no more characters";
    Key(Qt::Key_End);
    Key(Qt::Key_Delete);
    EXPECT_EQ(C->Lines().Count, 2) << "joining would cut characters off";
    // The same join is now tried from below, with Backspace at the start of the second line.
    Key(Qt::Key_Down);
    Key(Qt::Key_Home);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(C->Lines().Count, 2);
    EXPECT_EQ(C->GetLine(1), "ab");
}

TEST_F(EditorTest, PasteInsertsAndSelects)
{
    // A lone LF in the clipboard breaks the line just as CR LF does, although SetText on the line
    // list would keep it inside the line.
    for (const char* clip : {"a\r\nb", "a\nb"}) {
        SCOPED_TRACE(clip);
        C->SetText("xyz");
        Click(0, 2);
        QApplication::clipboard()->setText(QString::fromUtf8(clip));
        Key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(LinesOf(*C), (std::vector<std::string>{"xya", "bz"}));
        EXPECT_EQ(C->Selection().GetBounds(), (RMSelctn::TBounds{0, 2, 1, 1}));
        EXPECT_EQ(C->CaretLine(), 1);
        EXPECT_EQ(C->CaretCol(), 1);
        EXPECT_TRUE(C->Modified());
    }
    // The text already selected stays: the pasted text goes in at the caret.
    C->SetText("abcd");
    Click(0, 1);
    // This selects "bc" and leaves the caret at column 3, so "Q" lands between "c" and "d". Typing
    // a character here would have replaced the selection instead.
    Key(Qt::Key_Right, Qt::ShiftModifier, 2);
    QApplication::clipboard()->setText("Q");
    Key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(C->GetLine(0), "abcQd");
}

TEST_F(EditorTest, CutAndCopy)
{
    C->SetText("hello world");
    Click(0, 0);
    Key(Qt::Key_Right, Qt::ShiftModifier, 5);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "hello");
    EXPECT_EQ(C->GetLine(0), "hello world");
    EXPECT_FALSE(C->Modified());
    // The copy left the selection in place, so the cut works on the same five characters.
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(C->GetLine(0), " world");
    EXPECT_EQ(C->CaretCol(), 0);
    EXPECT_FALSE(C->HasSelection());
    EXPECT_TRUE(C->Modified());
    // Ctrl+Delete cuts too; round trip through the clipboard.
    Key(Qt::Key_Right, Qt::ShiftModifier, 6);
    // The cut takes all six remaining characters, so the line stays but is empty, and the paste
    // restores it from the clipboard.
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(C->GetLine(0), "");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), " world");
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(C->GetLine(0), " world");
}

TEST_F(EditorTest, ReadOnlyChangesNothing)
{
    // Read-only stops edits by the user only: the SetText after it still loads the text.
    C->SetReadOnly(true);
    C->SetText("abc");
    Click(0, 0);
    Key(Qt::Key_Right, Qt::ShiftModifier, 2);
    QApplication::clipboard()->setText("zz");
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(C->GetLine(0), "abc");
    // The refused paste left "ab" selected. The cut copies it over the "zz" in the clipboard but
    // does not remove it from the line.
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "ab") << "cut still copies";
    EXPECT_EQ(C->GetLine(0), "abc");
    QTest::keyClicks(C.get(), "q");
    Key(Qt::Key_Delete);
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Return);
    EXPECT_EQ(LinesOf(*C), std::vector<std::string>{"abc"});
    EXPECT_FALSE(C->Modified());
}

TEST_F(EditorTest, DragMovesTheSelection)
{
    C->SetText("ab cd");
    Click(0, 0);
    Key(Qt::Key_Right, Qt::ShiftModifier, 2);
    // Column 1 lies inside the selected columns 0 to 2, so the press starts a drag instead of
    // placing the caret and dropping the selection.
    QTest::mousePress(C.get(), Qt::LeftButton, {}, Cell(0, 1));
    EXPECT_TRUE(C->Dragging());
    EXPECT_EQ(C->Selection().GetBounds(), (RMSelctn::TBounds{0, 0, 2, 0})) << "the press keeps the selection";
    QTest::mouseMove(C.get(), Cell(0, 5));
    QTest::mouseRelease(C.get(), Qt::LeftButton, {}, Cell(0, 5));
    EXPECT_FALSE(C->Dragging());
    // Taking "ab" out moves everything behind it two columns left, so the drop column 5 becomes 3.
    // The text goes in there, and the caret stays at its start.
    EXPECT_EQ(C->GetLine(0), " cdab");
    EXPECT_EQ(C->CaretCol(), 3);
    EXPECT_FALSE(C->HasSelection());
    EXPECT_TRUE(C->Modified());
    // A lock left over from the drag would keep later selections from starting or growing.
    EXPECT_FALSE(C->Selection().Locked());
}

TEST_F(EditorTest, DragOverLines)
{
    // AR and AC are the anchor of the selection, ER and EC its other end.
    struct TRow {
        const char* Name;
        const char* Start;
        int32_t AR, AC, ER, EC;  // selection by click and Shift+click steps
        int32_t DropRow, DropCol;
        std::vector<std::string> Lines;
    };
    const std::vector<TRow> rows = {
        {"down to a later line", "abc\r\ndef\r\nghi", 0, 1, 0, 3, 2, 1, {"a", "def", "gbchi"}},
        {"lines up to an earlier line", "abc\r\ndef\r\nghi", 1, 1, 2, 1, 0, 1, {"aef", "gbc", "dhi"}},
        {"behind the selection on its last line", "abc\r\ndef", 0, 1, 1, 1, 1, 3, {"aefbc", "d"}},
        {"dropped inside: nothing moves", "abc\r\ndef", 0, 1, 1, 1, 0, 2, {"abc", "def"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        C->SetText(row.Start);
        Click(row.AR, row.AC);
        // Shift+Down brings the caret to the end row, and the two loops after it then step left or
        // right to the end column. The anchor stays where the click put it.
        for (int r = row.AR; r < row.ER; ++r)
            Key(Qt::Key_Down, Qt::ShiftModifier);
        while (C->CaretCol() < row.EC)
            Key(Qt::Key_Right, Qt::ShiftModifier);
        while (C->CaretCol() > row.EC)
            Key(Qt::Key_Left, Qt::ShiftModifier);
        // The press is on the anchor itself, which counts as part of the selection because both
        // ends do.
        QTest::mousePress(C.get(), Qt::LeftButton, {}, Cell(row.AR, row.AC));
        ASSERT_TRUE(C->Dragging());
        // No mouse move is sent before the release, so the drop position has to come from the
        // release event.
        QTest::mouseRelease(C.get(), Qt::LeftButton, {}, Cell(row.DropRow, row.DropCol));
        std::string joined;
        for (size_t i = 0; i < row.Lines.size(); ++i)
            joined += (i ? "\n" : "") + row.Lines[i];
        std::string got;
        for (int32_t i = 0; i < C->Lines().Count; ++i)
            got += (i ? "\n" : "") + C->GetLine(i);
        EXPECT_EQ(got, joined);
    }
}

TEST_F(EditorTest, UndoLogKeepsOneRecordPerRunOfAKind)
{
    std::vector<bool> counts;
    C->OnChangeUndoCount = [&](TRMLineEditor*, bool flag) { counts.push_back(flag); };
    C->SetText("abc");
    // Focus is set without a click and the caret is still at column 0, so typing makes the first
    // record.
    C->setFocus();
    QTest::keyClicks(C.get(), "xy");
    // Both characters share one record, because a new one is made only when the kind changes. The
    // same holds for the two arrow keys and the two Enter presses below.
    EXPECT_EQ(KindsOf(*C), (std::vector<int>{1}));
    EXPECT_EQ(counts, std::vector<bool>{true});
    Key(Qt::Key_Right);
    Key(Qt::Key_Left);
    Key(Qt::Key_Return);
    Key(Qt::Key_Return);
    EXPECT_EQ(KindsOf(*C), (std::vector<int>{1, 0, 3}));
    // A deleted selection keeps its text, and the view and line as they were.
    Key(Qt::Key_Up);
    Key(Qt::Key_Up);
    Key(Qt::Key_Home);
    Key(Qt::Key_Right, Qt::ShiftModifier, 2);
    QTest::keyClicks(C.get(), "z");
    // Up, Up, Home and the selecting keys are all caret movement and make one record. Typing over
    // the selection then makes two, the deletion first and the character after it.
    ASSERT_EQ(KindsOf(*C), (std::vector<int>{1, 0, 3, 0, 2, 1}));
    const EditUndo::TRMEditUndoInfo* del = C->UndoList().Info(4);
    EXPECT_EQ(del->Text, "xy");
    EXPECT_EQ(del->Line, "xy");
    EXPECT_EQ(del->CaretCol, 2);
    EXPECT_EQ(del->SelStartLine, 0);
    EXPECT_EQ(del->SelStartCol, 0);
    EXPECT_EQ(del->SelEndLine, 0);
    EXPECT_EQ(del->SelEndCol, 2);
    // The record holds the state before the first character of its run: the line without "xy", the
    // caret at column 0 and -1 for no selection.
    const EditUndo::TRMEditUndoInfo* typed = C->UndoList().Info(0);
    EXPECT_EQ(typed->Line, "abc");
    EXPECT_EQ(typed->CaretCol, 0);
    EXPECT_EQ(typed->SelStartLine, -1);
    C->InsertText("name", false, true);
    EXPECT_EQ(KindsOf(*C).back(), 4);
    EXPECT_EQ(counts, std::vector<bool>{true}) << "only the first record is announced";
}

TEST_F(EditorTest, InsertText)
{
    C->SetText("IF  THEN");
    Click(0, 3);
    C->InsertText(nullptr, false, true);
    C->InsertText("", false, true);
    EXPECT_EQ(C->GetLine(0), "IF  THEN");
    C->InsertText("LEVEL", false, true);
    EXPECT_EQ(C->GetLine(0), "IF LEVEL THEN");
    // The five characters go in at column 3 between the two spaces, so they are selected from 3 to
    // 8 and the caret stands behind them.
    EXPECT_EQ(C->Selection().GetBounds(), (RMSelctn::TBounds{0, 3, 8, 0}));
    EXPECT_EQ(C->CaretCol(), 8);
    // Here the second argument is set and the text still goes in at the caret, but the caret stays
    // in front of it.
    C->InsertText("ж", true, false);
    EXPECT_EQ(C->GetLine(0), "IF LEVELж THEN");
    EXPECT_EQ(C->CaretCol(), 8) << "keep-caret leaves the caret";

    // An end position below the lines shown brings it into view.
    std::string many;
    for (int i = 0; i < 40; ++i)
        many += "n\r\n";
    C->SetText("");
    C->InsertText(many.c_str(), false, false);
    EXPECT_EQ(C->CaretLine(), 40);
    EXPECT_EQ(C->TopLine(), 40 - C->VisibleLines() / 2);
}

TEST_F(EditorTest, GetTextDropsTrailingSpaces)
{
    C->SetText("a  \r\nb");
    // The size still follows the rule of the line list: 1+2 for "a", 1+2 for "b" and one closing
    // byte.
    EXPECT_EQ(C->GetTextSize(), 7);
    char buf[7];
    ASSERT_TRUE(C->GetText(buf, 7));
    EXPECT_STREQ(buf, "a\r\nb");
    // UTF-8 sizes: two bytes for the Cyrillic letter.
    C->SetText("ж");
    // Two bytes for the letter, two for the line break and one to end the text.
    EXPECT_EQ(C->GetTextSize(), 5);
    char small[2];
    // Two bytes would hold the letter but not the closing zero, so the call fails.
    EXPECT_FALSE(C->GetText(small, 2));
    EXPECT_FALSE(C->GetText(nullptr, 10));
}

TEST_F(EditorTest, EnterAndTabStayInTheEditorOnADialog)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    // Adding the editor and the button to the layout makes the dialog their parent, so they are
    // deleted with it and must not be deleted here.
    auto* editor = new TRMLineEditor;
    auto* ok = new QPushButton("OK");
    // On a dialog Enter normally presses the default button, which would accept and close it here,
    // and Tab would move the focus to that button. The editor has to take both keys before the
    // dialog sees them.
    ok->setDefault(true);
    layout->addWidget(editor);
    layout->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    editor->SetText("ab");
    editor->setFocus();
    // The caret is placed by key, since this editor does not have the fixture's font and Cell
    // would not fit it.
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_EQ(editor->Lines().Count, 2);
    // Enter made this line and Tab filled it with its eight spaces.
    EXPECT_EQ(editor->GetLine(1), "        ");
}
