#pragma once
// The two-column key/value grid under the table element: lines "key=value" with optional
// per-line options, a title row, an optional fixed key column, grid lines of a width,
// column widths that the mouse sizes at the title row's lines, vertical and horizontal
// scroll bars, owner drawing of every cell and an in-place editor on the current cell. The
// editor only shows the cell text (nothing can be typed) and, by the line's edit style, an
// ellipsis button whose press and release (or Ctrl+Enter) fires OnEditButtonClick, or a
// combo arrow that drops down the line's pick list.
//
// With goRowMoving the mouse drags a row by its cell in the fixed key column to another
// place: a line marks where it will go, the grid scrolls when the mouse leaves the rows, and
// on release the line moves with its options and OnRowMoved gets the two rows. Columns do
// not move: the key column stays the key column, so goColMoving is refused.
//
// The grid keeps the platform grid's options, draw states and messages. Operations raise
// EGridError with them; where the operator's keys cause one, the grid shows it in an error
// box and the key does nothing else. GUI thread only.
#include <QListWidget>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/canvas/Bitmap.h"
#include "platform/canvas/Canvas.h"

class QScrollBar;

namespace KvValEdit {

// Edit styles; esNone comes first, so the platform's three styles are one higher.
enum TKVEditStyle : uint8_t { esNone = 0, esSimple = 1, esEllipsis = 2, esPickList = 3 };

// Display options.
using TDisplayOptions = uint8_t;
constexpr TDisplayOptions doColumnTitles = 1;
constexpr TDisplayOptions doAutoColResize = 2;
constexpr TDisplayOptions doKeyColFixed = 4;

// Key options.
using TKeyOptions = uint8_t;
constexpr TKeyOptions keyEdit = 1;
constexpr TKeyOptions keyAdd = 2;
constexpr TKeyOptions keyDelete = 4;
constexpr TKeyOptions keyUnique = 8;

// Grid options, in the platform's order.
using TGridOptions = uint32_t;
constexpr TGridOptions goFixedVertLine = 1u << 0;
constexpr TGridOptions goFixedHorzLine = 1u << 1;
constexpr TGridOptions goVertLine = 1u << 2;
constexpr TGridOptions goHorzLine = 1u << 3;
constexpr TGridOptions goRangeSelect = 1u << 4;
constexpr TGridOptions goDrawFocusSelected = 1u << 5;
constexpr TGridOptions goRowSizing = 1u << 6;
constexpr TGridOptions goColSizing = 1u << 7;
constexpr TGridOptions goRowMoving = 1u << 8;
constexpr TGridOptions goColMoving = 1u << 9;
constexpr TGridOptions goEditing = 1u << 10;
constexpr TGridOptions goTabs = 1u << 11;
constexpr TGridOptions goRowSelect = 1u << 12;
constexpr TGridOptions goAlwaysShowEditor = 1u << 13;
constexpr TGridOptions goThumbTracking = 1u << 14;

// Cell draw states.
using TGridDrawState = uint8_t;
constexpr TGridDrawState gdSelected = 1;
constexpr TGridDrawState gdFocused = 2;
constexpr TGridDrawState gdFixed = 4;

enum TScrollStyle : uint8_t { ssNone = 0, ssHorizontal = 1, ssVertical = 2, ssBoth = 3 };
enum TBorderStyle : uint8_t { bsNone = 0, bsSingle = 1 };
enum TAlignment : uint8_t { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

// The grid's messages.
inline constexpr const char* kGridTooLarge = "Grid too large for operation";
inline constexpr const char* kTooManyDeleted = "Too many rows or columns deleted";
inline constexpr const char* kIndexOutOfRange = "Grid index out of range";
inline constexpr const char* kFixedColTooBig = "Fixed column count must be less than column count";
inline constexpr const char* kFixedRowTooBig = "Fixed row count must be less than row count";
inline constexpr const char* kNoEqualsInKey = "Key may not contain equals sign (\"=\")";
inline constexpr const char* kDuplicateKey = "A key with the name of \"%s\" already exists";
inline constexpr const char* kKeyNotFound = "Key \"%s\" not found";
inline constexpr const char* kNoColMoving = "goColMoving is not a supported option";

class EGridError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Options of one line.
struct TItemProp {
    std::string EditMask;
    TKVEditStyle EditStyle = esNone;
    std::string KeyDesc;
    std::vector<std::string> PickList;
    int32_t MaxLength = 0;
    bool ReadOnly = false;

