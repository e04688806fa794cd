/*
 * Builds the simple gauge's property dialog and runs it so that the caller's data changes only on
 * confirmation. The constructor sets each control from the values it is given, Collect reads the
 * controls back into the dialog's own fields, and ExecuteGaugeDialog hands those fields to the
 * caller once RunDialog has answered true. The colour table goes another way: its editor works
 * directly on the dialog's Table, so Collect has nothing to read for it.
 */
#include "scheme/display/line/GaugeDlg.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "scheme/frame/valuetables/ClEdtExt.h"

namespace GaugeDlg {

TGaugeParamDialog::TGaugeParamDialog(QWidget* owner, const OGauge::TGaugeParams& params, bool noDecoding,
                                     const ColorIndex::TColorIndexList& table, const VarBase::TBaseVarList* tags)
    : TPropertyDialog(owner, kCaption, tags, "Принять", "Отменить"), Params(params), NoDecoding(noDecoding)
{
    Table.AppendFrom(table);

    QVBoxLayout* general = AddPage("Общие");
    auto* form = new QFormLayout;
    DefaultValueEdit = new QSpinBox(this);
    // The range goes in before the value: a new QSpinBox stops at 99, so a stored 100 would be
    // cut. A stored 150 shows as 100 and is written back as 100.
    DefaultValueEdit->setRange(0, 100);
    DefaultValueEdit->setValue(params.DefaultValue);
    form->addRow("Значение по умолчанию (проценты):", DefaultValueEdit);
    general->addLayout(form);
    QVBoxLayout* direction = AddGroup(general, " Направление ");
    // The position in this list is the stored Direction code, because Collect writes back the
    // index of the checked button. Reordering the captions would change the meaning of saved
    // gauges.
    const char* directions[4] = {"Снизу вверх", "Сверху вниз", "Слева направо", "Справа налево"};
    for (int i = 0; i < 4; ++i) {
        // Qt makes radio buttons exclusive among siblings, so the parent must be this group's
        // widget and not the dialog.
        DirectionButtons[i] = new QRadioButton(QString::fromUtf8(directions[i]), direction->parentWidget());
        direction->addWidget(DirectionButtons[i]);
    }
    // A code above 3 selects the first button, so Collect finds a checked one.
    DirectionButtons[params.Direction <= 3 ? params.Direction : 0]->setChecked(true);
    QVBoxLayout* border = AddGroup(general, " Бордюр ");
    NoBorderCheck = new QCheckBox("Без бордюра", border->parentWidget());
    // The check box is the inverse of the field. A Border of 5 shows as unchecked and comes back
    // as 1.
    NoBorderCheck->setChecked(params.Border == 0);
    border->addWidget(NoBorderCheck);
    const char* lines[4] = {"Левая вертикальная", "Правая вертикальная", "Верхняя горизонтальная",
                            "Нижняя горизонтальная"};
    // The order left, right, top, bottom must match the captions above and the indices used in
    // Collect.
    const uint8_t flags[4] = {params.LeftLine, params.RightLine, params.TopLine, params.BottomLine};
    for (int i = 0; i < 4; ++i) {
        LineChecks[i] = new QCheckBox(QString::fromUtf8(lines[i]), border->parentWidget());
        LineChecks[i]->setChecked(flags[i] != 0);
        border->addWidget(LineChecks[i]);
    }
    QVBoxLayout* colours = AddGroup(general, " Установка цветов ");
    FillColorButton =
        new ColorButton::TColorButton(colours->parentWidget(), ColorButton::Captioned("Элемент..."), params.FillColor);
    FreeColorButton =
        new ColorButton::TColorButton(colours->parentWidget(), ColorButton::Captioned("Данные..."), params.FreeColor);
    colours->addWidget(FillColorButton);
    colours->addWidget(FreeColorButton);

    QVBoxLayout* format = AddPage("Формат данных");
    QVBoxLayout* formats = AddGroup(format, " Формат данных ");
    FormatButtons[0] = new QRadioButton("Абсолютное значение", formats->parentWidget());
    FormatButtons[1] = new QRadioButton("Проценты от диапазона", formats->parentWidget());
    formats->addWidget(FormatButtons[0]);
    formats->addWidget(FormatButtons[1]);
    // A format other than dfPercent shows as absolute and is stored as dfAbsolute on confirmation.
    FormatButtons[params.DataFormat == OGauge::dfPercent ? 1 : 0]->setChecked(true);
    QVBoxLayout* decoder = AddGroup(format, " Декодер цвета ");
    NoDecodingCheck = new QCheckBox("Без декодировки", decoder->parentWidget());
    NoDecodingCheck->setChecked(noDecoding);
    DecoderButton = new QPushButton("Декодер...", decoder->parentWidget());
    decoder->addWidget(NoDecodingCheck);
    decoder->addWidget(DecoderButton);
    format->addStretch();

    QVBoxLayout* tag = AddPage("Переменная");
    AddTagRow(tag, " Управлять переменной ");
    tag->addStretch();

    connect(NoBorderCheck, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    connect(NoDecodingCheck, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    connect(DecoderButton, &QPushButton::clicked, this, [this] { DecoderClick(); });
    // The boxes were checked before their signals were connected, so the first enabled state has
    // to be set by hand.
    UpdateEnabled();
}

// Disabling a side's box keeps its mark, so Collect still stores the chosen sides when the border
// is off.
void TGaugeParamDialog::UpdateEnabled()
{
    for (QCheckBox* check : LineChecks)
        check->setEnabled(!NoBorderCheck->isChecked());
    DecoderButton->setEnabled(!NoDecodingCheck->isChecked());
}

void TGaugeParamDialog::DecoderClick()
{
    ClEdtExt::ExecuteColorTableEditor(this, &Table, false);
}

// Overwrites only the fields that have a control; the rest of Params keeps what the constructor
// copied.
bool TGaugeParamDialog::Collect()
{
    Params.DefaultValue = DefaultValueEdit->value();
    for (uint8_t i = 0; i < 4; ++i)
        if (DirectionButtons[i]->isChecked())
            Params.Direction = i;
    Params.Border = NoBorderCheck->isChecked() ? 0 : 1;
    Params.LeftLine = LineChecks[0]->isChecked();
    Params.RightLine = LineChecks[1]->isChecked();
    Params.TopLine = LineChecks[2]->isChecked();
    Params.BottomLine = LineChecks[3]->isChecked();
    Params.FillColor = FillColorButton->Color();
    Params.FreeColor = FreeColorButton->Color();
    Params.DataFormat = FormatButtons[1]->isChecked() ? OGauge::dfPercent : OGauge::dfAbsolute;
    NoDecoding = NoDecodingCheck->isChecked();
    return true;
}

bool ExecuteGaugeDialog(QWidget* owner, OGauge::TGaugeParams& params, bool& noDecoding,
                        ColorIndex::TColorIndexList& table, VarBase::TBaseVarList* tags)
{
    TGaugeParamDialog dialog(owner, params, noDecoding, table, tags);
    if (!DialogKit::RunDialog(dialog))
        return false;
    params = dialog.Params;
    noDecoding = dialog.NoDecoding;
    // AppendFrom adds to the list, so without clearing it first the old entries would stay beside
    // the edited ones.
    table.FreeAll();
    table.AppendFrom(dialog.Table);
    PropertyDialog::CopyTagsBack(dialog, tags);
    return true;
}

}  // namespace GaugeDlg
