#include "scheme/controls/OKnob.h"

#include "scheme/controls/PKnob.h"
#include "scheme/frame/model/Streamer.h"

namespace OKnob {

using Streamer::QuoteText;
using Streamer::UnquoteText;

void TKnobProperty::SetDefaults()
{
    SetCommonDefaults();
    static_cast<TKnobValues&>(*this) = TKnobValues{};
}

bool TKnobProperty::SaveToIni(IniText::TIniText& ini) const
{
    try {
        const char* s = kSection;
        ini.WriteInteger(s, "BackGroundColor", BackGroundColor);
        ini.WriteInteger(s, "GliphNums", GliphNums);
        ini.WriteBool(s, "StretchBackGround", StretchBackGround);
        ini.WriteString(s, "Hint", QuoteText(Hint));
        ini.WriteFloat(s, "KeyArrowStepSize", KeyArrowStepSize);
        ini.WriteFloat(s, "KeyArrowPageSize", KeyArrowPageSize);
        ini.WriteFloat(s, "MouseWheelStepSize", MouseWheelStepSize);
        ini.WriteInteger(s, "OffsetX", OffsetX);
        ini.WriteInteger(s, "OffsetY", OffsetY);
        ini.WriteInteger(s, "PrecisionStyle", PrecisionStyle);
        ini.WriteBool(s, "ShowFocusRect", ShowFocusRect);
        ini.WriteBool(s, "ShowTickLabel", ShowTickLabel);
        ini.WriteBool(s, "ShowTickMajor", ShowTickMajor);
        ini.WriteBool(s, "ShowTickMinor", ShowTickMinor);
        ini.WriteInteger(s, "TickLabelMargine", TickLabelMargine);
        ini.WriteInteger(s, "TickLabelPrecision", TickLabelPrecision);
        ini.WriteInteger(s, "TickMajorColor", TickMajorColor);
        ini.WriteInteger(s, "TickMajorCount", TickMajorCount);
        ini.WriteInteger(s, "TickMajorLength", TickMajorLength);
        ini.WriteInteger(s, "TickMargine", TickMargine);
        ini.WriteInteger(s, "TickMinorAlignment", TickMinorAlignment);
        ini.WriteInteger(s, "TickMinorColor", TickMinorColor);
        ini.WriteInteger(s, "TickMinorCount", TickMinorCount);
        ini.WriteInteger(s, "TickMinorLength", TickMinorLength);
        ini.WriteBool(s, "Transparent", Transparent);
        ini.WriteBool(s, "GliphTransparent", GliphTransparent);
        ini.WriteInteger(s, "KnobRange", RangeMode);
        ini.WriteString(s, "DisabledCondition", QuoteText(DisabledCondition));
        ini.WriteInteger(s, "IndicatorActiveColor", IndicatorActiveColor);
        ini.WriteInteger(s, "IndicatorInActiveColor", IndicatorInActiveColor);
        ini.WriteInteger(s, "IndicatorMargin", IndicatorMargin);
        ini.WriteInteger(s, "IndicatorSize", IndicatorSize);
        ini.WriteInteger(s, "IndicatorStyle", IndicatorStyle);
        ini.WriteBool(s, "LineToCenter", LineToCenter);
        ini.WriteInteger(s, "LineToCenterWidth", LineToCenterWidth);
        ini.WriteInteger(s, "KnobEdgeWidth", KnobEdgeWidth);
        ini.WriteInteger(s, "KnobRadius", KnobRadius);
        ini.WriteInteger(s, "KnobStyle", KnobStyle);
        ini.WriteBool(s, "ShowKnob", ShowKnob);
        ini.WriteInteger(s, "PositionDisplayPrecision", PositionDisplayPrecision);
        ini.WriteString(s, "PositionDisplayUnits", QuoteText(PositionDisplayUnits));
        ini.WriteInteger(s, "PositionMarginX", PositionMarginX);
        ini.WriteInteger(s, "PositionMarginY", PositionMarginY);
        ini.WriteBool(s, "ShowPositionDisplay", ShowPositionDisplay);
        ini.WriteInteger(s, "TickLabelDevider", TickLabelDevider);
        ini.WriteInteger(s, "RotationMaxDegrees", RotationMaxDegrees);
        ini.WriteInteger(s, "RotationStartDegrees", RotationStartDegrees);
        ini.WriteBool(s, "UseKeyboard", UseKeyboard);
        ini.WriteString(s, "PositionDisplayFont", QuoteText(Streamer::FontToText(PositionDisplayFont)));
        ini.WriteString(s, "TickLabelFont", QuoteText(Streamer::FontToText(TickLabelFont)));
        SliderFamily::WritePicture(ini, s, "BackGroundPicture", BackGroundPicture);
        SliderFamily::WriteStates(ini, s, "BkGndStateList", BkGndStateList);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TKnobProperty::LoadFromIni(const IniText::TIniText& ini)
{
    SetDefaults();
    const char* s = kSection;
    BackGroundColor = ini.ReadInteger(s, "BackGroundColor", BackGroundColor);
    GliphNums = ini.ReadInteger(s, "GliphNums", GliphNums);
    StretchBackGround = ini.ReadBool(s, "StretchBackGround", StretchBackGround);
    Hint = UnquoteText(ini.ReadString(s, "Hint", Hint));
    KeyArrowStepSize = ini.ReadFloat(s, "KeyArrowStepSize", KeyArrowStepSize);
    KeyArrowPageSize = ini.ReadFloat(s, "KeyArrowPageSize", KeyArrowPageSize);
    MouseWheelStepSize = ini.ReadFloat(s, "MouseWheelStepSize", MouseWheelStepSize);
    OffsetX = ini.ReadInteger(s, "OffsetX", OffsetX);
    OffsetY = ini.ReadInteger(s, "OffsetY", OffsetY);
    PrecisionStyle = static_cast<uint8_t>(ini.ReadInteger(s, "PrecisionStyle", PrecisionStyle));
    ShowFocusRect = ini.ReadBool(s, "ShowFocusRect", ShowFocusRect);
    ShowTickLabel = ini.ReadBool(s, "ShowTickLabel", ShowTickLabel);
    ShowTickMajor = ini.ReadBool(s, "ShowTickMajor", ShowTickMajor);
    ShowTickMinor = ini.ReadBool(s, "ShowTickMinor", ShowTickMinor);
    TickLabelMargine = ini.ReadInteger(s, "TickLabelMargine", TickLabelMargine);
    TickLabelPrecision = static_cast<int16_t>(ini.ReadInteger(s, "TickLabelPrecision", TickLabelPrecision));
    TickMajorColor = ini.ReadInteger(s, "TickMajorColor", TickMajorColor);
    TickMajorCount = ini.ReadInteger(s, "TickMajorCount", TickMajorCount);
    TickMajorLength = ini.ReadInteger(s, "TickMajorLength", TickMajorLength);
    TickMargine = ini.ReadInteger(s, "TickMargine", TickMargine);
    TickMinorAlignment = static_cast<uint8_t>(ini.ReadInteger(s, "TickMinorAlignment", TickMinorAlignment));
    TickMinorColor = ini.ReadInteger(s, "TickMinorColor", TickMinorColor);
    TickMinorCount = static_cast<int16_t>(ini.ReadInteger(s, "TickMinorCount", TickMinorCount));
    TickMinorLength = static_cast<int16_t>(ini.ReadInteger(s, "TickMinorLength", TickMinorLength));
    Transparent = ini.ReadBool(s, "Transparent", Transparent);
    GliphTransparent = ini.ReadBool(s, "GliphTransparent", GliphTransparent);
    RangeMode = static_cast<uint8_t>(ini.ReadInteger(s, "KnobRange", RangeMode));
    DisabledCondition = UnquoteText(ini.ReadString(s, "DisabledCondition", DisabledCondition));
    IndicatorActiveColor = ini.ReadInteger(s, "IndicatorActiveColor", IndicatorActiveColor);
    IndicatorInActiveColor = ini.ReadInteger(s, "IndicatorInActiveColor", IndicatorInActiveColor);
    IndicatorMargin = ini.ReadInteger(s, "IndicatorMargin", IndicatorMargin);
    IndicatorSize = ini.ReadInteger(s, "IndicatorSize", IndicatorSize);
    IndicatorStyle = static_cast<uint8_t>(ini.ReadInteger(s, "IndicatorStyle", IndicatorStyle));
    LineToCenter = ini.ReadBool(s, "LineToCenter", LineToCenter);
    LineToCenterWidth = static_cast<int16_t>(ini.ReadInteger(s, "LineToCenterWidth", LineToCenterWidth));
    KnobEdgeWidth = static_cast<int16_t>(ini.ReadInteger(s, "KnobEdgeWidth", KnobEdgeWidth));
    KnobRadius = static_cast<int16_t>(ini.ReadInteger(s, "KnobRadius", KnobRadius));
    KnobStyle = static_cast<uint8_t>(ini.ReadInteger(s, "KnobStyle", KnobStyle));
    ShowKnob = ini.ReadBool(s, "ShowKnob", ShowKnob);
    PositionDisplayPrecision = ini.ReadInteger(s, "PositionDisplayPrecision", PositionDisplayPrecision);
    PositionDisplayUnits = UnquoteText(ini.ReadString(s, "PositionDisplayUnits", PositionDisplayUnits));
    PositionMarginX = ini.ReadInteger(s, "PositionMarginX", PositionMarginX);
    PositionMarginY = ini.ReadInteger(s, "PositionMarginY", PositionMarginY);
    ShowPositionDisplay = ini.ReadBool(s, "ShowPositionDisplay", ShowPositionDisplay);
    TickLabelDevider = ini.ReadInteger(s, "TickLabelDevider", TickLabelDevider);
    RotationMaxDegrees = ini.ReadInteger(s, "RotationMaxDegrees", RotationMaxDegrees);
    RotationStartDegrees = ini.ReadInteger(s, "RotationStartDegrees", RotationStartDegrees);
    UseKeyboard = ini.ReadBool(s, "UseKeyboard", UseKeyboard);
    SliderFamily::ReadFont(ini, s, "PositionDisplayFont", PositionDisplayFont, true);
    SliderFamily::ReadFont(ini, s, "TickLabelFont", TickLabelFont, true);
    BackGroundPicture = SliderFamily::ReadPicture(ini, s, "BackGroundPicture");
    SliderFamily::ReadStates(ini, s, "BkGndStateList", BkGndStateList);
    return true;
}

TKnobElement::TKnobElement(QWidget* owner, const Element::TElementCreateInfo& info) : TPositionElement(owner, info)
{
    FKnob = new TKnobControl(owner);
    Construct(FKnob, false);
    ApplyProperties();
}

TKnobElement::TKnobElement(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                           const Element::TPoint& a, const Element::TPoint& b)
    : TPositionElement(owner, info, r, a, b)
{
    FKnob = new TKnobControl(owner);
    Construct(FKnob, true);
    ApplyProperties();
}

void TKnobElement::ApplyControlLook()
{
    const TKnobProperty& p = FProperties;
    TKnobControl& c = *FKnob;
    c.SetTransparent(false);
    c.SetBackGroundColor(p.BackGroundColor);
    c.SetBackGroundStretch(p.StretchBackGround);
    c.SetKeyArrowStepSize(p.KeyArrowStepSize);
    c.SetKeyPageStepSize(p.KeyArrowPageSize);
    c.SetMouseWheelStepSize(p.MouseWheelStepSize);
    c.SetOffsets(p.OffsetX, p.OffsetY);
    c.SetShowFocusRect(p.ShowFocusRect);
    c.SetUseKeyboard(p.UseKeyboard);
    KnobRegulator::TKnobLook look;
    look.KnobRadius = p.KnobRadius;
    look.KnobStyle = p.KnobStyle;
    look.KnobEdgeWidth = p.KnobEdgeWidth;
    look.ShowKnob = p.ShowKnob;
    look.IndicatorStyle = p.IndicatorStyle;
    look.IndicatorActiveColor = p.IndicatorActiveColor;
    look.IndicatorInactiveColor = p.IndicatorInActiveColor;
    look.IndicatorMargin = p.IndicatorMargin;
    look.IndicatorSize = p.IndicatorSize;
    look.LineToCenter = p.LineToCenter;
    look.LineToCenterWidth = p.LineToCenterWidth;
    look.RotationStartDegrees = p.RotationStartDegrees;
    look.RotationMaxDegrees = p.RotationMaxDegrees;
    look.TickLabelsDivider = p.TickLabelDevider;
    look.ShowPositionDisplay = p.ShowPositionDisplay;
    look.PositionDisplayPrecision = p.PositionDisplayPrecision;
    look.PositionDisplayUnits = p.PositionDisplayUnits;
    look.PositionDisplayFont = p.PositionDisplayFont;
    look.PositionMarginX = p.PositionMarginX;
    look.PositionMarginY = p.PositionMarginY;
    PositionCtrl::TScaleLook& s = look.Scale;
    s.ShowTicksMajor = p.ShowTickMajor;
    s.ShowTicksMinor = p.ShowTickMinor;
    s.ShowTickLabels = p.ShowTickLabel;
    s.TickMajorCount = p.TickMajorCount;
    s.TickMajorLength = p.TickMajorLength;
    s.TickMajorColor = p.TickMajorColor;
    s.TickMinorCount = p.TickMinorCount;
    s.TickMinorLength = p.TickMinorLength;
    s.TickMinorColor = p.TickMinorColor;
    s.TickMinorAlignment = p.TickMinorAlignment;
    s.TickMargin = p.TickMargine;
    s.TickLabelMargin = p.TickLabelMargine;
    s.TickLabelPrecision = p.TickLabelPrecision;
    s.PrecisionStyle = p.PrecisionStyle;
    s.TickLabelFont = p.TickLabelFont;
    c.SetLook(look);
}

bool TKnobElement::EditProperties(QWidget* owner)
{
    if (!PKnob::ExecuteKnobDialog(owner, FProperties, FTags))
        return false;
    ApplyProperties();
    ReleaseSnapshot();
    return true;
}

}  // namespace OKnob
