#include "scheme/frame/DtaToStr.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/MsgBoxes.h"
#include "platform/text/Cp1251.h"
#include "scheme/frame/HBremsolt.h"

namespace DtaToStr {

namespace {

QString QtFilter(const QString& filter)
{
    // "text|*.ext" -> "text"; the text already names the pattern in brackets.
    const qsizetype bar = filter.indexOf('|');
    return bar < 0 ? filter : filter.left(bar);
}

QPushButton* Button(QWidget* parent, const QString& text, const char* name)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

void SetupGrid(QTableWidget* grid, const QStringList& titles, const std::vector<int>& widths)
{
    grid->setObjectName("StringGrid");
    grid->setColumnCount(static_cast<int>(titles.size()));
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(18);
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setRowCount(2);
    for (int c = 0; c < static_cast<int>(titles.size()); ++c) {
        if (c < static_cast<int>(widths.size()))
            grid->setColumnWidth(c, widths[static_cast<size_t>(c)]);
        auto* item = new QTableWidgetItem(titles[c]);
        item->setFlags(Qt::ItemIsEnabled);
        item->setTextAlignment(Qt::AlignCenter);
        item->setBackground(QColor(0xC0, 0xC0, 0xC0));
        grid->setItem(0, c, item);
    }
    grid->setCurrentCell(1, 0);
}

void FillGrid(QTableWidget* grid, const std::vector<QStringList>& rows)
{
    const int keep = CurrentBodyRow(grid);
    const int body = std::max<int>(1, static_cast<int>(rows.size()));
    grid->setRowCount(body + 1);
    for (int r = 0; r < body; ++r) {
        for (int c = 0; c < grid->columnCount(); ++c) {
            QString text;
            if (r < static_cast<int>(rows.size()) && c < rows[static_cast<size_t>(r)].size())
                text = rows[static_cast<size_t>(r)][c];
            auto* item = new QTableWidgetItem(text);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            grid->setItem(r + 1, c, item);
        }
    }
    SelectBodyRow(grid, std::clamp(keep, 0, body - 1));
}

int CurrentBodyRow(const QTableWidget* grid)
{
    const int row = grid->currentRow();
    return row >= 1 ? row - 1 : -1;
}

void SelectBodyRow(QTableWidget* grid, int index)
{
    grid->setCurrentCell(index + 1, std::max(0, grid->currentColumn()));
}

QString AskFileName(QWidget* owner, bool save, const QString& title, const QString& filter,
                    const QString& defaultSuffix, bool confirmOverwrite)
{
    QFileDialog dialog(owner, title, QString(), QtFilter(filter));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

// ---- TDigitToStrDlg --------------------------------------------------------------------

TDigitToStrDlg::TDigitToStrDlg(QWidget* owner, const DLinkLst::TDataToStrList* table) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Редактор соответствия строк..."));
    FTable.AppendFrom(table);

    Header = new DtaEdit::THeaderBand(this, QStringLiteral("Редактор позволяет установить соответствие между "
                                                           "диапазоном значений или значением тега и текстовой строкой."));
    StringGrid = new QTableWidget(this);
    SetupGrid(StringGrid, {QStringLiteral("От"), QStringLiteral("До"), QStringLiteral("Строковый эквивалент")},
              {87, 81, 274});
    StringGrid->setMinimumWidth(87 + 81 + 274 + 24);

    AddBitBtn = Button(this, QStringLiteral("Добавить..."), "AddBitBtn");
    EditBitBtn = Button(this, QStringLiteral("Изменить..."), "EditBitBtn");
    DelBitBtn = Button(this, QStringLiteral("Удалить"), "DelBitBtn");
    ExportBitBtn = Button(this, QStringLiteral("Экспорт..."), "ExportBitBtn");
    ImportBitBtn = Button(this, QStringLiteral("Импорт..."), "ImportBitBtn");
    HelpBitBtn = Button(this, QStringLiteral("Помощь"), "HelpBitBtn");
    OkBitBtn = Button(this, QStringLiteral("Да"), "OkBitBtn");
    CancelBitBtn = Button(this, QStringLiteral("Отмена"), "CancelBitBtn");

    auto* side = new QVBoxLayout;
    for (QPushButton* b : {AddBitBtn, EditBitBtn, DelBitBtn, ExportBitBtn, ImportBitBtn})
        side->addWidget(b);
    side->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(StringGrid, 1);
    middle->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(OkBitBtn);
    bottom->addWidget(CancelBitBtn);
    bottom->addWidget(HelpBitBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Header);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);

