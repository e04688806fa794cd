// The display elements at run time: a full frame of a scheme of 1000 elements mixed from
// the line, bar gauge, text label and arrow instrument, drawn into the panel's work bitmap
// (ms per frame, goal under 16 ms), and one pushed value repainting only its element
// (µs per change, goal under 0.2 ms).
//
// The project (1000 tags) and its scheme are written into a temporary folder on first use
// from the elements' own records and read back by the panel as a run-time scheme.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/SchemeBenchProject.h"
#include "core/CNApi.h"
#include "core/LLApi.h"
#include "core/MsgBoxes.h"
#include "core/Project.h"
#include "scheme/display/DisplayElements.h"
#include "scheme/display/line/O3DGauge.h"
#include "scheme/display/line/OArrow.h"
#include "scheme/display/line/OEllips.h"
#include "scheme/display/line/OGauge.h"
#include "scheme/display/line/OL_Scale.h"
#include "scheme/display/line/OLine.h"
#include "scheme/display/line/OLines.h"
#include "scheme/display/line/OText.h"
#include "scheme/frame/elements/ElementClasses.h"
#include "scheme/frame/model/ColorIndex.h"
#include "scheme/frame/model/GraphMat.h"
#include "scheme/frame/panel/GDBPanel.h"
#include "scheme/writer/SchemeWriter.h"

namespace {

constexpr int32_t kElements = 1000;
constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 1024;
constexpr Canvas::TColor kBackground = 0xE0E0E0;

std::string TagName(int32_t i)
{
    char name[16];
    std::snprintf(name, sizeof name, "D%04d", i);
    return name;
}

// Element i sits in cell i of a 40 x 25 grid of 32 x 40 cells.
Canvas::TRect Cell(int32_t i)
{
    const int32_t x = (i % 40) * 32;
    const int32_t y = (i / 40) * 40;
    return Canvas::Rect(x + 2, y + 2, x + 30, y + 38);
}

void AddElement(SchemeWriter::TSchemeWriter& writer, int32_t i)
{
    const Canvas::TRect r = Cell(i);
    const std::string tag = TagName(i);
    switch (i % 8) {
    case 0: {
        OLine::TLine line(nullptr, Element::TElementCreateInfo{});
        line.Points().AddPoint(r.Left, r.Top);
        line.Points().AddPoint(r.Right, r.Bottom);
        line.TElement::SetBounds(r);
        line.Params().Width = 1 + i % 3;
        line.Params().LineType = static_cast<uint8_t>(i % 3);
        line.Tags().AddByName(tag);
        line.SetUseGlobalTable(false);
        line.ColorTable().AddEntry(0, 50, 0x00A000, 0x00A000, 0);
        line.ColorTable().AddEntry(50, 100, 0x0000FF, 0x0000FF, 0);
        writer.AddElement(OLine::kTypeCode, line);
        break;
    }
    case 1: {
        OGauge::TSimpleGauge gauge(nullptr, Element::TElementCreateInfo{});
        gauge.Params() = OGauge::DefaultParams();
        gauge.Params().Direction = static_cast<uint8_t>(i % 4);
        gauge.Params().Border = 1;
        gauge.Params().LeftLine = gauge.Params().RightLine = 1;
        gauge.SetBounds(r);
        gauge.Tags().AddByName(tag);
        writer.AddElement(OGauge::kTypeCode, gauge);
        break;
    }
    case 2: {
        OText::TTextLabel label(nullptr, Element::TElementCreateInfo{});
        label.Params() = OText::DefaultParams();
        label.Params().Decimals = 1;
        label.SetBounds(r);
        label.Tags().AddByName(tag);
        label.ColorTable().AddEntry(0, 100, 0x303030, 0x303030, 0);
        writer.AddElement(OText::kTypeCode, label);
        break;
    }
    case 3: {
        OArrow::TArrowElement arrow(nullptr, Element::TElementCreateInfo{});
        arrow.Params() = OArrow::DefaultParams();
        arrow.Params().NeedleLength = 12;
        arrow.SetBounds(r);
        arrow.Tags().AddByName(tag);
        writer.AddElement(OArrow::kTypeCode, arrow);
        break;
    }
    case 4: {
        OL_Scale::TLinearScale scale(nullptr, Element::TElementCreateInfo{});
        scale.Params().Transparent = 1;
        scale.Params().Decimals = 0;
        scale.SetBounds(r);
        scale.Tags().AddByName(tag);
        writer.AddElement(OL_Scale::kTypeCode, scale);
        break;
    }
    case 5: {
        O3DGauge::T3DGauge gauge(nullptr, Element::TElementCreateInfo{}, r, {r.Left, r.Top}, {r.Right, r.Bottom});
        gauge.Props().LockTextOutput = false;
        gauge.Props().Postfix = "%";
        gauge.Params().BorderType = O3DGauge::bt3SunkenPanel;
        gauge.Params().BorderWidth = 2;
        gauge.Tags().AddByName(tag);
        writer.AddElement(O3DGauge::kTypeCode, gauge);
        break;
    }
    case 6: {
        OEllips::TShapes shape(nullptr, Element::TElementCreateInfo{}, r, {r.Left, r.Top}, {r.Right, r.Bottom});
        shape.Params().FigureType = static_cast<uint8_t>(i % 15);
        shape.Params().LockTextOutput = true;
        ColorIndex::TColorIndexList table;
        table.AddEntry(0, 50, 0x0000C0, 0x0000C0, 0);
        table.AddEntry(50, 100, 0x00C000, 0x00C000, 0);
        table.ToBase64Text(shape.Params().BaseColorDecoder);
        shape.Tags().AddByName(tag);
        writer.AddElement(OEllips::kTypeCode, shape);
        break;
    }
    default: {
        // A polyline of two segments, an L through the cell.
        OLines::TLineList pipe(nullptr, Element::TElementCreateInfo{});
        pipe.SetBounds(r);
        pipe.Tags().AddByName(tag);
        const Canvas::TPoint points[3] = {{r.Left, r.Top}, {r.Left, r.Bottom - 1}, {r.Right - 1, r.Bottom - 1}};
        for (int k = 1; k < 3; ++k) {
            auto* segment =
                new OLine::TLine(nullptr, Element::TElementCreateInfo{},
                                 GraphMat::RectFromPoints(points[k - 1], points[k]), points[k - 1], points[k]);
            segment->Params().Width = 3;
            pipe.Tags().CopyTo(&segment->Tags());
            segment->SetUseGlobalTable(false);
            segment->ColorTable().AddEntry(0, 50, 0x808080, 0x808080, 0);
            segment->ColorTable().AddEntry(50, 100, 0xFF8000, 0xFF8000, 0);
            pipe.Segments().Add(segment);
        }
        writer.AddElement(OLines::kTypeCode, pipe);
        break;
    }
    }
}

class TDisplayProject {
public:
    static TDisplayProject& Get()
    {
        static TDisplayProject project;
        return project;
    }
    ~TDisplayProject() { SchemeBenchProject::Unload(FRoot); }
    bool Ready() const { return FReady; }
    const std::string& Error() const { return FError; }
    static constexpr const char* kScheme = "Display1000.gdb";

private:
    TDisplayProject()
    {
        FRoot = SchemeBenchProject::Load(
            "DisplayBench", kElements, TagName, [](int32_t i) { return i % 100; }, &FError);
        if (!FError.empty())
            return;
        SchemeWriter::TSchemeWriter writer;
        SchemeBenchProject::SetUpScheme(writer, "1000 элементов", kWidth, kHeight, kBackground);
        for (int32_t i = 0; i < kElements; ++i)
            AddElement(writer, i);
        writer.SaveToFile(FRoot + "FORMS/" + kScheme);
        FReady = true;
    }

