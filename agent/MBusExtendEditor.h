#pragma once
// The extended-data editor: the access list and the extended register blocks of the
// agent, edited on a copy, with import and export of each as XML element files, a
// tab-separated document of all blocks and the batch import of registers.
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

#include "agent/MBusExtend.h"
#include "agent/MBusPaketImport.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace MBusExtendEditor {

// One grid row.
struct TModbusViewItemStruct {
    std::string Address;
    std::string Tag;
    std::string Name;
    std::string Type;
    std::string Divider;
    std::string Units;
    int32_t Index = -1;  // the register's index in its block
};

// The rows of a block's registers, in order.
std::vector<TModbusViewItemStruct> BlockRows(const MBusExtend::TExtendModbusDataBlock& block);

// Appends the list's tags to the block as registers (one per tag, or up to 16 tags each
// as bits), resolves them in map and assigns the block's addresses again.
void ImportPacket(MBusExtend::TExtendModbusDataBlock& block, const MBusPaketImport::TImportVariablesList& list,
                  const MBusVars::TAGENTVariableList* map);

// The document of all blocks (UTF-8, lines ending CR LF).
std::string DocumentText(const MBusExtend::TExtendModbusDataList& blocks);

class TExtDataEditor : public QDialog {
public:
    TExtDataEditor(QWidget* owner, const MBusExtend::TAdditionalDriverProc& config);
    const MBusExtend::TAdditionalDriverProc& Config() const { return FConfig; }

    // What "Импорт...", "Экспорт..." and "Документ..." do once a file is chosen; each shows
    // its message box and answers whether it succeeded.
    bool ImportAccessList(const std::string& path);
    bool ExportAccessList(const std::string& path);
    bool ImportBlocks(const std::string& path);
    bool ExportBlocks(const std::string& path);
    bool SaveDocument(const std::string& path);
    // What "Пакет..." does once the batch dialog is closed with "Да".
    void ImportPacketList(const MBusPaketImport::TImportVariablesList& list);
    // The selected block's register of the selected row, or -1.
    int32_t SelectedRegister() const;

    // "Контроль доступа"
    QListWidget* AccessList;
    QLineEdit* IpEdit;
    QCheckBox* BlockedCheck;
    QCheckBox* ReadOnlyAccessCheck;
    QCheckBox* FullAccessCheck;
    QPushButton* AccessAddButton;
    QPushButton* AccessUpdateButton;
    QPushButton* AccessDeleteButton;
    QPushButton* AccessImportButton;
    QPushButton* AccessExportButton;
    // "Блоки данных"
    QComboBox* BlockCombo;
    QLineEdit* BlockNameEdit;
    QSpinBox* StartSpin;
    QPushButton* BlockAddButton;
    QPushButton* BlockUpdateButton;
    QPushButton* BlockDeleteButton;
    QTableWidget* Grid;
    QLineEdit* TagsEdit;
    QLineEdit* RegNameEdit;
    QCheckBox* RegReadOnlyCheck;
    QPushButton* RegAddButton;
    QPushButton* RegUpdateButton;
    QPushButton* RegDeleteButton;
    QPushButton* ChooseButton;
    QPushButton* BlocksImportButton;
    QPushButton* BlocksExportButton;
    QPushButton* PacketButton;
    QPushButton* OkButton;
    QPushButton* CancelButton;
    QPushButton* DocumentButton;

private:
    QWidget* MakeAccessPage();
    QWidget* MakeBlocksPage();
    // The handlers of the block buttons and of the register row's buttons.
    void ConnectBlockButtons();
    void ConnectRegisterButtons();
    void FillAccess(int select);
    void AccessSelected();
    void FillBlocks(int select);
    void BlockSelected();
    void FillGrid(int selectRegister);
    void RowSelected();
    void StoreRegister(bool add);
    void UpdateButtons();
    MBusExtend::TExtendModbusDataBlock* SelectedBlock();

    MBusExtend::TAdditionalDriverProc FConfig;
    std::vector<TModbusViewItemStruct> FRows;
};

// Edits a copy of config modally; on "Да" config is cleared and takes the copy.
bool ExecuteExtDataEditor(QWidget* owner, MBusExtend::TAdditionalDriverProc& config);

}  // namespace MBusExtendEditor
