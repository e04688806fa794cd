#pragma once
// The agent's setup dialog: the settings of "Pelistor.ini", the journal switches, the
// register map (shown and exported as the address map) and the help note
// "Pelistor.rtf". It edits copies; "Да" stores them into the module's settings and
// switches and replaces the extended configuration by the dialog's copy.
#include <QDialog>
#include <functional>
#include <string>

#include "agent/MBusExtend.h"
#include "agent/MBusVars.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;
class QTextEdit;

namespace MBusSetup {

// Opens the extended-data editor on the dialog's copy of the extended configuration.
using TExtendEditor = std::function<void(QWidget* parent, MBusExtend::TAdditionalDriverProc& copy)>;

class TAgentSetupDialog : public QDialog {
public:
    // folder: the agent's folder with a trailing separator (the help note is read from
    // it). map may be nullptr (no tags shown). extend is the module's extended
    // configuration, replaced on "Да". Without an editor "Дополнительно..." is disabled.
    TAgentSetupDialog(QWidget* owner, const std::string& folder, const MBusVars::TAGENTVariableList* map,
                      MBusExtend::TAdditionalDriverProc& extend, TExtendEditor editor = {});

    MBusExtend::TAdditionalDriverProc& ExtendCopy() { return Copy; }

    QTabWidget* Pages = nullptr;
    QLineEdit* DeviceName = nullptr;
    QLineEdit* Manufacturer = nullptr;
    QSpinBox* StationAddress = nullptr;
    QSpinBox* Port = nullptr;
    QCheckBox* IgnoreAddress = nullptr;
    QSpinBox* DefaultValue = nullptr;
    QCheckBox* StrictAddressCheck = nullptr;
    QPushButton* ExtendButton = nullptr;
    QCheckBox* NoJournal = nullptr;
    QCheckBox* NoLogFile = nullptr;
    QTableWidget* Tags = nullptr;
    QPushButton* ExportButton = nullptr;
    QTextEdit* Help = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

private:
    void FillTags();
    void ExportMap();
    void Store();

    const MBusVars::TAGENTVariableList* Map;
    MBusExtend::TAdditionalDriverProc& Extend;
    MBusExtend::TAdditionalDriverProc Copy;
    TExtendEditor Editor;
};

// Shows the dialog modally; true when it was closed with "Да".
bool ExecuteAgentSetupDialog(QWidget* owner, const std::string& folder, const MBusVars::TAGENTVariableList* map,
                             MBusExtend::TAdditionalDriverProc& extend, TExtendEditor editor = {});

// The setup export's work: the dialog, then on "Да" "Pelistor.ini" and "Pelistor.edd"
// saved in the folder (their results are not checked). 0, or -6 when cancelled.
int32_t AgentSetup(QWidget* owner, const std::string& folder, const MBusVars::TAGENTVariableList* map,
                   MBusExtend::TAdditionalDriverProc& extend, TExtendEditor editor = {});

// True where a modal window can be answered: a Qt application on a real display, asked
// from its GUI thread. Elsewhere (headless hosts, offscreen tests) the exports skip them.
bool CanShowDialogs();

// The short type text of a map entry ("UInt16" ...).
std::string GetDataTypeName(uint8_t dataType);

}  // namespace MBusSetup
