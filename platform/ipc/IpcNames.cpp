#include "platform/ipc/IpcNames.h"

#include <cstdlib>
#include <mutex>

namespace IpcNames {
namespace {
std::mutex gLock;
std::string& Current()
{
    static std::string prefix = [] {
        const char* env = std::getenv("KOV_IPC_PREFIX");
        return std::string(env && *env ? env : "kov_");
    }();
    return prefix;
}
}  // namespace

std::string Prefix()
{
    std::lock_guard lock(gLock);
    return Current();
}

void SetPrefix(std::string_view prefix)
{
    std::lock_guard lock(gLock);
    Current() = std::string(prefix);
}

std::string Qualified(std::string_view name)
{
    std::string result = Prefix();
    for (char c : name)
        result += (c == '/' || c == '\\' || c == ' ' || static_cast<unsigned char>(c) < 32) ? '_' : c;
    return result;
}

}  // namespace IpcNames
