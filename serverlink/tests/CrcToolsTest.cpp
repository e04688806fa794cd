#include "serverlink/CrcTools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TCrcCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    uint16_t Returned;  // the CRC with its bytes exchanged
};

// The CRCs were worked out by hand with the shift-and-XOR rule, or are the catalogue's
// check value for "123456789" (0x4B37).
const TCrcCase kCases[] = {
    {"empty", {}, 0xFFFF},
    {"check string", {'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0x374B},
    {"read 10 registers of unit 1", {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}, 0xC5CD},
    {"one zero byte", {0x00}, 0xBF40},                                     // CRC 0x40BF
    {"one 0x01 byte", {0x01}, 0x7E80},                                     // CRC 0x807E
    {"one 0xFF byte", {0xFF}, 0xFF00},                                     // CRC 0x00FF
    {"status request of unit 1", {0x01, 0x2B, 0x0E, 0x04, 0x80}, 0x7287},  // CRC 0x8772
};

TEST(CrcTools, Crc16ModbusVectors)
{
    for (const TCrcCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(CrcTools::Crc16Modbus(c.Bytes.data(), static_cast<uint16_t>(c.Bytes.size())), c.Returned);
    }
}

TEST(CrcTools, WrittenHighByteFirstPutsTheCrcLowByteFirstOnTheWire)
{
    const uint8_t request[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A};
    const uint16_t crc = CrcTools::Crc16Modbus(request, sizeof request);
    const uint8_t wire[2] = {static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc & 0xFF)};
    EXPECT_EQ(wire[0], 0xC5);
    EXPECT_EQ(wire[1], 0xCD);
}

TEST(CrcTools, LengthLimitsTheBytesRead)
{
    const uint8_t bytes[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0xAA, 0x55};
    EXPECT_EQ(CrcTools::Crc16Modbus(bytes, 9), 0x374B);
    EXPECT_EQ(CrcTools::Crc16Modbus(bytes, 0), 0xFFFF);
}

}  // namespace
