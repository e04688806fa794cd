// The memory block: layout for zero and many tags, the size check on opening, and every
// section seen from the other side through a second mapping or a second process.
#include "drivers/engine/Intercom.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/ipc/Process.h"
#include "platform/ipc/ProcessId.h"
#include "platform/ipc/SharedMemory.h"
#include "platform/time/Clock.h"
#include "platform/win/Window.h"
#include "testing/TestPaths.h"

using namespace Intercom;

namespace {

// The serial goes up with each call, so two tests that pass the same word still get different
// blocks; the third call with "raw" ends in "_raw_3.dat". Creation is exclusive, so a repeated
// name would make CreateBlock fail.
std::string UniqueName(const char* what)
{
    static std::atomic<int> serial{0};
    return std::string("Veltmark_") + what + "_" + std::to_string(++serial) + ".dat";
}

// An address that doesn't fit the field is cut without notice, so keep test addresses short.
CoreRecords::TVariableInfo Descriptor(int32_t id, const char* address, float initial = 0)
{
    CoreRecords::TVariableInfo info{};
    info.Id = id;
    // strncpy writes no terminator when the source fills the given length. The last byte stays 0
    // only because info was zeroed above and the copy stops one byte short.
    std::strncpy(info.Address, address, sizeof(info.Address) - 1);
    info.Value = initial;
    return info;
}

// A module-side block with n records filled, and the server's view of it.
struct TPair {
    // Members are destroyed in reverse order, so the server's view goes away before the module's
    // block.
    TIntercomInterface Module;
    TIntercomInterface Server;
    std::string Name;

    // gtest's ASSERT macros return from the function and can't be used in a constructor, hence
    // EXPECT. After a failed set-up the test body still runs.
    explicit TPair(int32_t n, const char* what = "pair") : Name(UniqueName(what))
    {
        EXPECT_TRUE(Module.CreateBlock(Name, n)) << Module.LastError();
        for (int32_t i = 0; i < n; ++i)
            EXPECT_TRUE(Module.Tags.Append(Descriptor(100 + i, "MODBUS-TCP: DEVICE=1; ADDRESS=1", float(i))));
        // Opening has to come after the appends: OpenBlock compares the block's size with the
        // number of filled records, so a block still being filled is refused.
        EXPECT_TRUE(Server.OpenBlock(Name)) << Server.LastError();
    }
};

// The two mappings may lie at different addresses, so sections are compared by distance from their
// own base. The section must belong to the block passed in, or the subtraction means nothing.
size_t OffsetIn(const TIntercomInterface& block, const void* section)
{
    return size_t(static_cast<const uint8_t*>(section) - block.Base());
}

}  // namespace

// Offsets of the sections as the layout table gives them: 9905 + 777 N and so on.
TEST(IntercomLayout, SectionOffsetsForZeroAndManyTags)
{
    struct TRow {
        int32_t N;
    };
    // With 0 tags the errors follow the 264-byte tag header directly. Larger counts show that what
    // precedes the records stays put and what follows moves by 777 bytes a tag: for 3 tags the
    // errors start at 9905 + 2331 = 12236.
    for (const TRow row : {TRow{0}, TRow{1}, TRow{3}, TRow{1000}}) {
        SCOPED_TRACE(row.N);
        TPair pair(row.N, "layout");
        const size_t n = size_t(row.N);
        // The server works out the offsets from the count it finds in the block, so both sides
        // must arrive at the same numbers independently.
        for (const TIntercomInterface* side : {&pair.Module, &pair.Server}) {
            EXPECT_EQ(side->Size(), 481109 + 777 * n);
            EXPECT_EQ(OffsetIn(*side, side->Info.Section()), 0u);
            EXPECT_EQ(OffsetIn(*side, side->Server.Section()), 777u);
            EXPECT_EQ(OffsetIn(*side, side->Tags.Head()), 9641u);
            EXPECT_EQ(OffsetIn(*side, side->Errors.Section()), 9905 + 777 * n);
            EXPECT_EQ(OffsetIn(*side, side->Dynamic.Section()), 37393 + 777 * n);
            EXPECT_EQ(OffsetIn(*side, side->Commands.Section()), 301077 + 777 * n);
            EXPECT_EQ(OffsetIn(*side, side->Terminals[0].Section()), 310661 + 777 * n);
            EXPECT_EQ(OffsetIn(*side, side->Terminals[1].Section()), 367477 + 777 * n);
            EXPECT_EQ(OffsetIn(*side, side->Terminals[2].Section()), 424293 + 777 * n);
        }
        EXPECT_EQ(pair.Server.Tags.Count(), row.N);
    }
}

