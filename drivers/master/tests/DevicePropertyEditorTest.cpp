#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "drivers/master/DevicePropertyEditor.h"
#include "drivers/master/DrvValEditor.h"
#include "drivers/master/tests/DialogTestKit.h"
#include "testing/ScriptedUi.h"

namespace {

using DevicePropertyEditor::TDeviceSetupDialog;
using VeltDialogTest::TTestDriver;

TEST(DevicePropertyEditor, RowIsCaptionCode8AndShownValue)
{
    DrvShared::TDevicePropertyList list;
    list.SetDefaults();
    list.SetProperty("RS232Parity", "2", DrvShared::pkChoice);
    list.SetProperty("Custom", "v1", DrvShared::pkText);
    const struct {
        const char* Key;
        std::string Row;
    } cases[] = {
        {"IPPort", std::string("Используемый IP порт:") + '\x08' + "502"},
        {"RS232Parity", std::string("Проверять четность при передаче по RS-232:") + '\x08' + "Even"},
        {"Custom", std::string("Custom") + '\x08' + "v1"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Key);
        EXPECT_EQ(DevicePropertyEditor::RowText(list, row.Key), row.Row);
    }
}

TEST(DevicePropertyEditor, DialogShowsEveryPropertyFirstSelectedWithItsHint)
{
    TTestDriver driver;
    std::unique_ptr<DrvShared::TDevice> device(driver.CreateDevice());
    DrvShared::TDevicePropertyList* copy = device->CreatePropertyList();
    TDeviceSetupDialog dialog(nullptr, copy);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Свойства устройства..."));
    ASSERT_EQ(dialog.SettingListBox->count(), copy->Count);
    EXPECT_EQ(dialog.SettingListBox->currentRow(), 0);
    for (int32_t i = 0; i < copy->Count; ++i)
        EXPECT_EQ(dialog.SettingListBox->item(i)->text().toStdString(),
                  DevicePropertyEditor::RowText(*copy, copy->Item(i)->Name));
    std::string hint;
    copy->GetHint(copy->Item(0)->Name, hint);
    EXPECT_EQ(dialog.DescriptionLabel->text().toStdString(), hint);

    dialog.SettingListBox->setCurrentRow(3);
    copy->GetHint(copy->Item(3)->Name, hint);
    EXPECT_EQ(dialog.DescriptionLabel->text().toStdString(), hint);
}

TEST(DevicePropertyEditor, EveryParameterNameShowsWholeBeforeTheValues)
{
    TTestDriver driver;
    std::unique_ptr<DrvShared::TDevice> device(driver.CreateDevice());
    TDeviceSetupDialog dialog(nullptr, device->CreatePropertyList());
    dialog.show();
    QApplication::processEvents();
    auto* captionHead = dialog.findChild<QLabel*>(QStringLiteral("SettingCaptionHead"));
    ASSERT_NE(captionHead, nullptr);
    // The values are drawn from the second head on; every name must end before it.
    const int valueX = captionHead->geometry().right();
    for (int i = 0; i < dialog.SettingListBox->count(); ++i) {
        const QString name = dialog.SettingListBox->item(i)->text().section(QChar('\x08'), 0, 0);
        SCOPED_TRACE(name.toStdString());
        EXPECT_LT(dialog.SettingListBox->fontMetrics().horizontalAdvance(name), valueX);
    }
}

TEST(DevicePropertyEditor, WithoutAListTheSettingListIsEmptyAndDisabled)
{
    TDeviceSetupDialog dialog(nullptr, nullptr);
    EXPECT_EQ(dialog.SettingListBox->count(), 0);
    EXPECT_FALSE(dialog.SettingListBox->isEnabled());
}

TEST(DevicePropertyEditor, EditingARowRebuildsItsTextOnOkOnly)
{
    TTestDriver driver;
    std::unique_ptr<DrvShared::TDevice> device(driver.CreateDevice());
    DrvShared::TDevicePropertyList* copy = device->CreatePropertyList();
    TDeviceSetupDialog dialog(nullptr, copy);
    int row = -1;
    for (int i = 0; i < dialog.SettingListBox->count(); ++i)
        if (dialog.SettingListBox->item(i)->data(DevicePropertyEditor::KeyRole).toString() == "TimeOut")
            row = i;
    ASSERT_GE(row, 0);
    QListWidgetItem* item = dialog.SettingListBox->item(row);

    ScriptedUi::TScript ui;
    ui.Drive([](QWidget* modal) {
        auto* editor = dynamic_cast<DrvValEditor::TSettingEditor*>(modal);
        ASSERT_NE(editor, nullptr);
        editor->ValueEdit->setText("250");
        editor->CancelButton->click();
    });
    emit dialog.SettingListBox->itemDoubleClicked(item);
    EXPECT_TRUE(item->text().endsWith(QStringLiteral("\b100")));
    EXPECT_EQ(copy->ReadString("TimeOut", "?"), "100");

    ui.Drive([](QWidget* modal) {
        auto* editor = dynamic_cast<DrvValEditor::TSettingEditor*>(modal);
        ASSERT_NE(editor, nullptr);
        editor->ValueEdit->setText("250");
        editor->OkButton->click();
    });
    emit dialog.SettingListBox->itemDoubleClicked(item);
    EXPECT_TRUE(item->text().endsWith(QStringLiteral("\b250")));
    EXPECT_EQ(copy->ReadString("TimeOut", "?"), "250");
}

TEST(DevicePropertyEditor, EditDeviceTakesTheCopyOverOnlyOnOk)
{
    TTestDriver driver;
    std::unique_ptr<DrvShared::TDevice> device(driver.CreateDevice());
    DrvShared::TDevicePropertyList& list = device->Properties();
    list.SetProperty("DeviceName", "Насос", DrvShared::pkText);

    ScriptedUi::TScript ui;
    auto changeName = [&ui](bool confirm) {
        ui.Drive([confirm](QWidget* modal) {
            auto* dialog = dynamic_cast<TDeviceSetupDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            // The dialog works on a copy: the original is untouched while it is open.
            dialog->List()->SetProperty("DeviceName", "Вентилятор", DrvShared::pkText);
            (confirm ? dialog->OkButton : dialog->CancelButton)->click();
        });
    };
    changeName(false);
    EXPECT_FALSE(DevicePropertyEditor::EditDevice(nullptr, *device, list));
    EXPECT_EQ(list.ReadString("DeviceName", "?"), "Насос");

    changeName(true);
    EXPECT_TRUE(DevicePropertyEditor::EditDevice(nullptr, *device, list));
    EXPECT_EQ(list.ReadString("DeviceName", "?"), "Вентилятор");
    const std::unique_ptr<DrvShared::TDevicePropertyList> fresh(device->CreatePropertyList());
    EXPECT_EQ(list.Count, fresh->Count);
}

TEST(DevicePropertyEditor, SelectedRowIsDrawnNavyOthersWhite)
{
    TTestDriver driver;
    std::unique_ptr<DrvShared::TDevice> device(driver.CreateDevice());
    TDeviceSetupDialog dialog(nullptr, device->CreatePropertyList());
    dialog.show();
    dialog.SettingListBox->setFocus();
    dialog.SettingListBox->setCurrentRow(1);
    QImage image(dialog.SettingListBox->viewport()->size(), QImage::Format_RGB32);
    dialog.SettingListBox->viewport()->render(&image);
    const QRect selected = dialog.SettingListBox->visualItemRect(dialog.SettingListBox->item(1));
    const QRect other = dialog.SettingListBox->visualItemRect(dialog.SettingListBox->item(2));
    // The row's right end holds no text.
    EXPECT_EQ(QColor(image.pixel(selected.right() - 1, selected.top() + 1)), QColor(0, 0, 128));
    EXPECT_EQ(QColor(image.pixel(other.right() - 1, other.top() + 1)), QColor(Qt::white));
    dialog.hide();
}

}  // namespace