    // Filling the pick list switches the style between esSimple and esPickList.
    void SetPickList(std::vector<std::string> values)
    {
        PickList = std::move(values);
        EditStyle = PickList.empty() ? esSimple : esPickList;
    }
};

class TKVValueListEditor;

// The display-only in-place editor: a borderless panel with the cell text and, for
// esEllipsis, a button of three dots at its right edge. Its text area takes no clicks.
class TKVInplaceEdit : public QWidget {
public:
    explicit TKVInplaceEdit(TKVValueListEditor* grid);

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& text);
    Canvas::TColor Color() const { return FColor; }
    void SetColor(Canvas::TColor c);
    const Canvas::TFont& Font() const { return FFont; }
    void SetFont(const Canvas::TFont& f);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment a);
    TKVEditStyle EditStyle() const { return FStyle; }
    void SetEditStyle(TKVEditStyle s);
    // The button strip at the right edge, as wide as a vertical scroll bar.
    int32_t ButtonWidth() const;
    QRect ButtonRect() const;
    bool ButtonPressed() const { return FPressed; }
    // The editor's picture (what its window shows).
    void PaintTo(Canvas::TCanvas& canvas, int32_t x, int32_t y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Whether the combo arrow has a list to drop down.
    virtual bool ListActive() const { return false; }

    TKVValueListEditor* FGrid;

private:
    std::string FCaption;
    Canvas::TColor FColor = Canvas::clWindow;
    Canvas::TFont FFont;
    TAlignment FAlignment = taLeftJustify;
    TKVEditStyle FStyle = esNone;
    bool FPressed = false;
    bool FTracking = false;
};

class TKVInplaceEditList;

// The drop-down pick list: a pop-up window below (or above) the editor. A click on an
// item takes it; a click outside closes the list without taking anything.
class TPopupListbox : public QListWidget {
public:
    explicit TPopupListbox(TKVInplaceEditList* editor);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TKVInplaceEditList* FEditor;
};

// The editor with the pick list: for esPickList a press on the arrow, or Alt+Down or F4,
// opens or closes the list; while it is open the keys go to it, Enter takes the marked
// item and Esc closes it. A taken item becomes the cell's text unless the line is
// read-only.
class TKVInplaceEditList : public TKVInplaceEdit {
public:
    explicit TKVInplaceEditList(TKVValueListEditor* grid);
    ~TKVInplaceEditList() override;

    int32_t DropDownRows() const { return FDropDownRows; }
    void SetDropDownRows(int32_t rows) { FDropDownRows = rows; }
    bool ListVisible() const;
    TPopupListbox* PickList() const { return FPickList; }
    void DropDown();
    void CloseUp(bool accept);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool ListActive() const override;

private:
    TPopupListbox* FPickList = nullptr;
    int32_t FDropDownRows = 8;
    bool FClosing = false;
};

class TKVValueListEditor : public QWidget {
public:
    explicit TKVValueListEditor(QWidget* parent = nullptr);
    ~TKVValueListEditor() override;

    // ---- the lines ----------------------------------------------------------------------
    int32_t LineCount() const { return static_cast<int32_t>(FLines.size()); }
    void ClearStrings();
    // Changes of the lines between these two make the grid follow once, at the end.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    // Appends (or inserts before the current line) "key=value"; the line's index.
    int32_t InsertRow(const std::string& key, const std::string& value, bool append);
    const std::string& Key(int32_t line) const;
    const std::string& LineValue(int32_t line) const;
    // The first line with the key, -1 without one.
    int32_t FindRow(const std::string& key) const;
    std::string Value(const std::string& key) const;
    // The first line with the key takes the value; a missing key appends a line.
    void SetValue(const std::string& key, const std::string& value);
    // The line takes the value (nothing outside the lines).
    void SetLineValue(int32_t line, const std::string& value);
    // The line's options (created on first use); a missing key raises kKeyNotFound.
    TItemProp& ItemProps(const std::string& key);
    TItemProp& ItemPropsAt(int32_t line);
    // Text of a cell: the title in the title row, else the key or the value of the line.
    std::string Cells(int32_t col, int32_t row) const;
    // The edit style of a cell by the value-list rules.
    TKVEditStyle EditStyleOf(int32_t col, int32_t row) const;
    // The pick list of a row's line: its PickList, then what OnGetPickList adds.
    std::vector<std::string> PickListOf(int32_t row) const;
    // Whether the row's line is read-only (its item properties say so).
    bool ReadOnlyRow(int32_t row) const;
    // Deletes the row's line; a row without a line does nothing.
    void DeleteRow(int32_t row);
    // Writes the text into the cell's line; changes it only when it differs.
    void SetEditText(int32_t col, int32_t row, const std::string& text);
    // Moves the line of row `from` to row `to` with its options; the current row follows
    // the lines, then OnRowMoved. Rows without a line raise kIndexOutOfRange.
    void MoveRow(int32_t from, int32_t to);

