/*
 * Stores a knob's property set as ini keys and carries it over to the knob control. One template,
 * Keys, names the stored fields for both directions: SaveToIni runs it with a writer and
 * LoadFromIni with a reader. ApplyControlLook then copies the set into the control's look. A new
 * property therefore needs a line in Keys and, if it shows on the control, one in
 * ApplyControlLook.
 */
#include "scheme/controls/OKnob.h"

#include "scheme/controls/PKnob.h"

namespace OKnob {

namespace {

// The keys in the order the set stores them.
template <class TSet, class TKeys>
void Keys(TSet& p, TKeys& k)
{
    // The strings are the stored names, so their spelling must stay as it is or saved sets lose
    // those values. A name may differ from its field: KnobRange holds RangeMode.
    k.Integer("BackGroundColor", p.BackGroundColor);
    k.Integer("GliphNums", p.GliphNums);
    k.Bool("StretchBackGround", p.StretchBackGround);
    k.QuotedText("Hint", p.Hint);
    k.Float("KeyArrowStepSize", p.KeyArrowStepSize);
    k.Float("KeyArrowPageSize", p.KeyArrowPageSize);
    k.Float("MouseWheelStepSize", p.MouseWheelStepSize);
    k.Integer("OffsetX", p.OffsetX);
    k.Integer("OffsetY", p.OffsetY);
    k.Byte("PrecisionStyle", p.PrecisionStyle);
    k.Bool("ShowFocusRect", p.ShowFocusRect);
    SliderFamily::ScaleKeys(p, k, false);
    k.Bool("Transparent", p.Transparent);
    k.Bool("GliphTransparent", p.GliphTransparent);
    k.Byte("KnobRange", p.RangeMode);
    k.QuotedText("DisabledCondition", p.DisabledCondition);
    k.Integer("IndicatorActiveColor", p.IndicatorActiveColor);
    k.Integer("IndicatorInActiveColor", p.IndicatorInActiveColor);
    k.Integer("IndicatorMargin", p.IndicatorMargin);
    k.Integer("IndicatorSize", p.IndicatorSize);
    k.Byte("IndicatorStyle", p.IndicatorStyle);
    k.Bool("LineToCenter", p.LineToCenter);
    k.Short("LineToCenterWidth", p.LineToCenterWidth);
    k.Short("KnobEdgeWidth", p.KnobEdgeWidth);
    k.Short("KnobRadius", p.KnobRadius);
    k.Byte("KnobStyle", p.KnobStyle);
    k.Bool("ShowKnob", p.ShowKnob);
    k.Integer("PositionDisplayPrecision", p.PositionDisplayPrecision);
    k.QuotedText("PositionDisplayUnits", p.PositionDisplayUnits);
    k.Integer("PositionMarginX", p.PositionMarginX);
    k.Integer("PositionMarginY", p.PositionMarginY);
    k.Bool("ShowPositionDisplay", p.ShowPositionDisplay);
    k.Integer("TickLabelDevider", p.TickLabelDevider);
    k.Integer("RotationMaxDegrees", p.RotationMaxDegrees);
    k.Integer("RotationStartDegrees", p.RotationStartDegrees);
    k.Bool("UseKeyboard", p.UseKeyboard);
    k.QuotedFont("PositionDisplayFont", p.PositionDisplayFont);
    k.QuotedFont("TickLabelFont", p.TickLabelFont);
    k.Picture("BackGroundPicture", p.BackGroundPicture);
    k.States("BkGndStateList", p.BkGndStateList);
}

}  // namespace

void TKnobProperty::SetDefaults()
{
    SetCommonDefaults();
    // Assigning through the base reference resets the TKnobValues part alone, to the defaults of a
    // newly built one.
    static_cast<TKnobValues&>(*this) = TKnobValues{};
}

bool TKnobProperty::SaveToIni(IniText::TIniText& ini) const
{
    // Here *this is const, so Keys is instantiated with a const set and the writer cannot change
    // it.
    return SliderFamily::WriteKeys(ini, kSection, [this](SliderFamily::TKeyWriter& k) { Keys(*this, k); });
}

bool TKnobProperty::LoadFromIni(const IniText::TIniText& ini)
{
    // Defaults go in before reading, so a field the reader leaves alone holds its default and not
    // a value from an earlier load.
    SetDefaults();
    SliderFamily::TKeyReader k(ini, kSection);
    Keys(*this, k);
    return true;
}

TKnobElement::TKnobElement(QWidget* owner, const Element::TElementCreateInfo& info) : TPositionElementOf(owner, info)
{
    // Virtual calls made while the base is being constructed do not reach this class, so the
    // properties are applied from this body.
    ApplyProperties();
}

TKnobElement::TKnobElement(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                           const Element::TPoint& a, const Element::TPoint& b)
    : TPositionElementOf(owner, info, r, a, b)
{
    ApplyProperties();
}

void TKnobElement::ApplyControlLook()
{
    const TKnobProperty& p = FProperties;
    // The control must exist by now, as the pointer is used without a test.
    TKnobControl& c = *FTypedControl;
    // Set before ApplyCommonSettings, so whatever that call decides about transparency has the
    // last word.
    c.SetTransparent(false);
    ApplyCommonSettings();
    c.SetMouseWheelStepSize(p.MouseWheelStepSize);
    c.SetUseKeyboard(p.UseKeyboard);
    // Built from a fresh look and handed over in one call; a look field not copied here keeps its
    // own default.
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
    look.Scale = p.ScaleLook();
    c.SetLook(look);
}

bool TKnobElement::ExecuteDialog(QWidget* owner)
{
    // The dialog's answer goes back as it is; nothing is applied to the control here.
    return PKnob::ExecuteKnobDialog(owner, FProperties, FTags);
}

}  // namespace OKnob
