// The value buffer, the write command buffer and the change filter over a real block.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include "core/HostRecords.h"
#include "drivers/master/DrvBuffers.h"
#include "drivers/master/VeltDriver.h"
#include "drivers/master/tests/VeltFixture.h"
#include "platform/format/DateTime.h"
#include "platform/text/FixedText.h"

namespace {

using DrvBuffers::TCommandsBuffer;
using DrvBuffers::TReceivedBuffer;
using HostRecords::TTagValueBlock;

using VeltFixture::kMessage;
using VeltFixture::THostWindow;

TEST(DrvBuffers, FullBufferDropsTheOldestHundredWhenTheHostRefuses)
{
    THostWindow host;
    host.Accept = false;
    DrvShared::TDriverErrorClass log;
    TReceivedBuffer buffer(host.Handle, kMessage, 7);
    buffer.Log = &log;
    for (int32_t i = 1; i <= 1204; ++i)
        ASSERT_TRUE(buffer.AddValue(i, float(i)));
    EXPECT_EQ(buffer.Count(), 1204);
    EXPECT_TRUE(buffer.AddValue(1205, 1205));
    ASSERT_EQ(buffer.Count(), 1105);
    EXPECT_EQ(buffer.Block().Entries[0].Id, 101);
    EXPECT_EQ(buffer.Block().Entries[1104].Id, 1205);
    EXPECT_EQ(buffer.Block().Entries[1104].OldValue, 1205.0f);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], "0: Critical section proc");

    // A refused flush keeps the entries for the next attempt; an accepted one empties.
    EXPECT_FALSE(buffer.Flush());
    EXPECT_EQ(buffer.Count(), 1105);
    host.Accept = true;
    EXPECT_TRUE(buffer.Flush());
    EXPECT_EQ(buffer.Count(), 0);
    EXPECT_EQ(host.ModuleId, 7);
    ASSERT_EQ(host.Taken.size(), 1105u);
    EXPECT_EQ(host.Taken.front().Id, 101);
}

TEST(DrvBuffers, FlushWithoutHostWindowLogsAndEmpties)
{
    DrvShared::TDriverErrorClass log;
    TReceivedBuffer buffer(0, kMessage, 1);
    buffer.Log = &log;
    buffer.AddValue(1, 1);
    EXPECT_TRUE(buffer.Flush());
    EXPECT_EQ(buffer.Count(), 0);
    EXPECT_TRUE(buffer.Flush());
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"0: Invalid message ID or HostWindow", "0: Invalid message ID or HostWindow"}));
}

TEST(DrvBuffers, EntriesAreStampedWithTheCurrentTime)
{
    TReceivedBuffer buffer(0, kMessage, 1);
    const DateTime::TTimeStamp before = DateTime::DateTimeToTimeStamp(DateTime::Now());
    buffer.AddValue(3, 2.5f);
    const CoreRecords::TTagValueEntry& entry = buffer.Block().Entries[0];
    EXPECT_EQ(entry.Date, before.Date);
    EXPECT_GE(entry.Time, before.Time);
    EXPECT_LT(entry.Time - before.Time, 5000);
}

// A thread that holds the buffer's busy flag and, holding it, sends a value block of its
// own to the host window, which belongs to the thread that waits for the flag. The
// waiter must answer that send while it waits, or neither gets anywhere until the bound.
TEST(DrvBuffers, WaiterServesTheHoldersSendAndTakesTheFlagOnRelease)
{
    THostWindow host;
    TReceivedBuffer buffer(host.Handle, kMessage, 7);
    ASSERT_TRUE(buffer.AddValue(1, 1.5f));

    std::promise<bool> taken;
    std::atomic<Win::LRESULT> answer{0};
    std::atomic<bool> done{false};
    std::thread holder([&] {
        const bool held = buffer.BusyFlag().TryTake();
        taken.set_value(held);
        if (!held) {
            done = true;
            return;
        }
        auto own = std::make_unique<TTagValueBlock>();
        std::memset(own.get(), 0, sizeof(TTagValueBlock));
        own->Count = 1;
        own->Entries[0].Id = 42;
        answer = Win::SendMessage(host.Handle, kMessage, 2002, reinterpret_cast<Win::LPARAM>(own.get()));
        buffer.BusyFlag().Release();
        done = true;
    });
    std::future<bool> held = taken.get_future();
    const bool flushed = held.get() && buffer.Flush();
    const Win::LRESULT answeredInFlush = answer;
    // Served here in case the flush left the holder's send waiting.
    Win::WaitProcessing([&] { return done.load(); }, 5000);
    holder.join();
    EXPECT_TRUE(flushed) << "the flag was not taken after its holder let go";
    EXPECT_EQ(answeredInFlush, 2002) << "the holder's send was not served while the flush waited";
    ASSERT_EQ(host.Taken.size(), 2u);
    EXPECT_EQ(host.Taken[0].Id, 42);
    EXPECT_EQ(host.Taken[1].Id, 1);
    EXPECT_FALSE(buffer.BusyFlag().Held());
}

