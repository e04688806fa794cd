#pragma once
// The driver settings dialog: the list of devices with the settings of the selected one,
// and the driver's general options. It works on its own copy of the device list and
// hands the copy and the options to the driver only on "Да"; the caller then saves the
// configuration file.
#include <QDialog>
#include <memory>

#include "drivers/engine/DrvDevice.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace DrvSetup {

extern const char* const kAddDeviceNote;

class TDriverSetupDlg : public QDialog {
public:
    TDriverSetupDlg(QWidget* owner, DrvShared::TDriver& driver);

    // "Да": the dialog's devices and the controls' options go to the driver.
    void accept() override;

    DrvShared::TDeviceList& Devices() { return *FDevices; }

    void AddDevice();
    void EditSelected();
    void DeleteSelected();

    QTabWidget* Pages;
    // "Общие"
    QListWidget* DevicesListBox;
    QPushButton* AddButton;
    QPushButton* EditButton;
    QPushButton* DeleteButton;
    QListWidget* SettingListBox;
    QLabel* DescriptionLabel;
    // "Дополнительно"
    QCheckBox* ThreadOnPortCheck;
    QSpinBox* CommandIntervalSpin;
    QCheckBox* AutoRunServerCheck;
    QSpinBox* CheckServerSpin;
    QPushButton* MoreButton;
    QCheckBox* ErrorMngrDisabledCheck;
    QGroupBox* RemoteGroup;
    QCheckBox* RAPEnabledCheck;
    QSpinBox* RAPPortSpin;

    QPushButton* OkButton;
    QPushButton* CancelButton;

private:
    void RefreshDevices(int position);
    void ShowSettings();
    void ShowHint();
    void UpdateButtons();
    DrvShared::TDevice* Selected() const;

    DrvShared::TDriver& FDriver;
    std::unique_ptr<DrvShared::TDeviceList> FDevices;
};

// Calls the driver's hook, shows the dialog modally, calls the driver's cancel hook when
// it was not confirmed; true when it was. Without an interactive display nothing is shown
// and the answer is "cancelled".
bool RunDriverSetup(DrvShared::TDriver& driver, QWidget* owner);

}  // namespace DrvSetup
