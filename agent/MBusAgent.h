#pragma once
// Pelistor's exports: the host loads the library and drives it through them.
//   OUTGetAgentInfo, OUTInitAgent ... OUTRunAgent ... OUTStopAgent, OUTDoneAgent
// Initialisation loads "Pelistor.ini", the register map and "Pelistor.edd", maps the
// kernel block, creates the value buffer and the agent thread and starts listening;
// requests are answered in the host's GUI thread from then on, and values flow to the
// host window once the agent runs. Every export is called in the host's GUI thread.
#include <cstdint>

#include "core/CoreRecords.h"
#include "core/HostRecords.h"

extern "C" {

KOV_EXPORT int32_t OUTGetAgentInfo(HostRecords::TAgentInfo* info);
// 0; -3 already initialised; -1 on a failure that escapes the initialisation.
KOV_EXPORT int32_t OUTInitAgent(HostRecords::TDlmInitInfo info);
KOV_EXPORT int32_t OUTDoneAgent();
KOV_EXPORT int32_t OUTRunAgent();
KOV_EXPORT int32_t OUTStopAgent();
KOV_EXPORT int32_t OUTAgentTimer(int32_t value);
KOV_EXPORT int32_t OUTAgentWriteData(void* data, int32_t count);
// -5 for a nil buffer or a size of 0; else the buffer is zero-filled.
KOV_EXPORT int32_t OUTAgentReadData(void* buffer, int32_t size);
KOV_EXPORT int32_t OUTAgentSetup(uint32_t ownerWindow);
KOV_EXPORT int32_t OUTAgentShowState(uint32_t ownerWindow);
KOV_EXPORT int32_t OUTAgentShowLogs(int32_t value);
KOV_EXPORT int32_t OUTAboutAgent(uint32_t ownerWindow);
// The text of the code cut to size characters and a terminating zero (size + 1 bytes,
// code page 1251); -4 while the agent has no error object.
KOV_EXPORT int32_t OUTGetAgentErrorDescription(int32_t code, char* text, int32_t size);
// Copies "Pelistor.rtf", "Pelistor.cnf" (as "Pelistor.ini") and "Pelistor.edd" from the
// source folder to the target folder (zero-terminated, code page 1251); 1, or 0 when a
// copy failed.
KOV_EXPORT int32_t OUTInstallDriver(uint32_t ownerWindow, const char* sourceFolder, const char* targetFolder);
// Deletes the agent's files in the folder; 1.
KOV_EXPORT int32_t OUTRemoveDriver(uint32_t ownerWindow, const char* folder);
}
