#include "scheme/frame/StateItm.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace StateItm {

namespace {

QPushButton* Button(QWidget* parent, const QString& text, const char* name)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

QSpinBox* IndexEdit(QWidget* parent, const char* name, int32_t numberOfStates)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(0, std::max(0, numberOfStates - 1));
    return spin;
}

}  // namespace

TEditStateItemDialog::TEditStateItemDialog(QWidget* owner, const ColorIndex::TElementStateEntry& row,
                                           int32_t numberOfStates)
    : QDialog(owner), FRow(row)
{
    setWindowTitle(QStringLiteral("Редактор состояния"));
    Header = new DtaEdit::THeaderBand(
        this, QStringLiteral("К диапазону значений тега следует привязать индексы состояний и атрибуты состояния "
                             "элемента."));
    const QString allowed = QStringLiteral("1234567890-+.,");
    FromValueEdit = DtaEdit::CreateBoundEdit(this, "FromValueEdit", allowed);
    ToValueEdit = DtaEdit::CreateBoundEdit(this, "ToValueEdit", allowed);
    auto* range = new QGroupBox(QStringLiteral(" Диапазон "), this);
    auto* rangeLayout = new QGridLayout(range);
    rangeLayout->addWidget(new QLabel(QStringLiteral("Для значения от:"), range), 0, 0);
    rangeLayout->addWidget(FromValueEdit, 0, 1);
    rangeLayout->addWidget(new QLabel(QStringLiteral("До значения:"), range), 1, 0);
    rangeLayout->addWidget(ToValueEdit, 1, 1);

    MainIndexSEdit = IndexEdit(this, "MainIndexSEdit", numberOfStates);
    AddIndexSEdit = IndexEdit(this, "AddIndexSEdit", numberOfStates);
    auto* mainGroup = new QGroupBox(QStringLiteral(" Основной индекс "), this);
    (new QHBoxLayout(mainGroup))->addWidget(MainIndexSEdit);
    auto* addGroup = new QGroupBox(QStringLiteral(" Дополнительный индекс "), this);
    (new QHBoxLayout(addGroup))->addWidget(AddIndexSEdit);

    auto* stateGroup = new QGroupBox(QStringLiteral(" Состояние элемента "), this);
    auto* stateLayout = new QVBoxLayout(stateGroup);
    StateRadioGroup = new QButtonGroup(this);
    const char* const names[] = {"Нормальный", "Скрытый", "Скрытый-мерцающий", "Мерцающий"};
    for (int kind = 0; kind < 4; ++kind) {
        auto* radio = new QRadioButton(QString::fromUtf8(names[kind]), stateGroup);
        radio->setObjectName(QStringLiteral("StateRadio%1").arg(kind));
        StateRadioGroup->addButton(radio, kind);
        stateLayout->addWidget(radio);
    }

    OkBitBtn = Button(this, QStringLiteral("Да"), "OkBitBtn");
    OkBitBtn->setDefault(true);
    CancelBitBtn = Button(this, QStringLiteral("Отмена"), "CancelBitBtn");
    HelpBitBtn = Button(this, QStringLiteral("Помощь"), "HelpBitBtn");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkBitBtn);
    buttons->addWidget(CancelBitBtn);
    buttons->addWidget(HelpBitBtn);

    auto* indices = new QVBoxLayout;
    indices->addWidget(mainGroup);
    indices->addWidget(addGroup);
    auto* middle = new QHBoxLayout;
    middle->addLayout(indices, 1);
    middle->addWidget(stateGroup);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Header);
    layout->addWidget(range);
    layout->addLayout(middle);
    layout->addLayout(buttons);

    FromValueEdit->setText(DtaEdit::BoundText(FRow.Low));
    ToValueEdit->setText(DtaEdit::BoundText(FRow.High));
    MainIndexSEdit->setValue(FRow.State);
    AddIndexSEdit->setValue(FRow.Value2);
    StateRadioGroup->button(std::min<int>(FRow.Kind, 3))->setChecked(true);
    ChangeDataEdits();

    connect(FromValueEdit, &QLineEdit::textChanged, this, [this] { ChangeDataEdits(); });
    connect(ToValueEdit, &QLineEdit::textChanged, this, [this] { ChangeDataEdits(); });
    connect(OkBitBtn, &QPushButton::clicked, this, &TEditStateItemDialog::accept);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBitBtn, &QPushButton::clicked, this, [] { DtaEdit::ShowHelp(); });
}

void TEditStateItemDialog::ChangeDataEdits()
{
    OkBitBtn->setEnabled(!FromValueEdit->text().isEmpty() && !ToValueEdit->text().isEmpty());
}

void TEditStateItemDialog::accept()
{
    if (!OkBitBtn->isEnabled())
        return;
    float lo = 0, hi = 0;
    if (!DtaEdit::TextToBound(FromValueEdit->text(), lo) || !DtaEdit::TextToBound(ToValueEdit->text(), hi)) {
        DtaEdit::ShowConversionError();
        return;
    }
    FRow.Low = lo;
    FRow.High = hi;
    FRow.State = MainIndexSEdit->value();
    FRow.Value2 = AddIndexSEdit->value();
    FRow.Kind = static_cast<uint8_t>(std::max(0, StateRadioGroup->checkedId()));
    QDialog::accept();
}

bool ExecuteStateItemDialog(QWidget* owner, ColorIndex::TElementStateEntry& row, int32_t numberOfStates)
{
    TEditStateItemDialog dialog(owner, row, numberOfStates);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    row = dialog.Row();
    return true;
}

}  // namespace StateItm
