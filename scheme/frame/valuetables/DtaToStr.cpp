/*
 * Builds the grid shared by the table editors and, on top of it, the editor of value-to-text rows.
 * The editor changes its own copy of the table, FTable, and the grid only mirrors it as text, so a
 * change to FTable is followed by FillData, which rebuilds the body. Selection runs the other way:
 * CurrentBodyRow turns the grid's current row into a table index for editing and deleting. The
 * caller's table is touched only after OK, when RunTableEditor replaces its rows with the working
 * ones.
 */
#include "scheme/frame/valuetables/DtaToStr.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/HostUi.h"
#include "core/MsgBoxes.h"
#include "kit/base/HBremsolt.h"
#include "kit/dialogs/DialogKit.h"
#include "platform/text/Cp1251.h"

namespace DtaToStr {

namespace {

QString QtFilter(const QString& filter)
{
    // "text|*.ext" -> "text"; the text already names the pattern in brackets.
    const qsizetype bar = filter.indexOf('|');
    // Text without a bar passes through whole, since indexOf then gives -1.
    return bar < 0 ? filter : filter.left(bar);
}

}  // namespace

void SetupGrid(QTableWidget* grid, const QStringList& titles, const std::vector<int>& widths)
{
    grid->setObjectName("StringGrid");
    grid->setColumnCount(static_cast<int>(titles.size()));
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(18);
    // Lowered so that the header's own minimum cannot hold the rows above 18 pixels.
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The title row and one blank body row, so that the setCurrentCell(1, 0) below has a row to
    // land on.
    grid->setRowCount(2);
    for (int c = 0; c < static_cast<int>(titles.size()); ++c) {
        // Columns beyond the end of widths keep the grid's default width.
        if (c < static_cast<int>(widths.size()))
            grid->setColumnWidth(c, widths[static_cast<size_t>(c)]);
        auto* item = new QTableWidgetItem(titles[c]);
        // Enabled but not selectable: a title cell is never highlighted, though it can still
        // become the current cell, which is why CurrentBodyRow tests for row 0.
        item->setFlags(Qt::ItemIsEnabled);
        item->setTextAlignment(Qt::AlignCenter);
        item->setBackground(QColor(0xC0, 0xC0, 0xC0));
        // Black in every state: an empty table disables the grid, and the disabled grey
        // would be unreadable on silver.
        item->setForeground(QColor(0, 0, 0));
        grid->setItem(0, c, item);
    }
    grid->setCurrentCell(1, 0);
}

void FillGrid(QTableWidget* grid, const std::vector<QStringList>& rows)
{
    // Read before setRowCount, because removing rows can move the current cell.
    const int keep = CurrentBodyRow(grid);
    const int body = std::max<int>(1, static_cast<int>(rows.size()));
    grid->setRowCount(body + 1);
    for (int r = 0; r < body; ++r) {
        for (int c = 0; c < grid->columnCount(); ++c) {
            QString text;
            // Blank text fills the single row of an empty table and the missing tail of a row
            // shorter than the grid.
            if (r < static_cast<int>(rows.size()) && c < rows[static_cast<size_t>(r)].size())
                text = rows[static_cast<size_t>(r)][c];
            auto* item = new QTableWidgetItem(text);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // The grid owns its items and deletes the one that was in this cell before.
            grid->setItem(r + 1, c, item);
        }
    }
    // With keep 4 and 3 rows left, body is 3 and the clamp gives 2, which is grid row 3. A keep of
    // -1 becomes 0, the first body row.
    SelectBodyRow(grid, std::clamp(keep, 0, body - 1));
}

int CurrentBodyRow(const QTableWidget* grid)
{
    const int row = grid->currentRow();
    // Grid row 3 is table row 2. The title row (0) and no current cell (-1) both give -1.
    return row >= 1 ? row - 1 : -1;
}

void SelectBodyRow(QTableWidget* grid, int index)
{
    // The current column is kept; it is -1 while no cell is current, hence the lower limit of 0.
    grid->setCurrentCell(index + 1, std::max(0, grid->currentColumn()));
}

void EnableBodyActions(QTableWidget* grid, QPushButton* edit, QPushButton* del, bool any)
{
    edit->setEnabled(any);
    del->setEnabled(any);
    grid->setEnabled(any);
}

void EditOnDoubleClick(QTableWidget* grid, std::function<void()> edit)
{
    // The grid is also the context object, so the connection and the stored callable go away with
    // it. Whatever edit captures must live as long as the grid.
    QObject::connect(grid, &QTableWidget::cellDoubleClicked, grid, [edit = std::move(edit)](int row, int) {
        if (row >= 1)
            edit();
    });
}

bool FreeCurrentRow(const QTableWidget* grid, TArray::TBaseArray& table)
{
    const int index = CurrentBodyRow(grid);
    // The upper check matters for an empty table: its blank body row gives index 0 while Count is
    // 0.
    if (index < 0 || index >= table.Count)
        return false;
    // The grid still shows the freed row until the caller fills it again.
    table.FreeAt(index);
    return true;
}

QHBoxLayout* GridWithSideButtons(QTableWidget* grid, std::initializer_list<QPushButton*> side)
{
    auto* column = new QVBoxLayout;
    for (QPushButton* b : side)
        column->addWidget(b);
    // The stretch takes up the spare height, which keeps the buttons together at the top.
    column->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addWidget(grid, 1);
    row->addLayout(column);
    // The layout has no parent yet; the caller must add it to another layout, as LayOut does.
    return row;
}

QString AskFileName(QWidget* owner, bool save, const QString& title, const QString& filter,
                    const QString& defaultSuffix, bool confirmOverwrite)
{
    DialogKit::TFilePick pick;
    pick.Title = title;
    pick.Filter = QtFilter(filter);
    pick.Save = save;
    pick.DefaultSuffix = defaultSuffix;
    pick.ConfirmOverwrite = confirmOverwrite;
    pick.QtDialog = true;
    return QString::fromStdString(DialogKit::PickFile(owner, pick));
}

QString AskExportFile(QWidget* owner, const QString& suffix)
{
    // arg replaces both %1 marks: suffix "abc" gives "(*.abc)|*.abc".
    return AskFileName(owner, true, QStringLiteral("Экспорт данных..."),
                       QStringLiteral("Файлы экспорта (*.%1)|*.%1").arg(suffix), suffix, true);
}

QString AskImportFile(QWidget* owner, const QString& suffix)
{
    return AskFileName(owner, false, QStringLiteral("Импорт данных..."),
                       QStringLiteral("Файлы экспорта (*.%1)|*.%1").arg(suffix), suffix, false);
}

// ---- TTableEditorParts -----------------------------------------------------------------

void TTableEditorParts::CreateButtons(QWidget* owner, const QString& okText)
{
    AddBitBtn = DtaEdit::CreateButton(owner, QStringLiteral("Добавить..."), "AddBitBtn");
    EditBitBtn = DtaEdit::CreateButton(owner, QStringLiteral("Изменить..."), "EditBitBtn");
    DelBitBtn = DtaEdit::CreateButton(owner, QStringLiteral("Удалить"), "DelBitBtn");
    ExportBitBtn = DtaEdit::CreateButton(owner, QStringLiteral("Экспорт..."), "ExportBitBtn");
    ImportBitBtn = DtaEdit::CreateButton(owner, QStringLiteral("Импорт..."), "ImportBitBtn");
    HelpBitBtn = DtaEdit::CreateButton(owner, QStringLiteral("Помощь"), "HelpBitBtn");
    OkBitBtn = DtaEdit::CreateButton(owner, okText, "OkBitBtn");
    CancelBitBtn = DtaEdit::CreateButton(owner, QStringLiteral("Отмена"), "CancelBitBtn");
}

// Header, StringGrid and the buttons start as null pointers, so they must be created before this
// runs. Giving the dialog to the QVBoxLayout installs it as the dialog's layout.
void TTableEditorParts::LayOut(QDialog* dialog, QWidget* panel)
{
    QHBoxLayout* middle =
        GridWithSideButtons(StringGrid, {AddBitBtn, EditBitBtn, DelBitBtn, ExportBitBtn, ImportBitBtn});
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(Header);
    layout->addLayout(middle, 1);
    if (panel)
        layout->addWidget(panel);
    layout->addLayout(DtaEdit::DialogButtonRow(dialog, OkBitBtn, CancelBitBtn, HelpBitBtn));
}

// ---- TDigitToStrDlg --------------------------------------------------------------------

TDigitToStrDlg::TDigitToStrDlg(QWidget* owner, const DLinkLst::TDataToStrList* table) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Редактор соответствия строк..."));
    FTable.AppendFrom(table);

