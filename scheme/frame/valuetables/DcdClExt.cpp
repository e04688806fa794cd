/*
 * Edits one row of a value-to-colour table: two bounds, two colours and a display kind. The
 * constructor loads a copy of the row, FRow, into the controls; accept reads them back into FRow
 * and then closes, and ExecuteColorRowDialog hands FRow to the caller after OK. A cancelled dialog
 * thus leaves the caller's row alone. The radio buttons carry the kind number as their group id,
 * which ties the choice on screen to the stored value.
 */
#include "scheme/frame/valuetables/DcdClExt.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include "core/HostUi.h"

namespace DcdClExt {

QString KindChoiceName(int kind)
{
    static const char* const kNames[] = {"Нормальный",
                                         "Скрытый",
                                         "Скрытый-мигающий",
                                         "Мигающий",
                                         "Прозрачный",
                                         "Прозрачный-мигающий",
                                         "Прозрачный-Скрытый",
                                         "Градиент сверху-вниз",
                                         "Выпуклый градиент",
                                         "Вогнутый градиент",
                                         "Градиент справа-налево",
                                         "Градиент от центра",
                                         "Градиент сверху-налево",
                                         "Градиент снизу-налево"};
    // The limit matches the fourteen names above and the clamp in the constructor; a new name
    // needs all three changed. Other numbers give an empty string.
    if (kind < 0 || kind > 13)
        return {};
    return QString::fromUtf8(kNames[kind]);
}

TEditColorLinkDialogExt::TEditColorLinkDialogExt(QWidget* owner, const ColorIndex::TColorIndexEntry& row, int kinds)
    : QDialog(owner), FRow(row)
{
    // At least one button must exist for the preselection below, and there are names for no more
    // than 14.
    kinds = std::clamp(kinds, 1, 14);
    setWindowTitle(QStringLiteral("Соответствие диапазона и состояния..."));
    Header = new DtaEdit::THeaderBand(
        this, QStringLiteral("Используя это диалоговое окно Вы можете установить диапазон значений тега, основной и "
                             "дополнительный цвета, а также состояние элемента при попадании значения тега в "
                             "указанный Вами диапазон."));
    // Also creates FromValueEdit and ToValueEdit, which it returns through the last two arguments.
    // The character set admits both decimal separators; TextToBound decides on OK whether the text
    // converts.
    QGroupBox* range =
        DtaEdit::CreateRangeGroup(this, QStringLiteral("1234567890-+.,"), QStringLiteral("Для значения переменной от:"),
                                  QStringLiteral("До значения переменной:"), FromValueEdit, ToValueEdit);

    ColorButton::TLook look;
    look.Caption = QStringLiteral("Изменить...");
    look.PanelSize = QSize(60, 22);
    look.DoubleClick = true;
    MainColorPanel = new ColorButton::TColorButton(this, look, FRow.Color1);
    MainColorPanel->setObjectName("MainColorPanel");
    AddColorPanel = new ColorButton::TColorButton(this, look, FRow.Color2);
    AddColorPanel->setObjectName("AddColorPanel");
    // The button was made by the colour panel; the member is a second pointer to it, not a new
    // widget.
    MainColorBtn = MainColorPanel->Button;
    MainColorBtn->setObjectName("MainColorBtn");
    MainColorBtn->setAutoDefault(false);
    AddColorBtn = AddColorPanel->Button;
    AddColorBtn->setObjectName("AddColorBtn");
    AddColorBtn->setAutoDefault(false);
    auto* mainGroup = new QGroupBox(QStringLiteral(" Основной цвет "), this);
    auto* mainLayout = new QHBoxLayout(mainGroup);
    mainLayout->addWidget(MainColorPanel);
    auto* addGroup = new QGroupBox(QStringLiteral(" Дополнительный цвет "), this);
    auto* addLayout = new QHBoxLayout(addGroup);
    addLayout->addWidget(AddColorPanel);

    auto* stateGroup = new QGroupBox(QStringLiteral(" Состояние элемента "), this);
    stateGroup->setObjectName("StateRadioGroup");
    auto* stateLayout = new QGridLayout(stateGroup);
    StateRadioGroup = new QButtonGroup(this);
    const int perColumn = 7;
    for (int kind = 0; kind < kinds; ++kind) {
        auto* radio = new QRadioButton(KindChoiceName(kind), stateGroup);
        radio->setObjectName(QStringLiteral("StateRadio%1").arg(kind));
        // The id equals the kind, so checkedId can be stored without translation.
        StateRadioGroup->addButton(radio, kind);
        // Seven kinds fill one column, then the next begins: kind 9 lands in row 2, column 1. With
        // four or seven kinds there is one column.
        stateLayout->addWidget(radio, kind % perColumn, kind / perColumn);
    }

    DtaEdit::CreateRowDialogButtons(this, OkBitBtn, CancelBitBtn, HelpBitBtn);

    auto* colours = new QVBoxLayout;
    colours->addWidget(mainGroup);
    colours->addWidget(addGroup);
    colours->addStretch(1);
    DtaEdit::LayOutRowDialog(this, Header, range, colours, stateGroup, OkBitBtn, CancelBitBtn, HelpBitBtn);

    // The texts go in before EnableWhileFilled below, whose first check then sees the row's
    // bounds.
    FromValueEdit->setText(DtaEdit::BoundText(FRow.Low));
    ToValueEdit->setText(DtaEdit::BoundText(FRow.High));
    // A kind beyond the offered choices selects the last one.
    StateRadioGroup->button(std::min<int>(FRow.Kind, kinds - 1))->setChecked(true);
    DtaEdit::EnableWhileFilled(OkBitBtn, FromValueEdit, ToValueEdit);
}

int TEditColorLinkDialogExt::KindIndex() const
{
    // checkedId is -1 when no button is checked, which becomes kind 0 here.
    return std::max(0, StateRadioGroup->checkedId());
}

void TEditColorLinkDialogExt::accept()
{
    float lo = 0, hi = 0;
    // On failure the dialog stays open and FRow is untouched, so the user can correct the text and
    // try again.
    if (!DtaEdit::AcceptedBounds(OkBitBtn, FromValueEdit, ToValueEdit, lo, hi))
        return;
    FRow.Low = lo;
    FRow.High = hi;
    FRow.Color1 = MainColorPanel->Color();
    FRow.Color2 = AddColorPanel->Color();
    // A kind beyond the offered ones is replaced on OK: a row of kind 9 opened with four choices
    // has button 3 preselected and is stored as 3 unless the user picks another.
    FRow.Kind = static_cast<uint8_t>(KindIndex());
    // Comes last because closing lets the caller read Row(), which must be complete by then.
    QDialog::accept();
}

bool ExecuteColorRowDialog(QWidget* owner, ColorIndex::TColorIndexEntry& row, int kinds)
{
    TEditColorLinkDialogExt dialog(owner, row, kinds);
    if (!HostUi::Ui().RunDialog(dialog))
        return false;
    // Reached after OK alone, so the caller's row changes as a whole or not at all.
    row = dialog.Row();
    return true;
}

}  // namespace DcdClExt