    std::string FRoot;
    std::string FError;
    bool FReady = false;
};

std::unique_ptr<GDBPanel::TGDBPanel> ShownPanel(benchmark::State& state)
{
    TDisplayProject& project = TDisplayProject::Get();
    if (!project.Ready()) {
        state.SkipWithError(("project: " + project.Error()).c_str());
        return nullptr;
    }
    MsgBoxes::ClearLog();
    auto panel = std::make_unique<GDBPanel::TGDBPanel>(nullptr);
    panel->SetShemeName(TDisplayProject::kScheme);
    if (!panel->LoadScheme() || !MsgBoxes::Log().empty() || panel->Elements().Count != kElements) {
        state.SkipWithError("the scheme did not load whole");
        return nullptr;
    }
    panel->SetActive(true);
    return panel;
}

void BM_DrawDisplayElements1000(benchmark::State& state)
{
    auto panel = ShownPanel(state);
    if (!panel)
        return;
    for (auto _ : state) {
        panel->RedrawAll();
        benchmark::DoNotOptimize(panel->WorkBitmap().PixelColor(kWidth / 2, kHeight / 2));
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_DrawDisplayElements1000)->Unit(benchmark::kMillisecond);

// One pushed value per iteration, alternating between two values so every push is a
// change; arg: which element type takes it (0 line, 1 gauge, 2 label, 3 arrow, 4 scale,
// 5 3D gauge, 6 shape, 7 polyline).
void BM_OneValueChange(benchmark::State& state)
{
    auto panel = ShownPanel(state);
    if (!panel)
        return;
    const int32_t element = 496 + static_cast<int32_t>(state.range(0));
    CoreRecords::TTagValueEntry entry{};
    entry.Id = CNApi::kInternalIdBase + element;
    float value = 20;
    for (auto _ : state) {
        value = value == 20 ? 80 : 20;
        entry.Value = value;
        panel->PushValue(entry);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OneValueChange)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

}  // namespace
