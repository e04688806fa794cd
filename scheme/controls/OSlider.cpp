#include "scheme/controls/OSlider.h"

#include "scheme/controls/PSlider.h"

namespace OSlider {

namespace {

// The keys in the order the set stores them.
template <class TSet, class TKeys>
void Keys(TSet& p, TKeys& k)
{
    k.Bool("AutoCenter", p.AutoCenter);
    k.Integer("BackGroundColor", p.BackGroundColor);
    k.Bool("StretchBackGround", p.StretchBackGround);
    k.Integer("GliphNums", p.GliphNums);
    k.Byte("BorderStyle", p.BorderStyle);
    k.Integer("EndsMargine", p.EndsMargine);
    k.Text("Hint", p.Hint);
    k.Float("KeyArrowStepSize", p.KeyArrowStepSize);
    k.Float("KeyArrowPageSize", p.KeyArrowPageSize);
    k.Float("MouseWheelStepSize", p.MouseWheelStepSize);
    k.Integer("OffsetX", p.OffsetX);
    k.Integer("OffsetY", p.OffsetY);
    k.Byte("Orientation", p.Orientation);
    k.Byte("OrientationTickMarks", p.OrientationTickMarks);
    k.Short("PointerHeight", p.PointerHeight);
    k.Integer("PointerIndicatorActiveColor", p.PointerIndicatorActiveColor);
    k.Integer("PointerIndicatorInactiveColor", p.PointerIndicatorInactiveColor);
    k.Byte("PointerStyle", p.PointerStyle);
    k.Short("PointerWidth", p.PointerWidth);
    k.Byte("PrecisionStyle", p.PrecisionStyle);
    k.Bool("ReverceScale", p.ReverceScale);
    k.Bool("ShowFocusRect", p.ShowFocusRect);
    SliderFamily::ScaleKeys(p, k, true);
    k.Integer("TrackColor", p.TrackColor);
    k.Byte("TrackStyle", p.TrackStyle);
    k.Short("TrackWidth", p.TrackWidth);
    k.Bool("Transparent", p.Transparent);
    k.Bool("GliphTransparent", p.GliphTransparent);
    k.Byte("SliderRange", p.RangeMode);
    k.Text("DisabledCondition", p.DisabledCondition);
    k.Font("TickLabelFont", p.TickLabelFont);
    k.Picture("BackGroundPicture", p.BackGroundPicture);
    k.Picture("PointerBitmap", p.PointerBitmap);
    k.States("BkGndStateList", p.BkGndStateList);
}

}  // namespace

void TSliderProperty::SetDefaults()
{
    SetCommonDefaults();
    static_cast<TSliderValues&>(*this) = TSliderValues{};
    StretchBackGround = false;
    GliphNums = 0;
}

bool TSliderProperty::SaveToIni(IniText::TIniText& ini) const
{
    return SliderFamily::WriteKeys(ini, kSection, [this](SliderFamily::TKeyWriter& k) { Keys(*this, k); });
}

bool TSliderProperty::LoadFromIni(const IniText::TIniText& ini)
{
    SetDefaults();
    SliderFamily::TKeyReader k(ini, kSection);
    Keys(*this, k);
    return true;
}

TSliderElement::TSliderElement(QWidget* owner, const Element::TElementCreateInfo& info)
    : TPositionElementOf(owner, info)
{
    ApplyProperties();
}

TSliderElement::TSliderElement(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                               const Element::TPoint& a, const Element::TPoint& b)
    : TPositionElementOf(owner, info, r, a, b)
{
    ApplyProperties();
}

void TSliderElement::ApplyControlLook()
{
    const TSliderProperty& p = FProperties;
    ApplyCommonSettings();
    FTypedControl->SetBorderStyle(p.Border());
    FTypedControl->SetMouseWheelStepSize(p.MouseWheelStepSize);
    ZVKSlider::TSliderLook look;
    p.FillLook(look);
    look.ReverseScale = p.ReverceScale;
    look.OrientationTickMarks = p.OrientationTickMarks;
    look.Scale = p.ScaleLook();
    FTypedControl->SetLook(look);
}

bool TSliderElement::ExecuteDialog(QWidget* owner)
{
    return PSlider::ExecuteSliderDialog(owner, FProperties, FTags);
}

}  // namespace OSlider
