#include "scheme/controls/PRefPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "kit/dialogs/FontPick.h"
#include "platform/text/StrUtils.h"
#include "scheme/controls/ControlKit.h"
#include "scheme/frame/code/RMEditor.h"
#include "scheme/frame/dialogs/ActnGen.h"
#include "scheme/frame/valuetables/ColorStateEditorExt2.h"
#include "scheme/frame/valuetables/DtaToStr.h"

namespace PRefPanel {

namespace {

constexpr int kNameLength = 100;

QComboBox* List(QWidget* parent, std::initializer_list<const char*> names, int current)
{
    auto* list = new QComboBox(parent);
    for (const char* n : names)
        list->addItem(QString::fromUtf8(n));
    list->setCurrentIndex(current >= 0 && current < list->count() ? current : 0);
    return list;
}

QSpinBox* Spin(QWidget* parent, int low, int high, int value)
{
    auto* spin = new QSpinBox(parent);
    spin->setRange(low, high);
    spin->setValue(std::clamp(value, low, high));
    return spin;
}

QLineEdit* Edit(QWidget* parent, const std::string& text, int length)
{
    auto* edit = new QLineEdit(QString::fromStdString(text), parent);
    if (length > 0)
        edit->setMaxLength(length);
    return edit;
}

QCheckBox* Check(QWidget* parent, const char* caption, bool checked)
{
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setChecked(checked);
    return box;
}

// A font sample ("name size") with its "Изменить..." button that changes the font.
QLabel* FontRow(QWidget* dialog, QVBoxLayout* group, Canvas::TFont& font)
{
    auto* row = new QHBoxLayout;
    auto* sample = new QLabel(QString::fromStdString(FontPick::Caption(font)), dialog);
    auto* button = new QPushButton("Изменить...", dialog);
    row->addWidget(sample, 1);
    row->addWidget(button);
    group->addLayout(row);
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog, sample, &font] {
        if (FontPick::PickFont(dialog, font))
            sample->setText(QString::fromStdString(FontPick::Caption(font)));
    });
    return sample;
}

const std::initializer_list<const char*> kBorderNames = {"bteNone", "bteSingle", "bte3DSingle", "bte3DBump",
                                                         "bteEtched"};

}  // namespace

void TPreferancesTableParamDlg::BuildGeneralPage()
{
    const ORefPanel::TReferancePanelParam& p = Params;
    QVBoxLayout* general = AddGroup(AddPage("Общие"), "Строка по умолчанию");
    auto* generalForm = new QFormLayout;
    DefStringEdit = Edit(this, p.DefString, 0);
    HintEdit = Edit(this, p.HintString, 0);
    HintCheck = Check(this, "Использовать строковую подсказку", p.UseStandartHint);
    JustifyList = List(this, {"По правому краю", "По левому краю", "По центру"}, p.Justify);
    VCenterCheck = Check(this, "Центровать по вертикали", p.VCenter);
    generalForm->addRow("Значение по умолчанию:", DefStringEdit);
    generalForm->addRow("Строка подсказки:", HintEdit);
    generalForm->addRow(HintCheck);
    generalForm->addRow("Выравнивание:", JustifyList);
    generalForm->addRow(VCenterCheck);
    general->addLayout(generalForm);
}

void TPreferancesTableParamDlg::BuildValuePage()
{
    const ORefPanel::TReferancePanelParam& p = Params;
    QVBoxLayout* value = AddGroup(AddPage("Значение"), "Текущее значение");
    auto* valueForm = new QFormLayout;
    EvaluationEdit = Edit(this, StrUtils::Trim(p.Evaluation), 0);
    valueForm->addRow("Регулярное выражение:", EvaluationEdit);
    value->addLayout(valueForm);
    auto* explanation = new QLabel(
        "Вы можете задать регулярное выражение для пересчета значения на основе связанного с элементом тега. "
        "Регулярное выражение должно иметь вид: ((%VALUE%) - 25)/3.14",
        this);
    explanation->setWordWrap(true);
    value->addWidget(explanation);
}

