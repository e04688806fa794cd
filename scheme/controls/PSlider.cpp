#include "scheme/controls/PSlider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSpinBox>

#include <limits>

namespace PSlider {

namespace {

constexpr int kMax = 10000;
constexpr int kUnbounded = std::numeric_limits<int>::max();
const std::vector<const char*> kTickStyles = {"Простой", "Выпуклый", "Утопленный"};

}  // namespace

TSliderPropertyDialog::TSliderPropertyDialog(QWidget* owner, OSlider::TSliderProperty& copy,
                                             const VarBase::TBaseVarList& tags)
    : TLinearDialog(owner, "Слайдер", copy, copy, tags), Set(copy)
{
    QFormLayout* general = BuildGeneralPage();
    QFormLayout* steps = AddGroup(general, "Управление");
    ArrowStepEdit = Decimal(Set.KeyArrowStepSize);
    steps->addRow(QString::fromUtf8("Шаг курсорных клавиш:"), ArrowStepEdit);
    PageStepEdit = Decimal(Set.KeyArrowPageSize);
    steps->addRow(QString::fromUtf8("Шаг клавиш PgUp/PgDn:"), PageStepEdit);
    WheelStepEdit = Decimal(Set.MouseWheelStepSize);
    steps->addRow(QString::fromUtf8("Шаг колеса мыши:"), WheelStepEdit);

    BuildGlyphPage(AddPage("Глиф"), true);

    BuildPointerRows(BuildPointerPage());

    QFormLayout* scale = AddPage("Шкала");
    QFormLayout* major = AddGroup(scale, "Основные деления");
    MajorColour = new SliderDlgKit::TColourButton(this, Set.TickMajorColor);
    major->addRow(QString::fromUtf8("Цвет:"), MajorColour);
    MajorStyleBox = Choice(kTickStyles, Set.TickMajorStyle);
    major->addRow(QString::fromUtf8("Стиль:"), MajorStyleBox);
    MajorCountEdit = Spin(0, kMax, Set.TickMajorCount);
    major->addRow(QString::fromUtf8("Количество:"), MajorCountEdit);
    MajorLengthEdit = Spin(0, kMax, Set.TickMajorLength);
    major->addRow(QString::fromUtf8("Длина:"), MajorLengthEdit);
    TickMarginEdit = Spin(-kUnbounded, kUnbounded, Set.TickMargine);
    major->addRow(QString::fromUtf8("Отступ:"), TickMarginEdit);
    ShowMajorBox = Check("Показать", Set.ShowTickMajor);
    major->addRow(ShowMajorBox);
    QFormLayout* minor = AddGroup(scale, "Промежуточные деления");
    MinorColour = new SliderDlgKit::TColourButton(this, Set.TickMinorColor);
    minor->addRow(QString::fromUtf8("Цвет:"), MinorColour);
    MinorStyleBox = Choice(kTickStyles, Set.TickMinorStyle);
    minor->addRow(QString::fromUtf8("Стиль:"), MinorStyleBox);
    MinorCountEdit = Spin(0, kMax, Set.TickMinorCount);
    minor->addRow(QString::fromUtf8("Количество:"), MinorCountEdit);
    MinorLengthEdit = Spin(0, kMax, Set.TickMinorLength);
    minor->addRow(QString::fromUtf8("Длина:"), MinorLengthEdit);
    MinorAlignmentBox = Choice({"По внутреннему краю", "По центру", "По внешнему краю"}, Set.TickMinorAlignment);
    minor->addRow(QString::fromUtf8("Выравнивание:"), MinorAlignmentBox);
    ShowMinorBox = Check("Показать", Set.ShowTickMinor);
    minor->addRow(ShowMinorBox);
    ReverseBox = Check("Инвертировать шкалу", Set.ReverceScale);
    scale->addRow(ReverseBox);
    ScaleSideBox = Choice({"Снизу/Справа", "Сверху/Слева"}, Set.OrientationTickMarks);
    scale->addRow(QString::fromUtf8("Положение шкалы:"), ScaleSideBox);

    QFormLayout* labels = AddPage("Маркера");
    LabelFont = new SliderDlgKit::TFontButton(this, Set.TickLabelFont);
    labels->addRow(QString::fromUtf8("Шрифт шкалы:"), LabelFont);
    PrecisionStyleBox = Choice({"Знаковый", "Фиксированный"}, Set.PrecisionStyle);
    labels->addRow(QString::fromUtf8("Стиль формата маркера:"), PrecisionStyleBox);
    PrecisionEdit = Spin(0, 16, Set.TickLabelPrecision);
    labels->addRow(QString::fromUtf8("Кол-во знаков:"), PrecisionEdit);
    LabelMarginEdit = Spin(-kUnbounded, kUnbounded, Set.TickLabelMargine);
    labels->addRow(QString::fromUtf8("Отступ от шкалы:"), LabelMarginEdit);
    ShowLabelsBox = Check("Показать маркера", Set.ShowTickLabel);
    labels->addRow(ShowLabelsBox);
    AddRangeGroup(labels);

    BuildConditionAndTagPages();
}

void TSliderPropertyDialog::Collect()
{
    CollectLinear();
    OSlider::TSliderProperty& s = Set;
    s.KeyArrowStepSize = ArrowStepEdit->value();
    s.KeyArrowPageSize = PageStepEdit->value();
    s.MouseWheelStepSize = WheelStepEdit->value();
    s.TickMajorColor = MajorColour->Colour();
    s.TickMajorStyle = static_cast<uint8_t>(MajorStyleBox->currentIndex());
    s.TickMajorCount = MajorCountEdit->value();
    s.TickMajorLength = MajorLengthEdit->value();
    s.TickMargine = TickMarginEdit->value();
    s.ShowTickMajor = ShowMajorBox->isChecked();
    s.TickMinorColor = MinorColour->Colour();
    s.TickMinorStyle = static_cast<uint8_t>(MinorStyleBox->currentIndex());
    s.TickMinorCount = MinorCountEdit->value();
    s.TickMinorLength = MinorLengthEdit->value();
    s.TickMinorAlignment = static_cast<uint8_t>(MinorAlignmentBox->currentIndex());
    s.ShowTickMinor = ShowMinorBox->isChecked();
    s.ReverceScale = ReverseBox->isChecked();
    s.OrientationTickMarks = static_cast<uint8_t>(ScaleSideBox->currentIndex());
    s.TickLabelFont = LabelFont->Font();
    s.PrecisionStyle = static_cast<uint8_t>(PrecisionStyleBox->currentIndex());
    s.TickLabelPrecision = PrecisionEdit->value();
    s.TickLabelMargine = LabelMarginEdit->value();
    s.ShowTickLabel = ShowLabelsBox->isChecked();
}

bool ExecuteSliderDialog(QWidget* owner, OSlider::TSliderProperty& properties, VarBase::TBaseVarList& tags)
{
    return SliderDlgKit::Execute<TSliderPropertyDialog>(owner, properties, tags);
}

}  // namespace PSlider
