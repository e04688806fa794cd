// Live values: ids, read and write, notices delivered on the window's own thread, the
// per-thread write buffer, the kept history and the data-access record.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "core/CNApi.h"
#include "core/DTAApi.h"
#include "core/VLApi.h"
#include "core/tests/ProjectFixture.h"
#include "platform/text/Cp1251.h"
#include "platform/win/Window.h"

using CoreRecords::TTagValueEntry;
using CoreRecords::TTimeStamp;

namespace {

// Loads the standard project before each test, so Level starts at 12.5 whatever an earlier test
// wrote.
class LiveValues : public ::testing::Test {
protected:
    void SetUp() override { Dir.LoadStandard(); }
    // Returns the internal id, negative for an unknown name. The internal id is what the CN value
    // calls take.
    static int32_t Id(const char* utf8) { return CNGetVariableInternalId(Cp1251::FromUtf8(utf8).c_str(), 0, 0); }
    static float Value(int32_t id)
    {
        // NAN equals nothing, so a call that fails to write the value also fails the caller's
        // comparison.
        float v = NAN;
        EXPECT_EQ(CNGetVariableValue(id, &v, nullptr), 0);
        return v;
    }
    CoreTest::TTempProject Dir;
};

// A window that records the notices it receives and the thread it received them on.
struct TRecorder {
    // Guards the two vectors, which are filled on the window's thread. Tests read them without the
    // lock, but only after Count shows the notice or the owning thread has been joined.
    std::mutex Lock;
    std::vector<TTagValueEntry> Entries;
    std::vector<std::thread::id> Threads;
    std::atomic<int> Count{0};

    // The handler captures this, so the recorder must outlive the window that uses it.
    Win::TMessageHandler Handler()
    {
        return [this](Win::UINT msg, Win::WPARAM, Win::LPARAM l) -> Win::LRESULT {
            if (msg != CoreRecords::WM_TAGVALUE)
                return 0;
            std::lock_guard<std::mutex> lock(Lock);
            // The message carries only a pointer to the entry, so the entry is copied while the
            // message is being handled.
            Entries.push_back(*reinterpret_cast<const TTagValueEntry*>(l));
            Threads.push_back(std::this_thread::get_id());
            // Raised after both vectors are filled, so whoever sees the new count also finds the
            // entry and its thread.
            ++Count;
            return 0;
        };
    }
};

}  // namespace

TEST_F(LiveValues, InternalIdsAreNotExternalIds)
{
    for (const auto& [name, external] :
         std::vector<std::pair<const char*, int32_t>>{{"Pump1", 17}, {"Level", 5}, {"Уставка", 3}, {"Mode", 40}}) {
        SCOPED_TRACE(name);
        const int32_t internal = Id(name);
        EXPECT_GT(internal, 0);
        EXPECT_NE(internal, external);
        EXPECT_EQ(CNInternalIDToExternalId(internal), external);
        EXPECT_EQ(CNExternalIdToInternalID(external), internal);
    }
    EXPECT_LT(Id("Unknown"), 0);
    EXPECT_LT(CNExternalIdToInternalID(4), 0);
    EXPECT_LT(CNInternalIDToExternalId(5), 0);  // an external id is no internal one
}

TEST_F(LiveValues, ReadAndWriteWithTimeStamps)
{
    const int32_t level = Id("Level");
    EXPECT_FLOAT_EQ(Value(level), 12.5f);
    // The stamp is milliseconds since midnight plus a day number: 3600000 is one hour into day
    // 738000.
    ASSERT_EQ(CNSetVariableValue(level, 77.25f, 3600000, 738000), 0);
    float v = 0;
    TTimeStamp stamp{};
    ASSERT_EQ(CNGetVariableValue(level, &v, &stamp), 0);
    EXPECT_FLOAT_EQ(v, 77.25f);
    EXPECT_EQ(stamp.Time, 3600000);
    EXPECT_EQ(stamp.Date, 738000);

    EXPECT_EQ(CNSetVariableValue(level + 1000, 1, 0, 0), CNApi::kUnknownId);
    EXPECT_EQ(CNSetVariableValue(level, NAN, 0, 0), CNApi::kBadArgument);
    // A day has 86400000 milliseconds, so the last valid time is 86399999 and this is the first
    // one refused.
    EXPECT_EQ(CNSetVariableValue(level, 1, 86400000, 738000), CNApi::kBadArgument);
    EXPECT_EQ(CNSetVariableValue(level, 1, 0, -3), CNApi::kBadArgument);
    // None of the refused writes may have touched the stored value.
    EXPECT_FLOAT_EQ(Value(level), 77.25f);

    CoreRecords::TVariableInfo info;
    // This call answers 1 for found and 0 for not found, the reverse of the calls that return 0 on
    // success. It is asked by internal id, yet the record holds the external one.
    EXPECT_EQ(CNGetVariableInfoById(level, &info), 1);
    EXPECT_EQ(info.Id, 5);
    EXPECT_EQ(CNGetVariableInfoById(5, &info), 0);
}

