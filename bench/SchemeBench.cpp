// The scheme panel at run time: a full redraw of a scheme of 1000 lines of mixed widths
// and dash styles into the panel's work bitmap (ms per frame, printed beside the 16 ms a
// frame may take at 60 frames a second), and one poll round over 10k bound tags (ms per round and
// tags/s, to hold against the 100 ms the panel allows its polling per tick).
//
// One generated project of 10k tags in a temporary folder serves both; the schemes are
// written with the test scheme writer from the lines' own records and read back by the
// panel as a run-time scheme.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>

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
#include "platform/time/LocalClock.h"
#include "scheme/display/DisplayElements.h"
#include "scheme/display/line/OLine.h"
#include "scheme/frame/model/ColorIndex.h"
#include "scheme/frame/panel/GDBPanel.h"
#include "scheme/writer/LineMaker.h"
#include "scheme/writer/SchemeWriter.h"

namespace {

constexpr int32_t kTagCount = 10000;
constexpr int32_t kDrawLines = 1000;
// A frame of the 1000 lines within one refresh at 60 frames a second.
constexpr double kFrameGoalMs = 16;
constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 1024;
// Every tag starts at this value; its line's colour table maps 0..100 in four rows.
constexpr float kStartValue = 10;
constexpr Canvas::TColor kBackground = 0xE0E0E0;

std::string TagName(int32_t i)
{
    char name[16];
    std::snprintf(name, sizeof name, "T%05d", i);
    return name;
}

// A small deterministic generator, so every run draws the same scheme.
struct TRandom {
    uint32_t State = 12345;
    int32_t Next(int32_t bound)
    {
        State = State * 1664525u + 1013904223u;
        return static_cast<int32_t>((State >> 8) % static_cast<uint32_t>(bound));
    }
};

void AddLine(SchemeWriter::TSchemeWriter& writer, Canvas::TPoint a, Canvas::TPoint b, int32_t width, uint8_t type,
             uint8_t startMark, uint8_t endMark, const std::string& tag)
{
    OLine::TLine line(nullptr, Element::TElementCreateInfo{});
    LineMaker::SetUp(line, a, b, width, type, startMark, endMark, 0x404040);
    line.Tags().AddByName(tag);
    line.SetUseGlobalTable(false);
    line.ColorTable().AddEntry(0, 30, 0x00A000, 0x00A000, 0);
    line.ColorTable().AddEntry(30, 70, 0x00C0C0, 0x00C0C0, 0);
    line.ColorTable().AddEntry(70, 90, 0x0080FF, 0x0080FF, 0);
    line.ColorTable().AddEntry(90, 100, 0x0000FF, 0xFFFFFF, 0);
    writer.AddElement(OLine::kTypeCode, line);
}

void SetUpWriter(SchemeWriter::TSchemeWriter& writer, const char* title)
{
    SchemeBenchProject::SetUpScheme(writer, title, kWidth, kHeight, kBackground);
}

// The project folder with its tags and the two schemes, made on first use and removed
// when the program ends.
class TSchemeProject {
public:
    static TSchemeProject& Get()
    {
        static TSchemeProject project;
        return project;
    }
    ~TSchemeProject()
    {
        ElementClasses::Global().Unregister(OLine::kTypeCode);
        SchemeBenchProject::Unload(FRoot);
    }
    bool Ready() const { return FReady; }
    const std::string& Error() const { return FError; }

    // Every tag back at its start value.
    void ResetValues()
    {
        for (int32_t i = 0; i < kTagCount; ++i)
            CNSetVariableValue(CNApi::kInternalIdBase + i, kStartValue, 0, 0);
    }

    static constexpr const char* kDrawScheme = "Lines1000.gdb";
    static constexpr const char* kPollScheme = "Tags10k.gdb";

private:
    TSchemeProject()
    {
        FRoot = SchemeBenchProject::Load(
            "SchemeBench", kTagCount, TagName, [](int32_t) { return kStartValue; }, &FError);
        if (!FError.empty())
            return;

        // 1000 lines of every width, type and end mark across the whole panel.
        TRandom random;
        SchemeWriter::TSchemeWriter draw;
        SetUpWriter(draw, "1000 линий");
        for (int32_t i = 0; i < kDrawLines; ++i) {
            const Canvas::TPoint a{20 + random.Next(kWidth - 40), 20 + random.Next(kHeight - 40)};
            Canvas::TPoint b = a;
            // Arrows are drawn on straight lines only; a third of the lines are oblique.
            switch (i % 3) {
            case 0:
                b.X = 20 + random.Next(kWidth - 40);
                break;
            case 1:
                b.Y = 20 + random.Next(kHeight - 40);
                break;
            default:
                b.X = 20 + random.Next(kWidth - 40);
                b.Y = 20 + random.Next(kHeight - 40);
            }
            AddLine(draw, a, b, 1 + random.Next(5), static_cast<uint8_t>(random.Next(3)),
                    static_cast<uint8_t>(random.Next(4)), static_cast<uint8_t>(random.Next(4)), TagName(i));
        }
        draw.SaveToFile(FRoot + "FORMS/" + kDrawScheme);

        // 10k short lines, one tag each, on a grid of 100 x 100 cells.
        SchemeWriter::TSchemeWriter poll;
        SetUpWriter(poll, "10k тегов");
        for (int32_t i = 0; i < kTagCount; ++i) {
            const int32_t x = 4 + (i % 100) * 12;
            const int32_t y = 4 + (i / 100) * 10;
            AddLine(poll, {x, y}, {x + 8, y}, 2, OLine::ltSolid, OLine::tmNone, OLine::tmNone, TagName(i));
        }
        poll.SaveToFile(FRoot + "FORMS/" + kPollScheme);
        FReady = true;
    }

