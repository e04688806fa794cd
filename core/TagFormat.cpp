/*
 * Turns a float into the text an operator reads. ValueText gets the number of decimals from
 * ShownDecimals, which asks DecimalsOf for analog tags alone, prints the number, then tidies the
 * sign and puts in the decimal separator. A count of -1 passes through these steps as the mark of
 * the general form.
 */
#include "core/TagFormat.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/format/Locale.h"

namespace TagFormat {

int DecimalsOf(std::string_view format)
{
    if (format.empty())
        return -1;
    // Digits alone are a count, not a pattern: "2" gives 2, "12" is cut to 9 and "00" gives 0.
    if (format.find_first_not_of("0123456789") == std::string_view::npos) {
        int n = 0;
        const auto [end, error] = std::from_chars(format.data(), format.data() + format.size(), n);
        if (error != std::errc() || end != format.data() + format.size())
            return kMaxDecimals;  // more digits than an int holds
        return n > kMaxDecimals ? kMaxDecimals : n;
    }
    if (format.find_first_not_of("0#.,") != std::string_view::npos)
        return -1;
    const size_t point = format.find_first_of(".,");
    if (point == std::string_view::npos)
        return 0;
    // In "#0.00" the length is 5 and the point is at 2, so 5 - 2 - 1 = 2 decimals.
    const int n = static_cast<int>(format.size() - point - 1);
    return n > kMaxDecimals ? kMaxDecimals : n;
}

int ShownDecimals(std::string_view format, uint8_t kind)
{
    return kind == 0 ? DecimalsOf(format) : 0;
}

std::string ValueText(std::string_view format, uint8_t kind, float value, char decimalSeparator)
{
    const int decimals = ShownDecimals(format, kind);
    char buffer[64];
    // Below 1e15 the fixed form needs at most a sign, 15 digits, the point and 9 decimals, 26
    // characters, so it fits the buffer.
    std::to_chars_result result{};
    // to_chars ignores the process's locale, which Qt takes from the environment.
    if (!std::isfinite(value) || decimals < 0 || std::fabs(value) >= 1e15f)
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 7);
    else
        result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed,
                               decimals);
    std::string text(buffer, result.ptr);
    // With one decimal, -0.04 prints as "-0.0" and loses its sign. This must come before the
    // separator is swapped, as the test looks for ".".
    if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-')
        text.erase(0, 1);  // no "-0.0"
    for (char& c : text)
        if (c == '.')
            c = decimalSeparator;
    return text;
}

std::string ValueText(const CoreRecords::TVariableInfo& info, float value)
{
    // Bounded by the field, so a format that fills it without a zero is not read past its end.
    const std::string_view format(info.Format, strnlen(info.Format, sizeof info.Format));
    return ValueText(format, info.Kind, value, Locale::DecimalSeparator());
}

}  // namespace TagFormat
