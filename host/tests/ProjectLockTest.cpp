// The project folder's lock where the user cannot write the folder: an existing lock file
// still keeps a second host out, read-only; without one the host runs unlocked and says
// why. Each look runs in a child process of an unprivileged user (root writes anywhere).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/ProjectLock.h"
#include "testing/TempDir.h"

namespace {

using ProjectLock::TOutcome;

constexpr uid_t kNobody = 65534;

// What a look at folder's lock gives in a process that cannot write folder, as its exit
// code: the outcome, plus 10 when the holder named is expectedHolder, plus 20 when a
// reason is given.
int LookAsAnotherUser(const std::string& folder, pid_t expectedHolder)
{
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(99);
        ProjectLock::TProjectLock lock;
        const TOutcome outcome = lock.Take(folder);
        const int code =
            static_cast<int>(outcome) + (lock.Holder() == expectedHolder ? 10 : 0) + (lock.Reason().empty() ? 0 : 20);
        lock.Release();
        _exit(code);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(ProjectLock, AFolderTheUserCannotWriteIsLockedThroughAnExistingLockFileOrRunsUnlocked)
{
    TempDir::TTempDir dir;
    const std::string folder = dir.Path("project");
    std::filesystem::create_directory(folder);
    // Readable and enterable by all, writable by nobody but its owner (this user).
    ASSERT_EQ(chmod(dir.Path("").c_str(), 0755), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);

    EXPECT_EQ(LookAsAnotherUser(folder, 0), static_cast<int>(TOutcome::Unlocked) + 10 + 20) << "without a lock file";
    EXPECT_FALSE(std::filesystem::exists(folder + "/.kovhost.lock"));

    // The file an earlier run left, readable by all.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    {
        ProjectLock::TProjectLock owner;
        ASSERT_EQ(owner.Take(folder), TOutcome::Locked);
        ASSERT_EQ(chmod((folder + "/.kovhost.lock").c_str(), 0644), 0);
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
        EXPECT_EQ(LookAsAnotherUser(folder, getpid()), static_cast<int>(TOutcome::InUse) + 10 + 20)
            << "while this process holds it";
        std::ifstream in(folder + "/.kovhost.lock");
        std::string text;
        std::getline(in, text);
        EXPECT_EQ(text, std::to_string(getpid()));
    }
    EXPECT_EQ(LookAsAnotherUser(folder, 0), static_cast<int>(TOutcome::Locked) + 10) << "once it is free";
    EXPECT_EQ(std::filesystem::file_size(folder + "/.kovhost.lock"), 0u) << "a lock given back names nobody";
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
}

}  // namespace
