#pragma once
// Numbers as the elements show them: fixed-point with at most precision significant
// digits and exactly decimals digits after the separator (scientific when the integer part
// has more digits than the precision). Precision is held to 1..18 and decimals to 0..18.
#include <cstdint>
#include <string>

namespace ElementNumbers {

// With the project's decimal separator.
std::string NumberText(double value, int32_t precision, int32_t decimals);
// With a decimal point whatever the project's separator, as the text label and the
// reference panel show it.
std::string ValueText(double value, int32_t precision, int32_t decimals);

}  // namespace ElementNumbers
