#include "scheme/controls/OSwitchSlider.h"

#include <cmath>

#include "scheme/controls/PSwitchSlider.h"
#include "scheme/frame/model/Streamer.h"

namespace OSwitchSlider {

void TSwitchSliderProperty::SetDefaults()
{
    SetCommonDefaults();
    static_cast<TSwitchSliderValues&>(*this) = TSwitchSliderValues{};
}

bool TSwitchSliderProperty::SaveToIni(IniText::TIniText& ini) const
{
    try {
        const char* s = kSection;
        ini.WriteBool(s, "AutoCenter", AutoCenter);
        ini.WriteInteger(s, "BackGroundColor", BackGroundColor);
        ini.WriteInteger(s, "GliphNums", GliphNums);
        ini.WriteBool(s, "StretchBackGround", StretchBackGround);
        ini.WriteInteger(s, "BorderStyle", BorderStyle);
        ini.WriteInteger(s, "EndsMargine", EndsMargine);
        ini.WriteString(s, "Hint", Hint);
        ini.WriteInteger(s, "KeyArrowStepSize", static_cast<int32_t>(KeyArrowStepSize));
        ini.WriteInteger(s, "KeyArrowPageSize", static_cast<int32_t>(KeyArrowPageSize));
        ini.WriteInteger(s, "OffsetX", OffsetX);
        ini.WriteInteger(s, "OffsetY", OffsetY);
        ini.WriteInteger(s, "Orientation", Orientation);
        ini.WriteInteger(s, "OrientationLabels", OrientationLabels);
        ini.WriteInteger(s, "PointerHeight", PointerHeight);
        ini.WriteInteger(s, "PointerIndicatorActiveColor", PointerIndicatorActiveColor);
        ini.WriteInteger(s, "PointerIndicatorInactiveColor", PointerIndicatorInactiveColor);
        ini.WriteInteger(s, "PointerStyle", PointerStyle);
        ini.WriteInteger(s, "PointerWidth", PointerWidth);
        ini.WriteBool(s, "ShowFocusRect", ShowFocusRect);
        ini.WriteInteger(s, "TrackColor", TrackColor);
        ini.WriteInteger(s, "TrackStyle", TrackStyle);
        ini.WriteInteger(s, "TrackWidth", TrackWidth);
        ini.WriteBool(s, "Transparent", Transparent);
        ini.WriteBool(s, "GliphTransparent", GliphTransparent);
        ini.WriteString(s, "DisabledCondition", DisabledCondition);
        ini.WriteInteger(s, "PointerColor", PointerColor);
        ini.WriteInteger(s, "PointerHightLightColor", PointerHightLightColor);
        ini.WriteInteger(s, "PositionIndicatorBevelStyle", PositionIndicatorBevelStyle);
        ini.WriteInteger(s, "PositionInActiveIndicatorColor", PositionInActiveIndicatorColor);
        ini.WriteInteger(s, "PositionActiveIndicatorColor", PositionActiveIndicatorColor);
        ini.WriteInteger(s, "PositionIndicatorMargine", PositionIndicatorMargine);
        ini.WriteInteger(s, "PositionIndicatorSize", PositionIndicatorSize);
        ini.WriteInteger(s, "PositionIndicatorStyle", PositionIndicatorStyle);
        ini.WriteInteger(s, "PositionLabelMargine", PositionLabelMargine);
        ini.WriteString(s, "PositionLabels", PositionLabels);
        ini.WriteBool(s, "ShowPositionIndicator", ShowPositionIndicator);
        ini.WriteBool(s, "ShowPositionLabels", ShowPositionLabels);
        if (!BackGroundPicture.isNull())
            SliderFamily::WritePicture(ini, s, "BackGroundPicture", BackGroundPicture);
        if (!PointerBitmap.isNull())
            SliderFamily::WritePicture(ini, s, "PointerBitmap", PointerBitmap);
        ini.WriteString(s, "PositionLabelActiveFont", Streamer::FontToText(PositionLabelActiveFont));
        ini.WriteString(s, "PositionLabelInfctiveFont", Streamer::FontToText(PositionLabelInfctiveFont));
        SliderFamily::WriteStates(ini, s, "BkGndStateList", BkGndStateList);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TSwitchSliderProperty::LoadFromIni(const IniText::TIniText& ini)
{
    SetDefaults();
    const char* s = kSection;
    AutoCenter = ini.ReadBool(s, "AutoCenter", AutoCenter);
    BackGroundColor = ini.ReadInteger(s, "BackGroundColor", BackGroundColor);
    GliphNums = ini.ReadInteger(s, "GliphNums", GliphNums);
    StretchBackGround = ini.ReadBool(s, "StretchBackGround", StretchBackGround);
    BorderStyle = static_cast<uint8_t>(ini.ReadInteger(s, "BorderStyle", BorderStyle));
    EndsMargine = ini.ReadInteger(s, "EndsMargine", EndsMargine);
    Hint = ini.ReadString(s, "Hint", Hint);
    KeyArrowStepSize = ini.ReadInteger(s, "KeyArrowStepSize", static_cast<int32_t>(KeyArrowStepSize));
    KeyArrowPageSize = ini.ReadInteger(s, "KeyArrowPageSize", static_cast<int32_t>(KeyArrowPageSize));
    OffsetX = ini.ReadInteger(s, "OffsetX", OffsetX);
    OffsetY = ini.ReadInteger(s, "OffsetY", OffsetY);
    Orientation = static_cast<uint8_t>(ini.ReadInteger(s, "Orientation", Orientation));
    OrientationLabels = static_cast<uint8_t>(ini.ReadInteger(s, "OrientationLabels", OrientationLabels));
    PointerHeight = static_cast<int16_t>(ini.ReadInteger(s, "PointerHeight", PointerHeight));
    PointerIndicatorActiveColor = ini.ReadInteger(s, "PointerIndicatorActiveColor", PointerIndicatorActiveColor);
    PointerIndicatorInactiveColor = ini.ReadInteger(s, "PointerIndicatorInactiveColor", PointerIndicatorInactiveColor);
    PointerStyle = static_cast<uint8_t>(ini.ReadInteger(s, "PointerStyle", PointerStyle));
    PointerWidth = static_cast<int16_t>(ini.ReadInteger(s, "PointerWidth", PointerWidth));
    ShowFocusRect = ini.ReadBool(s, "ShowFocusRect", ShowFocusRect);
    TrackColor = ini.ReadInteger(s, "TrackColor", TrackColor);
    TrackStyle = static_cast<uint8_t>(ini.ReadInteger(s, "TrackStyle", TrackStyle));
    TrackWidth = static_cast<int16_t>(ini.ReadInteger(s, "TrackWidth", TrackWidth));
    Transparent = ini.ReadBool(s, "Transparent", Transparent);
    GliphTransparent = ini.ReadBool(s, "GliphTransparent", GliphTransparent);
    DisabledCondition = ini.ReadString(s, "DisabledCondition", DisabledCondition);
    PointerColor = ini.ReadInteger(s, "PointerColor", PointerColor);
    PointerHightLightColor = ini.ReadInteger(s, "PointerHightLightColor", PointerHightLightColor);
    PositionIndicatorBevelStyle =
        static_cast<uint8_t>(ini.ReadInteger(s, "PositionIndicatorBevelStyle", PositionIndicatorBevelStyle));
    PositionInActiveIndicatorColor =
        ini.ReadInteger(s, "PositionInActiveIndicatorColor", PositionInActiveIndicatorColor);
    PositionActiveIndicatorColor = ini.ReadInteger(s, "PositionActiveIndicatorColor", PositionActiveIndicatorColor);
    PositionIndicatorMargine = ini.ReadInteger(s, "PositionIndicatorMargine", PositionIndicatorMargine);
    PositionIndicatorSize = static_cast<int16_t>(ini.ReadInteger(s, "PositionIndicatorSize", PositionIndicatorSize));
    PositionIndicatorStyle = static_cast<uint8_t>(ini.ReadInteger(s, "PositionIndicatorStyle", PositionIndicatorStyle));
    PositionLabelMargine = ini.ReadInteger(s, "PositionLabelMargine", PositionLabelMargine);
    PositionLabels = ini.ReadString(s, "PositionLabels", PositionLabels);
    ShowPositionIndicator = ini.ReadBool(s, "ShowPositionIndicator", ShowPositionIndicator);
    ShowPositionLabels = ini.ReadBool(s, "ShowPositionLabels", ShowPositionLabels);
    BackGroundPicture = SliderFamily::ReadPicture(ini, s, "BackGroundPicture");
    PointerBitmap = SliderFamily::ReadPicture(ini, s, "PointerBitmap");
    SliderFamily::ReadFont(ini, s, "PositionLabelActiveFont", PositionLabelActiveFont);
    SliderFamily::ReadFont(ini, s, "PositionLabelInfctiveFont", PositionLabelInfctiveFont);
    SliderFamily::ReadStates(ini, s, "BkGndStateList", BkGndStateList);
    return true;
}

TSwitchSliderElement::TSwitchSliderElement(QWidget* owner, const Element::TElementCreateInfo& info)
    : TPositionElement(owner, info)
{
    FSwitch = new TSwitchSliderControl(owner);
    Construct(FSwitch, false);
    ApplyProperties();
}

TSwitchSliderElement::TSwitchSliderElement(QWidget* owner, const Element::TElementCreateInfo& info,
                                           const Element::TRect& r, const Element::TPoint& a, const Element::TPoint& b)
    : TPositionElement(owner, info, r, a, b)
{
    FSwitch = new TSwitchSliderControl(owner);
    Construct(FSwitch, true);
    ApplyProperties();
}

double TSwitchSliderElement::ValueToPosition(float value) const
{
    // Halves go to the even neighbour.
    double p = std::isfinite(value) ? std::nearbyint(static_cast<double>(value)) : 0;
    const int32_t n = FSwitch ? FSwitch->PositionCount() : 0;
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
    TSwitchSliderControl& c = *FSwitch;
    c.SetBackGroundColor(p.BackGroundColor);
    c.SetBackGroundStretch(p.StretchBackGround);
    c.SetBorderStyle(static_cast<PositionCtrl::TBorderStyle>(p.BorderStyle <= 2 ? p.BorderStyle : 0));
    c.SetKeyArrowStepSize(p.KeyArrowStepSize);
    c.SetKeyPageStepSize(p.KeyArrowPageSize);
    c.SetOffsets(p.OffsetX, p.OffsetY);
    c.SetShowFocusRect(p.ShowFocusRect);
    // A labels text the switch refuses (256 characters or more) leaves its labels as they were.
    c.SetPositionLabels(p.PositionLabels);
    ZVKSwitchSlider::TSwitchSliderLook look;
    look.Orientation = p.Orientation;
    look.OrientationLabels = p.OrientationLabels;
    look.AutoCenter = p.AutoCenter;
    look.EndsMargin = p.EndsMargine;
    look.PointerStyle = p.PointerStyle;
    look.PointerWidth = p.PointerWidth;
    look.PointerHeight = p.PointerHeight;
    look.PointerColor = p.PointerColor;
    look.PointerHighLightColor = p.PointerHightLightColor;
    look.PointerIndicatorActiveColor = p.PointerIndicatorActiveColor;
    look.PointerIndicatorInactiveColor = p.PointerIndicatorInactiveColor;
    look.PointerBitmap = p.PointerBitmap;
    look.TrackStyle = p.TrackStyle;
    look.TrackColor = p.TrackColor;
    look.TrackWidth = p.TrackWidth;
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
    c.SetLook(look);
}

bool TSwitchSliderElement::EditProperties(QWidget* owner)
{
    if (!PSwitchSlider::ExecuteSwitchSliderDialog(owner, FProperties, FTags))
        return false;
    ApplyProperties();
    ReleaseSnapshot();
    return true;
}

}  // namespace OSwitchSlider
