#include "scheme/controls/OSlider.h"

#include "scheme/controls/PSlider.h"
#include "scheme/frame/model/Streamer.h"

namespace OSlider {

void TSliderProperty::SetDefaults()
{
    SetCommonDefaults();
    static_cast<TSliderValues&>(*this) = TSliderValues{};
    StretchBackGround = false;
    GliphNums = 0;
}

bool TSliderProperty::SaveToIni(IniText::TIniText& ini) const
{
    try {
        const char* s = kSection;
        ini.WriteBool(s, "AutoCenter", AutoCenter);
        ini.WriteInteger(s, "BackGroundColor", BackGroundColor);
        ini.WriteBool(s, "StretchBackGround", StretchBackGround);
        ini.WriteInteger(s, "GliphNums", GliphNums);
        ini.WriteInteger(s, "BorderStyle", BorderStyle);
        ini.WriteInteger(s, "EndsMargine", EndsMargine);
        ini.WriteString(s, "Hint", Hint);
        ini.WriteFloat(s, "KeyArrowStepSize", KeyArrowStepSize);
        ini.WriteFloat(s, "KeyArrowPageSize", KeyArrowPageSize);
        ini.WriteFloat(s, "MouseWheelStepSize", MouseWheelStepSize);
        ini.WriteInteger(s, "OffsetX", OffsetX);
        ini.WriteInteger(s, "OffsetY", OffsetY);
        ini.WriteInteger(s, "Orientation", Orientation);
        ini.WriteInteger(s, "OrientationTickMarks", OrientationTickMarks);
        ini.WriteInteger(s, "PointerHeight", PointerHeight);
        ini.WriteInteger(s, "PointerIndicatorActiveColor", PointerIndicatorActiveColor);
        ini.WriteInteger(s, "PointerIndicatorInactiveColor", PointerIndicatorInactiveColor);
        ini.WriteInteger(s, "PointerStyle", PointerStyle);
        ini.WriteInteger(s, "PointerWidth", PointerWidth);
        ini.WriteInteger(s, "PrecisionStyle", PrecisionStyle);
        ini.WriteBool(s, "ReverceScale", ReverceScale);
        ini.WriteBool(s, "ShowFocusRect", ShowFocusRect);
        ini.WriteBool(s, "ShowTickLabel", ShowTickLabel);
        ini.WriteBool(s, "ShowTickMajor", ShowTickMajor);
        ini.WriteBool(s, "ShowTickMinor", ShowTickMinor);
        ini.WriteInteger(s, "TickLabelMargine", TickLabelMargine);
        ini.WriteInteger(s, "TickLabelPrecision", TickLabelPrecision);
        ini.WriteInteger(s, "TickMajorColor", TickMajorColor);
        ini.WriteInteger(s, "TickMajorCount", TickMajorCount);
        ini.WriteInteger(s, "TickMajorLength", TickMajorLength);
        ini.WriteInteger(s, "TickMajorStyle", TickMajorStyle);
        ini.WriteInteger(s, "TickMargine", TickMargine);
        ini.WriteInteger(s, "TickMinorAlignment", TickMinorAlignment);
        ini.WriteInteger(s, "TickMinorColor", TickMinorColor);
        ini.WriteInteger(s, "TickMinorCount", TickMinorCount);
        ini.WriteInteger(s, "TickMinorLength", TickMinorLength);
        ini.WriteInteger(s, "TickMinorStyle", TickMinorStyle);
        ini.WriteInteger(s, "TrackColor", TrackColor);
        ini.WriteInteger(s, "TrackStyle", TrackStyle);
        ini.WriteInteger(s, "TrackWidth", TrackWidth);
        ini.WriteBool(s, "Transparent", Transparent);
        ini.WriteBool(s, "GliphTransparent", GliphTransparent);
        ini.WriteInteger(s, "SliderRange", RangeMode);
        ini.WriteString(s, "DisabledCondition", DisabledCondition);
        ini.WriteString(s, "TickLabelFont", Streamer::FontToText(TickLabelFont));
        SliderFamily::WritePicture(ini, s, "BackGroundPicture", BackGroundPicture);
        SliderFamily::WritePicture(ini, s, "PointerBitmap", PointerBitmap);
        SliderFamily::WriteStates(ini, s, "BkGndStateList", BkGndStateList);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TSliderProperty::LoadFromIni(const IniText::TIniText& ini)
{
    SetDefaults();
    const char* s = kSection;
    AutoCenter = ini.ReadBool(s, "AutoCenter", AutoCenter);
    BackGroundColor = ini.ReadInteger(s, "BackGroundColor", BackGroundColor);
    StretchBackGround = ini.ReadBool(s, "StretchBackGround", StretchBackGround);
    GliphNums = ini.ReadInteger(s, "GliphNums", GliphNums);
    BorderStyle = static_cast<uint8_t>(ini.ReadInteger(s, "BorderStyle", BorderStyle));
    EndsMargine = ini.ReadInteger(s, "EndsMargine", EndsMargine);
    Hint = ini.ReadString(s, "Hint", Hint);
    KeyArrowStepSize = ini.ReadFloat(s, "KeyArrowStepSize", KeyArrowStepSize);
    KeyArrowPageSize = ini.ReadFloat(s, "KeyArrowPageSize", KeyArrowPageSize);
    MouseWheelStepSize = ini.ReadFloat(s, "MouseWheelStepSize", MouseWheelStepSize);
    OffsetX = ini.ReadInteger(s, "OffsetX", OffsetX);
    OffsetY = ini.ReadInteger(s, "OffsetY", OffsetY);
    Orientation = static_cast<uint8_t>(ini.ReadInteger(s, "Orientation", Orientation));
    OrientationTickMarks = static_cast<uint8_t>(ini.ReadInteger(s, "OrientationTickMarks", OrientationTickMarks));
    PointerHeight = static_cast<int16_t>(ini.ReadInteger(s, "PointerHeight", PointerHeight));
    PointerIndicatorActiveColor = ini.ReadInteger(s, "PointerIndicatorActiveColor", PointerIndicatorActiveColor);
    PointerIndicatorInactiveColor = ini.ReadInteger(s, "PointerIndicatorInactiveColor", PointerIndicatorInactiveColor);
    PointerStyle = static_cast<uint8_t>(ini.ReadInteger(s, "PointerStyle", PointerStyle));
    PointerWidth = static_cast<int16_t>(ini.ReadInteger(s, "PointerWidth", PointerWidth));
    PrecisionStyle = static_cast<uint8_t>(ini.ReadInteger(s, "PrecisionStyle", PrecisionStyle));
    ReverceScale = ini.ReadBool(s, "ReverceScale", ReverceScale);
    ShowFocusRect = ini.ReadBool(s, "ShowFocusRect", ShowFocusRect);
    ShowTickLabel = ini.ReadBool(s, "ShowTickLabel", ShowTickLabel);
    ShowTickMajor = ini.ReadBool(s, "ShowTickMajor", ShowTickMajor);
    ShowTickMinor = ini.ReadBool(s, "ShowTickMinor", ShowTickMinor);
    TickLabelMargine = ini.ReadInteger(s, "TickLabelMargine", TickLabelMargine);
    TickLabelPrecision = static_cast<int16_t>(ini.ReadInteger(s, "TickLabelPrecision", TickLabelPrecision));
    TickMajorColor = ini.ReadInteger(s, "TickMajorColor", TickMajorColor);
    TickMajorCount = ini.ReadInteger(s, "TickMajorCount", TickMajorCount);
    TickMajorLength = ini.ReadInteger(s, "TickMajorLength", TickMajorLength);
    TickMajorStyle = static_cast<uint8_t>(ini.ReadInteger(s, "TickMajorStyle", TickMajorStyle));
    TickMargine = ini.ReadInteger(s, "TickMargine", TickMargine);
    TickMinorAlignment = static_cast<uint8_t>(ini.ReadInteger(s, "TickMinorAlignment", TickMinorAlignment));
    TickMinorColor = ini.ReadInteger(s, "TickMinorColor", TickMinorColor);
    TickMinorCount = static_cast<int16_t>(ini.ReadInteger(s, "TickMinorCount", TickMinorCount));
    TickMinorLength = static_cast<int16_t>(ini.ReadInteger(s, "TickMinorLength", TickMinorLength));
    TickMinorStyle = static_cast<uint8_t>(ini.ReadInteger(s, "TickMinorStyle", TickMinorStyle));
    TrackColor = ini.ReadInteger(s, "TrackColor", TrackColor);
    TrackStyle = static_cast<uint8_t>(ini.ReadInteger(s, "TrackStyle", TrackStyle));
    TrackWidth = static_cast<int16_t>(ini.ReadInteger(s, "TrackWidth", TrackWidth));
    Transparent = ini.ReadBool(s, "Transparent", Transparent);
    GliphTransparent = ini.ReadBool(s, "GliphTransparent", GliphTransparent);
    RangeMode = static_cast<uint8_t>(ini.ReadInteger(s, "SliderRange", RangeMode));
    DisabledCondition = ini.ReadString(s, "DisabledCondition", DisabledCondition);
    SliderFamily::ReadFont(ini, s, "TickLabelFont", TickLabelFont);
    BackGroundPicture = SliderFamily::ReadPicture(ini, s, "BackGroundPicture");
    PointerBitmap = SliderFamily::ReadPicture(ini, s, "PointerBitmap");
    SliderFamily::ReadStates(ini, s, "BkGndStateList", BkGndStateList);
    return true;
}

TSliderElement::TSliderElement(QWidget* owner, const Element::TElementCreateInfo& info) : TPositionElement(owner, info)
{
    FSlider = new TSliderControl(owner);
    Construct(FSlider, false);
    ApplyProperties();
}

TSliderElement::TSliderElement(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                               const Element::TPoint& a, const Element::TPoint& b)
    : TPositionElement(owner, info, r, a, b)
{
    FSlider = new TSliderControl(owner);
    Construct(FSlider, true);
    ApplyProperties();
}

void TSliderElement::ApplyControlLook()
{
    const TSliderProperty& p = FProperties;
    TSliderControl& c = *FSlider;
    c.SetBackGroundColor(p.BackGroundColor);
    c.SetBackGroundStretch(p.StretchBackGround);
    c.SetBorderStyle(static_cast<PositionCtrl::TBorderStyle>(p.BorderStyle <= 2 ? p.BorderStyle : 0));
    c.SetKeyArrowStepSize(p.KeyArrowStepSize);
    c.SetKeyPageStepSize(p.KeyArrowPageSize);
    c.SetMouseWheelStepSize(p.MouseWheelStepSize);
    c.SetOffsets(p.OffsetX, p.OffsetY);
    c.SetShowFocusRect(p.ShowFocusRect);
    ZVKSlider::TSliderLook look;
    look.Orientation = p.Orientation;
    look.ReverseScale = p.ReverceScale;
    look.OrientationTickMarks = p.OrientationTickMarks;
    look.AutoCenter = p.AutoCenter;
    look.EndsMargin = p.EndsMargine;
    look.PointerStyle = p.PointerStyle;
    look.PointerWidth = p.PointerWidth;
    look.PointerHeight = p.PointerHeight;
    look.PointerIndicatorActiveColor = p.PointerIndicatorActiveColor;
    look.PointerIndicatorInactiveColor = p.PointerIndicatorInactiveColor;
    look.PointerBitmap = p.PointerBitmap;
    look.TrackStyle = p.TrackStyle;
    look.TrackColor = p.TrackColor;
    look.TrackWidth = p.TrackWidth;
    PositionCtrl::TScaleLook& s = look.Scale;
    s.ShowTicksMajor = p.ShowTickMajor;
    s.ShowTicksMinor = p.ShowTickMinor;
    s.ShowTickLabels = p.ShowTickLabel;
    s.TickMajorCount = p.TickMajorCount;
    s.TickMajorLength = p.TickMajorLength;
    s.TickMajorColor = p.TickMajorColor;
    s.TickMajorStyle = p.TickMajorStyle;
    s.TickMinorCount = p.TickMinorCount;
    s.TickMinorLength = p.TickMinorLength;
    s.TickMinorColor = p.TickMinorColor;
    s.TickMinorStyle = p.TickMinorStyle;
    s.TickMinorAlignment = p.TickMinorAlignment;
    s.TickMargin = p.TickMargine;
    s.TickLabelMargin = p.TickLabelMargine;
    s.TickLabelPrecision = p.TickLabelPrecision;
    s.PrecisionStyle = p.PrecisionStyle;
    s.TickLabelFont = p.TickLabelFont;
    c.SetLook(look);
}

bool TSliderElement::EditProperties(QWidget* owner)
{
    if (!PSlider::ExecuteSliderDialog(owner, FProperties, FTags))
        return false;
    ApplyProperties();
    ReleaseSnapshot();
    return true;
}

}  // namespace OSlider
