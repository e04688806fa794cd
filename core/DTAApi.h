#pragma once
// Data access: a tag's current value and its time stamp, by external id.
#include <cstdint>

#include "core/CoreRecords.h"

extern "C" {

// Fills the record: the id, the live value at +764 and its time stamp; the reserved bytes
// are left as they were.
// 0 when filled, -1 for an unknown id, -2 for a missing record, -3 without a project.
KOV_EXPORT int32_t DTAGetVariableInfoByID(int32_t id, CoreRecords::TDtaVariableInfo* info);

// The live values of count tags by external id in one call, for a server that answers a
// block of registers at once: values[i], and found[i] 1 (0 for an unknown id, its value
// then 0). 0, -2 for a missing array or a count below 0, -3 without a project.
KOV_EXPORT int32_t DTAGetVariableValues(const int32_t* ids, int32_t count, float* values, uint8_t* found);
}
