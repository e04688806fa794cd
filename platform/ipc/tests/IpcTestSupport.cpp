#include "platform/ipc/tests/IpcTestSupport.h"

#include "platform/ipc/IpcNames.h"
#include "platform/ipc/Process.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace IpcTestSupport {
namespace {

// Every test process gets names of its own, so parallel runs never share a block.
class TPrefixEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const std::string prefix = "kovtest" + std::to_string(getpid()) + "_";
        setenv("KOV_IPC_PREFIX", prefix.c_str(), 1);
        IpcNames::SetPrefix(prefix);
    }
};

[[maybe_unused]] const auto* gEnvironment = ::testing::AddGlobalTestEnvironment(new TPrefixEnvironment);

}  // namespace

std::string HelperPath()
{
    return Process::ProgramFolder() + "platform_ipc_helper";
}

TTempDir::TTempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kovipcXXXXXX").string();
    if (mkdtemp(pattern.data()))
        Folder = pattern;
}

TTempDir::~TTempDir()
{
    if (!Folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
}

}  // namespace IpcTestSupport
