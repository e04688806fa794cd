#pragma once
// The values one poll or command decodes, in arrival order, before they are written into
// the tag records. Part of the driver framework (namespace DrvShared). A list belongs to one
// polling thread.
#include <cstdint>
#include <string>

#include "foundation/TArray.h"

namespace DrvShared {

struct TReceivedValue {
    std::string Prefix;
    int32_t DeviceAddress = -1;
    int32_t TagAddress = -1;
    std::string StrAddress;
    float Value = 0;
    // A value the host wrote (a command's value, or the value before a failed write):
    // already in the host's units, so it bypasses the divider and the inversion.
    bool HostUnits = false;
};

class TReceiveVariables : public TArray::TBaseArray {
public:
    TReceiveVariables() = default;
    ~TReceiveVariables() override;
    void FreeItem(void* item) override;

    TReceivedValue* Item(int32_t index) const { return static_cast<TReceivedValue*>(GetItem(index)); }
    bool AddValue(const std::string& prefix, int32_t deviceAddress, float value, const std::string& strAddress,
                  int32_t tagAddress, bool hostUnits = false);
    // Drops entries from the front until at most n remain; true when none had to go.
    bool TrimTo(int32_t n);
};

}  // namespace DrvShared
