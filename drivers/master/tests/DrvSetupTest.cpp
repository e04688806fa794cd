#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include "drivers/master/DevicePropertyEditor.h"
#include "drivers/master/DrvSetup.h"
#include "drivers/master/DrvValEditor.h"
#include "drivers/master/tests/DialogTestKit.h"
#include "platform/text/Cp1251.h"
#include "testing/ScriptedUi.h"
#include "testing/TempDir.h"

namespace {

using DevicePropertyEditor::TDeviceSetupDialog;
using DrvSetup::TDriverSetupDlg;
using TempDir::TTempDir;
using VeltDialogTest::TTestDriver;

void AddDevice(DrvShared::TDriver& driver, const std::string& name, const std::string& address)
{
    DrvShared::TDeviceList& devices = driver.Devices();
    devices.AddDefault();
    DrvShared::TDevice* device = devices.Device(devices.Count - 1);
    device->Properties().SetProperty("DeviceName", name, DrvShared::pkText);
    device->Properties().SetProperty("DeviceIPAddress", address, DrvShared::pkText);
    device->ApplyProperties();
}

QStringList Names(const QListWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

int RowOfKey(const QListWidget* list, const char* key)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(DevicePropertyEditor::KeyRole).toString() == QLatin1String(key))
            return i;
    return -1;
}

class DrvSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddDevice(Driver, "Насос", "10.0.0.1");
        AddDevice(Driver, "Вентилятор", "10.0.0.2");
        AddDevice(Driver, "Задвижка", "10.0.0.3");
        Driver.Options.ThreadOnPort = true;
        Driver.Options.GeneralCommandInterval = 1234;
        Driver.Options.AutoRunServer = false;
        Driver.Options.CheckServerInterval = 30;
        Driver.Options.ErrorMngrDisabled = true;
    }
    TTestDriver Driver;
};

TEST_F(DrvSetupTest, OpensOnACopyWithTheFirstDeviceAndTheOptions)
{
    TDriverSetupDlg dialog(nullptr, Driver);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Свойства драйвера MODBUS TCP..."));
    EXPECT_EQ(Names(dialog.DevicesListBox), (QStringList{"Насос", "Вентилятор", "Задвижка"}));
    EXPECT_EQ(dialog.DevicesListBox->currentRow(), 0);
    EXPECT_NE(&dialog.Devices(), &Driver.Devices());
    ASSERT_EQ(dialog.SettingListBox->count(), Driver.Devices().Device(0)->Properties().Count);
    EXPECT_EQ(dialog.SettingListBox->item(RowOfKey(dialog.SettingListBox, "DeviceIPAddress"))->text(),
              QStringLiteral("IP адрес устройства:\b10.0.0.1"));
    EXPECT_TRUE(dialog.EditButton->isEnabled());
    EXPECT_TRUE(dialog.DeleteButton->isEnabled());

    EXPECT_TRUE(dialog.ThreadOnPortCheck->isChecked());
    EXPECT_EQ(dialog.CommandIntervalSpin->value(), 1234);
    EXPECT_FALSE(dialog.AutoRunServerCheck->isChecked());
    EXPECT_EQ(dialog.CheckServerSpin->value(), 30);
    EXPECT_TRUE(dialog.ErrorMngrDisabledCheck->isChecked());
    EXPECT_EQ(dialog.CommandIntervalSpin->minimum(), 1);
    EXPECT_EQ(dialog.CommandIntervalSpin->maximum(), 65535);
    EXPECT_EQ(dialog.CheckServerSpin->maximum(), 3600);
    // The Modbus driver offers no remote access and no additional properties.
    EXPECT_TRUE(dialog.RemoteGroup->isHidden());
    EXPECT_FALSE(dialog.MoreButton->isEnabled());

    dialog.DevicesListBox->setCurrentRow(2);
    EXPECT_EQ(dialog.SettingListBox->item(RowOfKey(dialog.SettingListBox, "DeviceIPAddress"))->text(),
              QStringLiteral("IP адрес устройства:\b10.0.0.3"));
}

TEST(DrvSetup, WithoutDevicesTheListsAreDisabledAndTheNoteIsShown)
{
    TTestDriver driver;
    TDriverSetupDlg dialog(nullptr, driver);
    EXPECT_EQ(dialog.DevicesListBox->count(), 0);
    EXPECT_FALSE(dialog.DevicesListBox->isEnabled());
    EXPECT_FALSE(dialog.SettingListBox->isEnabled());
    EXPECT_FALSE(dialog.EditButton->isEnabled());
    EXPECT_FALSE(dialog.DeleteButton->isEnabled());
    EXPECT_TRUE(dialog.AddButton->isEnabled());
    EXPECT_EQ(dialog.DescriptionLabel->text(),
              QStringLiteral("Нажмите кнопку \"Добавить\" для пополнения списка контролируемых устройств. "
                             "Вы сможете определить свойства устройства и приписать ему логическое имя."));
}