void TPreferancesTableParamDlg::BuildFontPage()
{
    QVBoxLayout* fonts = AddPage("Шрифт");
    FontSample = FontRow(this, AddGroup(fonts, "Текущий шрифт"), Params.Font);
    MouseFontSample = FontRow(this, AddGroup(fonts, "Шрифт при захвате мыши"), Params.MouseEnterFont);
    fonts->addStretch();
}

void TPreferancesTableParamDlg::BuildLookPage()
{
    auto* lookTabs = new QTabWidget(this);
    AddPage("Оформление")->addWidget(lookTabs);
    BuildBackgroundSubPage(lookTabs);
    BuildBorderSubPage(lookTabs);
}

void TPreferancesTableParamDlg::BuildBackgroundSubPage(QTabWidget* lookTabs)
{
    const ORefPanel::TReferancePanelParam& p = Params;
    QVBoxLayout* background = AddSubPage(lookTabs, "Фон");
    QVBoxLayout* normal = AddGroup(background, "Нормальный фон");
    ColorButton = new ColorButton::TColorButton(this, ColorButton::Labelled("Цвет по умолчанию:"), p.Color);
    TransparentCheck = Check(this, "Прозрачный", p.IsTransparent);
    DefaultTableCheck = Check(this, "Декодировка по умолчанию", UseGlobalTable);
    ColourTableButton = new QPushButton("Таблица декодировки...", this);
    for (QWidget* w :
         std::initializer_list<QWidget*>{ColorButton, TransparentCheck, DefaultTableCheck, ColourTableButton})
        normal->addWidget(w);
    QVBoxLayout* selected = AddGroup(background, "Выделенный фон");
    MouseBkGnd = new ColorButton::TColorButton(this, ColorButton::Labelled("Основной цвет:"), p.MouseEnterBkGndColor);
    MouseBkGndExt =
        new ColorButton::TColorButton(this, ColorButton::Labelled("Дополнительный цвет:"), p.MouseEnterExtBkGndColor);
    MouseBkGndTypeList =
        List(this,
             {"Нормальный", "Градиент сверху-вниз", "Выпуклый градиент", "Вогнутый градиент", "Градиент справа-налево",
              "Градиент от центра", "Градиент сверху-налево", "Градиент снизу-налево"},
             p.MouseEnterBkGndType);
    EditMarkCheck = Check(this, "Маркер редактирования", p.MouseEnterChangeBkGndIfEdit);
    ActionMarkCheck = Check(this, "Маркер действия", p.MouseEnterChangeBkGndAction);
    auto* selectedForm = new QFormLayout;
    selectedForm->addRow(MouseBkGnd);
    selectedForm->addRow(MouseBkGndExt);
    selectedForm->addRow("Тип заливки:", MouseBkGndTypeList);
    selectedForm->addRow(EditMarkCheck);
    selectedForm->addRow(ActionMarkCheck);
    selected->addLayout(selectedForm);
}

