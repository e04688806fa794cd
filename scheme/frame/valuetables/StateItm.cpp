/*
 * Edits one row of the state table: a value range, two state indices and a display kind. The
 * constructor copies the row into FRow and fills the controls from it, and accept() writes the
 * controls back into FRow. ExecuteStateItemDialog hands FRow to the caller only when the dialog
 * ended with OK, so the caller's row never holds a half-made edit.
 */
#include "scheme/frame/valuetables/StateItm.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include "core/HostUi.h"

namespace StateItm {

namespace {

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
    // This call supplies both bound edits, so it must come before any use of them.
    QGroupBox* range =
        DtaEdit::CreateRangeGroup(this, QStringLiteral("1234567890-+.,"), QStringLiteral("Для значения от:"),
                                  QStringLiteral("До значения:"), FromValueEdit, ToValueEdit);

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
        // The button id is the kind itself, which lets accept() store checkedId() directly; the
        // order of the names must therefore follow the kind numbers.
        StateRadioGroup->addButton(radio, kind);
        stateLayout->addWidget(radio);
    }

    DtaEdit::CreateRowDialogButtons(this, OkBitBtn, CancelBitBtn, HelpBitBtn);

    auto* indices = new QVBoxLayout;
    indices->addWidget(mainGroup);
    indices->addWidget(addGroup);
    DtaEdit::LayOutRowDialog(this, Header, range, indices, stateGroup, OkBitBtn, CancelBitBtn, HelpBitBtn);

    FromValueEdit->setText(DtaEdit::BoundText(FRow.Low));
    ToValueEdit->setText(DtaEdit::BoundText(FRow.High));
    // The box clamps to its range: with 4 states a stored index of 7 shows as 3, and OK then
    // stores 3.
    MainIndexSEdit->setValue(FRow.State);
    AddIndexSEdit->setValue(FRow.Value2);
    // There are buttons for 0 to 3 only, and button() returns null for an unknown id. Kind 6
    // therefore selects button 3.
    StateRadioGroup->button(std::min<int>(FRow.Kind, 3))->setChecked(true);
    DtaEdit::EnableWhileFilled(OkBitBtn, FromValueEdit, ToValueEdit);
}

void TEditStateItemDialog::accept()
{
    // The bounds go into locals first, so a refused OK leaves FRow as it was.
    float lo = 0, hi = 0;
    if (!DtaEdit::AcceptedBounds(OkBitBtn, FromValueEdit, ToValueEdit, lo, hi))
        return;
    FRow.Low = lo;
    FRow.High = hi;
    FRow.State = MainIndexSEdit->value();
    FRow.Value2 = AddIndexSEdit->value();
    // checkedId() is -1 when no button is checked; that becomes kind 0 instead of wrapping to 255.
    FRow.Kind = static_cast<uint8_t>(std::max(0, StateRadioGroup->checkedId()));
    QDialog::accept();
}

bool ExecuteStateItemDialog(QWidget* owner, ColorIndex::TElementStateEntry& row, int32_t numberOfStates)
{
    TEditStateItemDialog dialog(owner, row, numberOfStates);
    if (!HostUi::Ui().RunDialog(dialog))
        return false;
    row = dialog.Row();
    return true;
}

}  // namespace StateItm
