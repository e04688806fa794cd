#pragma once
// Process-wide number, date and time format settings, the way the class library keeps them:
// one record that formatting and parsing routines read unless a caller passes its own.
// Defaults are those of a Russian workstation.
#include <array>
#include <memory>
#include <string>

namespace Locale {

struct TFormatSettings {
    char DecimalSeparator = ',';
    // UTF-8; the Russian default is the no-break space (0xA0 in code page 1251).
    std::string ThousandSeparator = "\xC2\xA0";
    char DateSeparator = '.';
    char TimeSeparator = ':';
    std::string ShortDateFormat = "dd.MM.yyyy";
    std::string LongDateFormat = "d MMMM yyyy 'г.'";
    std::string ShortTimeFormat = "H:mm";
    std::string LongTimeFormat = "H:mm:ss";
    std::string TimeAMString;  // empty on a Russian workstation
    std::string TimePMString;
    std::string CurrencyString = "р.";
    // Position of the currency symbol, as the class library numbers them:
    // CurrencyFormat 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"; NegCurrFormat 0..15 (5 is "-1$", 8 is "-1 $").
    int CurrencyFormat = 3;
    int NegCurrFormat = 8;
    int CurrencyDecimals = 2;
    std::array<std::string, 12> ShortMonthNames;  // [0] = January
    std::array<std::string, 12> LongMonthNames;
    std::array<std::string, 7> ShortDayNames;  // [0] = Sunday
    std::array<std::string, 7> LongDayNames;
    // Two-digit years read back by StrToDate fall within this many years before the current one.
    int TwoDigitYearCenturyWindow = 50;

    TFormatSettings();
};

// The settings in force. The returned record never changes; a later Set publishes a new one.
std::shared_ptr<const TFormatSettings> Current();

// A copy of the settings in force, to change and Set.
TFormatSettings Get();

// Replaces the settings for the whole process; safe against concurrent readers.
void Set(const TFormatSettings& settings);

// The defaults (Russian workstation).
TFormatSettings Default();

// Shorthands for the most read fields.
char DecimalSeparator();
void SetDecimalSeparator(char separator);

}  // namespace Locale
