#pragma once
// The multi-position switch slider: a pointer that stops on a few labelled positions, one
// per comma-separated label ("OFF,MAN,AUTO" at first). Its position is a whole number
// from 0 to the number of positions - 1: position 0 is at the top of a vertical switch
// and at the left of a horizontal one. Beside each position a small indicator lights in
// the active colour when the pointer stands there, and the label of the current position
// is written in the active font. Mouse, keys and wheel as PositionCtrl states; a
// programmatic position is rounded to the nearest whole one (a half to the even one).
//
// A labels text of 256 characters or more is refused. GUI thread only.
#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/controls/PositionCtrl.h"

namespace ZVKSwitchSlider {

enum : uint8_t { ioVertical = 0, ioHorizontal = 1 };
// Label side: bottom or right of the track, or top or left.
enum : uint8_t { slBottomRight = 0, slTopLeft = 1 };
enum : uint8_t { ipsDot = 0, ipsLine = 1 };

constexpr size_t kMaxLabelsText = 255;

struct TSwitchSliderLook {
    uint8_t Orientation = ioVertical;
    uint8_t OrientationLabels = slBottomRight;
    bool AutoCenter = false;
    int32_t EndsMargin = 10;
    uint8_t PointerStyle = 0;  // as the slider's: 0 LED .. 5 user picture
    int32_t PointerWidth = 30;
    int32_t PointerHeight = 10;
    Canvas::TColor PointerColor = 0xF0CAA6;
    Canvas::TColor PointerHighLightColor = 0x008000;
    Canvas::TColor PointerIndicatorActiveColor = 0x00FF00;
    Canvas::TColor PointerIndicatorInactiveColor = 0;
    QImage PointerBitmap;
    uint8_t TrackStyle = 1;  // as the slider's
    Canvas::TColor TrackColor = 0x008000;
    int32_t TrackWidth = 2;
    bool ShowPositionIndicators = true;
    uint8_t PositionIndicatorStyle = ipsDot;
    int32_t PositionIndicatorSize = 2;
    int32_t PositionIndicatorMargin = 1;
    uint8_t PositionIndicatorBevelStyle = 2;  // 0 none, 1 raised, 2 lowered
    Canvas::TColor PositionActiveIndicatorColor = 0xFFFF00;
    Canvas::TColor PositionInActiveIndicatorColor = 0xFFFF00;
    bool ShowPositionLabels = true;
    int32_t PositionLabelMargin = 5;
    Canvas::TFont PositionLabelActiveFont;
    Canvas::TFont PositionLabelInactiveFont;
};

class TZVKSwitchSlider : public PositionCtrl::TPositionControl {
public:
    explicit TZVKSwitchSlider(QWidget* parent = nullptr);

    const TSwitchSliderLook& Look() const { return FLook; }
    void SetLook(const TSwitchSliderLook& look);

    const std::string& PositionLabels() const { return FLabelsText; }
    // False, and the labels unchanged, for a text of 256 characters or more. The range
    // becomes 0 .. count - 1 and the position is kept inside it.
    bool SetPositionLabels(const std::string& text);
    int32_t PositionCount() const { return static_cast<int32_t>(FLabels.size()); }
    const std::vector<std::string>& Labels() const { return FLabels; }
    // Where position i stands along the track (pixels).
    int32_t PixelOf(int32_t position) const;

protected:
    double PositionAt(QPoint p) const override;
    void PaintContent(QPainter& painter) override;
    double Snap(double position) const override;
    int ArrowDirection(int key) const override;

private:
    struct TLayout;
    TLayout Layout() const;

    TSwitchSliderLook FLook;
    std::string FLabelsText;
    std::vector<std::string> FLabels;
};

}  // namespace ZVKSwitchSlider
