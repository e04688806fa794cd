#include "scheme/controls/OnOffStateDialog.h"
#include "core/HostUi.h"
#include "kit/dialogs/DialogKit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>
#include <optional>

#include "core/MsgBoxes.h"
#include "kit/base/HBremsolt.h"
#include "platform/format/NumFmt.h"
#include "platform/text/Cp1251.h"
#include "scheme/frame/valuetables/DtaEdit.h"

namespace OnOffStateDialog {

namespace {

const char* const kFilter = "Файлы списка состояний (*.tdf)";

// The file of "Экспорт..." or "Импорт...", picked through the host with the file dialog as
// the library's own picker; a saved file ends in ".tdf".
std::optional<std::string> AskFileName(QWidget* owner, bool save, const std::string& caption)
{
    std::string file = DialogKit::PickFile(owner, save, QString::fromStdString(caption), QString::fromUtf8(kFilter));
    if (file.empty())
        return std::nullopt;
    if (save && file.size() < 4)
        file += ".tdf";
    else if (save && file.compare(file.size() - 4, 4, ".tdf") != 0)
        file += ".tdf";
    return file;
}

// The dialog's boxes, shown over the dialog.
void ShowBox(QWidget* owner, bool error, const char* caption, const char* text)
{
    const std::string c = Cp1251::FromUtf8(HBremsolt::TranslateText(caption));
    const std::string t = Cp1251::FromUtf8(HBremsolt::TranslateText(text));
    const Win::HWND window = DtaEdit::OwnerWindow(owner);
    if (error)
        ErrorMessageExt(window, c.c_str(), t.c_str(), 0);
    else
        InfoMessageExt(window, c.c_str(), t.c_str(), 0);
}

}  // namespace

// ---- the table

TOnOffStateList::~TOnOffStateList()
{
    FreeAll();
}

void TOnOffStateList::FreeItem(void* item)
{
    delete static_cast<TOnOffEntry*>(item);
}

void TOnOffStateList::AddEntry(const TOnOffEntry& entry)
{
    auto* copy = new TOnOffEntry(entry);
    std::memset(copy->Zero, 0, sizeof copy->Zero);
    Add(copy);
}

void TOnOffStateList::DeleteEntry(int32_t index)
{
    if (index < 0 || index >= Count)
        return;
    FreeAt(index);
    // Only the default row itself takes the default away; the index of the others is not
    // renumbered, so it falls on the row that moves into its place.
    if (index == FDefaultIndex)
        FDefaultIndex = -1;
}

void TOnOffStateList::SetDefaultIndex(int32_t index)
{
    FDefaultIndex = index >= 0 && index < Count ? index : -1;
}

bool TOnOffStateList::Lookup(float value, TOnOffEntry& entry) const
{
    std::memset(&entry, 0, sizeof entry);
    for (int32_t i = 0; i < Count; ++i) {
        const TOnOffEntry* e = Entry(i);
        if (e->Low <= value && value <= e->High) {
            entry = *e;
            return true;
        }
    }
    if (FDefaultIndex < 0 || FDefaultIndex >= Count)
        return false;
    entry = *Entry(FDefaultIndex);
    return true;
}

bool TOnOffStateList::FindValueOfState(uint8_t state, float& value) const
{
    for (int32_t i = 0; i < Count; ++i) {
        const TOnOffEntry* e = Entry(i);
        if (e->State == state && e->Enabled != 0) {
            value = e->Low;
            return true;
        }
    }
    return false;
}

bool TOnOffStateList::SaveToStream(Stream::TStream* stream) const
{
    if (!stream)
        return false;
    try {
        const int32_t head[2] = {FDefaultIndex, Count};
        stream->WriteBuffer(head, sizeof head);
        for (int32_t i = 0; i < Count; ++i)
            stream->WriteBuffer(Entry(i), sizeof(TOnOffEntry));
    } catch (const Stream::EStreamError&) {
        return false;
    }
    return true;
}

bool TOnOffStateList::LoadFromStream(Stream::TStream* stream)
{
    if (!stream)
        return false;
    try {
        int32_t head[2];
        stream->ReadBuffer(head, sizeof head);
        if (head[1] < 0 || head[1] > kMaxEntries)
            return false;
        for (int32_t i = 0; i < head[1]; ++i) {
            TOnOffEntry entry;
            stream->ReadBuffer(&entry, sizeof entry);
            AddEntry(entry);
        }
        SetDefaultIndex(head[0]);
    } catch (const Stream::EStreamError&) {
        return false;
    }
    return true;
}

void TOnOffStateList::ClearAll()
{
    FreeAll();
    FDefaultIndex = -1;
}

void TOnOffStateList::Assign(const TOnOffStateList& other)
{
    Stream::TMemoryStream stream;
    if (!other.SaveToStream(&stream))
        return;
    ClearAll();
    stream.SetPosition(0);
    LoadFromStream(&stream);
}

// ---- the dialog

TOn_Off_StateDialog::TOn_Off_StateDialog(QWidget* parent, const TOnOffStateList& table) : QDialog(parent)
{
    FTable.Assign(table);
    setWindowTitle(QString::fromUtf8("Таблица соответствия значения тега и состояния элемента..."));
    auto* layout = new QVBoxLayout(this);
    FGrid = new QTableWidget(this);
    FGrid->setColumnCount(3);
    FGrid->setHorizontalHeaderLabels(
        {QString::fromUtf8("От"), QString::fromUtf8("До"), QString::fromUtf8("Состояние")});
    FGrid->horizontalHeader()->setStyleSheet(
        "QHeaderView::section { background-color: #C0C0C0; color: green; font-weight: bold; }");
    FGrid->setStyleSheet("QTableWidget::item:selected { background-color: navy; color: white; }");
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->verticalHeader()->hide();
    layout->addWidget(FGrid, 1);

    auto* fields = new QGridLayout;
    FLow = new QSpinBox(this);
    FHigh = new QSpinBox(this);
    for (QSpinBox* s : {FLow, FHigh})
        s->setRange(-2147483647, 2147483647);
    fields->addWidget(new QLabel(QString::fromUtf8("От значения:"), this), 0, 0);
    fields->addWidget(FLow, 0, 1);
    fields->addWidget(new QLabel(QString::fromUtf8("До значения:"), this), 1, 0);
    fields->addWidget(FHigh, 1, 1);
    FOn = new QCheckBox(QString::fromUtf8("Состояние ON"), this);
    FEnabled = new QCheckBox(QString::fromUtf8("Элемент разрешен"), this);
    FDefault = new QCheckBox(QString::fromUtf8("Состояние по умолчанию"), this);
    fields->addWidget(FOn, 0, 2);
    fields->addWidget(FEnabled, 1, 2);
    fields->addWidget(FDefault, 2, 2);
    layout->addLayout(fields);

    auto* buttons = new QHBoxLayout;
    FAdd = new QPushButton(QString::fromUtf8("Добавить..."), this);
    FChange = new QPushButton(QString::fromUtf8("Изменить..."), this);
    FDelete = new QPushButton(QString::fromUtf8("Удалить"), this);
    FExport = new QPushButton(QString::fromUtf8("Экспорт..."), this);
    FImport = new QPushButton(QString::fromUtf8("Импорт..."), this);
    for (QPushButton* b : {FAdd, FChange, FDelete, FExport, FImport})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    auto* bottom = new QHBoxLayout;
    FHelp = new QPushButton(QString::fromUtf8("Помощь"), this);
    FAccept = new QPushButton(QString::fromUtf8("Принять"), this);
    FCancel = new QPushButton(QString::fromUtf8("Отменить"), this);
    bottom->addWidget(FHelp);
    bottom->addStretch(1);
    bottom->addWidget(FAccept);
    bottom->addWidget(FCancel);
    layout->addLayout(bottom);

    connect(FAdd, &QPushButton::clicked, this, [this] { Add(); });
    connect(FChange, &QPushButton::clicked, this, [this] { Change(); });
    connect(FDelete, &QPushButton::clicked, this, [this] { Delete(); });
    connect(FExport, &QPushButton::clicked, this, [this] { Export(); });
    connect(FImport, &QPushButton::clicked, this, [this] { Import(); });
    connect(FHelp, &QPushButton::clicked, this,
            [this] { ShowBox(this, false, "Информация", "Здесь будет происходить вызов справочной системы."); });
    connect(FAccept, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FGrid, &QTableWidget::itemSelectionChanged, this, [this] { ShowRow(); });
    Refresh();
    SelectRow(FTable.Count > 0 ? 0 : -1);
}

void TOn_Off_StateDialog::Refresh()
{
    const int32_t keep = SelectedRow();
    FGrid->blockSignals(true);
    FGrid->clearContents();
    FGrid->setRowCount(FTable.Count > 0 ? FTable.Count : 1);
    for (int32_t i = 0; i < FTable.Count; ++i) {
        const TOnOffEntry* e = FTable.Entry(i);
        const std::string state = HBremsolt::TranslateText(e->State ? "ON" : "OFF") + "/" +
                                  HBremsolt::TranslateText(e->Enabled ? "ENABLED" : "DISABLED");
        const QString cells[3] = {QString::fromStdString(NumFmt::Format("%10.2f", {e->Low})),
                                  QString::fromStdString(NumFmt::Format("%10.2f", {e->High})),
                                  QString::fromStdString(state)};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(Qt::AlignCenter);
            // The default row stands out in red while it is not selected.
            item->setBackground(i == FTable.DefaultIndex() ? QColor(Qt::red) : QColor(Qt::white));
            item->setForeground(QColor(Qt::black));
            FGrid->setItem(i, c, item);
        }
    }
    FGrid->blockSignals(false);
    FGrid->setEnabled(FTable.Count > 0);
    FExport->setEnabled(FTable.Count > 0);
    SelectRow(keep < FTable.Count ? keep : FTable.Count - 1);
}

