#pragma once
// The rotating bitmap (type 2): a picture turned about its pivot in proportion to the
// bound tag's value (a pointer, a valve wheel), over a background that follows the value
// (solid, see-through or gradient fill from a value-to-fill table, and one frame of a
// glyph strip from a value-to-frame table), inside a border. All properties form one set
// stored as ini text in a DTAG text block after the common element record.
#include <cstdint>
#include <vector>

#include "platform/canvas/Frames.h"
#include "scheme/display/picture/PBitmapRotate.h"
#include "scheme/frame/elements/Element.h"

namespace OBitmapRotate {

constexpr int32_t kTypeCode = 2;

// The turn for a value: the fraction |v - low| / |high - low| held to 0..1 (0 for an
// empty range), then Start + (Finish - Start) x fraction degrees; radians as 6.28 / 360.
double AngleDegrees(float value, float low, float high, int32_t start, int32_t finish);
double AngleRadians(double degrees);

// The rotation for an angle: cos and sin rounded to two decimals, the translation to the
// axis point.
Frames::TXForm RotationAbout(double radians, int32_t axisX, int32_t axisY);

class TBitmapRotate : public Element::TElement {
public:
    TBitmapRotate(QWidget* owner, const Element::TElementCreateInfo& info);
    TBitmapRotate(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                  const Element::TPoint& a, const Element::TPoint& b);

    bool TagValueChanged(const CoreRecords::TTagValueEntry& entry) override;
    void Draw(Canvas::TCanvas& canvas, bool fromTick) override;
    ColorIndex::TElementDisplayState GetDisplayState() override;
    bool EditProperties(QWidget* owner) override;
    bool SaveToStream(Stream::TStream* stream) override;
    bool LoadFromStream(Stream::TStream* stream) override;
    // The background is one pixel wider and higher than the bounds.
    void AdjustEraseRect() override;

    void SetRange(const std::string& tagName);
    void ApplyValue(float value);
    void RebuildFrames();

    PBitmapRotate::TRotateBitmapProperty& Props() { return FProps; }
    const std::vector<Bitmap::TBitmap>& Frames() const { return FFrames; }
    int32_t FrameIndex() const { return FFrameIndex; }
    float RangeLow() const { return FLow; }
    float RangeHigh() const { return FHigh; }

private:
    void ApplyBoundTag();
    Bitmap::TBitmap MakeBackground(int32_t w, int32_t h);

    PBitmapRotate::TRotateBitmapProperty FProps;
    std::vector<Bitmap::TBitmap> FFrames;
    ColorIndex::TElementStateEntry FEntry{};
    int32_t FFrameIndex = 0;
    ColorIndex::TElementDisplayState FFill{};
    bool FNoMatch = true;
    float FLow = 0, FHigh = 100;
    uint8_t FSeenPhase = 0;
};

}  // namespace OBitmapRotate
