/*
 * Turns key presses, clipboard commands and mouse drags into changes of the line list that the
 * base viewer holds and draws. A key press lets the base KeyDown move the caret first; then
 * TypeChar or DeleteAtCaret edits the text and UpdateCaret brings the view into agreement. Blocks
 * of text go in through InsertBytes and selections come out through DeleteSelectionEdit, which
 * needs the selection unlocked. LogUndo stores the line, caret and selection as they stand at the
 * call, so it runs ahead of the change it records. Text is edited as code page 1251, one byte to a
 * column.
 */
#include "scheme/frame/code/RMEditor.h"

#include <algorithm>
#include <cstring>

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

#include "platform/text/Cp1251.h"

namespace RMEditor {

using RMViewer::TCaretMove;

namespace {

// Other programs here end clipboard lines with LF alone; the editor's lines end at CR LF.
QString ToCrLf(QString text)
{
    // CR LF is folded to LF first; otherwise the second replace would turn an existing CR LF into
    // CR CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar('\n'), QStringLiteral("\r\n"));
    return text;
}

}  // namespace

TRMLineEditor::TRMLineEditor(QWidget* parent) : RMViewer::TRMTextViewer(parent)
{
    // Lifts read-only; while that is set, Paste, typing and the start of a drag do nothing.
    SetReadOnly(false);
}

TRMLineEditor::~TRMLineEditor() = default;

void TRMLineEditor::SetModified()
{
    // The flag is set before the handler runs, so a handler that asks Modified() gets true.
    FModified = true;
    if (OnChange)
        OnChange(this);
}

void TRMLineEditor::LogUndo(EditUndo::TUndoKind kind, const std::string& text)
{
    EditUndo::TRMEditUndoInfo info;
    info.Kind = kind;
    info.TopLine = FTopLine;
    info.CaretCol = FCaretCol;
    info.CaretRow = FCaretRow;
    RMSelctn::TBounds b = FSelection.GetBounds();
    info.SelStartLine = b.StartLine;
    info.SelStartCol = b.StartCol;
    info.SelEndLine = b.EndLine;
    info.SelEndCol = b.EndCol;
    info.SavedView = FSelection.GetSavedView();
    info.Line = FLines.Line(CaretLine());
    info.Text = text;
    // Count is read after Log has taken the record, so one means the list has just gained its only
    // record.
    if (FUndo.Log(info) && FUndo.Count == 1 && OnChangeUndoCount)
        OnChangeUndoCount(this, true);
}

// ---- text in and out --------------------------------------------------------------------------

int32_t TRMLineEditor::GetTextSize() const
{
    // Passes the same flag as GetText, so the size reported here fits the text written there.
    return FLines.GetTextSize(true);
}

bool TRMLineEditor::GetText(char* buffer, int32_t size) const
{
    return FLines.GetText(buffer, size, true);
}

void TRMLineEditor::InsertText(const char* text, bool keepCaret, bool select)
{
    if (text == nullptr || *text == 0)
        return;
    InsertBytes(Cp1251::FromUtf8(text), keepCaret, select);
}

// Puts the lines in at the caret; endLine and endColumn start there and are read back from
// InsertLines as the end of the new text. That end serves both the selection and the caret.
void TRMLineEditor::InsertBytes(const std::string& cp1251, bool keepCaret, bool select)
{
    if (cp1251.empty())
        return;
    EdtLists::TRMStringsList inserted;
    inserted.SetText(cp1251.c_str());
    int32_t line = CaretLine();
    int32_t column = FCaretCol;
    if (select)
        LogUndo(EditUndo::ukInsertText);
    int32_t endLine = line;
    int32_t endColumn = column;
    if (!FLines.InsertLines(line, column, endLine, endColumn, inserted))
        return;
    if (select) {
        FSelection.StartSelection(line, column, CurrentView());
        FSelection.ExtendTo(endLine, endColumn);
        FireChangeSelection();
    }
    if (!keepCaret) {
        if (endLine < FTopLine || endLine >= FTopLine + FVisibleLines)
            FTopLine = endLine < FVisibleLines ? 0 : endLine - FVisibleLines / 2;
        FCaretRow = endLine - FTopLine;
        FCaretCol = endColumn;
    }
    UpdateCaret();
    update();
}

// ---- commands ---------------------------------------------------------------------------------

void TRMLineEditor::Cut()
{
    // Copying comes before the read-only check, so a read-only editor still fills the clipboard.
    Copy();
    if (ReadOnly())
        return;
    DeleteSelectionEdit();
    SetModified();
}

void TRMLineEditor::Paste()
{
    if (ReadOnly())
        return;
    QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    // The line list cuts at CR LF, so lone LF breaks are converted before the text goes in.
    InsertBytes(Cp1251::FromUtf8(ToCrLf(text).toStdString()), false, true);
    SetModified();
    update();
}

bool TRMLineEditor::DeleteSelectionEdit()
{
    if (ReadOnly() || !FSelection.HasSelection() || FSelection.Locked())
        return false;
    // The record takes the selected text, and bounds and view are copied next, because
    // DeleteSelection clears all three.
    LogUndo(EditUndo::ukDeleteSelection, FSelection.SelectedText(&FLines));
    RMSelctn::TBounds b = FSelection.GetBounds();
    RMSelctn::TViewPos view = FSelection.GetSavedView();
    FSelection.DeleteSelection(&FLines);
    if (view.TopLine < FTopLine)
        FTopLine = view.TopLine;
    // Ends free scrolling by the bars, so the view is again placed by the caret.
    FViewTop = FHScroll = -1;
    PlaceCaretAt(b.StartLine, b.StartCol);
    update();
    FireChangeSelection();
    return true;
}

// ---- typing -----------------------------------------------------------------------------------

void TRMLineEditor::TypeChar(unsigned char c)
{
    SetModified();
    switch (c) {
    case '\b':
        Backspace();
        return;
    case '\r':
        Enter();
        return;
    case '\t':
        // A tab replaces the selection with eight spaces. Each goes through TypeChar, so each has
        // its own undo record and change event.
        DeleteSelectionEdit();
        for (int i = 0; i < 8; ++i)
            TypeChar(' ');
        return;
    default:
        break;
    }
    DeleteSelectionEdit();
    LogUndo(EditUndo::ukTyping);
    int32_t line = CaretLine();
    std::string text = FLines.Line(line);
    // The caret may stand past the end of the line in a fixed-pitch font. Typing x at column 5 of
    // "ab" first pads with three spaces, so x lands at column 5.
    if (static_cast<int32_t>(text.size()) < FCaretCol)
        text.resize(static_cast<size_t>(FCaretCol), ' ');
    // A full line takes no more characters: inserting would push its last one out.
    if (static_cast<int32_t>(text.size()) >= EdtLists::kMaxLine)
        return;
    text.insert(static_cast<size_t>(FCaretCol), 1, static_cast<char>(c));
    FLines.SetLine(line, text);
    ++FCaretCol;
    UpdateCaret();
    update();
}

bool TRMLineEditor::DropEmptySelection()
{
    // True also when there is no selection at all: the caller may then act on a single character.
    if (!FSelection.HasSelection())
        return true;
    RMSelctn::TBounds b = FSelection.GetBounds();
    if (b.StartLine != b.EndLine || b.StartCol != b.EndCol)
        return false;
    FSelection.ClearSelection();
    FireChangeSelection();
    return true;
}

void TRMLineEditor::Backspace()
{
    if (!DropEmptySelection()) {
        DeleteSelectionEdit();
        return;
    }
    int32_t line = CaretLine();
    std::string text = FLines.Line(line);
    int32_t len = static_cast<int32_t>(text.size());
    // Past the end of the line the key only brings the caret back to the last character: in "abc"
    // it goes from column 7 to 3 and no text is removed.
    if (FCaretCol > len) {
        FCaretCol = len;
    } else if (FCaretCol > 0) {
        text.erase(static_cast<size_t>(FCaretCol - 1), 1);
        FLines.SetLine(line, text);
        --FCaretCol;
    } else if (line > 0) {
        // The length is taken before the join, as it is the column where the two lines meet and
        // where the caret must go.
        int32_t prevLen = FLines.LineLength(line - 1);
        if (!JoinWithNext(line - 1))
            return;
        // The caret goes up one line, by row if it can, else by scrolling. Row 0 with line above 0
        // means the top line is at least 1, so it can't turn negative.
        if (FCaretRow > 0)
            --FCaretRow;
        else
            --FTopLine;
        FCaretCol = prevLen;
    }
    UpdateCaret();
    update();
}

void TRMLineEditor::Enter()
{
    // Logged before the selection goes, so the record holds the line and selection as they were;
    // the deletion then logs its own record.
    LogUndo(EditUndo::ukLineBreak);
    DeleteSelectionEdit();
    int32_t line = CaretLine();
    std::string text = FLines.Line(line);
    // A caret past the end splits at the end, giving an empty new line. "abcd" with the caret at 2
    // becomes "ab" and "cd".
    size_t at = std::min<size_t>(text.size(), static_cast<size_t>(FCaretCol));
    FLines.SetLine(line, text.substr(0, at));
    FLines.InsertLine(line + 1, text.substr(at));
    FCaretCol = 0;
    // Must follow the insertion: MoveCaret stops at the last line, so on that line it would
    // otherwise stay put.
    MoveCaret(TCaretMove::Down);
    update();
}

bool TRMLineEditor::JoinWithNext(int32_t line)
{
    // The last line has nothing after it to join, so the call changes nothing there.
    if (line < 0 || line + 1 >= FLines.Count)
        return false;
    std::string joined = FLines.Line(line) + FLines.Line(line + 1);
    // Joining lines that together are too long would cut characters off the end.
    if (static_cast<int32_t>(joined.size()) > EdtLists::kMaxLine)
        return false;
    FLines.SetLine(line, joined);
    FLines.FreeAt(line + 1);
    UpdateScrollRanges();
    return true;
}

void TRMLineEditor::DeleteAtCaret()
{
    if (!DropEmptySelection()) {
        DeleteSelectionEdit();
        return;
    }
    int32_t line = CaretLine();
    std::string text = FLines.Line(line);
    // Padding up to the caret makes the next line join at the caret's column: "ab" with the caret
    // at 4 and "cd" below give "ab", two spaces, "cd".
    if (static_cast<int32_t>(text.size()) < FCaretCol) {
        text.resize(static_cast<size_t>(FCaretCol), ' ');
        FLines.SetLine(line, text);
    }
    if (static_cast<int32_t>(text.size()) == FCaretCol) {
        JoinWithNext(line);
    } else {
        text.erase(static_cast<size_t>(FCaretCol), 1);
        FLines.SetLine(line, text);
    }
    UpdateCaret();
    update();
}

void TRMLineEditor::keyPressEvent(QKeyEvent* e)
{
    int key = e->key();
    // Other modifier bits, such as the one for the numeric keypad, are masked out so that the
    // exact comparisons below still match.
    Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Recorded before KeyDown moves the caret, so the record keeps the position it left.
        LogUndo(EditUndo::ukCaretMove);
        break;
    default:
        break;
    }
    if (mods == Qt::ControlModifier) {
        if (key == Qt::Key_V) {
            Paste();
            return;
        }
        if (key == Qt::Key_C) {
            Copy();
            return;
        }
        if (key == Qt::Key_X) {
            Cut();
            return;
        }
    }
    // The base class handles movement, the Insert key and selecting with Shift. It must run before
    // the edit, which works at the caret it leaves.
    KeyDown(key, e->modifiers());
    if (!ReadOnly() && key == Qt::Key_Delete) {
        if (mods == Qt::NoModifier) {
            SetModified();
            DeleteAtCaret();
        } else if (mods == Qt::ControlModifier) {
            Cut();
        }
        return;
    }