TEST(IntercomLayout, NewBlockIsInitialised)
{
    TPair pair(2, "init");
    const uint8_t* base = pair.Module.Base();
    // A length byte of 10 followed by ten characters, the same length-prefixed form the block uses
    // for its texts.
    const uint8_t signature[11] = {10, 'K', 'o', 'v', 'a', 'l', 't', 'r', 'i', 'm', 'a'};
    const size_t n = 2;
    for (size_t at : {size_t(0), size_t(777), size_t(9641), 37393 + 777 * n, 301077 + 777 * n}) {
        SCOPED_TRACE(at);
        EXPECT_EQ(std::memcmp(base + at, signature, 11), 0);
    }
    int32_t value;
    // Copied with memcpy because sections start at odd offsets: 9641 + 256 = 9897 is not aligned
    // for an int32_t, so a cast pointer must not be read directly.
    std::memcpy(&value, base + 9641 + 256, 4);
    EXPECT_EQ(value, 2);  // filled records
    std::memcpy(&value, base + 9641 + 260, 4);
    EXPECT_EQ(value, -1);
    std::memcpy(&value, base + 301077 + 777 * n + 512, 4);
    EXPECT_EQ(value, -1);  // command batch addresses no device
    // Byte 532 of the command section holds the batch state, the one ChangeState works on.
    EXPECT_EQ(base[301077 + 777 * n + 532], 0);
    for (int t = 0; t < 3; ++t) {
        // Terminal sections are 56816 bytes apart and keep the selected device at +4. With two
        // tags the last one is read at 424293 + 1554 + 4.
        std::memcpy(&value, base + 310661 + 777 * n + 56816 * size_t(t) + 4, 4);
        EXPECT_EQ(value, -1);  // no device selected
    }
    // Appending seeds current and last sent values from the descriptor's value.
    TTagRecord record;
    ASSERT_TRUE(pair.Server.Tags.ReadRecord(1, record));
    EXPECT_EQ(record.Value, 1.0f);
    EXPECT_EQ(record.SentValue, 1.0f);
    EXPECT_EQ(record.Info.Id, 101);
    EXPECT_FALSE(pair.Module.Tags.Append(Descriptor(9, "X:")));  // N are held already
    // Record indexes run from 0 to Count - 1, so with two records index 2 is refused.
    EXPECT_FALSE(pair.Server.Tags.ReadRecord(2, record));
}

// The rule under test is size == 481109 + 777 * count, exact to the byte. A server that accepted
// anything else would place every section after the records at a wrong offset.
TEST(IntercomOpen, RefusesBlocksWhoseSizeDoesNotMatchTheirTagCount)
{
    {
        SCOPED_TRACE("count below the records the block was sized for");
        TIntercomInterface module;
        const std::string name = UniqueName("short");
        ASSERT_TRUE(module.CreateBlock(name, 3));
        // One record is filled, which calls for 481109 + 777 = 481886 bytes, while the block was
        // made for three and has 483440.
        module.Tags.Append(Descriptor(1, "A:"));
        TIntercomInterface server;
        EXPECT_FALSE(server.OpenBlock(name));
        EXPECT_FALSE(server.Opened());
        EXPECT_EQ(server.Errors.Section(), nullptr);
        // After a refused open the section pointers are null, and writers must report failure
        // instead of going through them.
        EXPECT_FALSE(server.Errors.StoreError(-1, "nothing attached"));
        module.Tags.Append(Descriptor(2, "A:"));
        module.Tags.Append(Descriptor(3, "A:"));
        // The same object is used again: a refused open must leave it able to open the block once
        // the count has caught up.
        EXPECT_TRUE(server.OpenBlock(name)) << server.LastError();
    }
    {
        SCOPED_TRACE("raw sizes around the expected one");
        struct TRow {
            size_t Size;
            int32_t Count;
            bool Accepted;
        };
        // The rows sit one byte above and below a match. Count -4 comes with the size four tags
        // would need, so dropping the sign would let it through, and 777 * 2147483647 doesn't fit
        // in 32 bits, so the size must be computed in a wider type.
        for (const TRow row :
             {TRow{481109, 0, true}, TRow{481110, 0, false}, TRow{481109 + 777, 0, false}, TRow{481109 + 777, 1, true},
              TRow{481109 + 776, 1, false}, TRow{481109 + 777 * 4, -4, false}, TRow{481109, 2147483647, false}}) {
            SCOPED_TRACE(std::to_string(row.Size) + " / " + std::to_string(row.Count));
            const std::string name = UniqueName("raw");
            SharedMemory::TSharedMemory raw;
            ASSERT_TRUE(raw.CreateExclusive(name, row.Size));
            // Only the count is written, no signature, and the matching rows are still accepted:
            // opening is decided by size and count.
            std::memcpy(static_cast<uint8_t*>(raw.Data()) + 9641 + 256, &row.Count, 4);
            TIntercomInterface server;
            EXPECT_EQ(server.OpenBlock(name), row.Accepted);
            EXPECT_EQ(server.Commands.Section() != nullptr, row.Accepted);
        }
    }
    {
        SCOPED_TRACE("missing block");
        TIntercomInterface server;
        EXPECT_FALSE(server.OpenBlock(UniqueName("missing")));
        // Getters on an object without a block answer with their "none" values, so callers may ask
        // before a block was opened.
        EXPECT_EQ(server.Commands.DeviceAddress(), -1);
        EXPECT_EQ(server.Terminals[0].SelectedDevice(), -1);
        EXPECT_FALSE(server.IsServerAlive());
    }
}

