/*
 * A growing list of decoded values that owns its entries and can shed its oldest ones.
 */
#include "drivers/engine/DrvValues.h"

#include "drivers/engine/DrvSettingsText.h"

namespace DrvShared {

using DrvSettingsText::Short255;

// ---------------------------------------------------------------------------------------
// Received values

TReceiveVariables::~TReceiveVariables()
{
    // Freed here because the base destructor can no longer reach this class's FreeItem.
    FreeAll();
}

void TReceiveVariables::FreeItem(void* item)
{
    delete static_cast<TReceivedValue*>(item);
}

bool TReceiveVariables::AddValue(const std::string& prefix, int32_t deviceAddress, float value,
                                 const std::string& strAddress, int32_t tagAddress, bool hostUnits)
{
    try {
        // Running out of memory becomes a false answer, not an exception in the polling code.
        Add(new TReceivedValue{Short255(prefix), deviceAddress, tagAddress, Short255(strAddress), value, hostUnits});
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool TReceiveVariables::TrimTo(int32_t n)
{
    const bool none = Count <= n;
    // With five values and n = 3 the two oldest go; the second test ends the loop for a negative
    // n.
    while (Count > n && Count > 0)
        FreeAt(0);
    return none;
}

}  // namespace DrvShared
