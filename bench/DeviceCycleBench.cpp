// The device engine's poll: one whole cycle of a Modbus-TCP device against a libmodbus
// server on loopback (connect, requests, decode with a formula per value, disconnect),
// and the decode of one data block alone. Both report values per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "drivers/engine/DrvDevice.h"
#include "drivers/engine/DrvValues.h"
#include "drivers/engine/DrvXmlTools.h"
#include "drivers/engine/Modbus_Protocol.h"
#include "drivers/engine/tests/DrvCyclesFixture.h"
#include "drivers/engine/tests/ModbusTestServer.h"
#include "platform/text/StringList.h"

namespace {

// Device "Bench PLC": 20 scaled words (registers 0..19, tags 1..20), 10 signed words
// offset and scaled (registers 20..29, tags 21..30), 5 singles (registers 30..39, tags
// 31..35) and a bit string (register 40, tags 100..115): 51 values a cycle, three requests.
std::vector<std::string> CycleDescriptionLines()
{
    std::vector<std::string> lines = {
        "<EDDV2_Kovaltrima>",  "  <device name=\"Bench PLC\">",
        "    <requestlist>",   "      <reguest name=\"analog\" address=\"0\" size=\"30\" function=\"3\">",
        "        <datablock>",
    };
    for (int i = 0; i < 20; ++i)
        lines.push_back("          <item type=\"word\" proc=\"value\" tsaddress=\"" + std::to_string(1 + i) +
                        "\" expression=\"%VALUE% / 10\"/>");
    for (int i = 0; i < 10; ++i)
        lines.push_back("          <item type=\"smallint\" proc=\"value\" tsaddress=\"" + std::to_string(21 + i) +
                        "\" expression=\"(%VALUE% - 100) * 0.5\"/>");
    lines.insert(lines.end(), {
                                  "        </datablock>",
                                  "      </reguest>",
                                  "      <reguest name=\"float\" address=\"30\" size=\"10\" function=\"3\">",
                                  "        <datablock>",
                              });
    for (int i = 0; i < 5; ++i)
        lines.push_back("          <item type=\"single\" proc=\"value\" tsaddress=\"" + std::to_string(31 + i) +
                        "\" expression=\"Max(%VALUE%, 0) * 2\"/>");
    lines.insert(lines.end(), {
                                  "        </datablock>",
                                  "      </reguest>",
                                  "      <reguest name=\"bits\" address=\"40\" size=\"1\" function=\"3\">",
                                  "        <datablock>",
                                  "          <item type=\"word\" proc=\"bitstring\" tsaddress=\"100\"/>",
                                  "        </datablock>",
                                  "      </reguest>",
                                  "    </requestlist>",
                                  "  </device>",
                                  "</EDDV2_Kovaltrima>",
                              });
    return lines;
}

constexpr int CycleValues = 20 + 10 + 5 + 16;

// The process-wide Modbus driver with the bench description as its description.
DrvTest::TTestDriver& CycleDriver()
{
    static DrvTest::TTestDriver* driver = [] {
        auto* d = new DrvTest::TTestDriver;
        d->LoadSpecificData(false, "/nonexistent/Veltmark.cfg");
        StringList::TStringList lines;
        for (const std::string& line : CycleDescriptionLines())
            lines.Add(line);
        Modbus_Protocol::Description()->FreeAll();
        if (!Modbus_Protocol::Description()->LoadFromStrings(lines))
            throw std::runtime_error("bench description does not load");
        return d;
    }();
    return *driver;
}

float ValueOf(const DrvShared::TReceiveVariables& values, int tagAddress)
{
    for (int32_t i = 0; i < values.Count; ++i)
        if (values.Item(i)->TagAddress == tagAddress)
            return values.Item(i)->Value;
    return std::nanf("");
}

void BM_DeviceCycle(benchmark::State& state)
{
    TModbusTestServer server;
    server.WithMap([](modbus_mapping_t& m) {
        for (int i = 0; i < 20; ++i)
            m.tab_registers[i] = uint16_t(100 * i);
        for (int i = 20; i < 30; ++i)
            m.tab_registers[i] = uint16_t(int16_t(-i));
        for (int i = 30; i < 40; i += 2) {
            m.tab_registers[i] = 0x0000;  // single 1.5, low word first
            m.tab_registers[i + 1] = 0x3FC0;
        }
        m.tab_registers[40] = 0x8005;
    });
    std::unique_ptr<DrvShared::TDeviceList> list = CycleDriver().MakeDeviceList();
    DrvTest::TDeviceSettings settings;
    settings.Port = server.Port();
    settings.RetryCount = 1;
    settings.RequestType = "Bench PLC";
    DrvTest::TWiredDevice& device = DrvTest::AddDevice(*list, settings);
    DrvShared::TReceiveVariables values;

    // One checked cycle first, so a broken setup does not pass for a fast one. Tag 22:
    // (-21 - 100) * 0.5 = -60.5, back to a smallint by halves to even: -60.
    if (!device.RequestCycle(*list, values) || values.Count != CycleValues || ValueOf(values, 2) != 10.0f ||
        ValueOf(values, 22) != -60.0f || ValueOf(values, 31) != 3.0f || ValueOf(values, 115) != 1.0f) {
        state.SkipWithError("the checked cycle did not decode as expected");
        return;
    }
    int64_t failures = 0;
    for (auto _ : state) {
        values.FreeAll();
        if (!device.RequestCycle(*list, values))
            ++failures;
        benchmark::DoNotOptimize(values.Count);
    }
    if (failures > 0)
        state.SkipWithError("some cycles failed");
    state.SetItemsProcessed(state.iterations() * CycleValues);
    state.counters["connections"] = server.Connections();
}
BENCHMARK(BM_DeviceCycle)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A description of one device "D" whose one request holds n word items, each with the
// formula when withFormula.
std::string DecodeDescription(int n, bool withFormula)
{
    std::string text = "<EDDV2_Kovaltrima><device name=\"D\"><requestlist><reguest name=\"R\" address=\"0\" size=\"" +
                       std::to_string(n) + "\"><datablock>";
    for (int i = 0; i < n; ++i) {
        text += "<item type=\"word\" proc=\"value\" tsaddress=\"" + std::to_string(1 + i) + "\"";
        if (withFormula)
            text += " expression=\"%VALUE% / 10\"";
        text += "/>";
    }
    return text + "</datablock></reguest></requestlist></device></EDDV2_Kovaltrima>";
}

// Args: items in the block, 1 with a formula per item.
void BM_DecodePath(benchmark::State& state)
{
    const int n = int(state.range(0));
    const bool withFormula = state.range(1) != 0;
    DrvXmlTools::TEDDV2File file;
    StringList::TStringList lines;
    lines.SetText(DecodeDescription(n, withFormula));
    DrvXmlTools::TDeviceEntry* entry = file.LoadFromStrings(lines) ? file.FindDevice("D") : nullptr;
    if (!entry) {
        state.SkipWithError("decode description does not load");
        return;
    }
    DrvXmlTools::TDeviceRequest& request = *entry->Requests.Item(0);
    // Register i holds 10 * i, high byte first as on the wire.
    std::string data;
    for (int i = 0; i < n; ++i) {
        const int v = 10 * i;
        data += char(v >> 8);
        data += char(v & 0xFF);
    }
    DrvShared::TReceiveVariables values;
    StringList::TStringList log;

    const float expectLast = withFormula ? float(n - 1) : float(10 * (n - 1));
    if (file.DecodeDataBlock(data, "MODBUS-TCP", &log, values, request, 1) != 0 || values.Count != n ||
        ValueOf(values, n) != expectLast) {
        state.SkipWithError("the checked decode did not give the expected values");
        return;
    }
    for (auto _ : state) {
        values.FreeAll();
        benchmark::DoNotOptimize(file.DecodeDataBlock(data, "MODBUS-TCP", &log, values, request, 1));
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DecodePath)->ArgsProduct({{10, 100}, {0, 1}})->ArgNames({"items", "formula"});

}  // namespace