TEST(IntercomOpen, SecondModuleCannotCreateTheSameBlock)
{
    TIntercomInterface first;
    TIntercomInterface second;
    const std::string name = UniqueName("twice");
    ASSERT_TRUE(first.CreateBlock(name, 0));
    // The first module still holds the block, so the exclusive creation fails and the second
    // object stays closed instead of attaching to it.
    EXPECT_FALSE(second.CreateBlock(name, 0));
    EXPECT_FALSE(second.Opened());
}

TEST(IntercomServer, RegistrationInSlotZero)
{
    TPair pair(0, "slot");
    // A real window is needed, since the liveness check looks at the registered window as well as
    // at the process.
    const Win::HWND window = Win::CreateWindowHandle([](Win::UINT, Win::WPARAM, Win::LPARAM) { return 0; });
    ASSERT_NE(window, 0u);
    EXPECT_FALSE(pair.Module.IsServerAlive());

    pair.Server.Server.SetProcessId(ProcessId::Self().Pid);
    pair.Server.Server.SetWindow(window);
    pair.Server.Server.SetRunFlag(1);
    // Slot 0 starts 256 bytes into the server section: process id at +0, window at +4, run flag at
    // +268.
    const uint8_t* slot = pair.Module.Base() + 777 + 256;
    int32_t pid;
    uint32_t handle;
    std::memcpy(&pid, slot, 4);
    std::memcpy(&handle, slot + 4, 4);
    EXPECT_EQ(pid, ProcessId::Self().Pid);
    EXPECT_EQ(handle, window);
    EXPECT_EQ(slot[268], 1);
    EXPECT_EQ(pair.Module.Server.RunFlag(), 1);
    EXPECT_EQ(pair.Module.Server.SlotWindow(0), window);
    // Slot 32 is past the end and reads as no window instead of touching the bytes behind the
    // slots.
    EXPECT_EQ(pair.Module.Server.SlotWindow(32), 0u);
    EXPECT_TRUE(pair.Module.IsServerAlive());

    // The heartbeat starts at 0, so 65535 steps bring it to its highest value and the next one
    // shows the restart.
    for (int i = 0; i < 65535; ++i)
        pair.Server.Server.AdvanceHeartbeat();
    EXPECT_EQ(pair.Module.Server.Heartbeat(), 65535);
    pair.Server.Server.AdvanceHeartbeat();
    EXPECT_EQ(pair.Module.Server.Heartbeat(), 0);  // 65536 restarts at 0

    // Only the window goes away here while the process id stays valid; below it is the other way
    // round. Either half alone must read as gone.
    Win::DestroyWindowHandle(window);
    EXPECT_FALSE(pair.Module.IsServerAlive());
    pair.Server.Server.SetWindow(Win::CreateWindowHandle([](Win::UINT, Win::WPARAM, Win::LPARAM) { return 0; }));
    pair.Server.Server.SetProcessId(0);
    EXPECT_FALSE(pair.Module.IsServerAlive());
    // This window's handle was kept nowhere but in the slot, so it's read back from there to
    // destroy it.
    Win::DestroyWindowHandle(pair.Server.Server.Window());
}

