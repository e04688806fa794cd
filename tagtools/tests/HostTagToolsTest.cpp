// Palvesto and Quenfold loaded by kovhost: their services listed, the generator running
// after its run request and stopped with its worker joined when the host exits.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/ipc/IpcNames.h"
#include "testing/HostProcess.h"
#include "testing/TempDir.h"

namespace {

TEST(HostTagTools, GeneratorRunsUntilTheHostExits)
{
    TempDir::TTempDir dir;
    dir.Write("project.ini",
              "[Project]\nName=Tools\n[Modules]\nPalvesto=extension;Palvesto.Ext;\nQuenfold=extension;Quenfold.Ext;\n");
    dir.Write("tags.csv", "id;name;type;value;min;max\n1;Signal;analog;0;0;100\n");
    HostProcess::TOptions options;
    options.IpcPrefix = IpcNames::Prefix() + "host_";
    HostProcess::THostProcess host(dir.Root, options);
    ASSERT_TRUE(host.Running());
    ASSERT_TRUE(host.WaitForLine("service Palvesto 3 Генератор сигналов произвольной формы")) << host.Seen();
    ASSERT_TRUE(host.WaitForLine("service Quenfold 0 Линза в подсистеме визуализации.")) << host.Seen();

    host.Send("run Palvesto 3 [General]\\nTag Name=Signal\\nRepeat=0\\nPeriod=100\\nType=0\\nMinimum=7\\nMaximum=9");
    ASSERT_TRUE(host.WaitForLine("ran Palvesto 3 0")) << host.Seen();
    // Both values come round while the generator runs on its own (asked again and again:
    // the protocol has no line for a value the core took).
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 20000 && !(sawLow && sawHigh); ++i) {
        const size_t from = host.Lines().size();
        host.Send("get Signal");
        const int at = host.Find([](const std::string& l) { return l.rfind("tag Signal ", 0) == 0; }, from);
        ASSERT_GE(at, 0) << host.Seen();
        sawLow = sawLow || host.Lines()[at] == "tag Signal 7";
        sawHigh = sawHigh || host.Lines()[at] == "tag Signal 9";
    }
    EXPECT_TRUE(sawLow && sawHigh) << host.Seen();

    // The lens answers headless too: shown, then hidden.
    host.Send("run Quenfold 0 [common]\\nScaling=3");
    EXPECT_TRUE(host.WaitForLine("ran Quenfold 0 0")) << host.Seen();
    host.Send("run Quenfold 0 ");
    EXPECT_TRUE(host.WaitForLine("ran Quenfold 0 -1")) << host.Seen();

    // The end frees the libraries: the worker is joined and the host ends by itself.
    const auto start = std::chrono::steady_clock::now();
    host.Quit(20000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << host.Seen();
    EXPECT_TRUE(host.WaitForLine("journal KOVHOST 0 модули останавливаются", 0, 0)) << host.Seen();
}

}  // namespace
