#pragma once
// The project manager: the project record of the current project.
#include <cstdint>

#include "core/CoreRecords.h"

extern "C" {

// Fills the record (folder with a trailing '/', project name; code page 1251).
// 0 when filled, -1 without a project, -2 for a missing record.
KOV_EXPORT int32_t PRGGetProjectInfo(CoreRecords::TProjectInfo* info);
}