// ---------------------------------------------------------------------------------------

class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string tags =
            std::string(VeltFixture::kTags) + "7;Gate;T;tag;analog;\"B: DEVICE=1; ADDRESS=1\";;0;0;1;0;1;0;1;;0;0;0\n";
        FDir = std::make_unique<VeltFixture::TProjectDir>(tags);
        ASSERT_TRUE(FDir->Load());
        Driver.Devices().AddDefault();
        Driver.Devices().AddDefault();
        Driver.Devices().Device(0)->RoutingPrefix = "VELT";
        Driver.Devices().Device(1)->RoutingPrefix = "B";
        std::string prefixes;
        DrvVariables::BindTagsByPrefix(Tags, Driver.Devices(), prefixes);
        ASSERT_EQ(Tags.Count, 4);
        ASSERT_TRUE(Block.CreateBlock("CommandsTest.dat", 0));
    }

    // A host write block with one entry per (id, value).
    static std::unique_ptr<TTagValueBlock> Writes(std::initializer_list<std::pair<int32_t, float>> writes)
    {
        auto block = std::make_unique<TTagValueBlock>();
        std::memset(block.get(), 0, sizeof(TTagValueBlock));
        for (const auto& [id, value] : writes) {
            CoreRecords::TTagValueEntry& e = block->Entries[block->Count++];
            e.Id = id;
            e.Value = value;
            e.OldValue = -value;
        }
        return block;
    }

    // Moves one batch and answers its tag ids, then marks it finished and clears it.
    std::vector<int32_t> NextBatch()
    {
        std::vector<int32_t> ids;
        if (!Commands.MoveBatch(Block.Commands))
            return ids;
        for (int32_t i = 0; i < Block.Commands.Count(); ++i) {
            Intercom::TCommandEntry entry;
            Block.Commands.ReadEntry(i, entry);
            ids.push_back(entry.TagId);
        }
        Block.Commands.Reset();
        return ids;
    }

    std::unique_ptr<VeltFixture::TProjectDir> FDir;
    VeltDriver::TVeltmarkDriver Driver;
    DrvVariables::TDRVVariableList Tags;
    Intercom::TIntercomInterface Block;
    TCommandsBuffer Commands;
};

TEST_F(CommandsTest, CommandCarriesTheTagsAddressAndBothValues)
{
    auto writes = Writes({{2, 30}});
    ASSERT_EQ(Commands.AddCommands(writes.get(), 1, Tags), TCommandsBuffer::TAddResult::Queued);
    ASSERT_TRUE(Commands.MoveBatch(Block.Commands));
    EXPECT_EQ(Block.Commands.Prefix(), "VELT");
    EXPECT_EQ(Block.Commands.DeviceAddress(), 1);
    Intercom::TCommandEntry entry;
    ASSERT_TRUE(Block.Commands.ReadEntry(0, entry));
    EXPECT_EQ(entry.TagId, 2);
    EXPECT_EQ(FixedText::ReadShort(entry.Prefix), "VELT");
    EXPECT_EQ(entry.DeviceAddress, 1);
    EXPECT_EQ(entry.TagAddress, 101);
    EXPECT_EQ(entry.Value, 30.0f);
    EXPECT_EQ(entry.OldValue, -30.0f);
    EXPECT_EQ(Block.Commands.State(), Intercom::BatchEmpty) << "handing over is the thread's step";
}

TEST_F(CommandsTest, SecondWriteOfATagReplacesTheFirstAndUnknownIdsAreReported)
{
    auto writes = Writes({{1, 1}, {99, 5}, {1, 2}});
    EXPECT_EQ(Commands.AddCommands(writes.get(), 1, Tags), TCommandsBuffer::TAddResult::UnknownTag);
    ASSERT_EQ(Commands.Count(), 1);
    ASSERT_TRUE(Commands.MoveBatch(Block.Commands));
    Intercom::TCommandEntry entry;
    Block.Commands.ReadEntry(0, entry);
    EXPECT_EQ(entry.Value, 2.0f);
}

