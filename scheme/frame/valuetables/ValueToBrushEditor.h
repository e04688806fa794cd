#pragma once
// The value-to-brush table of the hot spot element: ranges of the tag value mapped to two
// colours, a display state and a brush style; its editor "Редактор соответствия значения
// и параметров кисти..."; and the painted grid cells that the library's colour and state
// editors share. The colour panels are the kit's colour buttons.
#include <QDialog>
#include <QStyledItemDelegate>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/TArray.h"
#include "kit/dialogs/ColorButton.h"
#include "platform/canvas/Canvas.h"
#include "platform/data/Stream.h"
#include "scheme/frame/valuetables/DtaEdit.h"
#include "scheme/frame/valuetables/DtaToStr.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace ValueToBrushEditor {

#pragma pack(push, 1)

// One row, also its stream form.
struct TBrushStateItem {
    float lo;
    float hi;
    int32_t ElementColor;  // main colour, $00BBGGRR
    int32_t BackColor;     // additional colour
    uint8_t Kind;          // display kind 0..6
    uint8_t BrushStyle;    // 0 solid, 1 clear, 2 horizontal, 3 vertical, 4 forward
                           // diagonal, 5 backward diagonal, 6 cross, 7 diagonal cross
    uint8_t Reserved[2];   // kept as read
};
static_assert(sizeof(TBrushStateItem) == 20);
static_assert(offsetof(TBrushStateItem, hi) == 4);
static_assert(offsetof(TBrushStateItem, ElementColor) == 8);
static_assert(offsetof(TBrushStateItem, BackColor) == 12);
static_assert(offsetof(TBrushStateItem, Kind) == 16);
static_assert(offsetof(TBrushStateItem, BrushStyle) == 17);
static_assert(offsetof(TBrushStateItem, Reserved) == 18);

#pragma pack(pop)

// The most rows a stream or file may claim; a larger count is a damaged record.
constexpr int32_t kMaxRows = 1000000;

class TBrushStateList : public TArray::TBaseArray {
public:
    TBrushStateList() = default;
    ~TBrushStateList() override;
    void FreeItem(void* item) override;

    TBrushStateItem* Item(int32_t index) const { return static_cast<TBrushStateItem*>(GetItem(index)); }
    void AddItem(const TBrushStateItem& item);

    // Appends copies of all rows (nullptr: nothing).
    void AppendFrom(const TBrushStateList* source);
    // Integer count, then the 20-byte rows. False for no stream or a failure.
    bool SaveToStream(Stream::TStream* stream) const;
    // False for no stream or one shorter than 4 bytes; otherwise appends the rows one by
    // one. A count below 0 or above kMaxRows, or a stream that ends inside a row, gives
    // False, the whole rows read until then staying.
    bool LoadFromStream(Stream::TStream* stream);
    // The ".brh" exchange file: exactly the stream form.
    bool ExportToFile(const std::string& fileName) const;
    // Appends the file's rows; False for an empty name or a missing file.
    bool ImportFromFile(const std::string& fileName);
    // The first row with lo <= value <= hi gives its colours and kind; False (outputs
    // untouched) when none does.
    bool Lookup(float value, int32_t& elementColor, int32_t& backColor, uint8_t& kind) const;
    // The brush style of the first matching row, else defaultStyle.
    uint8_t GetBrushStyle(uint8_t defaultStyle, float value) const;
};

// "Нормальный", "Скрытый", "Скрытый-Мигающий", ... as the grids show display kinds 0..6,
// and in the extended colour editor the gradient fills 7..13; empty for any other kind.
QString GridStateName(int kind, bool gradients);

// ---- painted grid cells ----------------------------------------------------------------

// A text cell of a w x h picture: the title row silver with green text, selected cells
// $800000 with white text, others white with black text (back, when not clNone, takes
// the place of the background); the text centred both ways; a white line along the left
// and top edges.
void PaintTextCell(Canvas::TCanvas& canvas, int32_t w, int32_t h, const std::string& text, bool title, bool selected,
                   Canvas::TColor back = Canvas::clNone);
// A colour cell: a white-framed rectangle over the whole cell in the colour and brush
// style; all white when the cell shows no row.
void PaintColourCell(Canvas::TCanvas& canvas, int32_t w, int32_t h, bool empty, Canvas::TColor colour,
                     uint8_t brushStyle);

// Paints every cell of a grid through a function on a picture of the cell's size.
class TPaintedCellDelegate : public QStyledItemDelegate {
public:
    // row and column of the grid (row 0 is the title row).
    using TPainter = std::function<void(Canvas::TCanvas& canvas, int32_t w, int32_t h, int row, int column,
                                        bool selected, bool focused)>;
    TPaintedCellDelegate(QObject* parent, TPainter painter);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TPainter FPainter;
};

// ---- the editor ------------------------------------------------------------------------

class TValueToBrushParamsEditor : public QDialog, public DtaToStr::TTableEditorParts {
public:
    // mode 0: normal and blinking; 1: also hidden and hidden blinking; 2: also the three
    // transparent states; any other mode offers no state.
    TValueToBrushParamsEditor(QWidget* owner, int32_t mode, const TBrushStateList* table);

    TBrushStateList& Table() { return FTable; }

    void OnClickDataGreed();
    void AddBitBtnClick();
    void EditBitBtnClick();
    void DeleteCellItem();
    void OnExportData();
    void OnImportData();

    QLineEdit* FromValueEdit;
    QLineEdit* ToValueEdit;
    // The colour panels with their "..." buttons (MainColorBtn, AddColorBtn).
    ColorButton::TColorButton* MainColorPanel;
    ColorButton::TColorButton* AddColorPanel;
    QPushButton* MainColorBtn;
    QPushButton* AddColorBtn;
    QComboBox* StateComboBox;
    QComboBox* StyleComboBox;

private:
    void FillData();
    // The panel's values as a row over base; False when a bound is no number or no
    // state is offered.
    bool PanelRow(TBrushStateItem& row) const;
    void PaintCell(Canvas::TCanvas& canvas, int32_t w, int32_t h, int row, int column, bool selected) const;
    TBrushStateList FTable;
    bool FFilling = false;
};

// Runs the editor on a copy of table; on OK ("Принять") and a table given, the table
// receives the working rows in place of its own. True exactly when closed with OK.
bool ExecuteBrushTableEditor(QWidget* owner, int32_t mode, TBrushStateList* table);

}  // namespace ValueToBrushEditor
