#pragma once
// The 3D gauge's property dialog: bar colours and style, border, text, background
// picture, geometry and the bound tag, on copies that go back only on "Принять".
#include <QImage>
#include <QLabel>
#include <functional>

#include "scheme/display/line/DisplayKit.h"
#include "scheme/display/line/O3DGauge.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace G3DParam {

inline constexpr const char* kCaption = "Свойства 3D-гистограммы";

// The background preview: a left click takes the internal see-through colour, a right
// click the external one.
class TPicturePreview : public QLabel {
public:
    explicit TPicturePreview(QWidget* parent);
    void SetPicture(const QImage& image);
    const QImage& Picture() const { return FPicture; }
    // The picture's pixel under a point of the preview (-1 off the picture).
    int32_t ColorAt(const QPoint& pos) const;
    std::function<void(int32_t color, bool right)> OnPick;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage FPicture;
};

class T_3DGaugePropertyDialog : public DisplayKit::TPropertyDialog {
public:
    T_3DGaugePropertyDialog(QWidget* owner, const O3DGauge::T3DGaugeParams& params,
                            const O3DGauge::T3DGaugeValues& props, const VarBase::TBaseVarList* tags);

    // "Загрузить...": the picture of the file, its top-left pixel proposed as the external
    // and its centre pixel as the internal see-through colour. False for a file that is not
    // a picture (nothing changes).
    bool LoadPicture(const std::string& fileName);
    void LoadClick();
    void ClearClick();
    void FontClick();
    void UpdateEnabled();

    O3DGauge::T3DGaugeParams Params;
    O3DGauge::T3DGaugeValues Props;

    // "Цвета"
    ColorButton::TColorButton* FillColor1Button;
    ColorButton::TColorButton* FillColor2Button;
    ColorButton::TColorButton* EmptyColor1Button;
    ColorButton::TColorButton* EmptyColor2Button;
    ColorButton::TColorButton* BackColorButton;
    QComboBox* DirectionBox;
    QSpinBox* DefaultValueEdit;
    QSpinBox* DensityEdit;
    QComboBox* DrawStyleBox;
    QSpinBox* DrawStepEdit;
    // "Бордюр"
    QComboBox* BorderTypeBox;
    ColorButton::TColorButton* BorderColorButton;
    QSpinBox* BorderWidthEdit;
    QCheckBox* SideChecks[4];  // left, right, top, bottom
    // "Оформление" / "Текст"
    QSpinBox* PrecisionEdit;
    QSpinBox* DigitsEdit;
    QLineEdit* PrefixEdit;
    QLineEdit* PostfixEdit;
    QLabel* FontLabel;
    QPushButton* FontButton;
    QRadioButton* HJustifyButtons[3];
    QRadioButton* VJustifyButtons[3];
    QSpinBox* HMargineEdit;
    QSpinBox* VMargineEdit;
    QCheckBox* LockTextCheck;
    // "Оформление" / "Фон"
    TPicturePreview* Preview;
    QPushButton* LoadButton;
    QPushButton* ClearButton;
    ColorButton::TColorButton* InternalColorButton;
    ColorButton::TColorButton* ExternalColorButton;
    QCheckBox* LockExternalCheck;
    // "Оформление" / "Геометрия"
    QSpinBox* HElementMargineEdit;
    QSpinBox* VElementMargineEdit;
    QSpinBox* HScaleEdit;
    QSpinBox* VScaleEdit;
    QRadioButton* HElementButtons[3];
    QRadioButton* VElementButtons[3];

protected:
    bool Collect() override;

private:
    void SetFont(const Canvas::TFont& font);
    void BuildColoursPage();
    void BuildBorderPage();
    void BuildLookPage();
    void BuildTextSubPage(QTabWidget* sub);
    void BuildBackSubPage(QTabWidget* sub);
    void BuildGeometrySubPage(QTabWidget* sub);
    void BuildTagPage();
};

// Runs the dialog on copies; on "Принять" the record, the set and the tag list take its
// values and the answer is true.
bool Execute3DGaugeDialog(QWidget* owner, O3DGauge::T3DGaugeParams& params, O3DGauge::T3DGaugeValues& props,
                          VarBase::TBaseVarList* tags);

}  // namespace G3DParam
