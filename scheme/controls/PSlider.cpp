#include "scheme/controls/PSlider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>

namespace PSlider {

TSliderPropertyDialog::TSliderPropertyDialog(QWidget* owner, OSlider::TSliderProperty& copy,
                                             const VarBase::TBaseVarList& tags)
    : TLinearDialog(owner, "Слайдер", copy, copy, tags), Set(copy)
{
    AddStepGroup(this, BuildGeneralPage());

    BuildGlyphPage(AddFormPage("Глиф"), true);

    BuildPointerRows(BuildPointerPage());

    QFormLayout* scale = AddFormPage("Шкала");
    AddMajorTicks(this, scale, Set, true);
    QFormLayout* minor = AddFormGroup(scale, "Промежуточные деления");
    AddMinorColour(this, minor, Set);
    MinorStyleBox = Choice(SliderDlgKit::kTickStyles, Set.TickMinorStyle);
    minor->addRow(QString::fromUtf8("Стиль:"), MinorStyleBox);
    AddMinorCountAndLength(this, minor, Set);
    AddMinorAlignmentAndShow(this, minor, Set);
    ReverseBox = Check("Инвертировать шкалу", Set.ReverceScale);
    scale->addRow(ReverseBox);
    ScaleSideBox = Choice({"Снизу/Справа", "Сверху/Слева"}, Set.OrientationTickMarks);
    scale->addRow(QString::fromUtf8("Положение шкалы:"), ScaleSideBox);

    QFormLayout* labels = AddFormPage("Маркера");
    LabelFont = new SliderDlgKit::TFontButton(this, Set.TickLabelFont);
    labels->addRow(QString::fromUtf8("Шрифт шкалы:"), LabelFont);
    AddLabelFormat(this, labels, Set);
    ShowLabelsBox = Check("Показать маркера", Set.ShowTickLabel);
    labels->addRow(ShowLabelsBox);
    AddRangeGroup(labels);

    BuildConditionAndTagPages();
}

void TSliderPropertyDialog::CollectOwn()
{
    CollectLinear();
    CollectSteps(Set);
    CollectScale(Set);
    Set.ReverceScale = ReverseBox->isChecked();
    Set.OrientationTickMarks = static_cast<uint8_t>(ScaleSideBox->currentIndex());
}

bool ExecuteSliderDialog(QWidget* owner, OSlider::TSliderProperty& properties, VarBase::TBaseVarList& tags)
{
    return SliderDlgKit::Execute<TSliderPropertyDialog>(owner, properties, tags);
}

}  // namespace PSlider