void TPreferancesTableParamDlg::BuildBorderSubPage(QTabWidget* lookTabs)
{
    const ORefPanel::TReferancePanelParam& p = Params;
    QVBoxLayout* borders = AddSubPage(lookTabs, "Бордюр");
    auto* normalBorder = new QFormLayout;
    BorderTypeList = List(this, kBorderNames, p.BorderType);
    BorderColor = new ColorButton::TColorButton(this, ColorButton::Labelled("Основной цвет:"), p.BorderColor);
    ExtBorderColor =
        new ColorButton::TColorButton(this, ColorButton::Labelled("Дополнительный цвет:"), p.ExtBorderColor);
    BorderWidthSpin = Spin(this, 0, 10, p.BorderWidth);
    normalBorder->addRow("Тип бордюра:", BorderTypeList);
    normalBorder->addRow(BorderColor);
    normalBorder->addRow(ExtBorderColor);
    normalBorder->addRow("Ширина бордюра:", BorderWidthSpin);
    AddGroup(borders, "Нормальный бордюр")->addLayout(normalBorder);
    auto* mouseBorder = new QFormLayout;
    MouseBorderTypeList = List(this, kBorderNames, p.MouseEnterBorderType);
    MouseBorderColor =
        new ColorButton::TColorButton(this, ColorButton::Labelled("Основной цвет:"), p.MouseEnterBorderColor);
    MouseExtBorderColor =
        new ColorButton::TColorButton(this, ColorButton::Labelled("Дополнительный цвет:"), p.MouseEnterExtBorderColor);
    MouseBorderWidthSpin = Spin(this, 0, 10, p.MouseEnterBorderWidth);
    AsEditorCheck = Check(this, "Маркер редактирования", p.MouseEnterAsEditor);
    mouseBorder->addRow("Тип бордюра:", MouseBorderTypeList);
    mouseBorder->addRow(MouseBorderColor);
    mouseBorder->addRow(MouseExtBorderColor);
    mouseBorder->addRow("Ширина бордюра:", MouseBorderWidthSpin);
    mouseBorder->addRow(AsEditorCheck);
    AddGroup(borders, "Выделенный бордюр")->addLayout(mouseBorder);
}

void TPreferancesTableParamDlg::BuildFormatPage()
{
    const ORefPanel::TReferancePanelParam& p = Params;
    QVBoxLayout* format = AddPage("Формат");
    QVBoxLayout* type = AddGroup(format, "Тип");
    TypeButtons[0] = new QRadioButton("Цифровое представление", this);
    TypeButtons[1] = new QRadioButton("Строковое представление", this);
    TypeButtons[p.TxtDataType == 1 ? 1 : 0]->setChecked(true);
    type->addWidget(TypeButtons[0]);
    type->addWidget(TypeButtons[1]);
    auto* digits = new QFormLayout;
    DigitsBeforeSpin = Spin(this, 1, 10, p.DigitsBeforPoint);
    DigitsAfterSpin = Spin(this, 0, 10, p.DigitsAfterPoint);
    digits->addRow("Знаков до зяпятой:", DigitsBeforeSpin);
    digits->addRow("Знаков после запятой:", DigitsAfterSpin);
    AddGroup(format, "Цифровое представление")->addLayout(digits);
    TextTableButton = new QPushButton("Редактировать...", this);
    AddGroup(format, "Таблица соответствия строк")->addWidget(TextTableButton);
    format->addStretch();
}

void TPreferancesTableParamDlg::BuildTagPage()
{
    const ORefPanel::TReferancePanelParam& p = Params;
    QVBoxLayout* tag = AddPage("Тэг");
    TagRow = new PropertyDialog::TTagRow(this, FirstTagName());
    TagEdit = TagRow->Edit;
    TagButton = TagRow->Button;
    auto* tagForm = new QFormLayout;
    tagForm->addRow("Имя переменной:", TagRow);
    AddGroup(tag, "Контролировать переменную")->addLayout(tagForm);
    ValidityRow = new PropertyDialog::TTagRow(this, StrUtils::Trim(p.CheckValueTagName));
    InvalidValueEdit = Edit(this, p.InvalidValue, kNameLength);
    auto* validityForm = new QFormLayout;
    validityForm->addRow("Имя переменной:", ValidityRow);
    validityForm->addRow("Знач. недостоверности:", InvalidValueEdit);
    AddGroup(tag, "Тег контроля достоверности")->addLayout(validityForm);
    tag->addStretch();
    if (!HasTags)
        Pages->setTabVisible(Pages->count() - 1, false);
}

