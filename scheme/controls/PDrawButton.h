#pragma once
// The drawn button's settings: one ini-text property set (section "TDrawButton") with the
// caption and hint, the placement of caption and glyph, the glyph strip (five frames, one
// per look), the on/off table and five looks, one per button state:
//   0 Normal, 1 NormalMouseEnter, 2 Pressed, 3 PressedMouseEnter, 4 NormalLock.
// A look holds a font, a border (kind, two colours, width, sides) and a background (two
// colours and a fill type). The set travels in the element's record as one DTAG text
// block; Assign copies through that text. Also the property dialog
// "Свойства отрисовываемой кнопки...".
#include <array>
#include <cstdint>
#include <string>

#include "platform/canvas/Bitmap.h"
#include "platform/canvas/Canvas.h"
#include "scheme/controls/ControlDialog.h"
#include "scheme/controls/OnOffStateEditor.h"
#include "scheme/frame/model/BaseProperty.h"
#include "scheme/frame/model/ColorIndex.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace PDrawButton {

inline constexpr const char* kSection = "TDrawButton";
inline constexpr const char* kCaption = "Свойства отрисовываемой кнопки...";

constexpr int32_t kLookCount = 5;
enum : int32_t { lkNormal = 0, lkNormalMouseEnter = 1, lkPressed = 2, lkPressedMouseEnter = 3, lkNormalLock = 4 };
extern const char* const kLookPrefixes[kLookCount];
extern const char* const kLookNames[kLookCount];
extern const char* const kBackgroundNames[9];
extern const char* const kBorderNames[5];

// Justification: horizontal 0 right, 1 left, 2 centre; vertical 0 top, 1 bottom, 2 centre.
constexpr uint8_t jRight = 0, jLeft = 1, jCentre = 2;
constexpr uint8_t jTop = 0, jBottom = 1;

class TKVButtonStateProperty {
public:
    explicit TKVButtonStateProperty(int32_t index = 0) : Index(index) {}
    void SetDefaults(int32_t index);
    bool SaveToIni(const std::string& prefix, IniText::TIniText& ini) const;
    // The current values are the defaults; an empty "Font" leaves the font as it is.
    bool LoadFromIni(const std::string& prefix, const IniText::TIniText& ini);

    Canvas::TFont Font;
    uint8_t BorderType = 0;
    int32_t BorderColor = 0;
    int32_t BorderColorExt = 0xFFFFFF;
    uint16_t BorderWidth = 1;
    uint8_t BorderLines = 15;  // bit 0 top, 1 bottom, 2 left, 3 right
    int32_t BkGndColor = 0x800000;
    int32_t BkGndColorExt = 0xFFFFFF;
    uint8_t BkGndType = 0;
    int32_t Index = 0;
};

class TDrawButtonParam : public BaseProperty::TBasePropertyClass {
public:
    TDrawButtonParam() { SetDefaults(); }

    void SetDefaults() override;
    bool SaveToIni(IniText::TIniText& ini) const override;
    bool LoadFromIni(const IniText::TIniText& ini) override;

    std::string Caption;
    bool WordWrap = false;
    std::string HintString;
    bool HintEnabled = false;
    uint8_t HJustify = jCentre;
    uint8_t VJustify = 2;
    bool UsePicture = false;
    std::string PictureName;
    Bitmap::TBitmap Glyph;  // empty: no glyph
    bool Transparent = true;
    uint8_t GliphHJustify = jCentre;
    uint8_t GliphVJustify = 2;
    int32_t GliphOffsetX = 0;
    int32_t GliphOffsetY = 0;
    int32_t TextMargineX = 0;
    int32_t TextMargineY = 0;
    int32_t MargineXExt = 0;
    int32_t MargineYExt = 0;
    bool ExtMargineForGliph = true;
    OnOffStateEditor::TOnOffStateList OnOffStates;
    std::array<TKVButtonStateProperty, kLookCount> Looks;
};

// The element's colour settings the dialog hands back unchanged.
struct TColorSettings {
    bool UseGlobalTable = true;
    ColorIndex::TColorIndexList* Table = nullptr;
};

class TDrawButtonEditor : public ControlDialog::TControlDialog {
public:
    TDrawButtonEditor(QWidget* owner, const TDrawButtonParam& params, const VarBase::TBaseVarList* tags);

    void LookChanged(int index);
    void FontClick();
    void GlyphLoadClick();
    void GlyphClearClick();
    void StatesClick();

    TDrawButtonParam Params;

    QLineEdit* CaptionEdit;
    QLineEdit* HintEdit;
    QCheckBox* HintCheck;
    QComboBox* HJustifyList;
    QComboBox* VJustifyList;
    QCheckBox* WordWrapCheck;
    QSpinBox* TextOffsetX;
    QSpinBox* TextOffsetY;
    QLabel* GlyphView;
    QCheckBox* TransparentCheck;
    QCheckBox* NoPictureCheck;
    QComboBox* GlyphHJustifyList;
    QComboBox* GlyphVJustifyList;
    QSpinBox* GlyphOffsetX;
    QSpinBox* GlyphOffsetY;
    QComboBox* LookList;
    QLabel* FontSample;
    QComboBox* BorderTypeList;
    ColorButton::TColorButton* BorderColor;
    ColorButton::TColorButton* BorderColorExt;
    QSpinBox* BorderWidth;
    QCheckBox* SideChecks[4];  // top, bottom, left, right
    ColorButton::TColorButton* BkGndColor;
    ColorButton::TColorButton* BkGndColorExt;
    QComboBox* BkGndTypeList;
    QSpinBox* ExtOffsetX;
    QSpinBox* ExtOffsetY;
    QCheckBox* ExtForGlyphCheck;

protected:
    bool Collect() override;

private:
    void ShowLook();
    void StoreLook();
    void ShowGlyph();
    int32_t FLook = 0;
    bool FFilling = false;
};

// Runs the dialog on copies of the set and the tag list; on "Да" the set and the tags
// take the dialog's (the colour settings come back unchanged). True on "Да".
bool ExecuteDrawButtonEditor(QWidget* owner, TDrawButtonParam& params, VarBase::TBaseVarList* tags,
                             const TColorSettings& colours);

}  // namespace PDrawButton
