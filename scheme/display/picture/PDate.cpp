#include "scheme/display/picture/PDate.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "scheme/frame/valuetables/ClEdtExt.h"

namespace PDate {

TDateTimeParamDlg::TDateTimeParamDlg(QWidget* owner, const ODate::TDateTimeTableProperty& props, bool useGlobalTable,
                                     const ColorIndex::TColorIndexList& table, const VarBase::TBaseVarList* tags)
    : TPropertyDialog(owner, kCaption, tags, "Принять", "Отмена"), UseGlobalTable(useGlobalTable)
{
    Props.Assign(&props);
    Table.AppendFrom(table);

    QVBoxLayout* general = AddPage("Общие");
    QVBoxLayout* justify = AddGroup(general, " Выравнивание ");
    DisplayKit::AddRadios(justify, JustifyButtons,
                          {"Выравнивание по правому краю", "Выравнивание по левому краю", "Выравнивание по центру"},
                          props.Justify);
    VCenterCheck = new QCheckBox("Центровать по вертикали", justify->parentWidget());
    VCenterCheck->setChecked(props.VCenter);
    justify->addWidget(VCenterCheck);
    QVBoxLayout* show = AddGroup(general, " Отображать ");
    DisplayKit::AddRadios(show, ShowButtons, {"Только дату", "Только время", "Дату и время"}, props.DateTimeType);
    QVBoxLayout* border = AddGroup(general, " Тип бордюра ");
    DisplayKit::AddRadios(border, BorderButtons, DisplayKit::kBorderTypeTexts, props.BorderType);
    QVBoxLayout* geometry = AddGroup(general, " Геометрия бордюра ");
    ColorButton::TLook borderLook;  // the caption, the colour panel and "..."
    borderLook.Label = QString::fromUtf8("Цвет бордюра");
    borderLook.ButtonWidth = 30;
    BorderColorButton = new ColorButton::TColorButton(geometry->parentWidget(), borderLook, props.BorderColor);
    geometry->addWidget(BorderColorButton);
    auto* widthForm = new QFormLayout;
    BorderWidthEdit = DisplayKit::Spin(geometry->parentWidget(), 0, 100, props.BorderWidth);
    widthForm->addRow("Толщина бордюра", BorderWidthEdit);
    geometry->addLayout(widthForm);

    QVBoxLayout* shadowPage = AddPage("Тень");
    QVBoxLayout* shadow = AddGroup(shadowPage, " Тип тени ");
    DisplayKit::AddRadios(shadow, ShadowButtons, DisplayKit::kShadowTypeTexts, props.ShadowType);
    ShadowColorButton = new ColorButton::TColorButton(shadow->parentWidget(), ColorButton::Captioned("Цвет тени..."),
                                                      props.ShadowColor);
    shadow->addWidget(ShadowColorButton);
    auto* depthForm = new QFormLayout;
    ShadowDepthEdit = DisplayKit::Spin(shadow->parentWidget(), 1, 10, props.ShadowDept);
    depthForm->addRow("Глубина тени:", ShadowDepthEdit);
    shadow->addLayout(depthForm);
    shadowPage->addStretch();

    QVBoxLayout* fontPage = AddPage("Шрифт");
    QVBoxLayout* font = AddGroup(fontPage, " Шрифт ");
    FontRow = new StripEdit::TFontRow(font->parentWidget(), props.Font, "10:10:10");
    font->addWidget(FontRow);
    QVBoxLayout* fontShadow = AddGroup(fontPage, "Тень от шрифта ");
    FontShadowCheck = new QCheckBox("Использовать тень от шрифта", fontShadow->parentWidget());
    FontShadowCheck->setChecked(props.IsFontShadow);
    fontShadow->addWidget(FontShadowCheck);
    auto* fontShadowForm = new QFormLayout;
    FontShadowDepthEdit = DisplayKit::Spin(fontShadow->parentWidget(), 1, 10, props.FontShadowDept);
    fontShadowForm->addRow("Глубина тени:", FontShadowDepthEdit);
    fontShadow->addLayout(fontShadowForm);
    FontShadowColorButton = new ColorButton::TColorButton(
        fontShadow->parentWidget(), ColorButton::Captioned("Цвет тени шрифта:"), props.FontShadowColor);
    fontShadow->addWidget(FontShadowColorButton);
    fontPage->addStretch();

    QVBoxLayout* fillPage = AddPage("Заливка");
    QVBoxLayout* fill = AddGroup(fillPage, " Цвет заливки ");
    FillColorButton =
        new ColorButton::TColorButton(fill->parentWidget(), ColorButton::Captioned("..."), props.FillColor);
    fill->addWidget(FillColorButton);
    GlobalTableCheck = new QCheckBox("Декодировка по умолчанию", fill->parentWidget());
    GlobalTableCheck->setChecked(useGlobalTable);
    DecoderButton = new QPushButton("Декодировка...", fill->parentWidget());
    TransparentCheck = new QCheckBox("Элемент прозрачен", fill->parentWidget());
    TransparentCheck->setChecked(!props.Transparent);
    fill->addWidget(GlobalTableCheck);
    fill->addWidget(DecoderButton);
    fill->addWidget(TransparentCheck);
    fillPage->addStretch();

    QVBoxLayout* tag = AddPage("Переменная");
    AddTagRow(tag, " Управлять переменной ");
    tag->addStretch();
    AddHelpButton(PropertyDialog::THelp::Left);

    for (QRadioButton* b : ShadowButtons)
        connect(b, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
    connect(FontShadowCheck, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    connect(GlobalTableCheck, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    connect(DecoderButton, &QPushButton::clicked, this,
            [this] { ClEdtExt::ExecuteColorTableEditor(this, &Table, false); });
    UpdateEnabled();
    ColourPanelsAnswerDoubleClick();
    // The clock's font button reads "...", beside its sample.
    FontRow->Button->setText("...");
}

void TDateTimeParamDlg::UpdateEnabled()
{
    const bool shadow = !ShadowButtons[0]->isChecked();
    ShadowColorButton->setEnabled(shadow);
    DisplayKit::EnableWithLabel(ShadowDepthEdit, shadow);
    DisplayKit::EnableWithLabel(FontShadowDepthEdit, FontShadowCheck->isChecked());
    FontShadowColorButton->setEnabled(FontShadowCheck->isChecked());
    DecoderButton->setEnabled(!GlobalTableCheck->isChecked());
}

bool TDateTimeParamDlg::Collect()
{
    Props.Justify = DisplayKit::CheckedIndex(JustifyButtons);
    Props.VCenter = VCenterCheck->isChecked();
    Props.DateTimeType = DisplayKit::CheckedIndex(ShowButtons);
    Props.BorderType = DisplayKit::CheckedIndex(BorderButtons);
    Props.BorderColor = BorderColorButton->Color();
    Props.BorderWidth = BorderWidthEdit->value();
    Props.ShadowType = DisplayKit::CheckedIndex(ShadowButtons);
    Props.ShadowColor = ShadowColorButton->Color();
    Props.ShadowDept = ShadowDepthEdit->value();
    Props.Font = FontRow->Font();
    Props.IsFontShadow = FontShadowCheck->isChecked();
    Props.FontShadowDept = FontShadowDepthEdit->value();
    Props.FontShadowColor = FontShadowColorButton->Color();
    Props.FillColor = FillColorButton->Color();
    UseGlobalTable = GlobalTableCheck->isChecked();
    Props.Transparent = !TransparentCheck->isChecked();
    return true;
}

bool ExecuteDateTimeDialog(QWidget* owner, ODate::TDateTimeTableProperty& props, bool& useGlobalTable,
                           ColorIndex::TColorIndexList& table, VarBase::TBaseVarList* tags)
{
    TDateTimeParamDlg dialog(owner, props, useGlobalTable, table, tags);
    if (!DialogKit::RunDialog(dialog))
        return false;
    props.Assign(&dialog.Props);
    useGlobalTable = dialog.UseGlobalTable;
    table.FreeAll();
    table.AppendFrom(dialog.Table);
    PropertyDialog::CopyTagsBack(dialog, tags);
    return true;
}

}  // namespace PDate
