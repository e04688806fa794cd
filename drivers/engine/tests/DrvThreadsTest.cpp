// The polling threads: grouping by port, polling and commands through the memory block
// against libmodbus servers, dead devices, pause and stop.
#include <gtest/gtest.h>

#include "drivers/engine/DrvDevice.h"
#include "drivers/engine/DrvErrors.h"
#include "drivers/engine/DrvThreads.h"
#include "drivers/engine/DrvVariableIndex.h"
#include "drivers/engine/tests/DrvCyclesFixture.h"
#include "drivers/engine/tests/ModbusTestServer.h"
#include "platform/ipc/Icmp.h"
#include "platform/text/FixedText.h"
#include "platform/time/Clock.h"

using namespace DrvTest;

namespace {

// Flattens a list into its names in list order, so one vector comparison checks both which devices
// a thread has and in what order it holds them.
std::vector<std::string> Names(DrvShared::TDeviceList& list)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < list.Count; ++i)
        names.push_back(list.Device(i)->Name);
    return names;
}

}  // namespace

TEST(TThreadsListTest, GroupsDevicesByPortText)
{
    // d1 and d3 share port text "A", d2 has "B" and d4 has "C", so grouping must give three
    // threads with d1 and d3 together although d2 stands between them.
    auto devices = Driver().MakeDeviceList();
    const char* ports[] = {"A", "B", "A", "C"};
    for (int i = 0; i < 4; ++i)
        AddDevice(*devices, {.Name = "d" + std::to_string(i + 1), .LogicalPort = ports[i]});

    DrvThreads::TThreadsList perPort;
    // With true, devices are grouped by their port text. Threads come in the order in which each
    // text is first met (A, B, C), and devices keep their configured order within a thread.
    perPort.CreateThreads(*devices, true);
    ASSERT_EQ(perPort.Count, 3);
    EXPECT_EQ(Names(perPort.Thread(0)->Devices()), (std::vector<std::string>{"d1", "d3"}));
    EXPECT_EQ(Names(perPort.Thread(1)->Devices()), (std::vector<std::string>{"d2"}));
    EXPECT_EQ(Names(perPort.Thread(2)->Devices()), (std::vector<std::string>{"d4"}));
    EXPECT_EQ(devices->Count, 4);  // the configured list is left as it was

    DrvThreads::TThreadsList single;
    // With false, port text plays no part and one thread gets the whole list. The same configured
    // list serves both calls, which works only because CreateThreads leaves it intact.
    single.CreateThreads(*devices, false);
    ASSERT_EQ(single.Count, 1);
    EXPECT_EQ(Names(single.Thread(0)->Devices()), (std::vector<std::string>{"d1", "d2", "d3", "d4"}));
    // DeviceIndex counts from zero: the third configured device carries 2.
    EXPECT_EQ(single.Thread(0)->Devices().Device(2)->DeviceIndex, 2);
}

