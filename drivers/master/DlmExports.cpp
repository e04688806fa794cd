// The fifteen DLM exports of the Veltmark driver module. Each forwards to the module's one
// instance, which is made when the library is loaded.
#include <cstdint>
#include <memory>

#include "core/HostRecords.h"
#include "drivers/master/VeltmarkDrv.h"

#define DLM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

VeltmarkDrv::TDriverModule& Module()
{
    static VeltmarkDrv::TDriverModule module;
    return module;
}

// Made at load time, as the driver object is.
[[maybe_unused]] const bool gLoaded = (Module(), true);

}  // namespace

DLM_EXPORT int32_t DLMGetDeviceInfo(HostRecords::TDlmDeviceInfo* info)
{
    return Module().GetDeviceInfo(info);
}

DLM_EXPORT int32_t DLMInitDeviceDrv(HostRecords::TDlmInitInfo info)
{
    return Module().Init(info);
}

DLM_EXPORT int32_t DLMDoneDeviceDrv()
{
    return Module().Done();
}

DLM_EXPORT int32_t DLMRunDeviceDrv()
{
    return Module().Run();
}

DLM_EXPORT int32_t DLMStopDeviceDrv()
{
    return Module().Stop();
}

DLM_EXPORT int32_t DLMWriteDataDrv(HostRecords::TTagValueBlock* block, int32_t count)
{
    return Module().WriteData(block, count);
}

DLM_EXPORT int32_t DLMReadDataDrv(void*, int32_t)
{
    return VeltmarkDrv::NotSupported;
}

DLM_EXPORT int32_t DLMSinhronize(int32_t)
{
    return VeltmarkDrv::NotSupported;
}

DLM_EXPORT int32_t DLMSetupDeviceDrv(uint32_t owner)
{
    return Module().Setup(owner) ? 1 : 0;
}

DLM_EXPORT int32_t DLMShowState(uint32_t owner)
{
    return Module().ShowState(owner);
}

DLM_EXPORT void DLMAbout(uint32_t owner)
{
    Module().About(owner);
}

DLM_EXPORT void DLMShowLogList(uint32_t owner)
{
    Module().ShowLog(owner);
}

DLM_EXPORT int32_t DLMGetErrorStr(int32_t, char*, int32_t)
{
    return 0;
}

DLM_EXPORT int32_t DLMInstallDriver(uint32_t owner, const char* source, const char* target)
{
    return Module().Install(owner, source, target) ? 1 : 0;
}

DLM_EXPORT int32_t DLMRemoveDriver(uint32_t owner, const char* folder)
{
    return Module().Remove(owner, folder) ? 1 : 0;
}