TEST_F(DrvSetupTest, AddStartsAsACopyOfTheSelectedDeviceAndIsSelected)
{
    TDriverSetupDlg dialog(nullptr, Driver);
    dialog.DevicesListBox->setCurrentRow(1);
    ScriptedUi::TScript ui;
    ui.Drive([](QWidget* modal) {
        auto* device = dynamic_cast<TDeviceSetupDialog*>(modal);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->List()->ReadString("DeviceIPAddress", "?"), "10.0.0.2");
        device->List()->SetProperty("DeviceName", "Копия", DrvShared::pkText);
        device->OkButton->click();
    });
    dialog.AddButton->click();
    EXPECT_EQ(Names(dialog.DevicesListBox), (QStringList{"Насос", "Вентилятор", "Задвижка", "Копия"}));
    EXPECT_EQ(dialog.DevicesListBox->currentRow(), 3);
    EXPECT_EQ(dialog.Devices().Device(3)->IPAddress, "10.0.0.2");
    EXPECT_EQ(dialog.Devices().Device(3)->Name, "Копия");
    // Nothing reaches the driver before "Да".
    EXPECT_EQ(Driver.Devices().Count, 3);

    ui.Drive([](QWidget* modal) {
        auto* device = dynamic_cast<TDeviceSetupDialog*>(modal);
        ASSERT_NE(device, nullptr);
        device->CancelButton->click();
    });
    dialog.AddButton->click();
    EXPECT_EQ(dialog.DevicesListBox->count(), 4);
}

TEST(DrvSetup, AddWithoutSelectionStartsFromTheDefaults)
{
    TTestDriver driver;
    TDriverSetupDlg dialog(nullptr, driver);
    ScriptedUi::TScript ui;
    ui.Drive([](QWidget* modal) {
        auto* device = dynamic_cast<TDeviceSetupDialog*>(modal);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->List()->ReadString("DeviceName", "?"), "Modbus TCP device");
        EXPECT_EQ(device->List()->ReadString("Enabled", "?"), "TRUE");
        device->OkButton->click();
    });
    dialog.AddButton->click();
    EXPECT_EQ(Names(dialog.DevicesListBox), QStringList{"Modbus TCP device"});
    EXPECT_TRUE(dialog.DevicesListBox->isEnabled());
    EXPECT_TRUE(dialog.EditButton->isEnabled());
}

TEST_F(DrvSetupTest, EditGoesThroughTheDeviceDialogAndTheValueEditor)
{
    TDriverSetupDlg dialog(nullptr, Driver);
    dialog.DevicesListBox->setCurrentRow(1);
    ScriptedUi::TScript ui;
    ui.Drive([&ui](QWidget* modal) {
        auto* device = dynamic_cast<TDeviceSetupDialog*>(modal);
        ASSERT_NE(device, nullptr);
        const int row = RowOfKey(device->SettingListBox, "Enabled");
        ASSERT_GE(row, 0);
        ui.Drive([](QWidget* inner) {
            auto* editor = dynamic_cast<DrvValEditor::TSettingEditor*>(inner);
            ASSERT_NE(editor, nullptr);
            editor->ValueCombo->setCurrentIndex(0);
            editor->OkButton->click();
        });
        emit device->SettingListBox->itemDoubleClicked(device->SettingListBox->item(row));
        device->OkButton->click();
    });
    dialog.EditButton->click();
    EXPECT_EQ(dialog.DevicesListBox->currentRow(), 1);
    EXPECT_EQ(dialog.Devices().Device(1)->Properties().ReadString("Enabled", "?"), "False");
    EXPECT_FALSE(dialog.Devices().Device(1)->Enabled);
    EXPECT_EQ(dialog.SettingListBox->item(RowOfKey(dialog.SettingListBox, "Enabled"))->text(),
              QStringLiteral("Устройство активно:\bFalse"));
    EXPECT_EQ(Driver.Devices().Device(1)->Properties().ReadString("Enabled", "?"), "TRUE");
}

TEST_F(DrvSetupTest, DeleteKeepsThePositionOrFallsToTheLast)
{
    TDriverSetupDlg dialog(nullptr, Driver);
    dialog.DevicesListBox->setCurrentRow(1);
    dialog.DeleteButton->click();
    EXPECT_EQ(Names(dialog.DevicesListBox), (QStringList{"Насос", "Задвижка"}));
    EXPECT_EQ(dialog.DevicesListBox->currentRow(), 1);
    dialog.DeleteButton->click();
    EXPECT_EQ(Names(dialog.DevicesListBox), QStringList{"Насос"});
    EXPECT_EQ(dialog.DevicesListBox->currentRow(), 0);
    EXPECT_EQ(dialog.SettingListBox->item(RowOfKey(dialog.SettingListBox, "DeviceName"))->text(),
              QStringLiteral("Имя устройства:\bНасос"));
    dialog.DeleteButton->click();
    EXPECT_EQ(dialog.DevicesListBox->count(), 0);
    EXPECT_EQ(dialog.SettingListBox->count(), 0);
    EXPECT_FALSE(dialog.DeleteButton->isEnabled());
    EXPECT_FALSE(dialog.EditButton->isEnabled());
    EXPECT_EQ(Driver.Devices().Count, 3);
}