namespace {

// Polls the condition every few ms, at most timeoutMs; answers its last value.
bool WaitUntil(const std::function<bool()>& condition, uint64_t timeoutMs)
{
    const uint64_t start = Clock::TickCount64();
    for (;;) {
        // The condition is tried before the clock is looked at, so even a time-out of 0 evaluates
        // it once.
        if (condition())
            return true;
        // At the deadline the condition is asked once more, so a change that came after the check
        // above still counts. The whole wait can overrun timeoutMs by one sleep and the time the
        // condition itself takes.
        if (Clock::TickCount64() - start >= timeoutMs)
            return condition();
        // Sleeping between tries leaves the processor to the polling threads and test servers that
        // have to make the condition true.
        Clock::Sleep(2);
    }
}

// Gives each test a fresh memory block and variable index and publishes both through process-wide
// pointers. The pointers do not own anything: the objects are members here and must outlive any
// thread that uses them. Tests therefore keep their TThreadsList local to the test body, so that
// it is gone before TearDown clears the pointers.
class DrvThreadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Driver();
        FDevices = Driver().MakeDeviceList();
        // The counter lives across tests, so each test in the process gets a block name of its own
        // and cannot meet the block of the one before.
        static int serial = 0;
        // Created with 0 because these tests mostly run without tag records. A test that appends
        // tags closes this block and creates another with a count equal to the number it appends.
        ASSERT_TRUE(FBlock.CreateBlock("Veltmark_threads_" + std::to_string(++serial) + ".dat", 0))
            << FBlock.LastError();
        DrvShared::SetServerBlock(&FBlock);
        // The index is built from the block's contents, so it has to be built again whenever a
        // test replaces the block.
        ASSERT_TRUE(FIndex.Build(FBlock));
        DrvShared::SetVariableIndex(&FIndex);
        // The server state is shared by the whole process. Resetting it here keeps a window or a
        // selection left by an earlier test from reaching the threads of this one; index -1
        // selects no device.
        DrvThreads::ServerState().Closing = false;
        DrvThreads::ServerState().SelectedIndex = -1;
        DrvThreads::ServerState().Window = 0;
    }
    void TearDown() override
    {
        // Cleared while FIndex and FBlock still exist, since members are destroyed only after
        // TearDown. Nothing global points at them once they go.
        DrvShared::SetVariableIndex(nullptr);
        DrvShared::SetServerBlock(nullptr);
        DrvThreads::ServerState().Window = 0;
        DrvThreads::ServerState().SelectedIndex = -1;
    }

    // Puts the commands into the block as the module does and hands the batch over.
    void Submit(const std::vector<DrvShared::TCommandEntry>& commands, const std::string& prefix = "MODBUS-TCP")
    {
        // Emptying the list first lets one test submit several batches in turn. The earlier batch
        // must be finished by then, or it would be cleared under the thread working on it.
        FBlock.Commands.Reset();
        FBlock.Commands.SetPrefix(prefix);
        // Every command is added before the hand-over, because from that moment a polling thread
        // may take the batch. A failed ASSERT leaves only Submit, not the test that called it.
        for (const auto& c : commands)
            ASSERT_TRUE(FBlock.Commands.Add(c));
        FBlock.Commands.HandOver();
        // A thread that waits for work is woken by the hand-over and may take the batch at once.
        const uint8_t state = FBlock.Commands.State();
        ASSERT_TRUE(state == Intercom::BatchSubmitted || state == Intercom::BatchTaken ||
                    state == Intercom::BatchFinished)
            << int(state);
    }

    // Looks the tag up by scanning the entries, skipping those that cannot be read. The answer for
    // a missing tag, -100, differs from the 0 the tests start with and from the 1, 2 and 3 they
    // expect, so absence cannot pass for a result.
    float DynamicValue(const std::string& name)
    {
        for (int32_t i = 0; i < FBlock.Dynamic.Count(); ++i) {
            Intercom::TDynamicEntry entry{};
            if (FBlock.Dynamic.Read(i, entry) && Intercom::TDynemicVariablesList::EntryName(entry) == name)
                return entry.Value;
        }
        return -100;
    }

    Intercom::TIntercomInterface FBlock;
    DrvShared::TVariableIndex FIndex;
    std::unique_ptr<DrvShared::TDeviceList> FDevices;
    TCapturingReporter FReporter;
};

// Builds a command whose prefix matches the default of Submit. The tag address picks the target:
// in these tests 200 ends in bit 7, 300 in register 10, 400 in registers 20 and 21, and 500 in
// register 11. The device defaults to 1; 2 addresses the second device where there is one.
DrvShared::TCommandEntry Command(int tagAddress, float value, int device = 1)
{
    DrvShared::TCommandEntry c{};
    c.TagId = 5;
    FixedText::WriteShort(c.Prefix, sizeof c.Prefix, "MODBUS-TCP");
    c.DeviceAddress = device;
    c.TagAddress = tagAddress;
    c.Value = value;
    // Tests that check the undoing of a write put their own earlier value here.
    c.OldValue = 0;
    return c;
}

}  // namespace

