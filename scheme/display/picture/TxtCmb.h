#pragma once
// The bitmap table's property dialog "Свойства табло с подложкой..." (pages "Общие",
// "Шрифт", "Заливка", "Формат", "Префиксы", "Переменная"), on copies of the fields, the
// font, the strip, the value-to-state and value-to-text tables and the tag list.
#include "scheme/display/line/DisplayKit.h"
#include "scheme/display/picture/OBmpTbl.h"
#include "scheme/display/picture/StripEdit.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace TxtCmb {

inline constexpr const char* kCaption = "Свойства табло с подложкой...";

class TBitmapTableParamDlg : public DisplayKit::TPropertyDialog {
public:
    TBitmapTableParamDlg(QWidget* owner, OBmpTbl::TBitmapWithLable& board, const Bitmap::TBitmap* strip);

    OBmpTbl::TBitmapTableParams Params;
    Canvas::TFont Font;
    DLinkLst::TDataToStrList TextTable;
    bool Transparent = false;

    QLineEdit* DefaultTextEdit;
    QRadioButton* HButtons[3];
    QRadioButton* VButtons[3];
    QSpinBox* HMarginEdit;
    QSpinBox* VMarginEdit;
    StripEdit::TFontRow* FontRow;
    QCheckBox* FontShadowCheck;
    QSpinBox* FontShadowDepthEdit;
    ColorButton::TColorButton* FontShadowColorButton;
    StripEdit::TStripEditor* Strip;
    QRadioButton* DataTypeButtons[2];
    QSpinBox* BeforeEdit;
    QSpinBox* AfterEdit;
    QPushButton* TextTableButton;
    QLineEdit* PrefixEdit;
    QLineEdit* SuffixEdit;

protected:
    bool Collect() override;

private:
    void UpdateEnabled();
};

// On "Принять" the board takes the fields, font, strip, tables and tag; its own colour
// table is emptied and it uses the global one (the board has no colours of its own).
bool ExecuteBitmapTableDialog(QWidget* owner, OBmpTbl::TBitmapWithLable& board);

}  // namespace TxtCmb