    Header =
        new DtaEdit::THeaderBand(this, QStringLiteral("Редактор позволяет установить соответствие между "
                                                      "диапазоном значений или значением тега и текстовой строкой."));
    StringGrid = new QTableWidget(this);
    SetupGrid(StringGrid, {QStringLiteral("От"), QStringLiteral("До"), QStringLiteral("Строковый эквивалент")},
              {87, 81, 274});
    // The columns take 442 pixels; with 24 to spare the grid is never narrower than 466.
    StringGrid->setMinimumWidth(87 + 81 + 274 + 24);

    CreateButtons(this, QStringLiteral("Да"));
    LayOut(this);

    connect(AddBitBtn, &QPushButton::clicked, this, [this] { AddBitBtnClick(); });
    connect(EditBitBtn, &QPushButton::clicked, this, [this] { EditBitBtnClick(); });
    EditOnDoubleClick(StringGrid, [this] { EditBitBtnClick(); });
    connect(DelBitBtn, &QPushButton::clicked, this, [this] { DeleteCellItem(); });
    connect(ExportBitBtn, &QPushButton::clicked, this, [this] { OnDoExportData(); });
    connect(ImportBitBtn, &QPushButton::clicked, this, [this] { OnDoImportData(); });

    // CreateLinkDialog: the grid, then the counters from the last row.
    FillData();
    // For an empty table the index is -1 and a null item is expected; StartNextRange then gets
    // false and zero bounds.
    const DLinkLst::TDataToStrItem* last = FTable.Item(FTable.Count - 1);
    DLinkLst::StartNextRange(last != nullptr, last ? last->lo : 0, last ? last->hi : 0);
}

