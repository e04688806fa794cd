#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include "drivers/master/DrvTerminal.h"
#include "drivers/master/tests/DialogTestKit.h"
#include "platform/text/FixedText.h"

namespace {

using DrvTerminal::CommandTerminal;
using DrvTerminal::RequestTerminal;
using DrvTerminal::TTerminalWindow;
using VeltDialogTest::TTestDriver;

void AddDevice(DrvShared::TDriver& driver, const std::string& name)
{
    DrvShared::TDeviceList& devices = driver.Devices();
    devices.AddDefault();
    devices.Device(devices.Count - 1)->Properties().SetProperty("DeviceName", name, DrvShared::pkText);
    devices.Device(devices.Count - 1)->ApplyProperties();
}

// What the device server writes for the device it shows.
void ServerWrites(Intercom::TIntercomInterface& block, int32_t device, const std::string& text,
                  const std::string& endpoint, bool link, int32_t interval, int32_t duration)
{
    Intercom::TTerminalHeader header{};
    FixedText::WriteShort(header.Endpoint, endpoint);
    header.Link = link ? 1 : 0;
    header.Interval = interval;
    header.Duration = duration;
    block.Terminals[RequestTerminal].WriteHeader(device, header);
    ASSERT_TRUE(block.Terminals[RequestTerminal].WriteText(text));
}

class DrvTerminalTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Block.CreateBlock("VeltdlgTerminal.dat", 0)) << Block.LastError(); }
    TTestDriver Driver;
    Intercom::TIntercomInterface Block;
};

TEST_F(DrvTerminalTest, WithoutDevicesOnlyTheCommandTerminalUpdates)
{
    TTerminalWindow window(nullptr, &Driver, &Block);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Информация о работе драйвера..."));
    EXPECT_EQ(window.DeviceListBox->count(), 0);
    EXPECT_FALSE(window.DeviceListBox->isEnabled());
    EXPECT_TRUE(window.TimerActive());

    ASSERT_TRUE(Block.Terminals[CommandTerminal].WriteText("Команда: запись 30"));
    Block.Terminals[RequestTerminal].SetSelectedDevice(0);
    ASSERT_TRUE(Block.Terminals[RequestTerminal].WriteText("опрос"));
    window.Refresh();
    EXPECT_EQ(window.CommandsTerminalMemo->toPlainText(), QStringLiteral("Команда: запись 30"));
    EXPECT_TRUE(window.TerminalMemo->toPlainText().isEmpty());
}

TEST_F(DrvTerminalTest, SelectedDeviceShowsItsExchangeAndHeader)
{
    AddDevice(Driver, "Насос");
    AddDevice(Driver, "Вентилятор");
    Block.Terminals[RequestTerminal].SetSelectedDevice(-1);
    TTerminalWindow window(nullptr, &Driver, &Block);
    EXPECT_TRUE(window.DeviceListBox->isEnabled());
    EXPECT_EQ(window.DeviceListBox->count(), 2);
    EXPECT_EQ(window.DeviceListBox->currentRow(), 0);
    EXPECT_EQ(Block.Terminals[RequestTerminal].SelectedDevice(), 0);

    ServerWrites(Block, 0, "(00)(01)(00)(00)", "127.0.0.1:502", true, 2000, 15);
    window.Refresh();
    EXPECT_EQ(window.TerminalMemo->toPlainText(), QStringLiteral("(00)(01)(00)(00)"));
    EXPECT_EQ(window.PortNamePanel->text(), QStringLiteral("127.0.0.1:502"));
    EXPECT_EQ(window.FrequensyPanel->text(), QStringLiteral("2000"));
    EXPECT_EQ(window.IntervalPanel->text(), QStringLiteral("15"));
    EXPECT_EQ(window.ConnectionStatePanel->text(), QStringLiteral("Ok"));
    EXPECT_EQ(window.ConnectionStatePanel->palette().color(QPalette::WindowText), QColor(Qt::black));

    ServerWrites(Block, 0, "нет ответа", "127.0.0.1:502", false, 2000, 100);
    window.Refresh();
    EXPECT_EQ(window.TerminalMemo->toPlainText(), QStringLiteral("нет ответа"));
    EXPECT_EQ(window.ConnectionStatePanel->text(), QStringLiteral("Lost"));
    EXPECT_EQ(window.ConnectionStatePanel->palette().color(QPalette::WindowText), QColor(128, 0, 0));
}

TEST_F(DrvTerminalTest, ChoosingAnotherDeviceMovesTheControllerAndWaitsForItsExchange)
{
    AddDevice(Driver, "Насос");
    AddDevice(Driver, "Вентилятор");
    TTerminalWindow window(nullptr, &Driver, &Block);
    ServerWrites(Block, 0, "первое", "10.0.0.1:502", true, 1000, 5);
    window.Refresh();
    ASSERT_EQ(window.TerminalMemo->toPlainText(), QStringLiteral("первое"));

    window.DeviceListBox->setCurrentRow(1);
    EXPECT_EQ(Block.Terminals[RequestTerminal].SelectedDevice(), 1);
    window.Refresh();
    EXPECT_TRUE(window.TerminalMemo->toPlainText().isEmpty());

    ServerWrites(Block, 1, "второе", "10.0.0.2:502", true, 1000, 7);
    window.Refresh();
    EXPECT_EQ(window.TerminalMemo->toPlainText(), QStringLiteral("второе"));
    EXPECT_EQ(window.PortNamePanel->text(), QStringLiteral("10.0.0.2:502"));

    // The server still showing another device's exchange: the memo stays empty.
    Block.Terminals[RequestTerminal].SetSelectedDevice(0);
    window.Refresh();
    EXPECT_TRUE(window.TerminalMemo->toPlainText().isEmpty());
}

TEST_F(DrvTerminalTest, TimerRefreshesByItselfUntilSwitchedOff)
{
    AddDevice(Driver, "Насос");
    TTerminalWindow window(nullptr, &Driver, &Block);
    ServerWrites(Block, 0, "сам", "10.0.0.1:502", true, 1000, 5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.TerminalMemo->toPlainText() == QStringLiteral("сам"); }, 5000));

    window.DisableCheck->setChecked(true);
    EXPECT_FALSE(window.TimerActive());
    window.DisableCheck->setChecked(false);
    EXPECT_TRUE(window.TimerActive());
}

TEST(DrvTerminal, WithoutDriverOrBlockNothingIsShown)
{
    TTestDriver driver;
    AddDevice(driver, "Насос");
    TTerminalWindow noBlock(nullptr, &driver, nullptr);
    EXPECT_EQ(noBlock.DeviceListBox->count(), 0);
    EXPECT_FALSE(noBlock.DeviceListBox->isEnabled());
    noBlock.Refresh();
    EXPECT_TRUE(noBlock.CommandsTerminalMemo->toPlainText().isEmpty());

    // A block that could not be created has every section detached.
    Intercom::TIntercomInterface detached;
    TTerminalWindow noDriver(nullptr, nullptr, &detached);
    noDriver.Refresh();
    EXPECT_EQ(noDriver.DeviceListBox->count(), 0);
}

}  // namespace
