#pragma once
// Brisvane.dlm: the driver module that links this station's tags to a remote station's
// data agent. The host drives it through these fourteen exports: describe, initialise
// (settings, map, value block), run (the poll thread), write, stop, release; plus the
// settings dialog, the terminal window, the about box, error texts and installation.
#include <cstdint>

#include "core/CoreRecords.h"
#include "core/HostRecords.h"

extern "C" {

KOV_EXPORT int32_t DLMGetDeviceInfo(HostRecords::TDlmDeviceInfo* info);
KOV_EXPORT int32_t DLMInitDeviceDrv(HostRecords::TDlmInitInfo info);
KOV_EXPORT int32_t DLMDoneDeviceDrv();
KOV_EXPORT int32_t DLMRunDeviceDrv();
KOV_EXPORT int32_t DLMStopDeviceDrv();
KOV_EXPORT int32_t DLMWriteDataDrv(HostRecords::TTagValueBlock* block, int32_t count);
// Values reach the host by window message only: always -14.
KOV_EXPORT int32_t DLMReadDataDrv(void* buffer, int32_t size);
// 1 when the settings dialog was confirmed, 0 when cancelled or not shown.
KOV_EXPORT int32_t DLMSetupDeviceDrv(uint32_t ownerWindow);
KOV_EXPORT int32_t DLMShowState(uint32_t ownerWindow);
KOV_EXPORT void DLMAbout(uint32_t ownerWindow);
KOV_EXPORT void DLMShowLogList(int32_t value);
// 1 and the text (code page 1251, zero-terminated) when it fits in size bytes with its
// zero; else 0 and nothing copied.
KOV_EXPORT int32_t DLMGetErrorStr(int32_t code, char* text, int32_t size);
KOV_EXPORT int32_t DLMInstallDriver(uint32_t ownerWindow, const char* sourceFolder, const char* targetFolder);
KOV_EXPORT int32_t DLMRemoveDriver(uint32_t ownerWindow, const char* folder);
}