namespace {

// The child registered as the server with the window reads alive (twice: the second look
// goes through what the first kept) until the child, let go through its gate, has ended;
// it reads gone as a zombie already and still once reaped.
void ExpectServerGoneWhenItEnds(TPair& pair, pid_t child, Win::HWND window, int gate)
{
    pair.Server.Server.SetProcessId(child);
    pair.Server.Server.SetWindow(window);
    EXPECT_TRUE(pair.Module.IsServerAlive());
    EXPECT_TRUE(pair.Module.IsServerAlive());

    // Closing the last write end gives the child end-of-file on its blocked read, and it exits.
    close(gate);
    siginfo_t info{};
    // WNOWAIT waits for the exit but leaves the child unreaped, so its pid still exists during the
    // next check. A plain waitpid here would skip the zombie case.
    waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT);
    EXPECT_FALSE(pair.Module.IsServerAlive());
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(pair.Module.IsServerAlive());
}

}  // namespace

// The server's process is verified once and then followed by its descriptor: once it has
// ended it stays gone, even while its pid (or the window) would still pass a lookup.
TEST(IntercomServer, ServerProcessThatEndedStaysGone)
{
    TPair pair(0, "ended");
    // This window belongs to the test process and outlives the child, so the server can only be
    // found gone through its process.
    const Win::HWND window = Win::CreateWindowHandle([](Win::UINT, Win::WPARAM, Win::LPARAM) { return 0; });
    ASSERT_NE(window, 0u);
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    const pid_t child = fork();
    if (child == 0) {
        char c;
        // The child must close its own copy of the write end, or its read would never see
        // end-of-file and it would wait forever.
        close(gate[1]);
        (void)!read(gate[0], &c, 1);
        // _exit ends the forked copy without running the parent's exit handlers and static
        // destructors a second time.
        _exit(0);
    }
    ASSERT_GT(child, 0);
    close(gate[0]);
    ExpectServerGoneWhenItEnds(pair, child, window, gate[1]);

    // A new registration is verified afresh.
    pair.Server.Server.SetProcessId(ProcessId::Self().Pid);
    // The same window passes again with a new process id, so the earlier "gone" result must not
    // stick to the window or the slot.
    EXPECT_TRUE(pair.Module.IsServerAlive());
    Win::DestroyWindowHandle(window);
}

// A server registers a window of its own: the window's owner is the server, and its end
// is seen through the window's watch alone, also while the entry of the window stays.
TEST(IntercomServer, ServerWithItsOwnWindowIsGoneWhenItEnds)
{
    TPair pair(0, "ownwindow");
    int handle[2];
    int gate[2];
    ASSERT_EQ(pipe(handle), 0);
    ASSERT_EQ(pipe(gate), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(handle[0]);
        close(gate[1]);
        // Created after the fork, so the child owns the window. The parent can't know the handle
        // and receives it through the pipe.
        const Win::HWND own = Win::CreateWindowHandle([](Win::UINT, Win::WPARAM, Win::LPARAM) { return 0; });
        (void)!write(handle[1], &own, sizeof(own));
        char c;
        (void)!read(gate[0], &c, 1);
        _exit(0);  // the window is never withdrawn
    }
    ASSERT_GT(child, 0);
    // With the parent's write end closed, a child that dies before writing makes the read below
    // return 0 and fail the check instead of blocking.
    close(handle[1]);
    close(gate[0]);
    Win::HWND window = 0;
    ASSERT_EQ(read(handle[0], &window, sizeof(window)), ssize_t(sizeof(window)));
    close(handle[0]);
    ASSERT_NE(window, 0u);
    ExpectServerGoneWhenItEnds(pair, child, window, gate[1]);
}

