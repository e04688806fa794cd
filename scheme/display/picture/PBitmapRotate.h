#pragma once
// The rotating bitmap's property set (ini section "BmpRotate": angles, pivot, see-through
// colours, the fill and its value-to-fill table, the glyph strip and its value-to-frame
// table, the border, the two pictures as hexadecimal BMP images) and its property dialog
// "Свойства вращения картинки...".
#include <memory>

#include "scheme/display/line/DisplayKit.h"
#include "scheme/display/picture/StripEdit.h"
#include "scheme/frame/model/BaseProperty.h"
#include "scheme/frame/model/ColorIndex.h"

class QCheckBox;
class QComboBox;
class QSpinBox;
class QLabel;

namespace PBitmapRotate {

inline constexpr const char* kCaption = "Свойства вращения картинки...";

class TRotateBitmapProperty : public BaseProperty::TBasePropertyClass {
public:
    TRotateBitmapProperty() { SetDefaults(); }
    // A new set: the default picture, its pivot and axis, empty tables, no glyph.
    void SetDefaults() override;
    bool SaveToIni(IniText::TIniText& ini) const override;
    bool LoadFromIni(const IniText::TIniText& ini) override;
    // Pivot (picture width, 1) and axis (picture width, picture width) of the picture.
    void ResetPivot();

    int32_t Color, ExtColor;
    int32_t StartAngle, FinishAngle;
    int32_t CenterX, CenterY, AxisCenterX, AxisCenterY;
    bool Transparent;
    int32_t TransparentColor, BkGndTransparentColor;
    bool GliphTransparent;
    int32_t GliphVJustify, GliphHJustify;  // V: 0 top, 1 bottom, 2 centre; H: 0 right, 1 left, 2 centre
    int32_t GlipgMargineX, GlipgMargineY;
    int32_t BackgroundType;  // 0..8
    int32_t StateCounter;
    int32_t BorderType, BorderWidth, BorderColor, ExtBorderColor, BorderLines;
    ColorIndex::TColorIndexList FillTable;
    ColorIndex::TElementStateList StateTable;
    Bitmap::TBitmap RotateImage;
    std::unique_ptr<Bitmap::TBitmap> BackgroundImage;
};

class TRotateBitmapPropertyDialog : public DisplayKit::TPropertyDialog {
public:
    TRotateBitmapPropertyDialog(QWidget* owner, const TRotateBitmapProperty& props, const VarBase::TBaseVarList* tags);

    // The rotated picture and the glyph strip from files; false when a file cannot be read.
    bool LoadRotateImage(const std::string& fileName);
    bool LoadGlyph(const std::string& fileName, int32_t states);
    void RemoveGlyph();
    void ShowGlyphFrame(int frame);

    TRotateBitmapProperty Props;

    StripEdit::TZoomPreview* RotatePreview;
    QSpinBox* CenterXEdit;
    QSpinBox* CenterYEdit;
    QSpinBox* AxisXEdit;
    QSpinBox* AxisYEdit;
    QSpinBox* StartAngleEdit;
    QSpinBox* FinishAngleEdit;
    QCheckBox* TransparentCheck;
    ColorButton::TColorButton* TransparentColorButton;
    ColorButton::TColorButton* ColorButton;
    ColorButton::TColorButton* ExtColorButton;
    QComboBox* FillTypeBox;
    StripEdit::TZoomPreview* GlyphPreview;
    QLabel* GlyphStateLabel;
    QCheckBox* GlyphTransparentCheck;
    ColorButton::TColorButton* GlyphTransparentColorButton;
    QComboBox* GlyphHBox;
    QSpinBox* GlyphMarginXEdit;
    QComboBox* GlyphVBox;
    QSpinBox* GlyphMarginYEdit;
    QComboBox* BorderTypeBox;
    ColorButton::TColorButton* BorderColorButton;
    ColorButton::TColorButton* ExtBorderColorButton;
    QSpinBox* BorderWidthEdit;
    QCheckBox* LineChecks[4];  // top, bottom, left, right

protected:
    bool Collect() override;

private:
    int FGlyphFrame = 0;
    void BuildRotatePage();
    void BuildBackgroundPage();
    void BuildFillSubPage(QTabWidget* backPages);
    void BuildGlyphSubPage(QTabWidget* backPages);
    void BuildBorderPage();
    void BuildTagPage();
};

bool ExecuteRotateBitmapDialog(QWidget* owner, TRotateBitmapProperty& props, VarBase::TBaseVarList* tags);

}  // namespace PBitmapRotate