int32_t TOn_Off_StateDialog::SelectedRow() const
{
    const auto rows = FGrid->selectionModel() ? FGrid->selectionModel()->selectedRows() : QModelIndexList{};
    if (rows.isEmpty())
        return -1;
    const int32_t row = rows.first().row();
    return row < FTable.Count ? row : -1;
}

void TOn_Off_StateDialog::SelectRow(int32_t row)
{
    FGrid->clearSelection();
    if (row >= 0 && row < FTable.Count)
        FGrid->selectRow(row);
    ShowRow();
}

void TOn_Off_StateDialog::ShowRow()
{
    const int32_t row = SelectedRow();
    const TOnOffEntry* e = FTable.Entry(row);
    FLow->setValue(e ? static_cast<int>(NumFmt::Round(e->Low)) : 0);
    FHigh->setValue(e ? static_cast<int>(NumFmt::Round(e->High)) : 0);
    FOn->setChecked(e && e->State);
    FEnabled->setChecked(e && e->Enabled);
    FDefault->setChecked(e && row == FTable.DefaultIndex());
    FChange->setEnabled(e != nullptr);
    FDelete->setEnabled(e != nullptr);
    FExport->setEnabled(FTable.Count > 0);
}

TOnOffEntry TOn_Off_StateDialog::FromFields() const
{
    TOnOffEntry e;
    std::memset(&e, 0, sizeof e);
    e.Low = static_cast<float>(FLow->value());
    e.High = static_cast<float>(FHigh->value());
    e.State = FOn->isChecked() ? 1 : 0;
    e.Enabled = FEnabled->isChecked() ? 1 : 0;
    return e;
}

