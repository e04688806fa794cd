#pragma once
// The shapes' property set ("TEllips" ini text, its colour and text tables kept inside as
// Base64 keys) and the shapes' property dialog.
#include <cstdint>
#include <string>

#include "platform/canvas/Canvas.h"
#include "platform/data/IniText.h"
#include "platform/data/Stream.h"
#include "scheme/display/line/DisplayKit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace PEllips {

// The values of a figure, with the defaults of a new one.
struct TEllipsValues {
    bool UseShadow = true;
    uint8_t BorderType = 0;
    int32_t ShadowColor = 0;
    int32_t BorderColor = 0;
    int32_t BorderWidth = 1;
    int32_t ShadowDept = 2;
    uint8_t ShadowType = 3;  // 0 up-left, 1 down-left, 2 up-right, 3 down-right
    int32_t DefFillColor = 0x008000;
    int32_t FillStyle = 0;
    uint8_t FigureType = 0;
    int32_t ExtParam = 0;
    uint8_t TxtDataType = 0;
    std::string Prefix;
    std::string Postfix;
    int32_t Precision = 8;
    int32_t Digits = 0;
    uint8_t HJustify = 2;
    uint8_t VJustify = 2;
    int32_t HMargine = 0;
    int32_t VMargine = 0;
    bool LockTextOutput = false;
    std::string DefStrOutput = "0.0";
    Canvas::TFont Font;
    bool PenDisabled = false;
    int32_t PenColor = 0;
    bool PenStandartDecoder = false;
    int32_t PenWidth = 1;
    bool BkGndTransparent = true;
    int32_t BkGndColor = 0x000080;
    bool DefBkGndColorDecoder = false;
    std::string ValueToStrDecoder;
    std::string BkGndColorDecode;
    bool UseDefaultBkGndDecoder = false;
    std::string BaseColorDecoder;
    bool UseDefaultBaseColorDecoder = false;
    std::string PenColorDecoder;
    bool UseDefaultPenColorDecoder = false;
    std::string FontColorDecoder;
};

class TEllipsParams : public TEllipsValues {
public:
    TEllipsParams() = default;
    TEllipsParams(const TEllipsParams&) = delete;
    TEllipsParams& operator=(const TEllipsParams&) = delete;

    void SetDefaults() { static_cast<TEllipsValues&>(*this) = TEllipsValues{}; }
    // All keys of section "TEllips" in their order; False when writing or reading fails.
    bool SaveToIni(IniText::TIniText& ini) const;
    bool LoadFromIni(const IniText::TIniText& ini);
    // The ini text, trimmed, as one DTAG text block.
    bool SaveToStream(Stream::TStream* stream) const;
    // False when no text block is there; the ini text read as far as it goes.
    bool LoadFromStream(Stream::TStream* stream);
    void Assign(const TEllipsParams& source);
};

inline constexpr const char* kCaption = "Параметры фигуры...";

class TShapesParamDlg : public DisplayKit::TPropertyDialog {
public:
    TShapesParamDlg(QWidget* owner, const TEllipsParams& params, const VarBase::TBaseVarList* tags);

    // The key's colour table in the table editor (entry kinds 0..3); OK stores it back.
    void EditColorTable(std::string& key);
    void EditTextTable();
    void FontClick();
    void UpdateEnabled();

    TEllipsParams Params;

    // "Вид"
    QRadioButton* FigureButtons[15];
    QSpinBox* ExtParamEdit;
    // "Текст"
    QLineEdit* DefStrEdit;
    QLineEdit* PrefixEdit;
    QLineEdit* PostfixEdit;
    QRadioButton* HJustifyButtons[3];
    QRadioButton* VJustifyButtons[3];
    QCheckBox* LockTextCheck;
    QSpinBox* HMargineEdit;
    QSpinBox* VMargineEdit;
    // "Тень и бордюр "
    QCheckBox* UseShadowCheck;
    QRadioButton* ShadowButtons[4];  // "Сверху слева", "Снизу справа", "Сверху справа", "Снизу слева"
    ColorButton::TColorButton* ShadowColorButton;
    QSpinBox* ShadowDepthEdit;
    QRadioButton* BorderButtons[6];
    ColorButton::TColorButton* BorderColorButton;
    QSpinBox* BorderWidthEdit;
    // "Цвет"
    QRadioButton* FillStyleButtons[8];
    ColorButton::TColorButton* FillColorButton;
    QCheckBox* BaseDefaultCheck;
    QPushButton* BaseTableButton;
    QCheckBox* PenDisabledCheck;
    QSpinBox* PenWidthEdit;
    ColorButton::TColorButton* PenColorButton;
    QCheckBox* PenDefaultCheck;
    QPushButton* PenTableButton;
    ColorButton::TColorButton* BkColorButton;
    QCheckBox* BkTransparentCheck;
    QCheckBox* BkDefaultCheck;
    QPushButton* BkTableButton;
    // "Формат"
    QRadioButton* DataTypeButtons[2];
    QSpinBox* PrecisionEdit;
    QSpinBox* DigitsEdit;
    QPushButton* TextTableButton;
    // "Шрифт"
    QLabel* FontLabel;
    QLabel* FontSample;
    QPushButton* FontButton;
    QPushButton* FontTableButton;

protected:
    bool Collect() override;

private:
    void ShowFont();
    void BuildLookPage();
    void BuildTextPage();
    void BuildShadowPage();
    void BuildColourPage();
    void BuildFormatPage();
    void BuildFontPage();
    void BuildTagPage();
};

// Runs the dialog on a copy; on "Принять" the set and the tag list take its values.
bool ExecuteShapesDialog(QWidget* owner, TEllipsParams& params, VarBase::TBaseVarList* tags);

}  // namespace PEllips
