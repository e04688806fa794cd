/*
 * Builds and runs the line's property dialog with its geometry, colour and variable pages. The
 * constructor fills the controls, and the handlers keep dependent controls and the colour sample
 * in step with them. Collect gathers the controls into the dialog's fields, and ExecuteLineDialog
 * passes these to the caller after a confirmed run. The line colour and the decoding table have no
 * control that Collect could read: the colour is held in FColor and the table is edited in place.
 */
#include "scheme/display/line/LinePrm.h"
#include "core/HostUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/MsgBoxes.h"
#include "scheme/display/line/DisplayKit.h"
#include "scheme/frame/valuetables/ClEdtExt.h"

namespace LinePrm {

namespace {

// The item order is the stored terminator code, 0 to 3, since Collect saves the index as it
// stands. Both ends of the line share this list.
QComboBox* TerminatorBox(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->addItems({"Без терминатора", "Терминатор в виде точки", "Терминатор в виде стрелки", "Маленькая точка"});
    return box;
}

}  // namespace

TLineParamDialog::TLineParamDialog(QWidget* owner, const OLine::TLineParams& params, bool useGlobalTable,
                                   const ColorIndex::TColorIndexList& table, bool applyToGroup,
                                   const VarBase::TBaseVarList* tags)
    : PropertyDialog::TPropertyDialog(owner, QString::fromUtf8(kCaption), tags,
                                      {PropertyDialog::THeader::Logo, "Да", "Отмена", PropertyDialog::THelp::Right}),
      Params(params),
      UseGlobalTable(useGlobalTable),
      ApplyToGroup(applyToGroup),
      FColor(params.LineColor)
{
    Table.AppendFrom(table);
    // A second name for the base dialog's header, not a widget of its own.
    LogoPanel = Header;

    auto* geometry = new QWidget(Pages);
    auto* g = new QFormLayout(geometry);
    WidthEdit = new QSpinBox(geometry);
    // The range is set before the value so that the value is held to it: a stored width of 9 shows
    // as 5, and confirming writes 5 even if the user touched nothing. The dash and dot boxes below
    // work the same way.
    WidthEdit->setRange(1, 5);
    WidthEdit->setValue(params.Width);
    LineTypeBox = new QComboBox(geometry);
    LineTypeBox->addItems({"Сплошная", "Пунктирная", "Пунктир-точка-пунктир"});
    // An unknown type falls back to the first item. Without the check the index could lie outside
    // the list, and the box would then have no selection for Collect to store.
    LineTypeBox->setCurrentIndex(params.LineType <= 2 ? params.LineType : 0);
    DashEdit = new QSpinBox(geometry);
    DashEdit->setRange(3, 20);
    DashEdit->setValue(params.DashLength);
    DotEdit = new QSpinBox(geometry);
    DotEdit->setRange(1, 20);
    DotEdit->setValue(params.GapLength);
    StartTerminatorBox = TerminatorBox(geometry);
    StartTerminatorBox->setCurrentIndex(params.StartTerminator <= 3 ? params.StartTerminator : 0);
    EndTerminatorBox = TerminatorBox(geometry);
    EndTerminatorBox->setCurrentIndex(params.EndTerminator <= 3 ? params.EndTerminator : 0);
    g->addRow("Толщина линии:", WidthEdit);
    g->addRow(LineTypeBox);
    g->addRow("Пунктир:", DashEdit);
    g->addRow("Точка:", DotEdit);
    g->addRow(" Терминатор начальной точки ", StartTerminatorBox);
    g->addRow(" Терминатор конечной точки ", EndTerminatorBox);
    Pages->addTab(geometry, "Геометрия");

    auto* colour = new QWidget(Pages);
    auto* c = new QVBoxLayout(colour);
    ColorPanel = new QLabel(colour);
    ColorPanel->setFixedSize(80, 24);
    ChangeColorButton = new QPushButton("Изменить...", colour);
    DefaultColorCheck = new QCheckBox("Цвет по умолчанию", colour);
    DefaultColorCheck->setChecked(params.DefaultColor != 0);
    c->addWidget(ColorPanel);
    c->addWidget(ChangeColorButton);
    c->addWidget(DefaultColorCheck);
    Pages->addTab(colour, "Цвет");

    auto* tag = new QWidget(Pages);
    auto* t = new QVBoxLayout(tag);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel("Имя переменной:", tag));
    // TagRow, TagEdit and TagButton are inherited from the base dialog and must be filled here,
    // because this class lays out its own variable page.
    TagRow = new PropertyDialog::TTagRow(tag, FirstTagName());
    TagEdit = TagRow->Edit;
    TagButton = TagRow->Button;
    nameRow->addWidget(TagRow);
    t->addLayout(nameRow);
    DefaultTableCheck = new QCheckBox("Декодировка по умолчанию", tag);
    DefaultTableCheck->setChecked(useGlobalTable);
    TableButton = new QPushButton("Таблица декодировки...", tag);
    GroupCheck = new QCheckBox("Для всей группы линий", tag);
    GroupCheck->setChecked(applyToGroup);
    t->addWidget(DefaultTableCheck);
    t->addWidget(TableButton);
    t->addWidget(GroupCheck);
    Pages->addTab(tag, "Переменная");

