#pragma once
// The knob: a round knob with an indicator inside a circular scale, and the position as
// a number below it. The scale sweeps clockwise from RotationStartDegrees (0 = right,
// 90 = up) through RotationMaxDegrees; the range's minimum is at the start. A press
// alone only gives the knob the focus; a drag turns it to the angle of the mouse (a point
// in the scale's gap goes to the nearer end); keys and wheel step it (PositionCtrl states
// the events).
//
// The look is one value: read it, change it, set it back. GUI thread only.
#include <QPointF>

#include <cstdint>
#include <string>

#include "kit/controls/PositionCtrl.h"

namespace KnobRegulator {

enum : uint8_t {
    ikisDotLowered = 0,
    ikisDotRaised = 1,
    ikisDot = 2,
    ikisLineCenter = 3,
    ikisLineCustom = 4,
    ikisTriangle = 5
};
enum : uint8_t { iksRaisedEdge = 0, iksRaised = 1, iksSunken = 2, iksSunkenEdge = 3 };

struct TKnobLook {
    int32_t KnobRadius = 40;
    uint8_t KnobStyle = iksRaised;
    int32_t KnobEdgeWidth = 3;
    bool ShowKnob = true;
    Canvas::TColor KnobColor = 0xC0C0C0;
    uint8_t IndicatorStyle = ikisDotLowered;
    Canvas::TColor IndicatorActiveColor = 0xFFFF00;    // while enabled
    Canvas::TColor IndicatorInactiveColor = 0x0000FF;  // while disabled
    int32_t IndicatorMargin = 5;                       // from the knob's edge
    int32_t IndicatorSize = 4;
    bool LineToCenter = false;
    int32_t LineToCenterWidth = 1;
    int32_t RotationStartDegrees = 225;
    int32_t RotationMaxDegrees = 270;
    PositionCtrl::TScaleLook Scale;
    int32_t TickLabelsDivider = 1;  // labels show value / divider
    bool ShowPositionDisplay = true;
    int32_t PositionDisplayPrecision = 1;
    // Of the position display and the tick labels.
    char DecimalSeparator = '.';
    std::string PositionDisplayUnits;
    Canvas::TFont PositionDisplayFont;
    int32_t PositionMarginX = 0;
    int32_t PositionMarginY = 0;
};

class TKnobRegulator : public PositionCtrl::TPositionControl {
public:
    explicit TKnobRegulator(QWidget* parent = nullptr);

    const TKnobLook& Look() const { return FLook; }
    void SetLook(const TKnobLook& look);

    // The indicator's angle for a position, degrees (0 = right, 90 = up).
    double AngleOf(double position) const;
    // The knob's centre in widget pixels.
    QPointF Centre() const;
    // The position display's text.
    QString DisplayText() const;

protected:
    double PositionAt(QPoint p) const override;
    bool MovesOnPress() const override { return false; }
    void PaintContent(QPainter& painter) override;

private:
    TKnobLook FLook;
};

}  // namespace KnobRegulator
