/*
 * Ties each spin control to a painter: mouse events reach the painter as client coordinates, the
 * painter changes the property set, and the control repaints. Between press and release the 50 ms
 * timer calls RepeatTick, which steps without notifying; OnChange runs when the painter's Move or
 * Release answers true. Each derived constructor creates FPainter, which has to exist before the
 * first paint or mouse event.
 */
#include "trends/spin/KV_SpinEdit.h"

#include <QMouseEvent>
#include <QPainter>

namespace KV_SpinEdit {

TKVSpinEditBase::TKVSpinEditBase(QWidget* parent) : QWidget(parent)
{
    // Qt need not erase the widget first, since paintEvent covers it with a picture of the full
    // size.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    FTimer.setInterval(50);
    QObject::connect(&FTimer, &QTimer::timeout, this, [this] { RepeatTick(); });
}

void TKVSpinEditBase::PaintNow()
{
    FPicture.SetSize(width(), height());
    FPainter->Paint(FPicture, width(), height());
}

void TKVSpinEditBase::paintEvent(QPaintEvent*)
{
    PaintNow();
    QPainter painter(this);
    painter.drawImage(0, 0, FPicture.Image());
}

void TKVSpinEditBase::Notify()
{
    if (OnChange)
        OnChange();
}

void TKVSpinEditBase::MouseDown(int x, int y)
{
    FPainter->Press(x, y);
    FTimer.start();
    update();
}

void TKVSpinEditBase::MouseMove(int x, int y)
{
    if (FPainter->Move(x, y))
        Notify();
    update();
}

void TKVSpinEditBase::MouseUp(int x, int y)
{
    // Stopped before the release is handled; the step of a plain click comes from Release, not
    // from the timer.
    FTimer.stop();
    if (FPainter->Release(x, y))
        Notify();
    update();
}

void TKVSpinEditBase::RepeatTick()
{
    FPainter->Repeat();
    update();
}

void TKVSpinEditBase::mousePressEvent(QMouseEvent* e)
{
    MouseDown(e->position().toPoint().x(), e->position().toPoint().y());
}

void TKVSpinEditBase::mouseMoveEvent(QMouseEvent* e)
{
    MouseMove(e->position().toPoint().x(), e->position().toPoint().y());
}

void TKVSpinEditBase::mouseReleaseEvent(QMouseEvent* e)
{
    MouseUp(e->position().toPoint().x(), e->position().toPoint().y());
}

TKVDateSpinEdit::TKVDateSpinEdit(QWidget* parent, KV_SpinPainter::TClock clock) : TKVSpinEditBase(parent)
{
    // The painter keeps a reference to FProperty, so later property changes show at the next
    // paint.
    FPainter = std::make_unique<KV_SpinPainter::TKVDateSpinPainter>(FProperty, std::move(clock));
}

// Repaints but does not notify: a value set by the program does not run OnChange.
void TKVDateSpinEdit::SetValue(DateTime::TDateTime v)
{
    FProperty.SetValue(v);
    update();
}

TKVTimeSpinEdit::TKVTimeSpinEdit(QWidget* parent, KV_SpinPainter::TClock clock) : TKVSpinEditBase(parent)
{
    FPainter = std::make_unique<KV_SpinPainter::TKVTimeSpinPainter>(FProperty, std::move(clock));
}

void TKVTimeSpinEdit::SetValue(DateTime::TDateTime v)
{
    FProperty.SetValue(v);
    update();
}

TKVOptionalSpinEdit::TKVOptionalSpinEdit(QWidget* parent, KV_SpinPainter::TClock clock) : TKVSpinEditBase(parent)
{
    FPainter = std::make_unique<KV_SpinPainter::TKVOptionalSpinPainter>(FProperty, std::move(clock));
}

void TKVOptionalSpinEdit::SetItemIndex(int32_t index)
{
    const int32_t before = FProperty.ItemIndex();
    FProperty.SetItemIndex(index);
    if (FProperty.ItemIndex() != before) {
        Notify();
        update();
    }
}

}  // namespace KV_SpinEdit
