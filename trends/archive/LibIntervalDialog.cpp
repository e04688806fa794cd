/*
 * Offers a start and an end, each a date and a time, next to a grid of radio buttons for preset
 * ranges. ShowIntervalDialog opens the dialog on the caller's range and reads the controls back
 * only after acceptance. A picked preset goes through PickItem, which takes the clock's time and
 * writes both ends with Fill; a change made by hand goes through Edited, which moves the mark to
 * the free item. FFilling keeps the two paths apart while Fill writes.
 */
#include "trends/archive/LibIntervalDialog.h"
#include "core/HostUi.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "core/MsgBoxes.h"
#include "platform/win/WidgetWindow.h"

namespace LibIntervalDialog {

namespace {

// Items 0..4 are minutes; from item 5 on the hours are item - 4, so 5 is one hour and 27 is 23.
// The free item has to be caught first, or 28 would read as 24 hours.
QString ItemText(int item)
{
    static const char* const minutes[] = {"10 минут", "20 минут", "30 минут ", "40 минут ", "50 минут "};
    if (item < 5)
        return QString::fromUtf8(minutes[item]);
    if (item == kFreeItem)
        return "--------------";
    const int hours = item - 4;
    const int last = hours % 10;
    // The noun follows Russian plural rules. 5..20 is tested before the last digit, because 11
    // ends in 1 and still takes "часов", while 21 takes "час" and 22 "часа".
    const char* word = (hours >= 5 && hours <= 20) ? "часов"
                       : last == 1                 ? "час"
                       : (last >= 2 && last <= 4)  ? "часа"
                                                   : "часов";
    return QString("%1 %2").arg(hours).arg(QString::fromUtf8(word));
}

// Milliseconds are dropped, so a range read back from the controls holds whole seconds.
QTime ToQTime(DateTime::TDateTime value)
{
    int h, n, s, ms;
    DateTime::DecodeTime(value, h, n, s, ms);
    return QTime(h, n, s);
}

}  // namespace

double PresetLength(int item)
{
    // A date value counts days, hence 1440 minutes or 24 hours to one: item 2 gives 30 / 1440,
    // item 5 gives 1 / 24.
    if (item < 5)
        return (item + 1) * 10 / 1440.0;
    return (item - 4) / 24.0;
}

TIntervalDialog::TIntervalDialog(QWidget* owner, const TRange& range, TClock clock)
    : QDialog(owner), FClock(clock ? std::move(clock) : TClock([] { return DateTime::Now(); }))
{
    setWindowTitle("Установить интервал");
    auto* layout = new QVBoxLayout(this);
    auto* ends = new QGridLayout;
    FStartDate = new QLineEdit;
    FEndDate = new QLineEdit;
    FStartTime = new QTimeEdit;
    FEndTime = new QTimeEdit;
    FStartTime->setDisplayFormat("HH:mm:ss");
    FEndTime->setDisplayFormat("HH:mm:ss");
    ends->addWidget(new QLabel("Начало выборки:"), 0, 0);
    ends->addWidget(FStartDate, 0, 1);
    ends->addWidget(FStartTime, 0, 2);
    ends->addWidget(new QLabel("Окончание выборки:"), 1, 0);
    ends->addWidget(FEndDate, 1, 1);
    ends->addWidget(FEndTime, 1, 2);
    layout->addLayout(ends);

    auto* group = new QGroupBox(" Предопределенные интервалы");
    auto* grid = new QGridLayout(group);
    FItems = new QButtonGroup(this);
    // The button id equals the item number, which PickItem relies on. Ten rows to a column: item
    // 12 lands in row 2, column 1.
    for (int i = 0; i <= kFreeItem; ++i) {
        auto* radio = new QRadioButton(ItemText(i));
        FItems->addButton(radio, i);
        grid->addWidget(radio, i % 10, i / 10);
    }
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton("Да", QDialogButtonBox::AcceptRole);
    buttons->addButton("Отмена", QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // idClicked and textEdited report user actions only, so setChecked and setText raise neither.
    // timeChanged also fires on setTime, which is why Edited tests FFilling.
    connect(FItems, &QButtonGroup::idClicked, this, [this](int id) { PickItem(id); });
    for (QLineEdit* edit : {FStartDate, FEndDate})
        connect(edit, &QLineEdit::textEdited, this, [this] { Edited(); });
    for (QTimeEdit* edit : {FStartTime, FEndTime})
        connect(edit, &QTimeEdit::timeChanged, this, [this] { Edited(); });

    // The caller's range is not matched against the presets; the dialog opens with the free item
    // marked.
    Fill(range);
    FItems->button(kFreeItem)->setChecked(true);
}

void TIntervalDialog::Fill(const TRange& range)
{
    FFilling = true;
    FStartDate->setText(QString::fromStdString(DateTime::DateToStr(range.first)));
    FStartTime->setTime(ToQTime(range.first));
    FEndDate->setText(QString::fromStdString(DateTime::DateToStr(range.second)));
    FEndTime->setTime(ToQTime(range.second));
    FFilling = false;
}

void TIntervalDialog::Edited()
{
    if (!FFilling)
        FItems->button(kFreeItem)->setChecked(true);
}

void TIntervalDialog::PickItem(int item)
{
    FItems->button(item)->setChecked(true);
    // The free item only moves the mark and leaves both ends as they stand.
    if (item < 0 || item >= kPresets)
        return;
    // One clock reading serves both ends, so the length is exact: item 5 picked at 12:00 gives
    // 11:00 to 12:00.
    const DateTime::TDateTime now = FClock();
    Fill({now - PresetLength(item), now});
}

int TIntervalDialog::CheckedItem() const
{
    return FItems->checkedId();
}

TRange TIntervalDialog::ReadRange() const
{
    auto read = [this](const QLineEdit* date, const QTimeEdit* time) {
        // The date is free text, so the parse can fail; each end then falls back to the clock on
        // its own.
        const std::string text = date->text().toStdString() + " " +
                                 DateTime::TimeToStr(DateTime::EncodeTime(time->time().hour(), time->time().minute(),
                                                                          time->time().second(), 0));
        DateTime::TDateTime value = 0;
        return DateTime::TryStrToDateTime(text, value) ? value : FClock();
    };
    return {read(FStartDate, FStartTime), read(FEndDate, FEndTime)};
}

bool ShowIntervalDialog(uint32_t owner, TRange& range)
{
    // Asked before the dialog is built, so no widget is created when windows may not be shown.
    if (!HostUi::Ui().MayShowWindows())
        return false;
    TIntervalDialog dialog(WidgetWindow::WidgetOf(owner), range);
    if (!HostUi::Ui().RunDialog(dialog))
        return false;
    range = dialog.ReadRange();
    return true;
}

}  // namespace LibIntervalDialog
