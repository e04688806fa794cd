#pragma once
// The 3D gauge (type 18): a bar of shaded cylinders, filled and empty, that grows with the
// value of its bound tag in one of four directions, optionally cut into segments, with the
// value as text, a background picture with two see-through colours, and a border of six
// kinds.
//
// Stream form: the common element record, the 140-byte T3DGaugeParams, then (when its
// extension byte is set, always on save) the additional property set as one DTAG text block.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "platform/canvas/Bitmap.h"
#include "scheme/frame/elements/Element.h"
#include "scheme/frame/model/BaseProperty.h"

namespace O3DGauge {

constexpr int32_t kTypeCode = 18;

// Directions of growth.
constexpr uint8_t gdBottomUp = 0;
constexpr uint8_t gdTopDown = 1;
constexpr uint8_t gdLeftToRight = 2;
constexpr uint8_t gdRightToLeft = 3;

// Border types.
constexpr uint8_t bt3None = 0;
constexpr uint8_t bt3Simple = 1;
constexpr uint8_t bt3RaisedFrame = 2;
constexpr uint8_t bt3RaisedPanel = 3;
constexpr uint8_t bt3SunkenPanel = 4;
constexpr uint8_t bt3SunkenFrame = 5;

// Border sides of the simple border.
constexpr uint8_t bsLeft = 1;
constexpr uint8_t bsTop = 2;
constexpr uint8_t bsRight = 4;
constexpr uint8_t bsBottom = 8;

#pragma pack(push, 1)
struct T3DGaugeParams {
    int32_t DefaultValue;  // percent, shown without a bound tag
    int32_t FillColor1;    // "Основной рабочий цвет"
    int32_t FillColor2;    // "Дополнительный рабочий цвет"
    int32_t EmptyColor1;   // "Основной цвет фона"
    int32_t EmptyColor2;   // "Дополнительный цвет фона"
    int32_t Density;       // colour steps of the gradient
    uint8_t Direction;
    uint8_t BorderType;
    uint8_t BorderSides;
    uint8_t Padding;
    int32_t BorderWidth;
    int32_t BorderColor;
    uint8_t Extended;  // the additional property set follows
    uint8_t Reserved[103];
};
#pragma pack(pop)
static_assert(sizeof(T3DGaugeParams) == 140);
static_assert(offsetof(T3DGaugeParams, Density) == 20);
static_assert(offsetof(T3DGaugeParams, Direction) == 24);
static_assert(offsetof(T3DGaugeParams, BorderSides) == 26);
static_assert(offsetof(T3DGaugeParams, BorderWidth) == 28);
static_assert(offsetof(T3DGaugeParams, BorderColor) == 32);
static_assert(offsetof(T3DGaugeParams, Extended) == 36);

T3DGaugeParams DefaultParams();

// Justifications of the text and of the bar.
constexpr int32_t jRight = 0;
constexpr int32_t jLeft = 1;
constexpr int32_t jCentre = 2;
constexpr int32_t jTop = 0;
constexpr int32_t jBottom = 1;

// The values of the ini-text part, with the defaults of a new set.
struct T3DGaugeValues {
    int32_t Color = 0x008000;  // "Цвет фона элемента"
    std::string Prefix;
    std::string Postfix;
    int32_t Precision = 8;
    int32_t Digits = 0;
    int32_t HJustify = jCentre;
    int32_t VJustify = jCentre;
    int32_t HMargine = 0;
    int32_t VMargine = 0;
    int32_t HElementJustify = jCentre;
    int32_t VElementJustify = jCentre;
    int32_t HElementMargine = 0;
    int32_t VElementMargine = 0;
    int32_t HElementScale = 100;
    int32_t VElementScale = 100;
    int32_t DrawStyle = 0;  // 0 plain, 1 segmented
    int32_t DrawStep = 10;
    bool LockTextOutput = true;
    int32_t InternalTransparentColor = 0;
    int32_t ExternalTransparentColor = 0xFFFFFF;
    bool LockExternalTransparentColor = true;
    Canvas::TFont Font;
    // The background picture; an empty image is none.
    QImage BackgroundImage;
};

// The ini-text part of the gauge's properties (section "T3DGauge").
class T3DGaugeAdditionalProperty : public BaseProperty::TBasePropertyClass, public T3DGaugeValues {
public:
    T3DGaugeAdditionalProperty() { SetDefaults(); }

    void SetDefaults() override { Values() = T3DGaugeValues{}; }
    bool SaveToIni(IniText::TIniText& ini) const override;
    bool LoadFromIni(const IniText::TIniText& ini) override;

    T3DGaugeValues& Values() { return *this; }
    const T3DGaugeValues& Values() const { return *this; }
};

// The bar and its filled and empty parts, in the coordinates of the bounds given.
struct TBarRects {
    Canvas::TRect Bar;
    Canvas::TRect Filled;
    Canvas::TRect Empty;
};
// The bar on bounds for the share t (percent), the direction and the set's geometry keys.
TBarRects CalcBarRects(const Canvas::TRect& bounds, double t, uint8_t direction,
                       const T3DGaugeAdditionalProperty& props);

// The filled share of value in percent over low..high: by its distance from low, 0 for a
// zero span, held to 0..100.
double FillPercent(double value, double low, double high);

// The segments of the segmented style over bar (step s, 0 taken as 10), bottom-up for the
// vertical directions and left to right for the others.
std::vector<Canvas::TRect> Segments(const Canvas::TRect& bar, uint8_t direction, int32_t step);

class T3DGauge : public Element::TElement {
public:
    T3DGauge(QWidget* owner, const Element::TElementCreateInfo& info);
    T3DGauge(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r, const Element::TPoint& a,
             const Element::TPoint& b);

    void Draw(Canvas::TCanvas& canvas, bool fromTick) override;
    bool EditProperties(QWidget* owner) override;
    bool SaveToStream(Stream::TStream* stream) override;
    bool LoadFromStream(Stream::TStream* stream) override;

    // low..high from the named tag's descriptor, 0..100 without one; high below low becomes low.
    void SetRange(const std::string& tagName);
    // The share the bar shows now: the tag's value over the range, else the default fill.
    double CurrentPercent() const;
    // The text the gauge writes: prefix, the number, postfix.
    std::string ValueText() const;
    // The element's look composed at its own size (empty when the bounds cannot be composed).
    QImage Compose() const;

    T3DGaugeParams& Params() { return FParams; }
    T3DGaugeAdditionalProperty& Props() { return FProps; }
    double Low() const { return FLow; }
    double High() const { return FHigh; }

private:
    void Init();

    T3DGaugeParams FParams{};
    T3DGaugeAdditionalProperty FProps;
    double FLow = 0;
    double FHigh = 100;
};

}  // namespace O3DGauge