TEST_F(DrvSetupTest, CancelLeavesDevicesAndOptionsUnchanged)
{
    TTempDir dir;
    const std::string path = dir.Path("Veltmark.cfg");
    ASSERT_TRUE(Driver.SaveConfig(path));
    const std::string before = dir.Read("Veltmark.cfg");
    {
        TDriverSetupDlg dialog(nullptr, Driver);
        dialog.DeleteButton->click();
        dialog.ThreadOnPortCheck->setChecked(false);
        dialog.CommandIntervalSpin->setValue(99);
        dialog.CancelButton->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(Driver.Devices().Count, 3);
    EXPECT_TRUE(Driver.Options.ThreadOnPort);
    EXPECT_EQ(Driver.Options.GeneralCommandInterval, 1234);
    ASSERT_TRUE(Driver.SaveConfig(path));
    EXPECT_EQ(dir.Read("Veltmark.cfg"), before);
}

TEST_F(DrvSetupTest, OkHandsDevicesAndOptionsToTheDriverAndTheFileHoldsThem)
{
    {
        TDriverSetupDlg dialog(nullptr, Driver);
        dialog.DevicesListBox->setCurrentRow(0);
        dialog.DeleteButton->click();
        dialog.ThreadOnPortCheck->setChecked(false);
        dialog.CommandIntervalSpin->setValue(7000);
        dialog.AutoRunServerCheck->setChecked(true);
        dialog.CheckServerSpin->setValue(5);
        dialog.ErrorMngrDisabledCheck->setChecked(false);
        // Hidden for this driver: whatever it holds, the file gets the fixed values.
        dialog.RAPEnabledCheck->setChecked(true);
        dialog.RAPPortSpin->setValue(7000);
        dialog.OkButton->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    ASSERT_EQ(Driver.Devices().Count, 2);
    EXPECT_EQ(Driver.Devices().Device(0)->Name, "Вентилятор");
    const DrvShared::TDriverOptions& options = Driver.Options;
    EXPECT_FALSE(options.ThreadOnPort);
    EXPECT_EQ(options.GeneralCommandInterval, 7000);
    EXPECT_TRUE(options.AutoRunServer);
    EXPECT_EQ(options.CheckServerInterval, 5);
    EXPECT_FALSE(options.ErrorMngrDisabled);
    EXPECT_FALSE(options.RAPEnabled);
    EXPECT_EQ(options.RAPPort, 6042);

    TTempDir dir;
    ASSERT_TRUE(Driver.SaveConfig(dir.Path("Veltmark.cfg")));
    const std::string file = Cp1251::ToUtf8(dir.Read("Veltmark.cfg"));
    EXPECT_EQ(file.substr(0, file.find("\r\n")),
              "<MBUSTCP ThreadOnPort=\"False\" ErrorMngrDisabled=\"False\" GeneralCommandInterval=\"7000\" "
              "AutoRunServer=\"-1\" CheckServerInterval=\"5\" RAPEnabled=\"False\" RAPPort=\"6042\" >");
    EXPECT_NE(file.find("DeviceName=\"Вентилятор\""), std::string::npos);
    EXPECT_EQ(file.find("DeviceName=\"Насос\""), std::string::npos);
}

// A driver that offers the remote-access channel and counts its setup hooks.
class TRemoteDriver : public TTestDriver {
public:
    bool SupportsRemoteAccess() const override { return true; }
    void BeforeSetupHook() override { ++Before; }
    void SetupCancelledHook() override { ++Cancelled; }
    int Before = 0;
    int Cancelled = 0;
};

TEST(DrvSetup, RemoteAccessGroupServesADriverThatOffersIt)
{
    TRemoteDriver driver;
    driver.Options.RAPEnabled = true;
    driver.Options.RAPPort = 7100;
    TDriverSetupDlg dialog(nullptr, driver);
    EXPECT_FALSE(dialog.RemoteGroup->isHidden());
    EXPECT_TRUE(dialog.RAPEnabledCheck->isChecked());
    EXPECT_EQ(dialog.RAPPortSpin->value(), 7100);
    dialog.RAPEnabledCheck->setChecked(false);
    dialog.RAPPortSpin->setValue(8100);
    dialog.OkButton->click();
    EXPECT_FALSE(driver.Options.RAPEnabled);
    EXPECT_EQ(driver.Options.RAPPort, 8100);
}

TEST(DrvSetup, HeadlessRunShowsNothingAndAnswersCancelledThroughTheHooks)
{
    TRemoteDriver driver;
    AddDevice(driver, "Насос", "10.0.0.1");
    EXPECT_FALSE(DrvSetup::RunDriverSetup(driver, nullptr));
    EXPECT_EQ(driver.Before, 1);
    EXPECT_EQ(driver.Cancelled, 1);
    EXPECT_EQ(driver.Devices().Count, 1);
}

}  // namespace