void TOn_Off_StateDialog::Add()
{
    const bool makeDefault = FDefault->isChecked();
    FTable.AddEntry(FromFields());
    if (makeDefault)
        FTable.SetDefaultIndex(FTable.Count - 1);
    Refresh();
    SelectRow(FTable.Count - 1);
}

void TOn_Off_StateDialog::Change()
{
    const int32_t row = SelectedRow();
    TOnOffEntry* e = FTable.Entry(row);
    if (!e)
        return;
    const bool makeDefault = FDefault->isChecked();
    *e = FromFields();
    if (makeDefault)
        FTable.SetDefaultIndex(row);
    Refresh();
    SelectRow(row);
}

void TOn_Off_StateDialog::Delete()
{
    const int32_t row = SelectedRow();
    if (row < 0)
        return;
    FTable.DeleteEntry(row);
    Refresh();
    SelectRow(row < FTable.Count ? row : FTable.Count - 1);
}

void TOn_Off_StateDialog::Export()
{
    auto file = AskFileName(this, true, "Экпорт данных...");
    if (!file)
        return;
    bool ok = false;
    try {
        Stream::TFileStream stream(*file, Stream::TFileMode::Create);
        ok = FTable.SaveToStream(&stream);
    } catch (const Stream::EStreamError&) {
        ok = false;
    }
    if (!ok)
        ShowBox(this, true, "Ошибка",
                "Ошибка экспорта данных. Возможно, на дске мало места или диск защищен от записи.");
}

void TOn_Off_StateDialog::Import()
{
    auto file = AskFileName(this, false, "Импорт данных...");
    if (!file)
        return;
    FTable.ClearAll();
    bool ok = false;
    try {
        Stream::TFileStream stream(*file, Stream::TFileMode::OpenRead);
        ok = FTable.LoadFromStream(&stream);
    } catch (const Stream::EStreamError&) {
        ok = false;
    }
    if (!ok)
        ShowBox(this, true, "Ошибка",
                "Ошибка импорта данных. Возможно, файл поврежден или создан с помощью предидущей версии пакета "
                "Kovaltrima.");
    Refresh();
    SelectRow(FTable.Count > 0 ? 0 : -1);
}

bool ExecuteOnOffTableEditor(QWidget* owner, TOnOffStateList& table)
{
    if (!HostUi::Ui().MayShowWindows())
        return false;
    TOn_Off_StateDialog dialog(owner, table);
    if (!HostUi::Ui().RunDialog(dialog))
        return false;
    table.ClearAll();
    table.Assign(dialog.Table());
    return true;
}

}  // namespace OnOffStateDialog
