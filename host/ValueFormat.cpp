#include "host/ValueFormat.h"

#include "core/TagFormat.h"
#include "platform/format/DateTime.h"

namespace ValueFormat {

int DecimalsOf(const std::string& format)
{
    return TagFormat::DecimalsOf(format);
}

std::string ValueText(const Project::TTag& tag, float value, char decimalSeparator)
{
    return TagFormat::ValueText(tag.Format, tag.Type, value, decimalSeparator);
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
