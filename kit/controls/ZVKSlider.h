#pragma once
// The linear slider: a pointer that runs along a track beside a scale of major and minor
// ticks with value labels. Vertical sliders grow upwards, horizontal ones to the right
// (a reversed scale turns that round). The mouse puts the pointer where it presses and
// drags it; keys and wheel step it (PositionCtrl states the events).
//
// The look is one value: read it, change it, set it back. GUI thread only.
#include <QImage>

#include <cstdint>

#include "kit/controls/PositionCtrl.h"

namespace ZVKSlider {

enum : uint8_t { ioVertical = 0, ioHorizontal = 1 };
// Scale side: bottom or right of the track, or top or left.
enum : uint8_t { stBottomRight = 0, stTopLeft = 1 };
enum : uint8_t { ispLED = 0, ispPointer = 1, ispBar = 2, ispBarIndicator = 3, ispColorBar = 4, ispBitmap = 5 };
enum : uint8_t { itsBox = 0, itsLine = 1, itsBevelLowered = 2, itsBevelRaised = 3 };

struct TSliderLook {
    uint8_t Orientation = ioVertical;
    bool ReverseScale = false;
    uint8_t OrientationTickMarks = stBottomRight;
    bool AutoCenter = false;  // centre track and scale across the control
    int32_t EndsMargin = 10;  // free space at both ends of the track
    uint8_t PointerStyle = ispLED;
    int32_t PointerWidth = 30;                              // across the track
    int32_t PointerHeight = 10;                             // along the track
    Canvas::TColor PointerIndicatorActiveColor = 0x00FF00;  // the indicator while enabled
    Canvas::TColor PointerIndicatorInactiveColor = 0;       // and while disabled
    QImage PointerBitmap;                                   // style 5; without one the pointer is a plain bar
    uint8_t TrackStyle = itsLine;
    Canvas::TColor TrackColor = 0x008000;
    int32_t TrackWidth = 2;
    PositionCtrl::TScaleLook Scale;
};

class TZVKSlider : public PositionCtrl::TPositionControl {
public:
    explicit TZVKSlider(QWidget* parent = nullptr);

    const TSliderLook& Look() const { return FLook; }
    void SetLook(const TSliderLook& look);

    // Where the pointer's centre stands along the track for a position (pixels).
    int32_t PixelOf(double position) const;

protected:
    double PositionAt(QPoint p) const override;
    void PaintContent(QPainter& painter) override;
    int ArrowDirection(int key) const override;

private:
    struct TLayout;
    TLayout Layout() const;

    TSliderLook FLook;
};

}  // namespace ZVKSlider
