#include "scheme/display/flow/MTrParam.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "core/CNApi.h"
#include "core/MsgBoxes.h"
#include "core/VLApi.h"
#include "kit/base/HBremsolt.h"
#include "kit/dialogs/OwnerWindow.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"
#include "platform/win/WidgetWindow.h"

namespace MTrParam {

namespace {

constexpr const char* kCaption = "Параметры микро-тренда...";
constexpr const char* kUnknownTag = "Тег не зарегистрирован в базе или ошибка в имени тега.";
constexpr int32_t kNewPenColor = 0x00FFFF;

TPen CopyWithoutPoints(const TPen& pen)
{
    TPen copy;
    copy.Record = pen.Record;
    return copy;
}

}  // namespace

TMicroTrendParams DefaultParams()
{
    TMicroTrendParams p{};
    p.High = 1.0f;
    p.Low = 0.0f;
    p.BkColor = 0;
    p.Window = 210;
    p.CrossColor = 0x0000FF;
    p.CrossKind = chBoth;
    p.Reserved = 1000;
    return p;
}

std::string TPen::Name() const
{
    return FixedText::ReadShort(Record.Name);
}

void TPen::SetName(const std::string& utf8)
{
    FixedText::WriteShort(Record.Name, utf8);
}

bool NewPen(const std::string& name, TPen& pen)
{
    if (name.empty())
        return false;
    CoreRecords::TVariableInfo info{};
    int32_t reserved = 0;
    const std::string bytes = Cp1251::FromUtf8(name);
    if (VLGetVariableInfoByName(bytes.c_str(), &reserved, &info) != 0)
        return false;
    pen = TPen{};
    pen.SetName(name);
    pen.Record.Id = CNGetVariableInternalId(bytes.c_str(), 0, 0);
    pen.Record.High = info.Max;
    pen.Record.Low = info.Min;
    pen.Record.Color = kNewPenColor;
    pen.Record.Width = 1;
    return true;
}

// ---- the dialog --------------------------------------------------------------------------

TMicroTrendParamsDlg::TMicroTrendParamsDlg(QWidget* owner, const TMicroTrendParams& params, const TTrendVariables& pens)
    : TPropertyDialog(owner, kCaption, nullptr, "Принять", "Отменить"), Params(params)
{
    for (const TPen& pen : pens)
        Pens.push_back(CopyWithoutPoints(pen));

    QVBoxLayout* general = AddPage("Общие");
    QVBoxLayout* bk = AddGroup(general, " Фон ");
    TransparentCheck = new QCheckBox("Прозрачный", bk->parentWidget());
    TransparentCheck->setChecked(params.Transparent != 0);
    BkColorButton =
        new ColorButton::TColorButton(bk->parentWidget(), ColorButton::Captioned("Изменить..."), params.BkColor);
    bk->addWidget(TransparentCheck);
    bk->addWidget(BkColorButton);
    QVBoxLayout* cross = AddGroup(general, " Перекрестия ");
    auto* crossForm = new QFormLayout;
    CrossKindBox = new QComboBox(cross->parentWidget());
    for (const char* kind : {"Вертикальное и горизонтальное", "Вертикальное", "Горизонтальное", "Отсутствуют"})
        CrossKindBox->addItem(QString::fromUtf8(kind));
    CrossKindBox->setCurrentIndex(params.CrossKind <= chNone ? params.CrossKind : 0);
    crossForm->addRow("Вид перекрестия:", CrossKindBox);
    CrossColorButton =
        new ColorButton::TColorButton(cross->parentWidget(), ColorButton::Captioned("Изменить..."), params.CrossColor);
    crossForm->addRow("Цвет перекрестия:", CrossColorButton);
    cross->addLayout(crossForm);
    QVBoxLayout* extra = AddGroup(general, " Дополнительно ");
    auto* extraForm = new QFormLayout;
    WindowEdit = new QSpinBox(extra->parentWidget());
    WindowEdit->setRange(kMinWindowDialog, kMaxWindowDialog);
    WindowEdit->setValue(std::clamp(params.Window, kMinWindowDialog, kMaxWindowDialog));
    extraForm->addRow("Интервал времени (секунды):", WindowEdit);
    extra->addLayout(extraForm);
    NormalizeCheck = new QCheckBox("Нормализовывать по оси Y", extra->parentWidget());
    NormalizeCheck->setChecked(params.NormalizeY != 0);
    extra->addWidget(NormalizeCheck);

    QVBoxLayout* graphs = AddPage("Графики");
    QVBoxLayout* vars = AddGroup(graphs, " Переменные ");
    PenList = new QListWidget(vars->parentWidget());
    vars->addWidget(PenList);
    auto* nameRow = new QHBoxLayout;
    NameEdit = new QLineEdit(vars->parentWidget());
    AddButton = new QPushButton("+", vars->parentWidget());
    AddButton->setToolTip("Добавить тег или переменную...");
    RemoveButton = new QPushButton("-", vars->parentWidget());
    RemoveButton->setToolTip("Удалить тег или переменную");
    UpdateButton = new QPushButton("=", vars->parentWidget());
    UpdateButton->setToolTip("Изменить текущий тег или переменную");
    nameRow->addWidget(NameEdit);
    nameRow->addWidget(AddButton);
    nameRow->addWidget(RemoveButton);
    nameRow->addWidget(UpdateButton);
    vars->addLayout(nameRow);
    QVBoxLayout* props = AddGroup(graphs, " Свойства ");
    auto* propsForm = new QFormLayout;
    WidthEdit = new QSpinBox(props->parentWidget());
    WidthEdit->setRange(1, 3);
    propsForm->addRow("Толщина линий:", WidthEdit);
    PenColorButton =
        new ColorButton::TColorButton(props->parentWidget(), ColorButton::Captioned("Изменить..."), kNewPenColor);
    propsForm->addRow("Цвет тренда:", PenColorButton);
    props->addLayout(propsForm);
    WorkRangeCheck = new QCheckBox("Использовать раб. диапазон", props->parentWidget());
    props->addWidget(WorkRangeCheck);

    QVBoxLayout* axes = AddPage("Оси координат");
    QVBoxLayout* invert = AddGroup(axes, " Инвертация осей ");
    InvertXCheck = new QCheckBox("Ивертировать ось X", invert->parentWidget());
    InvertXCheck->setChecked(params.InvertX != 0);
    InvertYCheck = new QCheckBox("Ивертировать ось Y", invert->parentWidget());
    InvertYCheck->setChecked(params.InvertY != 0);
    invert->addWidget(InvertXCheck);
    invert->addWidget(InvertYCheck);
    axes->addStretch();

    for (const TPen& pen : Pens)
        PenList->addItem(QString::fromStdString(pen.Name()));
    connect(PenList, &QListWidget::currentRowChanged, this, [this](int row) { PenChosen(row); });
    connect(NameEdit, &QLineEdit::textChanged, this, [this] { UpdateEnabled(); });
    connect(AddButton, &QPushButton::clicked, this, [this] { AddClick(); });
    connect(RemoveButton, &QPushButton::clicked, this, [this] { RemoveClick(); });
    connect(UpdateButton, &QPushButton::clicked, this, [this] { UpdateClick(); });
    // The pen's properties apply at once to the selected pen.
    auto apply = [this] {
        const int row = PenList->currentRow();
        if (FFilling || row < 0 || row >= static_cast<int>(Pens.size()))
            return;
        TTrendPen& r = Pens[static_cast<size_t>(row)].Record;
        r.Width = WidthEdit->value();
        r.Color = PenColorButton->Color();
        r.UseWorkRange = WorkRangeCheck->isChecked() ? 1 : 0;
    };
    connect(WidthEdit, &QSpinBox::valueChanged, this, apply);
    connect(WorkRangeCheck, &QCheckBox::toggled, this, apply);
    connect(PenColorButton->Button, &QPushButton::clicked, this, apply);
    if (!Pens.empty())
        PenList->setCurrentRow(0);
    UpdateEnabled();
    ColourPanelsAnswerDoubleClick();
}

void TMicroTrendParamsDlg::UpdateEnabled()
{
    const int row = PenList->currentRow();
    const bool selected = row >= 0 && row < static_cast<int>(Pens.size());
    AddButton->setEnabled(static_cast<int32_t>(Pens.size()) < kMaxPens);
    RemoveButton->setEnabled(selected);
    UpdateButton->setEnabled(selected && !NameEdit->text().isEmpty());
}

void TMicroTrendParamsDlg::PenChosen(int row)
{
    if (row >= 0 && row < static_cast<int>(Pens.size())) {
        FFilling = true;
        const TPen& pen = Pens[static_cast<size_t>(row)];
        WidthEdit->setValue(std::clamp(pen.Record.Width, 1, 3));
        PenColorButton->SetColor(pen.Record.Color);
        WorkRangeCheck->setChecked(pen.Record.UseWorkRange != 0);
        NameEdit->setText(QString::fromStdString(pen.Name()));
        FFilling = false;
    }
    UpdateEnabled();
}

void TMicroTrendParamsDlg::AddClick()
{
    if (static_cast<int32_t>(Pens.size()) >= kMaxPens)
        return;
    char buffer[301] = {};  // the picker's name buffer
    if (VLNavigatorDialog(OwnerWindow::HandleOf(this), buffer) == 0)
        return;
    TPen pen;
    if (!NewPen(FixedText::ReadZ(buffer, sizeof buffer), pen))
        return;
    Pens.push_back(std::move(pen));
    PenList->addItem(QString::fromStdString(Pens.back().Name()));
    PenList->setCurrentRow(PenList->count() - 1);
    UpdateEnabled();
}

void TMicroTrendParamsDlg::RemoveClick()
{
    const int row = PenList->currentRow();
    if (row < 0 || row >= static_cast<int>(Pens.size()))
        return;
    Pens.erase(Pens.begin() + row);
    delete PenList->takeItem(row);
    PenList->setCurrentRow(std::min(row, PenList->count() - 1));
    UpdateEnabled();
}

void TMicroTrendParamsDlg::UpdateClick()
{
    const int row = PenList->currentRow();
    if (row < 0 || row >= static_cast<int>(Pens.size()))
        return;
    const std::string name = StrUtils::Trim(NameEdit->text().toStdString());
    TPen found;
    if (!NewPen(name, found)) {
        const std::string caption = Cp1251::FromUtf8(HBremsolt::TranslateText("Ошибка"));
        const std::string text = Cp1251::FromUtf8(HBremsolt::TranslateText(kUnknownTag));
        ErrorMessageExt(WidgetWindow::HandleOf(this), caption.c_str(), text.c_str(), 0);
        return;
    }
    TPen& pen = Pens[static_cast<size_t>(row)];
    pen.SetName(name);
    pen.Record.Id = found.Record.Id;
    PenList->item(row)->setText(QString::fromStdString(name));
}

bool TMicroTrendParamsDlg::Collect()
{
    Params.Transparent = TransparentCheck->isChecked() ? 1 : 0;
    Params.BkColor = BkColorButton->Color();
    Params.CrossKind = static_cast<uint8_t>(std::max(0, CrossKindBox->currentIndex()));
    Params.CrossColor = CrossColorButton->Color();
    Params.Window = WindowEdit->value();
    Params.NormalizeY = NormalizeCheck->isChecked() ? 1 : 0;
    Params.InvertX = InvertXCheck->isChecked() ? 1 : 0;
    Params.InvertY = InvertYCheck->isChecked() ? 1 : 0;
    return true;
}

bool ExecuteMicroTrendDialog(QWidget* owner, TMicroTrendParams& params, TTrendVariables& pens)
{
    TMicroTrendParamsDlg dialog(owner, params, pens);
    if (!DialogKit::RunDialog(dialog))
        return false;
    const uint32_t ref = params.PenListRef;
    params = dialog.Params;
    params.PenListRef = ref;
    pens.clear();
    for (const TPen& pen : dialog.Pens)
        pens.push_back(CopyWithoutPoints(pen));
    return true;
}

}  // namespace MTrParam
