#pragma once
// The value-to-text table editor "Редактор соответствия строк..." and the grid and file
// dialog helpers that the library's table editors share. Grids keep their column titles
// in a fixed first row, so grid row i + 1 shows table row i, and there is always at
// least one body row.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <vector>

#include "core/HostUi.h"
#include "scheme/frame/valuetables/DLinkLst.h"
#include "scheme/frame/valuetables/DtaEdit.h"

class QHBoxLayout;
class QPushButton;
class QTableWidget;

namespace DtaToStr {

// Columns, widths, the fixed title row, whole-row selection and rows of 18 pixels.
void SetupGrid(QTableWidget* grid, const QStringList& titles, const std::vector<int>& widths);
// Fills the body with one row of texts per entry (one blank row when there are none);
// the current body row is kept where it was, or moved to the last one.
void FillGrid(QTableWidget* grid, const std::vector<QStringList>& rows);
// The table row under the grid's current row; -1 on the title row or none.
int CurrentBodyRow(const QTableWidget* grid);
// Makes table row index the current one.
void SelectBodyRow(QTableWidget* grid, int index);
// Edit, Delete and the grid itself work only while the table has rows.
void EnableBodyActions(QTableWidget* grid, QPushButton* edit, QPushButton* del, bool any);
// A double click on a body row runs edit.
void EditOnDoubleClick(QTableWidget* grid, std::function<void()> edit);
// Frees the table row under the grid's current row; False when there is none.
bool FreeCurrentRow(const QTableWidget* grid, TArray::TBaseArray& table);
// The grid with the editor's side buttons in a column at its right.
QHBoxLayout* GridWithSideButtons(QTableWidget* grid, std::initializer_list<QPushButton*> side);

// A file name from the library's open or save dialog; empty when cancelled. filter is
// in the dialogs' "text|*.ext" form.
QString AskFileName(QWidget* owner, bool save, const QString& title, const QString& filter,
                    const QString& defaultSuffix, bool confirmOverwrite);
// The library's binary exchange files "Файлы экспорта (*.suffix)": the save dialog
// "Экспорт данных..." (asking before it overwrites) and the open dialog "Импорт данных...".
QString AskExportFile(QWidget* owner, const QString& suffix);
QString AskImportFile(QWidget* owner, const QString& suffix);

// The parts every table editor of the library shows: the header band, the grid with the
// side buttons Add, Edit, Delete, Export and Import, and OK, Cancel and Help below.
class TTableEditorParts {
public:
    DtaEdit::THeaderBand* Header = nullptr;
    QTableWidget* StringGrid = nullptr;
    QPushButton* AddBitBtn = nullptr;
    QPushButton* EditBitBtn = nullptr;
    QPushButton* DelBitBtn = nullptr;
    QPushButton* ExportBitBtn = nullptr;
    QPushButton* ImportBitBtn = nullptr;
    QPushButton* HelpBitBtn = nullptr;
    QPushButton* OkBitBtn = nullptr;
    QPushButton* CancelBitBtn = nullptr;

protected:
    // The eight buttons, OK titled okText.
    void CreateButtons(QWidget* owner, const QString& okText);
    // The header, the grid with its side buttons, panel (when given) and the button row.
    void LayOut(QDialog* dialog, QWidget* panel = nullptr);
};

class TDigitToStrDlg : public QDialog, public TTableEditorParts {
public:
    TDigitToStrDlg(QWidget* owner, const DLinkLst::TDataToStrList* table);

    // The dialog's own copy of the table.
    DLinkLst::TDataToStrList& Table() { return FTable; }

    void AddBitBtnClick();
    void EditBitBtnClick();
    void DeleteCellItem();
    void OnDoExportData();
    void OnDoImportData();

private:
    void FillData();
    DLinkLst::TDataToStrList FTable;
};

// Runs a table editor made on a copy of table: on OK ("Да") the table (when given)
// receives the editor's working rows in place of its own. True exactly on OK.
template <typename TEditor, typename TTable>
bool RunTableEditor(TEditor& editor, TTable* table)
{
    if (!HostUi::Ui().RunDialog(editor))
        return false;
    if (table) {
        table->FreeAll();
        table->AppendFrom(&editor.Table());
    }
    return true;
}

// Runs the editor on a copy of table; on OK ("Да") the table (when given) receives the
// working rows in place of its own. True exactly when the editor closed with OK.
bool ExecuteTextTableEditor(QWidget* owner, DLinkLst::TDataToStrList* table);

}  // namespace DtaToStr
