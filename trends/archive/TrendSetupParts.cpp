/*
 * Builds the widgets that setup dialogs are put together from, and keeps an editable list of tags.
 * The free functions return widgets without a parent, which the caller has to place in a layout or
 * otherwise own. TTagListBox keeps its tags in the rows of its tree widget and nowhere else: Load
 * fills them from a parameter text, AddTag and RemoveTag change them, and TagsSection writes them
 * out again. Looking up a description and picking a tag are left to the two functions given to its
 * constructor.
 */
#include "trends/archive/TrendSetupParts.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/VLApi.h"
#include "kit/dialogs/DialogKit.h"
#include "kit/painters/GradientPaint.h"
#include "platform/text/Cp1251.h"
#include "trends/archive/GraphViewWindow.h"

namespace TrendSetupParts {

namespace {

// The strip behind the heading: the gradient of the library's property dialogs, redrawn
// at the panel's size.
class THeading : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        // The gradient is made anew on each paint at the current size, so a resize needs no extra
        // handling. The lower bound of 1 avoids asking for a bitmap without pixels.
        const auto strip =
            GradientPaint::MakeGradientBitmap(std::max(width(), 1), std::max(height(), 1), 0xE6DED9, 2, 0xFFFFFF);
        QPainter painter(this);
        painter.drawImage(0, 0, strip->Image());
    }
};

// A trend chart in small: a white plot with its grid and two lines.
QPixmap TrendPicture()
{
    QPixmap picture(48, 48);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.setBrush(Qt::white);
    // The frame covers x 2..45 and y 4..43, so the grid lines drawn below, within 3..44 and 5..42,
    // stay inside it.
    p.drawRect(2, 4, 43, 39);
    p.setPen(QColor(0xD0, 0xD0, 0xD0));
    for (int x = 12; x < 45; x += 10)
        p.drawLine(x, 5, x, 42);
    for (int y = 14; y < 43; y += 10)
        p.drawLine(3, y, 44, y);
    p.setPen(QPen(QColor(0xC0, 0, 0), 2));
    const QPoint red[] = {{4, 36}, {12, 28}, {20, 31}, {28, 17}, {36, 21}, {43, 9}};
    p.drawPolyline(red, 6);
    p.setPen(QPen(QColor(0, 0, 0xC0), 2));
    const QPoint blue[] = {{4, 24}, {12, 22}, {20, 26}, {28, 33}, {36, 30}, {43, 34}};
    p.drawPolyline(blue, 6);
    return picture;
}

}  // namespace

QWidget* NewHeading()
{
    auto* heading = new THeading;
    auto* picture = new QLabel;
    picture->setObjectName("HeadingPicture");
    picture->setPixmap(TrendPicture());
    picture->setFixedSize(48, 48);
    auto* text = new QLabel(
        "Вы можете настроить ряд свойств менеджера трендов комплекса Kovaltrima. К ним "
        "относятся заголовок трендов, цвет фона окна просмотра, диапазоны по умолчанию и список "
        "тегов.");
    text->setObjectName("HeadingText");
    text->setWordWrap(true);
    // Setting the layout on the heading makes both labels its children, so deleting the heading
    // deletes them.
    auto* row = new QHBoxLayout(heading);
    row->setContentsMargins(8, 6, 8, 6);
    // Top alignment holds the picture in place when the wrapped text makes the panel taller; the
    // text takes the remaining width.
    row->addWidget(picture, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    return heading;
}

QGroupBox* NewRangeBox(QButtonGroup* buttons)
{
    auto* range = new QGroupBox(" Диапазон по умолчанию ");
    auto* rl = new QVBoxLayout(range);
    const char* items[] = {"Минуты до получаса (10, 20, 30 ...)", "Часы до половины суток (1, 6, 12...)",
                           "Дни до месяца"};
    // The id is the index in items, so reordering the texts would change which choice an id stands
    // for. The group only tracks the buttons; the box owns them through its layout.
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(items[i]);
        buttons->addButton(r, i);
        rl->addWidget(r);
    }
    return range;
}

QCheckBox* NewAutomaticBox()
{
    return new QCheckBox("Автоматически максиммизировать по оси У");
}

QCheckBox* NewNormalizeBox()
{
    return new QCheckBox("Нормализовать значения по оси У");
}

