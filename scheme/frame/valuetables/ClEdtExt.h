#pragma once
// The value-to-colour table editor "Редактор соответствия цветов...": rows of a range,
// two colours and a display kind, edited through one of the row dialogs of the family.
// The extended editor of the gradient kinds is the same editor with its own row dialog.
#include <QDialog>
#include <functional>

#include "scheme/frame/model/ColorIndex.h"
#include "scheme/frame/valuetables/DtaEdit.h"
#include "scheme/frame/valuetables/DtaToStr.h"

class QPushButton;
class QTableWidget;

namespace ClEdtExt {

class TColorToIndexEditorExt : public QDialog, public DtaToStr::TTableEditorParts {
public:
    // Edits one row in place; True when the row dialog closed with OK.
    using TRowDialog = std::function<bool(QWidget* owner, ColorIndex::TColorIndexEntry& row)>;

    // gradients: the grid names the gradient kinds 7..13 too.
    TColorToIndexEditorExt(QWidget* owner, const ColorIndex::TColorIndexList* table, TRowDialog rowDialog,
                           bool gradients);

    ColorIndex::TColorIndexList& Table() { return FTable; }

    void AddBitBtnClick();
    void EditBitBtnClick();
    void DeleteCellItem();
    void OnExportData();
    void OnImportData();

private:
    void FillData();
    void PaintCell(Canvas::TCanvas& canvas, int32_t w, int32_t h, int row, int column, bool selected) const;
    ColorIndex::TColorIndexList FTable;
    TRowDialog FRowDialog;
    bool FGradients;
};

// Runs the editor on a copy of table, rows edited with the seven-kind dialog when
// allKinds is set and with the four-kind dialog otherwise; on OK ("Да") and a table
// given, the table receives the working rows in place of its own. True exactly when the
// editor closed with OK.
bool ExecuteColorTableEditor(QWidget* owner, ColorIndex::TColorIndexList* table, bool allKinds);

// Runs an editor through a row dialog and copies back on OK (the shared part of both
// generations).
bool RunColorEditor(TColorToIndexEditorExt& editor, ColorIndex::TColorIndexList* table);

}  // namespace ClEdtExt
