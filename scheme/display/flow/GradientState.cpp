#include "scheme/display/flow/GradientState.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstring>
#include <filesystem>

#include "core/MsgBoxes.h"
#include "kit/base/HBremsolt.h"
#include "kit/dialogs/DialogKit.h"
#include "kit/painters/CtrlUtil.h"
#include "platform/canvas/Bitmap.h"
#include "platform/format/NumFmt.h"
#include "platform/text/Base64.h"
#include "platform/text/Cp1251.h"
#include "platform/win/WidgetWindow.h"
#include "scheme/display/line/DisplayKit.h"
#include "scheme/frame/dialogs/ActnGen.h"

namespace GradientState {

const char* const kKindNames[7] = {
    "Нормальный", "Скрытый", "Скрытый-Мигающий", "Мигающий", "Прозрачный", "Прозрачный-Мигающий", "Прозрачный-Скрытый"};

namespace {

constexpr const char* kCaption = "Редактор состояний...";
constexpr const char* kLowNotNumber = "Нижняя граница не является числовым значением.";
constexpr const char* kHighNotNumber = "Верхняя граница не является числовым значением.";
constexpr const char* kHeaders[5] = {"От", "До", "Цвет 1", "Цвет 2", "Состояние"};
// The kinds the dialog offers.
constexpr int kOfferedKinds = 4;

// The export (save) or import (open) file dialog: the chosen path, empty when cancelled.
// An export name without the ".stl" ending gets it.
std::string AskFile(QWidget* owner, bool save)
{
    std::string name = DialogKit::PickFile(owner, save, save ? "Экспорт данных..." : "Импорт данных...",
                                           QStringLiteral("Файлы экспорта (*.stl)"));
    if (save && !name.empty() && !QString::fromStdString(name).endsWith(".stl", Qt::CaseInsensitive))
        name += ".stl";
    return name;
}

QString Tr(const char* text)
{
    return QString::fromStdString(HBremsolt::TranslateText(text));
}

void ErrorBox(QWidget* owner, const char* text)
{
    const std::string caption = Cp1251::FromUtf8(HBremsolt::TranslateText("Ошибка"));
    const std::string message = Cp1251::FromUtf8(HBremsolt::TranslateText(text));
    ErrorMessageExt(WidgetWindow::HandleOf(owner), caption.c_str(), message.c_str(), 0);
}

QString BoundText(float v)
{
    return QString::fromStdString(NumFmt::FloatToStrF(v, NumFmt::TFloatFormat::Fixed, 10, 2));
}

// "start end" of a colour pair as decimal numbers.
QString PairText(int32_t start, int32_t end)
{
    return QString::number(start) + ' ' + QString::number(end);
}

// The two colours of a cell; a number that cannot be read counts as white.
void PairOf(const QString& text, int32_t& a, int32_t& b)
{
    const QStringList parts = text.split(' ', Qt::SkipEmptyParts);
    bool ok = false;
    a = parts.size() > 0 ? parts[0].toInt(&ok) : 0;
    if (!ok)
        a = Canvas::clWhite;
    ok = false;
    b = parts.size() > 1 ? parts[1].toInt(&ok) : 0;
    if (!ok)
        b = Canvas::clWhite;
}

// The grid's look: silver header with green text, navy selection, and the two colour
// columns as a preview of the tube (the first colour to the second above, back below).
class TStateCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        if (index.column() == 2 || index.column() == 3) {
            int32_t a = 0, b = 0;
            PairOf(index.data().toString(), a, b);
            const int w = std::max(1, r.width()), h = std::max(2, r.height());
            Bitmap::TBitmap cell(w, h);
            CtrlUtil::FillBandedGradient(cell.Canvas(), Canvas::Rect(0, 0, w, h / 2), a, false, 50, b);
            CtrlUtil::FillBandedGradient(cell.Canvas(), Canvas::Rect(0, h / 2, w, h), b, false, 50, a);
            painter->drawImage(r, cell.Image());
            return;
        }
        painter->fillRect(r, Canvas::ToQColor(selected ? Canvas::clNavy : Canvas::clWhite));
        painter->setPen(Canvas::ToQColor(selected ? Canvas::clWhite : Canvas::clBlack));
        painter->drawText(r, Qt::AlignCenter, index.data().toString());
        painter->setPen(Qt::white);
        painter->drawLine(r.topLeft(), r.bottomLeft());
        painter->drawLine(r.topLeft(), r.topRight());
    }
};

}  // namespace

TGradientEntry NewEntry(float low, float high)
{
    TGradientEntry e{};
    e.Low = low;
    e.High = high;
    e.MainStart = Canvas::clNavy;
    e.MainEnd = Canvas::clWhite;
    e.ExtraStart = Canvas::clBlack;
    e.ExtraEnd = Canvas::clWhite;
    return e;
}

// ---- the list ----------------------------------------------------------------------------

void TGradientIndexList::Delete(int32_t i)
{
    if (i >= 0 && i < Count())
        FItems.erase(FItems.begin() + i);
}