TEST(IntercomServer, InformationWrittenByTheModuleReadByTheServer)
{
    TPair pair(0, "info");
    pair.Module.Info.SetDisplayName("Драйвер протокола MODBUS TCP");
    pair.Module.Info.SetState(2);
    pair.Module.Info.SetPrefixes("MODBUS-TCP:PLC");
    pair.Module.Info.SetHeartbeat(77);
    pair.Module.Info.SetHostWindow(0x1234);
    EXPECT_EQ(pair.Server.Info.DisplayName(), "Драйвер протокола MODBUS TCP");
    EXPECT_EQ(pair.Server.Info.State(), 2);
    EXPECT_EQ(pair.Server.Info.Prefixes(), "MODBUS-TCP:PLC");
    EXPECT_EQ(pair.Server.Info.Heartbeat(), 77);
    EXPECT_EQ(pair.Server.Info.HostWindow(), 0x1234u);
    // The text has 28 characters at one byte each in 1251. Its UTF-8 form takes 44 bytes, so 28
    // shows that the conversion was made before the length was stored.
    EXPECT_EQ(pair.Module.Base()[256], 28);  // length byte of the 1251 text
    EXPECT_EQ(pair.Module.Base()[512], 2);
}

TEST(IntercomTags, ValuesWrittenByTheServerReachTheModule)
{
    TPair pair(3, "values");
    ASSERT_TRUE(pair.Server.Tags.WriteValue(2, 42.5f, 45000.5));
    EXPECT_FALSE(pair.Server.Tags.WriteValue(3, 1.0f, 0));
    // Records start 264 bytes into the tag section, so record 2 lies at 9905 + 1554 = 11459, with
    // the value at +0 and the time at +8.
    const uint8_t* record = pair.Module.Base() + 9641 + 264 + 777 * 2;
    float value;
    double time;
    std::memcpy(&value, record, 4);
    std::memcpy(&time, record + 8, 8);
    EXPECT_EQ(value, 42.5f);
    EXPECT_EQ(time, 45000.5);

    TTagRecord read;
    ASSERT_TRUE(pair.Module.Tags.ReadRecord(2, read));
    // ReadRecord fills a local copy, so the new sent value reaches the block only through
    // WriteBack.
    read.SentValue = read.Value;
    ASSERT_TRUE(pair.Module.Tags.WriteBack(2, read));
    ASSERT_TRUE(pair.Server.Tags.ReadRecord(2, read));
    EXPECT_EQ(read.SentValue, 42.5f);
}

TEST(IntercomErrors, HundredPendingAndTheHundredAndFirstIsLost)
{
    TPair pair(1, "errors");
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(pair.Server.Errors.StoreError(-i, "ошибка " + std::to_string(i)));
    EXPECT_EQ(pair.Module.Errors.Count(), 100);
    EXPECT_EQ(pair.Module.Errors.Counter(), 100);
    // A full list turns the new error away rather than dropping an old one, and the counter moves
    // only for errors that were stored.
    EXPECT_FALSE(pair.Server.Errors.StoreError(-1, "lost"));
    EXPECT_EQ(pair.Module.Errors.Counter(), 100);

    // Entry 5 at 16 + 272 * 5: code, then the length-prefixed text at +16.
    const uint8_t* entry = pair.Module.Errors.Section() ? pair.Module.Base() + 9905 + 777 + 16 + 272 * 5 : nullptr;
    int32_t code;
    std::memcpy(&code, entry, 4);
    EXPECT_EQ(code, -5);
    EXPECT_EQ(entry[16], 8);  // "ошибка 5" is 8 bytes in 1251

    TErrorSection taken;
    // TakeAll hands over a copy in the order of storing and empties the list, with count and
    // counter both back at 0, so that the server can store again.
    ASSERT_TRUE(pair.Module.Errors.TakeAll(taken));
    EXPECT_EQ(taken.Count, 100);
    EXPECT_EQ(TServerErrorList::EntryText(taken.Entries[99]), "ошибка 99");
    EXPECT_EQ(pair.Server.Errors.Count(), 0);
    EXPECT_EQ(pair.Server.Errors.Counter(), 0);

    // Texts are cut to 255 characters; the counter restarts after 65535.
    ASSERT_TRUE(pair.Server.Errors.StoreError(1, std::string(300, 'x')));
    ASSERT_TRUE(pair.Module.Errors.TakeAll(taken));
    EXPECT_EQ(TServerErrorList::EntryText(taken.Entries[0]), std::string(255, 'x'));
    // The counter is set to its top value by hand; reaching it by storing would need the list
    // emptied every 100 errors.
    pair.Module.Errors.Section()->Counter = 65535;
    ASSERT_TRUE(pair.Server.Errors.StoreError(1, "wrap"));
    EXPECT_EQ(pair.Module.Errors.Counter(), 0);
}

