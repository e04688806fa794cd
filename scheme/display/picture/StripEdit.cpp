#include "scheme/display/picture/StripEdit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/MsgBoxes.h"
#include "kit/base/HBremsolt.h"
#include "kit/dialogs/FontPick.h"
#include "platform/text/Cp1251.h"
#include "scheme/display/picture/BmpStrip.h"
#include "scheme/frame/valuetables/StateEdt.h"

namespace StripEdit {

namespace {

// The frame list marks its selected row navy, whatever the platform's highlight colour.
constexpr Canvas::TColor kSelectedRow = 0x800000;
constexpr int kFrameRole = Qt::UserRole;

// One row of the frame list: the frame at the left, its text 2 pixels right of it and
// vertically centred; a selected row on navy with white text, the others on white.
class TFrameRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QRect r = option.rect;
        painter->save();
        painter->fillRect(r, selected ? Canvas::ToQColor(kSelectedRow) : QColor(Qt::white));
        const QPixmap frame = index.data(kFrameRole).value<QPixmap>();
        painter->drawPixmap(r.topLeft(), frame);
        painter->setPen(selected ? Qt::white : Qt::black);
        const QRect text(r.left() + frame.width() + 2, r.top(), std::max(0, r.width() - frame.width() - 2), r.height());
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
        painter->restore();
    }
};

}  // namespace

TZoomPreview::TZoomPreview(QWidget* parent) : QLabel(parent)
{
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TZoomPreview::SetPicture(const QImage& picture)
{
    FPicture = picture;
    Show();
}

void TZoomPreview::SetZoom(int zoom)
{
    FZoom = std::max(1, zoom);
    Show();
}

void TZoomPreview::Show()
{
    if (FPicture.isNull()) {
        clear();
        return;
    }
    const QImage scaled = FPicture.scaled(FPicture.width() * FZoom, FPicture.height() * FZoom);
    setPixmap(QPixmap::fromImage(scaled));
    setFixedSize(scaled.size());
}

QPoint TZoomPreview::PicturePoint(const QPoint& pos) const
{
    return QPoint(static_cast<int>(std::nearbyint(double(pos.x()) / FZoom)),
                  static_cast<int>(std::nearbyint(double(pos.y()) / FZoom)));
}

void TZoomPreview::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMove)
        OnMove(PicturePoint(event->position().toPoint()));
}

void TZoomPreview::mousePressEvent(QMouseEvent* event)
{
    if (OnClick)
        OnClick(PicturePoint(event->position().toPoint()));
}

TFontRow::TFontRow(QWidget* parent, const Canvas::TFont& font, const char* sample) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    Text = new QLabel(this);
    Text->setMinimumWidth(160);
    Text->setFrameShape(QFrame::Panel);
    Button = new QPushButton("Изменить...", this);
    row->addWidget(Text, 1);
    row->addWidget(Button);
    connect(Button, &QPushButton::clicked, this, [this] { Click(); });
    FSample = sample != nullptr;
    SetFont(font);
    if (sample)
        Text->setText(QString::fromUtf8(sample));
}

void TFontRow::SetFont(const Canvas::TFont& font)
{
    FFont = font;
    Text->setText(QString::fromStdString(FontPick::Caption(font)));
    if (FSample)
        FontPick::ShowSample(Text, font);
}

void TFontRow::Click()
{
    Canvas::TFont font = FFont;
    if (FontPick::PickFont(this, font))
        SetFont(font);
}

TStripEditor::TStripEditor(QWidget* parent, const Bitmap::TBitmap* strip, int32_t count, bool transparent,
                           const ColorIndex::TElementStateList& table)
    : QWidget(parent), Count(count < 0 ? 0 : count)
{
    if (strip)
        Strip.Assign(*strip);
    Table.AppendFrom(table);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    List = new QListWidget(this);
    List->setMinimumSize(260, 160);
    List->setItemDelegate(new TFrameRowDelegate(List));
    layout->addWidget(List);
    auto* row = new QHBoxLayout;
    LoadButton = new QPushButton("Загрузить...", this);
    DecoderButton = new QPushButton("Декодер...", this);
    TransparentCheck = new QCheckBox("Элементы прозрачны", this);
    TransparentCheck->setChecked(transparent);
    row->addWidget(LoadButton);
    row->addWidget(DecoderButton);
    row->addStretch();
    layout->addLayout(row);
    layout->addWidget(TransparentCheck);
    connect(LoadButton, &QPushButton::clicked, this, [this] { LoadClick(); });
    connect(DecoderButton, &QPushButton::clicked, this, [this] { DecoderClick(); });
    RebuildList();
}

void TStripEditor::RebuildList()
{
    List->clear();
    if (Strip.Empty())
        return;
    // A frame is at least a pixel wide: a count from a file never makes more rows.
    const int32_t rows = std::clamp(Count, 1, std::max(1, Strip.Width()));
    for (int32_t i = 0; i < rows; ++i) {
        const Bitmap::TBitmap frame = BmpStrip::CutFrame(Strip, Count, i);
        auto* item = new QListWidgetItem(QStringLiteral("Состояние %1").arg(i), List);
        item->setData(kFrameRole, QPixmap::fromImage(frame.Image()));
        // Each row is as high as the strip.
        item->setSizeHint(QSize(frame.Width() + 2 + List->fontMetrics().horizontalAdvance(item->text()) + 4,
                                std::max(1, Strip.Height())));
    }
    List->setCurrentRow(0);
}

bool TStripEditor::LoadStrip(const std::string& fileName, int32_t n)
{
    Bitmap::TBitmap picture;
    if (n < 1 || !BmpStrip::LoadPictureFile(fileName, picture))
        return false;
    Strip.Assign(picture);
    Count = n;
    Table.FreeAll();
    ColorIndex::CopyDefaultStateTable(n, &Table);
    RebuildList();
    return true;
}

void TStripEditor::LoadClick()
{
    TChosenStrip chosen;
    if (ChooseStrip(this, "Загрузить...", chosen))
        LoadStrip(chosen.File, chosen.Count);
}

void TStripEditor::DecoderClick()
{
    StateEdt::ExecuteStateTableEditor(this, std::clamp(Count, 1, 255), &Table);
}

}  // namespace StripEdit
