/*
 * Extends the scheme by two strips and fills them with live elements: pipes and a trend in the
 * upper one, a virtual screen and an animation in the lower one. The enlarged background replaces
 * the writer's first, then the elements are added. Two of them need files beside the scheme, which
 * are made on the way: the screen's two forms are written as small schemes by a writer of their
 * own, and the animation's clip is computed pixel by pixel. Colours of the elements have blue in
 * the high byte, so 0x800000 is dark blue.
 */
#include "demo/tools/DemoPipesAndScreens.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

#include "demo/tools/DemoLabel.h"
#include "platform/text/FixedText.h"
#include "scheme/display/flow/MTrends.h"
#include "scheme/display/flow/OAnimate.h"
#include "scheme/display/flow/OPipe.h"
#include "scheme/display/flow/OVirtualScreen.h"
#include "scheme/display/line/OText.h"
#include "scheme/writer/AviMaker.h"

namespace DemoPipesAndScreens {

namespace {

// Where the strip lies: below the scheme the other parts drew.
constexpr int32_t kStripTop = 480;
constexpr int32_t kStripHeight = 150;
// 480 + 150 = 630, so the second strip ends at 780.
constexpr int32_t kStrip2Top = kStripTop + kStripHeight;

// One part of a pipe. Type is a PPipe::pt value; Bounds are scheme coordinates, and neighbouring
// pieces have to share an edge for the line to look unbroken.
struct TPiece {
    int32_t Type;
    Canvas::TRect Bounds;
};

// A pipe of the pieces on one tag, shaded start to end colour, with the state list.
void AddPipe(SchemeWriter::TSchemeWriter& writer, const std::vector<TPiece>& pieces, const char* tag, int32_t start,
             int32_t end, const GradientState::TGradientIndexList& states)
{
    OPipe::TPipe pipe(nullptr, Element::TElementCreateInfo{});
    // Needs at least one piece, since the pipe's starting bounds are those of the first.
    const Canvas::TRect& first = pieces.front().Bounds;
    // The qualified name calls the base class's SetBounds directly, whatever TPipe does in its
    // own; the pieces get their bounds from their constructors.
    pipe.TElement::SetBounds(first);
    pipe.Tags().AddByName(tag);
    for (const TPiece& p : pieces) {
        auto* segment = new OPipe::TPipeElement(nullptr, Element::TElementCreateInfo{}, p.Bounds,
                                                {p.Bounds.Left, p.Bounds.Top}, {p.Bounds.Right, p.Bounds.Bottom});
        segment->Props().PipeType = p.Type;
        segment->Props().DefPrimaryColor = start;
        segment->Props().DefSecondaryColor = end;
        segment->Props().Quality = 24;
        // Each segment gets the states and, on the next line, the tag for itself, so it can choose
        // its colours from the value.
        segment->Props().StateList.AppendFrom(&states);
        segment->Tags().AddByName(tag);
        // The segment passes to the pipe's list here; nothing in this function deletes it.
        pipe.Segments().Add(segment);
    }
    writer.AddElement(OPipe::kTypeCode, pipe);
}

// Builds the look for values from low to high: a to b is the main gradient, c to d the second one,
// given here only for the blinking state.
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
    // The ranges touch at 100 and 1300, so no speed between 0 and 1500 is left without a look: 50
    // is grey, 700 blue, and 1400 blinks. The pipe's default colours repeat the standing state.
    pump.Add(State(0, 100, 0x606060, 0xE0E0E0, Element::dkNormal));
    pump.Add(State(100, 1300, 0x800000, 0xFFE0C0, Element::dkNormal));
    pump.Add(State(1300, 1500, 0x800000, 0xFFE0C0, Element::dkBlinking, 0xFF8000, 0xFFFFFF));
    // With y = 520 the line goes right from x = 20, bends down at 236, and bends right again at y
    // + 70 to end at 460. The tee at 120 feeds a drop to y + 50, where the valve branch takes
    // over.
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
    valve.Add(State(0, 0.5f, 0x000080, 0xC0C0FF, Element::dkNormal));
    valve.Add(State(0.5f, 1, 0x006000, 0xC0FFC0, Element::dkNormal));
    // Joins the pump line's drop at x = 120 and carries on to 220, with a tee at 150 going down to
    // y + 100 = 620, still above the second strip.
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
    // A pen that can't be made is left out, and the trend is added without it.
    if (MTrParam::NewPen("TankLevel", pen)) {
        pen.Record.Color = 0x40FF40;
        pen.Record.Width = 2;
        trend.Pens().push_back(std::move(pen));
    }
    writer.AddElement(MTrends::kTypeCode, trend);
}

// A small form for the virtual screen: a caption and the tag's value on a board.
void WriteForm(const std::string& fileName, const std::string& title, const char* caption, const char* tag,
               const char* postfix, int32_t decimals, std::initializer_list<std::pair<float, const char*>> texts)
{
    // The form has a writer of its own and is saved as a separate file, so nothing here touches
    // the main scheme.
    SchemeWriter::TSchemeWriter form;
    form.Title = title;
    form.Background = Bitmap::TBitmap(420, 90);
    Canvas::TCanvas& c = form.Background.Canvas();
    c.Brush.Color = 0xF0E8E0;
    c.FillRect(Canvas::Rect(0, 0, 420, 90));
    c.Brush.Style = Canvas::TBrushStyle::Clear;
    c.Font.Color = 0x000000;
    c.TextOut(12, 12, caption);
    DemoLabel::AddLabel(form, Canvas::Rect(12, 40, 200, 62), tag, "", postfix, decimals, texts);
    form.SaveToFile(fileName);
}

void AddVirtualScreen(SchemeWriter::TSchemeWriter& writer, const std::string& formsFolder, const Canvas::TRect& r)
{
    // The boards show as many decimals as the tags' formats: PumpSpeed is a whole number.
    WriteForm(formsFolder + "/DemoPump.gdb", "Насос", "Скорость насоса (PumpSpeed)", "PumpSpeed", " об/мин", 0, {});
    // Two texts turn the number into words: 0 shows as Закрыт and 1 as Открыт. The pump's form
    // passes no texts and shows the number.
    WriteForm(formsFolder + "/DemoValve.gdb", "Клапан", "Положение клапана (ValveOpen)", "ValveOpen", "", 0,
              {{0, "Закрыт"}, {1, "Открыт"}});
    Element::TElementCreateInfo design;
    design.Design = 1;
    OVirtualScreen::TVirtualScreenElement screen(nullptr, design, r, {r.Left, r.Top}, {r.Right, r.Bottom});
    // The names are those of the files written above without folder and extension, so renaming a
    // form means changing both places.
    screen.Props().Forms = {"DemoPump", "DemoValve"};
    screen.Tags().AddByName("ScreenPage");
    writer.AddElement(OVirtualScreen::kTypeCode, screen);
}

// A pump impeller of four blades turning by an eighth of a turn per frame.
void WriteClip(const std::string& fileName)
{
    constexpr int32_t kSide = 48;
    AviMaker::TClipSpec clip;
    clip.Width = kSide;
    clip.Height = kSide;
    clip.Compression = AviClip::biRLE8;
    // 80000 microseconds a frame is 12.5 frames a second, so the eight frames last 0.64 s.
    clip.MicroSecPerFrame = 80000;
    // The pixel values below are indexes into this list: 0 background, 1 hub and rim, 2 blades, 3
    // disc.
    clip.Palette = {0xC0C0C0, 0x404040, 0x2060C0, 0xE0E0E0};
    for (int frame = 0; frame < 8; ++frame) {
        std::vector<uint8_t> pixels(kSide * kSide, 0);
        // A step is pi / 16, or 11.25 degrees. Eight steps make 90, the distance between two
        // blades, so the last frame leads into the first without a jump.
        const double turn = frame * std::numbers::pi / 16;
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) {
                // The extra half puts the centre between the middle pixels: x = 0 gives -23.5 and
                // x = 47 gives 23.5, so the wheel is symmetrical.
                const double dx = x - kSide / 2.0 + 0.5, dy = y - kSide / 2.0 + 0.5;
                const double r = std::hypot(dx, dy);
                const double a = std::atan2(dy, dx) - turn;
                uint8_t& p = pixels[static_cast<size_t>(y) * kSide + x];
                // The tests run from the disc to the hub because later ones paint over earlier
                // ones; in another order the disc would hide the blades.
                if (r < 22)
                    p = 3;
                // The remainder repeats the blade every quarter turn, 0.5 radian wide. Adding 8 *
                // pi, a whole number of quarter turns, keeps the angle positive: a negative one
                // would give a negative remainder, always below 0.5, and fill the space between
                // blades.
                if (r < 20 && std::fmod(a + 8 * std::numbers::pi, std::numbers::pi / 2) < 0.5)
                    p = 2;
                if (r < 5)
                    p = 1;
                // A dark rim just outside the disc, which ends at 22.
                if (r >= 22 && r < 23.5)
                    p = 1;
            }
        clip.Frames.push_back(AviMaker::EncodeRle8(pixels, kSide, kSide));
    }
    AviMaker::Save(AviMaker::Make(clip), fileName);
}