TEST_F(LiveValues, NoticeFromAWorkerArrivesOnTheGuiThread)
{
    TRecorder rec;
    const Win::HWND window = Win::CreateWindowHandle(rec.Handler());
    ASSERT_NE(window, 0u);
    const int32_t level = Id("Level"), pump = Id("Pump1");
    // The first element is the number of ids that follow.
    const int32_t block[] = {2, level, pump};
    ASSERT_EQ(CNRegisterGroupOfVariables(window, block, 1), 0);

    std::thread worker([&] { CNSetVariableValue(level, 30, 1000, 738001); });
    // Notices for this window run only while its own thread processes messages. The pumping must
    // come before the join: the worker's write waits until the notice is handled, so joining first
    // would block both threads.
    EXPECT_TRUE(Win::WaitProcessing([&] { return rec.Count.load() == 1; }, 5000));
    worker.join();
    ASSERT_EQ(rec.Count.load(), 1);
    EXPECT_EQ(rec.Threads[0], std::this_thread::get_id());
    const TTagValueEntry& e = rec.Entries[0];
    EXPECT_EQ(e.Id, level);
    EXPECT_FLOAT_EQ(e.Value, 30);
    EXPECT_FLOAT_EQ(e.OldValue, 12.5f);
    EXPECT_EQ(e.Time, 1000);
    EXPECT_EQ(e.Date, 738001);

    // The same value again is no change; an unregistered tag sends nothing.
    EXPECT_EQ(CNSetVariableValue(level, 30, 2000, 738001), 0);
    EXPECT_EQ(CNSetVariableValue(Id("Pump2"), 0, 0, 0), 0);
    // Gives any wrongly sent notice a chance to arrive before the count is checked again.
    Win::ProcessMessages();
    EXPECT_EQ(rec.Count.load(), 1);

    // After this the window still exists, so the silence on the next write comes from the
    // unregistration and not from a dead window.
    ASSERT_EQ(CNUnregisterGroupOfVariables(window, block), 0);
    EXPECT_EQ(CNSetVariableValue(level, 31, 0, 0), 0);
    Win::ProcessMessages();
    EXPECT_EQ(rec.Count.load(), 1);
    Win::DestroyWindowHandle(window);
}

TEST_F(LiveValues, NoticeToAWindowOfAnotherThreadRunsThere)
{
    TRecorder rec;
    std::promise<Win::HWND> made;
    std::atomic<bool> stop{false};
    std::thread::id ownerId;
    std::thread owner([&] {
        ownerId = std::this_thread::get_id();
        // A window belongs to the thread that creates it, so it has to be made here and its handle
        // passed out through the promise.
        made.set_value(Win::CreateWindowHandle(rec.Handler()));
        // Keeps handling messages until the test says stop. The limit of 10 seconds keeps a failed
        // test from hanging.
        Win::WaitProcessing([&] { return stop.load(); }, 10000);
    });
    const Win::HWND window = made.get_future().get();
    ASSERT_NE(window, 0u);
    const int32_t pump = Id("Pump1");
    const int32_t block[] = {1, pump};
    ASSERT_EQ(CNRegisterGroupOfVariables(window, block, 1), 0);
    // The write returns once the owner thread has handled the notice.
    ASSERT_EQ(CNSetVariableValue(pump, 1, 0, 0), 0);
    stop = true;
    // After the join the recorder and ownerId can be read without a lock.
    owner.join();
    ASSERT_EQ(rec.Count.load(), 1);
    EXPECT_EQ(rec.Threads[0], ownerId);
    EXPECT_EQ(rec.Entries[0].Id, pump);
    EXPECT_FLOAT_EQ(rec.Entries[0].Value, 1);
    EXPECT_FLOAT_EQ(rec.Entries[0].OldValue, 0);
}

