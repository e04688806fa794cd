#include "agent/MapRule.h"

#include <cmath>
#include <cstring>

#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"

namespace MapRule {

uint8_t GetTagDataType(const CoreRecords::TVariableInfo& info)
{
    double v = info.Value;
    double lo = info.Min;
    double hi = info.Max;
    if (info.Divider != 0) {
        v *= info.Divider;
        lo *= info.Divider;
        hi *= info.Divider;
    }
    if (lo >= 0 && hi >= 0 && v >= 0)
        return (std::fabs(lo) > 65535 || std::fabs(hi) > 65535) ? kUInt32 : kUInt16;
    return (std::fabs(lo) > 32767 || std::fabs(hi) > 32767) ? kSInt32 : kSInt16;
}

float GetTagScale(const CoreRecords::TVariableInfo& info)
{
    return info.Divider != 0 ? info.Divider : info.Scale;
}

std::string GetDriverAddress(const CoreRecords::TVariableInfo& info)
{
    return StrUtils::Trim(FixedText::ReadZ(info.Address));
}

std::string GetRoutingPrefix(const std::string& driverAddress)
{
    const size_t colon = driverAddress.find(':');
    return StrUtils::Trim(std::string_view(driverAddress).substr(0, colon));
}

bool Is32Bit(uint8_t dataType)
{
    return dataType == kUInt32 || dataType == kSInt32;
}

int32_t RegisterWidth(uint8_t dataType)
{
    return Is32Bit(dataType) ? 2 : 1;
}

std::string GetTagDataTypeText(uint8_t dataType)
{
    switch (dataType) {
    case kUInt16: return "Unsigned integer 16 bit";
    case kSInt16: return "Signed integer 16 bit";
    case kUInt32: return "Unsigned integer 32 bit";
    case kSInt32: return "Signed integer 32 bit";
    }
    return {};
}

std::string GetDataTypeName(uint8_t dataType)
{
    switch (dataType) {
    case kUInt16: return "UInt16";
    case kSInt16: return "SInt16";
    case kUInt32: return "UInt32";
    case kSInt32: return "SInt32";
    }
    return {};
}

int32_t CompareTagNames(const char* a, const char* b)
{
    if (std::strlen(a) < std::strlen(b))
        return -1;
    const int c = std::strcmp(a, b);  // compares as unsigned char, as the byte order wants
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int32_t TNameOrderedList::Compare(const void* key1, const void* key2) const
{
    return CompareTagNames(static_cast<const char*>(key1), static_cast<const char*>(key2));
}

}  // namespace MapRule
