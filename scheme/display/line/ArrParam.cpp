#include "scheme/display/line/ArrParam.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "scheme/display/line/TxtParam.h"

namespace ArrParam {

TSetArrowParamsDlg::TSetArrowParamsDlg(QWidget* owner, const OArrow::TArrowParams& params, OText::TTextLabel& label,
                                       const VarBase::TBaseVarList* tags)
    : TPropertyDialog(owner, kCaption, tags, "Принять", "Отменить"),
      Params(params),
      LabelParams(label.Params()),
      LabelUseGlobalTable(label.UseGlobalTable())
{
    LabelTable.AppendFrom(&label.TextTable());
    LabelColours.AppendFrom(label.ColorTable());

    QVBoxLayout* general = AddPage("Общие");
    QVBoxLayout* sweep = AddGroup(general, " Угол разворота ");
    const char* sweeps[4] = {"90 градусов (левый)", "90 градусов (правый)", "180 градусов", "270 градусов"};
    for (int i = 0; i < 4; ++i) {
        SweepButtons[i] = new QRadioButton(QString::fromUtf8(sweeps[i]), sweep->parentWidget());
        sweep->addWidget(SweepButtons[i]);
    }
    SweepButtons[params.Sweep <= 3 ? params.Sweep : OArrow::sw180]->setChecked(true);
    auto* form = new QFormLayout;
    DefaultValueEdit = DisplayKit::Spin(this, 0, 100, params.DefaultValue);
    form->addRow("Значение по умолчанию (в процентах ):", DefaultValueEdit);
    general->addLayout(form);
    QVBoxLayout* extra = AddGroup(general, " Дополнительно ");
    WorkingRangeCheck = new QCheckBox("Использовать рабочий диапазон", extra->parentWidget());
    WorkingRangeCheck->setChecked(params.UseWorkingRange != 0);
    extra->addWidget(WorkingRangeCheck);
    QVBoxLayout* indicator = AddGroup(general, " Индикатор ");
    ShowLabelCheck = new QCheckBox("Использовать табло", indicator->parentWidget());
    ShowLabelCheck->setChecked(params.ShowLabel != 0);
    LabelButton = new QPushButton("Параметры...", indicator->parentWidget());
    indicator->addWidget(ShowLabelCheck);
    indicator->addWidget(LabelButton);

    QVBoxLayout* needle = AddPage("Стрелка");
    QVBoxLayout* look = AddGroup(needle, " Цвет и длина стрелки ");
    NeedleColorButton =
        new ColorButton::TColorButton(look->parentWidget(), ColorButton::Captioned("Изменить..."), params.NeedleColor);
    look->addWidget(NeedleColorButton);
    auto* sizes = new QFormLayout;
    LengthEdit = DisplayKit::Spin(look->parentWidget(), 10, 100, params.NeedleLength);
    WidthEdit = DisplayKit::Spin(look->parentWidget(), 1, 4, params.NeedleWidth);
    sizes->addRow("Длина стрелки:", LengthEdit);
    sizes->addRow("Толщина стрелки:", WidthEdit);
    look->addLayout(sizes);
    QVBoxLayout* centre = AddGroup(needle, " Подстройка координат центра ");
    auto* offsets = new QFormLayout;
    PivotXEdit = DisplayKit::Spin(centre->parentWidget(), -100, 100, params.PivotDX);
    PivotYEdit = DisplayKit::Spin(centre->parentWidget(), -100, 100, params.PivotDY);
    offsets->addRow("Координата X:", PivotXEdit);
    offsets->addRow("Координата Y:", PivotYEdit);
    centre->addLayout(offsets);
    needle->addStretch();

    QVBoxLayout* tag = AddPage("Переменная");
    AddTagRow(tag, " Управлять переменной ");
    tag->addStretch();

    auto update = [this] { LabelButton->setEnabled(ShowLabelCheck->isChecked()); };
    connect(ShowLabelCheck, &QCheckBox::toggled, this, update);
    connect(LabelButton, &QPushButton::clicked, this, [this] { LabelClick(); });
    update();
}

void TSetArrowParamsDlg::LabelClick()
{
    TxtParam::ExecuteTextLabelDialog(this, LabelParams, LabelTable, nullptr, LabelUseGlobalTable, LabelColours);
}

bool TSetArrowParamsDlg::Collect()
{
    for (uint8_t i = 0; i < 4; ++i)
        if (SweepButtons[i]->isChecked())
            Params.Sweep = i;
    Params.DefaultValue = DefaultValueEdit->value();
    Params.UseWorkingRange = WorkingRangeCheck->isChecked() ? 1 : 0;
    Params.ShowLabel = ShowLabelCheck->isChecked() ? 1 : 0;
    Params.NeedleColor = NeedleColorButton->Color();
    Params.NeedleLength = LengthEdit->value();
    Params.NeedleWidth = WidthEdit->value();
    Params.PivotDX = PivotXEdit->value();
    Params.PivotDY = PivotYEdit->value();
    return true;
}

bool ExecuteArrowDialog(QWidget* owner, OArrow::TArrowParams& params, OText::TTextLabel& label,
                        VarBase::TBaseVarList* tags)
{
    TSetArrowParamsDlg dialog(owner, params, label, tags);
    if (!DialogKit::RunDialog(dialog))
        return false;
    params = dialog.Params;
    label.Params() = dialog.LabelParams;
    label.TextTable().FreeAll();
    label.TextTable().AppendFrom(&dialog.LabelTable);
    label.SetUseGlobalTable(dialog.LabelUseGlobalTable);
    label.ColorTable().FreeAll();
    label.ColorTable().AppendFrom(dialog.LabelColours);
    PropertyDialog::CopyTagsBack(dialog, tags);
    return true;
}

}  // namespace ArrParam