// With one thread per port, a silent device must not slow the polling of the other.
TEST_F(DrvThreadsTest, DeadDeviceHoldsUpOnlyItsOwnThreadAndStopJoinsAll)
{
    TModbusTestServer server;
    // The script does nothing with what it receives, so a client can connect and send but waits
    // for its reply until the time-out.
    TScriptedPeer silent([](int, const std::string&) {});
    AddDevice(*FDevices, {.Name = "live", .Port = server.Port(), .LogicalPort = "A"});
    // The 1500 ms time-out is longer than the 1200 ms allowed for the live device's polls below,
    // so those polls have to happen while the dead device is still in its first read.
    AddDevice(*FDevices, {.Name = "dead", .Port = silent.Port(), .LogicalPort = "B", .TimeOut = 1500});

    // Taken before the threads exist and compared after the list's scope has closed, so the limit
    // covers polling, StopAll and the freeing of the list.
    const uint64_t start = Clock::TickCount64();
    {
        DrvThreads::TThreadsList threads;
        threads.CreateThreads(*FDevices, true);
        ASSERT_EQ(threads.Count, 2);
        threads.ResumeAll();
        EXPECT_TRUE(threads.Running());
        // Three whole polls of the live device while the dead one waits for its reply.
        ASSERT_TRUE(WaitUntil([&] { return server.Requests().size() >= 6 && !silent.Received().empty(); }, 1200));
        // A connection still open and a single request received show that the dead device has
        // neither timed out nor been tried again yet.
        EXPECT_TRUE(silent.ClientOpen());
        EXPECT_EQ(silent.Received().size(), 1u);
        threads.StopAll();
        EXPECT_FALSE(threads.Running());
    }
    // Everything joined within the dead device's one read time-out and some slack.
    EXPECT_LT(Clock::TickCount64() - start, 4000u);
}

// The counterpart of the test above: the same two devices on a single thread, where a silent one
// does hold up the other.
TEST_F(DrvThreadsTest, OneThreadPollsItsDevicesOneAfterAnother)
{
    TModbusTestServer server;
    TScriptedPeer silent([](int, const std::string&) {});
    AddDevice(*FDevices, {.Name = "live", .Port = server.Port(), .LogicalPort = "A"});
    AddDevice(*FDevices, {.Name = "dead", .Port = silent.Port(), .LogicalPort = "B", .TimeOut = 1500});
    // Declared after both peers, the list is destroyed before them, so its thread ends while they
    // still exist.
    DrvThreads::TThreadsList threads;
    threads.CreateThreads(*FDevices, false);
    ASSERT_EQ(threads.Count, 1);
    threads.ResumeAll();
    ASSERT_TRUE(WaitUntil([&] { return !silent.Received().empty(); }, 2000));
    // The live device stands first in the list, so exactly one poll of it, two requests, comes
    // before the first request to the dead one. The 300 ms watch that follows lies well within the
    // dead device's 1500 ms time-out, so a third request in that time would mean the thread had
    // not waited.
    EXPECT_EQ(server.Requests().size(), 2u);
    // While the dead device's cycle runs, the live one waits its turn.
    EXPECT_FALSE(WaitUntil([&] { return server.Requests().size() > 2; }, 300));
}

