#include "scheme/controls/PSwitchSlider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

#include <limits>

#include "kit/ZVKSwitchSlider.h"

namespace PSwitchSlider {

namespace {

constexpr int kMax = 10000;
constexpr int kUnbounded = std::numeric_limits<int>::max();

}  // namespace

TSwitchSliderPropertyDialog::TSwitchSliderPropertyDialog(QWidget* owner, OSwitchSlider::TSwitchSliderProperty& copy,
                                                         const VarBase::TBaseVarList& tags)
    : TPositionDialog(owner, "Слайдер-переключатель", copy, tags), Set(copy)
{
    QFormLayout* general = AddPage("Общие");
    HintEdit = new QLineEdit(QString::fromStdString(Set.Hint), this);
    general->addRow(QString::fromUtf8("Подсказка:"), HintEdit);
    EndsMarginEdit = Spin(-kUnbounded, kUnbounded, Set.EndsMargine);
    general->addRow(QString::fromUtf8("Отступ от края:"), EndsMarginEdit);
    OffsetXEdit = Spin(-kUnbounded, kUnbounded, Set.OffsetX);
    general->addRow(QString::fromUtf8("Смещение по X:"), OffsetXEdit);
    OffsetYEdit = Spin(-kUnbounded, kUnbounded, Set.OffsetY);
    general->addRow(QString::fromUtf8("Смещение по Y:"), OffsetYEdit);
    OrientationBox = Choice({"Вертикальная", "Горизонтальная"}, Set.Orientation);
    general->addRow(QString::fromUtf8("Ориентация:"), OrientationBox);
    BorderBox = Choice({"Без бордюра", "Выпуклый", "Утопленный"}, Set.BorderStyle);
    general->addRow(QString::fromUtf8("Стил бордюра:"), BorderBox);
    AutoCenterBox = Check("Центровать автоматически", Set.AutoCenter);
    general->addRow(AutoCenterBox);
    FocusBox = Check("Отображать фокус ввода", Set.ShowFocusRect);
    general->addRow(FocusBox);
    QFormLayout* steps = AddGroup(general, "Управление");
    ArrowStepEdit = Spin(1, kMax, static_cast<int>(Set.KeyArrowStepSize));
    steps->addRow(QString::fromUtf8("Шаг курсорных клавиш:"), ArrowStepEdit);
    PageStepEdit = Spin(1, kMax, static_cast<int>(Set.KeyArrowPageSize));
    steps->addRow(QString::fromUtf8("Шаг клавиш PgUp/PgDn:"), PageStepEdit);

    BuildGlyphPage(AddPage("Глиф"), false);

    QFormLayout* pointer = AddPage("Указатель");
    ActiveColour = new SliderDlgKit::TColourButton(this, Set.PointerIndicatorActiveColor);
    pointer->addRow(QString::fromUtf8("Активный цвет:"), ActiveColour);
    InactiveColour = new SliderDlgKit::TColourButton(this, Set.PointerIndicatorInactiveColor);
    pointer->addRow(QString::fromUtf8("Пассивный цвет:"), InactiveColour);
    PointerColour = new SliderDlgKit::TColourButton(this, Set.PointerColor);
    pointer->addRow(QString::fromUtf8("Цвет указателя:"), PointerColour);
    HighlightColour = new SliderDlgKit::TColourButton(this, Set.PointerHightLightColor);
    pointer->addRow(QString::fromUtf8("Цвет подсветки:"), HighlightColour);
    PointerHeightEdit = Spin(0, kMax, Set.PointerHeight);
    pointer->addRow(QString::fromUtf8("Высота указателя:"), PointerHeightEdit);
    PointerWidthEdit = Spin(0, kMax, Set.PointerWidth);
    pointer->addRow(QString::fromUtf8("Ширина указателя:"), PointerWidthEdit);
    PointerStyleBox = Choice({"Лампочка", "Указатель", "Прямоугольник", "Прямоугольник с индикатором",
                              "Цветной прямоугольник", "Пользовательский"},
                             Set.PointerStyle);
    pointer->addRow(QString::fromUtf8("Тип указателя:"), PointerStyleBox);
    PointerPicture = new SliderDlgKit::TPointerPicture(this, pointer, Set.PointerBitmap);
    QFormLayout* track = AddGroup(pointer, "Трек");
    TrackStyleBox = Choice({"Прямоугольник", "Линия", "Утопленная фаска", "Выпуклая фаска"}, Set.TrackStyle);
    track->addRow(QString::fromUtf8("Стиль трека:"), TrackStyleBox);
    TrackWidthEdit = Spin(0, kMax, Set.TrackWidth);
    track->addRow(QString::fromUtf8("Ширина трека:"), TrackWidthEdit);
    TrackColour = new SliderDlgKit::TColourButton(this, Set.TrackColor);
    track->addRow(QString::fromUtf8("Цвет трека:"), TrackColour);

    QFormLayout* indicators = AddPage("Индикаторы");
    IndicatorMarginEdit = Spin(0, kMax, Set.PositionIndicatorMargine);
    indicators->addRow(QString::fromUtf8("Отступ индикатора:"), IndicatorMarginEdit);
    IndicatorSizeEdit = Spin(0, kMax, Set.PositionIndicatorSize);
    indicators->addRow(QString::fromUtf8("Размер индикатора:"), IndicatorSizeEdit);
    IndicatorStyleBox = Choice({"Точка", "Линия"}, Set.PositionIndicatorStyle);
    indicators->addRow(QString::fromUtf8("Тип индикатора:"), IndicatorStyleBox);
    IndicatorInactiveColour = new SliderDlgKit::TColourButton(this, Set.PositionInActiveIndicatorColor);
    indicators->addRow(QString::fromUtf8("Пасивный цвет:"), IndicatorInactiveColour);
    IndicatorActiveColour = new SliderDlgKit::TColourButton(this, Set.PositionActiveIndicatorColor);
    indicators->addRow(QString::fromUtf8("Активный цвет:"), IndicatorActiveColour);
    IndicatorBevelBox = Choice({"Нет", "Выпуклый", "Вдавленный"}, Set.PositionIndicatorBevelStyle);
    indicators->addRow(QString::fromUtf8("Бордюр индикатора:"), IndicatorBevelBox);
    ShowIndicatorBox = Check("Показать индикатор", Set.ShowPositionIndicator);
    indicators->addRow(ShowIndicatorBox);

    QFormLayout* labels = AddPage("Маркера");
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

void TSwitchSliderPropertyDialog::Collect()
{
    OSwitchSlider::TSwitchSliderProperty& s = Set;
    s.Hint = HintEdit->text().toStdString();
    s.EndsMargine = EndsMarginEdit->value();
    s.OffsetX = OffsetXEdit->value();
    s.OffsetY = OffsetYEdit->value();
    s.Orientation = static_cast<uint8_t>(OrientationBox->currentIndex());
    s.BorderStyle = static_cast<uint8_t>(BorderBox->currentIndex());
    s.AutoCenter = AutoCenterBox->isChecked();
    s.ShowFocusRect = FocusBox->isChecked();
    s.KeyArrowStepSize = ArrowStepEdit->value();
    s.KeyArrowPageSize = PageStepEdit->value();
    s.PointerIndicatorActiveColor = ActiveColour->Colour();
    s.PointerIndicatorInactiveColor = InactiveColour->Colour();
    s.PointerColor = PointerColour->Colour();
    s.PointerHightLightColor = HighlightColour->Colour();
    s.PointerHeight = PointerHeightEdit->value();
    s.PointerWidth = PointerWidthEdit->value();
    s.PointerStyle = static_cast<uint8_t>(PointerStyleBox->currentIndex());
    s.PointerBitmap = PointerPicture->Picture;
    s.TrackStyle = static_cast<uint8_t>(TrackStyleBox->currentIndex());
    s.TrackWidth = TrackWidthEdit->value();
    s.TrackColor = TrackColour->Colour();
    s.PositionIndicatorMargine = IndicatorMarginEdit->value();
    s.PositionIndicatorSize = IndicatorSizeEdit->value();
    s.PositionIndicatorStyle = static_cast<uint8_t>(IndicatorStyleBox->currentIndex());
    s.PositionInActiveIndicatorColor = IndicatorInactiveColour->Colour();
    s.PositionActiveIndicatorColor = IndicatorActiveColour->Colour();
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