TEST(IntercomErrors, BusyByteMakesTheWriterWaitThenGiveUp)
{
    TPair pair(0, "busy");
    // The busy byte lies in the block itself, so holding it through the module's mapping also
    // holds off writers that use the server's.
    uint8_t& busy = pair.Module.Errors.Section()->Busy;
    ASSERT_TRUE(AcquireBusy(busy));
    std::atomic<bool> stored{false};
    std::thread writer([&] { stored = pair.Server.Errors.StoreError(-3, "waited"); });
    // The writer is held while the module owns the byte.
    Clock::Sleep(50);
    // The 50 ms hold must stay shorter than BusyWaitMs, or the writer would give up before the
    // release and the checks after the join would fail.
    EXPECT_FALSE(stored.load());
    EXPECT_EQ(pair.Module.Errors.Count(), 0);
    ReleaseBusy(busy);
    writer.join();
    EXPECT_TRUE(stored.load());
    EXPECT_EQ(pair.Module.Errors.Count(), 1);

    ASSERT_TRUE(AcquireBusy(busy));
    const uint64_t start = Clock::TickCount64();
    // This thread holds the byte itself, so nobody can release it during the call. StoreError must
    // come back after BusyWaitMs without having stored anything.
    EXPECT_FALSE(pair.Server.Errors.StoreError(-3, "given up"));
    EXPECT_GE(Clock::TickCount64() - start, BusyWaitMs);
    EXPECT_EQ(pair.Module.Errors.Count(), 1);
    ReleaseBusy(busy);
}

TEST(IntercomErrors, ConcurrentWritersNeverShareAnEntry)
{
    TPair pair(0, "race");
    std::thread threads[4];
    for (int t = 0; t < 4; ++t)
        threads[t] = std::thread([&, t] {
            // Four threads with 25 errors each give exactly the 100 the list can hold, so no store
            // fails for lack of room. A lost update shows up in the totals below.
            for (int i = 0; i < 25; ++i)
                pair.Server.Errors.StoreError(t, "t" + std::to_string(t));
        });
    for (auto& thread : threads)
        thread.join();
    TErrorSection taken;
    ASSERT_TRUE(pair.Module.Errors.TakeAll(taken));
    // Has to be an ASSERT, as the loop below reads 100 entries and uses their codes, the thread
    // numbers 0 to 3, as indexes.
    ASSERT_EQ(taken.Count, 100);
    int perThread[4] = {};
    for (int i = 0; i < 100; ++i)
        ++perThread[taken.Entries[i].Code];
    for (int count : perThread)
        EXPECT_EQ(count, 25);
}

TEST(IntercomTerminals, TextsUpToTheSectionLimitAndTheHeader)
{
    TPair pair(0, "terminal");
    TTerminalClass& server = pair.Server.Terminals[0];
    TTerminalClass& module = pair.Module.Terminals[0];
    ASSERT_TRUE(server.WriteText("---- START DATA READING.... ----\r\n"));
    EXPECT_EQ(module.ReadText(), "---- START DATA READING.... ----\r\n");
    EXPECT_EQ(module.Counter(), 1);

    // 56535 characters is the longest text that fits. One more is refused as a whole, not cut, and
    // leaves the earlier text and counter as they were.
    EXPECT_TRUE(server.WriteText(std::string(56535, 'a')));
    EXPECT_EQ(module.Counter(), 2);
    EXPECT_EQ(module.ReadText().size(), 56535u);
    EXPECT_FALSE(server.WriteText(std::string(56536, 'b')));
    EXPECT_EQ(module.Counter(), 2);
    EXPECT_EQ(module.ReadText()[0], 'a');

    // From -7 the counter goes to 0 and then takes its normal step to 1; from 65535 the step leads
    // back to 0.
    pair.Module.Terminals[0].Section()->Counter = -7;
    ASSERT_TRUE(server.WriteText("x"));
    EXPECT_EQ(module.Counter(), 1);  // a negative counter first becomes 0
    pair.Module.Terminals[0].Section()->Counter = 65535;
    ASSERT_TRUE(server.WriteText("y"));
    EXPECT_EQ(module.Counter(), 0);

    TTerminalHeader header{};
    // The endpoint is length-prefixed, so byte 0 holds 14 and the characters start at byte 1.
    header.Endpoint[0] = 14;
    std::memcpy(header.Endpoint + 1, "127.0.0.1:1502", 14);
    header.Link = 1;
    header.Interval = 2000;
    header.Duration = 15;
    EXPECT_FALSE(server.WriteHeader(0, header));  // nobody selected
    // The module chooses the device whose traffic it shows. The server's header is taken only when
    // its device number equals that choice, so headers of other devices can't overwrite it.
    module.SetSelectedDevice(3);
    EXPECT_EQ(server.SelectedDevice(), 3);
    EXPECT_FALSE(server.WriteHeader(2, header));
    ASSERT_TRUE(server.WriteHeader(3, header));
    const uint8_t* section = pair.Module.Base() + 310661;
    // The header starts at +12 of the section: the endpoint's length byte first, the link state at
    // +268 and the interval at +272.
    EXPECT_EQ(section[12], 14);
    EXPECT_EQ(section[268], 1);
    int32_t interval;
    std::memcpy(&interval, section + 272, 4);
    EXPECT_EQ(interval, 2000);
    // The other terminals are untouched.
    EXPECT_EQ(pair.Module.Terminals[1].Counter(), 0);
    EXPECT_EQ(pair.Module.Terminals[2].ReadText(), "");
}

