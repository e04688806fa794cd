// The demo scheme's operator controls end to end: the host loads Pelistor and Skarnel as
// kovhost does, Skarnel's scheme window shows the demo scheme offscreen, a synthetic drag
// on the setpoint slider and key steps on the knob write their tags into the core, and
// Pelistor serves the new setpoint to an independent libmodbus client over loopback.
#include <gtest/gtest.h>
#include <modbus/modbus.h>
#include <QApplication>
#include <QDialog>
#include <QTest>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core/CNApi.h"
#include "host/HostApp.h"
#include "platform/text/Cp1251.h"
#include "platform/win/Window.h"
#include "testing/LoopbackPort.h"
#include "testing/ScriptedUi.h"
#include "testing/TempDir.h"
#include "testing/TestPaths.h"

namespace {

float ValueOf(const char* name)
{
    const int32_t id = CNGetVariableInternalId(Cp1251::FromUtf8(name).c_str(), 0, 0);
    float v = -1;
    CoreRecords::TTimeStamp stamp{};
    CNGetVariableValue(id, &v, &stamp);
    return v;
}

// Reads one holding register from the agent in a thread of its own while the host's event
// loop (which serves the agent's socket) runs here; -1 when the read fails.
int ReadRegister(int port, int address)
{
    std::atomic<int> result{-2};
    std::thread client([&] {
        modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
        modbus_set_response_timeout(ctx, 5, 0);
        uint16_t reg = 0;
        const bool ok = modbus_connect(ctx) == 0 && modbus_read_registers(ctx, address, 1, &reg) == 1;
        modbus_close(ctx);
        modbus_free(ctx);
        result = ok ? reg : -1;
    });
    Win::WaitProcessing([&] { return result != -2; }, 10000);
    client.join();
    return result;
}

class ControlsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        Port = LoopbackPort::Free();
        // The demo's tags and scheme, with the agent and the scheme library only, and no
        // simulated signals, so that every change comes from the controls.
        std::filesystem::copy_file(TestPaths::Source("/demo/tags.csv"), Dir.Path("tags.csv"));
        std::filesystem::create_directories(Dir.Path("FORMS"));
        std::filesystem::copy_file(TestPaths::Source("/demo/FORMS/Demo.gdb"), Dir.Path("FORMS/Demo.gdb"));
        Dir.Write("project.ini",
                  "[Project]\nName=Controls\nDecimalSeparator=,\n[Modules]\n"
                  "Pelistor=agent;Pelistor.agn;Agent\nSkarnel=extension;Skarnel.Ext;\n");
        Dir.Write("Agent/Pelistor.ini", "[MODBUS TCP Agent]\r\nPort=" + std::to_string(Port) + "\r\n");
        Dir.MakeDir("Debugger");
        HostApp::TOptions options;
        options.ProjectDir = Dir.Root;
        options.ModulesDir = TestPaths::BinDir();
        Host = std::make_unique<HostApp::THost>(options);
        Host->SetOutput([](const std::string&) {});
        std::string error;
        ASSERT_TRUE(Host->Start(&error)) << error;
        // From here on the scheme window may show, and the test answers it.
        Ui.emplace();
    }
    void TearDown() override
    {
        Ui.reset();
        if (Host)
            Host->Stop();
    }

    TempDir::TTempDir Dir;
    int Port = 0;
    std::unique_ptr<HostApp::THost> Host;
    std::optional<ScriptedUi::TScript> Ui;
};

TEST_F(ControlsEndToEnd, DraggedSliderWritesSetpointThatPelistorServes)
{
    // The map orders the tags with a driver address by name: PumpSpeed, Setpoint,
    // TankLevel, ...; Setpoint's register 1 holds its initial 60.
    constexpr int kSetpointRegister = 1;
    ASSERT_EQ(ReadRegister(Port, kSetpointRegister), 60);

    std::string seen = "no window";
    Ui->Drive([&](QWidget* window) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (!dialog)
            return;
        QWidget* slider = dialog->findChild<QWidget*>("ZVKSlider");
        QWidget* knob = dialog->findChild<QWidget*>("KnobRegulator");
        if (!slider || !knob || !slider->isVisible()) {
            seen = "no visible slider and knob";
            dialog->reject();
            return;
        }
        seen.clear();
        // A drag from the slider's middle past its right end: the range's maximum.
        const int y = slider->height() / 2;
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, y));
        QTest::mouseMove(slider, QPoint(slider->width() * 3 / 4, y));
        if (ValueOf("Setpoint") != 60)
            seen += "written before the release; ";
        QTest::mouseMove(slider, QPoint(slider->width() + 40, y));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() + 40, y));
        // Two page steps of 100 on the knob from 750.
        knob->setFocus();
        QTest::keyClick(knob, Qt::Key_PageUp);
        QTest::keyClick(knob, Qt::Key_PageUp);
        dialog->reject();
    });
    const int32_t rc = Host->RunService("Skarnel", 0, "[Common]\r\nName=Demo\r\n");
    EXPECT_EQ(seen, "");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(ValueOf("Setpoint"), 100.0f);
    EXPECT_EQ(ValueOf("SpeedSetpoint"), 950.0f);
    EXPECT_EQ(ReadRegister(Port, kSetpointRegister), 100) << "Pelistor serves the new setpoint";
}

}  // namespace
