#pragma once
// The base of the elements that put a live window on the scheme (a slider, a knob, a
// button, a table, a trend chart, the alarm view, a virtual screen): the element owns a child widget of the scheme
// panel. At run time the widget is shown over the element's rectangle and takes the operator's mouse and keys itself;
// in a scheme editor it stays hidden and the element draws a picture of it, taken when needed and kept until the
// element changes (ReleaseSnapshot). Moving or sizing the element moves and sizes the widget (Recalculate).
//
// A type attaches its widget once in its constructors. GUI thread only.
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "platform/canvas/Bitmap.h"
#include "scheme/frame/elements/Element.h"

namespace WinElement {

class TWinElement : public Element::TElement {
public:
    static constexpr bool kWindowed = true;

    using TElement::TElement;
    ~TWinElement() override;

    void ReleaseSnapshot() override;
    // Run time: the widget is brought up to date and nothing is drawn on the canvas.
    // Design: the picture of the widget at the rectangle's top-left corner, with grips
    // when selected (and not dragged) or group-selected; nothing for a widget beyond the
    // bitmap limits.
    void Draw(Canvas::TCanvas& canvas, bool fromTick) override;
    // The widget takes its rectangle (ControlRect) and lays itself out (ControlPlaced); in
    // design mode it stays hidden.
    void Recalculate() override;
    // Two 8 x 8 squares in the picture's own corners: red and green when selected, white
    // otherwise, black pens; group-selected elements blue with white pens.
    void DrawGrips(Canvas::TCanvas& canvas, bool selected) override;
    void DrawGroupGrips(Canvas::TCanvas& canvas) override;

    QWidget* Control() const { return FWinControl.data(); }
    const Bitmap::TBitmap& Snapshot() const { return FSnapshot; }

protected:
    // Takes the widget as the element's window: its parent becomes the owner panel. The
    // loader's element places it at the rectangle, shown at run time and hidden in design
    // mode; a designer's element (parked) keeps it hidden out of sight at (-1000, -1000)
    // until Recalculate places it.
    void AttachControl(QWidget* control, bool parked);
    // The widget at ControlRect.
    void PlaceControl();
    // Where the widget stands for the element's bounds: at (Left, Top) with the bounds'
    // absolute width and height. A type that sizes its window by a rule of its own (bounds
    // given right to left, a least size) overrides it.
    virtual QRect ControlRect() const;
    // Recalculate's step between placing the widget and hiding a designer's one: a type
    // whose widget lays out its inside by its size does it here.
    virtual void ControlPlaced() {}
    // A left press and release on the owner panel just inside the element's top-left
    // corner, as the panel gets them from the mouse: a click on the window's own background
    // that the panel takes as a click on the element.
    void ClickOwnerAtCorner() const;
    // The widget's picture for the design snapshot; a type whose widget paints without
    // being shown overrides it. Nothing is drawn for a widget of no size or a null picture.
    virtual QImage CaptureControl();

    Bitmap::TBitmap FSnapshot;

private:
    QPointer<QWidget> FWinControl;
};

}  // namespace WinElement
