#pragma once
// The value-to-state table editor "Редактор соответствия состояний": rows of a range, two
// state indices and a display kind, and the default row used when no range matches.
#include <QDialog>

#include "scheme/frame/model/ColorIndex.h"
#include "scheme/frame/valuetables/DtaEdit.h"

class QPushButton;
class QSpinBox;
class QTableWidget;

namespace StateEdt {

// Inverts every other pixel along the rectangle's edges, as the platform's focus
// rectangle does.
void DrawFocusRect(Canvas::TCanvas& canvas, const Canvas::TRect& r);

class TValueToStateEditor : public QDialog {
public:
    TValueToStateEditor(QWidget* owner, int32_t numberOfStates, const ColorIndex::TElementStateList* table);

    ColorIndex::TElementStateList& Table() { return FTable; }

    void AddBitBtnClick();
    void EditBitBtnClick();
    void DeleteCellItem();

    DtaEdit::THeaderBand* Header;
    QTableWidget* StringGrid;
    QSpinBox* DefStateSEdit;
    QPushButton* AddBitBtn;
    QPushButton* EditBitBtn;
    QPushButton* DelBitBtn;
    QPushButton* HelpBitBtn;
    QPushButton* OkBitBtn;
    QPushButton* CancelBitBtn;

    // Paints one grid cell (row 0 is the title row) on a w x h picture.
    void PaintCell(Canvas::TCanvas& canvas, int32_t w, int32_t h, int row, int column, bool selected,
                   bool focused) const;

private:
    void FillData();
    ColorIndex::TElementStateList FTable;
    int32_t FNumberOfStates;
};

// Runs the editor on a copy of table; on OK and a table given, the table receives the
// working rows and default index in place of its own.
void ExecuteStateTableEditor(QWidget* owner, int32_t numberOfStates, ColorIndex::TElementStateList* table);

}  // namespace StateEdt
