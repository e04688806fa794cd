#pragma once
// The selection of the code controls: an anchor and a caret end, 0-based (line, column)
// positions over a line list, with -1 in all four fields when nothing is selected.
// Texts are code page 1251, as the line list holds them.
#include <cstdint>
#include <string>

#include "scheme/frame/code/EdtLists.h"

namespace RMSelctn {

// The view when the selection started: first line shown, caret column, caret row.
struct TViewPos {
    int32_t TopLine = 0;
    int32_t CaretCol = 0;
    int32_t CaretRow = 0;
    friend bool operator==(const TViewPos&, const TViewPos&) = default;
};
static_assert(sizeof(TViewPos) == 12);

// The normalized range; all -1 without a selection.
struct TBounds {
    int32_t StartLine = -1;
    int32_t StartCol = -1;
    int32_t EndCol = -1;
    int32_t EndLine = -1;
    friend bool operator==(const TBounds&, const TBounds&) = default;
};

// How a line takes part in the selection.
enum TSpanKind : int32_t { skNone = 0, skFirst = 1, skLast = 2, skInner = 3, skSingle = 4 };

struct TLineSpan {
    TSpanKind Kind = skNone;
    int32_t From = -1;
    int32_t To = -1;
};

class TRMTextSelection {
public:
    TRMTextSelection() = default;

    // While locked, StartSelection, ExtendTo, ClearSelection and DeleteSelection do nothing.
    void Lock();
    void Unlock();
    bool Locked() const { return FLocked; }

    void StartSelection(int32_t line, int32_t column, const TViewPos& view);
    // Moves the caret end; true when it changed.
    bool ExtendTo(int32_t line, int32_t column);
    void ClearSelection();
    TBounds GetBounds() const;
    // Anchor equal to caret counts as a selection.
    bool HasSelection() const;
    // Both ends included.
    bool ContainsPos(int32_t line, int32_t column) const;
    // False (kind none, columns -1) for a line outside the list or the selection.
    bool GetLineSpan(const EdtLists::TRMStringsList* lines, int32_t line, TLineSpan& span) const;
    // Sum over the lines with a span of (to - from + 2); 0 for a nil or empty list.
    int32_t SelectedTextSize(const EdtLists::TRMStringsList* lines) const;
    // The selected characters, lines joined by CR LF.
    std::string SelectedText(const EdtLists::TRMStringsList* lines) const;
    // SelectedText into a zero-filled buffer; false for nil arguments or a size below
    // SelectedTextSize.
    bool GetSelectedText(const EdtLists::TRMStringsList* lines, char* buffer, int32_t size) const;
    // Removes the selected text and clears the selection; false when locked, without a
    // selection or without lines.
    bool DeleteSelection(EdtLists::TRMStringsList* lines);
    // Puts the selected text on the clipboard as plain text; false when there is none.
    bool CopyToClipboard(const EdtLists::TRMStringsList* lines) const;
    TViewPos GetSavedView() const { return FView; }

    int32_t AnchorLine() const { return FAnchorLine; }
    int32_t AnchorCol() const { return FAnchorCol; }
    int32_t CaretLine() const { return FCaretLine; }
    int32_t CaretCol() const { return FCaretCol; }

private:
    int32_t FAnchorLine = -1;
    int32_t FAnchorCol = -1;
    int32_t FCaretLine = -1;
    int32_t FCaretCol = -1;
    bool FLocked = false;
    int32_t FLockCount = 0;
    TViewPos FView;
};

}  // namespace RMSelctn
