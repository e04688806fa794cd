// Runs the tests of the agent's state window, tag selector and extended-data editor
// inside a Qt application on the offscreen platform, under a name prefix of this
// process alone, and removes what the prefix left in /dev/shm.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <string>

#include "platform/ipc/IpcNames.h"

int main(int argc, char** argv)
{
    const std::string prefix = "kovtest_agentdlg_" + std::to_string(getpid()) + "_";
    setenv("KOV_IPC_PREFIX", prefix.c_str(), 1);
    IpcNames::SetPrefix(prefix);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (DIR* dir = opendir("/dev/shm")) {
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name.compare(0, prefix.size(), prefix) == 0)
                unlink(("/dev/shm/" + name).c_str());
        }
        closedir(dir);
    }
    return result;
}