    connect(AddBitBtn, &QPushButton::clicked, this, [this] { AddBitBtnClick(); });
    connect(EditBitBtn, &QPushButton::clicked, this, [this] { EditBitBtnClick(); });
    connect(StringGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (row >= 1)
            EditBitBtnClick();
    });
    connect(DelBitBtn, &QPushButton::clicked, this, [this] { DeleteCellItem(); });
    connect(ExportBitBtn, &QPushButton::clicked, this, [this] { OnDoExportData(); });
    connect(ImportBitBtn, &QPushButton::clicked, this, [this] { OnDoImportData(); });
    connect(HelpBitBtn, &QPushButton::clicked, this, [] { DtaEdit::ShowHelp(); });
    connect(OkBitBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);

    // CreateLinkDialog: the grid, then the counters from the last row.
    FillData();
    if (FTable.Count > 0) {
        const DLinkLst::TDataToStrItem& last = *FTable.Item(FTable.Count - 1);
        DLinkLst::SetNextRange(last.lo, last.hi);
    } else {
        DLinkLst::NextRangeFrom = 0;
        DLinkLst::NextRangeTo = 0;
    }
}

void TDigitToStrDlg::FillData()
{
    std::vector<QStringList> rows;
    for (int32_t i = 0; i < FTable.Count; ++i) {
        const DLinkLst::TDataToStrItem& item = *FTable.Item(i);
        rows.push_back({DtaEdit::BoundText(item.lo), DtaEdit::BoundText(item.hi),
                        QString::fromStdString(DLinkLst::ItemText(item))});
    }
    FillGrid(StringGrid, rows);
    const bool any = FTable.Count > 0;
    EditBitBtn->setEnabled(any);
    DelBitBtn->setEnabled(any);
    StringGrid->setEnabled(any);
}

void TDigitToStrDlg::AddBitBtnClick()
{
    DLinkLst::TDataToStrItem row{};
    row.lo = static_cast<float>(DLinkLst::NextRangeFrom);
    row.hi = static_cast<float>(DLinkLst::NextRangeTo);
    if (!DtaEdit::ExecuteTextRowDialog(this, row))
        return;
    FTable.AddItem(row);
    FillData();
    DLinkLst::SetNextRange(row.lo, row.hi);
}

void TDigitToStrDlg::EditBitBtnClick()
{
    DLinkLst::TDataToStrItem* row = FTable.Item(CurrentBodyRow(StringGrid));
    if (!row)
        return;
    if (DtaEdit::ExecuteTextRowDialog(this, *row))
        FillData();
}

void TDigitToStrDlg::DeleteCellItem()
{
    const int index = CurrentBodyRow(StringGrid);
    if (index < 0 || index >= FTable.Count)
        return;
    FTable.FreeAt(index);
    FillData();
}

void TDigitToStrDlg::OnDoExportData()
{
    const QString name = AskFileName(this, true, QStringLiteral("Экпорт данных..."),
                                     QStringLiteral("Текстовые файлы (*.tab)|*.tab"), QStringLiteral("tab"), false);
    if (name.isEmpty())
        return;
    if (!FTable.ExportToFile(name.toStdString())) {
        const std::string caption = Cp1251::FromUtf8(HBremsolt::TranslateText("Ошибка"));
        const std::string text = Cp1251::FromUtf8(HBremsolt::TranslateText(
            "Ошибка экспорта данных. Возможно на диске недостаточно свободного места."));
        ErrorMessageExt(0, caption.c_str(), text.c_str(), 0);
    }
}

void TDigitToStrDlg::OnDoImportData()
{
    const QString name = AskFileName(this, false, QStringLiteral("Импорт данных..."),
                                     QStringLiteral("Текстовые файлы (*.tab)|*.tab"), QStringLiteral("tab"), false);
    if (name.isEmpty())
        return;
    DLinkLst::TDataToStrList scratch;
    if (scratch.ImportFromFile(name.toStdString())) {
        FTable.FreeAll();
        FTable.AppendFrom(&scratch);
        FillData();
    } else {
        const std::string caption = Cp1251::FromUtf8(HBremsolt::TranslateText("Ошибка"));
        const std::string text =
            Cp1251::FromUtf8(HBremsolt::TranslateText("Ошибка в структуре файла: ") + name.toStdString());
        ErrorMessageExt(0, caption.c_str(), text.c_str(), 0);
    }
}

bool ExecuteTextTableEditor(QWidget* owner, DLinkLst::TDataToStrList* table)
{
    TDigitToStrDlg dialog(owner, table);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (table) {
        table->FreeAll();
        table->AppendFrom(&dialog.Table());
    }
    return true;
}

}  // namespace DtaToStr
