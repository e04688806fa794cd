#include "scheme/frame/ServiceRunner.h"

#include "scheme/frame/ExtServices.h"

namespace ServiceRunner {

namespace {

TServiceRunner gRunners[ExtServices::kServiceCount];

bool Valid(int32_t index)
{
    return index >= 0 && index < ExtServices::kServiceCount;
}

}  // namespace

void SetServiceRunner(int32_t index, TServiceRunner runner)
{
    if (Valid(index))
        gRunners[index] = std::move(runner);
}

void ResetServiceRunners()
{
    for (TServiceRunner& r : gRunners)
        r = TServiceRunner{};
}

int32_t RunService(int32_t index, uint32_t owner, const std::string& params)
{
    if (!Valid(index))
        return ExtServices::kBadParams;
    if (!gRunners[index].Run)
        return ExtServices::kCancelled;
    return gRunners[index].Run(owner, params);
}

int32_t ServiceSetting(int32_t index, uint32_t owner, std::string& params)
{
    if (!Valid(index))
        return ExtServices::kBadParams;
    if (!gRunners[index].Setting)
        return ExtServices::kCancelled;
    return gRunners[index].Setting(owner, params);
}

}  // namespace ServiceRunner
