#pragma once
// The CRC-16 that the link puts inside its read and status requests to the agent.
#include <cstdint>

namespace CrcTools {

// CRC-16/MODBUS (start 0xFFFF, reflected polynomial 0xA001) of length bytes, returned
// with its two bytes exchanged: written high byte first, the CRC's low byte leads on the
// wire as serial Modbus orders it. "123456789" has the CRC 0x4B37 and gives 0x374B.
uint16_t Crc16Modbus(const uint8_t* bytes, uint16_t length);

}  // namespace CrcTools
