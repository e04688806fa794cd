// Reading a device description with many requests: the time per request should stay the
// same from 1 000 to 50 000 requests (the reader walks the text once). Reports requests
// per second.
#include <benchmark/benchmark.h>

#include <string>

#include "drivers/engine/DrvXmlTools.h"
#include "platform/text/StringList.h"

namespace {

void DescriptionLines(int requests, StringList::TStringList& lines)
{
    lines.Add("<EDDV2_Kovaltrima>");
    lines.Add("  <device name=\"Big\">");
    lines.Add("    <requestlist>");
    for (int i = 0; i < requests; ++i) {
        lines.Add("      <reguest name=\"r" + std::to_string(i) + "\" address=\"" + std::to_string(i % 65536) +
                  "\" size=\"2\" function=\"3\">");
        lines.Add("        <datablock><item type=\"word\" proc=\"value\" tsaddress=\"" + std::to_string(i) +
                  "\"/></datablock>");
        lines.Add("      </reguest>");
    }
    lines.Add("    </requestlist>");
    lines.Add("  </device>");
    lines.Add("</EDDV2_Kovaltrima>");
}

void BM_LoadDescription(benchmark::State& state)
{
    const int requests = int(state.range(0));
    StringList::TStringList lines;
    DescriptionLines(requests, lines);
    for (auto _ : state) {
        DrvXmlTools::TEDDV2File file;
        if (!file.LoadFromStrings(lines))
            state.SkipWithError("the description does not load");
        benchmark::DoNotOptimize(file.Count);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * requests);
}

}  // namespace

BENCHMARK(BM_LoadDescription)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