TEST(IntercomDynamic, RegistrationAndUpdates)
{
    TPair pair(0, "dynamic");
    TDynemicVariablesList& module = pair.Module.Dynamic;
    TDynemicVariablesList& server = pair.Server.Dynamic;
    EXPECT_FALSE(module.SetDynamicTagValue("   ", false, 1));
    // Names are stored trimmed and in upper case, which is why differently written forms find the
    // same entry later on.
    ASSERT_TRUE(module.SetDynamicTagValue("  plc1.link ", false, 0));
    TDynamicEntry entry;
    ASSERT_TRUE(server.Read(0, entry));
    EXPECT_EQ(TDynemicVariablesList::EntryName(entry), "PLC1.LINK");
    EXPECT_EQ(entry.Info.Id, -1);

    // The server only updates names the module registered.
    EXPECT_FALSE(server.SetDynamicTagValue("plc2.link", true, 1));
    ASSERT_TRUE(server.SetDynamicTagValue("Plc1.Link", true, 1));
    ASSERT_TRUE(module.Read(0, entry));
    EXPECT_EQ(entry.Value, 1.0f);
    EXPECT_EQ(module.Count(), 1);

    // Together with the entry registered first, these 254 names fill the list to its limit of 255.
    for (int i = 1; i < 255; ++i)
        ASSERT_TRUE(module.SetDynamicTagValue("tag" + std::to_string(i), false, 0));
    EXPECT_EQ(module.Count(), 255);
    EXPECT_FALSE(module.SetDynamicTagValue("tag255", false, 0));  // the 256th
    // A full list still takes new values for names it holds; only adding is refused.
    EXPECT_TRUE(module.SetDynamicTagValue("TAG254", false, 5));
    // Entry 254 at 260 + 1029 * 254 of the section, value at +256.
    const uint8_t* raw = pair.Module.Base() + 37393 + 260 + 1029 * 254;
    float value;
    std::memcpy(&value, raw + 256, 4);
    EXPECT_EQ(value, 5.0f);

    // entry still holds what was read from index 0, so writing it back there changes nothing but
    // the id.
    entry.Info.Id = 4711;
    ASSERT_TRUE(module.WriteEntry(0, entry));
    ASSERT_TRUE(server.Read(0, entry));
    EXPECT_EQ(entry.Info.Id, 4711);
    EXPECT_FALSE(module.WriteEntry(255, entry));
}

