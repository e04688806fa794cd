/*
 * Implements a Qt panel that paints itself through a Canvas and can be dragged by its caption bar.
 * Setters store a value and ask for a repaint; SetOptions and SetTextAlign also run
 * RecreateWindow, which turns the options into contents margins. PaintTo takes the client area
 * from those margins and the bar from CaptionRect, so both must follow from the same options. A
 * left press on the bar starts a drag, moves shift the panel, and the left release ends it.
 */
#include "kit/painters/RMCtrls.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "platform/canvas/Frames.h"

namespace RMCtrls {

using Canvas::TRect;

TRMPanel::TRMPanel(QWidget* parent, const std::string& name) : QWidget(parent), FCaption(name)
{
    setObjectName(QString::fromStdString(name));
    setFocusPolicy(Qt::NoFocus);
    // The panel paints every pixel of itself, so Qt need not erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Focus that lands on the panel goes straight back to the widget that had it.
    FFocusWatch = QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // old is null when no widget of the application had the focus, and then there is nowhere
        // to send it. setFocus raises the signal again, but now is then the old widget, so this
        // does not loop.
        if (now == this && old && old != this)
            old->setFocus();
    });
    RecreateWindow();
}

TRMPanel::~TRMPanel()
{
    // Qt would drop the connection only in the QObject destructor. Until then a focus change
    // during teardown could call the lambda on a panel whose own members are gone.
    QObject::disconnect(FFocusWatch);
}

void TRMPanel::SetCaption(const std::string& caption)
{
    if (caption == FCaption)
        return;
    FCaption = caption;
    RepaintFrame();
}

void TRMPanel::SetCaptionColor(Canvas::TColor colour)
{
    if (colour == FCaptionColor)
        return;
    FCaptionColor = colour;
    RepaintFrame();
}

void TRMPanel::SetCaptionTextColor(Canvas::TColor colour)
{
    if (colour == FCaptionTextColor)
        return;
    FCaptionTextColor = colour;
    RepaintFrame();
}

void TRMPanel::SetOptions(TRMComponentsOptions options)
{
    if (options == FOptions)
        return;
    FOptions = options;
    // The margins must fit the new options before the repaint, because PaintTo reads them.
    RecreateWindow();
    RepaintFrame();
}

void TRMPanel::SetTextAlign(TAlignment align)
{
    if (align == FTextAlign)
        return;
    FTextAlign = align;
    RecreateWindow();
}

void TRMPanel::SetColor(Canvas::TColor colour)
{
    FColor = colour;
    update();
}

void TRMPanel::SetBevelInner(TPanelBevel bevel)
{
    FBevelInner = bevel;
    update();
}

void TRMPanel::SetBevelOuter(TPanelBevel bevel)
{
    FBevelOuter = bevel;
    update();
}

// The frame belongs to the window's style: with a caption bar the client area sits inside
// a dialog frame under the bar.
void TRMPanel::RecreateWindow()
{
    if (HasCaptionBar()) {
        // The top margin becomes 3 + 19 = 22, or 3 + 15 = 18 with the small caption.
        const int32_t bar = (FOptions & ocSmallCaption) ? kSmallCaptionHeight : kCaptionHeight;
        setContentsMargins(kDlgFrame, kDlgFrame + bar, kDlgFrame, kDlgFrame);
    } else {
        setContentsMargins(0, 0, 0, 0);
    }
    update();
}

void TRMPanel::RepaintFrame()
{
    // Counts requests, not paints: Qt may merge several update() calls into one paint event.
    ++FFrameRepaints;
    update();
}

TRect TRMPanel::CaptionRect() const
{
    if (!HasCaptionBar())
        return {};
    const int32_t bar = (FOptions & ocSmallCaption) ? kSmallCaptionHeight : kCaptionHeight;
    // Ends one pixel short of the bar's height, leaving a row of frame colour above the client
    // area. The normal bar covers rows 3 to 20, row 21 stays free and the client starts at 22.
    return Canvas::Rect(kDlgFrame, kDlgFrame, width() - kDlgFrame, kDlgFrame + bar - 1);
}

bool TRMPanel::HitsCaption(QPoint p) const
{
    if (FOptions & ocNoDragUsingCaption)
        return false;
    const TRect r = CaptionRect();
    return !r.IsEmpty() && p.x() >= r.Left && p.x() < r.Right && p.y() >= r.Top && p.y() < r.Bottom;
}

