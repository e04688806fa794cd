#pragma once
// The batch import of the extended-data editor: a list of tags picked in the tag
// selector, with the switches that say how they become registers of a block.
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace MBusPaketImport {

struct TImportVariableStruct {
    std::string Name;
    std::string Description;
    float Divider = 0;     // the tag's divider, or the +684 field when that is 0
    uint8_t DataType = 0;  // as the register map types the tag
};

class TImportVariablesList {
public:
    // Looks each non-empty trimmed line up in the tag directory and appends the tags found,
    // in order; the first name the directory does not know ends the processing (later
    // lines are dropped). Answers the number of tags appended.
    int32_t AddTagNames(const std::vector<std::string>& lines);
    // The same for a text of lines separated by CR LF or LF.
    int32_t AddTagNames(const std::string& text);

    std::vector<TImportVariableStruct> Items;
    std::string Prefix;
    bool UseTagNames = true;
    bool ImportAsBits = false;
};

// "16U", "16S", "32U", "32S" for the data types 0 to 3.
std::string TypeText(uint8_t dataType);
// The divider as a general number of 8 significant digits, "-----" for 0.
std::string DividerText(float divider);

class TPacketImportDialog : public QDialog {
public:
    TPacketImportDialog(QWidget* owner, const TImportVariablesList& list);
    const TImportVariablesList& List() const { return FList; }
    // Appends tags as "Добавить..." does with the selector's answer.
    void AddNames(const std::string& names);

    QLineEdit* PrefixEdit;
    QCheckBox* UseTagNamesCheck;
    QCheckBox* AsBitsCheck;
    QTableWidget* Grid;
    QPushButton* AddButton;
    QPushButton* DeleteButton;
    QPushButton* OkButton;
    QPushButton* CancelButton;

private:
    void FillGrid();
    void TakeControls();

    TImportVariablesList FList;
};

// Edits a copy of the list modally and copies it back when closed with "Да".
bool ExecutePacketImportDialog(QWidget* owner, TImportVariablesList& list);

}  // namespace MBusPaketImport
