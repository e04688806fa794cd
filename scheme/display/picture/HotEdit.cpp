/*
 * Edits a hot spot's fill points, default colour, brush table, forbidden colours, protection flag
 * and tags. ExecuteHotSpotEditor cuts the element's area out of the background and passes it with
 * copies of the element's data to LoadParams, which must run before the dialog is shown. Each
 * change to the points or the colour refills a fresh copy of that picture for the preview. The
 * element itself is written only after a confirmed run.
 */
#include "scheme/display/picture/HotEdit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "scheme/display/picture/ColorDlg.h"
#include "scheme/frame/valuetables/ValueToBrushEditor.h"

namespace HotEdit {

namespace {

constexpr int kIconSide = 16;
const QColor kNavy(0, 0, 128);

// The point list's icon: a picture of two halves side by side, a fill mark on white for
// the entries and the same mark in white on navy for the selected one.
QIcon PointIcon()
{
    QImage picture(2 * kIconSide, kIconSide, QImage::Format_RGB32);
    QPainter painter(&picture);
    for (int half = 0; half < 2; ++half) {
        // Half 0 covers x 0 to 15 and half 1 x 16 to 31, the same areas that are cut out below.
        const QRect box(half * kIconSide, 0, kIconSide, kIconSide);
        const QColor back = half == 0 ? Qt::white : kNavy;
        const QColor mark = half == 0 ? kNavy : Qt::white;
        painter.fillRect(box, back);
        painter.setPen(mark);
        painter.setBrush(mark);
        painter.drawEllipse(box.center(), 3, 3);
        painter.drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
        painter.drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
    }
    // Painting has to be finished before the halves are copied out of the image.
    painter.end();
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(picture.copy(0, 0, kIconSide, kIconSide)), QIcon::Normal);
    // Item views take the Selected pixmap for a selected row, which puts the white mark on the
    // navy highlight.
    icon.addPixmap(QPixmap::fromImage(picture.copy(kIconSide, 0, kIconSide, kIconSide)), QIcon::Selected);
    return icon;
}

}  // namespace