void TPreferancesTableParamDlg::BuildEditingPage()
{
    const ORefPanel::TReferancePanelParam& p = Params;
    auto* editTabs = new QTabWidget(this);
    AddPage("Редактирование")->addWidget(editTabs);
    QVBoxLayout* editTag = AddSubPage(editTabs, "Тег/Переменная");
    auto* editForm = new QFormLayout;
    auto* editFontGroup = new QVBoxLayout;
    EditFontSample = FontRow(this, editFontGroup, Params.EditFont);
    editForm->addRow("Шрифт:", editFontGroup);
    EditColor = new ColorButton::TColorButton(this, ColorButton::Labelled("Цвет:"), p.EditBkGndColor);
    editForm->addRow(EditColor);
    EditBorderList = List(this, {"Без бордюра", "Простой бордюр"}, p.EditBorderStyle);
    editForm->addRow("Тип бордюра:", EditBorderList);
    editTag->addLayout(editForm);
    QVBoxLayout* target = AddGroup(editTag, "Тег или переменная");
    EditTagRow = new PropertyDialog::TTagRow(this, StrUtils::Trim(p.TagEditName));
    target->addWidget(EditTagRow);
    CheckRangeCheck = Check(this, "Контроль вводимого диапазона", p.EditCheckRange);
    WorkRangeCheck = Check(this, "Использовать рабочий диапазон", p.EditUseWorkRange);
    CalculatorCheck = Check(this, "Отобразить калькулятор", p.EditUseCalculator);
    for (QWidget* w : std::initializer_list<QWidget*>{CheckRangeCheck, WorkRangeCheck, CalculatorCheck})
        target->addWidget(w);
    editTag->addStretch();
    QVBoxLayout* lock = AddGroup(AddSubPage(editTabs, "Блокировка"), "Редактирование запрещено если");
    ConditionEditor = new RMEditor::TRMLineEditor(this);
    ConditionEditor->SetKeyWords(ActnGen::kConditionKeyWords);
    ConditionEditor->SetRemarks(ActnGen::kConditionRemarks);
    ConditionEditor->SetText(p.EditConditions.c_str());
    lock->addWidget(ConditionEditor);
    QVBoxLayout* confirm = AddGroup(AddSubPage(editTabs, "Подтверждение"), "Подтверждение изменения тега");
    ConfirmationCheck = Check(this, "Запрашивать подтверждение", p.Confirmation);
    ConfirmationEdit = Edit(this, p.ConfirmationMessage, kNameLength);
    confirm->addWidget(ConfirmationCheck);
    confirm->addWidget(ConfirmationEdit);
}

