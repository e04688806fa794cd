#pragma once
// A tag's value as the operator reads it: rounded to the decimals of the tag's format,
// with the project's decimal separator and the tag's units.
//
// The format field holds the number of decimals, either as a number ("2") or as a
// pattern whose digits after the point count ("0.0", "#0.00"); an empty or other format
// shows the value with up to 7 significant digits. Discrete and logical tags show whole
// numbers.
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
