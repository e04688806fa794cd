/*
 * Formats element values as fixed-point text, with one clamping and rounding path shared by both
 * functions.
 */
#include "scheme/frame/model/ElementNumbers.h"

#include <algorithm>

#include "platform/format/NumFmt.h"

namespace ElementNumbers {

std::string NumberText(double value, int32_t precision, int32_t decimals)
{
    const int p = std::clamp<int32_t>(precision, 1, 18);
    const int d = std::clamp<int32_t>(decimals, 0, 18);
    return NumFmt::FloatToStrF(value, NumFmt::TFloatFormat::Fixed, p, d);
}

std::string ValueText(double value, int32_t precision, int32_t decimals)
{
    std::string text = NumberText(value, precision, decimals);
    // Only the separator can be a comma here, so 3,50 becomes 3.50 and other text passes
    // unchanged.
    std::replace(text.begin(), text.end(), ',', '.');
    return text;
}

}  // namespace ElementNumbers
