/*
 * Puts three operator controls and their captions on a patch of 300 x 80 pixels in the scheme's
 * right-hand column. The background is grown over the patch first, then the captions are drawn on
 * it, and then the controls are added to the writer one by one. Each control is built as a local
 * element, set up through its parameters, bound to a tag by name and passed to AddElement last,
 * when its setup is complete. The controls share no state but the writer; they meet only through
 * the project's tags and the PumpStart event.
 */
#include "demo/tools/DemoButtons.h"

#include "scheme/controls/OBtnGroup.h"
#include "scheme/controls/ODrawButton.h"
#include "scheme/controls/ORefPanel.h"
#include "scheme/frame/actions/ActnData.h"

namespace DemoButtons {

namespace {

// Where the controls lie: in the right-hand column, below the alarm manager.
constexpr int32_t kLeft = 810;
// The controls and captions are placed relative to kLeft and kTop, so the patch moves as a whole.
// Its first 20 pixels are left for the upper captions.
constexpr int32_t kTop = 600;
constexpr int32_t kRight = kLeft + 300;

void AddStartButton(SchemeWriter::TSchemeWriter& writer)
{
    const Canvas::TRect r = Canvas::Rect(kLeft, kTop + 20, kLeft + 130, kTop + 48);
    ODrawButton::TDrawButton button(nullptr, Element::TElementCreateInfo{}, r, {r.Left, r.Top}, {r.Right, r.Bottom});
    PDrawButton::TDrawButtonParam& p = button.Params();
    p.Caption = "Пуск насоса";
    p.HintString = "Поднимает событие PumpStart";
    p.HintEnabled = true;
    p.MargineXExt = 1;
    p.MargineYExt = 1;
    // The looks carry separate fonts, so the same face is set in all of them; otherwise the
    // caption would change with the button's state.
    for (PDrawButton::TKVButtonStateProperty& look : p.Looks) {
        look.Font.Name = "Arial";
        look.Font.SetSize(9);
        look.Font.Style = Canvas::fsBold;
    }
    // Green while the pump turns, lighter under the mouse.
    p.Looks[PDrawButton::lkNormalMouseEnter].BorderColor = 0xC08040;
    for (const int32_t i : {PDrawButton::lkPressed, PDrawButton::lkPressedMouseEnter}) {
        p.Looks[static_cast<size_t>(i)].BkGndColor = 0x70D070;
        p.Looks[static_cast<size_t>(i)].BkGndColorExt = 0x309030;
        p.Looks[static_cast<size_t>(i)].BorderColor = 0x206020;
        p.Looks[static_cast<size_t>(i)].Font.Color = 0xFFFFFF;
    }
    // Has to follow the loop, which gives both pressed looks the same 0x70D070 and would overwrite
    // this lighter shade.
    p.Looks[PDrawButton::lkPressedMouseEnter].BkGndColor = 0x90E890;
    // Pressed while the pump turns.
    p.OnOffStates.Clear();
    // The limit of 0.5 parts a standing pump from a turning one: speed 0 gives state 0, speed 1200
    // gives state 1.
    p.OnOffStates.Add(0, 0.5, 0);
    p.OnOffStates.Add(0.5, 1e9, 1);
    button.Tags().AddByName("PumpSpeed");
    button.SetUseGlobalTable(false);
    ActnData::TActionEntry* click = button.Actions().FindEvent(Element::evButtonPress);
    click->Action.Enabled = 1;
    click->Action.Type = ActnData::atRaiseEvent;
    // Handler holds the readable caption, while the event's name travels in Tail. The type given
    // to MakeNameBlock repeats Action.Type, so the block fits the action.
    click->Action.Handler = "Пуск насоса";
    click->Action.Tail = ActnData::MakeNameBlock(ActnData::atRaiseEvent, "PumpStart");
    writer.AddElement(ODrawButton::kTypeCode, button);
}

void AddModeGroup(SchemeWriter::TSchemeWriter& writer)
{
    const Canvas::TRect r = Canvas::Rect(kLeft + 170, kTop + 20, kRight, kTop + 80);
    OBtnGroup::TRadioListView group(nullptr, Element::TElementCreateInfo{}, r, {r.Left, r.Top}, {r.Right, r.Bottom});
    OBtnGroup::TGroupParams& p = group.Params();
    p.Vertical = true;
    p.BackgroundColor = 0xE0E0E0;
    p.BorderType = 4;
    p.PictureSpace = 4;
    p.OwnFont = true;
    group.Block().Font.Name = "Arial";
    group.Block().Font.SetSize(9);
    group.Block().Font.Color = 0;
    p.CaptionOffColor = 0x000000;
    // Colours keep blue in the high byte, so this is dark blue for the chosen item against black
    // for the others.
    p.CaptionOnColor = 0x800000;
    // The items must exist before the loop names them by index and SetBounds lays them out in r,
    // which is 60 pixels high for three rows.
    group.Items().SetCount(3);
    const char* const captions[] = {"Ручной", "Авто", "Стоп"};
    for (int32_t i = 0; i < 3; ++i)
        group.Items().Item(i).Caption = captions[i];
    group.Items().SetBounds(true, r);
    group.Tags().AddByName("PumpCommand");
    writer.AddElement(OBtnGroup::kRadioListType, group);
}

void AddSetpointPanel(SchemeWriter::TSchemeWriter& writer)
{
    const Canvas::TRect r = Canvas::Rect(kLeft + 70, kTop + 56, kLeft + 130, kTop + 78);
    ORefPanel::TReferanceTable panel(nullptr, Element::TElementCreateInfo{}, r, {r.Left, r.Top}, {r.Right, r.Bottom});
    ORefPanel::TReferancePanelParam& p = panel.Props();
    p.DigitsAfterPoint = 1;
    p.BorderType = 2;
    p.BorderColor = 0x808080;
    p.MouseEnterBorderType = 1;
    p.MouseEnterBkGndColor = 0x505050;
    p.Font.Name = "Arial";
    p.Font.SetSize(10);
    p.Font.Style = Canvas::fsBold;
    p.Font.Color = 0x00FF00;
    // Copied once Font is complete, so the three fonts differ only in colour: green at rest, white
    // under the mouse, black while editing.
    p.MouseEnterFont = p.Font;
    p.MouseEnterFont.Color = 0xFFFFFF;
    p.EditFont = p.Font;
    p.EditFont.Color = 0;
    p.HintString = "Двойной щелчок: ввести новую уставку";
    p.UseStandartHint = true;
    p.TagEditName = "Setpoint";
    p.EditConditions = "false";  // always editable
    panel.Tags().AddByName("Setpoint");
    panel.SetUseGlobalTable(false);
    // A single range from -1e9 to 1e9 keeps the board dark grey whatever the setpoint is.
    panel.ColorTable().AddEntry(-1e9f, 1e9f, 0x303030, 0x303030, 0);
    writer.AddElement(ORefPanel::kTypeCode, panel);
}

}  // namespace

void AddButtons(SchemeWriter::TSchemeWriter& writer)
{
    // Grown before its canvas is taken, so that the captions land on the enlarged picture.
    writer.GrowBackground(Canvas::Rect(kLeft, kTop, kRight, kTop + 80));
    Canvas::TCanvas& c = writer.Background.Canvas();
    c.Brush.Style = Canvas::TBrushStyle::Clear;
    c.Font.Color = 0x000000;
    c.TextOut(kLeft, kTop + 2, "Пуск насоса (PumpStart)");
    c.TextOut(kLeft + 170, kTop + 2, "Команда (PumpCommand)");
    c.TextOut(kLeft, kTop + 60, "Уставка, %");
    AddStartButton(writer);
    AddModeGroup(writer);
    AddSetpointPanel(writer);
}

}  // namespace DemoButtons
