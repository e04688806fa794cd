#pragma once
// The code text viewer: a short multi-line macro or condition text with keyword and
// comment highlighting, a line-number gutter, a caret, keyboard and mouse navigation,
// selection and copying. The line editor builds on it.
//
// Texts given to and taken from the control are UTF-8; the lines are held in code page
// 1251 (see EdtLists), so a character the code page lacks shows as "?".
// The client area is the control without its two scroll bars; all positions of the view
// (lines, columns, rows) are 0-based.
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/canvas/Canvas.h"
#include "scheme/frame/code/EdtLists.h"
#include "scheme/frame/code/RMSelctn.h"

class QScrollBar;
class QTimer;

namespace RMViewer {

enum class TVPanelDrawType { pdtSingle, pdtLNumerator, pdtCNumerator, pdtRNumerator, pdtUserDefine };
enum class TLineType { ltNormal, ltBookmark };
enum class TCaretMove {
    Down,
    Up,
    Left,
    Right,
    WordLeft,
    WordRight,
    LineEnd,
    LineStart,
    DocStart,
    DocEnd,
    PageDown,
    PageUp
};
// What a scroll bar asks for.
enum class TScrollCode { LineUp, LineDown, PageUp, PageDown, Top, Bottom, ThumbPosition };

// Colours of the token kinds.
constexpr Canvas::TColor kKeywordColor = 0x800000;
constexpr Canvas::TColor kCommentColor = 0x008000;
constexpr Canvas::TColor kSelectionColor = 0x800000;
// Width of the scroll bars, as the platform's system metrics give it at 96 DPI.
constexpr int32_t kScrollBarSize = 17;
constexpr int32_t kSelectTimerMs = 100;

class TRMTextViewer : public QWidget {
public:
    explicit TRMTextViewer(QWidget* parent = nullptr);
    ~TRMTextViewer() override;

    // ---- properties ----
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    // Stored only: the word tables are made case-insensitive with the control.
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool value) { FCaseSensitive = value; }
    // Handed to the piece list, which cuts at spaces whatever it says.
    const std::string& Delimiters() const { return FDelimiters; }
    void SetDelimiters(const std::string& value) { FDelimiters = value; }
    int32_t VertPanelWidth() const { return FVertPanelWidth; }
    void SetVertPanelWidth(int32_t value);  // a negative value is ignored
    Canvas::TColor VertPanelColor() const { return FVertPanelColor; }
    void SetVertPanelColor(Canvas::TColor value);
    TVPanelDrawType VertPanelDrawType() const { return FVertPanelDrawType; }
    void SetVertPanelDrawType(TVPanelDrawType value);
    Canvas::TColor DebugLineColor() const { return FDebugLineColor; }
    void SetDebugLineColor(Canvas::TColor value);
    Canvas::TColor BookmarkLineColor() const { return FBookmarkLineColor; }
    void SetBookmarkLineColor(Canvas::TColor value);
    Canvas::TColor Color() const { return FColor; }
    void SetColor(Canvas::TColor value);
    const Canvas::TFont& Font() const { return FFont; }
    void SetFont(const Canvas::TFont& font);
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool value) { FWantTabs = value; }

    // ---- events ----
    std::function<void(TRMTextViewer*)> OnActivate;
    std::function<void(TRMTextViewer*)> OnDeactivate;
    std::function<void(TRMTextViewer*, const EdtLists::TEditLineInfo&, EdtLists::TRMWordAtribute&)> OnOnSetTokenAtribut;
    std::function<void(TRMTextViewer*, Canvas::TCanvas&, const Canvas::TRect&, int32_t)> OnVertPanelDraw;
    std::function<void(TRMTextViewer*, int32_t)> OnVertPanelDblClk;
    std::function<void(TRMTextViewer*, int32_t, TLineType&)> OnGetLineType;
    std::function<void(TRMTextViewer*)> OnChangeSelection;

    // ---- lines (UTF-8) ----
    // Empty outside the text.
    virtual std::string GetLine(int32_t index) const;
    // Cut to 255 characters; false outside the text.
    virtual bool SetLine(int32_t index, const std::string& text);
    virtual bool DeleteLine(int32_t index);
    // An empty line before index (before line 0 for a negative index; nothing past the end).
    virtual bool InsertLine(int32_t index);

    // Replaces the text (lines cut at CR LF), clears the selection and puts the caret at
    // the start; nullptr gives one empty line too.
    bool SetText(const char* text);
    // ";"-separated tables; false for nullptr.
    bool SetKeyWords(const char* text);
    bool SetRemarks(const char* text);
    bool HasSelection() const { return FSelection.HasSelection(); }
    // The copy command: the selection to the clipboard.
    void Copy();
    // The lines joined by CR LF, as UTF-8.
    std::string Text() const;

    // ---- view state ----
    int32_t TopLine() const { return FTopLine; }
    int32_t CaretRow() const { return FCaretRow; }
    int32_t CaretCol() const { return FCaretCol; }
    int32_t CaretLine() const { return FTopLine + FCaretRow; }
    int32_t ViewTop() const { return FViewTop; }
    int32_t HScroll() const { return FHScroll; }
    int32_t XOffset() const { return FXOffset; }
    int32_t LineHeight() const { return FLineHeight; }
    int32_t VisibleLines() const { return FVisibleLines; }
    // Where the caret is drawn, in control coordinates.
    QPoint CaretPoint() const { return FCaretPoint; }
    bool FixedPitch() const;
    int32_t ClientWidth() const;
    int32_t ClientHeight() const;
    const EdtLists::TRMStringsList& Lines() const { return FLines; }
    const RMSelctn::TRMTextSelection& Selection() const { return FSelection; }
    const EdtLists::TKeyWordList& KeyWords() const { return FKeyWords; }
    const EdtLists::TRemarkList& Remarks() const { return FRemarks; }
    QScrollBar* VertScrollBar() const { return FVBar; }
    QScrollBar* HorzScrollBar() const { return FHBar; }
    bool MouseSelecting() const { return FMouseSelecting; }

    // The client area as it is painted (gutter and text, no caret).
    QImage Picture();
    // Pixel width of the first n characters of a line (code page 1251), each piece in its
    // token's font style.
    int32_t MeasurePrefix(int32_t lineIndex, const std::string& line, int32_t n);
    // Puts the caret at the client point (x, y).
    void CaretFromPoint(int32_t x, int32_t y);
    void MoveCaret(TCaretMove move);
    void UpdateCaret();
    // What the scroll bars ask for (position: the thumb's, for ThumbPosition).
    void VScroll(TScrollCode code, int32_t position = 0);
    void HScrollBy(TScrollCode code, int32_t position = 0);

