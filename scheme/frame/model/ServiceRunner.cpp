/*
 * Hands the run and setting functions over to the library object, which is built here if nothing
 * used it before.
 */
#include "scheme/frame/model/ServiceRunner.h"

#include "scheme/frame/model/ExtServices.h"

namespace ServiceRunner {

void SetServiceRunner(int32_t index, TServiceRunner runner)
{
    ExtServices::Library().SetRunner(index, std::move(runner.Run), std::move(runner.Setting));
}

void ResetServiceRunners()
{
    ExtServices::Library().ResetRunners();
}

}  // namespace ServiceRunner
