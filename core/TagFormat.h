#pragma once
// A tag's value as the operator reads it, wherever it is shown: rounded to the decimals of
// the tag's display format, with the project's decimal separator.
//
// The format field holds the number of decimals, either as a number ("2") or as a
// pattern whose digits after the point count ("0.0", "#0.00"); an empty or other format
// shows the value with up to 7 significant digits (a float holds no more). Discrete and
// logical tags show whole numbers. Pure functions; any thread.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/CoreRecords.h"

namespace TagFormat {

// The most decimals a format can ask for.
constexpr int kMaxDecimals = 9;

// Decimals the format asks for; -1 for the general form.
int DecimalsOf(std::string_view format);
// Decimals a value of the kind shows: the format's for an analog tag, none for discrete
// and logical ones; -1 for the general form.
int ShownDecimals(std::string_view format, uint8_t kind);

// kind: 0 analog, 1 discrete, 2 logical.
std::string ValueText(std::string_view format, uint8_t kind, float value, char decimalSeparator);
// The value of the tag the descriptor describes, with the project's decimal separator.
std::string ValueText(const CoreRecords::TVariableInfo& info, float value);

}  // namespace TagFormat