void TDigitToStrDlg::FillData()
{
    std::vector<QStringList> rows;
    // Rows go in table order, which keeps grid row i + 1 in step with FTable index i.
    for (int32_t i = 0; i < FTable.Count; ++i) {
        const DLinkLst::TDataToStrItem& item = *FTable.Item(i);
        rows.push_back({DtaEdit::BoundText(item.lo), DtaEdit::BoundText(item.hi),
                        QString::fromStdString(DLinkLst::ItemText(item))});
    }
    FillGrid(StringGrid, rows);
    EnableBodyActions(StringGrid, EditBitBtn, DelBitBtn, FTable.Count > 0);
}

void TDigitToStrDlg::AddBitBtnClick()
{
    DLinkLst::TDataToStrItem row{};
    // The new row is preset with the range counters kept in DLinkLst.
    row.lo = static_cast<float>(DLinkLst::NextRangeFrom);
    row.hi = static_cast<float>(DLinkLst::NextRangeTo);
    if (!DtaEdit::ExecuteTextRowDialog(this, row))
        return;
    FTable.AddItem(row);
    FillData();
    // Reached only after OK, so a cancelled Add leaves the counters as they were.
    DLinkLst::SetNextRange(row.lo, row.hi);
}

void TDigitToStrDlg::EditBitBtnClick()
{
    // Points into FTable itself: the row dialog edits a copy and writes it back here on OK, so
    // only the grid needs refreshing.
    DLinkLst::TDataToStrItem* row = FTable.Item(CurrentBodyRow(StringGrid));
    if (!row)
        return;
    if (DtaEdit::ExecuteTextRowDialog(this, *row))
        FillData();
}

void TDigitToStrDlg::DeleteCellItem()
{
    if (FreeCurrentRow(StringGrid, FTable))
        FillData();
}

void TDigitToStrDlg::OnDoExportData()
{
    const QString name = AskFileName(this, true, QStringLiteral("Экпорт данных..."),
                                     QStringLiteral("Текстовые файлы (*.tab)|*.tab"), QStringLiteral("tab"), false);
    if (name.isEmpty())
        return;
    if (!FTable.ExportToFile(name.toStdString())) {
        // The box gets Cp1251 text, hence the conversion from UTF-8. The named strings keep the
        // c_str pointers valid during the call.
        const std::string caption = Cp1251::FromUtf8(HBremsolt::TranslateText("Ошибка"));
        const std::string text = Cp1251::FromUtf8(
            HBremsolt::TranslateText("Ошибка экспорта данных. Возможно на диске недостаточно свободного места."));
        ErrorMessageExt(DtaEdit::OwnerWindow(this), caption.c_str(), text.c_str(), 0);
    }
}

void TDigitToStrDlg::OnDoImportData()
{
    const QString name = AskFileName(this, false, QStringLiteral("Импорт данных..."),
                                     QStringLiteral("Текстовые файлы (*.tab)|*.tab"), QStringLiteral("tab"), false);
    if (name.isEmpty())
        return;
    // The file is read into a separate list first, so a failed import leaves the working rows
    // untouched. A good one replaces them rather than adding to them.
    DLinkLst::TDataToStrList scratch;
    if (scratch.ImportFromFile(name.toStdString())) {
        FTable.FreeAll();
        FTable.AppendFrom(&scratch);
        FillData();
    } else {
        const std::string caption = Cp1251::FromUtf8(HBremsolt::TranslateText("Ошибка"));
        const std::string text =
            Cp1251::FromUtf8(HBremsolt::TranslateText("Ошибка в структуре файла: ") + name.toStdString());
        ErrorMessageExt(DtaEdit::OwnerWindow(this), caption.c_str(), text.c_str(), 0);
    }
}

bool ExecuteTextTableEditor(QWidget* owner, DLinkLst::TDataToStrList* table)
{
    // The dialog outlives the call below, which copies its rows back from Table().
    TDigitToStrDlg dialog(owner, table);
    return RunTableEditor(dialog, table);
}

}  // namespace DtaToStr