    // The characters the key typed.
    if (ReadOnly() || (mods & (Qt::ControlModifier | Qt::AltModifier)))
        return;
    switch (key) {
    case Qt::Key_Backspace:
        TypeChar('\b');
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        TypeChar('\r');
        return;
    // Qt reports Shift+Tab as Backtab; both type a tab.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        TypeChar('\t');
        return;
    case Qt::Key_Escape:
        return;
    default:
        break;
    }
    // UCS-4 keeps a character beyond the 16-bit range in one piece. Control characters and those
    // for which FromUnicode gives no positive code are dropped.
    for (char32_t cp : e->text().toUcs4()) {
        if (cp < 32 || cp == 127)
            continue;
        int b = Cp1251::FromUnicode(cp);
        if (b > 0)
            TypeChar(static_cast<unsigned char>(b));
    }
}

// ---- dragging the selection -------------------------------------------------------------------

void TRMLineEditor::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint p, bool dbl)
{
    if (!ReadOnly() && button == Qt::LeftButton && !dbl && FSelection.HasSelection()) {
        // CaretFromPoint counts rows from FTopLine, so a view scrolled by the bar must become the
        // top line first.
        if (FViewTop >= 0) {
            FTopLine = FViewTop;
            FViewTop = -1;
        }
        CaretFromPoint(p.x(), p.y());
        if (FSelection.ContainsPos(CaretLine(), FCaretCol)) {
            FDragging = true;
            FSavedCursor = cursor();
            setCursor(Qt::DragMoveCursor);
            // The lock makes StartSelection in the base MouseDown and ExtendTo in its timer do
            // nothing. The caret can then follow the mouse while the selected text stays marked.
            FSelection.Lock();
        }
    }
    RMViewer::TRMTextViewer::MouseDown(button, modifiers, p, dbl);
}