TPreferancesTableParamDlg::TPreferancesTableParamDlg(QWidget* owner, const ORefPanel::TReferancePanelParam& params,
                                                     const VarBase::TBaseVarList* tags, bool useGlobalTable,
                                                     const ColorIndex::TColorIndexList& colours)
    : TControlDialog(owner, kCaption, tags), UseGlobalTable(useGlobalTable)
{
    Params.Assign(&params);
    Colours.AppendFrom(colours);
    BuildGeneralPage();
    BuildValuePage();
    BuildFontPage();
    BuildLookPage();
    BuildFormatPage();
    BuildTagPage();
    BuildEditingPage();

    connect(DefaultTableCheck, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    connect(TypeButtons[1], &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
    connect(ColourTableButton, &QPushButton::clicked, this,
            [this] { ColorStateEditorExt2::ExecuteColorStateEditor(this, &Colours); });
    connect(TextTableButton, &QPushButton::clicked, this,
            [this] { DtaToStr::ExecuteTextTableEditor(this, &Params.DataList); });
    UpdateEnabled();
}

void TPreferancesTableParamDlg::UpdateEnabled()
{
    ColourTableButton->setEnabled(!DefaultTableCheck->isChecked());
    TextTableButton->setEnabled(TypeButtons[1]->isChecked());
}

bool TPreferancesTableParamDlg::Collect()
{
    ORefPanel::TReferancePanelParam& p = Params;
    const int32_t size = ConditionEditor->GetTextSize();
    std::vector<char> buffer(static_cast<size_t>(std::max(size, 1)), '\0');
    ConditionEditor->GetText(buffer.data(), static_cast<int32_t>(buffer.size()));
    const std::string condition(buffer.data());
    CondCtrl::TConditionsDecoder probe;
    if (!ActnGen::AcceptCondition(this, ConditionEditor, probe))
        return false;
    p.DefString = DefStringEdit->text().toStdString();
    p.HintString = HintEdit->text().toStdString();
    p.UseStandartHint = HintCheck->isChecked();
    p.Justify = static_cast<uint8_t>(JustifyList->currentIndex());
    p.VCenter = VCenterCheck->isChecked();
    p.Evaluation = StrUtils::Trim(EvaluationEdit->text().toStdString());
    p.Color = ColorButton->Color();
    p.IsTransparent = TransparentCheck->isChecked();
    UseGlobalTable = DefaultTableCheck->isChecked();
    p.MouseEnterBkGndColor = MouseBkGnd->Color();
    p.MouseEnterExtBkGndColor = MouseBkGndExt->Color();
    p.MouseEnterBkGndType = static_cast<uint8_t>(MouseBkGndTypeList->currentIndex());
    p.MouseEnterChangeBkGndIfEdit = EditMarkCheck->isChecked();
    p.MouseEnterChangeBkGndAction = ActionMarkCheck->isChecked();
    p.BorderType = static_cast<uint8_t>(BorderTypeList->currentIndex());
    p.BorderColor = BorderColor->Color();
    p.ExtBorderColor = ExtBorderColor->Color();
    p.BorderWidth = static_cast<uint16_t>(BorderWidthSpin->value());
    p.MouseEnterBorderType = static_cast<uint8_t>(MouseBorderTypeList->currentIndex());
    p.MouseEnterBorderColor = MouseBorderColor->Color();
    p.MouseEnterExtBorderColor = MouseExtBorderColor->Color();
    p.MouseEnterBorderWidth = static_cast<uint16_t>(MouseBorderWidthSpin->value());
    p.MouseEnterAsEditor = AsEditorCheck->isChecked();
    p.TxtDataType = TypeButtons[1]->isChecked() ? 1 : 0;
    p.DigitsBeforPoint = DigitsBeforeSpin->value();
    p.DigitsAfterPoint = DigitsAfterSpin->value();
    p.CheckValueTagName = ValidityRow->Name();
    p.InvalidValue = InvalidValueEdit->text().toStdString();
    p.EditBkGndColor = EditColor->Color();
    p.EditBorderStyle = static_cast<uint8_t>(EditBorderList->currentIndex());
    p.TagEditName = EditTagRow->Name();
    p.EditCheckRange = CheckRangeCheck->isChecked();
    p.EditUseWorkRange = WorkRangeCheck->isChecked();
    p.EditUseCalculator = CalculatorCheck->isChecked();
    p.EditConditions = condition;
    p.Confirmation = ConfirmationCheck->isChecked();
    p.ConfirmationMessage = ConfirmationEdit->text().toStdString();
    return true;
}

bool ExecuteRefPanelDialog(QWidget* owner, ORefPanel::TReferancePanelParam& params, VarBase::TBaseVarList* tags,
                           bool& useGlobalTable, ColorIndex::TColorIndexList& colours)
{
    TPreferancesTableParamDlg dialog(owner, params, tags, useGlobalTable, colours);
    if (!DialogKit::RunDialog(dialog))
        return false;
    params.Assign(&dialog.Params);
    useGlobalTable = dialog.UseGlobalTable;
    colours.FreeAll();
    colours.AppendFrom(dialog.Colours);
    PropertyDialog::CopyTagsBack(dialog, tags);
    return true;
}

}  // namespace PRefPanel