protected:
    struct TToken {
        std::string Text;  // code page 1251
        EdtLists::TRMWordAtribute Atribute;
    };

    // The viewer's key-down handling.
    virtual void KeyDown(int key, Qt::KeyboardModifiers modifiers);
    // Paste and cut belong to the editor; the viewer has nothing to paste into.
    virtual void Paste() {}
    virtual void Cut() {}
    // The mouse press of the viewer; double: the second press of a double click.
    virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint p, bool dbl);
    virtual void MouseUp(Qt::MouseButton button, QPoint p);

    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    bool focusNextPrevChild(bool next) override;

    // The line's pieces with their attributes; lineAtribute receives the line's own.
    std::vector<TToken> Tokens(int32_t lineIndex, const std::string& line,
                               EdtLists::TRMWordAtribute* lineAtribute = nullptr);
    void UpdateMetrics();
    void UpdateScrollRanges();
    void FireChangeSelection();
    RMSelctn::TViewPos CurrentView() const { return {FTopLine, FCaretCol, FCaretRow}; }
    // Puts the caret on a line of the text, scrolling only when the line is not shown.
    void PlaceCaretAt(int32_t line, int32_t column);
    void StopSelecting();
    void SelectTimerTick();

    EdtLists::TRMStringsList FLines;
    EdtLists::TKeyWordList FKeyWords{false};
    EdtLists::TRemarkList FRemarks{false};
    RMSelctn::TRMTextSelection FSelection;

    int32_t FTopLine = 0;
    int32_t FCaretRow = 0;
    int32_t FCaretCol = 0;
    int32_t FViewTop = -1;
    int32_t FHScroll = -1;
    int32_t FXOffset = 0;
    int32_t FLineHeight = 13;
    int32_t FVisibleLines = 1;
    int32_t FDebugLine = -1;
    QPoint FCaretPoint;
    bool FMouseSelecting = false;
    bool FHasMousePos = false;
    QPoint FMousePos;

private:
    void DrawLine(Canvas::TCanvas& canvas, int32_t lineIndex, int32_t y, int32_t x0, int32_t width);
    void DrawGutterCell(Canvas::TCanvas& canvas, int32_t lineIndex, int32_t y);
    int32_t CharWidth(const char* text) const;

    bool FReadOnly = true;
    bool FCaseSensitive = false;
    std::string FDelimiters;
    int32_t FVertPanelWidth = 40;
    Canvas::TColor FVertPanelColor = Canvas::clSilver;
    TVPanelDrawType FVertPanelDrawType = TVPanelDrawType::pdtSingle;
    Canvas::TColor FDebugLineColor = 0x800000;
    Canvas::TColor FBookmarkLineColor = 0x000080;
    Canvas::TColor FColor = Canvas::clWhite;
    Canvas::TFont FFont;
    bool FWantTabs = false;

    QScrollBar* FVBar = nullptr;
    QScrollBar* FHBar = nullptr;
    QTimer* FSelectTimer = nullptr;
    bool FSettingBars = false;
};

}  // namespace RMViewer