TEST_F(DrvThreadsTest, CommandBatchIsExecutedAndFinished)
{
    TModbusTestServer server;
    // The 100 s interval keeps ordinary polls out of the test, so the three connections counted
    // below belong to the three commands. The acknowledge tag is named "cmd1" here and "CMD1" in
    // the block, so the match has to ignore case.
    AddDevice(*FDevices, {.Name = "plc", .Port = server.Port(), .Interval = 100000, .CommandStateName = "cmd1"});
    // The tag starts at 0, so the 1 read later can only have been written for the finished batch.
    ASSERT_TRUE(FBlock.Dynamic.SetDynamicTagValue("CMD1", false, 0));
    DrvThreads::TThreadsList threads;
    threads.CreateThreads(*FDevices, true);
    threads.ResumeAll();

    // 65538 is 0x00010002 and goes out low word first: 2 into register 20 and 1 into register 21.
    Submit({Command(200, 1), Command(300, 1234), Command(400, 65538)});
    // The finished state is the signal to look at the results; before it, only some of the three
    // writes may have reached the server.
    ASSERT_TRUE(WaitUntil([&] { return FBlock.Commands.State() == Intercom::BatchFinished; }, 5000));
    server.WithMap([](modbus_mapping_t& m) {
        EXPECT_EQ(m.tab_bits[7], 1);
        EXPECT_EQ(m.tab_registers[10], 1234);
        EXPECT_EQ(m.tab_registers[20], 2);
        EXPECT_EQ(m.tab_registers[21], 1);
    });
    EXPECT_EQ(server.Connections(), 3);
    EXPECT_FLOAT_EQ(DynamicValue("CMD1"), 1.0f);
    // The thread writes the device's log, so it is stopped before the log is read from here.
    threads.StopAll();
    EXPECT_EQ(threads.Thread(0)->CommandState(), DrvThreads::CommandDone);
    const StringList::TStringList& log = threads.Thread(0)->Devices().Device(0)->CommandLog;
    EXPECT_EQ(log[0], "Запись команды....");
    EXPECT_TRUE(LogHas(log, "Command is successful procesed."));
    EXPECT_TRUE(LogHas(log, "Время на обслуживание команды "));
}

// The acknowledge tag tells the outcomes apart: 1 for a batch carried out, 2 when the device
// cannot be reached, 3 when the write is refused.
TEST_F(DrvThreadsTest, RejectedAndFailedCommandsSetTheAcknowledgeTag)
{
    TModbusTestServer server;
    // Command 300 writes its one register with function 6, so the server answers it with an
    // exception.
    server.FailFunction(6, 2);
    AddDevice(*FDevices, {.Name = "plc", .Port = server.Port(), .Interval = 100000, .CommandStateName = "CMD1"});
    // Nothing answers on this port. Address 2 sets the device apart from the first one, so a
    // command can be aimed at either of them although both share one thread.
    AddDevice(*FDevices,
              {.Name = "gone", .Port = DeadPort(), .Interval = 100000, .Address = 2, .CommandStateName = "CMD2"});
    ASSERT_TRUE(FBlock.Dynamic.SetDynamicTagValue("CMD1", false, 0));
    ASSERT_TRUE(FBlock.Dynamic.SetDynamicTagValue("CMD2", false, 0));
    DrvThreads::TThreadsList threads;
    threads.CreateThreads(*FDevices, false);
    threads.ResumeAll();

    Submit({Command(300, 7)});
    ASSERT_TRUE(WaitUntil([&] { return FBlock.Commands.State() == Intercom::BatchFinished; }, 5000));
    EXPECT_FLOAT_EQ(DynamicValue("CMD1"), 3.0f);
    // This second batch may replace the first only because the wait above has seen that one
    // finished.
    Submit({Command(200, 1, 2)});
    ASSERT_TRUE(WaitUntil([&] { return FBlock.Commands.State() == Intercom::BatchFinished; }, 5000));
    EXPECT_FLOAT_EQ(DynamicValue("CMD2"), 2.0f);
    threads.StopAll();
    // Both failures are reported with the same text, so one report for each batch makes two.
    EXPECT_EQ(FReporter.CountOf("Ошибка обработки команды (Адрес=-1)."), 2);
    EXPECT_TRUE(LogHas(threads.Thread(0)->Devices().Device(1)->CommandLog, "No connection to device."));
    EXPECT_TRUE(LogHas(threads.Thread(0)->Devices().Device(0)->CommandLog, "Command not supported."));
    // The register keeps its initial 0: the refused 7 was not stored.
    server.WithMap([](modbus_mapping_t& m) { EXPECT_EQ(m.tab_registers[10], 0); });
}

