#include "platform/format/Locale.h"

#include <atomic>
#include <mutex>

namespace Locale {

TFormatSettings::TFormatSettings()
    : ShortMonthNames{"янв", "фев", "мар", "апр", "май", "июн", "июл", "авг", "сен", "окт", "ноя", "дек"},
      LongMonthNames{"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                     "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"},
      ShortDayNames{"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"},
      LongDayNames{"воскресенье", "понедельник", "вторник", "среда", "четверг", "пятница", "суббота"}
{
}

namespace {

// Readers take a reference to an immutable record; a writer swaps in a new one.
std::atomic<std::shared_ptr<const TFormatSettings>>& Slot()
{
    static std::atomic<std::shared_ptr<const TFormatSettings>> slot{std::make_shared<const TFormatSettings>()};
    return slot;
}

}  // namespace

std::shared_ptr<const TFormatSettings> Current()
{
    return Slot().load();
}

TFormatSettings Get()
{
    return *Current();
}

void Set(const TFormatSettings& settings)
{
    Slot().store(std::make_shared<const TFormatSettings>(settings));
}

TFormatSettings Default()
{
    return TFormatSettings();
}

char DecimalSeparator()
{
    return Current()->DecimalSeparator;
}

void SetDecimalSeparator(char separator)
{
    // Writers are rare; the lock keeps two of them from losing each other's change.
    static std::mutex writer;
    std::lock_guard lock(writer);
    TFormatSettings s = Get();
    s.DecimalSeparator = separator;
    Set(s);
}

}  // namespace Locale
