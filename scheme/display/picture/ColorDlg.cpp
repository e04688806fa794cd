/*
 * Keeps a list of colours with its stream form, and lets the user split the sixteen standard
 * colours between an allowed and a forbidden box. Each box row holds only a colour's number as
 * text; the delegate looks the number up in the standard table to draw the swatch and name, and
 * accept uses the same number to rebuild the list. The dialog works on its own copy, which
 * ExecuteColorRestrictionDialog assigns to the caller's list after a confirmed run.
 */
#include "scheme/display/picture/ColorDlg.h"
#include "core/HostUi.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <cstring>

#include "platform/text/Cp1251.h"
#include "scheme/frame/valuetables/DtaEdit.h"

namespace ColorDlg {

namespace {

// Builds a length-prefixed name. The length is not checked here, so a name must fit 31 bytes in
// code page 1251. The longest one in the table, "Коричнево зеленый", takes 17 there, though 33 in
// UTF-8.
TColorListItem MakeStandard(int32_t index, const char* name, int32_t colour)
{
    // Zeroed first, because SaveToStream writes the whole record, including the unused tail of
    // Name.
    TColorListItem item{};
    const std::string bytes = Cp1251::FromUtf8(name);
    item.Name[0] = static_cast<uint8_t>(bytes.size());
    std::memcpy(item.Name + 1, bytes.data(), bytes.size());
    item.Color = colour;
    item.Index = index;
    return item;
}

// Shared by the row height and the swatch picture, so that a swatch fills its row exactly.
constexpr int kItemHeight = 15;

// Items hold the colour number as text; the picture and the name are drawn here.
class TColorItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int number = index.data().toString().toInt();
        // A number outside the table leaves the row unpainted instead of indexing past the sixteen
        // entries.
        if (number < 0 || number >= 16)
            return;
        const TColorListItem& item = StandardColorTable()[static_cast<size_t>(number)];
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect, selected ? QColor(0x00, 0x00, 0x80) : QColor(Qt::white));
        const auto picture = MakeColorItemPicture(item.Color, selected);
        painter->drawImage(option.rect.left(), option.rect.top(), picture->Image());
        painter->setPen(selected ? QColor(Qt::white) : QColor(Qt::black));
        // The swatch is 20 pixels wide, so the name starts 22 pixels from the row's left edge.
        const QRect text = option.rect.adjusted(picture->Width() + 2, 0, 0, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(ItemName(item)));
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kItemHeight};
    }
};

QListWidget* ColourBox(QWidget* parent, const char* name)
{
    auto* box = new QListWidget(parent);
    box->setObjectName(name);
    box->setItemDelegate(new TColorItemDelegate(box));
    box->setUniformItemSizes(true);
    return box;
}

}  // namespace

// Built on the first call and shared afterwards. Position and Index must stay equal, because the
// delegate and accept use a row's number directly as a position. The lowest byte of a colour is
// red: number 9 is 0x0000FF, a red, and number 12 is 0xFF0000, a blue.
const std::array<TColorListItem, 16>& StandardColorTable()
{
    static const std::array<TColorListItem, 16> table = {
        MakeStandard(0, "Черный", 0x000000),          MakeStandard(1, "Темно-красный", 0x000080),
        MakeStandard(2, "Зеленый", 0x008000),         MakeStandard(3, "Коричнево зеленый", 0x008080),
        MakeStandard(4, "Темно синий", 0x800000),     MakeStandard(5, "Фиолетовый", 0x800080),
        MakeStandard(6, "Сине зеленый", 0x808000),    MakeStandard(7, "Светло серый", 0xC0C0C0),
        MakeStandard(8, "Темно серый", 0x808080),     MakeStandard(9, "Светло красный", 0x0000FF),
        MakeStandard(10, "Светло зеленый", 0x00FF00), MakeStandard(11, "Светло желтый", 0x00FFFF),
        MakeStandard(12, "Светло синий", 0xFF0000),   MakeStandard(13, "Лиловый", 0xFF00FF),
        MakeStandard(14, "Бирюзовый", 0xFFFF00),      MakeStandard(15, "Белый", 0xFFFFFF),
    };
    return table;
}

std::string ItemName(const TColorListItem& item)
{
    // LoadFromStream takes the length byte as it comes, so it is capped here: a length of 200
    // reads 31 bytes and stays inside Name.
    const size_t n = std::min<size_t>(item.Name[0], sizeof item.Name - 1);
    return Cp1251::ToUtf8(std::string_view(reinterpret_cast<const char*>(item.Name + 1), n));
}

// ---- TColorList ------------------------------------------------------------------------