    std::string FRoot;
    std::string FError;
    bool FReady = false;
};

// A shown run-time panel with the scheme loaded, or nullptr with the benchmark skipped.
std::unique_ptr<GDBPanel::TGDBPanel> ShownPanel(benchmark::State& state, const char* scheme, int32_t elements,
                                                const LocalClock::TClock& clock = LocalClock::SystemClock())
{
    TSchemeProject& project = TSchemeProject::Get();
    if (!project.Ready()) {
        state.SkipWithError(("project: " + project.Error()).c_str());
        return nullptr;
    }
    project.ResetValues();
    MsgBoxes::ClearLog();
    auto panel = std::make_unique<GDBPanel::TGDBPanel>(nullptr, false, clock);
    panel->SetShemeName(scheme);
    if (!panel->LoadScheme() || !MsgBoxes::Log().empty() || panel->Elements().Count != elements) {
        state.SkipWithError("the scheme did not load whole");
        return nullptr;
    }
    panel->SetActive(true);
    return panel;
}

void BM_DrawScheme1000Lines(benchmark::State& state)
{
    auto panel = ShownPanel(state, TSchemeProject::kDrawScheme, kDrawLines);
    if (!panel)
        return;
    // A frame of nothing but background would time an empty loop.
    int64_t inked = 0;
    for (int32_t y = 0; y < kHeight; y += 2)
        for (int32_t x = 0; x < kWidth; x += 2)
            inked += panel->WorkBitmap().PixelColor(x, y) != kBackground;
    if (inked < kDrawLines) {
        state.SkipWithError("the lines were not drawn");
        return;
    }
    double totalMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        panel->RedrawAll();
        benchmark::DoNotOptimize(panel->WorkBitmap().PixelColor(kWidth / 2, kHeight / 2));
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(state.iterations() * kDrawLines);
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The figure beside its goal: wall-clock ms per frame against 16 ms.
    state.counters["ms_per_frame"] = benchmark::Counter(totalMs, benchmark::Counter::kAvgIterations);
    state.counters["goal_ms"] = kFrameGoalMs;
}
BENCHMARK(BM_DrawScheme1000Lines)->Unit(benchmark::kMillisecond);

// One poll round: two ticks, since the panel polls on every second one. The clock stands
// still, so the 100 ms budget never ends the round early and every element is polled;
// the time per round says how far 10k tags are from that budget.
//   arg 0: values unchanged since the last round (each element reads its tag and stops);
//   arg 1: every value changed (each element takes its value and is redrawn). The
//          panel's value notices are off here, so the change reaches it by polling only.
void BM_PollRound10k(benchmark::State& state)
{
    // A clock that stands still: the poll budget never runs out, so a round polls every element.
    static const LocalClock::TSteppedClock still(0, 0);
    auto panel = ShownPanel(state, TSchemeProject::kPollScheme, kTagCount, still);
    if (!panel)
        return;
    if (panel->Links().Count != kTagCount) {
        state.SkipWithError("not every tag is bound");
        return;
    }
    const bool changing = state.range(0) != 0;
    if (changing)
        panel->Links().UnregisterGroup();
    float value = kStartValue;
    for (auto _ : state) {
        if (changing) {
            state.PauseTiming();
            value = value == kStartValue ? 50.0f : kStartValue;
            for (int32_t i = 0; i < kTagCount; ++i)
                CNSetVariableValue(CNApi::kInternalIdBase + i, value, 0, 0);
            state.ResumeTiming();
        }
        panel->Tick();
        panel->Tick();
    }
    if (panel->PollCursor() != kTagCount)
        state.SkipWithError("a round did not reach the last element");
    state.SetItemsProcessed(state.iterations() * kTagCount);
    state.counters["budget_ms"] = static_cast<double>(GDBPanel::kPollBudgetMs);
}
BENCHMARK(BM_PollRound10k)->Arg(0)->Arg(1)->ArgName("changed")->Unit(benchmark::kMillisecond);

}  // namespace
