#include "scheme/controls/PSwitchSlider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

#include "kit/controls/ZVKSwitchSlider.h"

namespace PSwitchSlider {

namespace {

constexpr int kMax = 10000;

}  // namespace

TSwitchSliderPropertyDialog::TSwitchSliderPropertyDialog(QWidget* owner, OSwitchSlider::TSwitchSliderProperty& copy,
                                                         const VarBase::TBaseVarList& tags)
    : TLinearDialog(owner, "Слайдер-переключатель", copy, copy, tags), Set(copy)
{
    QFormLayout* general = BuildGeneralPage();
    QFormLayout* steps = AddFormGroup(general, "Управление");
    ArrowStepEdit = Spin(1, kMax, static_cast<int>(Set.KeyArrowStepSize));
    steps->addRow(QString::fromUtf8("Шаг курсорных клавиш:"), ArrowStepEdit);
    PageStepEdit = Spin(1, kMax, static_cast<int>(Set.KeyArrowPageSize));
    steps->addRow(QString::fromUtf8("Шаг клавиш PgUp/PgDn:"), PageStepEdit);

    BuildGlyphPage(AddFormPage("Глиф"), false);

    QFormLayout* pointer = BuildPointerPage();
    PointerColour = new ColorButton::TColorButton(this, ColorButton::Plain(), Set.PointerColor);
    pointer->addRow(QString::fromUtf8("Цвет указателя:"), PointerColour);
    HighlightColour = new ColorButton::TColorButton(this, ColorButton::Plain(), Set.PointerHightLightColor);
    pointer->addRow(QString::fromUtf8("Цвет подсветки:"), HighlightColour);
    BuildPointerRows(pointer);

    QFormLayout* indicators = AddFormPage("Индикаторы");
    IndicatorMarginEdit = Spin(0, kMax, Set.PositionIndicatorMargine);
    indicators->addRow(QString::fromUtf8("Отступ индикатора:"), IndicatorMarginEdit);
    IndicatorSizeEdit = Spin(0, kMax, Set.PositionIndicatorSize);
    indicators->addRow(QString::fromUtf8("Размер индикатора:"), IndicatorSizeEdit);
    IndicatorStyleBox = Choice({"Точка", "Линия"}, Set.PositionIndicatorStyle);
    indicators->addRow(QString::fromUtf8("Тип индикатора:"), IndicatorStyleBox);
    IndicatorInactiveColour =
        new ColorButton::TColorButton(this, ColorButton::Plain(), Set.PositionInActiveIndicatorColor);
    indicators->addRow(QString::fromUtf8("Пасивный цвет:"), IndicatorInactiveColour);
    IndicatorActiveColour = new ColorButton::TColorButton(this, ColorButton::Plain(), Set.PositionActiveIndicatorColor);
    indicators->addRow(QString::fromUtf8("Активный цвет:"), IndicatorActiveColour);
    IndicatorBevelBox = Choice({"Нет", "Выпуклый", "Вдавленный"}, Set.PositionIndicatorBevelStyle);
    indicators->addRow(QString::fromUtf8("Бордюр индикатора:"), IndicatorBevelBox);
    ShowIndicatorBox = Check("Показать индикатор", Set.ShowPositionIndicator);
    indicators->addRow(ShowIndicatorBox);

    QFormLayout* labels = AddFormPage("Маркера");
    ActiveFont = new SliderDlgKit::TFontButton(this, Set.PositionLabelActiveFont);
    labels->addRow(QString::fromUtf8("Шрифт активного маркера:"), ActiveFont);
    InactiveFont = new SliderDlgKit::TFontButton(this, Set.PositionLabelInfctiveFont);
    labels->addRow(QString::fromUtf8("Шрифт пассивного маркера:"), InactiveFont);
    LabelSideBox = Choice({"Снизу/Справа", "Сверху/Слева"}, Set.OrientationLabels);
    labels->addRow(QString::fromUtf8("Положение маркеров:"), LabelSideBox);
    LabelMarginEdit = Spin(0, kMax, Set.PositionLabelMargine);
    labels->addRow(QString::fromUtf8("Отступ маркеров:"), LabelMarginEdit);
    LabelsEdit = new QLineEdit(QString::fromStdString(Set.PositionLabels), this);
    // The switch takes at most 255 characters of labels.
    LabelsEdit->setMaxLength(static_cast<int>(ZVKSwitchSlider::kMaxLabelsText));
    labels->addRow(QString::fromUtf8("Маркера:"), LabelsEdit);
    ShowLabelsBox = Check("Показать маркера", Set.ShowPositionLabels);
    labels->addRow(ShowLabelsBox);

    BuildConditionAndTagPages();
}

void TSwitchSliderPropertyDialog::CollectOwn()
{
    CollectLinear();
    OSwitchSlider::TSwitchSliderProperty& s = Set;
    s.KeyArrowStepSize = ArrowStepEdit->value();
    s.KeyArrowPageSize = PageStepEdit->value();
    s.PointerColor = PointerColour->Color();
    s.PointerHightLightColor = HighlightColour->Color();
    s.PositionIndicatorMargine = IndicatorMarginEdit->value();
    s.PositionIndicatorSize = IndicatorSizeEdit->value();
    s.PositionIndicatorStyle = static_cast<uint8_t>(IndicatorStyleBox->currentIndex());
    s.PositionInActiveIndicatorColor = IndicatorInactiveColour->Color();
    s.PositionActiveIndicatorColor = IndicatorActiveColour->Color();
    s.PositionIndicatorBevelStyle = static_cast<uint8_t>(IndicatorBevelBox->currentIndex());
    s.ShowPositionIndicator = ShowIndicatorBox->isChecked();
    s.PositionLabelActiveFont = ActiveFont->Font();
    s.PositionLabelInfctiveFont = InactiveFont->Font();
    s.OrientationLabels = static_cast<uint8_t>(LabelSideBox->currentIndex());
    s.PositionLabelMargine = LabelMarginEdit->value();
    s.PositionLabels = LabelsEdit->text().toStdString();
    s.ShowPositionLabels = ShowLabelsBox->isChecked();
}

bool ExecuteSwitchSliderDialog(QWidget* owner, OSwitchSlider::TSwitchSliderProperty& properties,
                               VarBase::TBaseVarList& tags)
{
    return SliderDlgKit::Execute<TSwitchSliderPropertyDialog>(owner, properties, tags);
}

}  // namespace PSwitchSlider