TEST_F(DrvThreadsTest, BatchForAnotherDeviceIsNotTaken)
{
    TModbusTestServer server;
    AddDevice(*FDevices, {.Name = "plc", .Port = server.Port()});
    DrvThreads::TThreadsList threads;
    threads.CreateThreads(*FDevices, true);
    threads.ResumeAll();
    // No configured device has address 9, so no thread may claim the batch. Six requests are three
    // polls, which shows that a waiting batch for someone else does not stop the polling.
    Submit({Command(200, 1, 9)});
    // The thread keeps polling and leaves the batch where it is.
    ASSERT_TRUE(WaitUntil([&] { return server.Requests().size() >= 6; }, 3000));
    EXPECT_EQ(FBlock.Commands.State(), Intercom::BatchSubmitted);
    server.WithMap([](modbus_mapping_t& m) { EXPECT_EQ(m.tab_bits[7], 0); });
}

// An idle thread waits for its next device or a batch rather than passing its loop every
// millisecond; a batch handed over meanwhile still ends the wait (the device here is not
// due for 100 s).
TEST_F(DrvThreadsTest, IdleThreadWaitsAndAHandedOverBatchEndsTheWait)
{
    TModbusTestServer server;
    AddDevice(*FDevices, {.Name = "plc", .Port = server.Port(), .Interval = 100000});
    DrvThreads::TThreadsList threads;
    threads.CreateThreads(*FDevices, true);
    threads.ResumeAll();
    // LoopTime is the time between two passes of the thread's loop. Half of IdleWaitMs is enough
    // to tell real waiting from spinning, and leaves room for a pass that was cut short.
    EXPECT_TRUE(WaitUntil([&] { return threads.Thread(0)->LoopTime() >= DrvThreads::IdleWaitMs / 2; }, 3000))
        << "passes " << threads.Thread(0)->LoopTime() << " ms apart";
    // The first poll also falls due only after the interval, so the device has not been contacted
    // yet.
    EXPECT_TRUE(server.Requests().empty());

    Submit({Command(200, 1)});
    // The 3 s allowed are far below the 100 s until the device is due, so only the hand-over can
    // have woken the thread in time.
    ASSERT_TRUE(WaitUntil([&] { return FBlock.Commands.State() == Intercom::BatchFinished; }, 3000));
    server.WithMap([](modbus_mapping_t& m) { EXPECT_EQ(m.tab_bits[7], 1); });
}

TEST_F(DrvThreadsTest, FailedEchoSkipsTheDeviceAndLosesTheLink)
{
    // The replacement holds for the whole process and fails every echo, whatever the host.
    Icmp::SetPingFunction([](const std::string&, int, std::string&) { return -1; });
    TModbusTestServer server;
    AddDevice(*FDevices, {.Name = "plc", .Port = server.Port(), .RetryCount = 1, .Icmp = true});
    {
        // The inner scope ends the threads before the ping function is put back, so no thread is
        // inside the replacement when it goes.
        DrvThreads::TThreadsList threads;
        threads.CreateThreads(*FDevices, true);
        threads.ResumeAll();
        EXPECT_TRUE(WaitUntil([&] { return FReporter.Has("plc: Потеря связи с устройством."); }, 3000));
    }
    Icmp::ResetPingFunction();
    // The echo comes before the connection attempt. The server is up and would have accepted, so
    // zero connections show that the failed echo made the thread skip the device.
    EXPECT_EQ(server.Connections(), 0);
}