TEST_F(LiveValues, RegistrationNeedsALiveWindow)
{
    const int32_t block[] = {1, Id("Level")};
    // A handle that no window has is refused before anything is registered, with or without a
    // valid block.
    EXPECT_EQ(CNRegisterGroupOfVariables(0x7FFFFFF0, block, 1), CNApi::kBadArgument);
    EXPECT_EQ(CNRegisterGroupOfVariables(0x7FFFFFF0, nullptr, 1), CNApi::kBadArgument);
}

TEST_F(LiveValues, BufferOfOneThreadIsNeverSentByAnother)
{
    const int32_t level = Id("Level"), setpoint = Id("Уставка"), pump = Id("Pump2");
    // The two promises force the order under test: the worker adds its first value, this thread
    // sends its own batch, and only then does the worker finish and send. Without them the batches
    // might never overlap.
    std::promise<void> halfBuilt, otherSent;
    std::thread worker([&] {
        // The worker's batch: both values or neither.
        EXPECT_EQ(CNDataToDataBuffer(TTagValueEntry{level, 1, 0, 0, 0}), 0);
        halfBuilt.set_value();
        otherSent.get_future().wait();
        EXPECT_EQ(CNDataToDataBuffer(TTagValueEntry{setpoint, 2, 0, 0, 0}), 0);
        EXPECT_EQ(CNSendBuffer(), 0);
        // Each thread clears and sends only its own buffer, so the worker ends its batch itself.
        EXPECT_EQ(CNClearDataBuffer(), 0);
    });
    halfBuilt.get_future().wait();
    // The dialog's own batch goes out while the worker's is half built.
    EXPECT_EQ(CNDataToDataBuffer(TTagValueEntry{pump, 0, 0, 0, 0}), 0);
    EXPECT_EQ(CNSendBuffer(), 0);
    EXPECT_FLOAT_EQ(Value(pump), 0);
    EXPECT_FLOAT_EQ(Value(level), 12.5f);  // not sent by the dialog
    otherSent.set_value();
    worker.join();
    EXPECT_FLOAT_EQ(Value(level), 1);
    EXPECT_FLOAT_EQ(Value(setpoint), 2);
}

TEST_F(LiveValues, BufferSendIsWholeAndClearDropsIt)
{
    const int32_t level = Id("Level"), temp = Id("Temp");
    EXPECT_EQ(CNDataToDataBuffer(TTagValueEntry{level, 5, 0, 100, 738000}), 0);
    EXPECT_EQ(CNClearDataBuffer(), 0);
    // Sending an empty buffer succeeds and writes nothing.
    EXPECT_EQ(CNSendBuffer(), 0);
    EXPECT_FLOAT_EQ(Value(level), 12.5f);

    // Entries are checked when they are added. The two refused ones don't spoil the batch, as the
    // good entries added after them are sent.
    EXPECT_EQ(CNDataToDataBuffer(TTagValueEntry{level + 500, 5, 0, 0, 0}), CNApi::kUnknownId);
    EXPECT_EQ(CNDataToDataBuffer(TTagValueEntry{level, INFINITY, 0, 0, 0}), CNApi::kBadArgument);
    EXPECT_EQ(CNDataToDataBuffer(TTagValueEntry{level, 6, 0, 100, 738000}), 0);
    EXPECT_EQ(CNDataToDataBuffer(TTagValueEntry{temp, -7, 0, 100, 738000}), 0);
    EXPECT_EQ(CNSendBuffer(), 0);
    EXPECT_FLOAT_EQ(Value(level), 6);
    EXPECT_FLOAT_EQ(Value(temp), -7);
    // A sent batch is not sent again by the next send.
    EXPECT_EQ(CNSetVariableValue(level, 8, 0, 0), 0);
    EXPECT_EQ(CNSendBuffer(), 0);
    EXPECT_FLOAT_EQ(Value(level), 8);
}

