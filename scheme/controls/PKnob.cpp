#include "scheme/controls/PKnob.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

#include <limits>

namespace PKnob {

namespace {

constexpr int kMax = 10000;
constexpr int kUnbounded = std::numeric_limits<int>::max();

}  // namespace

TKnobPropertyDialog::TKnobPropertyDialog(QWidget* owner, OKnob::TKnobProperty& copy, const VarBase::TBaseVarList& tags)
    : TPositionDialog(owner, "Регулятор", copy, tags), Set(copy)
{
    QFormLayout* general = AddFormPage("Общие");
    AddHintRow(general);
    AddOffsetRows(general);
    AddFocusRow(general);
    QFormLayout* steps = AddStepGroup(this, general);
    KeyboardBox = Check("Использовать клавиатуру", Set.UseKeyboard);
    steps->addRow(KeyboardBox);
    AddRangeGroup(general);

    BuildGlyphPage(AddFormPage("Глиф"), true);

    QFormLayout* indicator = AddFormPage("Индикатор");
    QFormLayout* pointer = AddFormGroup(indicator, "Указатель");
    ActiveColour = new ColorButton::TColorButton(this, ColorButton::Plain(), Set.IndicatorActiveColor);
    pointer->addRow(QString::fromUtf8("Активный цвет:"), ActiveColour);
    InactiveColour = new ColorButton::TColorButton(this, ColorButton::Plain(), Set.IndicatorInActiveColor);
    pointer->addRow(QString::fromUtf8("Пассивный цвет:"), InactiveColour);
    IndicatorMarginEdit = Spin(0, kMax, Set.IndicatorMargin);
    pointer->addRow(QString::fromUtf8("Отступ индикатора:"), IndicatorMarginEdit);
    IndicatorSizeEdit = Spin(0, kMax, Set.IndicatorSize);
    pointer->addRow(QString::fromUtf8("Размер индикатора:"), IndicatorSizeEdit);
    IndicatorStyleBox =
        Choice({"ikisDotLowered", "ikisDotRaised", "ikisDot", "ikisLineCenter", "ikisLineCustom", "ikisTriangle"},
               Set.IndicatorStyle);
    pointer->addRow(QString::fromUtf8("Тип указателя:"), IndicatorStyleBox);
    LineToCenterBox = Check("Линия к центру:", Set.LineToCenter);
    pointer->addRow(LineToCenterBox);
    LineWidthEdit = Spin(0, 100, Set.LineToCenterWidth);
    pointer->addRow(QString::fromUtf8("Ширина линии:"), LineWidthEdit);
    QFormLayout* knob = AddFormGroup(indicator, "Свойства ручки");
    KnobStyleBox = Choice({"iksRaisedEdge", "iksRaised", "iksSunken", "iksSunkenEdge"}, Set.KnobStyle);
    knob->addRow(QString::fromUtf8("Стиль ручки:"), KnobStyleBox);
    RadiusEdit = Spin(0, kMax, Set.KnobRadius);
    knob->addRow(QString::fromUtf8("Радиус ручки:"), RadiusEdit);
    EdgeEdit = Spin(0, 1000, Set.KnobEdgeWidth);
    knob->addRow(QString::fromUtf8("Высота края:"), EdgeEdit);
    ShowKnobBox = Check("Показать ручку", Set.ShowKnob);
    knob->addRow(ShowKnobBox);

    QFormLayout* scale = AddFormPage("Шкала");
    AddMajorTicks(this, scale, Set, false);
    QFormLayout* minor = AddFormGroup(scale, "Промежуточные деления");
    AddMinorCountAndLength(this, minor, Set);
    AddMinorColour(this, minor, Set);
    AddMinorAlignmentAndShow(this, minor, Set);
    QFormLayout* angles = AddFormGroup(scale, "Углы развертки");
    StartAngleEdit = Spin(-360, 360, Set.RotationStartDegrees);
    angles->addRow(QString::fromUtf8("Начальный угол (градусы):"), StartAngleEdit);
    SweepEdit = Spin(-360, 360, Set.RotationMaxDegrees);
    angles->addRow(QString::fromUtf8("Угол развертки (градусы):"), SweepEdit);

    QFormLayout* labels = AddFormPage("Маркера");
    QFormLayout* marks = AddFormGroup(labels, "Свойства маркеров");
    AddLabelFormat(this, marks, Set);
    LabelFont = new SliderDlgKit::TFontButton(this, Set.TickLabelFont);
    marks->addRow(QString::fromUtf8("Шрифт:"), LabelFont);
    DividerEdit = Spin(-kUnbounded, kUnbounded, Set.TickLabelDevider);
    marks->addRow(QString::fromUtf8("Делитель для маркеров:"), DividerEdit);
    ShowLabelsBox = Check("Показать маркера", Set.ShowTickLabel);
    marks->addRow(ShowLabelsBox);
    QFormLayout* display = AddFormGroup(labels, "Свойства дисплея");
    UnitsEdit = new QLineEdit(QString::fromStdString(Set.PositionDisplayUnits), this);
    display->addRow(QString::fromUtf8("Единицы измерения:"), UnitsEdit);
    DisplayPrecisionEdit = Spin(0, 16, Set.PositionDisplayPrecision);
    display->addRow(QString::fromUtf8("Кол-во знаков:"), DisplayPrecisionEdit);
    DisplayMarginXEdit = Spin(-kUnbounded, kUnbounded, Set.PositionMarginX);
    display->addRow(QString::fromUtf8("Отступ от шкалы по X:"), DisplayMarginXEdit);
    DisplayMarginYEdit = Spin(-kUnbounded, kUnbounded, Set.PositionMarginY);
    display->addRow(QString::fromUtf8("Отступ от шкалы по Y:"), DisplayMarginYEdit);
    DisplayFont = new SliderDlgKit::TFontButton(this, Set.PositionDisplayFont);
    display->addRow(QString::fromUtf8("Шрифт:"), DisplayFont);
    ShowDisplayBox = Check("Показать дисплей", Set.ShowPositionDisplay);
    display->addRow(ShowDisplayBox);

    BuildConditionAndTagPages();
}

void TKnobPropertyDialog::CollectOwn()
{
    CollectSteps(Set);
    CollectScale(Set);
    OKnob::TKnobProperty& s = Set;
    s.UseKeyboard = KeyboardBox->isChecked();
    s.IndicatorActiveColor = ActiveColour->Color();
    s.IndicatorInActiveColor = InactiveColour->Color();
    s.IndicatorMargin = IndicatorMarginEdit->value();
    s.IndicatorSize = IndicatorSizeEdit->value();
    s.IndicatorStyle = static_cast<uint8_t>(IndicatorStyleBox->currentIndex());
    s.LineToCenter = LineToCenterBox->isChecked();
    s.LineToCenterWidth = LineWidthEdit->value();
    s.KnobStyle = static_cast<uint8_t>(KnobStyleBox->currentIndex());
    s.KnobRadius = RadiusEdit->value();
    s.KnobEdgeWidth = EdgeEdit->value();
    s.ShowKnob = ShowKnobBox->isChecked();
    s.RotationStartDegrees = StartAngleEdit->value();
    s.RotationMaxDegrees = SweepEdit->value();
    s.TickLabelDevider = DividerEdit->value();
    s.PositionDisplayUnits = UnitsEdit->text().toStdString();
    s.PositionDisplayPrecision = DisplayPrecisionEdit->value();
    s.PositionMarginX = DisplayMarginXEdit->value();
    s.PositionMarginY = DisplayMarginYEdit->value();
    s.PositionDisplayFont = DisplayFont->Font();
    s.ShowPositionDisplay = ShowDisplayBox->isChecked();
}

bool ExecuteKnobDialog(QWidget* owner, OKnob::TKnobProperty& properties, VarBase::TBaseVarList& tags)
{
    return SliderDlgKit::Execute<TKnobPropertyDialog>(owner, properties, tags);
}

}  // namespace PKnob
