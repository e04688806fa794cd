#include "scheme/frame/elements/WinElement.h"

#include <QApplication>
#include <QMouseEvent>

#include <cstdlib>

#include "platform/canvas/BmpCodec.h"

namespace WinElement {

TWinElement::~TWinElement()
{
    delete FWinControl.data();
}

void TWinElement::AttachControl(QWidget* control, bool parked)
{
    FWinControl = control;
    if (FOwner && control->parentWidget() != FOwner)
        control->setParent(FOwner);
    if (parked) {
        // Out of sight, but of the element's size, so that its picture has it.
        control->setGeometry(QRect(QPoint(-1000, -1000), ControlRect().size()));
        control->hide();
        return;
    }
    PlaceControl();
    if (Design() || !FOwner)
        control->hide();
    else
        control->show();
}

void TWinElement::PlaceControl()
{
    if (FWinControl)
        FWinControl->setGeometry(ControlRect());
}

QRect TWinElement::ControlRect() const
{
    const Element::TRect& b = FBounds;
    return QRect(b.Left, b.Top, std::abs(b.Right - b.Left), std::abs(b.Bottom - b.Top));
}

void TWinElement::ClickOwnerAtCorner() const
{
    if (!FOwner)
        return;
    const QPointF at(FBounds.Left + 1, FBounds.Top + 1);
    const QPointF global = FOwner->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(FOwner, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(FOwner, &release);
}

QImage TWinElement::CaptureControl()
{
    return FWinControl->grab().toImage();
}

void TWinElement::ReleaseSnapshot()
{
    FSnapshot = Bitmap::TBitmap();
}

void TWinElement::Recalculate()
{
    if (!FWinControl)
        return;
    PlaceControl();
    ControlPlaced();
    if (Design())
        FWinControl->hide();
}

void TWinElement::Draw(Canvas::TCanvas& canvas, bool)
{
    if (!FWinControl)
        return;
    if (!Design()) {
        FWinControl->update();
        return;
    }
    // Beyond the bitmap limits the picture is neither taken nor drawn, as for every element.
    const int w = FWinControl->width(), h = FWinControl->height();
    if (w <= 0 || h <= 0 || !BmpCodec::FitsLimits(w, h))
        return;
    if (FSnapshot.Empty() || FSnapshot.Width() != w || FSnapshot.Height() != h) {
        FSnapshot = Bitmap::TBitmap();
        FSnapshot.AssignImage(CaptureControl());
    }
    if (FSnapshot.Empty())
        return;
    Bitmap::TBitmap picture(FSnapshot);
    if ((Selected() && FInfo.Grabbed == 0) || MultiSelected())
        DrawGrips(picture.Canvas(), true);
    canvas.Draw(FBounds.Left, FBounds.Top, picture.Image());
}

void TWinElement::DrawGrips(Canvas::TCanvas& canvas, bool selected)
{
    if (MultiSelected()) {
        DrawGroupGrips(canvas);
        return;
    }
    if (FPoints.Count < 2 || !FWinControl)
        return;
    Element::DrawCornerGrips(canvas, FWinControl->width(), FWinControl->height(), selected, false);
}

void TWinElement::DrawGroupGrips(Canvas::TCanvas& canvas)
{
    if (FPoints.Count < 2 || !FWinControl)
        return;
    Element::DrawCornerGrips(canvas, FWinControl->width(), FWinControl->height(), true, true);
}

}  // namespace WinElement
