#include "scheme/display/line/PL_Scale.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <climits>

#include "core/MsgBoxes.h"
#include "kit/dialogs/FontPick.h"

namespace PL_Scale {

TLinearScaleDialog::TLinearScaleDialog(QWidget* owner, const OL_Scale::TLinearScaleParams& params,
                                       const Canvas::TFont& font, const VarBase::TBaseVarList* tags)
    : TPropertyDialog(owner, kCaption, tags), Params(params), Font(font)
{
    TrimTagName = false;
    HelpButton = new QPushButton("Помощь", this);
    ButtonRow->addWidget(HelpButton);

    QVBoxLayout* data = AddPage("Данные");
    QVBoxLayout* defaults = AddGroup(data, " Значения по умолчанию ");
    auto* form = new QFormLayout;
    MinimumEdit = DisplayKit::Spin(this, INT_MIN, INT_MAX, params.Minimum);
    MaximumEdit = DisplayKit::Spin(this, INT_MIN, INT_MAX, params.Maximum);
    UnitBox = new QComboBox(this);
    UnitBox->setEditable(true);
    UnitBox->addItems({"А", "V", "Вт", "%"});
    UnitBox->lineEdit()->setMaxLength(10);
    UnitBox->setEditText(QString::fromStdString(OL_Scale::UnitText(params)));
    form->addRow("Минимальное значение:", MinimumEdit);
    form->addRow("Максимальное значение:", MaximumEdit);
    form->addRow("Единицы измерения:", UnitBox);
    defaults->addLayout(form);
    QVBoxLayout* range = AddGroup(data, " Диапазон значений ");
    auto* parts = new QHBoxLayout;
    PartsEdit = DisplayKit::Spin(this, 1, OL_Scale::kMaxParts, params.Parts);
    parts->addWidget(new QLabel("Разделить диапазон на:", this));
    parts->addWidget(PartsEdit);
    parts->addWidget(new QLabel("част(ь)(и)(ей)", this));
    range->addLayout(parts);
    auto* decimals = new QHBoxLayout;
    DecimalsEdit = DisplayKit::Spin(this, 0, 8, params.Decimals);
    decimals->addWidget(new QLabel("Округлить до:", this));
    decimals->addWidget(DecimalsEdit);
    decimals->addWidget(new QLabel("знаков", this));
    range->addLayout(decimals);
    WorkingRangeCheck = new QCheckBox("Использовать рабочий диапазон", this);
    WorkingRangeCheck->setChecked(params.UseWorkingRange != 0);
    IgnoreSignCheck = new QCheckBox("Игнорировать знак", this);
    IgnoreSignCheck->setChecked(params.IgnoreSign != 0);
    HideUnitCheck = new QCheckBox("Не отображать единицы измерений", this);
    HideUnitCheck->setChecked(params.HideUnit != 0);
    range->addWidget(WorkingRangeCheck);
    range->addWidget(IgnoreSignCheck);
    range->addWidget(HideUnitCheck);

    QVBoxLayout* place = AddPage("Расположение");
    auto* offset = new QFormLayout;
    OffsetEdit = DisplayKit::Spin(this, INT_MIN, INT_MAX, params.Offset);
    offset->addRow("Смещение шкалы:", OffsetEdit);
    place->addLayout(offset);
    QVBoxLayout* locations = AddGroup(place, " Расположение шкалы ");
    const char* locationTexts[7] = {"Вертикально слева",
                                    "Вертикально справа",
                                    "Вертикально по центру",
                                    "Горизонтально снизу",
                                    "Горизонтально сверху",
                                    "Горизонтально снизу (инвертированная)",
                                    "Горизонтально сверху (инвертированная)"};
    for (int i = 0; i < 7; ++i) {
        LocationButtons[i] = new QRadioButton(QString::fromUtf8(locationTexts[i]), locations->parentWidget());
        locations->addWidget(LocationButtons[i]);
    }
    LocationButtons[params.Location <= 6 ? params.Location : 0]->setChecked(true);

    QVBoxLayout* back = AddPage("Фон");
    QVBoxLayout* colours = AddGroup(back, " Параметры фона ");
    auto* colourForm = new QFormLayout;
    BaseColorButton = new ColorButton::TColorButton(this, ColorButton::Captioned("Изменить..."), params.BaseColor);
    SecondColorButton = new ColorButton::TColorButton(this, ColorButton::Captioned("Изменить..."), params.SecondColor);
    colourForm->addRow("Основной цвет:", BaseColorButton);
    colourForm->addRow("Дополнительный цвет:", SecondColorButton);
    colours->addLayout(colourForm);
    TransparentCheck = new QCheckBox("Прозрачный фон", this);
    TransparentCheck->setChecked(params.Transparent != 0);
    colours->addWidget(TransparentCheck);
    GradientCheck = new QCheckBox("Градиентная заливка фона", this);
    GradientCheck->setChecked(params.Gradient != 0);
    back->addWidget(GradientCheck);
    QVBoxLayout* gradient = AddGroup(back, " Направление градиента ");
    const char* styles[7] = {"Сверху вниз ",          "Снизу вверх", "Слева направо",
                             "Справа налево",         "От центра",   "От верхнего левого угла",
                             "От нижнего левого угла"};
    for (int i = 0; i < 7; ++i) {
        GradientButtons[i] = new QRadioButton(QString::fromUtf8(styles[i]), gradient->parentWidget());
        gradient->addWidget(GradientButtons[i]);
    }
    GradientButtons[params.GradientStyle <= 6 ? params.GradientStyle : 0]->setChecked(true);

    QVBoxLayout* fontPage = AddPage("Шрифт");
    QVBoxLayout* used = AddGroup(fontPage, " Используемый шрифт ");
    SamplePanel = new QLabel("1234567890", this);
    SamplePanel->setMinimumHeight(40);
    FontNameEdit = new QLineEdit(this);
    FontNameEdit->setReadOnly(true);
    FontButton = new QPushButton("Изменить...", this);
    used->addWidget(SamplePanel);
    used->addWidget(FontNameEdit);
    used->addWidget(FontButton);
    fontPage->addStretch();

    QVBoxLayout* tag = AddPage("Переменная");
    AddTagRow(tag, "Имя переменной:");
    TagButton->setText("Выбрать...");
    TagButton->setFixedWidth(TagButton->sizeHint().width());
    auto* note = new QLabel("В зависимости от выбранной переменной будет использован максимум и минимум шкалы.", this);
    note->setWordWrap(true);
    tag->addWidget(note);
    tag->addStretch();

    SetSampleFont(font);
    connect(FontButton, &QPushButton::clicked, this, [this] { FontClick(); });
}

void TLinearScaleDialog::SetSampleFont(const Canvas::TFont& font)
{
    Font = font;
    FontPick::ShowSample(SamplePanel, font);
    FontNameEdit->setText(QString::fromStdString(FontPick::Caption(font)));
}

void TLinearScaleDialog::FontClick()
{
    Canvas::TFont font = Font;
    if (FontPick::PickFont(this, font))
        SetSampleFont(font);
}

bool TLinearScaleDialog::Collect()
{
    Params.Minimum = MinimumEdit->value();
    Params.Maximum = MaximumEdit->value();
    OL_Scale::SetUnitText(Params, UnitBox->currentText().left(10).toStdString());
    Params.Parts = PartsEdit->value();
    Params.Decimals = DecimalsEdit->value();
    Params.UseWorkingRange = WorkingRangeCheck->isChecked() ? 1 : 0;
    Params.IgnoreSign = IgnoreSignCheck->isChecked() ? 1 : 0;
    Params.HideUnit = HideUnitCheck->isChecked() ? 1 : 0;
    Params.Offset = OffsetEdit->value();
    for (uint8_t i = 0; i < 7; ++i) {
        if (LocationButtons[i]->isChecked())
            Params.Location = i;
        if (GradientButtons[i]->isChecked())
            Params.GradientStyle = i;
    }
    Params.BaseColor = BaseColorButton->Color();
    Params.SecondColor = SecondColorButton->Color();
    Params.Transparent = TransparentCheck->isChecked() ? 1 : 0;
    Params.Gradient = GradientCheck->isChecked() ? 1 : 0;
    return true;
}

bool ExecuteLinearScaleDialog(QWidget* owner, OL_Scale::TLinearScaleParams& params, Canvas::TFont& font,
                              VarBase::TBaseVarList* tags)
{
    TLinearScaleDialog dialog(owner, params, font, tags);
    if (!DialogKit::RunDialog(dialog))
        return false;
    params = dialog.Params;
    font = dialog.Font;
    PropertyDialog::CopyTagsBack(dialog, tags);
    return true;
}

}  // namespace PL_Scale
