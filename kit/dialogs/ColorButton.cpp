#include "kit/dialogs/ColorButton.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "kit/dialogs/DialogKit.h"

namespace ColorButton {

TLook Captioned(const char* caption)
{
    TLook look;
    look.Caption = QString::fromUtf8(caption);
    return look;
}

TLook Labelled(const char* label)
{
    TLook look;
    look.Label = QString::fromUtf8(label);
    look.ButtonWidth = 30;
    look.DoubleClick = true;
    return look;
}

TLook Plain()
{
    TLook look;
    look.PanelSize = QSize(60, 18);
    look.ButtonWidth = 28;
    look.TrailingStretch = true;
    return look;
}

TLook Painted(const QString& caption)
{
    TLook look;
    look.Caption = caption;
    look.OnButton = true;
    look.PlatformDialog = true;
    return look;
}

TLook Swatched(const char* caption)
{
    TLook look;
    look.Caption = QString::fromUtf8(caption);
    look.SwatchIcon = true;
    return look;
}

TColorButton::TColorButton(QWidget* parent, const TLook& look, Canvas::TColor color)
    : QWidget(parent), FColor(color), FPlatformDialog(look.PlatformDialog), FSwatchIcon(look.SwatchIcon)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    if (!look.Label.isEmpty())
        row->addWidget(new QLabel(look.Label, this), 1);
    if (!look.OnButton && !look.SwatchIcon) {
        Panel = new QLabel(this);
        Panel->setFixedSize(look.PanelSize);
        Panel->setFrameShape(QFrame::Box);
        row->addWidget(Panel);
    }
    Button = new QPushButton(look.Caption, this);
    if (look.ButtonWidth > 0)
        Button->setFixedWidth(look.ButtonWidth);
    row->addWidget(Button);
    if (look.TrailingStretch)
        row->addStretch();
    connect(Button, &QPushButton::clicked, this, [this] { Click(); });
    if (look.DoubleClick)
        AnswerDoubleClick();
    SetColor(color);
}

void TColorButton::SetColor(Canvas::TColor color)
{
    FColor = color;
    const QColor c = Canvas::ToQColor(color);
    if (Panel) {
        Panel->setStyleSheet(QStringLiteral("background-color: %1").arg(c.name()));
        return;
    }
    if (FSwatchIcon) {
        QPixmap swatch(16, 12);
        swatch.fill(c);
        Button->setIcon(QIcon(swatch));
        return;
    }
    const QColor ink = c.lightness() < 128 ? Qt::white : Qt::black;
    Button->setStyleSheet(QStringLiteral("background-color: %1; color: %2;").arg(c.name(), ink.name()));
}

void TColorButton::Click()
{
    // Over the window the button sits in: the colour dialog is that dialog's child.
    const std::optional<Canvas::TColor> chosen = DialogKit::PickColor(window(), FColor, FPlatformDialog);
    if (!chosen)
        return;
    SetColor(*chosen);
    if (OnChanged)
        OnChanged();
}

void TColorButton::AnswerDoubleClick()
{
    if (Panel)
        Panel->installEventFilter(this);
}

bool TColorButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Panel && event->type() == QEvent::MouseButtonDblClick && Button->isEnabled()) {
        Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace ColorButton
