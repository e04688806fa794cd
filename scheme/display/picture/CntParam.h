#pragma once
// The bitmap counter's property dialog "Свойства набора растровых изображений" (pages
// "Элементы" and "Переменная"), on copies of the block, the strip, the value-to-frame
// table and the tag list that go back to the counter only on "Принять".
#include "scheme/display/line/DisplayKit.h"
#include "scheme/display/picture/BmpStrip.h"
#include "scheme/display/picture/OCntBmp.h"
#include "scheme/display/picture/StripEdit.h"

namespace CntParam {

inline constexpr const char* kCaption = "Свойства набора растровых изображений";

class TCntBitmapParamDlg : public DisplayKit::TPropertyDialog {
public:
    TCntBitmapParamDlg(QWidget* owner, const OCntBmp::TBitmapCounterParams& params, const Bitmap::TBitmap* strip,
                       const ColorIndex::TElementStateList& table, const VarBase::TBaseVarList* tags);

    OCntBmp::TBitmapCounterParams Params;
    StripEdit::TStripEditor* Strip;

protected:
    bool Collect() override;
};

// Runs the dialog; when confirmed the block (a negative frame count becomes 0), the strip,
// the table and the tag list take its values.
bool ExecuteBitmapCounterDialog(QWidget* owner, OCntBmp::TBitmapCounterParams& params, BmpStrip::TSchemePicture& strip,
                                Stream::TStream* source, ColorIndex::TElementStateList& table,
                                VarBase::TBaseVarList* tags);

}  // namespace CntParam
