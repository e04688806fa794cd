// Costs of the foundation units: sorted insertion into a pointer collection (a binary
// search and one block move per item, so the move grows with the list) and cutting and
// parsing a device description with the XML element reader.
#include "foundation/TArray.h"
#include "foundation/XMLData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

// Integer keys stored in the item pointers' targets; the list does not own them.
class TIntList : public TArray::TSortedArray {
public:
    explicit TIntList(int32_t delta) : TSortedArray(delta) {}
    int32_t Compare(const void* a, const void* b) const override
    {
        const int32_t x = *static_cast<const int32_t*>(a);
        const int32_t y = *static_cast<const int32_t*>(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
};

void BM_SortedInsertRandom(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    std::vector<int32_t> keys(n);
    std::iota(keys.begin(), keys.end(), 0);
    std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
    for (auto _ : state) {
        TIntList list(100);
        for (int32_t& k : keys)
            list.Add(&k);
        benchmark::DoNotOptimize(list.Count);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}
BENCHMARK(BM_SortedInsertRandom)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

std::string DeviceDescription(int devices, int registers)
{
    std::string text = "<!-- generated -->\n<config AutoRunServer='1'>\n";
    for (int d = 0; d < devices; ++d) {
        text += "  <device name='Device " + std::to_string(d) + "' ip=\"127.0.0.1\" port='502'>\n";
        for (int r = 0; r < registers; ++r)
            text += "    <register address='" + std::to_string(r) + "' type=\"word\" scale='$10'/>\n";
        text += "  </device>\n";
    }
    return text + "</config>\n";
}

void BM_XmlReadDescription(benchmark::State& state)
{
    const std::string file = DeviceDescription(static_cast<int>(state.range(0)), 50);
    for (auto _ : state) {
        int64_t sum = 0;
        std::string text = file;
        std::string element;
        XMLData::CutNextElement(text, element);
        XMLData::TXMLDataItem root;
        root.Parse(element);
        std::string devices = root.InnerText;
        for (XMLData::CutNextElement(devices, element); !element.empty(); XMLData::CutNextElement(devices, element)) {
            XMLData::TXMLDataItem device;
            device.Parse(element);
            std::string regs = device.InnerText;
            for (XMLData::CutNextElement(regs, element); !element.empty(); XMLData::CutNextElement(regs, element)) {
                XMLData::TXMLDataItem reg;
                reg.Parse(element);
                sum += reg.GetAttrInt("address", 0) + reg.GetAttrInt("scale", 1);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_XmlReadDescription)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
