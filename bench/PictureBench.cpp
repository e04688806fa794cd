// The picture elements at run time: a full frame of a scheme of 200 picture elements (bit
// map counters, bitmap tables and picture buttons), each reading its picture again from
// the open scheme file for the draw (ms per frame, goal under 16 ms), and the rotating
// bitmap turning a picture on a 256 x 256 element (µs per draw).
//
// The project (200 tags) and its scheme are written into a temporary folder on first use.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/SchemeBenchProject.h"
#include "core/MsgBoxes.h"
#include "core/Project.h"
#include "platform/text/FixedText.h"
#include "scheme/display/picture/BmpStrip.h"
#include "scheme/display/picture/OBitBtn.h"
#include "scheme/display/picture/OBitmapRotate.h"
#include "scheme/display/picture/OBmpTbl.h"
#include "scheme/display/picture/OCntBmp.h"
#include "scheme/frame/panel/GDBPanel.h"
#include "scheme/writer/SchemeWriter.h"

namespace {

constexpr int32_t kElements = 200;
constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 1024;

std::string TagName(int32_t i)
{
    char name[16];
    std::snprintf(name, sizeof name, "P%03d", i);
    return name;
}

// Element i sits in cell i of a 20 x 10 grid of 64 x 100 cells.
Canvas::TRect Cell(int32_t i)
{
    const int32_t x = (i % 20) * 64;
    const int32_t y = (i / 20) * 100;
    return Canvas::Rect(x + 2, y + 2, x + 62, y + 62);
}

// kind 0 counters, 1 bitmap tables, 2 picture buttons, 3 the three in turn.
void AddElement(SchemeWriter::TSchemeWriter& writer, int32_t i, int32_t kind)
{
    const Canvas::TRect r = Cell(i);
    switch (kind == 3 ? i % 3 : kind) {
    case 0: {
        OCntBmp::TBitmapCounter counter(nullptr, Element::TElementCreateInfo{});
        counter.SetBounds(r);
        counter.Params().Count = 4;
        counter.Params().Transparent = 1;
        counter.Strip().SetPicture(std::make_unique<Bitmap::TBitmap>(BmpStrip::DefaultStrip(4, 48)));
        ColorIndex::CopyDefaultStateTable(4, &counter.Table());
        counter.Tags().AddByName(TagName(i));
        writer.AddElement(OCntBmp::kTypeCode, counter);
        break;
    }
    case 1: {
        OBmpTbl::TBitmapWithLable board(nullptr, Element::TElementCreateInfo{});
        board.SetBounds(r);
        board.Params() = OBmpTbl::DefaultParams();
        board.Strip().SetPicture(std::make_unique<Bitmap::TBitmap>(BmpStrip::DefaultStrip(4, 48)));
        ColorIndex::CopyDefaultStateTable(4, &board.StateTable());
        board.Tags().AddByName(TagName(i));
        writer.AddElement(OBmpTbl::kTypeCode, board);
        break;
    }
    default: {
        OBitBtn::TButtonElement button(nullptr, Element::TElementCreateInfo{});
        button.SetBounds(r);
        button.Params().UsePicture = 1;
        button.Picture().SetPicture(std::make_unique<Bitmap::TBitmap>(BmpStrip::DefaultStrip(1, 48)));
        writer.AddElement(OBitBtn::kTypeCode, button);
        break;
    }
    }
}

class TPictureProject {
public:
    static TPictureProject& Get()
    {
        static TPictureProject project;
        return project;
    }
    ~TPictureProject()
    {
        std::error_code ec;
        if (!FRoot.empty())
            std::filesystem::remove_all(FRoot, ec);
    }
    // Ready, with this project the core's current one (another benchmark may have loaded
    // its own in between).
    bool Ready()
    {
        if (!FReady)
            return false;
        const auto current = Project::Current();
        if (!current || current->Folder != FRoot)
            FReady = Project::Load(FRoot, &FError);
        return FReady;
    }
    const std::string& Error() const { return FError; }
    static std::string Scheme(int32_t kind) { return "Pictures200_" + std::to_string(kind) + ".gdb"; }

private:
    TPictureProject()
    {
        FRoot = SchemeBenchProject::Load(
            "PictureBench", kElements, TagName, [](int32_t i) { return i % 4; }, &FError);
        if (!FError.empty())
            return;
        for (int32_t kind = 0; kind < 4; ++kind) {
            SchemeWriter::TSchemeWriter writer;
            SchemeBenchProject::SetUpScheme(writer, "200 картинок", kWidth, kHeight, 0xE0E0E0);
            for (int32_t i = 0; i < kElements; ++i)
                AddElement(writer, i, kind);
            writer.SaveToFile(FRoot + "FORMS/" + Scheme(kind));
        }
        FReady = true;
    }

    std::string FRoot;
    std::string FError;
    bool FReady = false;
};

// arg: 0 counters, 1 bitmap tables, 2 picture buttons, 3 the three mixed.
void BM_DrawPictureElements200(benchmark::State& state)
{
    TPictureProject& project = TPictureProject::Get();
    if (!project.Ready()) {
        state.SkipWithError(("project: " + project.Error()).c_str());
        return;
    }
    MsgBoxes::ClearLog();
    GDBPanel::TGDBPanel panel(nullptr);
    panel.SetShemeName(TPictureProject::Scheme(static_cast<int32_t>(state.range(0))));
    if (!panel.LoadScheme() || !MsgBoxes::Log().empty() || panel.Elements().Count != kElements) {
        state.SkipWithError("the scheme did not load whole");
        return;
    }
    panel.SetActive(true);
    for (auto _ : state) {
        panel.RedrawAll();
        benchmark::DoNotOptimize(panel.WorkBitmap().PixelColor(kWidth / 2, kHeight / 2));
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_DrawPictureElements200)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A 200 x 40 pointer turning on a 256 x 256 element with a gradient fill; the value steps
// through the range so every draw has another angle.
void BM_RotateBitmap256(benchmark::State& state)
{
    OBitmapRotate::TBitmapRotate wheel(nullptr, Element::TElementCreateInfo{});
    wheel.SetBounds(Canvas::Rect(0, 0, 256, 256));
    auto& p = wheel.Props();
    p.BackgroundType = 2;
    Bitmap::TBitmap pointer(200, 40);
    pointer.Canvas().Brush.Color = 0xFF00FF;
    pointer.Canvas().FillRect(Canvas::Rect(0, 0, 200, 40));
    pointer.Canvas().Brush.Color = 0x0000C0;
    pointer.Canvas().FillRect(Canvas::Rect(0, 10, 200, 30));
    p.RotateImage.Assign(pointer);
    p.CenterX = 100;
    p.CenterY = 20;
    p.AxisCenterX = p.AxisCenterY = 128;
    p.StartAngle = 0;
    p.FinishAngle = 360;
    p.BorderType = 2;
    wheel.Tags().AddByName("none");
    Bitmap::TBitmap canvas(256, 256);
    float value = 0;
    for (auto _ : state) {
        value = value >= 100 ? 0 : value + 1.7f;
        wheel.Tags().Item(0)->Value = value;
        wheel.Draw(canvas.Canvas(), false);
        benchmark::DoNotOptimize(canvas.PixelColor(128, 128));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RotateBitmap256)->Unit(benchmark::kMicrosecond);

}  // namespace