TEST_F(CommandsTest, BatchesHoldOneRoutingPrefixAndOneDevice)
{
    // Prefixes A, A, B, A move as A A | B | A; device 2 of the same prefix is a batch of
    // its own too.
    auto writes = Writes({{1, 1}, {2, 2}, {7, 7}, {3, 3}});
    ASSERT_EQ(Commands.AddCommands(writes.get(), 1, Tags), TCommandsBuffer::TAddResult::Queued);
    EXPECT_EQ(NextBatch(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(NextBatch(), (std::vector<int32_t>{7}));
    EXPECT_EQ(NextBatch(), (std::vector<int32_t>{3}));
    EXPECT_EQ(NextBatch(), (std::vector<int32_t>{}));
}

TEST_F(CommandsTest, NoBatchWhileTheSectionIsBusyAndOldQueueIsDropped)
{
    auto first = Writes({{1, 1}});
    Commands.AddCommands(first.get(), 1, Tags);
    ASSERT_TRUE(Commands.MoveBatch(Block.Commands));
    Block.Commands.HandOver();
    auto second = Writes({{2, 2}});
    Commands.AddCommands(second.get(), 1, Tags);
    EXPECT_FALSE(Commands.MoveBatch(Block.Commands)) << "a batch was written over a submitted one";
    EXPECT_EQ(Commands.Count(), 1);

    // More than ten queued commands are dropped as a whole when new ones arrive.
    for (int32_t i = 0; i < 10; ++i) {
        DrvBuffers::TQueuedCommand command{};
        command.Entry.TagId = 100 + i;
        Commands.AddReplacing(command);
    }
    ASSERT_EQ(Commands.Count(), 11);
    auto last = Writes({{2, 9}});
    Commands.AddCommands(last.get(), 1, Tags);
    EXPECT_EQ(Commands.Count(), 1);
}

TEST_F(CommandsTest, BadBlockCountsAreRefused)
{
    auto writes = Writes({{1, 1}});
    writes->Count = 5000;
    EXPECT_EQ(Commands.AddCommands(writes.get(), 1, Tags), TCommandsBuffer::TAddResult::UnknownTag);
    writes->Count = -1;
    EXPECT_EQ(Commands.AddCommands(writes.get(), 1, Tags), TCommandsBuffer::TAddResult::UnknownTag);
    EXPECT_EQ(Commands.Count(), 0);
}

// ---------------------------------------------------------------------------------------

TEST(DrvBuffersFilter, DeadBandAndPeriodicResend)
{
    THostWindow host;
    Intercom::TIntercomInterface block;
    ASSERT_TRUE(block.CreateBlock("FilterTest.dat", 3));
    struct Row {
        const char* name;
        float deadBand;
        float sent;
        float current;
        double ageSeconds;
        bool expectSent;
    };
    const Row rows[] = {
        {"moved by exactly the dead band", 0.5f, 1.0f, 1.5f, 0, true},
        {"moved less than the dead band", 0.5f, 1.0f, 1.25f, 0, false},
        {"dead band 0, unchanged", 0.0f, 2.0f, 2.0f, 0, false},
        {"unchanged for 600 s", 0.5f, 3.0f, 3.0f, 601, true},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        block.Tags.Initialise();
        CoreRecords::TVariableInfo info{};
        info.Id = 10;
        info.DeadBand = rows[i].deadBand;
        info.Value = rows[i].sent;
        ASSERT_TRUE(block.Tags.Append(info));
        Intercom::TTagRecord record;
        block.Tags.ReadRecord(0, record);
        block.Tags.WriteValue(0, rows[i].current, Intercom::Now() - rows[i].ageSeconds / 86400.0);

        TReceivedBuffer buffer(host.Handle, kMessage, 1);
        buffer.Intercom = &block;
        host.Taken.clear();
        EXPECT_TRUE(buffer.FilterStaticTags());
        EXPECT_TRUE(buffer.Flush());
        ASSERT_EQ(host.Taken.size(), rows[i].expectSent ? 1u : 0u);
        if (rows[i].expectSent) {
            EXPECT_EQ(host.Taken[0].Value, rows[i].current);
            block.Tags.ReadRecord(0, record);
            EXPECT_EQ(record.SentValue, rows[i].current);
        }
    }
}

}  // namespace
