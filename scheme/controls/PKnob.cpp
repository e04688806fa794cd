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
    QFormLayout* general = AddPage("Общие");
    AddHintRow(general);
    AddOffsetRows(general);
    AddFocusRow(general);
    QFormLayout* steps = AddGroup(general, "Управление");
    ArrowStepEdit = Decimal(Set.KeyArrowStepSize);
    steps->addRow(QString::fromUtf8("Шаг курсорных клавиш:"), ArrowStepEdit);
    PageStepEdit = Decimal(Set.KeyArrowPageSize);
    steps->addRow(QString::fromUtf8("Шаг клавиш PgUp/PgDn:"), PageStepEdit);
    WheelStepEdit = Decimal(Set.MouseWheelStepSize);
    steps->addRow(QString::fromUtf8("Шаг колеса мыши:"), WheelStepEdit);
    KeyboardBox = Check("Использовать клавиатуру", Set.UseKeyboard);
    steps->addRow(KeyboardBox);
    AddRangeGroup(general);

    BuildGlyphPage(AddPage("Глиф"), true);

    QFormLayout* indicator = AddPage("Индикатор");
    QFormLayout* pointer = AddGroup(indicator, "Указатель");
    ActiveColour = new SliderDlgKit::TColourButton(this, Set.IndicatorActiveColor);
    pointer->addRow(QString::fromUtf8("Активный цвет:"), ActiveColour);
    InactiveColour = new SliderDlgKit::TColourButton(this, Set.IndicatorInActiveColor);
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
    QFormLayout* knob = AddGroup(indicator, "Свойства ручки");
    KnobStyleBox = Choice({"iksRaisedEdge", "iksRaised", "iksSunken", "iksSunkenEdge"}, Set.KnobStyle);
    knob->addRow(QString::fromUtf8("Стиль ручки:"), KnobStyleBox);
    RadiusEdit = Spin(0, kMax, Set.KnobRadius);
    knob->addRow(QString::fromUtf8("Радиус ручки:"), RadiusEdit);
    EdgeEdit = Spin(0, 1000, Set.KnobEdgeWidth);
    knob->addRow(QString::fromUtf8("Высота края:"), EdgeEdit);
    ShowKnobBox = Check("Показать ручку", Set.ShowKnob);
    knob->addRow(ShowKnobBox);

    QFormLayout* scale = AddPage("Шкала");
    QFormLayout* major = AddGroup(scale, "Основные деления");
    MajorColour = new SliderDlgKit::TColourButton(this, Set.TickMajorColor);
    major->addRow(QString::fromUtf8("Цвет:"), MajorColour);
    MajorCountEdit = Spin(0, kMax, Set.TickMajorCount);
    major->addRow(QString::fromUtf8("Количество:"), MajorCountEdit);
    MajorLengthEdit = Spin(0, kMax, Set.TickMajorLength);
    major->addRow(QString::fromUtf8("Длина:"), MajorLengthEdit);
    TickMarginEdit = Spin(-kUnbounded, kUnbounded, Set.TickMargine);
    major->addRow(QString::fromUtf8("Отступ:"), TickMarginEdit);
    ShowMajorBox = Check("Показать", Set.ShowTickMajor);
    major->addRow(ShowMajorBox);
    QFormLayout* minor = AddGroup(scale, "Промежуточные деления");
    MinorCountEdit = Spin(0, kMax, Set.TickMinorCount);
    minor->addRow(QString::fromUtf8("Количество:"), MinorCountEdit);
    MinorLengthEdit = Spin(0, kMax, Set.TickMinorLength);
    minor->addRow(QString::fromUtf8("Длина:"), MinorLengthEdit);
    MinorColour = new SliderDlgKit::TColourButton(this, Set.TickMinorColor);
    minor->addRow(QString::fromUtf8("Цвет:"), MinorColour);
    MinorAlignmentBox = Choice({"По внутреннему краю", "По центру", "По внешнему краю"}, Set.TickMinorAlignment);
    minor->addRow(QString::fromUtf8("Выравнивание:"), MinorAlignmentBox);
    ShowMinorBox = Check("Показать", Set.ShowTickMinor);
    minor->addRow(ShowMinorBox);
    QFormLayout* angles = AddGroup(scale, "Углы развертки");
    StartAngleEdit = Spin(-360, 360, Set.RotationStartDegrees);
    angles->addRow(QString::fromUtf8("Начальный угол (градусы):"), StartAngleEdit);
    SweepEdit = Spin(-360, 360, Set.RotationMaxDegrees);
    angles->addRow(QString::fromUtf8("Угол развертки (градусы):"), SweepEdit);

    QFormLayout* labels = AddPage("Маркера");
    QFormLayout* marks = AddGroup(labels, "Свойства маркеров");
    PrecisionStyleBox = Choice({"Знаковый", "Фиксированный"}, Set.PrecisionStyle);
    marks->addRow(QString::fromUtf8("Стиль формата маркера:"), PrecisionStyleBox);
    PrecisionEdit = Spin(0, 16, Set.TickLabelPrecision);
    marks->addRow(QString::fromUtf8("Кол-во знаков:"), PrecisionEdit);
    LabelMarginEdit = Spin(-kUnbounded, kUnbounded, Set.TickLabelMargine);
    marks->addRow(QString::fromUtf8("Отступ от шкалы:"), LabelMarginEdit);
    LabelFont = new SliderDlgKit::TFontButton(this, Set.TickLabelFont);
    marks->addRow(QString::fromUtf8("Шрифт:"), LabelFont);
    DividerEdit = Spin(-kUnbounded, kUnbounded, Set.TickLabelDevider);
    marks->addRow(QString::fromUtf8("Делитель для маркеров:"), DividerEdit);
    ShowLabelsBox = Check("Показать маркера", Set.ShowTickLabel);
    marks->addRow(ShowLabelsBox);
    QFormLayout* display = AddGroup(labels, "Свойства дисплея");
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

