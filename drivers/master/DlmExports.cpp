// The fifteen DLM exports of the Veltmark driver module. Each forwards to the module's one
// instance, which is made when the library is loaded. No exception reaches the host: an
// export whose work throws answers -1 (no driver object), the yes/no exports 0.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/HostRecords.h"
#include "drivers/master/VeltmarkDrv.h"
#include "kit/base/ExportGuard.h"
#include "platform/text/Cp1251.h"

#define DLM_EXPORT extern "C" KOV_EXPORT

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
    return ExportGuard::Guarded<int32_t>(VeltmarkDrv::NoDriver, [&] { return Module().GetDeviceInfo(info); });
}

DLM_EXPORT int32_t DLMInitDeviceDrv(HostRecords::TDlmInitInfo info)
{
    return ExportGuard::Guarded<int32_t>(VeltmarkDrv::NoDriver, [&] { return Module().Init(info); });
}

DLM_EXPORT int32_t DLMDoneDeviceDrv()
{
    return ExportGuard::Guarded<int32_t>(VeltmarkDrv::NoDriver, [&] { return Module().Done(); });
}

DLM_EXPORT int32_t DLMRunDeviceDrv()
{
    return ExportGuard::Guarded<int32_t>(VeltmarkDrv::NoDriver, [&] { return Module().Run(); });
}

DLM_EXPORT int32_t DLMStopDeviceDrv()
{
    return ExportGuard::Guarded<int32_t>(VeltmarkDrv::NoDriver, [&] { return Module().Stop(); });
}

DLM_EXPORT int32_t DLMWriteDataDrv(HostRecords::TTagValueBlock* block, int32_t count)
{
    return ExportGuard::Guarded<int32_t>(VeltmarkDrv::NoDriver, [&] { return Module().WriteData(block, count); });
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
    return ExportGuard::Guarded<int32_t>(0, [&] { return Module().Setup(owner) ? 1 : 0; });
}

DLM_EXPORT int32_t DLMShowState(uint32_t owner)
{
    return ExportGuard::Guarded<int32_t>(VeltmarkDrv::NoDriver, [&] { return Module().ShowState(owner); });
}

DLM_EXPORT void DLMAbout(uint32_t owner)
{
    ExportGuard::GuardedVoid([&] { Module().About(owner); });
}

DLM_EXPORT void DLMShowLogList(uint32_t owner)
{
    ExportGuard::GuardedVoid([&] { Module().ShowLog(owner); });
}

// The host names the reason of a refused write beside its code, in the console and in its
// line protocol alike: the texts of the codes the exports answer are given out.
DLM_EXPORT int32_t DLMGetErrorStr(int32_t code, char* text, int32_t size)
{
    const std::string utf8 = VeltmarkDrv::ResultText(code);
    if (utf8.empty() || !text || size <= 0)
        return 0;
    const std::string message = Cp1251::FromUtf8(utf8);
    if (message.size() >= static_cast<size_t>(size))
        return 0;
    std::memcpy(text, message.c_str(), message.size() + 1);
    return 1;
}

DLM_EXPORT int32_t DLMInstallDriver(uint32_t owner, const char* source, const char* target)
{
    return ExportGuard::Guarded<int32_t>(0, [&] { return Module().Install(owner, source, target) ? 1 : 0; });
}

DLM_EXPORT int32_t DLMRemoveDriver(uint32_t owner, const char* folder)
{
    return ExportGuard::Guarded<int32_t>(0, [&] { return Module().Remove(owner, folder) ? 1 : 0; });
}
