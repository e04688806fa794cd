#include "scheme/display/line/TxtParam.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/MsgBoxes.h"
#include "kit/base/HBremsolt.h"
#include "kit/dialogs/FontPick.h"
#include "platform/text/Cp1251.h"
#include "scheme/frame/valuetables/ClEdtExt.h"
#include "scheme/frame/valuetables/DtaToStr.h"

namespace TxtParam {

namespace {

constexpr int kAffixLength = 40;

}  // namespace

TTextTableParamDlg::TTextTableParamDlg(QWidget* owner, const OText::TTextLabelParams& params,
                                       const DLinkLst::TDataToStrList& table, const VarBase::TBaseVarList* tags,
                                       bool useGlobalTable, const ColorIndex::TColorIndexList& colours)
    : TPropertyDialog(owner, kCaption, tags, "Принять", "Отмена"), Params(params), UseGlobalTable(useGlobalTable)
{
    Table.AppendFrom(&table);
    Colours.AppendFrom(colours);

    QVBoxLayout* general = AddPage("Общие");
    QVBoxLayout* text = AddGroup(general, " Строка по умолчанию ");
    DefaultTextEdit = new QLineEdit(QString::fromStdString(params.DefaultText), text->parentWidget());
    DefaultTextEdit->setMaxLength(255);
    text->addWidget(DefaultTextEdit);
    DisplayKit::AddRadios(AddGroup(general, " Тип бордюра "), BorderButtons,
                          {"Без бордюра", "Простой бордюр", "Выпуклый бордюр", "Вдавленный бордюр"}, params.BorderType);
    QVBoxLayout* justify = AddGroup(general, " Выравнивание ");
    DisplayKit::AddRadios(justify, JustifyButtons,
                          {"Выравнивание по правому краю", "Выравнивание по левому краю", "Выравнивание по центру"},
                          params.Justification);
    CentreCheck = new QCheckBox("Центровать по вертикали", justify->parentWidget());
    CentreCheck->setChecked(params.CentreVertically != 0);
    justify->addWidget(CentreCheck);

    QVBoxLayout* shadow = AddPage("Тень");
    DisplayKit::AddRadios(AddGroup(shadow, " Тип тени "), ShadowButtons, DisplayKit::kShadowTypeTexts,
                          params.ShadowType);
    ShadowColorButton = new ColorButton::TColorButton(this, ColorButton::Captioned("Изменить..."), params.ShadowColor);
    shadow->addWidget(ShadowColorButton);
    auto* depth = new QFormLayout;
    ShadowDepthEdit = DisplayKit::Spin(this, 1, 10, params.ShadowDepth);
    depth->addRow("Глубина тени:", ShadowDepthEdit);
    shadow->addLayout(depth);
    shadow->addStretch();

    QVBoxLayout* font = AddPage("Шрифт");
    auto* fontRow = new QHBoxLayout;
    FontLabel = new QLabel(this);
    FontButton = new QPushButton("Изменить...", this);
    fontRow->addWidget(new QLabel("Текущий шрифт:", this));
    fontRow->addWidget(FontLabel, 1);
    fontRow->addWidget(FontButton);
    font->addLayout(fontRow);
    TextShadowCheck = new QCheckBox("Тень от шрифта", this);
    TextShadowCheck->setChecked(params.TextShadow != 0);
    font->addWidget(TextShadowCheck);
    TextShadowColorButton =
        new ColorButton::TColorButton(this, ColorButton::Captioned("Цвет тени..."), params.TextShadowColor);
    font->addWidget(TextShadowColorButton);
    auto* textDepth = new QFormLayout;
    TextShadowDepthEdit = DisplayKit::Spin(this, 1, 10, params.TextShadowDepth);
    textDepth->addRow("Глубина тени:", TextShadowDepthEdit);
    font->addLayout(textDepth);
    font->addStretch();

    QVBoxLayout* fill = AddPage("Заливка");
    FillColorButton = new ColorButton::TColorButton(this, ColorButton::Captioned("Изменить..."), params.FillColor);
    fill->addWidget(FillColorButton);
    TransparentCheck = new QCheckBox("Прозрачный", this);
    TransparentCheck->setChecked(params.Fill == 0);
    DefaultTableCheck = new QCheckBox("Декодировка по умолчанию", this);
    DefaultTableCheck->setChecked(useGlobalTable);
    ColourTableButton = new QPushButton("Таблица декодировки...", this);
    fill->addWidget(TransparentCheck);
    fill->addWidget(DefaultTableCheck);
    fill->addWidget(ColourTableButton);
    fill->addStretch();

    QVBoxLayout* format = AddPage("Формат");
    DisplayKit::AddRadios(AddGroup(format, " Тип "), TypeButtons, {"Цифровое представление", "Строковое представление"},
                          params.DataType == OText::dtText ? 1 : 0);
    auto* digits = new QFormLayout;
    PrecisionEdit = DisplayKit::Spin(this, 1, 10, params.Precision);
    DecimalsEdit = DisplayKit::Spin(this, 0, 10, params.Decimals);
    digits->addRow("Знаков до зяпятой:", PrecisionEdit);
    digits->addRow("Знаков после запятой:", DecimalsEdit);
    format->addLayout(digits);
    TextTableButton = new QPushButton("Редактировать...", this);
    format->addWidget(TextTableButton);
    format->addStretch();

    QVBoxLayout* affixes = AddPage("Префиксы");
    QVBoxLayout* prefix = AddGroup(affixes, " Префикс ");
    PrefixEdit = new QLineEdit(QString::fromStdString(params.Prefix), prefix->parentWidget());
    PrefixEdit->setMaxLength(kAffixLength);
    prefix->addWidget(PrefixEdit);
    QVBoxLayout* postfix = AddGroup(affixes, " Аффикс ");
    PostfixEdit = new QLineEdit(QString::fromStdString(params.Postfix), postfix->parentWidget());
    PostfixEdit->setMaxLength(kAffixLength);
    postfix->addWidget(PostfixEdit);
    affixes->addStretch();

    QVBoxLayout* tag = AddPage("Переменная");
    AddTagRow(tag, "Имя переменной:");
    tag->addStretch();
    if (!tags)
        Pages->setTabVisible(Pages->count() - 1, false);

    AddHelpButton(PropertyDialog::THelp::Right);

    SetFont(params.Font);
    connect(FontButton, &QPushButton::clicked, this, [this] { FontClick(); });
    connect(ColourTableButton, &QPushButton::clicked, this, [this] { ColourTableClick(); });
    connect(TextTableButton, &QPushButton::clicked, this, [this] { TextTableClick(); });
    for (QRadioButton* b : ShadowButtons)
        connect(b, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
    for (QRadioButton* b : TypeButtons)
        connect(b, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
    connect(TextShadowCheck, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    connect(DefaultTableCheck, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    UpdateEnabled();
    ColourPanelsAnswerDoubleClick();
}

void TTextTableParamDlg::UpdateEnabled()
{
    const bool shadow = !ShadowButtons[0]->isChecked();
    ShadowColorButton->setEnabled(shadow);
    ShadowDepthEdit->setEnabled(shadow);
    TextShadowColorButton->setEnabled(TextShadowCheck->isChecked());
    TextShadowDepthEdit->setEnabled(TextShadowCheck->isChecked());
    ColourTableButton->setEnabled(!DefaultTableCheck->isChecked());
    TextTableButton->setEnabled(TypeButtons[1]->isChecked());
}

void TTextTableParamDlg::SetFont(const Canvas::TFont& font)
{
    Params.Font = font;
    FontLabel->setText(QString::fromStdString(FontPick::Caption(font)));
}

void TTextTableParamDlg::FontClick()
{
    Canvas::TFont font = Params.Font;
    if (FontPick::PickFont(this, font))
        SetFont(font);
}

void TTextTableParamDlg::ColourTableClick()
{
    ClEdtExt::ExecuteColorTableEditor(this, &Colours, true);
}

void TTextTableParamDlg::TextTableClick()
{
    DtaToStr::ExecuteTextTableEditor(this, &Table);
}

bool TTextTableParamDlg::Collect()
{
    Params.DefaultText = DefaultTextEdit->text().toStdString();
    Params.BorderType = DisplayKit::CheckedIndex(BorderButtons);
    Params.Justification = DisplayKit::CheckedIndex(JustifyButtons);
    Params.CentreVertically = CentreCheck->isChecked() ? 1 : 0;
    Params.ShadowType = DisplayKit::CheckedIndex(ShadowButtons);
    Params.ShadowColor = ShadowColorButton->Color();
    Params.ShadowDepth = ShadowDepthEdit->value();
    Params.TextShadow = TextShadowCheck->isChecked() ? 1 : 0;
    Params.TextShadowColor = TextShadowColorButton->Color();
    Params.TextShadowDepth = TextShadowDepthEdit->value();
    Params.FillColor = FillColorButton->Color();
    Params.Fill = TransparentCheck->isChecked() ? 0 : 1;
    UseGlobalTable = DefaultTableCheck->isChecked();
    Params.DataType = DisplayKit::CheckedIndex(TypeButtons);
    Params.Precision = PrecisionEdit->value();
    Params.Decimals = DecimalsEdit->value();
    Params.Prefix = PrefixEdit->text().toStdString();
    Params.Postfix = PostfixEdit->text().toStdString();
    return true;
}

bool ExecuteTextLabelDialog(QWidget* owner, OText::TTextLabelParams& params, DLinkLst::TDataToStrList& table,
                            VarBase::TBaseVarList* tags, bool& useGlobalTable, ColorIndex::TColorIndexList& colours)
{
    TTextTableParamDlg dialog(owner, params, table, tags, useGlobalTable, colours);
    if (!DialogKit::RunDialog(dialog))
        return false;
    params = dialog.Params;
    table.FreeAll();
    table.AppendFrom(&dialog.Table);
    useGlobalTable = dialog.UseGlobalTable;
    colours.FreeAll();
    colours.AppendFrom(dialog.Colours);
    PropertyDialog::CopyTagsBack(dialog, tags);
    return true;
}

}  // namespace TxtParam
