/*
 * Extends the scheme's background by a strip and puts a pipe network and a small trend on it. The
 * enlarged picture is prepared first, with the old one copied in and the captions drawn, and then
 * replaces the writer's background; only after that are the elements added. The network is two
 * pipes, one on PumpSpeed and one on ValveOpen, each assembled from rectangular pieces whose edges
 * meet. Colours are numbers with blue in the high byte: 0x800000 is dark blue and 0x000080 dark
 * red.
 */
#include "demo/tools/DemoDisplay3.h"

#include <algorithm>
#include <vector>

#include "scheme/display/MTrends.h"
#include "scheme/display/OPipe.h"

namespace DemoDisplay3 {

namespace {

// Where the strip lies: below the scheme the other parts drew.
constexpr int32_t kStripTop = 320;
// The strip ends at 320 + 150 = 470, and the pieces and the trend must stay above that.
constexpr int32_t kStripHeight = 150;

// One straight part, bend or tee. Type is a PPipe::pt value and Bounds are scheme coordinates, not
// offsets within the pipe.
struct TPiece {
    int32_t Type;
    Canvas::TRect Bounds;
};

// A pipe of the pieces on one tag, shaded start to end colour, with the state list.
void AddPipe(SchemeWriter::TSchemeWriter& writer, const std::vector<TPiece>& pieces, const char* tag,
             int32_t start, int32_t end, const GradientState::TGradientIndexList& states)
{
    OPipe::TPipe pipe(nullptr, Element::TElementCreateInfo{});
    // The list must not be empty: the pipe takes its starting bounds from the first piece.
    const Canvas::TRect& first = pieces.front().Bounds;
    pipe.TElement::SetBounds(first);
    pipe.Tags().AddByName(tag);
    for (const TPiece& p : pieces) {
        // Created with new and handed to the pipe's segment list below; this function never
        // deletes it.
        auto* segment = new OPipe::TPipeElement(nullptr, Element::TElementCreateInfo{}, p.Bounds,
                                                {p.Bounds.Left, p.Bounds.Top}, {p.Bounds.Right, p.Bounds.Bottom});
        segment->Props().PipeType = p.Type;
        segment->Props().DefPrimaryColor = start;
        segment->Props().DefSecondaryColor = end;
        segment->Props().Quality = 24;
        // The states go into each segment separately, and so does the tag, so a piece can pick its
        // colours from the value. The caller's list is only read.
        segment->Props().StateList.AppendFrom(&states);
        segment->Tags().AddByName(tag);
        pipe.Segments().Add(segment);
    }
    writer.AddElement(OPipe::kTypeCode, pipe);
}

// a and b are the main gradient. c and d are the second one, which here only the blinking state
// passes; the others keep the defaults.
GradientState::TGradientEntry State(float low, float high, int32_t a, int32_t b, uint8_t kind, int32_t c = 0,
                                    int32_t d = 0xFFFFFF)
{
    GradientState::TGradientEntry e = GradientState::NewEntry(low, high);
    e.MainStart = a;
    e.MainEnd = b;
    e.ExtraStart = c;
    e.ExtraEnd = d;
    e.Kind = kind;
    return e;
}

void AddPipes(SchemeWriter::TSchemeWriter& writer)
{
    const int32_t y = kStripTop + 40;  // the main line's top
    // The pump line: grey standing, blue running, blinking blue and white at full speed.
    GradientState::TGradientIndexList pump;
    // Neighbouring ranges meet at 100 and 1300 so that no speed between them is left out: 50 is
    // grey, 1200 blue, and 1400 blinks.
    pump.Add(State(0, 100, 0x606060, 0xE0E0E0, Element::dkNormal));
    pump.Add(State(100, 1300, 0x800000, 0xFFE0C0, Element::dkNormal));
    pump.Add(State(1300, 1500, 0x800000, 0xFFE0C0, Element::dkBlinking, 0xFF8000, 0xFFFFFF));
    // The line runs right from x = 20, drops 54 pixels after the bend at 236 and goes on to 460.
    // The tee at 120 sends a drop down to y + 50, where the valve branch begins.
    AddPipe(writer,
            {{PPipe::ptHorizontalPipe, Canvas::Rect(20, y, 120, y + 16)},
             {PPipe::ptHorzTripletDown, Canvas::Rect(120, y, 136, y + 16)},
             {PPipe::ptHorizontalPipe, Canvas::Rect(136, y, 236, y + 16)},
             {PPipe::ptRightDownConer, Canvas::Rect(236, y, 252, y + 16)},
             {PPipe::ptVerticalPipe, Canvas::Rect(236, y + 16, 252, y + 70)},
             {PPipe::ptLeftUpConer, Canvas::Rect(236, y + 70, 252, y + 86)},
             {PPipe::ptHorizontalPipe, Canvas::Rect(252, y + 70, 460, y + 86)},
             {PPipe::ptVerticalPipe, Canvas::Rect(120, y + 16, 136, y + 50)}},
            "PumpSpeed", 0x606060, 0xE0E0E0, pump);
    // The valve branch: red closed, green open.
    GradientState::TGradientIndexList valve;
    // The valve gives 0 or 1, so a limit of 0.5 keeps both values well inside their ranges.
    valve.Add(State(0, 0.5f, 0x000080, 0xC0C0FF, Element::dkNormal));
    valve.Add(State(0.5f, 1, 0x006000, 0xC0FFC0, Element::dkNormal));
    // Starts right under the pump line's drop at x = 120. Its lowest piece ends at y + 100 = 460,
    // inside the strip.
    AddPipe(writer,
            {{PPipe::ptLeftUpConer, Canvas::Rect(120, y + 50, 136, y + 66)},
             {PPipe::ptHorzTripletDown, Canvas::Rect(150, y + 50, 166, y + 66)},
             {PPipe::ptHorizontalPipe, Canvas::Rect(136, y + 50, 150, y + 66)},
             {PPipe::ptHorizontalPipe, Canvas::Rect(166, y + 50, 220, y + 66)},
             {PPipe::ptVerticalPipe, Canvas::Rect(150, y + 66, 166, y + 100)}},
            "ValveOpen", 0x000080, 0xC0C0FF, valve);
}

void AddTrend(SchemeWriter::TSchemeWriter& writer, const Canvas::TRect& r)
{
    MTrends::TMicroTrend trend(nullptr, Element::TElementCreateInfo{}, r, {r.Left, r.Top}, {r.Right, r.Bottom});
    trend.Params().BkColor = 0x302010;
    trend.Params().Window = 60;
    trend.Params().CrossColor = 0x00FFFF;
    MTrParam::TPen pen;
    // If the pen can't be made for the tag, the trend is still added, only without a curve.
    if (MTrParam::NewPen("TankLevel", pen)) {
        pen.Record.Color = 0x40FF40;
        pen.Record.Width = 2;
        trend.Pens().push_back(std::move(pen));
    }
    writer.AddElement(MTrends::kTypeCode, trend);
}

}  // namespace

void AddDisplay3Elements(SchemeWriter::TSchemeWriter& writer)
{
    // The strip below the scheme, as wide as what is drawn already.
    Bitmap::TBitmap taller(writer.Background.Width(), std::max(writer.Background.Height(), kStripTop + kStripHeight));
    // The height is the larger of the old one and 470: a background 400 high grows to 470, one
    // already higher keeps its size.
    Canvas::TCanvas& c = taller.Canvas();
    c.Brush.Color = 0xE0E0E0;
    c.FillRect(Canvas::Rect(0, 0, taller.Width(), taller.Height()));
    // Drawn over the grey fill, so the fill stays visible only where the old picture doesn't
    // reach.
    c.Draw(0, 0, writer.Background.Image());
    c.Brush.Style = Canvas::TBrushStyle::Clear;
    c.Font.Color = 0x000000;
    c.TextOut(20, kStripTop + 14, "Трубопровод (PumpSpeed, ValveOpen)");
    c.TextOut(490, kStripTop + 14, "Микро-тренд (TankLevel, 60 с)");
    // Replaced once the captions are on it, since they are drawn on the new bitmap and not on the
    // writer's.
    writer.Background = taller;

    AddPipes(writer);
    AddTrend(writer, Canvas::Rect(490, kStripTop + 34, 790, kStripTop + 134));
}

}  // namespace DemoDisplay3
