#include "platform/ipc/SharedMemory.h"

#include "platform/ipc/Process.h"
#include "platform/ipc/tests/IpcTestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

using SharedMemory::TAccess;
using SharedMemory::TError;
using SharedMemory::TSharedMemory;

namespace {

int PidFdOpen(pid_t pid, unsigned flags)
{
    return static_cast<int>(syscall(SYS_pidfd_open, pid, flags));
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

std::string TextAt(const TSharedMemory& block)
{
    return std::string(static_cast<const char*>(block.Data()));
}

void Put(TSharedMemory& block, const std::string& text)
{
    std::memcpy(block.Data(), text.c_str(), text.size() + 1);
}

// A helper process that created a block and holds it until it is killed.
class THolder {
public:
    ~THolder()
    {
        if (Identity.Pid > 0 && Process::Kill(Identity))
            Process::Reap(Identity.Pid, 10000);
        // Opening a block whose users are all gone clears the name away.
        TSharedMemory sweep;
        sweep.Open(Name, 1);
    }

    // Waits for the helper's report on a fifo, or for its end, at most 10 s.
    std::string Start(const std::string& name, size_t size, const std::string& text)
    {
        Name = name;
        const std::string fifo = Folder.Path() + "/ready";
        if (mkfifo(fifo.c_str(), 0600) != 0)
            return "no fifo";
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (!Process::Start(IpcTestSupport::HelperPath(), {"hold", name, std::to_string(size), text, fifo}, "",
                            Identity)) {
            close(reader);
            return "not started";
        }
        const int ended = PidFdOpen(Identity.Pid, 0);
        pollfd watched[2] = {{reader, POLLIN, 0}, {ended, POLLIN, 0}};
        std::string report = "no report";
        if (poll(watched, 2, 10000) > 0 && (watched[0].revents & POLLIN)) {
            char buffer[32] = {};
            if (read(reader, buffer, sizeof buffer - 1) > 0)
                report = buffer;
        }
        close(ended);
        close(reader);
        return report;
    }

    ProcessId::TProcessIdentity Identity{0, 0};

private:
    IpcTestSupport::TTempDir Folder;
    std::string Name;
};

}  // namespace

TEST(SharedMemory, UsersShareBytesAndTheLastOneRemovesTheBlock)
{
    const std::string path = TSharedMemory::PathOf("Veltmark.dat");
    TSharedMemory creator;
    ASSERT_TRUE(creator.Create("Veltmark.dat", 481109)) << SharedMemory::ErrorText(creator.LastError());
    EXPECT_FALSE(creator.AlreadyExisted());
    EXPECT_EQ(creator.Size(), 481109u);
    EXPECT_TRUE(Exists(path));
    // A new block reads as zeros all through.
    const auto* bytes = static_cast<const unsigned char*>(creator.Data());
    EXPECT_EQ(std::count(bytes, bytes + creator.Size(), 0), 481109);
    Put(creator, "Kovaltrima");

    TSharedMemory second;
    ASSERT_TRUE(second.Create("Veltmark.dat", 1000));
    EXPECT_TRUE(second.AlreadyExisted());
    EXPECT_EQ(second.Size(), 481109u);
    TSharedMemory reader;
    ASSERT_TRUE(reader.Open("Veltmark.dat", 481109, TAccess::ReadOnly));
    EXPECT_EQ(TextAt(reader), "Kovaltrima");
    Put(second, "written by the second user");
    EXPECT_EQ(TextAt(reader), "written by the second user");

    // The creator leaving first does not take the block away from the others.
    creator.Close();
    EXPECT_TRUE(Exists(path));
    TSharedMemory late;
    ASSERT_TRUE(late.Open("Veltmark.dat", 16));
    EXPECT_EQ(TextAt(late), "written by the second user");
    late.Close();
    second.Close();
    EXPECT_TRUE(Exists(path));
    reader.Close();
    EXPECT_FALSE(Exists(path));

    TSharedMemory gone;
    EXPECT_FALSE(gone.Open("Veltmark.dat", 1));
    EXPECT_EQ(gone.LastError(), TError::NotFound);
}

TEST(SharedMemory, ExclusiveCreationFailsOnlyWhileALiveUserHoldsTheName)
{
    TSharedMemory owner;
    ASSERT_TRUE(owner.CreateExclusive("Exclusive.dat", 4096));
    TSharedMemory rival;
    EXPECT_FALSE(rival.CreateExclusive("Exclusive.dat", 4096));
    EXPECT_EQ(rival.LastError(), TError::AlreadyExists);
    EXPECT_FALSE(rival.IsOpen());

    // An opener keeps the block alive after its creator left: still taken.
    TSharedMemory opener;
    ASSERT_TRUE(opener.Open("Exclusive.dat", 4096));
    owner.Close();
    EXPECT_FALSE(rival.CreateExclusive("Exclusive.dat", 4096));
    EXPECT_EQ(rival.LastError(), TError::AlreadyExists);

    opener.Close();
    ASSERT_TRUE(rival.CreateExclusive("Exclusive.dat", 4096));
    EXPECT_FALSE(rival.AlreadyExisted());
}

TEST(SharedMemory, ExclusiveCreationFailsWhileAnotherProcessHoldsTheBlock)
{
    THolder holder;
    ASSERT_EQ(holder.Start("Held.dat", 8192, "held by the helper"), "ready\n");
    TSharedMemory block;
    EXPECT_FALSE(block.CreateExclusive("Held.dat", 8192));
    EXPECT_EQ(block.LastError(), TError::AlreadyExists);
    ASSERT_TRUE(block.Open("Held.dat", 8192));
    EXPECT_EQ(TextAt(block), "held by the helper");
}

TEST(SharedMemory, BlockLeftByAKilledProcessIsReclaimedByTheNextCreator)
{
    const std::string path = TSharedMemory::PathOf("Killed.dat");
    THolder holder;
    ASSERT_EQ(holder.Start("Killed.dat", 8192, "left behind"), "ready\n");
    ASSERT_TRUE(Process::Kill(holder.Identity));
    const auto status = Process::Reap(holder.Identity.Pid, 10000);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->Signal, SIGKILL);
    EXPECT_TRUE(Exists(path)) << "a killed process cannot clean up after itself";