TEST_F(LiveValues, KeptHistoryInTheStoredLayout)
{
    const int32_t level = Id("Level");
    // The value loaded with the project is not history, so before the first write there is nothing
    // to fetch.
    EXPECT_LE(CNGetStoredValueDataSize(level), 0);
    ASSERT_EQ(CNSetVariableValue(level, 1.5f, 1000, 738000), 0);
    ASSERT_EQ(CNSetVariableValue(level, 2.5f, 2000, 738000), 0);
    // Written last but stamped earliest. The history keeps the order of writing, so this entry
    // comes third and is not sorted by time.
    ASSERT_EQ(CNSetVariableValue(level, 3.5f, 500, 738000), 0);
    ASSERT_EQ(CNGetStoredValueDataSize(level), 4 + 3 * 12);

    unsigned char buffer[40];
    ASSERT_EQ(CNGetStoredValueData(level, buffer, sizeof buffer), 0);
    // Little-endian layout: a 4-byte count, then 12 bytes per entry for value, time and date.
    // 738000 is 0x0B42D0, stored as D0 42 0B 00, and 1.5 is 0x3FC00000, stored as 00 00 C0 3F.
    const unsigned char expected[40] = {
        3,    0,    0,    0,                                            // count
        0x00, 0x00, 0xC0, 0x3F, 0xE8, 0x03, 0, 0, 0xD0, 0x42, 0x0B, 0,  // 1.5, 1000, 738000
        0x00, 0x00, 0x20, 0x40, 0xD0, 0x07, 0, 0, 0xD0, 0x42, 0x0B, 0,  // 2.5, 2000, 738000
        0x00, 0x00, 0x60, 0x40, 0xF4, 0x01, 0, 0, 0xD0, 0x42, 0x0B, 0,  // 3.5, 500, 738000
    };
    EXPECT_EQ(std::memcmp(buffer, expected, sizeof expected), 0);

    // A buffer too small for all of it receives the newest entries that fit.
    unsigned char small[4 + 12 + 5];
    // Of the 21 bytes, 4 go to the count and 12 to one entry. The remaining 5 can't hold another,
    // so the count says 1.
    ASSERT_EQ(CNGetStoredValueData(level, small, sizeof small), 0);
    EXPECT_EQ(small[0], 1);
    // Offset 28 is 4 + 2 * 12, the third entry. Newest means written last, even though its stamp
    // of 500 is the earliest.
    EXPECT_EQ(std::memcmp(small + 4, expected + 28, 12), 0);
    // Three bytes can't even hold the count.
    EXPECT_EQ(CNGetStoredValueData(level, small, 3), CNApi::kBadArgument);

    // Ten writes more than the history holds: the size must stop growing at the full depth.
    for (int i = 0; i < int(CNApi::kHistoryDepth) + 10; ++i)
        CNSetVariableValue(level, float(100 + i), 0, 0);
    EXPECT_EQ(CNGetStoredValueDataSize(level), int32_t(4 + CNApi::kHistoryDepth * 12));
}

TEST_F(LiveValues, DataAccessRecordCarriesTheCurrentValueAt764)
{
    ASSERT_EQ(CNSetVariableValue(Id("Level"), 66.5f, 1234, 738002), 0);
    unsigned char record[sizeof(CoreRecords::TDtaVariableInfo)];
    // Asked by external id, unlike the CN calls. An unknown id gives -1 and a null record -2.
    ASSERT_EQ(DTAGetVariableInfoByID(5, reinterpret_cast<CoreRecords::TDtaVariableInfo*>(record)), 0);
    float value;
    int32_t id, time, date;
    std::memcpy(&value, record + 764, 4);
    std::memcpy(&id, record, 4);
    std::memcpy(&time, record + 768, 4);
    std::memcpy(&date, record + 772, 4);
    EXPECT_FLOAT_EQ(value, 66.5f);
    EXPECT_EQ(id, 5);
    EXPECT_EQ(time, 1234);
    EXPECT_EQ(date, 738002);
    EXPECT_EQ(DTAGetVariableInfoByID(6, reinterpret_cast<CoreRecords::TDtaVariableInfo*>(record)), -1);
    EXPECT_EQ(DTAGetVariableInfoByID(5, nullptr), -2);
}

