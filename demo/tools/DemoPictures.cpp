// The picture elements of the demo scheme, below the tag table: a date and time board, a
// message table on the valve, the pump drawn in two states, a valve wheel turning with
// the pump's speed, the tank region of the background coloured by its level, a button
// and a level board on pictures. The pictures are drawn here.
#include "demo/tools/DemoPictures.h"

#include "platform/text/FixedText.h"
#include "scheme/display/picture/OBitBtn.h"
#include "scheme/display/picture/OBitmapRotate.h"
#include "scheme/display/picture/OBmpTbl.h"
#include "scheme/display/picture/OCntBmp.h"
#include "scheme/display/picture/ODate.h"
#include "scheme/display/picture/OHotSpot.h"
#include "scheme/display/picture/OMsgCtrl.h"

namespace DemoPictures {

namespace {

constexpr Canvas::TColor kKey = 0xFF00FF;  // see-through in the pictures below

template <class T>
std::unique_ptr<T> At(const Canvas::TRect& r)
{
    auto element = std::make_unique<T>(nullptr, Element::TElementCreateInfo{});
    element->SetBounds(r);
    return element;
}

// Two 32 x 32 frames of a pump symbol on the see-through colour: grey stopped, green running.
Bitmap::TBitmap PumpStrip()
{
    Bitmap::TBitmap strip(64, 32);
    Canvas::TCanvas& c = strip.Canvas();
    c.Brush = Canvas::TBrush{kKey, Canvas::TBrushStyle::Solid};
    c.FillRect(Canvas::Rect(0, 0, 64, 32));
    const Canvas::TColor body[2] = {0x909090, 0x00B000};
    for (int i = 0; i < 2; ++i) {
        const int x = i * 32;
        c.Pen = Canvas::TPen{Canvas::clBlack, 1, Canvas::TPenStyle::Solid};
        c.Brush = Canvas::TBrush{body[i], Canvas::TBrushStyle::Solid};
        c.Ellipse(x + 3, 3, x + 29, 29);
        c.Brush = Canvas::TBrush{Canvas::clWhite, Canvas::TBrushStyle::Solid};
        const Canvas::TPoint blade[] = {{x + 11, 9}, {x + 23, 16}, {x + 11, 23}};
        c.Polygon(blade);
    }
    return strip;
}

// A hand wheel 44 x 44: a rim and four spokes on the see-through colour.
Bitmap::TBitmap ValveWheel()
{
    Bitmap::TBitmap wheel(44, 44);
    Canvas::TCanvas& c = wheel.Canvas();
    c.Brush = Canvas::TBrush{kKey, Canvas::TBrushStyle::Solid};
    c.FillRect(Canvas::Rect(0, 0, 44, 44));
    c.Pen = Canvas::TPen{0x000080, 4, Canvas::TPenStyle::Solid};
    c.Brush.Style = Canvas::TBrushStyle::Clear;
    c.Ellipse(3, 3, 41, 41);
    c.Pen = Canvas::TPen{0x000080, 3, Canvas::TPenStyle::Solid};
    c.MoveTo(6, 22);
    c.LineTo(38, 22);
    c.MoveTo(22, 6);
    c.LineTo(22, 38);
    c.Brush = Canvas::TBrush{0x404040, Canvas::TBrushStyle::Solid};
    c.Pen = Canvas::TPen{Canvas::clBlack, 1, Canvas::TPenStyle::Solid};
    c.Ellipse(18, 18, 27, 27);
    return wheel;
}

// Three 12 x 12 frames: green, yellow, red with a dark edge.
Bitmap::TBitmap LevelStrip()
{
    Bitmap::TBitmap strip(36, 12);
    const Canvas::TColor colours[3] = {0x306030, 0x207080, 0x202090};
    for (int i = 0; i < 3; ++i) {
        strip.Canvas().Brush = Canvas::TBrush{0x202020, Canvas::TBrushStyle::Solid};
        strip.Canvas().FillRect(Canvas::Rect(i * 12, 0, i * 12 + 12, 12));
        strip.Canvas().Brush = Canvas::TBrush{colours[i], Canvas::TBrushStyle::Solid};
        strip.Canvas().FillRect(Canvas::Rect(i * 12 + 1, 1, i * 12 + 11, 11));
    }
    return strip;
}

}  // namespace

void AddPictureElements(SchemeWriter::TSchemeWriter& writer)
{
    Canvas::TCanvas& bg = writer.Background.Canvas();
    bg.Font.Color = Canvas::clBlack;
    bg.Brush.Style = Canvas::TBrushStyle::Clear;

    // The date and time.
    auto clock = At<ODate::TClockTable>(Canvas::Rect(490, 236, 640, 258));
    clock->Props().DateTimeType = ODate::dtDateTime;
    clock->Props().FillColor = 0x303030;
    clock->Props().Font.Color = 0x00FFFF;
    clock->Props().BorderType = ODate::bbSunkenPanel;
    clock->Props().BorderWidth = 1;
    writer.AddElement(ODate::kTypeCode, *clock);

    // The valve's messages.
    auto messages = At<OMsgCtrl::TMsgTable>(Canvas::Rect(650, 236, 796, 274));
    messages->Params() = OMsgCtrl::DefaultParams();
    FixedText::WriteShort(messages->Params().DefaultText, "Нет данных");
    messages->Params().FillColor = 0x606060;
    messages->Font().Color = Canvas::clWhite;
    messages->Messages().AddMessage({0, 0, 0x000080, 0xFFFFFF, "Клапан закрыт"});
    messages->Messages().AddMessage({1, 1, 0x006000, 0xFFFFFF, "Клапан открыт: идёт налив резервуара"});
    messages->Tags().AddByName("ValveOpen");
    writer.AddElement(OMsgCtrl::kTypeCode, *messages);

    // The pump: stopped below 1 rpm, running above.
    auto pump = At<OCntBmp::TBitmapCounter>(Canvas::Rect(494, 266, 526, 298));
    pump->Params().Count = 2;
    pump->Params().Transparent = 1;
    pump->Strip().SetPicture(std::make_unique<Bitmap::TBitmap>(PumpStrip()));
    pump->Table().AddEntry(-1e9f, 0, 0, 0, 0);
    pump->Table().AddEntry(1, 1e9f, 1, 1, 0);
    pump->Tags().AddByName("PumpSpeed");
    writer.AddElement(OCntBmp::kTypeCode, *pump);
    bg.TextOut(492, 300, "Насос");

    // The valve wheel turns a full turn over the pump's range.
    auto wheel = At<OBitmapRotate::TBitmapRotate>(Canvas::Rect(534, 264, 582, 312));
    auto& w = wheel->Props();
    w.Color = w.ExtColor = 0xF0F0F0;
    w.BackgroundType = 0;
    w.RotateImage.Assign(ValveWheel());
    w.CenterX = w.CenterY = 22;
    w.AxisCenterX = w.AxisCenterY = 24;
    w.StartAngle = 0;
    w.FinishAngle = 360;
    w.TransparentColor = kKey;
    w.BorderType = 2;  // bte3DSingle
    w.BorderColor = 0xFFFFFF;
    w.ExtBorderColor = 0x808080;
    wheel->Tags().AddByName("PumpSpeed");
    writer.AddElement(OBitmapRotate::kTypeCode, *wheel);

    // The tank region of the background, coloured by the level.
    bg.Pen = Canvas::TPen{Canvas::clBlack, 1, Canvas::TPenStyle::Solid};
    bg.Brush = Canvas::TBrush{0xD8D8D8, Canvas::TBrushStyle::Solid};
    bg.RoundRect(592, 264, 640, 316, 12, 12);
    auto tank = At<OHotSpot::THotSpot>(Canvas::Rect(590, 262, 642, 318));
    tank->Protected() = true;
    tank->FillPoints().push_back({25, 28});
    tank->SetColor2(0xD8D8D8);
    tank->BrushTable().AddItem({0, 30, 0x00C0FF, 0x00C0FF, 0, 0, {}});
    tank->BrushTable().AddItem({30, 85, 0xC08040, 0xC08040, 0, 0, {}});
    tank->BrushTable().AddItem({85, 100, 0x0000FF, 0xC08040, Element::dkBlinking, 5, {}});
    tank->Tags().AddByName("TankLevel");
    writer.AddElement(OHotSpot::kTypeCode, *tank);

    // A button and the level on pictures.
    auto button = At<OBitBtn::TButtonElement>(Canvas::Rect(652, 284, 716, 310));
    button->Params() = OBitBtn::DefaultParams();
    FixedText::WriteShort(button->Params().Caption, "Сброс");
    button->Params().FrameDepth = 2;
    writer.AddElement(OBitBtn::kTypeCode, *button);

    auto level = At<OBmpTbl::TBitmapWithLable>(Canvas::Rect(724, 284, 796, 310));
    level->Params() = OBmpTbl::DefaultParams();
    level->Params().FrameCount = 3;
    level->Params().DigitsAfter = 1;
    level->Params().Suffix = " %";
    level->Font().Color = Canvas::clWhite;
    level->Strip().SetPicture(std::make_unique<Bitmap::TBitmap>(LevelStrip()));
    level->StateTable().AddEntry(0, 60, 0, 0, 0);
    level->StateTable().AddEntry(61, 85, 1, 1, 0);
    level->StateTable().AddEntry(86, 100, 2, 2, 0);
    level->Tags().AddByName("TankLevel");
    writer.AddElement(OBmpTbl::kTypeCode, *level);
}

}  // namespace DemoPictures
