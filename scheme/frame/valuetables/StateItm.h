#pragma once
// The row dialog of the value-to-state table, "Редактор состояния": a range, the main and
// additional state indices and the display kind 0..3.
#include <QDialog>

#include "scheme/frame/model/ColorIndex.h"
#include "scheme/frame/valuetables/DtaEdit.h"

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace StateItm {

class TEditStateItemDialog : public QDialog {
public:
    // Indices run from 0 to numberOfStates - 1 (only 0 when it is below 1).
    TEditStateItemDialog(QWidget* owner, const ColorIndex::TElementStateEntry& row, int32_t numberOfStates);

    const ColorIndex::TElementStateEntry& Row() const { return FRow; }
    // Converts both bounds (a bound that is no number keeps the dialog open with the
    // conversion error box), then takes both indices and the kind.
    void accept() override;

    DtaEdit::THeaderBand* Header;
    QLineEdit* FromValueEdit;
    QLineEdit* ToValueEdit;
    QSpinBox* MainIndexSEdit;
    QSpinBox* AddIndexSEdit;
    QButtonGroup* StateRadioGroup;
    QPushButton* OkBitBtn;
    QPushButton* CancelBitBtn;
    QPushButton* HelpBitBtn;

private:
    ColorIndex::TElementStateEntry FRow;
};

// Runs the dialog on a copy of row; on OK the edited row is copied back and the result
// is True.
bool ExecuteStateItemDialog(QWidget* owner, ColorIndex::TElementStateEntry& row, int32_t numberOfStates);

}  // namespace StateItm
