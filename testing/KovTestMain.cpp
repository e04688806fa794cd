// The main of every test program: the tests run inside a Qt application on the
// offscreen platform, under machine-wide names of this process alone (inherited by the
// helper processes a test starts), and what those names left in /dev/shm is removed at
// the end.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <QApplication>
#include <string>

#include "platform/ipc/IpcNames.h"
#include "testing/ShmNames.h"

namespace {

std::string ProgramName(const char* argv0)
{
    const std::string path = argv0 ? argv0 : "test";
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string prefix = "kovtest_" + ProgramName(argv[0]) + "_" + std::to_string(getpid()) + "_";
    setenv("KOV_IPC_PREFIX", prefix.c_str(), 1);
    IpcNames::SetPrefix(prefix);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    ShmNames::RemoveWithPrefix(prefix);
    return result;
}
