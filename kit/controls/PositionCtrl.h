#pragma once
// The base of the project's own position controls (the linear slider, the multi-position
// switch slider and the knob): a Qt widget, painted by the project, that shows a
// floating-point position inside a range and lets the operator move it with the mouse,
// the arrow and page keys and the mouse wheel.
//
// Event contract: OnPositionChange after every change of the position, the operator's and
// one set by the program; OnPositionChangeFinished only when an operator's move ends: at
// the mouse release after a press on the control (for a control that moves only on a drag,
// after a press that was dragged), after each arrow, page, Home or End key
// step and after each wheel step. A programmatic SetPosition never raises the finished
// event. A disabled control takes no input and paints itself greyed.
//
// GUI thread only. No operation raises.
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "platform/canvas/Canvas.h"

class QPainter;

namespace PositionCtrl {

// Frame around the control.
enum TBorderStyle : uint8_t { ibsNone = 0, ibsRaised = 1, ibsLowered = 2 };

class TPositionControl : public QWidget {
public:
    explicit TPositionControl(QWidget* parent = nullptr);

    double Position() const { return FPosition; }
    // Clamped into the range; raises OnPositionChange when the position changes.
    void SetPosition(double position);
    double PositionMin() const { return FMin; }
    double PositionMax() const { return FMax; }
    void SetPositionMin(double value) { SetRange(value, FMax); }
    void SetPositionMax(double value) { SetRange(FMin, value); }
    // The position is clamped into the new range (a change event when that moves it).
    void SetRange(double min, double max);

    double KeyArrowStepSize() const { return FArrowStep; }
    void SetKeyArrowStepSize(double step) { FArrowStep = step; }
    double KeyPageStepSize() const { return FPageStep; }
    void SetKeyPageStepSize(double step) { FPageStep = step; }
    double MouseWheelStepSize() const { return FWheelStep; }
    void SetMouseWheelStepSize(double step) { FWheelStep = step; }
    bool UseKeyboard() const { return FUseKeyboard; }
    void SetUseKeyboard(bool use) { FUseKeyboard = use; }

    // Background: the colour fills the control; the picture, when set, is drawn over it
    // (stretched to the control or at its top-left corner) under scale and pointer.
    Canvas::TColor BackGroundColor() const { return FBackColor; }
    void SetBackGroundColor(Canvas::TColor colour);
    const QImage& BackGroundPicture() const { return FBackPicture; }
    void SetBackGroundPicture(const QImage& picture);
    bool BackGroundStretch() const { return FBackStretch; }
    void SetBackGroundStretch(bool stretch);
    // Transparent: no background is painted; the parent shows through.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool transparent);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle style);
    bool ShowFocusRect() const { return FShowFocusRect; }
    void SetShowFocusRect(bool show);
    // Shift of everything the control draws.
    int32_t OffsetX() const { return FOffsetX; }
    int32_t OffsetY() const { return FOffsetY; }
    void SetOffsets(int32_t x, int32_t y);

    // True while the operator holds the mouse button on the control.
    bool Moving() const { return FMoving; }
    // The control as it paints itself now (size of the widget), also when hidden.
    QImage Picture();

    std::function<void()> OnPositionChange;
    std::function<void()> OnPositionChangeFinished;

protected:
    // The position the mouse point stands for (in widget coordinates).
    virtual double PositionAt(QPoint p) const = 0;
    // Paints scale, pointer and whatever the control shows over the background.
    virtual void PaintContent(QPainter& painter) = 0;
    // Whether a press moves the position to the pressed point (the sliders). The knob moves
    // only once the mouse is dragged, so that a click only gives it the focus.
    virtual bool MovesOnPress() const { return true; }
    // Positions the control can stand on (the switch rounds to whole positions).
    virtual double Snap(double position) const { return position; }
    // +1 when the arrow key raises the position, -1 when it lowers it; the page keys
    // follow Up and Down, and so does the wheel. Controls turn arrows round where the
    // screen asks for it.
    virtual int ArrowDirection(int key) const;