    connect(ChangeColorButton, &QPushButton::clicked, this, [this] { ChangeColorClick(); });
    connect(TableButton, &QPushButton::clicked, this, [this] { TableButtonClick(); });
    connect(LineTypeBox, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabled(); });
    connect(DefaultTableCheck, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    // Needs ColorPanel to exist, so it comes after the pages are built. The enabled state is also
    // set by hand, as the signals were connected after the initial values went in.
    SetLineColor(FColor);
    UpdateEnabled();
}

// Dash and gap lengths matter only for a patterned line, and the own table only when the default
// decoding is off. Disabled controls keep their values, and Collect stores them all the same.
void TLineParamDialog::UpdateEnabled()
{
    const bool patterned = LineTypeBox->currentIndex() != OLine::ltSolid;
    DashEdit->setEnabled(patterned);
    DotEdit->setEnabled(patterned);
    TableButton->setEnabled(!DefaultTableCheck->isChecked());
}

// Sets the field and the sample together; changing FColor alone would leave the panel showing a
// colour that is not the one saved.
void TLineParamDialog::SetLineColor(int32_t color)
{
    FColor = color;
    DisplayKit::ShowColor(ColorPanel, color);
}

// An empty answer from the picker leaves the colour as it was.
void TLineParamDialog::ChangeColorClick()
{
    if (const std::optional<int32_t> chosen = DialogKit::PickColor(this, FColor))
        SetLineColor(*chosen);
}

void TLineParamDialog::TableButtonClick()
{
    ClEdtExt::ExecuteColorTableEditor(this, &Table, false);
}

// Cannot fail: spin boxes and lists already hold their values to what they offer. Fields of Params
// without a control keep the copied values.
bool TLineParamDialog::Collect()
{
    Params.Width = WidthEdit->value();
    Params.LineType = static_cast<uint8_t>(LineTypeBox->currentIndex());
    Params.DashLength = DashEdit->value();
    Params.GapLength = DotEdit->value();
    Params.StartTerminator = static_cast<uint8_t>(StartTerminatorBox->currentIndex());
    Params.EndTerminator = static_cast<uint8_t>(EndTerminatorBox->currentIndex());
    Params.LineColor = FColor;
    Params.DefaultColor = DefaultColorCheck->isChecked() ? 1 : 0;
    UseGlobalTable = DefaultTableCheck->isChecked();
    ApplyToGroup = GroupCheck->isChecked();
    return true;
}

bool ExecuteLineDialog(QWidget* owner, OLine::TLineParams& params, bool& useGlobalTable,
                       ColorIndex::TColorIndexList& table, bool& applyToGroup, VarBase::TBaseVarList* tags)
{
    TLineParamDialog dialog(owner, params, useGlobalTable, table, applyToGroup, tags);
    // Returning here leaves every output argument as the caller passed it, including the table.
    if (!HostUi::Ui().RunDialog(dialog))
        return false;
    params = dialog.Params;
    useGlobalTable = dialog.UseGlobalTable;
    // The table is emptied first because AppendFrom adds to what is there.
    table.FreeAll();
    table.AppendFrom(dialog.Table);
    applyToGroup = dialog.ApplyToGroup;
    PropertyDialog::CopyTagsBack(dialog, tags);
    return true;
}

}  // namespace LinePrm
