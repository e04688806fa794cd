#pragma once
// The agent's error object: the Russian texts of its codes.
#include "kit/wire/T_Errors.h"

namespace MBus_Err {

// Journal source of the agent's records.
constexpr const char* kSourceName = "AMBUS-TCP";

class TMODBUSErrorClass : public T_Errors::TBasicErrorClass {
public:
    using T_Errors::TBasicErrorClass::TBasicErrorClass;
    std::string GetErrorText(int32_t code, int32_t argument) const override;
};

}  // namespace MBus_Err
