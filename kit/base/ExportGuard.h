#pragma once
// The one guard around every exported function of every module: an exception never
// reaches the host. The caller names what its export answers when the work failed (each
// module documents that code: -1, 0, False, ...); anything thrown becomes that answer.
//
// Usage:
//   KOV_EXPORT int32_t DLMInitDeviceDrv(TDlmInitInfo info)
//   {
//       return ExportGuard::Guarded(kInitFailed, [&] { return Driver().Init(info); });
//   }
#include <exception>
#include <type_traits>
#include <utility>

#include "core/CoreRecords.h"  // KOV_EXPORT, the one export macro of every module

namespace ExportGuard {

// Runs work and answers its result, or onFailure when it throws.
template <class TResult, class TWork>
TResult Guarded(TResult onFailure, TWork&& work) noexcept
{
    try {
        return std::forward<TWork>(work)();
    } catch (...) {
        return onFailure;
    }
}

// For exports without a result: an exception ends the work, nothing more.
template <class TWork>
void GuardedVoid(TWork&& work) noexcept
{
    try {
        std::forward<TWork>(work)();
    } catch (...) {
    }
}

}  // namespace ExportGuard