void AddAnimation(SchemeWriter::TSchemeWriter& writer, const std::string& projectFolder, const Canvas::TPoint& at)
{
    // The project's data folder, as the colour tables' "DATA\\" names it.
    std::filesystem::create_directories(projectFolder + "/DATA");
    // Written to the folder that the relative name below refers to; the two names have to stay in
    // step.
    WriteClip(projectFolder + "/DATA/pump.avi");
    Element::TElementCreateInfo design;
    design.Design = 1;
    // 48 x 48 is the clip's own frame size, kSide in WriteClip.
    const Canvas::TRect r = Canvas::Rect(at.X, at.Y, at.X + 48, at.Y + 48);
    OAnimate::TAnimationElement animation(nullptr, design, r, {r.Left, r.Top}, {r.Right, r.Bottom});
    // Found again by its file name in whatever folder the project is.
    OAnimate::SetFileNameOf(animation.Params(), "DATA\\pump.avi");
    // The lower limit is also stated in the caption over the animation, so the two must be changed
    // together.
    animation.Params().From = 100;
    animation.Params().To = 1500;
    animation.Params().HideInactive = 0;
    animation.Params().Color = 0xE0E0E0;
    animation.Tags().AddByName("PumpSpeed");
    writer.AddElement(OAnimate::kTypeCode, animation);
}

}  // namespace

