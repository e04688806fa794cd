#pragma once
// The bitmap button's property dialog "Параметры кнопки" (pages "Общие", "Шрифт",
// "Картинка"), on copies of the block, the font and the picture.
#include <memory>

#include "scheme/display/line/DisplayKit.h"
#include "scheme/display/picture/OBitBtn.h"
#include "scheme/display/picture/StripEdit.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace BtnParam {

inline constexpr const char* kCaption = "Параметры кнопки";
inline constexpr const char* kPictureTitle = "Выбрать глиф";

class TButtonParamDlg : public DisplayKit::TPropertyDialog {
public:
    TButtonParamDlg(QWidget* owner, const OBitBtn::TButtonParams& params, const Canvas::TFont& font,
                    const Bitmap::TBitmap* picture);

    // "Использовать картинку" checked: the picture chooser opens; cancelled, the box is
    // cleared again.
    void UsePictureToggled(bool on);
    bool LoadPicture(const std::string& fileName);

    OBitBtn::TButtonParams Params;
    Canvas::TFont Font;
    std::unique_ptr<Bitmap::TBitmap> Picture;

    QLineEdit* CaptionEdit;
    QRadioButton* JustifyButtons[3];
    QSpinBox* DepthEdit;
    ColorButton::TColorButton* FillColorButton;
    StripEdit::TFontRow* FontRow;
    QCheckBox* FontShadowCheck;
    QSpinBox* FontShadowDepthEdit;
    ColorButton::TColorButton* FontShadowColorButton;
    QCheckBox* UsePictureCheck;
    QPushButton* ChangePictureButton;
    StripEdit::TZoomPreview* Preview;

protected:
    bool Collect() override;

private:
    void UpdateEnabled();
};

bool ExecuteButtonDialog(QWidget* owner, OBitBtn::TButtonParams& params, Canvas::TFont& font,
                         BmpStrip::TSchemePicture& picture, Stream::TStream* source);

}  // namespace BtnParam