    // ---- look ---------------------------------------------------------------------------
    TDisplayOptions DisplayOptions() const { return FDisplayOptions; }
    void SetDisplayOptions(TDisplayOptions v);
    const std::string& TitleCaption(int32_t i) const { return FTitles[i & 1]; }
    void SetTitleCaptions(const std::string& key, const std::string& value);
    TKeyOptions KeyOptions() const { return FKeyOptions; }
    void SetKeyOptions(TKeyOptions v) { FKeyOptions = v; }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle v);
    int32_t FixedCols() const { return FFixedCols; }
    void SetFixedCols(int32_t n);
    int32_t FixedRows() const { return (FDisplayOptions & doColumnTitles) ? 1 : 0; }
    int32_t ColCount() const { return 2; }
    int32_t RowCount() const;
    int32_t ColWidth(int32_t col) const { return FColWidths[col & 1]; }
    // The first scrollable column shown; scrolled by the horizontal scroll bar.
    int32_t LeftCol() const { return FLeftCol; }
    void SetLeftCol(int32_t col);
    QScrollBar* HorzScrollBar() const { return FHScroll; }
    QScrollBar* VertScrollBar() const { return FVScroll; }
    // The column whose right line the mouse is sizing; -1 when none.
    int32_t SizingCol() const { return FSizing ? FSizingIndex : -1; }
    // The row the mouse is moving and where it would go now; -1 when none.
    int32_t MovingRow() const { return FMoving ? FMoveIndex : -1; }
    int32_t MovePos() const { return FMoving ? FMovePos : -1; }
    void SetColWidth(int32_t col, int32_t width);
    int32_t DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int32_t h);
    int32_t GridLineWidth() const { return FGridLineWidth; }
    void SetGridLineWidth(int32_t w);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle s);
    TGridOptions Options() const { return FOptions; }
    void SetOptions(TGridOptions o);
    Canvas::TColor Color() const { return FColor; }
    void SetColor(Canvas::TColor c);
    Canvas::TColor FixedColor() const { return FFixedColor; }
    void SetFixedColor(Canvas::TColor c);
    const Canvas::TFont& Font() const { return FFont; }
    void SetFont(const Canvas::TFont& f);
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool v) { FDefaultDrawing = v; }
    int32_t DropDownRows() const { return FDropDownRows; }
    void SetDropDownRows(int32_t rows) { FDropDownRows = rows; }
    // The area inside the border.
    int32_t ClientWidth() const;
    int32_t ClientHeight() const;

    // ---- current cell and editor --------------------------------------------------------
    int32_t Col() const { return FCol; }
    int32_t Row() const { return FRow; }
    // Selects a cell (OnSelectCell may refuse it) and places the editor.
    bool SelectCell(int32_t col, int32_t row);
    int32_t TopRow() const { return FTopRow; }
    void SetTopRow(int32_t row);
    // The cell the editor belongs to; -1 when none.
    int32_t EditorCol() const { return FEditorCol; }
    int32_t EditorRow() const { return FEditorRow; }
    TKVInplaceEditList* InplaceEditor() const { return FEditor; }
    // Forgets the editor's cell and places the editor again.
    void InvalidateEditor();
    // Forgets the editor's cell only.
    void ResetEditorCell()
    {
        FEditorCol = -1;
        FEditorRow = -1;
    }
    // Shows the editor on the current cell when it may show there, else hides it.
    void UpdateEditor();
    void HideEditor();
    // Stores the editor's text into its cell.
    void UpdateText();
    // The base rule and OnCanShowEditor.
    bool CanEditShow(int32_t col, int32_t row);
    // The grid or its editor holds the keyboard focus.
    bool GridFocused() const;

    // ---- geometry and painting ----------------------------------------------------------
    // The cell's rectangle in the grid's client coordinates; empty when not visible.
    Canvas::TRect CellRect(int32_t col, int32_t row) const;
    // The cell under a client point; false outside the cells.
    bool MouseToCell(int32_t x, int32_t y, int32_t& col, int32_t& row) const;
    // Paints the whole grid, the in-place editor included, into the canvas with the grid's
    // top-left corner at (x, y).
    void PaintTo(Canvas::TCanvas& canvas, int32_t x = 0, int32_t y = 0);
    // A picture of the grid at its size.
    Bitmap::TBitmap Picture();

    // ---- events -------------------------------------------------------------------------
    std::function<void(int32_t col, int32_t row, const Canvas::TRect& rect, TGridDrawState state,
                       Canvas::TCanvas& canvas)>
        OnDrawCell;
    std::function<void(int32_t col, int32_t row, bool& canSelect)> OnSelectCell;
    std::function<void()> OnEditButtonClick;
    std::function<void(int32_t col, int32_t row, bool& canShow)> OnCanShowEditor;
    std::function<void(const std::string& key, std::vector<std::string>& values)> OnGetPickList;
    std::function<void(int32_t col, int32_t row, const std::string& key, const std::string& value)> OnValidate;
    // A row has moved (grid rows, before and after).
    std::function<void(int32_t fromRow, int32_t toRow)> OnRowMoved;

    // The editor's button or Ctrl+Enter.
    void EditButtonClick();
    // The keyboard focus has gone from the grid or its editor to `now`: when it has left
    // the grid, OnValidate for the current line, then the editor is hidden. A validation
    // that raises keeps the focus in the grid and its message is shown.
    void FocusLeft(QWidget* now);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct TLine {
        std::string Key;
        std::string Value;
        std::unique_ptr<TItemProp> Prop;
    };
    // A change of the lines: the row count follows, the editor re-reads its cell.
    void LinesChanged(bool always);
    void CheckKey(const std::string& key, int32_t except) const;
    int32_t LineOf(int32_t row) const { return row - FixedRows(); }
    int32_t VisibleDataRows() const;
    void UpdateScrollBar();
    // The x of the first scrollable column: after the fixed columns and their lines.
    int32_t FixedBoundary() const;
    // The y below the fixed rows and their lines.
    int32_t FixedRowsBoundary() const;
    int32_t VertLineWidth(int32_t col) const;
    // The largest LeftCol that still shows as much as fits.
    int32_t MaxLeftCol() const;
    // doAutoColResize: the value column takes the width the key column leaves.
    void AdjustColWidths();
    void ColWidthsChanged();
    // The column whose right line lies at x in the title row; -1 when none.
    int32_t SizingColAt(int32_t x, int32_t y, int32_t& linePos) const;
    // The row whose band (the row and the line below it) holds y; -1 when none.
    int32_t RowAtY(int32_t y) const;
    // The mouse at y while a row moves: the new place, scrolling a row when y lies above
    // or below the rows shown.
    void TrackMove(int32_t y);
    // Runs a key's grid operation; a platform message is shown instead of raised.
    void KeyOperation(const std::function<void()>& operation);
    bool KeyDown(QKeyEvent* event);
    void DrawCell(Canvas::TCanvas& canvas, int32_t col, int32_t row, const Canvas::TRect& r);

    std::vector<TLine> FLines;
    TDisplayOptions FDisplayOptions = doColumnTitles | doAutoColResize | doKeyColFixed;
    std::string FTitles[2] = {"Key", "Value"};
    TKeyOptions FKeyOptions = 0;
    TBorderStyle FBorderStyle = bsSingle;
    int32_t FFixedCols = 0;
    int32_t FColWidths[2] = {150, 150};
    int32_t FDefaultRowHeight = 18;
    int32_t FGridLineWidth = 1;
    TScrollStyle FScrollBars = ssBoth;
    TGridOptions FOptions = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goEditing |
                            goAlwaysShowEditor | goThumbTracking;
    Canvas::TColor FColor = Canvas::clWindow;
    Canvas::TColor FFixedColor = Canvas::clBtnFace;
    Canvas::TFont FFont;
    bool FDefaultDrawing = true;
    int32_t FDropDownRows = 8;
    int32_t FCol = 1;
    int32_t FRow = 1;
    int32_t FTopRow = 1;
    int32_t FEditorCol = -1;
    int32_t FEditorRow = -1;
    TKVInplaceEditList* FEditor = nullptr;
    QScrollBar* FVScroll = nullptr;
    QScrollBar* FHScroll = nullptr;
    int32_t FLeftCol = 0;
    bool FSizing = false;
    int32_t FSizingIndex = -1;
    int32_t FSizingPos = 0;
    int32_t FSizingOfs = 0;
    bool FMoving = false;
    int32_t FMoveIndex = -1;
    int32_t FMovePos = -1;
    bool FAdjustingColWidths = false;
    bool FValidating = false;
    Bitmap::TBitmap FPaintBuffer;
    int32_t FUpdateCount = 0;
    int32_t FScrolledRowCount = -1;  // the row count the scroll bar was last set for
    bool FChangedInUpdate = false;
};

}  // namespace KvValEdit