void TGradientIndexList::AppendFrom(const TGradientIndexList* other)
{
    if (other && other != this)
        FItems.insert(FItems.end(), other->FItems.begin(), other->FItems.end());
}

bool TGradientIndexList::SaveToStream(Stream::TStream* stream) const
{
    if (!stream)
        return false;
    try {
        const int32_t n = Count();
        stream->WriteBuffer(&n, 4);
        for (const TGradientEntry& e : FItems)
            stream->WriteBuffer(&e, sizeof e);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TGradientIndexList::LoadFromStream(Stream::TStream* stream)
{
    if (!stream)
        return false;
    try {
        if (stream->Size() - stream->Position() < 4)
            return false;
        int32_t n = 0;
        stream->ReadBuffer(&n, 4);
        if (n < 0)
            return false;
        // The count is trusted only as far as the stream holds whole entries.
        for (int32_t i = 0; i < n; ++i) {
            TGradientEntry e;
            stream->ReadBuffer(&e, sizeof e);
            FItems.push_back(e);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TGradientIndexList::SaveToFile(const std::string& fileName) const
{
    if (fileName.empty())
        return false;
    try {
        Stream::TFileStream file(fileName, Stream::TFileMode::Create);
        return SaveToStream(&file);
    } catch (const std::exception&) {
        return false;
    }
}

bool TGradientIndexList::LoadFromFile(const std::string& fileName)
{
    std::error_code ec;
    if (fileName.empty() || !std::filesystem::is_regular_file(fileName, ec))
        return false;
    try {
        Stream::TFileStream file(fileName, Stream::TFileMode::OpenRead);
        return LoadFromStream(&file);
    } catch (const std::exception&) {
        return false;
    }
}

bool TGradientIndexList::ToBase64Text(std::string& text) const
{
    Stream::TMemoryStream m;
    if (!SaveToStream(&m))
        return false;
    text = Base64::Encode(m.Bytes());
    return true;
}

bool TGradientIndexList::FromBase64Text(const std::string& text)
{
    Clear();
    if (text.empty())
        return true;
    auto bytes = Base64::Decode(text);
    if (!bytes)
        return false;
    Stream::TMemoryStream m(std::move(*bytes));
    return LoadFromStream(&m);
}

bool TGradientIndexList::Lookup(float value, TGradientState& state) const
{
    for (const TGradientEntry& e : FItems)
        if (e.Low <= value && value <= e.High) {
            state = TGradientState{e.MainStart, e.MainEnd, e.ExtraStart, e.ExtraEnd, e.Kind, 0};
            return true;
        }
    return false;
}

// ---- the dialog --------------------------------------------------------------------------

TGradientStateDialog::TGradientStateDialog(QWidget* owner, const TGradientIndexList& list) : QDialog(owner)
{
    List.AppendFrom(&list);
    setWindowTitle(QString::fromUtf8(kCaption));
    auto* layout = new QVBoxLayout(this);
    Grid = new QTableWidget(this);
    Grid->setColumnCount(5);
    QStringList headers;
    for (const char* h : kHeaders)
        headers << Tr(h);
    Grid->setHorizontalHeaderLabels(headers);
    Grid->horizontalHeader()->setStyleSheet("QHeaderView::section { background: #C0C0C0; color: #008000; }");
    Grid->verticalHeader()->hide();
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setItemDelegate(new TStateCellDelegate(Grid));
    Grid->setMinimumSize(460, 160);
    layout->addWidget(Grid);

    auto* fields = new QFormLayout;
    LowEdit = new QLineEdit("0", this);
    HighEdit = new QLineEdit("0", this);
    fields->addRow("От значения переменной:", LowEdit);
    fields->addRow("До значения переменной:", HighEdit);
    const TGradientEntry fresh = NewEntry();
    auto* colours = new QHBoxLayout;
    MainStartButton =
        new ColorButton::TColorButton(this, ColorButton::Captioned("Основной начальный"), fresh.MainStart);
    MainEndButton = new ColorButton::TColorButton(this, ColorButton::Captioned("Основной конечный"), fresh.MainEnd);
    ExtraStartButton =
        new ColorButton::TColorButton(this, ColorButton::Captioned("Вспом. начальный"), fresh.ExtraStart);
    ExtraEndButton = new ColorButton::TColorButton(this, ColorButton::Captioned("Вспом. конечный"), fresh.ExtraEnd);
    for (auto* b : {MainStartButton, MainEndButton, ExtraStartButton, ExtraEndButton})
        colours->addWidget(b);
    KindBox = new QComboBox(this);
    for (int i = 0; i < kOfferedKinds; ++i)
        KindBox->addItem(Tr(kKindNames[i]));
    fields->addRow(" Состояние элемента ", KindBox);
    layout->addLayout(fields);
    layout->addLayout(colours);

    auto* buttons = new QHBoxLayout;
    AddButton = new QPushButton("Добавить", this);
    ChangeButton = new QPushButton("Изменить", this);
    DeleteButton = new QPushButton("Удалить", this);
    ExportButton = new QPushButton("Экспорт...", this);
    ImportButton = new QPushButton("Импорт...", this);
    HelpButton = new QPushButton("Помощь", this);
    OkButton = new QPushButton("Да", this);
    CancelButton = new QPushButton("Отмена", this);
    for (auto* b :
         {AddButton, ChangeButton, DeleteButton, ExportButton, ImportButton, HelpButton, OkButton, CancelButton})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(Grid, &QTableWidget::currentCellChanged, this, [this](int row) { RowChosen(row); });
    connect(AddButton, &QPushButton::clicked, this, [this] { AddClick(); });
    connect(ChangeButton, &QPushButton::clicked, this, [this] { ChangeClick(); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(ExportButton, &QPushButton::clicked, this, [this] { ExportClick(); });
    connect(ImportButton, &QPushButton::clicked, this, [this] { ImportClick(); });
    connect(HelpButton, &QPushButton::clicked, this, [this] { ActnGen::ShowHelp(this); });
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    Refill();
}

void TGradientStateDialog::Refill()
{
    const int32_t n = List.Count();
    const QSignalBlocker block(Grid);
    Grid->setRowCount(std::max(1, n));
    for (int32_t i = 0; i < std::max(1, n); ++i)
        for (int c = 0; c < 5; ++c)
            Grid->setItem(i, c, new QTableWidgetItem(QString()));
    for (int32_t i = 0; i < n; ++i) {
        const TGradientEntry& e = List.Item(i);
        Grid->item(i, 0)->setText(BoundText(e.Low));
        Grid->item(i, 1)->setText(BoundText(e.High));
        Grid->item(i, 2)->setText(PairText(e.MainStart, e.MainEnd));
        Grid->item(i, 3)->setText(PairText(e.ExtraStart, e.ExtraEnd));
        Grid->item(i, 4)->setText(e.Kind < 7 ? Tr(kKindNames[e.Kind]) : QString());
    }
    if (n == 0) {
        // Without entries the empty row shows no preview.
        Grid->item(0, 2)->setText(PairText(Canvas::clWhite, Canvas::clWhite));
        Grid->item(0, 3)->setText(PairText(Canvas::clWhite, Canvas::clWhite));
    }
    Grid->setEnabled(n > 0);
    ChangeButton->setEnabled(n > 0);
    DeleteButton->setEnabled(n > 0);
}

void TGradientStateDialog::RowChosen(int32_t row)
{
    if (row < 0 || row >= List.Count())
        return;
    const TGradientEntry& e = List.Item(row);
    LowEdit->setText(BoundText(e.Low));
    HighEdit->setText(BoundText(e.High));
    MainStartButton->SetColor(e.MainStart);
    MainEndButton->SetColor(e.MainEnd);
    ExtraStartButton->SetColor(e.ExtraStart);
    ExtraEndButton->SetColor(e.ExtraEnd);
    KindBox->setCurrentIndex(e.Kind < kOfferedKinds ? e.Kind : 0);
}

bool TGradientStateDialog::FieldsToEntry(TGradientEntry& e)
{
    bool ok = false;
    const float low = LowEdit->text().trimmed().replace(',', '.').toFloat(&ok);
    if (!ok) {
        ErrorBox(this, kLowNotNumber);
        return false;
    }
    const float high = HighEdit->text().trimmed().replace(',', '.').toFloat(&ok);
    if (!ok) {
        ErrorBox(this, kHighNotNumber);
        return false;
    }
    e = NewEntry(low, high);
    e.MainStart = MainStartButton->Color();
    e.MainEnd = MainEndButton->Color();
    e.ExtraStart = ExtraStartButton->Color();
    e.ExtraEnd = ExtraEndButton->Color();
    e.Kind = static_cast<uint8_t>(std::max(0, KindBox->currentIndex()));
    return true;
}

void TGradientStateDialog::AddClick()
{
    TGradientEntry e;
    if (!FieldsToEntry(e))
        return;
    List.Add(e);
    Refill();
    Grid->setCurrentCell(List.Count() - 1, 0);
}

void TGradientStateDialog::ChangeClick()
{
    const int32_t row = Grid->currentRow();
    TGradientEntry e;
    if (row < 0 || row >= List.Count() || !FieldsToEntry(e))
        return;
    List.Item(row) = e;
    Refill();
    Grid->setCurrentCell(row, 0);
}

void TGradientStateDialog::DeleteClick()
{
    const int32_t row = Grid->currentRow();
    if (row < 0 || row >= List.Count())
        return;
    List.Delete(row);
    Refill();
}

void TGradientStateDialog::ExportClick()
{
    const std::string name = AskFile(this, true);
    if (!name.empty())
        List.SaveToFile(name);
}

void TGradientStateDialog::ImportClick()
{
    const std::string name = AskFile(this, false);
    if (name.empty())
        return;
    List.Clear();
    List.LoadFromFile(name);
    Refill();
}

bool EditGradientList(QWidget* owner, TGradientIndexList& list)
{
    return PropertyDialog::EditOnCopy(owner, list, &TGradientStateDialog::List);
}

}  // namespace GradientState
