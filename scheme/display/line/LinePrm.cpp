#include "scheme/display/line/LinePrm.h"
#include "core/HostUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/MsgBoxes.h"
#include "kit/base/HBremsolt.h"
#include "platform/text/Cp1251.h"
#include "platform/text/StrUtils.h"
#include "scheme/display/line/DisplayKit.h"
#include "scheme/frame/valuetables/ClEdtExt.h"

namespace LinePrm {

namespace {

constexpr int kNameLength = 100;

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
    : QDialog(owner),
      Params(params),
      UseGlobalTable(useGlobalTable),
      ApplyToGroup(applyToGroup),
      HasTags(tags != nullptr),
      FColor(params.LineColor)
{
    setWindowTitle(QString::fromUtf8(kCaption));
    Table.AppendFrom(table);
    if (tags)
        tags->CopyTo(&Tags);

    auto* layout = new QVBoxLayout(this);
    LogoPanel = PropertyDialog::MakeHeader(this, PropertyDialog::THeader::Logo);
    layout->addWidget(LogoPanel);

    Pages = new QTabWidget(this);
    layout->addWidget(Pages);

    auto* geometry = new QWidget(Pages);
    auto* g = new QFormLayout(geometry);
    WidthEdit = new QSpinBox(geometry);
    WidthEdit->setRange(1, 5);
    WidthEdit->setValue(params.Width);
    LineTypeBox = new QComboBox(geometry);
    LineTypeBox->addItems({"Сплошная", "Пунктирная", "Пунктир-точка-пунктир"});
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
    TagEdit = new QLineEdit(tag);
    TagEdit->setMaxLength(kNameLength);
    if (Tags.GetCount() > 0)
        TagEdit->setText(QString::fromStdString(Tags.Item(0)->Name));
    TagButton = new QPushButton("...", tag);
    nameRow->addWidget(new QLabel("Имя переменной:", tag));
    nameRow->addWidget(TagEdit);
    nameRow->addWidget(TagButton);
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

    auto* buttons = new QHBoxLayout;
    OkButton = new QPushButton("Да", this);
    CancelButton = new QPushButton("Отмена", this);
    HelpButton = new QPushButton("Помощь", this);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    buttons->addWidget(HelpButton);
    layout->addLayout(buttons);

    connect(OkButton, &QPushButton::clicked, this, &TLineParamDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &TLineParamDialog::reject);
    connect(HelpButton, &QPushButton::clicked, this, [this] { HelpClick(); });
    connect(ChangeColorButton, &QPushButton::clicked, this, [this] { ChangeColorClick(); });
    connect(TagButton, &QPushButton::clicked, this, [this] { TagButtonClick(); });
    connect(TableButton, &QPushButton::clicked, this, [this] { TableButtonClick(); });
    connect(LineTypeBox, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabled(); });
    connect(DefaultTableCheck, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    SetLineColor(FColor);
    UpdateEnabled();
}

void TLineParamDialog::UpdateEnabled()
{
    const bool patterned = LineTypeBox->currentIndex() != OLine::ltSolid;
    DashEdit->setEnabled(patterned);
    DotEdit->setEnabled(patterned);
    TableButton->setEnabled(!DefaultTableCheck->isChecked());
}

void TLineParamDialog::SetLineColor(int32_t color)
{
    FColor = color;
    DisplayKit::ShowColor(ColorPanel, color);
}

void TLineParamDialog::ChangeColorClick()
{
    if (const std::optional<int32_t> chosen = DialogKit::PickColor(this, FColor))
        SetLineColor(*chosen);
}

void TLineParamDialog::HelpClick()
{
    const std::string text = HBremsolt::TranslateText(kHelpText);
    InfoMessageExt(0, Cp1251::FromUtf8("Информация").c_str(), Cp1251::FromUtf8(text).c_str(), 0);
}

void TLineParamDialog::TagButtonClick()
{
    PropertyDialog::PickTagName(TagEdit);
}

void TLineParamDialog::TableButtonClick()
{
    ClEdtExt::ExecuteColorTableEditor(this, &Table, false);
}

void TLineParamDialog::accept()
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
    const std::string name = StrUtils::Trim(TagEdit->text().toStdString());
    // The list holds one tag: a name replaces the bound one, no name unbinds it.
    if (!name.empty())
        Tags.AddByName(name);
    else
        Tags.FreeAll();
    QDialog::accept();
}

bool ExecuteLineDialog(QWidget* owner, OLine::TLineParams& params, bool& useGlobalTable,
                       ColorIndex::TColorIndexList& table, bool& applyToGroup, VarBase::TBaseVarList* tags)
{
    TLineParamDialog dialog(owner, params, useGlobalTable, table, applyToGroup, tags);
    if (!HostUi::Ui().RunDialog(dialog))
        return false;
    params = dialog.Params;
    useGlobalTable = dialog.UseGlobalTable;
    table.FreeAll();
    table.AppendFrom(dialog.Table);
    applyToGroup = dialog.ApplyToGroup;
    if (tags) {
        tags->FreeAll();
        dialog.Tags.CopyTo(tags);
    }
    return true;
}

}  // namespace LinePrm
