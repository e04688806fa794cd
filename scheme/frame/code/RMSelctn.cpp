/*
 * Keeps a selection as two raw ends, the anchor and the moving caret, and sorts them only when
 * asked. GetBounds gives the sorted range, GetLineSpan cuts it to the characters a line really
 * has, and the text and size functions build on those spans. A selection starts with
 * StartSelection, grows with ExtendTo and ends with ClearSelection, which DeleteSelection also
 * calls. The line list is passed in on each call, so positions are checked against its current
 * length there.
 */
#include "scheme/frame/code/RMSelctn.h"

#include <algorithm>
#include <cstring>

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

#include "platform/text/Cp1251.h"

namespace RMSelctn {

void TRMTextSelection::Lock()
{
    // Locks are counted, so nested holders each need their own Unlock before changes are allowed
    // again.
    ++FLockCount;
    FLocked = true;
}

void TRMTextSelection::Unlock()
{
    --FLockCount;
    // A surplus Unlock is brought back to zero; a negative count would let a later nested lock
    // open too early.
    if (FLockCount <= 0) {
        FLocked = false;
        FLockCount = 0;
    }
}

void TRMTextSelection::StartSelection(int32_t line, int32_t column, const TViewPos& view)
{
    if (FLocked)
        return;
    ClearSelection();
    // Both ends start equal, so HasSelection is true at once even though no character is selected.
    FAnchorLine = FCaretLine = line;
    FAnchorCol = FCaretCol = column;
    FView = view;
}

bool TRMTextSelection::ExtendTo(int32_t line, int32_t column)
{
    if (FLocked)
        return false;
    // Compared before the fields are overwritten; callers use the result to decide on a repaint.
    bool changed = line != FCaretLine || column != FCaretCol;
    FCaretLine = line;
    FCaretCol = column;
    return changed;
}

void TRMTextSelection::ClearSelection()
{
    if (FLocked)
        return;
    FAnchorLine = FAnchorCol = FCaretLine = FCaretCol = -1;
    // The saved view goes too, so a caller that needs it after a deletion must copy it first.
    FView = {};
}

TBounds TRMTextSelection::GetBounds() const
{
    TBounds b;
    if (FAnchorLine < 0 || FAnchorCol < 0 || FCaretLine < 0 || FCaretCol < 0)
        return b;
    if (FCaretLine < FAnchorLine) {
        // TBounds lists EndCol before EndLine. Anchor (5,2) with caret (3,7) gives start (3,7) and
        // end (5,2), written as 3, 7, 2, 5.
        b = {FCaretLine, FCaretCol, FAnchorCol, FAnchorLine};
    } else {
        b = {FAnchorLine, FAnchorCol, FCaretCol, FCaretLine};
        // On one line the ends may still be reversed by column, so the columns are sorted here.
        if (FAnchorLine == FCaretLine) {
            b.StartCol = std::min(FAnchorCol, FCaretCol);
            b.EndCol = std::max(FAnchorCol, FCaretCol);
        }
    }
    return b;
}

bool TRMTextSelection::HasSelection() const
{
    TBounds b = GetBounds();
    return b.StartLine >= 0 && b.StartCol >= 0 && b.EndCol >= 0 && b.EndLine >= 0;
}

bool TRMTextSelection::ContainsPos(int32_t line, int32_t column) const
{
    if (!HasSelection())
        return false;
    TBounds b = GetBounds();
    if (line < b.StartLine || line > b.EndLine)
        return false;
    // Columns matter only on the first and last line; in between, any column is inside.
    if (line == b.StartLine && column < b.StartCol)
        return false;
    if (line == b.EndLine && column > b.EndCol)
        return false;
    return true;
}

bool TRMTextSelection::GetLineSpan(const EdtLists::TRMStringsList* lines, int32_t line, TLineSpan& span) const
{
    span = {};
    if (lines == nullptr || line < 0 || line >= lines->Count || !HasSelection())
        return false;
    TBounds b = GetBounds();
    if (line < b.StartLine || line > b.EndLine)
        return false;
    int32_t len = lines->LineLength(line);
    if (b.StartLine == b.EndLine)
        span = {skSingle, b.StartCol, b.EndCol};
    else if (line == b.StartLine)
        span = {skFirst, b.StartCol, len};
    else if (line == b.EndLine)
        span = {skLast, 0, b.EndCol};
    else
        span = {skInner, 0, len};
    // A caret may stand past the end of a line; only the characters there are selected, so
    // sizes computed from the span always cover the text.
    span.To = std::min(span.To, len);
    // Runs after To has been cut: columns 6 to 9 on a line of 4 characters become 4 to 4, an empty
    // span that is still reported as true.
    span.From = std::min(span.From, span.To);
    return true;
}

int32_t TRMTextSelection::SelectedTextSize(const EdtLists::TRMStringsList* lines) const
{
    if (lines == nullptr || lines->Count == 0)
        return 0;
    TBounds b = GetBounds();
    int32_t size = 0;
    TLineSpan span;
    // Without a selection StartLine is -1 and the loop doesn't run. Two bytes are counted for each
    // line, the last included, which SelectedText ends without a break.
    for (int32_t line = b.StartLine; line >= 0 && line <= b.EndLine; ++line)
        if (GetLineSpan(lines, line, span))
            size += span.To - span.From + 2;
    return size;
}

std::string TRMTextSelection::SelectedText(const EdtLists::TRMStringsList* lines) const
{
    std::string text;
    if (lines == nullptr || !HasSelection())
        return text;
    TBounds b = GetBounds();
    TLineSpan span;
    for (int32_t line = b.StartLine; line <= b.EndLine; ++line) {
        // Stops at the end of the list if the selection reaches beyond it.
        if (!GetLineSpan(lines, line, span))
            break;
        if (line > b.StartLine)
            text += "\r\n";
        text += lines->Line(line).substr(static_cast<size_t>(span.From), static_cast<size_t>(span.To - span.From));
    }
    return text;
}

bool TRMTextSelection::GetSelectedText(const EdtLists::TRMStringsList* lines, char* buffer, int32_t size) const
{
    if (lines == nullptr || buffer == nullptr || size < SelectedTextSize(lines))
        return false;
    // The size asked for is two bytes more than the text of a selection, so zeros remain after it
    // and end the string.
    std::memset(buffer, 0, static_cast<size_t>(size));
    std::string text = SelectedText(lines);
    std::memcpy(buffer, text.data(), std::min<size_t>(text.size(), static_cast<size_t>(size)));
    return true;
}

bool TRMTextSelection::DeleteSelection(EdtLists::TRMStringsList* lines)
{
    if (FLocked || lines == nullptr || !HasSelection())
        return false;
    TBounds b = GetBounds();
    if (b.StartLine >= lines->Count) {
        ClearSelection();
        return true;
    }
    // The list may have become shorter than the selection; the end then moves to the end of the
    // last line.
    if (b.EndLine >= lines->Count) {
        b.EndLine = lines->Count - 1;
        b.EndCol = lines->LineLength(b.EndLine);
    }
    if (b.StartLine == b.EndLine) {
        std::string s = lines->Line(b.StartLine);
        size_t from = std::min<size_t>(static_cast<size_t>(b.StartCol), s.size());
        size_t to = std::min<size_t>(static_cast<size_t>(b.EndCol), s.size());
        if (to > from)
            s.erase(from, to - from);
        lines->SetLine(b.StartLine, s);
    } else {
        // Both end lines are read before any line is freed, as freeing shifts the indexes.
        std::string first = lines->Line(b.StartLine);
        std::string last = lines->Line(b.EndLine);
        std::string rest =
            static_cast<size_t>(b.EndCol) < last.size() ? last.substr(static_cast<size_t>(b.EndCol)) : "";
        bool keepFirst = b.StartCol > 0;
        // Goes from the bottom up, so the indexes still to be freed stay valid.
        for (int32_t i = b.EndLine - 1; i > b.StartLine; --i)
            lines->FreeAt(i);
        // From (0,1) to (2,2) in "abc", "def", "ghi" the first line becomes "a" + "i", and the old
        // last line, now at index 1, is freed.
        if (keepFirst) {
            first = first.substr(0, std::min<size_t>(first.size(), static_cast<size_t>(b.StartCol)));
            lines->SetLine(b.StartLine, first + rest);
            lines->FreeAt(b.StartLine + 1);
        } else {
            // Nothing of the first line is kept, so it is freed and the last line moves into its
            // index to take the remaining text.
            lines->FreeAt(b.StartLine);
            lines->SetLine(b.StartLine, rest);
        }
    }
    ClearSelection();
    return true;
}

bool TRMTextSelection::CopyToClipboard(const EdtLists::TRMStringsList* lines) const
{
    if (SelectedTextSize(lines) == 0)
        return false;
    // QString::fromStdString reads UTF-8, so the code page 1251 bytes are converted first.
    std::string utf8 = Cp1251::ToUtf8(SelectedText(lines));
    QGuiApplication::clipboard()->setText(QString::fromStdString(utf8));
    return true;
}

}  // namespace RMSelctn
