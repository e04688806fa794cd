#include "scheme/display/flow/PPipe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "scheme/frame/actions/CondCtrl.h"
#include "scheme/frame/code/RMEditor.h"
#include "scheme/frame/dialogs/ActnGen.h"
#include "scheme/frame/model/Streamer.h"

namespace PPipe {

const char* const kPipeTypeNames[kPipeTypeCount] = {"ptHorizontalPipe",  "ptVerticalPipe",  "ptRightUpConer",
                                                    "ptRightDownConer",  "ptLeftUpConer",   "ptLeftDownConer",
                                                    "ptHorzTripletDown", "ptHorzTripletUp", "ptVertTripletRight",
                                                    "ptVertTripletLeft", "ptPipeCrossing"};

namespace {

constexpr const char* kSection = "TPipe";
constexpr const char* kCaption = "Свойства трубопровода...";

}  // namespace

void TPipeProperty::SetDefaults()
{
    static_cast<TPipeValues&>(*this) = TPipeValues{};
    StateList.Clear();
}

bool TPipeProperty::SaveToIni(IniText::TIniText& ini) const
{
    try {
        ini.WriteInteger(kSection, "PipeType", PipeType);
        ini.WriteInteger(kSection, "DefPrimaryColor", DefPrimaryColor);
        ini.WriteInteger(kSection, "DefSecondaryColor", DefSecondaryColor);
        ini.WriteInteger(kSection, "PrimarySelectedColor", PrimarySelectedColor);
        ini.WriteInteger(kSection, "SecondarySelectedColor", SecondarySelectedColor);
        ini.WriteInteger(kSection, "Quality", Quality);
        ini.WriteString(kSection, "DisabledCondition", Streamer::QuoteText(DisabledCondition));
        std::string states;
        StateList.ToBase64Text(states);
        ini.WriteString(kSection, "StateList", Streamer::QuoteText(states));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TPipeProperty::LoadFromIni(const IniText::TIniText& ini)
{
    SetDefaults();
    PipeType = ini.ReadInteger(kSection, "PipeType", PipeType);
    DefPrimaryColor = ini.ReadInteger(kSection, "DefPrimaryColor", DefPrimaryColor);
    DefSecondaryColor = ini.ReadInteger(kSection, "DefSecondaryColor", DefSecondaryColor);
    PrimarySelectedColor = ini.ReadInteger(kSection, "PrimarySelectedColor", PrimarySelectedColor);
    SecondarySelectedColor = ini.ReadInteger(kSection, "SecondarySelectedColor", SecondarySelectedColor);
    Quality = ini.ReadInteger(kSection, "Quality", Quality);
    DisabledCondition = Streamer::UnquoteText(ini.ReadString(kSection, "DisabledCondition", ""));
    const std::string states = Streamer::UnquoteText(ini.ReadString(kSection, "StateList", ""));
    return states.empty() || StateList.FromBase64Text(states);
}

// ---- the dialog --------------------------------------------------------------------------

TPipePropertiesDialog::TPipePropertiesDialog(QWidget* owner, const TPipeProperty& props,
                                             const VarBase::TBaseVarList* tags)
    : TPropertyDialog(owner, kCaption, tags)
{
    Props.Assign(&props);

    QVBoxLayout* look = AddPage("Вид");
    auto* form = new QFormLayout;
    TypeBox = new QComboBox(this);
    for (const char* name : kPipeTypeNames)
        TypeBox->addItem(QString::fromLatin1(name));
    TypeBox->setCurrentIndex(props.Type());
    form->addRow("Тип элемента:", TypeBox);
    look->addLayout(form);
    DefPrimaryButton = new ColorButton::TColorButton(this, ColorButton::Captioned("Начальный цвет по умолчанию"),
                                                     props.DefPrimaryColor);
    DefSecondaryButton = new ColorButton::TColorButton(this, ColorButton::Captioned("Конечный цвет по умолчанию"),
                                                       props.DefSecondaryColor);
    StatesButton = new QPushButton("Таблица состояний...", this);
    look->addWidget(DefPrimaryButton);
    look->addWidget(DefSecondaryButton);
    look->addWidget(StatesButton);
    look->addStretch();

    QVBoxLayout* group = AddPage("Общие для группы");
    SelPrimaryButton = new ColorButton::TColorButton(
        this, ColorButton::Captioned("Начальный цвет выделенного элемента"), props.PrimarySelectedColor);
    SelSecondaryButton = new ColorButton::TColorButton(
        this, ColorButton::Captioned("Конечный цвет выделенного элемента"), props.SecondarySelectedColor);
    auto* quality = new QFormLayout;
    QualityEdit = new QSpinBox(this);
    QualityEdit->setRange(1, kMaxQuality);
    QualityEdit->setValue(std::clamp(props.Quality, 1, kMaxQuality));
    quality->addRow("Качество:", QualityEdit);
    group->addWidget(SelPrimaryButton);
    group->addWidget(SelSecondaryButton);
    group->addLayout(quality);
    group->addStretch();

    QVBoxLayout* control = AddPage("Управление");
    QVBoxLayout* lock = AddGroup(control, " Условие блокировки управления ");
    ConditionEditor = new RMEditor::TRMLineEditor(lock->parentWidget());
    CondCtrl::TConditionsDecoder condition;
    condition.SetConditions(props.DisabledCondition);
    ActnGen::SetupConditionEditor(ConditionEditor, condition);
    lock->addWidget(ConditionEditor);

    QVBoxLayout* tag = AddPage("Переменная");
    AddTagRow(tag, " Управлять переменной ");
    tag->addStretch();

    GroupCheck = new QCheckBox("Для всей группы элементов", this);
    ButtonRow->insertWidget(0, GroupCheck);
    AddHelpButton(PropertyDialog::THelp::Right);

    connect(StatesButton, &QPushButton::clicked, this,
            [this] { GradientState::EditGradientList(this, Props.StateList); });
}

void TPipePropertiesDialog::accept()
{
    // A condition that does not prepare is kept only when the user says so.
    CondCtrl::TConditionsDecoder condition;
    if (!ActnGen::AcceptCondition(this, ConditionEditor, condition))
        return;
    TPropertyDialog::accept();
}

bool TPipePropertiesDialog::Collect()
{
    Props.PipeType = TypeBox->currentIndex();
    Props.DefPrimaryColor = DefPrimaryButton->Color();
    Props.DefSecondaryColor = DefSecondaryButton->Color();
    Props.PrimarySelectedColor = SelPrimaryButton->Color();
    Props.SecondarySelectedColor = SelSecondaryButton->Color();
    Props.Quality = QualityEdit->value();
    std::vector<char> text(static_cast<size_t>(std::max(1, ConditionEditor->GetTextSize())), '\0');
    ConditionEditor->GetText(text.data(), static_cast<int32_t>(text.size()));
    Props.DisabledCondition = text.data();
    CopyToGroup = GroupCheck->isChecked();
    return true;
}

bool ExecutePipeDialog(QWidget* owner, TPipeProperty& props, VarBase::TBaseVarList* tags, bool& copyToGroup)
{
    TPipePropertiesDialog dialog(owner, props, tags);
    if (!DialogKit::RunDialog(dialog))
        return false;
    props.Assign(&dialog.Props);
    copyToGroup = dialog.CopyToGroup;
    PropertyDialog::CopyTagsBack(dialog, tags);
    return true;
}

}  // namespace PPipe