THotSpotEditor::THotSpotEditor(QWidget* owner, const VarBase::TBaseVarList* tags)
    : TPropertyDialog(owner, kCaption, tags)
{
    QVBoxLayout* pointsPage = AddPage("Точки заливки");
    auto* row = new QHBoxLayout;
    pointsPage->addLayout(row);
    auto* left = new QVBoxLayout;
    row->addLayout(left, 1);
    auto* original = new QVBoxLayout;
    QVBoxLayout* pictureGroup = AddGroup(pointsPage, " Оригинальная картинка ");
    // AddGroup appends its box to the page's column. That entry is taken out again so that the box
    // can stand in the row, to the left of the point list.
    pointsPage->removeItem(pointsPage->itemAt(pointsPage->count() - 1));
    left->addWidget(pictureGroup->parentWidget());
    auto* scroll = new QScrollArea(pictureGroup->parentWidget());
    scroll->setMinimumSize(260, 200);
    Preview = new StripEdit::TZoomPreview(scroll);
    scroll->setWidget(Preview);
    pictureGroup->addWidget(scroll);
    pictureGroup->addLayout(original);
    PositionLabel = new QLabel("X=0 Y=0", pictureGroup->parentWidget());
    ZoomInButton = new QPushButton("Увеличить изображение", pictureGroup->parentWidget());
    ZoomOutButton = new QPushButton("Уменьшить изображение", pictureGroup->parentWidget());
    auto* zoomRow = new QHBoxLayout;
    zoomRow->addWidget(PositionLabel);
    zoomRow->addStretch();
    zoomRow->addWidget(ZoomInButton);
    zoomRow->addWidget(ZoomOutButton);
    pictureGroup->addLayout(zoomRow);
    QVBoxLayout* listGroup = AddGroup(pointsPage, " Список точек ");
    // Taken out of the column for the same reason, to become the right part of the row.
    pointsPage->removeItem(pointsPage->itemAt(pointsPage->count() - 1));
    row->addWidget(listGroup->parentWidget());
    PointList = new QListWidget(listGroup->parentWidget());
    PointList->setMinimumWidth(120);
    PointList->setIconSize(QSize(kIconSide, kIconSide));
    // The list colours are fixed to the white and navy of the icon's halves; with other theme
    // colours the icons would show as patches.
    QPalette listColours = PointList->palette();
    listColours.setColor(QPalette::Base, Qt::white);
    listColours.setColor(QPalette::Highlight, kNavy);
    listColours.setColor(QPalette::HighlightedText, Qt::white);
    PointList->setPalette(listColours);
    DeleteButton = new QPushButton("Удалить точку заливки", listGroup->parentWidget());
    listGroup->addWidget(PointList);
    listGroup->addWidget(DeleteButton);

    QVBoxLayout* fillPage = AddPage("Заполнение");
    QVBoxLayout* colour = AddGroup(fillPage, " Цвет заливки ");
    // The 0 is only a start value; LoadParams sets the element's colour.
    ColorButton = new ColorButton::TColorButton(colour->parentWidget(), ColorButton::Captioned("Изменить..."), 0);
    colour->addWidget(ColorButton);
    ProtectedCheck = new QCheckBox("Регион защищен", fillPage->parentWidget());
    fillPage->addWidget(ProtectedCheck);
    DecoderButton = new QPushButton("Декодировка...", fillPage->parentWidget());
    fillPage->addWidget(DecoderButton);
    QVBoxLayout* restricted = AddGroup(fillPage, " Запрет цвета ");
    ColorList = new QListWidget(restricted->parentWidget());
    ColorsButton = new QPushButton("Изменить...", restricted->parentWidget());
    restricted->addWidget(ColorList);
    restricted->addWidget(ColorsButton);

    QVBoxLayout* tag = AddPage("Переменная");
    AddTagRow(tag, "Имя переменной:");
    tag->addStretch();
    AddHelpButton(PropertyDialog::THelp::Left);

    Preview->OnMove = [this](QPoint p) { PositionLabel->setText(QStringLiteral("X=%1 Y=%2").arg(p.x()).arg(p.y())); };
    // The clicked position is stored unchanged, and RedrawPreview uses it as a pixel position in
    // the unzoomed picture.
    Preview->OnClick = [this](QPoint p) { AddPoint({p.x(), p.y()}); };
    connect(ZoomInButton, &QPushButton::clicked, this, [this] { ZoomIn(); });
    connect(ZoomOutButton, &QPushButton::clicked, this, [this] { ZoomOut(); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(ColorButton->Button, &QPushButton::clicked, this, [this] {
        DefaultColor = ColorButton->Color();
        RedrawPreview();
    });
    // Edits the dialog's own brush table. The preview does not depend on it, as it fills with the
    // default colour only.
    connect(DecoderButton, &QPushButton::clicked, this,
            [this] { ValueToBrushEditor::ExecuteBrushTableEditor(this, 0, &Brushes); });
    connect(ColorsButton, &QPushButton::clicked, this, [this] {
        // The result can be ignored: after a cancel Colors is unchanged and the rebuild shows the
        // same rows.
        ColorDlg::ExecuteColorRestrictionDialog(this, &Colors);
        RebuildColors();
    });
}

void THotSpotEditor::LoadParams(const Bitmap::TBitmap& picture, const std::vector<Element::TPoint>& points,
                                const ValueToBrushEditor::TBrushStateList& brushes, int32_t defaultColor,
                                const ColorDlg::TColorList& colors, bool isProtected)
{
    Picture.Assign(picture);
    Points = points;
    // AppendFrom adds rows, so a second call without this would double the table.
    Brushes.FreeAll();
    Brushes.AppendFrom(&brushes);
    Colors.Assign(&colors);
    DefaultColor = defaultColor;
    ColorButton->SetColor(defaultColor);
    ProtectedCheck->setChecked(isProtected);
    // With no points this passes -1, which RebuildPoints accepts.
    RebuildPoints(static_cast<int>(Points.size()) - 1);
    RebuildColors();
    // Stays off until ZoomIn has raised the zoom.
    ZoomOutButton->setEnabled(false);
    RedrawPreview();
}

void THotSpotEditor::AddPoint(const Element::TPoint& p)
{
    // Points are neither sorted nor checked for duplicates; their order is also the order of
    // filling.
    Points.push_back(p);
    RebuildPoints(static_cast<int>(Points.size()) - 1);
    RedrawPreview();
}

void THotSpotEditor::DeleteClick()
{
    const int index = PointList->currentRow();
    // Row i of the list is point i, because RebuildPoints adds them in order. With no current row
    // the index is -1 and nothing is deleted.
    if (index < 0 || index >= static_cast<int>(Points.size()))
        return;
    Points.erase(Points.begin() + index);
    // The last remaining point becomes selected, not the neighbour of the deleted one.
    RebuildPoints(static_cast<int>(Points.size()) - 1);
    RedrawPreview();
}

void THotSpotEditor::ZoomIn()
{
    Preview->SetZoom(Preview->Zoom() + 1);
    ZoomOutButton->setEnabled(true);
}

void THotSpotEditor::ZoomOut()
{
    Preview->SetZoom(Preview->Zoom() - 1);
    // Going from 3 to 2 leaves the button on, from 2 to 1 turns it off, so the button cannot take
    // the zoom below 1.
    ZoomOutButton->setEnabled(Preview->Zoom() > 1);
}

void THotSpotEditor::RedrawPreview()
{
    // Starts from the unfilled picture each time; this is how a deleted point's fill or an earlier
    // colour disappears.
    Bitmap::TBitmap filled(Picture);
    Canvas::TCanvas& c = filled.Canvas();
    c.Brush = Canvas::TBrush{DefaultColor, Canvas::TBrushStyle::Solid};
    for (const Element::TPoint& p : Points) {
        // The fill spreads over the connected area that has the colour found under the point: a
        // point on a white pixel fills white up to the next other colour. The colour is read after
        // the earlier fills, so a point in an area already filled finds the default colour there.
        // A negative value is no colour, and that point is skipped.
        const Canvas::TColor colour = c.GetPixel(p.X, p.Y);
        if (colour >= 0)
            c.FloodFill(p.X, p.Y, colour, Canvas::TFillStyle::Surface);
    }
    Preview->SetPicture(filled.Image());
}

void THotSpotEditor::RebuildPoints(int select)
{
    PointList->clear();
    // Made on the first call and then shared; QPixmap needs the GUI application to exist, which
    // rules out a global object.
    static const QIcon icon = PointIcon();
    for (const Element::TPoint& p : Points)
        PointList->addItem(new QListWidgetItem(icon, QStringLiteral("( %1 , %2 )").arg(p.X).arg(p.Y)));
    // A selection out of range falls back to the last point: with three points, 5 or -1 selects
    // row 2.
    if (!Points.empty())
        PointList->setCurrentRow(select >= 0 && select < static_cast<int>(Points.size()) ? select
                                                                                         : int(Points.size()) - 1);
    PointList->setEnabled(!Points.empty());
    DeleteButton->setEnabled(!Points.empty());
}

void THotSpotEditor::RebuildColors()
{
    ColorList->clear();
    for (int32_t i = 0; i < Colors.Count; ++i) {
        // Rows follow the order of Colors and serve for display only; changes go through the
        // restriction dialog.
        const ColorDlg::TColorListItem* item = Colors.Item(i);
        auto swatch = ColorDlg::MakeColorItemPicture(item->Color, false);
        ColorList->addItem(new QListWidgetItem(QIcon(QPixmap::fromImage(swatch->Image())),
                                               QString::fromStdString(ColorDlg::ItemName(*item))));
    }
}

bool THotSpotEditor::Collect()
{
    // Only the colour needs collecting. Points, Brushes and Colors are changed directly while the
    // dialog is open, and ExecuteHotSpotEditor reads the protection box itself.
    DefaultColor = ColorButton->Color();
    return true;
}

bool ExecuteHotSpotEditor(QWidget* owner, OHotSpot::THotSpot& element)
{
    const Element::TRect b = element.Bounds();
    // An element with no width or with swapped edges still gets a bitmap of at least one pixel:
    // Left 10 and Right 10 give 1, not 0.
    const int32_t w = std::max(1, b.Right - b.Left), h = std::max(1, b.Bottom - b.Top);
    Bitmap::TBitmap picture(w, h);
    // The element's bounds are the source area, so the picture's origin is the element's top left
    // corner. With Left 100, the background's x 105 becomes x 5 in the editor. Without a
    // background the picture stays as created.
    if (const Bitmap::TBitmap* background = element.CreateInfo().Background)
        picture.Canvas().CopyRect(Canvas::Rect(0, 0, w, h), background->Image(), b);
    THotSpotEditor editor(owner, &element.Tags());
    editor.LoadParams(picture, element.FillPoints(), element.BrushTable(), element.Color2(), element.RestrictedColors(),
                      element.Protected());
    if (!DialogKit::RunDialog(editor))
        return false;
    element.FillPoints() = editor.Points;
    element.SetColor2(editor.DefaultColor);
    element.Protected() = editor.ProtectedCheck->isChecked();
    element.RestrictedColors().Assign(&editor.Colors);
    // Emptied first, as the edited rows are appended.
    element.BrushTable().FreeAll();
    element.BrushTable().AppendFrom(&editor.Brushes);
    PropertyDialog::CopyTagsBack(editor, &element.Tags());
    return true;
}

}  // namespace HotEdit
