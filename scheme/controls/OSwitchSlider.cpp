#include "scheme/controls/OSwitchSlider.h"

#include <cmath>

#include "scheme/controls/PSwitchSlider.h"

namespace OSwitchSlider {

namespace {

// The keys in the order the set stores them. The two pictures are written only when the
// set holds them: the background when there is one, the pointer picture also when it is
// empty (cleared in the dialog: an empty value). The key steps are whole numbers.
template <class TSet, class TKeys>
void Keys(TSet& p, TKeys& k)
{
    k.Bool("AutoCenter", p.AutoCenter);
    k.Integer("BackGroundColor", p.BackGroundColor);
    k.Integer("GliphNums", p.GliphNums);
    k.Bool("StretchBackGround", p.StretchBackGround);
    k.Byte("BorderStyle", p.BorderStyle);
    k.Integer("EndsMargine", p.EndsMargine);
    k.Text("Hint", p.Hint);
    k.Whole("KeyArrowStepSize", p.KeyArrowStepSize);
    k.Whole("KeyArrowPageSize", p.KeyArrowPageSize);
    k.Integer("OffsetX", p.OffsetX);
    k.Integer("OffsetY", p.OffsetY);
    k.Byte("Orientation", p.Orientation);
    k.Byte("OrientationLabels", p.OrientationLabels);
    k.Short("PointerHeight", p.PointerHeight);
    k.Integer("PointerIndicatorActiveColor", p.PointerIndicatorActiveColor);
    k.Integer("PointerIndicatorInactiveColor", p.PointerIndicatorInactiveColor);
    k.Byte("PointerStyle", p.PointerStyle);
    k.Short("PointerWidth", p.PointerWidth);
    k.Bool("ShowFocusRect", p.ShowFocusRect);
    k.Integer("TrackColor", p.TrackColor);
    k.Byte("TrackStyle", p.TrackStyle);
    k.Short("TrackWidth", p.TrackWidth);
    k.Bool("Transparent", p.Transparent);
    k.Bool("GliphTransparent", p.GliphTransparent);
    k.Text("DisabledCondition", p.DisabledCondition);
    k.Integer("PointerColor", p.PointerColor);
    k.Integer("PointerHightLightColor", p.PointerHightLightColor);
    k.Byte("PositionIndicatorBevelStyle", p.PositionIndicatorBevelStyle);
    k.Integer("PositionInActiveIndicatorColor", p.PositionInActiveIndicatorColor);
    k.Integer("PositionActiveIndicatorColor", p.PositionActiveIndicatorColor);
    k.Integer("PositionIndicatorMargine", p.PositionIndicatorMargine);
    k.Short("PositionIndicatorSize", p.PositionIndicatorSize);
    k.Byte("PositionIndicatorStyle", p.PositionIndicatorStyle);
    k.Integer("PositionLabelMargine", p.PositionLabelMargine);
    k.Text("PositionLabels", p.PositionLabels);
    k.Bool("ShowPositionIndicator", p.ShowPositionIndicator);
    k.Bool("ShowPositionLabels", p.ShowPositionLabels);
    k.PictureIfAny("BackGroundPicture", p.BackGroundPicture);
    k.HeldPicture("PointerBitmap", p.PointerBitmap, p.HasPointerBitmap);
    k.Font("PositionLabelActiveFont", p.PositionLabelActiveFont);
    k.Font("PositionLabelInfctiveFont", p.PositionLabelInfctiveFont);
    k.States("BkGndStateList", p.BkGndStateList);
}

}  // namespace

void TSwitchSliderProperty::SetDefaults()
{
    SetCommonDefaults();
    static_cast<TSwitchSliderValues&>(*this) = TSwitchSliderValues{};
}

bool TSwitchSliderProperty::SaveToIni(IniText::TIniText& ini) const
{
    return SliderFamily::WriteKeys(ini, kSection, [this](SliderFamily::TKeyWriter& k) { Keys(*this, k); });
}

bool TSwitchSliderProperty::LoadFromIni(const IniText::TIniText& ini)
{
    SetDefaults();
    SliderFamily::TKeyReader k(ini, kSection);
    Keys(*this, k);
    return true;
}

TSwitchSliderElement::TSwitchSliderElement(QWidget* owner, const Element::TElementCreateInfo& info)
    : TPositionElementOf(owner, info)
{
    ApplyProperties();
}

TSwitchSliderElement::TSwitchSliderElement(QWidget* owner, const Element::TElementCreateInfo& info,
                                           const Element::TRect& r, const Element::TPoint& a, const Element::TPoint& b)
    : TPositionElementOf(owner, info, r, a, b)
{
    ApplyProperties();
}

double TSwitchSliderElement::ValueToPosition(float value) const
{
    // Halves go to the even neighbour.
    double p = std::isfinite(value) ? std::nearbyint(static_cast<double>(value)) : 0;
    const int32_t n = FTypedControl ? FTypedControl->PositionCount() : 0;
    if (p >= n)
        p = n - 1;
    if (p < 0)
        p = 0;
    return p;
}

float TSwitchSliderElement::PositionToValue(double position) const
{
    return static_cast<float>(position);
}

void TSwitchSliderElement::ApplyControlLook()
{
    const TSwitchSliderProperty& p = FProperties;
    ApplyCommonSettings();
    FTypedControl->SetBorderStyle(p.Border());
    // A labels text the switch refuses (256 characters or more) leaves its labels as they were.
    FTypedControl->SetPositionLabels(p.PositionLabels);
    ZVKSwitchSlider::TSwitchSliderLook look;
    p.FillLook(look);
    look.OrientationLabels = p.OrientationLabels;
    look.PointerColor = p.PointerColor;
    look.PointerHighLightColor = p.PointerHightLightColor;
    look.ShowPositionIndicators = p.ShowPositionIndicator;
    look.PositionIndicatorStyle = p.PositionIndicatorStyle;
    look.PositionIndicatorSize = p.PositionIndicatorSize;
    look.PositionIndicatorMargin = p.PositionIndicatorMargine;
    look.PositionIndicatorBevelStyle = p.PositionIndicatorBevelStyle;
    look.PositionActiveIndicatorColor = p.PositionActiveIndicatorColor;
    look.PositionInActiveIndicatorColor = p.PositionInActiveIndicatorColor;
    look.ShowPositionLabels = p.ShowPositionLabels;
    look.PositionLabelMargin = p.PositionLabelMargine;
    look.PositionLabelActiveFont = p.PositionLabelActiveFont;
    look.PositionLabelInactiveFont = p.PositionLabelInfctiveFont;
    FTypedControl->SetLook(look);
}

bool TSwitchSliderElement::ExecuteDialog(QWidget* owner)
{
    return PSwitchSlider::ExecuteSwitchSliderDialog(owner, FProperties, FTags);
}

}  // namespace OSwitchSlider