void AddPipesAndScreens(SchemeWriter::TSchemeWriter& writer, const std::string& projectFolder,
                        const std::string& formsFile)
{
    // Two strips below the scheme, as wide as what is drawn already.
    Bitmap::TBitmap taller(writer.Background.Width(), std::max(writer.Background.Height(), kStrip2Top + kStripHeight));
    // The new height is at least 630 + 150 = 780; a background that is already higher keeps its
    // height.
    Canvas::TCanvas& c = taller.Canvas();
    c.Brush.Color = 0xE0E0E0;
    c.FillRect(Canvas::Rect(0, 0, taller.Width(), taller.Height()));
    // The old picture goes over the grey fill, which then shows only in the area it doesn't cover.
    c.Draw(0, 0, writer.Background.Image());
    c.Brush.Style = Canvas::TBrushStyle::Clear;
    c.Font.Color = 0x000000;
    c.TextOut(20, kStripTop + 14, "Трубопровод (PumpSpeed, ValveOpen)");
    c.TextOut(490, kStripTop + 14, "Микро-тренд (TankLevel, 60 с)");
    c.TextOut(20, kStrip2Top + 4, "Виртуальный экран (ScreenPage)");
    c.TextOut(490, kStrip2Top + 4, "Анимация: насос работает от 100 об/мин");
    // The captions must be on the new picture by now, because they were drawn on taller and the
    // writer takes it over here.
    writer.Background = taller;

    AddPipes(writer);
    AddTrend(writer, Canvas::Rect(490, kStripTop + 34, 790, kStripTop + 134));
    // Only the folder of formsFile is used: the two forms are written there.
    AddVirtualScreen(writer, std::filesystem::path(formsFile).parent_path().string(),
                     Canvas::Rect(20, kStrip2Top + 22, 460, kStrip2Top + 142));
    AddAnimation(writer, projectFolder, {490, kStrip2Top + 30});
}

}  // namespace DemoPipesAndScreens