TEST_F(DrvThreadsTest, SelectedDeviceIsShownInTerminalAndWindow)
{
    TModbusTestServer server;
    AddDevice(*FDevices, {.Name = "plc", .Port = server.Port(), .Interval = 20});
    std::atomic<int> refreshes{0};
    // Counts only terminal messages whose first parameter is 0; any other message is answered
    // without being counted.
    const Win::HWND window = Win::CreateWindowHandle([&](Win::UINT msg, Win::WPARAM w, Win::LPARAM) -> Win::LRESULT {
        if (msg == DrvThreads::TerminalMessage && w == 0)
            ++refreshes;
        return 0;
    });
    // Window and selection are in place before the threads start, so the first poll is already
    // shown. The window follows SelectedIndex while the terminal in the memory block has a
    // selection of its own, so both must be set to device 0.
    DrvThreads::ServerState().Window = window;
    DrvThreads::ServerState().SelectedIndex = 0;
    FBlock.Terminals[0].SetSelectedDevice(0);
    {
        DrvThreads::TThreadsList threads;
        threads.CreateThreads(*FDevices, true);
        threads.ResumeAll();
        // This thread owns the window, so messages sent to it are handled only while this thread
        // processes messages. A plain WaitUntil would never see the count rise.
        ASSERT_TRUE(Win::WaitProcessing([&] { return refreshes >= 2; }, 5000));
        // One call takes all the texts together, so the checks below look at a single copy while
        // the thread goes on polling.
        const DrvThreads::TSelectedTexts texts = DrvThreads::ServerState().Texts();
        EXPECT_EQ(texts.Request.rfind("---- START DATA READING.... ----\r\n", 0), 0u);
        EXPECT_EQ(texts.Link, "True");
        EXPECT_NE(FBlock.Terminals[0].ReadText().find("Запрос обработан."), std::string::npos);
        Intercom::TTerminalHeader header{};
        ASSERT_TRUE(FBlock.Terminals[0].ReadHeader(header));
        EXPECT_EQ(FixedText::ReadShort(header.Endpoint), "127.0.0.1:" + std::to_string(server.Port()));
        EXPECT_EQ(header.Link, 1);
        // The list is freed while the thread may be sending to this thread's window.
    }
    // Destroyed only after the list's scope has ended, so no thread can still be sending to the
    // window.
    Win::DestroyWindowHandle(window);
}

TEST_F(DrvThreadsTest, PausedThreadLeavesItsDevicesAlone)
{
    TModbusTestServer server;
    AddDevice(*FDevices, {.Name = "plc", .Port = server.Port()});
    DrvThreads::TThreadsList threads;
    threads.CreateThreads(*FDevices, true);
    threads.ResumeAll();
    DrvThreads::TDeviceThread& thread = *threads.Thread(0);
    // Waits for a whole poll first, so the quiet that follows comes from the pause and not from a
    // thread that has yet to start.
    ASSERT_TRUE(WaitUntil([&] { return server.Requests().size() >= 2; }, 3000));
    thread.SetPause(true);
    EXPECT_TRUE(thread.Paused());
    // The count is taken as soon as SetPause returns. The check therefore needs the pause to be in
    // force by then: a request still to be sent would push the count past it.
    const size_t seen = server.Requests().size();
    EXPECT_FALSE(WaitUntil([&] { return server.Requests().size() > seen; }, 200));
    thread.SetPause(false);
    // The same thread takes up polling again; a pause is not a stop.
    EXPECT_TRUE(WaitUntil([&] { return server.Requests().size() > seen; }, 3000));
}

