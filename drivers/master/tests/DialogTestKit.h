#pragma once
// The Modbus driver of the dialog tests, with its built-in device description.
#include "drivers/engine/Modbus_Protocol.h"

namespace VeltDialogTest {

// The Modbus driver with its built-in description loaded (device types for RequestType).
class TTestDriver : public Modbus_Protocol::TModbustcp_Driver {
public:
    TTestDriver() { LoadSpecificData(true, "/nonexistent/Veltmark.cfg"); }
    ~TTestDriver() override { FreeSpecificData(); }
};

}  // namespace VeltDialogTest