TColorList::~TColorList()
{
    // Must happen in this destructor: once the base destructor runs, a virtual call no longer
    // reaches this class's FreeItem.
    FreeAll();
}

void TColorList::FreeItem(void* item)
{
    // The entries are held as untyped pointers; the cast restores the type that AddItem allocated,
    // so that delete matches new.
    delete static_cast<TColorListItem*>(item);
}

void TColorList::AddItem(const TColorListItem& item)
{
    Add(new TColorListItem(item));
}

bool TColorList::Contains(const TColorListItem& item) const
{
    for (int32_t i = 0; i < Count; ++i)
        if (Item(i)->Color == item.Color)
            return true;
    return false;
}

void TColorList::Assign(const TColorList* source)
{
    // Assigning a list to itself would otherwise free the entries before they are copied. A null
    // source leaves the present entries alone.
    if (!source || source == this)
        return;
    FreeAll();
    for (int32_t i = 0; i < source->Count; ++i)
        AddItem(*source->Item(i));
}

bool TColorList::SaveToStream(Stream::TStream* stream) const
{
    if (!stream)
        return false;
    try {
        // The count goes first, so a write error later on leaves a count in the stream that is
        // larger than the number of entries behind it.
        Stream::WriteInt32(*stream, Count);
        for (int32_t i = 0; i < Count; ++i)
            stream->WriteBuffer(Item(i), sizeof(TColorListItem));
        return true;
    } catch (const Stream::EWriteError&) {
        return false;
    }
}

bool TColorList::LoadFromStream(Stream::TStream* stream)
{
    if (!stream)
        return false;
    try {
        const int32_t count = Stream::ReadInt32(*stream);
        // Checked before the loop, so a damaged count adds no entries.
        if (count < 0 || count > kMaxColors)
            return false;
        for (int32_t i = 0; i < count; ++i) {
            // Read into a local and added only when complete; a stream that breaks off in the
            // third entry leaves the first two in the list.
            TColorListItem item;
            stream->ReadBuffer(&item, sizeof item);
            AddItem(item);
        }
        return true;
    } catch (const Stream::EReadError&) {
        return false;
    }
}

std::unique_ptr<Bitmap::TBitmap> MakeColorItemPicture(Canvas::TColor colour, bool selected)
{
    auto picture = std::make_unique<Bitmap::TBitmap>(20, kItemHeight);
    Canvas::TCanvas& c = picture->Canvas();
    c.Brush.Style = Canvas::TBrushStyle::Solid;
    // The brush is used twice: first for the background, then, after the fill, for the inside of
    // the framed square.
    c.Brush.Color = selected ? Canvas::clNavy : Canvas::clWhite;
    c.FillRect(Canvas::Rect(0, 0, 20, kItemHeight));
    c.Pen.Color = Canvas::clBlack;
    c.Pen.Style = Canvas::TPenStyle::Solid;
    c.Pen.Width = 1;
    c.Brush.Color = colour;
    c.Rectangle(2, 3, 16, 12);
    return picture;
}

// ---- TColorListDlg ---------------------------------------------------------------------