    TSharedMemory block;
    ASSERT_TRUE(block.CreateExclusive("Killed.dat", 4096)) << SharedMemory::ErrorText(block.LastError());
    EXPECT_FALSE(block.AlreadyExisted());
    EXPECT_EQ(block.Size(), 4096u);
    EXPECT_EQ(TextAt(block), "") << "the reclaimed name carries a fresh block";
    block.Close();
    EXPECT_FALSE(Exists(path));
}

TEST(SharedMemory, OpeningABlockLeftByAKilledProcessFindsNothing)
{
    const std::string path = TSharedMemory::PathOf("Orphan.dat");
    THolder holder;
    ASSERT_EQ(holder.Start("Orphan.dat", 8192, "orphan"), "ready\n");
    ASSERT_TRUE(Process::Kill(holder.Identity));
    ASSERT_TRUE(Process::Reap(holder.Identity.Pid, 10000).has_value());

    TSharedMemory block;
    EXPECT_FALSE(block.Open("Orphan.dat", 1));
    EXPECT_EQ(block.LastError(), TError::NotFound);
    EXPECT_FALSE(Exists(path));
}

TEST(SharedMemory, ABlockSmallerThanAskedIsNeverMapped)
{
    const std::string path = TSharedMemory::PathOf("Small.dat");
    TSharedMemory owner;
    ASSERT_TRUE(owner.Create("Small.dat", 481109));

    TSharedMemory opener;
    EXPECT_FALSE(opener.Open("Small.dat", 481109 + 777));
    EXPECT_EQ(opener.LastError(), TError::TooSmall);
    EXPECT_FALSE(opener.IsOpen());
    EXPECT_EQ(opener.Data(), nullptr);
    EXPECT_EQ(opener.Size(), 0u);

    TSharedMemory creator;
    EXPECT_FALSE(creator.Create("Small.dat", 481109 + 1));
    EXPECT_EQ(creator.LastError(), TError::TooSmall);

    ASSERT_TRUE(opener.Open("Small.dat", 481109));
    opener.Close();
    // The refused users did not keep the block alive.
    owner.Close();
    EXPECT_FALSE(Exists(path));
}

