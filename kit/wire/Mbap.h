#pragma once
// The MBAP header of Modbus-TCP frames (transaction id, protocol id 0, length of the unit
// id and PDU that follow, unit id), as the agent, the link and the device engine frame
// their requests and answers with it. The length frames the message and is checked before
// anything behind it is read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/wire/ByteOrder.h"

namespace Mbap {

constexpr size_t kHeadSize = 6;     // transaction id, protocol id, length
constexpr size_t kHeadAndUnit = 7;  // ... and the unit id
// The longest unit id and PDU a Modbus-TCP frame carries (253 bytes of PDU).
constexpr uint16_t kMaxLength = 254;

struct THeader {
    uint16_t Transaction = 0;
    uint16_t Protocol = 0;
    uint16_t Length = 0;  // unit id and PDU
};

// The header of the first kHeadSize bytes; false when fewer are there.
inline bool ReadHeader(std::string_view bytes, THeader& header)
{
    if (bytes.size() < kHeadSize)
        return false;
    header.Transaction = ByteOrder::WordBE(bytes, 0);
    header.Protocol = ByteOrder::WordBE(bytes, 2);
    header.Length = ByteOrder::WordBE(bytes, 4);
    return true;
}

// A header that can start a Modbus-TCP frame: protocol 0 and a length that holds the unit
// id and at least a function code, and no more than a frame carries.
inline bool HeaderValid(const THeader& header)
{
    return header.Protocol == 0 && header.Length >= 2 && header.Length <= kMaxLength;
}

// The size of the whole frame that header announces.
inline size_t FrameSize(const THeader& header)
{
    return kHeadSize + header.Length;
}

}  // namespace Mbap
