// A module that exports one entry point of its kind and one stray function: the export
// check must name the stray one.
#include <cstdint>

#include "core/CoreRecords.h"

extern "C" {
KOV_EXPORT int32_t EXTFreeLibrary()
{
    return 0;
}
KOV_EXPORT int32_t EXTStray()
{
    return 1;
}
}
