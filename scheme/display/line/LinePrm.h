#pragma once
// The line's property dialog "Свойства линии...": geometry (width, type, dash and dot
// lengths, end marks), colour, and the bound tag with its colour table. It works on
// copies and writes them back only when closed with "Да".
#include <QDialog>

#include "scheme/display/line/OLine.h"
#include "scheme/frame/dialogs/PropertyDialog.h"
#include "scheme/frame/model/ColorIndex.h"
#include "scheme/frame/model/VarBase.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace LinePrm {

inline constexpr const char* kCaption = "Свойства линии...";

class TLineParamDialog : public PropertyDialog::TPropertyDialog {
public:
    // Copies of what the dialog edits; tags may be nullptr (no tag page effect).
    TLineParamDialog(QWidget* owner, const OLine::TLineParams& params, bool useGlobalTable,
                     const ColorIndex::TColorIndexList& table, bool applyToGroup, const VarBase::TBaseVarList* tags);

    // The colour shown on the colour page.
    void SetLineColor(int32_t color);
    void TableButtonClick();
    void ChangeColorClick();

    // The copies, filled from the controls by accept().
    OLine::TLineParams Params;
    bool UseGlobalTable;
    ColorIndex::TColorIndexList Table;
    bool ApplyToGroup;

    QWidget* LogoPanel;
    QSpinBox* WidthEdit;
    QComboBox* LineTypeBox;
    QSpinBox* DashEdit;
    QSpinBox* DotEdit;
    QComboBox* StartTerminatorBox;
    QComboBox* EndTerminatorBox;
    QLabel* ColorPanel;
    QPushButton* ChangeColorButton;
    QCheckBox* DefaultColorCheck;
    QCheckBox* DefaultTableCheck;
    QPushButton* TableButton;
    QCheckBox* GroupCheck;

protected:
    // "Да": the controls go into the copies.
    bool Collect() override;

private:
    void UpdateEnabled();
    int32_t FColor;
};

// Runs the dialog on copies, modally when a display is present and as cancelled without
// one; when confirmed the block, the table switch, the own table (cleared and refilled),
// the group answer and the tag list (cleared and refilled) take the dialog's values. True
// when confirmed.
bool ExecuteLineDialog(QWidget* owner, OLine::TLineParams& params, bool& useGlobalTable,
                       ColorIndex::TColorIndexList& table, bool& applyToGroup, VarBase::TBaseVarList* tags);

}  // namespace LinePrm
