// The demo scheme's operator controls, in a strip below the scheme: a slider on the level
// setpoint, a MAN/AUTO switch slider on the pump's mode, a knob on the pump's speed
// setpoint and a check button that opens and closes the valve. Moving them in the scheme
// window writes the tags.
#include "demo/tools/DemoSliders.h"

#include <algorithm>
#include <string>

#include "platform/text/FixedText.h"
#include "scheme/controls/OKnob.h"
#include "scheme/controls/OSlider.h"
#include "scheme/controls/OSpeedButton.h"
#include "scheme/controls/OSwitchSlider.h"
#include "scheme/writer/SchemeWriter.h"

namespace {

// Also the BackGroundColor of the slider, the switch and the knob, so that they blend into the
// strip. main fills the scheme's first background with the same value as a literal; change both,
// or a seam shows.
constexpr Canvas::TColor kStripColour = 0xE0E0E0;

// Creation info for all four controls: the defaults except Design, which is 1. The text labels in
// DemoTagTools.cpp are built from an untouched default instead.
Element::TElementCreateInfo Designer()
{
    Element::TElementCreateInfo info;
    info.Design = 1;
    return info;
}

// The strip's captions and a frame line on the background, which grows down for it.
void DrawStrip(SchemeWriter::TSchemeWriter& writer)
{
    // The width stays and the height becomes at least 480: an 800 by 320 background turns into 800
    // by 480, while one already taller keeps its height, so nothing drawn earlier is cut off.
    Bitmap::TBitmap taller(writer.Background.Width(), std::max(writer.Background.Height(), 480));
    Canvas::TCanvas& c = taller.Canvas();
    c.Brush.Color = kStripColour;
    // The fill covers the whole new bitmap, so it must come before the old picture is copied to
    // the top left corner; in the other order it would paint over the scheme.
    c.FillRect(Canvas::Rect(0, 0, taller.Width(), taller.Height()));
    c.Draw(0, 0, writer.Background.Image());
    // With the brush clear the captions are drawn as bare text, with no filled box behind them.
    c.Brush.Style = Canvas::TBrushStyle::Clear;
    c.Font.Color = 0x000000;
    c.TextOut(20, 310, "Уставка уровня (Setpoint)");
    c.TextOut(260, 310, "Режим насоса (PumpMode)");
    c.TextOut(430, 310, "Уставка скорости (SpeedSetpoint)");
    c.TextOut(645, 310, "Клапан (ValveOpen)");
    writer.Background = taller;
}

// The properties are set through a reference into the element itself, so nothing has to be copied
// back. ApplyProperties follows the last of them and the tag, and only then does the writer get
// the element; the other three controls keep the same order.
void AddSetpointSlider(SchemeWriter::TSchemeWriter& writer)
{
    const Canvas::TRect r = Canvas::Rect(20, 330, 240, 400);
    OSlider::TSliderElement slider(nullptr, Designer(), r, {r.Left, r.Top}, {r.Right, r.Bottom});
    OSlider::TSliderProperty& p = slider.SliderProperties();
    p.Orientation = 1;
    p.PointerStyle = 1;
    p.PointerWidth = 20;
    p.PointerHeight = 12;
    p.TrackStyle = 2;
    p.TrackWidth = 5;
    p.TickMajorCount = 5;
    p.TickMinorCount = 4;
    p.TickMajorColor = 0x000000;
    p.TickLabelFont.Name = "Arial";
    p.TickLabelFont.Color = 0x000000;
    p.BackGroundColor = kStripColour;
    p.KeyArrowPageSize = 10;
    p.Hint = "Уставка уровня, %";
    slider.Tags().AddByName("Setpoint");
    slider.ApplyProperties();
    writer.AddElement(OSlider::kTypeCode, slider);
}

void AddModeSwitch(SchemeWriter::TSchemeWriter& writer)
{
    const Canvas::TRect r = Canvas::Rect(260, 330, 400, 400);
    OSwitchSlider::TSwitchSliderElement sw(nullptr, Designer(), r, {r.Left, r.Top}, {r.Right, r.Bottom});
    OSwitchSlider::TSwitchSliderProperty& p = sw.SwitchProperties();
    // The comma parts the labels of the two positions, MAN first.
    p.PositionLabels = "MAN,AUTO";
    p.Orientation = 1;
    p.EndsMargine = 24;
    p.PointerWidth = 20;
    p.PointerHeight = 16;
    p.PositionIndicatorSize = 3;
    p.PositionActiveIndicatorColor = 0x00C000;
    p.PositionInActiveIndicatorColor = 0x808080;
    p.PositionLabelActiveFont.Name = "Arial";
    p.PositionLabelActiveFont.Style = Canvas::fsBold;
    p.PositionLabelActiveFont.Color = 0x000000;
    p.PositionLabelInfctiveFont.Name = "Arial";
    p.PositionLabelInfctiveFont.Color = 0x404040;
    p.BackGroundColor = kStripColour;
    p.Hint = "Ручной или автоматический режим насоса";
    sw.Tags().AddByName("PumpMode");
    sw.ApplyProperties();
    writer.AddElement(OSwitchSlider::kTypeCode, sw);
}

void AddSpeedKnob(SchemeWriter::TSchemeWriter& writer)
{
    // This square ends at y 476, lower than the other controls, and just fits the 480 that
    // DrawStrip guarantees. Moving it down or enlarging it means raising that number too.
    const Canvas::TRect r = Canvas::Rect(440, 326, 590, 476);
    OKnob::TKnobElement knob(nullptr, Designer(), r, {r.Left, r.Top}, {r.Right, r.Bottom});
    OKnob::TKnobProperty& p = knob.KnobProperties();
    p.KnobRadius = 36;
    p.TickMajorCount = 4;
    p.TickMinorCount = 4;
    p.TickMajorLength = 10;
    p.TickMinorLength = 5;
    p.TickLabelMargine = 2;
    p.TickLabelFont.Name = "Arial";
    p.TickLabelFont.Color = 0x000000;
    p.PositionDisplayPrecision = 0;
    p.PositionDisplayUnits = "об/мин";
    p.PositionDisplayFont.Name = "Arial";
    p.PositionDisplayFont.Color = 0x800000;
    p.IndicatorActiveColor = 0x0000C0;
    p.BackGroundColor = kStripColour;
    p.KeyArrowStepSize = 10;
    p.KeyArrowPageSize = 100;
    p.MouseWheelStepSize = 50;
    p.Hint = "Уставка скорости насоса, об/мин";
    knob.Tags().AddByName("SpeedSetpoint");
    knob.ApplyProperties();
    writer.AddElement(OKnob::kTypeCode, knob);
}

void AddValveButton(SchemeWriter::TSchemeWriter& writer)
{
    const Canvas::TRect r = Canvas::Rect(620, 340, 760, 376);
    OSpeedButton::TSpeedButtonElement button(nullptr, Designer(), r, {r.Left, r.Top}, {r.Right, r.Bottom});
    OSpeedButton::TWinBtnPropertyClass& p = button.Properties();
    p.ButtonStyle = OSpeedButton::bsChecked;
    p.Caption = "Клапан";
    p.Alligment = OSpeedButton::alCenter;
    p.Font.Name = "Arial";
    p.Font.SetSize(10);
    p.Font.Style = Canvas::fsBold;
    p.Font.Color = 0x000000;
    p.Color = 0xC0C0C0;
    p.Hint = "Открыть или закрыть клапан";
    p.ShowHint = true;
    for (const auto& [value, text] : {std::pair<float, const char*>{0, "Открыть клапан"}, {1, "Закрыть клапан"}}) {
        // Low and high end are equal, so each row stands for a single value. The text names what a
        // press will do, not the present state: at 0, a closed valve, it offers to open it.
        DLinkLst::TDataToStrItem item{value, value, {}};
        FixedText::WriteShort(item.Text, text);
        p.CaptionList.AddItem(item);
    }
    // Colours are written 0xBBGGRR, so a closed valve gives light orange and an open one light
    // green. The rows meet at 0.5, well away from the 0 and 1 that the button writes.
    p.ColorList.AddEntry(0, 0.5f, 0x80C0FF, 0, 0);
    p.ColorList.AddEntry(0.5f, 1, 0x80FF80, 0, 0);
    // Up writes the low end of the "off" row, down that of the "on" row: 0 and 1.
    p.OnOffStateList.AddEntry({0, 0, 0, 1, {0, 0}});
    // Both ends of this range are 1, so pressing the button down writes exactly 1; with a smaller
    // low end, that smaller number would be written.
    p.OnOffStateList.AddEntry({1, 1, 1, 1, {0, 0}});
    button.Tags().AddByName("ValveOpen");
    button.ApplyProperties();
    writer.AddElement(OSpeedButton::kTypeCode, button);
}

}  // namespace

namespace DemoSliders {

// DrawStrip keeps the width it finds, so call this after the tag table has widened the background
// to 800: the valve button reaches x 760, beyond the 480 that main starts with.
void AddSliders(SchemeWriter::TSchemeWriter& writer)
{
    DrawStrip(writer);
    AddSetpointSlider(writer);
    AddModeSwitch(writer);
    AddSpeedKnob(writer);
    AddValveButton(writer);
}

}  // namespace DemoSliders
