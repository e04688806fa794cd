#pragma once
// A tag's value as the operator reads it on the values page: the core's tag format
// (core/TagFormat: the decimals of the tag's format, whole numbers for discrete and
// logical tags, up to 7 significant digits without a format), the project's decimal
// separator and the tag's units.
#include <string>

#include "core/CoreRecords.h"
#include "core/Project.h"

namespace ValueFormat {

// Decimals the format asks for; -1 for the general form.
int DecimalsOf(const std::string& format);

// The value without units.
std::string ValueText(const Project::TTag& tag, float value, char decimalSeparator);
// The value followed by the tag's units, when it has any.
std::string WithUnits(const Project::TTag& tag, float value, char decimalSeparator);

// A time stamp as "dd.mm.yyyy hh:nn:ss.zzz"; empty for a stamp that holds no time.
std::string StampText(const CoreRecords::TTimeStamp& stamp);

}  // namespace ValueFormat