TEST_F(LiveValues, DataAccessFollowsWritesOfAnotherThreadWithTheirOwnStamps)
{
    // One writer counts up; the stamp of write n is time n, date 700000 + n. Readers on
    // other threads must never see a value with another write's stamp, nor go back.
    const int32_t level = Id("Level");
    // A float holds every whole number up to 16777216 exactly, so each write number survives as a
    // value and can be compared with its stamp.
    constexpr int kWrites = 200000;
    ASSERT_EQ(CNSetVariableValue(level, 1, 1, 700001), 0);
    std::atomic<bool> done{false};
    std::atomic<int> readersStarted{0};
    std::atomic<long> torn{0}, backwards{0}, reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            CoreRecords::TDtaVariableInfo data{};
            float last = 0;
            // The writer starts only when all readers have reported here, so they overlap with the
            // writes instead of starting after them.
            ++readersStarted;
            long n = 0;
            for (bool more = true; more;) {
                // The flag is read before the look-up, not after. The last round therefore looks
                // up after the writer has finished, and must see the final value.
                more = !done.load();
                ASSERT_EQ(DTAGetVariableInfoByID(5, &data), 0);
                ++n;
                const int written = int(data.Value);
                // Value 7 must come with time 7 and date 700007. Any other mix means that parts of
                // two writes were read together.
                if (float(written) != data.Value || data.Time != written || data.Date != 700000 + written)
                    ++torn;
                if (data.Value < last)
                    ++backwards;
                last = data.Value;
            }
            if (last != float(kWrites))
                ++backwards;  // the read after the end sees the last write
            // Counted locally and added once, which keeps the readers from contending for a shared
            // counter during the loop.
            reads += n;
        });
    while (readersStarted.load() < 3)
        std::this_thread::yield();
    std::thread writer([&] {
        for (int n = 2; n <= kWrites; ++n)
            if (CNSetVariableValue(level, float(n), n, 700000 + n) != 0) {
                ADD_FAILURE() << "write " << n;
                // Leaves the loop but still reaches the line that sets done. Returning here would
                // leave the readers running forever.
                break;
            }
        done = true;
    });
    writer.join();
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(backwards.load(), 0);
    EXPECT_GE(reads.load(), 3);

    // An equal value only renews the stamp, and the record shows the new one.
    ASSERT_EQ(CNSetVariableValue(level, float(kWrites), 5, 700005), 0);
    CoreRecords::TDtaVariableInfo data{};
    ASSERT_EQ(DTAGetVariableInfoByID(5, &data), 0);
    EXPECT_EQ(data.Value, float(kWrites));
    EXPECT_EQ(data.Time, 5);
    EXPECT_EQ(data.Date, 700005);
}

