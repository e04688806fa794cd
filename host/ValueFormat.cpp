#include "host/ValueFormat.h"

#include <charconv>
#include <cmath>

#include "host/HostApp.h"
#include "platform/format/DateTime.h"

namespace ValueFormat {

namespace {
constexpr int kMaxDecimals = 9;
}  // namespace

int DecimalsOf(const std::string& format)
{
    if (format.empty())
        return -1;
    if (format.find_first_not_of("0123456789") == std::string::npos) {
        int n = 0;
        std::from_chars(format.data(), format.data() + format.size(), n);
        return n > kMaxDecimals ? kMaxDecimals : n;
    }
    if (format.find_first_not_of("0#.,") != std::string::npos)
        return -1;
    const size_t point = format.find_first_of(".,");
    if (point == std::string::npos)
        return 0;
    const int n = static_cast<int>(format.size() - point - 1);
    return n > kMaxDecimals ? kMaxDecimals : n;
}

std::string ValueText(const Project::TTag& tag, float value, char decimalSeparator)
{
    const int decimals = tag.Type == 0 ? DecimalsOf(tag.Format) : 0;
    std::string text;
    if (!std::isfinite(value) || decimals < 0 || std::fabs(value) >= 1e15f) {
        text = HostApp::NumberText(value);
    } else {
        char buffer[64];
        // to_chars ignores the process's locale, which Qt takes from the environment.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                          std::chars_format::fixed, decimals);
        text.assign(buffer, result.ptr);
        if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-')
            text.erase(0, 1);  // no "-0.0"
    }
    for (char& c : text)
        if (c == '.')
            c = decimalSeparator;
    return text;
}

std::string WithUnits(const Project::TTag& tag, float value, char decimalSeparator)
{
    std::string text = ValueText(tag, value, decimalSeparator);
    if (!tag.Units.empty())
        text += " " + tag.Units;
    return text;
}

std::string StampText(const CoreRecords::TTimeStamp& stamp)
{
    if (stamp.Date < 1 || stamp.Time < 0 || stamp.Time >= DateTime::MSecsPerDay)
        return {};
    return DateTime::FormatDateTime("dd.mm.yyyy hh:nn:ss.zzz", DateTime::TimeStampToDateTime({stamp.Time, stamp.Date}));
}

}  // namespace ValueFormat