TEST(IntercomCommands, BatchTakenThroughTheStateHandOver)
{
    TPair pair(0, "commands");
    TCommandsList& module = pair.Module.Commands;
    TCommandsList& server = pair.Server.Commands;
    module.SetPrefix("modbus-tcp");
    for (int i = 0; i < 3; ++i) {
        TCommandEntry command{};
        command.TagId = 10 + i;
        command.DeviceAddress = 4;
        command.TagAddress = 200 + i;
        command.Value = float(i);
        command.OldValue = -1;
        ASSERT_TRUE(module.Add(command));
    }
    // Adding commands leaves the state at empty. Only HandOver publishes the batch, so the server
    // doesn't take one that is still being filled.
    EXPECT_EQ(server.State(), BatchEmpty);
    module.HandOver();
    EXPECT_EQ(server.State(), BatchSubmitted);
    EXPECT_EQ(server.Count(), 3);
    EXPECT_EQ(server.Prefix(), "MODBUS-TCP");
    EXPECT_EQ(server.DeviceAddress(), 4);

    // Only one taker wins the batch.
    EXPECT_TRUE(server.ChangeState(BatchSubmitted, BatchTaken));
    EXPECT_FALSE(server.ChangeState(BatchSubmitted, BatchTaken));
    TCommandSection copy;
    // The batch is copied after it was taken, and finished only after the copy, because the module
    // may reset it from then on.
    ASSERT_TRUE(server.CopyAll(copy));
    EXPECT_EQ(copy.Entries[2].TagAddress, 202);
    EXPECT_EQ(copy.Entries[1].Value, 1.0f);
    EXPECT_EQ(pair.Module.Base()[301077 + 532], BatchTaken);
    EXPECT_TRUE(server.ChangeState(BatchTaken, BatchFinished));
    EXPECT_EQ(module.State(), BatchFinished);

    module.Reset();
    EXPECT_EQ(server.State(), BatchEmpty);
    EXPECT_EQ(server.Count(), 0);
    EXPECT_EQ(server.DeviceAddress(), -1);

    // At most 17 commands; an empty hand-over resets.
    TCommandEntry command{};
    for (int i = 0; i < 17; ++i)
        ASSERT_TRUE(module.Add(command));
    EXPECT_FALSE(module.Add(command));
    module.Reset();
    module.HandOver();
    EXPECT_EQ(server.State(), BatchEmpty);

    TIntercomInterface detached;
    EXPECT_FALSE(detached.Commands.CopyAll(copy));
    // copy still held the three commands from above, so a count of 0 shows that a failed CopyAll
    // also clears its target.
    EXPECT_EQ(copy.Count, 0);
}

TEST(IntercomChild, AnotherProcessOpensTheBlockAndWrites)
{
    TIntercomInterface module;
    const std::string name = UniqueName("child");
    ASSERT_TRUE(module.CreateBlock(name, 2));
    ASSERT_TRUE(module.Tags.Append(Descriptor(1, "A:")));
    ASSERT_TRUE(module.Tags.Append(Descriptor(2, "A:")));
    // The helper's update works only on registered names. Without this line it would end with code
    // 7.
    ASSERT_TRUE(module.Dynamic.SetDynamicTagValue("LINK.STATE", false, 0));
    TCommandEntry command{};
    ASSERT_TRUE(module.Commands.Add(command));
    // The helper moves the batch from submitted to taken, so it must be handed over first;
    // otherwise it ends with code 8.
    module.Commands.HandOver();

    ProcessId::TProcessIdentity child{};
    ASSERT_TRUE(Process::Start(TestPaths::Bin("/drv_block_helper"),
                               {name, "write", "1", "12.75", "Read from device: (01)", "Связь"}, "", child));
    const auto status = Process::Reap(child.Pid, 20000);
    ASSERT_TRUE(status.has_value());
    // Any other code names the step that failed in the helper: 3 opening, 4 tag value, 5 terminal
    // text, 6 error, 7 dynamic tag, 8 batch state.
    EXPECT_EQ(status->Code, 0);

    TTagRecord record;
    ASSERT_TRUE(module.Tags.ReadRecord(1, record));
    // 12.75 has an exact float form, so it survives the trip through the command line text and can
    // be compared for equality.
    EXPECT_EQ(record.Value, 12.75f);
    EXPECT_EQ(module.Terminals[0].ReadText(), "Read from device: (01)");
    EXPECT_EQ(module.Terminals[0].Counter(), 1);
    TErrorSection errors;
    ASSERT_TRUE(module.Errors.TakeAll(errors));
    ASSERT_EQ(errors.Count, 1);
    EXPECT_EQ(TServerErrorList::EntryText(errors.Entries[0]), "Связь");
    TDynamicEntry entry;
    ASSERT_TRUE(module.Dynamic.Read(0, entry));
    EXPECT_EQ(entry.Value, 1.0f);
    EXPECT_EQ(module.Commands.State(), BatchTaken);

    // A block whose count no longer matches its size is refused by the other process too.
    module.Tags.Head()->Count = 1;
    ASSERT_TRUE(Process::Start(TestPaths::Bin("/drv_block_helper"), {name, "open"}, "", child));
    const auto refused = Process::Reap(child.Pid, 20000);
    ASSERT_TRUE(refused.has_value());
    // 3 is the helper's code for a refused OpenBlock, so this is not mistaken for a bad argument,
    // which would give 2.
    EXPECT_EQ(refused->Code, 3);
}