void TKnobPropertyDialog::Collect()
{
    OKnob::TKnobProperty& s = Set;
    s.KeyArrowStepSize = ArrowStepEdit->value();
    s.KeyArrowPageSize = PageStepEdit->value();
    s.MouseWheelStepSize = WheelStepEdit->value();
    s.UseKeyboard = KeyboardBox->isChecked();
    s.IndicatorActiveColor = ActiveColour->Colour();
    s.IndicatorInActiveColor = InactiveColour->Colour();
    s.IndicatorMargin = IndicatorMarginEdit->value();
    s.IndicatorSize = IndicatorSizeEdit->value();
    s.IndicatorStyle = static_cast<uint8_t>(IndicatorStyleBox->currentIndex());
    s.LineToCenter = LineToCenterBox->isChecked();
    s.LineToCenterWidth = LineWidthEdit->value();
    s.KnobStyle = static_cast<uint8_t>(KnobStyleBox->currentIndex());
    s.KnobRadius = RadiusEdit->value();
    s.KnobEdgeWidth = EdgeEdit->value();
    s.ShowKnob = ShowKnobBox->isChecked();
    s.TickMajorColor = MajorColour->Colour();
    s.TickMajorCount = MajorCountEdit->value();
    s.TickMajorLength = MajorLengthEdit->value();
    s.TickMargine = TickMarginEdit->value();
    s.ShowTickMajor = ShowMajorBox->isChecked();
    s.TickMinorCount = MinorCountEdit->value();
    s.TickMinorLength = MinorLengthEdit->value();
    s.TickMinorColor = MinorColour->Colour();
    s.TickMinorAlignment = static_cast<uint8_t>(MinorAlignmentBox->currentIndex());
    s.ShowTickMinor = ShowMinorBox->isChecked();
    s.RotationStartDegrees = StartAngleEdit->value();
    s.RotationMaxDegrees = SweepEdit->value();
    s.PrecisionStyle = static_cast<uint8_t>(PrecisionStyleBox->currentIndex());
    s.TickLabelPrecision = PrecisionEdit->value();
    s.TickLabelMargine = LabelMarginEdit->value();
    s.TickLabelFont = LabelFont->Font();
    s.TickLabelDevider = DividerEdit->value();
    s.ShowTickLabel = ShowLabelsBox->isChecked();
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
