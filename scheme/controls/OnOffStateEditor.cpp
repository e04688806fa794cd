#include "scheme/controls/OnOffStateEditor.h"
#include "core/HostUi.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/MsgBoxes.h"
#include "kit/base/HBremsolt.h"
#include "kit/dialogs/DialogKit.h"
#include "kit/dialogs/OwnerWindow.h"
#include "platform/format/NumFmt.h"
#include "platform/text/Cp1251.h"
#include "platform/text/StrUtils.h"
#include "scheme/controls/ControlDialog.h"
#include "scheme/frame/dialogs/ActnGen.h"
#include "scheme/frame/valuetables/DtaEdit.h"

namespace OnOffStateEditor {

namespace {

std::vector<std::string> Lines(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char c : text) {
        if (c == separator) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

QString Tr(const char* text)
{
    return QString::fromStdString(HBremsolt::TranslateText(text));
}

constexpr const char* kFilter = "Бинарный файл (*.bis)";

// The file of "Экспорт"/"Импорт" from the file dialog; empty when none was chosen.
QString AskFileName(QWidget* owner, const char* caption, bool save)
{
    DialogKit::TFilePick pick;
    pick.Title = QString::fromUtf8(caption);
    pick.Filter = QString::fromUtf8(kFilter);
    pick.Save = save;
    pick.QtDialog = true;
    return QString::fromStdString(DialogKit::PickFile(owner, pick));
}

}  // namespace

void TOnOffStateList::Add(double lo, double hi, uint8_t state)
{
    TOnOffStateEntry e{};
    e.Lo = lo;
    e.Hi = hi;
    e.State = state;
    Entries.push_back(e);
}

void TOnOffStateList::SetDefaults()
{
    Entries.clear();
    Add(0, 0, 0);
    Add(1, 1, 1);
    DefaultIndex = 0;
}

bool TOnOffStateList::FindEntry(double value, TOnOffStateEntry& entry) const
{
    for (const TOnOffStateEntry& e : Entries)
        if (e.Lo <= value && value <= e.Hi) {
            entry = e;
            return true;
        }
    if (DefaultIndex >= 0 && DefaultIndex < Count()) {
        entry = Entries[static_cast<size_t>(DefaultIndex)];
        return true;
    }
    entry = TOnOffStateEntry{value, value, 0, {}};
    return false;
}

uint8_t TOnOffStateList::GetState(double value) const
{
    TOnOffStateEntry e{};
    return FindEntry(value, e) ? e.State : 0;
}

void TOnOffStateList::AppendFrom(const TOnOffStateList* other)
{
    if (!other)
        return;
    const std::vector<TOnOffStateEntry> copy = other->Entries;
    Entries.insert(Entries.end(), copy.begin(), copy.end());
    DefaultIndex = other->DefaultIndex;
}

std::string TOnOffStateList::GetText() const
{
    std::string text = std::to_string(Count()) + "|";
    for (const TOnOffStateEntry& e : Entries)
        text += NumFmt::FloatToStrF(e.Lo, NumFmt::TFloatFormat::Fixed, 11, 8) + "/" +
                NumFmt::FloatToStrF(e.Hi, NumFmt::TFloatFormat::Fixed, 11, 8) + "/" + std::to_string(e.State) + "|";
    return text;
}

bool TOnOffStateList::SetText(const std::string& text)
{
    std::vector<std::string> lines;
    for (const std::string& line : Lines(StrUtils::Trim(text), '|'))
        if (!StrUtils::Trim(line).empty())
            lines.push_back(line);
    if (lines.empty())
        return false;
    const int32_t count = NumFmt::StrToIntDef(StrUtils::Trim(lines.front()), -1);
    lines.erase(lines.begin());
    if (count != static_cast<int32_t>(lines.size()))
        return false;
    for (const std::string& line : lines) {
        const std::vector<std::string> parts = Lines(StrUtils::Trim(line), '/');
        if (parts.size() != 3)
            return false;
        double lo = 0, hi = 0;
        int32_t state = 0;
        if (!NumFmt::TryStrToFloat(StrUtils::Trim(parts[0]), lo) ||
            !NumFmt::TryStrToFloat(StrUtils::Trim(parts[1]), hi) ||
            !NumFmt::TryStrToInt(StrUtils::Trim(parts[2]), state))
            return false;
        Add(lo, hi, static_cast<uint8_t>(state & 0xFF));
    }
    return true;
}

bool TOnOffStateList::WriteBinary(Stream::TStream& stream) const
{
    try {
        const int32_t n = Count();
        stream.WriteBuffer(&n, sizeof n);
        for (TOnOffStateEntry e : Entries) {
            std::fill(std::begin(e.Reserved), std::end(e.Reserved), 0);
            stream.WriteBuffer(&e, sizeof e);
        }
        return true;
    } catch (const Stream::EStreamError&) {
        return false;
    }
}

bool BoundReadsBack(double value)
{
    double back = 0;
    return std::isfinite(value) &&
           NumFmt::TryStrToFloat(NumFmt::FloatToStrF(value, NumFmt::TFloatFormat::Fixed, 11, 8), back);
}

bool TOnOffStateList::ReadBinary(Stream::TStream& stream)
{
    try {
        int32_t n = 0;
        stream.ReadBuffer(&n, sizeof n);
        const int64_t remaining = stream.Size() - stream.Position();
        if (n < 0 || int64_t{n} * static_cast<int64_t>(sizeof(TOnOffStateEntry)) > remaining)
            return false;
        std::vector<TOnOffStateEntry> read(static_cast<size_t>(n));
        for (TOnOffStateEntry& e : read) {
            stream.ReadBuffer(&e, sizeof e);
            // A bound the table's text form cannot carry would be lost at the next load.
            if (!BoundReadsBack(e.Lo) || !BoundReadsBack(e.Hi))
                return false;
        }
        Entries.insert(Entries.end(), read.begin(), read.end());
        return true;
    } catch (const Stream::EStreamError&) {
        return false;
    }
}

bool TOnOffStateList::ExportToFile(const std::string& fileName) const
{
    try {
        Stream::TFileStream file(fileName, Stream::TFileMode::Create);
        return WriteBinary(file);
    } catch (const Stream::EStreamError&) {
        return false;
    }
}

bool TOnOffStateList::ImportFromFile(const std::string& fileName)
{
    try {
        Stream::TFileStream file(fileName, Stream::TFileMode::OpenRead);
        return ReadBinary(file);
    } catch (const Stream::EStreamError&) {
        return false;
    }
}

// ---- the editor ----------------------------------------------------------------------------

TOnOffStateEditorDialog::TOnOffStateEditorDialog(QWidget* owner, const TOnOffStateList& table) : QDialog(owner)
{
    setWindowTitle("Соответствие состояний");
    Table.AppendFrom(&table);
    auto* layout = new QVBoxLayout(this);
    Grid = new QTableWidget(1, 3, this);
    Grid->setHorizontalHeaderLabels({Tr("От"), Tr("До"), Tr("Состояние")});
    // The current row is shown by the rows' own colours, not by a selection.
    Grid->setSelectionMode(QAbstractItemView::NoSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->hide();
    layout->addWidget(Grid);
    auto* form = new QFormLayout;
    DefaultIndexEdit = new QSpinBox(this);
    DefaultIndexEdit->setMinimum(0);
    form->addRow("Индекс состояния по умолчанию:", DefaultIndexEdit);
    FromEdit = new QLineEdit(this);
    ToEdit = new QLineEdit(this);
    // Digits and one of the separators only: no sign can be typed.
    for (QLineEdit* e : {FromEdit, ToEdit})
        e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9,.]*"), e));
    StateList = new QComboBox(this);
    StateList->addItems({"Выключено", "Включено"});
    form->addRow("От значения:", FromEdit);
    form->addRow("До значения:", ToEdit);
    form->addRow("Состояние:", StateList);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    AddButton = new QPushButton("Добавить", this);
    ChangeButton = new QPushButton("Изменить", this);
    DeleteButton = new QPushButton("Удалить", this);
    ExportButton = new QPushButton("Экспорт...", this);
    ImportButton = new QPushButton("Импорт...", this);
    for (QPushButton* b : {AddButton, ChangeButton, DeleteButton, ExportButton, ImportButton})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    const PropertyDialog::TConfirmRow confirm =
        PropertyDialog::MakeConfirmRow(this, {.Help = PropertyDialog::THelp::Left});
    OkButton = confirm.Ok;
    CancelButton = confirm.Cancel;
    HelpButton = confirm.Help;
    layout->addLayout(confirm.Layout);

    connect(AddButton, &QPushButton::clicked, this, [this] { AddClick(); });
    connect(ChangeButton, &QPushButton::clicked, this, [this] { ChangeClick(); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(ExportButton, &QPushButton::clicked, this, [this] { ExportClick(); });
    connect(ImportButton, &QPushButton::clicked, this, [this] { ImportClick(); });
    connect(Grid, &QTableWidget::cellClicked, this, [this](int row, int) { RowClicked(row); });
    connect(Grid, &QTableWidget::currentCellChanged, this, [this] { PaintRows(); });
    Grid->setStyleSheet("QHeaderView::section { background-color: #C0C0C0; color: #008000; }");
    SetMaximum(Table.Count());
    DefaultIndexEdit->setValue(std::clamp(Table.DefaultIndex, 0, DefaultIndexEdit->maximum()));
    Table.DefaultIndex = DefaultIndexEdit->value();
    connect(DefaultIndexEdit, &QSpinBox::valueChanged, this, [this](int v) { DefaultIndexChanged(v); });
    Refill();
    // Its owner's child, yet centred on the screen.
    OwnerWindow::CentreOnScreen(this);
}

void TOnOffStateEditorDialog::SetMaximum(int32_t maximum)
{
    DefaultIndexEdit->setMaximum(std::max(0, maximum));
}

void TOnOffStateEditorDialog::Refill()
{
    const int32_t n = Table.Count();
    Grid->setRowCount(std::max(1, n));
    for (int32_t row = 0; row < std::max(1, n); ++row)
        for (int col = 0; col < 3; ++col) {
            QString text;
            if (row < n) {
                const TOnOffStateEntry& e = Table.Entries[static_cast<size_t>(row)];
                if (col == 0)
                    text = QString::fromStdString(NumFmt::FloatToStrF(e.Lo, NumFmt::TFloatFormat::Fixed, 10, 2));
                else if (col == 1)
                    text = QString::fromStdString(NumFmt::FloatToStrF(e.Hi, NumFmt::TFloatFormat::Fixed, 10, 2));
                else if (e.State <= 1)
                    text = Tr(e.State ? "ON" : "OFF");
            }
            auto* cell = new QTableWidgetItem(text);
            cell->setTextAlignment(Qt::AlignCenter);
            Grid->setItem(row, col, cell);
        }
    PaintRows();
    const bool any = n > 0;
    ChangeButton->setEnabled(any);
    DeleteButton->setEnabled(any);
    Grid->setEnabled(any);
}

void TOnOffStateEditorDialog::PaintRows()
{
    // The default entry's row stands out: red, or pale green while selected; another
    // selected row is navy.
    const int selected = Grid->currentRow();
    for (int row = 0; row < Grid->rowCount(); ++row) {
        const bool isDefault = row < Table.Count() && row == Table.DefaultIndex;
        QColor back = Qt::white, ink = Qt::black;
        if (row == selected) {
            back = isDefault ? QColor(0xC0, 0xDC, 0xC0) : QColor(0, 0, 0x80);
            ink = Qt::white;
        } else if (isDefault) {
            back = QColor(0xFF, 0, 0);
        }
        for (int col = 0; col < 3; ++col)
            if (QTableWidgetItem* cell = Grid->item(row, col)) {
                cell->setBackground(back);
                cell->setForeground(ink);
            }
    }
}

void TOnOffStateEditorDialog::RowClicked(int row)
{
    if (row < 0 || row >= Table.Count())
        return;
    const TOnOffStateEntry& e = Table.Entries[static_cast<size_t>(row)];
    FromEdit->setText(QString::fromStdString(NumFmt::FloatToStrF(e.Lo, NumFmt::TFloatFormat::Fixed, 15, 2)));
    ToEdit->setText(QString::fromStdString(NumFmt::FloatToStrF(e.Hi, NumFmt::TFloatFormat::Fixed, 15, 2)));
    StateList->setCurrentIndex(e.State ? 1 : 0);
}

void TOnOffStateEditorDialog::DefaultIndexChanged(int value)
{
    Table.DefaultIndex = value;
    Refill();
}

bool TOnOffStateEditorDialog::ReadFields(TOnOffStateEntry& entry)
{
    double lo = 0, hi = 0;
    if (!NumFmt::TryStrToFloat(FromEdit->text().toStdString(), lo) ||
        !NumFmt::TryStrToFloat(ToEdit->text().toStdString(), hi) || !BoundReadsBack(lo) || !BoundReadsBack(hi)) {
        const std::string text = HBremsolt::TranslateText(
            "Формат данных с плавающей запятой не соответствует допустимому на этом компьютере.");
        ErrorMessageExt(DtaEdit::OwnerWindow(this), Cp1251::FromUtf8("Ошибка").c_str(), Cp1251::FromUtf8(text).c_str(),
                        0);
        return false;
    }
    entry = TOnOffStateEntry{lo, hi, static_cast<uint8_t>(StateList->currentIndex() == 1 ? 1 : 0), {}};
    return true;
}

void TOnOffStateEditorDialog::AddClick()
{
    TOnOffStateEntry e{};
    if (!ReadFields(e))
        return;
    Table.Entries.push_back(e);
    SetMaximum(Table.Count() - 1);
    Refill();
}

void TOnOffStateEditorDialog::ChangeClick()
{
    const int row = Grid->currentRow();
    if (row < 0 || row >= Table.Count())
        return;
    TOnOffStateEntry e{};
    if (!ReadFields(e))
        return;
    Table.Entries[static_cast<size_t>(row)] = e;
    Refill();
}

void TOnOffStateEditorDialog::DeleteClick()
{
    const int row = Grid->currentRow();
    if (row < 0 || row >= Table.Count())
        return;
    Table.Entries.erase(Table.Entries.begin() + row);
    SetMaximum(Table.Count() - 1);
    Refill();
}

void TOnOffStateEditorDialog::ExportClick()
{
    if (!HostUi::Ui().MayShowWindows())
        return;
    const QString file = AskFileName(this, "Экспорт данных....", true);
    if (!file.isEmpty())
        Table.ExportToFile(file.toStdString());
}

void TOnOffStateEditorDialog::ImportClick()
{
    if (!HostUi::Ui().MayShowWindows())
        return;
    const QString file = AskFileName(this, "Импорт данных....", false);
    if (file.isEmpty())
        return;
    Table.ImportFromFile(file.toStdString());
    SetMaximum(Table.Count() - 1);
    Refill();
}

bool ExecuteOnOffStateEditor(QWidget* owner, TOnOffStateList& table)
{
    return PropertyDialog::EditOnCopy(owner, table, &TOnOffStateEditorDialog::Table);
}

}  // namespace OnOffStateEditor