TEST_F(DrvThreadsTest, PolledValuesReachTagRecordsAndAFailedWriteIsUndone)
{
    // The fixture's block has no room for tags, so it is replaced by one for two records. The
    // FBlock object stays the same, so the pointer published in SetUp remains valid, but the index
    // must be rebuilt below.
    FBlock.Close();
    ASSERT_TRUE(FBlock.CreateBlock("Veltmark_threads_tags.dat", 2)) << FBlock.LastError();
    const char* addresses[] = {"MODBUS-TCP: DEVICE=1; ADDRESS=1", "MODBUS-TCP: DEVICE=1; ADDRESS=300"};
    for (int i = 0; i < 2; ++i) {
        CoreRecords::TVariableInfo info{};
        info.Id = 10 + i;
        FixedText::WriteZ(info.Address, addresses[i]);
        // The written tag divides device values by 10; what the host wrote must not be.
        if (i == 1)
            info.Scale = 10;
        ASSERT_TRUE(FBlock.Tags.Append(info));
    }
    ASSERT_TRUE(FIndex.Build(FBlock));
    ASSERT_EQ(FIndex.Count, 2);

    TModbusTestServer server;
    // Register 0 feeds the tag with ADDRESS=1, so 4660 in record 0 proves the path from the device
    // to the block.
    server.WithMap([](modbus_mapping_t& m) { m.tab_registers[0] = 4660; });
    server.FailFunction(6, 4);
    AddDevice(*FDevices, {.Name = "plc", .Port = server.Port(), .Interval = 30});
    DrvThreads::TThreadsList threads;
    threads.CreateThreads(*FDevices, true);
    threads.ResumeAll();

    // Reads the record afresh on each call, as the polling thread writes it meanwhile. An
    // unreadable record gives -1, which matches neither value waited for.
    auto recordValue = [&](int index) {
        Intercom::TTagRecord record{};
        return FBlock.Tags.ReadRecord(index, record) ? record.Value : -1.0f;
    };
    ASSERT_TRUE(WaitUntil([&] { return recordValue(0) == 4660.0f; }, 3000));

    DrvShared::TCommandEntry write = Command(300, 7);
    // 99 differs from the 7 being sent, so finding it in the record proves that the failed write
    // was taken back and not just left unwritten.
    write.OldValue = 99;
    Submit({write});
    ASSERT_TRUE(WaitUntil([&] { return FBlock.Commands.State() == Intercom::BatchFinished; }, 3000));
    // The next poll's flush writes the value sent and then the value before it, both in
    // the host's units (not 9.9).
    EXPECT_TRUE(WaitUntil([&] { return recordValue(1) == 99.0f; }, 3000)) << recordValue(1);
}

