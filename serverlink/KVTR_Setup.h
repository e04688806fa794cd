#pragma once
// The link's settings dialog: where the agent is and how patient the link is, the
// journal and demo switches, the remote register map as this station computes it, and
// the short instructions "Brisvane.rtf". It edits a copy; "Да" hands the copy to the
// driver's settings and the check boxes to the module's switches.
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

#include "serverlink/KVTR_Settings.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTextEdit;

namespace KVTR_Setup {

// One row of the "Теги" page: a map entry as the driver computed it.
struct TMapRow {
    int32_t Address = -1;
    std::string Name;      // UTF-8
    float Scale = 0;       // 0: no scaling
    uint8_t DataType = 0;  // 0 UInt16, 1 SInt16, 2 UInt32, 3 SInt32
};

class TKVServerSetting : public QDialog {
public:
    // settingsPath: the settings file; "Brisvane.rtf" is read from its folder.
    TKVServerSetting(QWidget* owner, KVTR_Settings::TLinkSettings& server, KVTR_Settings::TModuleSwitches& switches,
                     const std::vector<TMapRow>& rows, const std::string& settingsPath);

    const KVTR_Settings::TLinkSettings& Copy() const { return ServerCopy; }

    QTabWidget* Pages = nullptr;
    QSpinBox* DeviceAddress = nullptr;
    QLineEdit* IpAddress = nullptr;
    QSpinBox* IpPort = nullptr;
    QSpinBox* TimeOut = nullptr;
    QSpinBox* Interval = nullptr;
    QSpinBox* MaxTryCounter = nullptr;
    QCheckBox* IcmpEnabled = nullptr;
    QCheckBox* Synchronization = nullptr;
    QLineEdit* LinkStateVarName = nullptr;
    QPushButton* LinkStateButton = nullptr;
    QLineEdit* CtrlStateVarName = nullptr;
    QPushButton* CtrlStateButton = nullptr;
    QCheckBox* NoJournal = nullptr;
    QCheckBox* NoLogFile = nullptr;
    QCheckBox* DemoMode = nullptr;
    QTableWidget* Tags = nullptr;
    QTextEdit* Help = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

private:
    void FillTags(const std::vector<TMapRow>& rows);
    void PickTag(QLineEdit* edit);
    void Store();

    KVTR_Settings::TLinkSettings& Server;
    KVTR_Settings::TModuleSwitches& Switches;
    KVTR_Settings::TLinkSettings ServerCopy;
};

// Shows the dialog modally; true when it was closed with "Да" (settings and switches
// then hold the edited values; otherwise they are untouched).
bool ExecuteServerSettingDialog(QWidget* owner, KVTR_Settings::TLinkSettings& server,
                                KVTR_Settings::TModuleSwitches& switches, const std::vector<TMapRow>& rows,
                                const std::string& settingsPath);

// The setup export's work: the dialog over owner, then on "Да" the settings file written
// (a failed write only beeps). 1 when confirmed, 0 when cancelled or when no dialog can be
// shown (see CanShowDialogs).
int32_t ServerSetup(QWidget* owner, KVTR_Settings::TLinkSettings& server, KVTR_Settings::TModuleSwitches& switches,
                    const std::vector<TMapRow>& rows, const std::string& settingsPath);

// True where a modal window can be answered: a Qt application on a real display, asked
// from its GUI thread. Elsewhere (headless hosts, offscreen tests) the exports skip them.
bool CanShowDialogs();

}  // namespace KVTR_Setup