TColorListDlg::TColorListDlg(QWidget* owner, const TColorList* list) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Ограничения на цвет"));
    // From here on the caller's list is not touched by the dialog.
    FList.Assign(list);

    EnabledColorListBox = ColourBox(this, "EnabledColorListBox");
    DisabledColorListBox = ColourBox(this, "DisabledColorListBox");
    AddButton = DtaEdit::CreateButton(this, QStringLiteral("Добавить >>"), "AddButton");
    DelButton = DtaEdit::CreateButton(this, QStringLiteral("<< Удалить"), "DelButton");
    DelAllButton = DtaEdit::CreateButton(this, QStringLiteral("Удалить все"), "DelAllButton");
    OkBitBtn = DtaEdit::CreateButton(this, QStringLiteral("Сделано"), "OkBitBtn");
    CancelBitBtn = DtaEdit::CreateButton(this, QStringLiteral("Отменить"), "CancelBitBtn");
    HelpBitBtn = DtaEdit::CreateButton(this, QStringLiteral("Помощь"), "HelpBitBtn");

    auto* enabledGroup = new QGroupBox(QStringLiteral(" Разрешенные цвета "), this);
    (new QVBoxLayout(enabledGroup))->addWidget(EnabledColorListBox);
    auto* disabledGroup = new QGroupBox(QStringLiteral(" Запрещенные цвета "), this);
    (new QVBoxLayout(disabledGroup))->addWidget(DisabledColorListBox);
    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    moves->addWidget(AddButton);
    moves->addWidget(DelButton);
    moves->addWidget(DelAllButton);
    moves->addStretch(1);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(enabledGroup, 1);
    boxes->addLayout(moves);
    boxes->addWidget(disabledGroup, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(OkBitBtn);
    bottom->addWidget(CancelBitBtn);
    bottom->addWidget(HelpBitBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(boxes, 1);
    layout->addLayout(bottom);

    // CreateColorDlg: every standard colour in number order to one of the boxes.
    for (const TColorListItem& item : StandardColorTable()) {
        // Matching goes by colour value alone. Rows exist only for the standard colours, so after
        // "Сделано" the list holds no others and has each colour once.
        QListWidget* box = FList.Contains(item) ? DisabledColorListBox : EnabledColorListBox;
        box->addItem(QString::number(item.Index));
    }
    // Move acts on a selected row, so each box that has rows starts with one.
    for (QListWidget* box : {EnabledColorListBox, DisabledColorListBox})
        if (box->count() > 0)
            box->setCurrentRow(0);
    UpdateButtons();

    connect(AddButton, &QPushButton::clicked, this, [this] { AddButtonClick(); });
    connect(EnabledColorListBox, &QListWidget::itemDoubleClicked, this, [this] { AddButtonClick(); });
    connect(DelButton, &QPushButton::clicked, this, [this] { DelButtonClick(); });
    connect(DisabledColorListBox, &QListWidget::itemDoubleClicked, this, [this] { DelButtonClick(); });
    connect(DelAllButton, &QPushButton::clicked, this, [this] { DelAllButtonClick(); });
    connect(OkBitBtn, &QPushButton::clicked, this, &TColorListDlg::accept);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TColorListDlg::Move(QListWidget* from, QListWidget* to)
{
    const int row = from->currentRow();
    // A row can be current without being selected; such a row is not moved.
    if (row < 0 || !from->currentItem() || !from->currentItem()->isSelected())
        return;
    // takeItem hands the item to the caller and addItem passes it to the other box, so the item is
    // neither copied nor deleted. It lands at the end, not in number order.
    QListWidgetItem* item = from->takeItem(row);
    to->addItem(item);
    // Selection stays at the same position, so repeated clicks work down the box. Taking row 4 of
    // five leaves four rows and selects row 3.
    if (from->count() > 0)
        from->setCurrentRow(std::min(row, from->count() - 1));
    UpdateButtons();
}

void TColorListDlg::AddButtonClick()
{
    // "Add" means add to the forbidden colours, so the row leaves the allowed box.
    Move(EnabledColorListBox, DisabledColorListBox);
}

void TColorListDlg::DelButtonClick()
{
    Move(DisabledColorListBox, EnabledColorListBox);
}

void TColorListDlg::DelAllButtonClick()
{
    // Taking row 0 each time keeps the forbidden rows in their order behind the allowed ones.
    while (DisabledColorListBox->count() > 0)
        EnabledColorListBox->addItem(DisabledColorListBox->takeItem(0));
    // An allowed box that was empty has no current row, and AddButtonClick would then do nothing.
    if (EnabledColorListBox->currentRow() < 0 && EnabledColorListBox->count() > 0)
        EnabledColorListBox->setCurrentRow(0);
    UpdateButtons();
}

void TColorListDlg::UpdateButtons()
{
    // Each box and the buttons that take from it are usable only while it has rows, so this must
    // follow every move.
    const bool forbidden = DisabledColorListBox->count() > 0;
    DisabledColorListBox->setEnabled(forbidden);
    DelButton->setEnabled(forbidden);
    DelAllButton->setEnabled(forbidden);
    const bool allowed = EnabledColorListBox->count() > 0;
    EnabledColorListBox->setEnabled(allowed);
    AddButton->setEnabled(allowed);
}

void TColorListDlg::accept()
{
    // The list is rebuilt before the base accept closes the dialog, so List() is complete when the
    // run returns.
    FList.FreeAll();
    for (int i = 0; i < DisabledColorListBox->count(); ++i) {
        const int number = DisabledColorListBox->item(i)->text().toInt();
        if (number >= 0 && number < 16)
            FList.AddItem(StandardColorTable()[static_cast<size_t>(number)]);
    }
    QDialog::accept();
}

bool ExecuteColorRestrictionDialog(QWidget* owner, TColorList* list)
{
    TColorListDlg dialog(owner, list);
    // Without a list the dialog still runs, with all colours allowed, but the result is false even
    // when confirmed.
    if (!HostUi::Ui().RunDialog(dialog) || !list)
        return false;
    list->Assign(&dialog.List());
    return true;
}

}  // namespace ColorDlg
