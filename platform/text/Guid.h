#pragma once
// The 16-byte identifier of libraries, services, drivers and agents, and its braced text
// form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}". In the 16 bytes the first three groups
// are little-endian numbers and the last eight bytes stand in text order.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Guid {

#pragma pack(push, 1)
struct TGuid {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];

    bool operator==(const TGuid&) const = default;
};
#pragma pack(pop)
static_assert(sizeof(TGuid) == 16);
static_assert(offsetof(TGuid, Data1) == 0);
static_assert(offsetof(TGuid, Data2) == 4);
static_assert(offsetof(TGuid, Data3) == 6);
static_assert(offsetof(TGuid, Data4) == 8);

// Upper-case hex digits in braces, 38 characters.
std::string ToString(const TGuid& g);

// Exactly the braced form; hex digits of either case. Anything else (no braces, blanks,
// missing or extra digits, misplaced dashes) gives std::nullopt.
std::optional<TGuid> FromString(std::string_view text);

// The 16 bytes as they lie in a record or on the wire, independent of the host's byte order.
void ToBytes(const TGuid& g, uint8_t (&bytes)[16]);
TGuid FromBytes(const uint8_t* bytes);

}  // namespace Guid
