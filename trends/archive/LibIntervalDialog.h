#pragma once
// The interval dialog: a time range set freely (date and time of its start and end) or
// picked from 28 ranges that end now. The archive trend window and the archive frames
// call it and get the range back. GUI thread only; modal.
#include <cstdint>
#include <functional>

#include <QDialog>

#include "kit/extframe/Lib_Init.h"

class QButtonGroup;
class QLineEdit;
class QTimeEdit;

namespace LibIntervalDialog {

using TRange = Lib_Init::TDateRange;
using TClock = std::function<DateTime::TDateTime()>;

constexpr int kPresets = 28;
constexpr int kFreeItem = 28;  // the last item: "--------------"

// The length in days of preset item (0-based 0..27).
double PresetLength(int item);

class TIntervalDialog : public QDialog {
public:
    TIntervalDialog(QWidget* owner, const TRange& range, TClock clock = {});

    // The range as the controls hold it; an end that does not parse is the current time.
    TRange ReadRange() const;
    void PickItem(int item);
    int CheckedItem() const;

    QLineEdit* StartDate() const { return FStartDate; }
    QTimeEdit* StartTime() const { return FStartTime; }
    QLineEdit* EndDate() const { return FEndDate; }
    QTimeEdit* EndTime() const { return FEndTime; }

private:
    void Fill(const TRange& range);
    void Edited();

    TClock FClock;
    bool FFilling = false;
    QLineEdit* FStartDate = nullptr;
    QTimeEdit* FStartTime = nullptr;
    QLineEdit* FEndDate = nullptr;
    QTimeEdit* FEndTime = nullptr;
    QButtonGroup* FItems = nullptr;
};

// True with the range read back on OK; false (range unchanged) on Cancel or without a
// display.
bool ShowIntervalDialog(uint32_t owner, TRange& range);

}  // namespace LibIntervalDialog