TEST_F(LiveValues, DataAccessFindsEveryIdOfCloseAndOfScatteredNumbering)
{
    // Close ids are looked up by table, scattered ones by hash: both must find each tag
    // and nothing else, at the ends of the id range and in its gaps.
    struct TCase {
        const char* Name;
        const char* Tags;
        std::vector<std::pair<int32_t, float>> Known;
        std::vector<int32_t> Unknown;
    };
    // The unknown ids lie before the first id, in the gaps, just past the ends and at the limits
    // of the type. For the close ids 3, 4 and 9 these include 2, 5, 8 and 10. The extremes matter
    // because an id turned into a table position by subtraction could overflow or wrap into range.
    const TCase cases[] = {
        {"close ids with a gap",
         "id;name;address;value\n3;A;P:1;30\n4;B;P:2;40\n9;C;P:3;90\n",
         {{3, 30}, {4, 40}, {9, 90}},
         {1, 2, 5, 8, 10, -1, INT32_MIN, INT32_MAX}},
        {"scattered ids",
         "id;name;address;value\n7;A;P:1;1\n1000000000;B;P:2;2\n2147483647;C;P:3;3\n",
         {{7, 1}, {1000000000, 2}, {INT32_MAX, 3}},
         {8, 999999999, 2147483646, -7, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case replaces the loaded project, so the ids of the case before it must be gone
        // too.
        Dir.LoadStandard(CoreTest::kIni, c.Tags);
        CoreRecords::TDtaVariableInfo data;
        for (const auto& [id, value] : c.Known) {
            ASSERT_EQ(DTAGetVariableInfoByID(id, &data), 0) << id;
            EXPECT_EQ(data.Id, id);
            EXPECT_FLOAT_EQ(data.Value, value);
            CoreRecords::TVariableInfo info;
            // The directory call must agree with the data-access call on which ids exist.
            ASSERT_EQ(VLGetVariableInfoById(id, nullptr, &info), 0) << id;
            EXPECT_EQ(info.Id, id);
        }
        for (int32_t id : c.Unknown) {
            EXPECT_EQ(DTAGetVariableInfoByID(id, &data), -1) << id;
            CoreRecords::TVariableInfo info;
            EXPECT_EQ(VLGetVariableInfoById(id, nullptr, &info), VLApi::kNotFound) << id;
        }
    }
}

TEST_F(LiveValues, DataAccessOnAnotherThreadFollowsTheProject)
{
    // Each thread keeps its own descriptors: a thread that read the old project must
    // answer from the new one after a load, and with -3 after an unload.
    // One worker thread throughout, so its kept set is the one under test.
    std::vector<std::pair<int32_t, float>> seen;
    // Guards seen, asked, done and wanted. The condition variable serves both directions: a new
    // question for the worker and an answer for the test.
    std::mutex lock;
    std::condition_variable step;
    int asked = 0, done = 0;
    int32_t wanted = 0;
    std::thread worker([&] {
        // The number of rounds must match the number of asks below. With fewer asks the worker
        // would wait forever and the join would hang.
        for (int round = 1; round <= 3; ++round) {
            int32_t id;
            {
                std::unique_lock<std::mutex> l(lock);
                // Comparing counters instead of relying on the wake-up alone means a question
                // asked before the worker gets here isn't lost.
                step.wait(l, [&] { return asked >= round; });
                id = wanted;
            }
            CoreRecords::TDtaVariableInfo data{};
            // Runs without the lock, since id was copied under it. The test thread changes the
            // project only between questions, when the worker is waiting.
            const int32_t result = DTAGetVariableInfoByID(id, &data);
            std::lock_guard<std::mutex> l(lock);
            seen.emplace_back(result, data.Value);
            ++done;
            step.notify_all();
        }
    });
    // Asks one question and waits for its answer, so the worker's reads and the project changes
    // strictly alternate.
    auto ask = [&](int32_t id) {
        std::unique_lock<std::mutex> l(lock);
        wanted = id;
        ++asked;
        step.notify_all();
        EXPECT_TRUE(step.wait_for(l, std::chrono::seconds(10), [&] { return done >= asked; }));
        return seen.back();
    };
    EXPECT_EQ(ask(5), std::make_pair(0, 12.5f));
    Dir.LoadStandard(CoreTest::kIni, "id;name;address;value\n5;Other;P:1;1\n");
    EXPECT_EQ(ask(5), std::make_pair(0, 1.0f));
    Project::Unload();
    // Only the result code is checked, as a failed look-up gives no value to rely on.
    EXPECT_EQ(ask(5).first, -3);
    worker.join();
}

TEST_F(LiveValues, DataAccessAndDirectoryFollowAProjectLoadedAnew)
{
    // Descriptors are kept per project: a new load of the same folder must not answer
    // with the texts, ids or values of the one before.
    unsigned char record[sizeof(CoreRecords::TDtaVariableInfo)];
    auto* data = reinterpret_cast<CoreRecords::TDtaVariableInfo*>(record);
    CoreRecords::TVariableInfo info;
    ASSERT_EQ(DTAGetVariableInfoByID(5, data), 0);
    EXPECT_FLOAT_EQ(data->Value, 12.5f);
    ASSERT_EQ(VLGetVariableInfoById(5, nullptr, &info), 0);
    EXPECT_EQ(std::string(info.Description), Cp1251::FromUtf8("Уровень"));

    // Id 5 stays but gets another name, text and value, 77 is new, and 17 from the standard
    // project is gone. Each of them would expose a record kept from the old project.
    Dir.LoadStandard(CoreTest::kIni,
                     "id;name;address;description;value\n"
                     "5;Level2;PLC:1;Новый уровень;7\n"
                     "77;Extra;PLC:2;Ещё;3\n");
    ASSERT_EQ(DTAGetVariableInfoByID(5, data), 0);
    EXPECT_FLOAT_EQ(data->Value, 7);
    ASSERT_EQ(VLGetVariableInfoById(5, nullptr, &info), 0);
    EXPECT_EQ(std::string(info.Name), "Level2");
    EXPECT_EQ(std::string(info.Description), Cp1251::FromUtf8("Новый уровень"));
    ASSERT_EQ(DTAGetVariableInfoByID(77, data), 0);
    EXPECT_FLOAT_EQ(data->Value, 3);
    // 17 was Pump1 in the project before.
    EXPECT_EQ(DTAGetVariableInfoByID(17, data), -1);
    EXPECT_EQ(VLGetVariableInfoById(17, nullptr, &info), VLApi::kNotFound);
    ASSERT_EQ(VLGetVariableInfoByName("Extra", nullptr, &info), 0);
    EXPECT_EQ(info.Id, 77);

    Project::Unload();
    EXPECT_EQ(DTAGetVariableInfoByID(5, data), -3);
    EXPECT_EQ(VLGetVariableInfoById(5, nullptr, &info), VLApi::kNoProject);
}

TEST_F(LiveValues, ValuesOfManyIdsInOneCallFollowWritesAndANewProject)
{
    ASSERT_EQ(CNSetVariableValue(Id("Level"), 66.5f, 1234, 738002), 0);
    // Known, unknown and repeated ids; more than one piece of the call's own batching.
    std::vector<int32_t> ids;
    // The pattern repeats as 5, 6, -7: one known id and two unknown ones, a hundred times over.
    for (int i = 0; i < 300; ++i)
        ids.push_back(i % 3 == 0 ? 5 : (i % 3 == 1 ? 6 : -7));
    // NAN and 9 are values the call never returns here, so a skipped slot shows. Unknown ids must
    // be written as well, as 0.0 with found 0.
    std::vector<float> values(ids.size(), NAN);
    std::vector<uint8_t> found(ids.size(), 9);
    ASSERT_EQ(DTAGetVariableValues(ids.data(), int32_t(ids.size()), values.data(), found.data()), 0);
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(found[i], ids[i] == 5 ? 1 : 0);
        EXPECT_FLOAT_EQ(values[i], ids[i] == 5 ? 66.5f : 0.0f);
    }
    // With a count of 0 the arrays aren't needed and may be null. A negative count, or null ids
    // with a positive count, gives -2.
    EXPECT_EQ(DTAGetVariableValues(ids.data(), 0, nullptr, nullptr), 0);
    EXPECT_EQ(DTAGetVariableValues(ids.data(), -1, values.data(), found.data()), -2);
    EXPECT_EQ(DTAGetVariableValues(nullptr, 2, values.data(), found.data()), -2);

    Dir.LoadStandard(CoreTest::kIni,
                     "id;name;address;description;value\n5;Level2;PLC:1;Новый;7\n6;Extra;PLC:2;Ещё;3\n");
    // The first three ids are 5, 6 and -7. Id 6 was unknown before and exists in the new project,
    // so the answer must change from not found to 3.
    ASSERT_EQ(DTAGetVariableValues(ids.data(), 3, values.data(), found.data()), 0);
    EXPECT_EQ(found[0], 1);
    EXPECT_FLOAT_EQ(values[0], 7);
    EXPECT_EQ(found[1], 1);
    EXPECT_FLOAT_EQ(values[1], 3);
    EXPECT_EQ(found[2], 0);

    Project::Unload();
    EXPECT_EQ(DTAGetVariableValues(ids.data(), 3, values.data(), found.data()), -3);
}
