#pragma once
// Where the library's two services are carried out: 0 the scheme window, 1 the screen
// copy. The library's exports make their checks and then call the functions put in place
// here; the service windows put theirs in place when the module's entry registers its
// parts. Until then a service answers the cancel code (-5).
#include <cstdint>
#include <functional>
#include <string>

namespace ServiceRunner {

// owner: the host's window handle; params: the service's parameter text (UTF-8).
// Run answers 0 or a result code of the library.
using TRunFunction = std::function<int32_t(uint32_t owner, const std::string& params)>;
// Shows the service's setup dialog: 0 with params replaced by the new text on OK, -5
// (params untouched) on Cancel.
using TSettingFunction = std::function<int32_t(uint32_t owner, std::string& params)>;

struct TServiceRunner {
    TRunFunction Run;
    TSettingFunction Setting;
};

// index 0 or 1; an empty function keeps the cancel answer.
void SetServiceRunner(int32_t index, TServiceRunner runner);
// Back to the cancel answers (tests).
void ResetServiceRunners();

}  // namespace ServiceRunner
