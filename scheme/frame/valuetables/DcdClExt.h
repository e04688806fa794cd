#pragma once
// The row dialogs of the value-to-colour tables, "Соответствие диапазона и состояния...":
// a range, a main and an additional colour and the element's display kind. The three
// dialogs of the family differ only in how many kinds their radio group offers; this one
// offers the first four.
#include <QDialog>

#include "kit/dialogs/ColorButton.h"
#include "scheme/frame/model/ColorIndex.h"
#include "scheme/frame/valuetables/DtaEdit.h"

class QButtonGroup;
class QLineEdit;
class QPushButton;

namespace DcdClExt {

// The radio group's name of a display kind 0..13.
QString KindChoiceName(int kind);

class TEditColorLinkDialogExt : public QDialog {
public:
    // kinds: how many display kinds (from 0) the radio group offers, 1..14.
    TEditColorLinkDialogExt(QWidget* owner, const ColorIndex::TColorIndexEntry& row, int kinds = 4);

    const ColorIndex::TColorIndexEntry& Row() const { return FRow; }
    // The chosen kind.
    int KindIndex() const;
    // Converts both bounds; a bound that is no number keeps the dialog open with the
    // conversion error box.
    void accept() override;

    DtaEdit::THeaderBand* Header;
    QLineEdit* FromValueEdit;
    QLineEdit* ToValueEdit;
    // The colour panels; their "Изменить..." buttons (MainColorBtn, AddColorBtn) and a
    // double click on a panel open the colour dialog.
    ColorButton::TColorButton* MainColorPanel;
    ColorButton::TColorButton* AddColorPanel;
    QPushButton* MainColorBtn;
    QPushButton* AddColorBtn;
    QButtonGroup* StateRadioGroup;
    QPushButton* OkBitBtn;
    QPushButton* CancelBitBtn;
    QPushButton* HelpBitBtn;

private:
    ColorIndex::TColorIndexEntry FRow;
};

// Runs a row dialog of the family on a copy of row; on OK the edited row is copied back
// and the result is True.
bool ExecuteColorRowDialog(QWidget* owner, ColorIndex::TColorIndexEntry& row, int kinds = 4);

}  // namespace DcdClExt