void TRMPanel::PaintTo(Canvas::TCanvas& canvas) const
{
    const int32_t w = width(), h = height();
    Canvas::TRect client = Canvas::Rect(0, 0, w, h);
    canvas.Brush.Style = Canvas::TBrushStyle::Solid;
    if (HasCaptionBar()) {
        // The dialog frame, drawn as the system draws it, then the bar over its top.
        canvas.Brush.Color = Canvas::clBtnFace;
        canvas.FillRect(client);
        TRect edge = client;
        Frames::Frame3D(canvas, edge, Canvas::cl3DLight, Canvas::cl3DDkShadow, 1);
        // Takes the rectangle as the first call left it, one pixel further in, so the two rings
        // nest. The third pixel of the frame keeps the face colour.
        Frames::Frame3D(canvas, edge, Canvas::clBtnHighlight, Canvas::clBtnShadow, 1);
        const TRect bar = CaptionRect();
        canvas.Brush.Color = FCaptionColor;
        canvas.FillRect(bar);
        Canvas::TFont font;
        font.Name = "Tahoma";
        font.SetSize(8);
        if (!(FOptions & ocSmallCaption))
            font.Style = Canvas::fsBold;
        font.Color = FCaptionTextColor;
        canvas.Font = font;
        // With a clear brush the text does not paint a background over the bar. The solid style
        // must come back before the client area is filled.
        canvas.Brush.Style = Canvas::TBrushStyle::Clear;
        TRect text = Canvas::Rect(bar.Left + 2, bar.Top, bar.Right, bar.Bottom);
        canvas.DrawText(FCaption, text,
                        Canvas::DT_LEFT | Canvas::DT_SINGLELINE | Canvas::DT_VCENTER | Canvas::DT_NOPREFIX);
        canvas.Brush.Style = Canvas::TBrushStyle::Solid;
        const QMargins m = contentsMargins();
        client = Canvas::Rect(m.left(), m.top(), w - m.right(), h - m.bottom());
    }
    canvas.Brush.Color = FColor;
    canvas.FillRect(client);
    auto bevel = [&](TPanelBevel kind) {
        if (kind == TPanelBevel::bvNone)
            return;
        const bool raised = kind == TPanelBevel::bvRaised;
        Frames::Frame3D(canvas, client, raised ? Canvas::clBtnHighlight : Canvas::clBtnShadow,
                        raised ? Canvas::clBtnShadow : Canvas::clBtnHighlight, 1);
    };
    // The outer bevel goes first, since drawing it shrinks client to the space the inner one uses.
    bevel(FBevelOuter);
    bevel(FBevelInner);
}

void TRMPanel::paintEvent(QPaintEvent*)
{
    // A new QImage holds undefined pixels, so PaintTo has to cover the whole image. It also
    // redraws the full panel, whatever region Qt asked for.
    QImage image(size(), QImage::Format_RGB32);
    Canvas::TCanvas canvas(&image);
    PaintTo(canvas);
    QPainter(this).drawImage(0, 0, image);
}

void TRMPanel::moveEvent(QMoveEvent*)
{
    // Calling an empty std::function would throw, so a panel without a handler is skipped.
    if (OnPosChanged)
        OnPosChanged(this);
}

void TRMPanel::resizeEvent(QResizeEvent*)
{
    if (OnPosChanged)
        OnPosChanged(this);
}

void TRMPanel::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && HitsCaption(e->position().toPoint())) {
        FDragging = true;
        // Remembers where on the panel it was grabbed, in panel coordinates, so that this point
        // stays under the pointer.
        FDragOffset = e->position().toPoint();
        return;
    }
    QWidget::mousePressEvent(e);
}

void TRMPanel::mouseMoveEvent(QMouseEvent* e)
{
    if (FDragging) {
        // With the panel at (100, 50) and grabbed at (10, 5), a pointer now at (14, 5) maps to
        // (114, 55) in the parent, so the panel moves to (104, 50). The resulting move event fires
        // OnPosChanged during the drag.
        move(mapToParent(e->position().toPoint()) - FDragOffset);
        return;
    }
    QWidget::mouseMoveEvent(e);
}

void TRMPanel::mouseReleaseEvent(QMouseEvent* e)
{
    // Releasing another button during a drag goes to QWidget and the drag continues.
    if (FDragging && e->button() == Qt::LeftButton) {
        FDragging = false;
        return;
    }
    QWidget::mouseReleaseEvent(e);
}

void TRMPanel::mouseDoubleClickEvent(QMouseEvent* e)
{
    // A double click on the caption would maximise a window; the panel swallows it.
    if (!CaptionRect().IsEmpty()) {
        const QPoint p = e->position().toPoint();
        const TRect r = CaptionRect();
        // Tests the bar directly instead of using HitsCaption, so the double click is swallowed
        // even when ocNoDragUsingCaption is set.
        if (p.x() >= r.Left && p.x() < r.Right && p.y() >= r.Top && p.y() < r.Bottom)
            return;
    }
    QWidget::mouseDoubleClickEvent(e);
}

}  // namespace RMCtrls