TEST_F(DrvThreadsTest, StopEndsTheLongWaitsOfAThreadAtOnce)
{
    // Stopping must not wait for a device that stays silent within a long time-out, nor
    // for the 10 s sleep that the description asks for after a command's reply.
    TModbusTestServer server;
    TScriptedPeer silent([](int, const std::string&) {});
    const struct {
        const char* Name;
        TDeviceSettings Device;
        bool Command;
    } rows[] = {
        {"read with a 60 s time-out", {.Name = "silent", .Port = silent.Port(), .TimeOut = 60000}, false},
        {"sleep after a command", {.Name = "slow", .Port = server.Port(), .Interval = 100000}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // Each row gets a new list with its one device. The threads of the previous row are local
        // to the loop body and gone before their list is replaced.
        FDevices = Driver().MakeDeviceList();
        AddDevice(*FDevices, row.Device);
        DrvThreads::TThreadsList threads;
        threads.CreateThreads(*FDevices, true);
        threads.ResumeAll();
        if (row.Command) {
            // The write of 9 is followed by the long sleep; register 11 shows when the server has
            // carried it out.
            Submit({Command(500, 9)});
            // The reply has come back: the thread now sleeps.
            ASSERT_TRUE(WaitUntil(
                [&] {
                    uint16_t r = 0;
                    server.WithMap([&](modbus_mapping_t& m) { r = m.tab_registers[11]; });
                    return r == 9;
                },
                5000));
        } else {
            // A request received means that the thread has sent it and is now waiting for a reply
            // that will not come.
            ASSERT_TRUE(WaitUntil([&] { return !silent.Received().empty(); }, 5000));
        }
        threads.StopAll();
        // A thread still caught in its wait would answer true here, so this shows that the stop
        // really reached it.
        EXPECT_FALSE(threads.Thread(0)->Running());
        // A cycle cut short by the stop says nothing about the device's link.
        EXPECT_EQ(threads.Thread(0)->Devices().Device(0)->FailureCount, 0);
    }
}

TEST_F(DrvThreadsTest, ThreadOutOfReachOfTheStopIsLeftBehindWhenTheListIsFreed)
{
    // An ICMP echo is a wait no stop request reaches; this one lasts until the test lets
    // it go (at most 6 s).
    std::atomic<bool> inside{false};
    // inside tells the test that the echo is under way, and release lets it end.
    std::atomic<bool> release{false};
    // Puts the ping function back even when an ASSERT leaves the test early. Being declared after
    // the two flags, it is destroyed before them, so the function that refers to them is removed
    // first.
    struct TPingGuard {
        ~TPingGuard() { Icmp::ResetPingFunction(); }
    } guard;
    Icmp::SetPingFunction([&](const std::string&, int, std::string&) {
        inside = true;
        WaitUntil([&] { return release.load(); }, 6000);
        inside = false;
        return -1;
    });
    AddDevice(*FDevices, {.Name = "plc", .Port = DeadPort(), .Icmp = true});
    // Held by pointer so the list can be freed in the middle of the test.
    auto threads = std::make_unique<DrvThreads::TThreadsList>();
    threads->CreateThreads(*FDevices, true);
    threads->ResumeAll();
    ASSERT_TRUE(WaitUntil([&] { return inside.load(); }, 3000));
    // Taken while the list still exists: after the reset this pointer is the only way to reach the
    // thread object.
    DrvThreads::TDeviceThread* stuck = threads->Thread(0);

    threads.reset();
    // Freeing gave up on the thread after its bounded wait, while the echo still waited
    // (had it waited for the thread, it would have freed it too).
    ASSERT_TRUE(inside.load());

    release = true;
    // The thread object may be deleted only once its thread has ended; freeing it earlier would
    // take it away from under the running loop.
    ASSERT_TRUE(WaitUntil([&] { return !stuck->Running(); }, 5000));
    delete stuck;  // left to its thread by the list, so it is this test's to free
}

TEST_F(DrvThreadsTest, RefusedWriteNamesItsTagAndLeavesRegisterAndRecordAsTheyWere)
{
    FBlock.Close();
    ASSERT_TRUE(FBlock.CreateBlock("Veltmark_threads_refused.dat", 1)) << FBlock.LastError();
    CoreRecords::TVariableInfo info{};
    // The same id that Command puts into TagId, so the report can name the tag.
    info.Id = 5;
    FixedText::WriteZ(info.Name, "Setpoint");
    FixedText::WriteZ(info.Address, "MODBUS-TCP: DEVICE=1; ADDRESS=300");
    ASSERT_TRUE(FBlock.Tags.Append(info));
    ASSERT_TRUE(FIndex.Build(FBlock));

    TModbusTestServer server;
    // The register starts at 40, the same as OldValue below. Record and register therefore agree
    // on 40 after the refusal, whether the value comes from the undo or from a poll.
    server.WithMap([](modbus_mapping_t& m) { m.tab_registers[10] = 40; });
    AddDevice(*FDevices, {.Name = "plc", .Port = server.Port(), .Interval = 30, .CommandStateName = "CMD1"});
    ASSERT_TRUE(FBlock.Dynamic.SetDynamicTagValue("CMD1", false, 0));
    DrvThreads::TThreadsList threads;
    threads.CreateThreads(*FDevices, true);
    threads.ResumeAll();

    DrvShared::TCommandEntry write = Command(300, 100000);  // a word: it would go out as 34464
    write.OldValue = 40;
    Submit({write});
    ASSERT_TRUE(WaitUntil([&] { return FBlock.Commands.State() == Intercom::BatchFinished; }, 3000));
    // A value outside the type's range is acknowledged with 3, just like a refusal by the device.
    EXPECT_FLOAT_EQ(DynamicValue("CMD1"), 3.0f);
    EXPECT_TRUE(FReporter.Has("Значение команды вне диапазона типа: тег Setpoint, значение 100000."));
    server.WithMap([](modbus_mapping_t& m) { EXPECT_EQ(m.tab_registers[10], 40); });
    Intercom::TTagRecord record{};
    // The record is reread on every try, since the undone value arrives with a later flush and not
    // with the end of the batch.
    EXPECT_TRUE(WaitUntil([&] { return FBlock.Tags.ReadRecord(0, record) && record.Value == 40.0f; }, 3000))
        << record.Value;
}
