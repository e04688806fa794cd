#pragma once
// The one guard around every exported function of every module: an exception never
// reaches the host. The caller names what its export answers when the work failed (each
// module documents that code: -1, 0, False, ...); anything thrown becomes that answer,
// and the journal gets one item naming the module, the export and what was thrown.
//
// Usage:
//   KOV_EXPORT int32_t DLMInitDeviceDrv(TDlmInitInfo info)
//   {
//       return ExportGuard::Guarded(kInitFailed, [&] { return Driver().Init(info); });
//   }
#include <dlfcn.h>

#include <cstring>
#include <exception>
#include <string>
#include <type_traits>
#include <utility>

#include "core/CoreRecords.h"  // KOV_EXPORT, the one export macro of every module
#include "core/LLApi.h"
#include "platform/text/FixedText.h"

namespace ExportGuard {

namespace Detail {

// Lives in each module that includes this header (symbols are hidden per module), so its
// address tells which library the guard runs in.
inline void ModuleAnchor() {}

// The module's file name without folder and extension ("Veltmark"), cut to the journal's
// source field.
inline std::string ModuleName()
{
    Dl_info info{};
    std::string name = "KOVMODULE";
    if (dladdr(reinterpret_cast<void*>(&ModuleAnchor), &info) && info.dli_fname) {
        name = info.dli_fname;
        if (const size_t slash = name.rfind('/'); slash != std::string::npos)
            name.erase(0, slash + 1);
        if (const size_t dot = name.find('.'); dot != std::string::npos && dot > 0)
            name.erase(dot);
    }
    return name.substr(0, sizeof(CoreRecords::TLogItem::Source) - 1);
}

// The export's own name from what the compiler names the calling function ("DLMInitDeviceDrv",
// or a whole signature "int32_t DLMInitDeviceDrv(TDlmInitInfo)").
inline std::string ExportName(const char* signature)
{
    std::string text = signature ? signature : "";
    if (const size_t open = text.find('('); open != std::string::npos)
        text.erase(open);
    if (const size_t blank = text.find_last_of(" *&:"); blank != std::string::npos)
        text.erase(0, blank + 1);
    return text;
}

// One journal item for an exception an export caught; never throws.
inline void Journal(const char* where, const char* what) noexcept
{
    try {
        CoreRecords::TLogItem item;
        std::memset(&item, 0, sizeof item);
        FixedText::WriteZ(item.Source, ModuleName());
        // The field cuts a longer text: what it keeps is still worth having.
        FixedText::WriteZ(item.Text, ExportName(where) + ": " + (what ? what : "unknown exception"));
        item.Code = -1;
        LLAddLogItem(-1, item);
    } catch (...) {
    }
}

}  // namespace Detail

// Runs work and answers its result, or onFailure when it throws.
template <class TResult, class TWork>
TResult Guarded(TResult onFailure, TWork&& work, const char* where = __builtin_FUNCTION()) noexcept
{
    try {
        return std::forward<TWork>(work)();
    } catch (const std::exception& error) {
        Detail::Journal(where, error.what());
    } catch (...) {
        Detail::Journal(where, nullptr);
    }
    return onFailure;
}

// For exports without a result: an exception ends the work, nothing more.
template <class TWork>
void GuardedVoid(TWork&& work, const char* where = __builtin_FUNCTION()) noexcept
{
    try {
        std::forward<TWork>(work)();
    } catch (const std::exception& error) {
        Detail::Journal(where, error.what());
    } catch (...) {
        Detail::Journal(where, nullptr);
    }
}

}  // namespace ExportGuard