void TRMLineEditor::MouseUp(Qt::MouseButton button, QPoint p)
{
    // The base call stops the selection timer first, so no later tick moves the caret away from
    // the drop point.
    RMViewer::TRMTextViewer::MouseUp(button, p);
    if (!FDragging || button != Qt::LeftButton)
        return;
    FDragging = false;
    setCursor(FSavedCursor);
    // Needed before DropSelection, because DeleteSelectionEdit refuses a locked selection.
    FSelection.Unlock();
    // The drop point is where the button went up, not where the last timer tick left the caret.
    if (p.x() >= 0 && p.y() >= 0 && p.x() < ClientWidth() && p.y() < ClientHeight())
        CaretFromPoint(p.x(), p.y());
    if (FSelection.ContainsPos(CaretLine(), FCaretCol)) {
        update();
        return;
    }
    DropSelection();
}

void TRMLineEditor::DropSelection()
{
    // Text, bounds and drop position are all saved now, since the deletion clears the selection
    // and moves the caret to its start.
    std::string text = FSelection.SelectedText(&FLines);
    RMSelctn::TBounds b = FSelection.GetBounds();
    int32_t dropTop = FTopLine;
    int32_t dropCol = FCaretCol;
    int32_t dropRow = FCaretRow;
    int32_t dropLine = dropTop + dropRow;
    DeleteSelectionEdit();
    if (b.StartLine == b.EndLine && b.StartLine == dropLine && b.StartCol < dropCol) {
        // Removing text to the left on the same line shifts the drop left: columns 2 to 5 dropped
        // at 9 go in at 6.
        dropCol -= static_cast<int32_t>(text.size());
    } else if (b.StartLine < dropLine) {
        // Dropped behind the selection on its last line: that line's rest now follows the
        // start column of the removed range.
        if (b.EndLine == dropLine)
            dropCol = b.StartCol + (dropCol - b.EndCol);
        dropRow -= b.EndLine - b.StartLine;
        // A negative row is passed on to the top line: top 10 and row 1 less three lines give top
        // 8 and row 0.
        if (dropRow < 0) {
            dropTop = std::max(0, dropTop + dropRow);
            dropRow = 0;
        }
    }
    // Overwrites the view and caret that DeleteSelectionEdit set, so the text goes in at the drop
    // point.
    FTopLine = dropTop;
    FCaretRow = dropRow;
    FCaretCol = std::max(0, dropCol);
    if (CaretLine() > FLines.Count - 1)
        PlaceCaretAt(FLines.Count - 1, FCaretCol);
    UpdateCaret();
    InsertBytes(text, true, true);
    // Inserting with select logged the undo record; the moved text itself is not left selected.
    FSelection.ClearSelection();
    update();
    SetModified();
    FireChangeSelection();
}

}  // namespace RMEditor