QDialogButtonBox* NewOkCancel(QDialog* dialog)
{
    // The captions are set by hand, so the roles alone decide which button raises accepted and
    // which rejected.
    auto* box = new QDialogButtonBox;
    box->addButton("Да", QDialogButtonBox::AcceptRole);
    box->addButton("Отмена", QDialogButtonBox::RejectRole);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

void PaintSwatch(QPushButton* swatch, Canvas::TColor colour)
{
    // name() yields the "#rrggbb" form that a style sheet accepts.
    swatch->setStyleSheet(QString("background: %1;").arg(Canvas::ToQColor(colour).name()));
}

void PickColour(QWidget* owner, Canvas::TColor& colour, QPushButton* swatch)
{
    // A cancelled choice leaves both the colour and the swatch untouched. A choice is written
    // straight into the caller's variable.
    const auto chosen = DialogKit::PickColor(owner, colour, true);
    if (!chosen)
        return;
    colour = *chosen;
    PaintSwatch(swatch, colour);
}

// An empty pick is allowed and makes "+" do nothing. describe must be callable, as AddRow calls it
// without a test.
TTagListBox::TTagListBox(const QString& title, TDescribe describe, TPick pick)
    : QGroupBox(title), FDescribe(std::move(describe)), FPick(std::move(pick))
{
    auto* tl = new QVBoxLayout(this);
    FTags = new QTreeWidget;
    FTags->setColumnCount(2);
    FTags->setHeaderLabels({"Тег", "Описание"});
    FTags->setRootIsDecorated(false);
    tl->addWidget(FTags);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton("+");
    add->setToolTip("Добавить текущий тег в список");
    auto* remove = new QPushButton("-");
    remove->setToolTip("Удалить текущий тег из списка");
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    tl->addLayout(buttons);
    // The buttons call the public methods, so code can add or remove a tag in the same way without
    // a click.
    connect(add, &QPushButton::clicked, this, [this] { AddTag(); });
    connect(remove, &QPushButton::clicked, this, [this] { RemoveTag(); });
}

void TTagListBox::Load(const std::string& paramText, const char* unknownText)
{
    // Rows are appended and existing ones stay, so a second Load adds to the first.
    for (const std::string& name : GraphViewWindow::ReadParams(paramText).Tags)
        AddRow(name, unknownText);
    // A current row gives "-" something to act on from the start.
    if (FTags->topLevelItemCount() > 0)
        FTags->setCurrentItem(FTags->topLevelItem(0));
}

void TTagListBox::AddRow(const std::string& name, const char* unknownText)
{
    // Creating the item with the tree as its parent appends the row and hands over ownership.
    // Names are not compared with earlier rows, so a repeated one gets a second row.
    auto* item = new QTreeWidgetItem(FTags);
    item->setText(0, QString::fromStdString(name));
    const std::optional<std::string> description = FDescribe(name);
    // The description is for display only; TagsSection writes just the name column.
    item->setText(1, description ? QString::fromStdString(*description) : QString::fromUtf8(unknownText));
}

void TTagListBox::AddTag()
{
    // Zeroed, so the name is terminated even if the picker writes nothing.
    char name[301] = {};
    if (!FPick || !FPick(name))
        return;
    // The picker answers in code page 1251 while AddRow expects UTF-8, hence the conversion.
    AddRow(Cp1251::ToUtf8(name), "Не верное значение тега");
}

void TTagListBox::RemoveTag()
{
    // Without a current item the index is -1 and nothing is removed.
    const int row = FTags->indexOfTopLevelItem(FTags->currentItem());
    if (row < 0)
        return;
    // takeTopLevelItem only detaches the row, so it has to be deleted here.
    delete FTags->takeTopLevelItem(row);
    // The mark stays at the same position, or moves to the new last row: removing row 2 of 0..2
    // selects row 1.
    if (const int count = FTags->topLevelItemCount(); count > 0)
        FTags->setCurrentItem(FTags->topLevelItem(std::min(row, count - 1)));
}

std::string TTagListBox::TagsSection() const
{
    std::string text = "[Tags]\r\n";
    // Numbers come from the present row order, so a removal leaves no gap: A and B give Tag1=A and
    // Tag2=B.
    for (int i = 0; i < FTags->topLevelItemCount(); ++i)
        text += "Tag" + std::to_string(i + 1) + "=" + FTags->topLevelItem(i)->text(0).toStdString() + "\r\n";
    return text + "\r\n";
}

}  // namespace TrendSetupParts