    // Colour of text and lines: grey when disabled.
    Canvas::TColor Ink(Canvas::TColor colour) const;
    // The drawing area inside the border.
    QRect ContentRect() const;
    // A text box moved (not cut) so that it lies inside the drawing area as far as it fits;
    // in the painter's coordinates, which the offsets shift.
    QRectF KeepInside(const QRectF& box) const;
    // A scale or position label in the painter's font and pen. Along the track its box is
    // kept inside the drawing area; across it the box stays in the label band, which begins
    // at bandStart and runs away from the track (dir +1 towards higher across values, -1
    // towards lower): a label too wide for the band is cut at the control's edge rather
    // than drawn over ticks, indicators or the pointer.
    void DrawLabel(QPainter& painter, const QRectF& box, bool vertical, int bandStart, int dir,
                   const QString& text) const;
    // Where a group of parts total pixels deep starts across a control crossSize deep from
    // crossLo: a gap of 4 pixels before it, or less when the group would not fit.
    static int GroupStart(int crossLo, int crossSize, int total, bool autoCenter);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void PaintAll(QPainter& painter);
    // An operator's step: moves the position and ends the move.
    void Step(double delta);
    void FinishMove();

    double FPosition = 0;
    double FMin = 0;
    double FMax = 100;
    double FArrowStep = 1;
    double FPageStep = 10;
    double FWheelStep = 1;
    bool FUseKeyboard = true;
    Canvas::TColor FBackColor = 0xF0FBFF;
    QImage FBackPicture;
    bool FBackStretch = false;
    bool FTransparent = false;
    TBorderStyle FBorderStyle = ibsNone;
    bool FShowFocusRect = false;
    int32_t FOffsetX = 0;
    int32_t FOffsetY = 0;
    bool FMoving = false;
    bool FDragged = false;  // the press has moved the position (on press, or by a drag)
    QPoint FPressPoint;
    int FWheelRest = 0;  // wheel turn not yet a whole notch
};

// The linear scale of the slider and the circular one of the knob: major ticks with
// labels at their values, minor ticks between them.
struct TScaleLook {
    bool ShowTicksMajor = true;
    bool ShowTicksMinor = true;
    bool ShowTickLabels = true;
    int32_t TickMajorCount = 3;  // ticks from one end of the range to the other
    int32_t TickMajorLength = 15;
    Canvas::TColor TickMajorColor = 0x000080;
    uint8_t TickMajorStyle = 2;   // 0 plain, 1 raised, 2 lowered
    int32_t TickMinorCount = 10;  // between two major ticks
    int32_t TickMinorLength = 10;
    Canvas::TColor TickMinorColor = 0;
    uint8_t TickMinorStyle = 0;
    uint8_t TickMinorAlignment = 0;  // 0 inner edge, 1 centre, 2 outer edge of the major ticks
    int32_t TickMargin = 0;          // between pointer (or knob) and ticks
    int32_t TickLabelMargin = 3;     // between ticks and labels
    int32_t TickLabelPrecision = 0;
    uint8_t PrecisionStyle = 1;  // 0 significant digits, 1 fixed decimals
    Canvas::TFont TickLabelFont;
    friend bool operator==(const TScaleLook&, const TScaleLook&) = default;
};

// ---- helpers the controls share ----------------------------------------------------------

// A tick label: fixed decimals (style 1) or significant digits (style 0, at least one),
// with the decimal separator given.
QString FormatNumber(double value, int precisionStyle, int precision, char decimalSeparator = '.');
// A raised (style 1) or lowered (style 2) line of two colours, or a plain one (style 0).
void DrawStyledLine(QPainter& painter, QPointF a, QPointF b, int style, const QColor& colour, int width = 1);
// A rectangle framed with a 3D bevel: raised or lowered.
void DrawBevel(QPainter& painter, const QRect& r, bool raised, int width = 1);

// The pointer of a linear control in its band: body is the pointer's rectangle, vertical
// says the track runs up and down, scaleAfter that the scale lies on the right (or below).
// Styles: 0 LED, 1 wedge pointing at the scale, 2 bar, 3 bar with an indicator line,
// 4 bar in the indicator colour, 5 the picture (a bar without one).
struct TPointerPaint {
    QRect Body;
    bool Vertical = true;
    bool ScaleAfter = true;
    uint8_t Style = 0;
    QColor Face;
    QColor Indicator;
    const QImage* Bitmap = nullptr;
    bool Enabled = true;
};
void DrawLinearPointer(QPainter& painter, const TPointerPaint& p);
// A track of the given style (0 box, 1 line, 2 lowered bevel, 3 raised bevel).
void DrawTrack(QPainter& painter, const QRect& track, uint8_t style, const QColor& colour);

}  // namespace PositionCtrl