TEST(SharedMemory, BadNamesAndSizesAreRefused)
{
    struct TRow {
        const char* Case;
        std::string Name;
        size_t Size;
        bool Create;
        TError Expected;
    };
    const TRow rows[] = {
        {"empty name on create", "", 16, true, TError::InvalidArgument},
        {"empty name on open", "", 16, false, TError::InvalidArgument},
        {"zero size on create", "Zero.dat", 0, true, TError::InvalidArgument},
        {"name longer than a file name", std::string(300, 'n'), 16, true, TError::InvalidArgument},
        {"missing block", "Missing.dat", 16, false, TError::NotFound},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Case);
        TSharedMemory block;
        EXPECT_FALSE(row.Create ? block.Create(row.Name, row.Size) : block.Open(row.Name, row.Size));
        EXPECT_EQ(block.LastError(), row.Expected);
        EXPECT_FALSE(block.IsOpen());
    }
}

TEST(SharedMemory, NamesWithSlashesAndBlanksStayInsideTheShmFolder)
{
    TSharedMemory block;
    ASSERT_TRUE(block.Create("../Kovaltrima Kernel", 64));
    EXPECT_EQ(TSharedMemory::PathOf("../Kovaltrima Kernel").rfind('/'), std::string("/dev/shm").size());
    EXPECT_TRUE(Exists(TSharedMemory::PathOf("../Kovaltrima Kernel")));
}

TEST(SharedMemory, ReadOnlyCreationMakesAZeroFilledBlockWhenNoneExists)
{
    TSharedMemory kernel;
    ASSERT_TRUE(kernel.Create("Kovaltrima Kernel", 66264, TAccess::ReadOnly));
    EXPECT_FALSE(kernel.AlreadyExisted());
    EXPECT_EQ(kernel.Size(), 66264u);
    EXPECT_EQ(static_cast<const unsigned char*>(kernel.Data())[1053], 0);

    TSharedMemory writer;
    ASSERT_TRUE(writer.Open("Kovaltrima Kernel", 66264));
    static_cast<unsigned char*>(writer.Data())[1053] = 2;
    EXPECT_EQ(static_cast<const unsigned char*>(kernel.Data())[1053], 2);
}

TEST(SharedMemory, DataIsVisibleBetweenTwoProcesses)
{
    TSharedMemory block;
    ASSERT_TRUE(block.Create("Between.dat", 4096));
    Put(block, "from the test");
    const std::string helper = IpcTestSupport::HelperPath();

    struct TRun {
        std::vector<std::string> Args;
        int Code;
    };
    const TRun runs[] = {
        {{"expect", "Between.dat", "4096", "from the test"}, 0},
        {{"expect", "Between.dat", "4096", "something else"}, 2},
        {{"expect", "Between.dat", "4097", "from the test"}, 1},
        {{"write", "Between.dat", "4096", "from the helper"}, 0},
    };
    for (const TRun& run : runs) {
        SCOPED_TRACE(run.Args[0] + " " + run.Args[3]);
        ProcessId::TProcessIdentity child{};
        ASSERT_TRUE(Process::Start(helper, run.Args, "", child));
        const auto status = Process::Reap(child.Pid, 10000);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(status->Code, run.Code);
    }
    EXPECT_EQ(TextAt(block), "from the helper");
}

TEST(SharedMemory, RacingCreatorsNeverOwnTheNameTogether)
{
    // Several threads keep creating, using and dropping one name exclusively while
    // others open it: two owners at once, or a block that outlives its users, is a fault.
    std::atomic<int> owners{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> created{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                TSharedMemory block;
                if (t % 3 == 2) {
                    if (block.Open("Race.dat", 64)) {
                        EXPECT_EQ(block.Size(), 64u);
                    }
                    continue;
                }
                if (!block.CreateExclusive("Race.dat", 64)) {
                    EXPECT_EQ(block.LastError(), TError::AlreadyExists);
                    continue;
                }
                ++created;
                if (owners.fetch_add(1) != 0)
                    ++overlaps;
                owners.fetch_sub(1);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_GT(created.load(), 0);
    EXPECT_FALSE(Exists(TSharedMemory::PathOf("Race.dat")));
}
