// The host's journal: repeats fold into one row with a count and the time of the last, a
// flood of one source never pushes out another source's rows, and the headless lines say
// each new row at once and each row's count later.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/HostJournal.h"
#include "platform/win/Window.h"

namespace {

using HostJournal::TItem;
using HostJournal::TJournal;

std::vector<std::string> Texts(const std::vector<TItem>& rows)
{
    std::vector<std::string> texts;
    for (const TItem& row : rows)
        texts.push_back(row.Source + "/" + std::to_string(row.Code) + "/" + row.Text + " x" +
                        std::to_string(row.Count));
    return texts;
}

TEST(HostJournal, RepeatsFoldIntoOneRowThatMovesToTheNewestPlace)
{
    TJournal journal;
    journal.Add("AMBUS-TCP", -1, "не MODBUS", 100.25);
    journal.Add("ARCHIVE", -3, "запись не удалась", 100.5);
    journal.Add("AMBUS-TCP", -1, "не MODBUS", 101.0);
    const TItem last = journal.Add("AMBUS-TCP", -1, "не MODBUS", 102.0);
    // The same source and text with another code, or the same code from another source,
    // is another item.
    journal.Add("AMBUS-TCP", 0, "не MODBUS", 103.0);
    journal.Add("KVSERVER", -1, "не MODBUS", 104.0);

    EXPECT_EQ(last.Count, 3u);
    EXPECT_EQ(last.When, 100.25);
    EXPECT_EQ(last.Last, 102.0);
    EXPECT_EQ(last.Id, 1u);
    const std::vector<TItem> rows = journal.Since(0).Items;
    EXPECT_EQ(Texts(rows), (std::vector<std::string>{"ARCHIVE/-3/запись не удалась x1", "AMBUS-TCP/-1/не MODBUS x3",
                                                     "AMBUS-TCP/0/не MODBUS x1", "KVSERVER/-1/не MODBUS x1"}));
    // A reader that saw everything up to the ARCHIVE row gets the folded row again, with
    // its count, and what came after it.
    const std::vector<TItem> changed = journal.Since(rows[0].Seq).Items;
    ASSERT_EQ(changed.size(), 3u);
    EXPECT_EQ(changed[0].Id, 1u);
    EXPECT_EQ(changed[0].Count, 3u);
    EXPECT_TRUE(journal.Since(rows.back().Seq).Items.empty());
}

// A full journal: the source with the most rows gives its oldest row that is no failure,
// so one source's flood of differing texts never takes another source's rows.
TEST(HostJournal, AFloodOfOneSourcePushesOutOnlyItsOwnRowsAndKeepsItsFailuresLongest)
{
    TJournal journal(6);
    journal.Add("ARCHIVE", -3, "запись не удалась", 1);
    journal.Add("KOVHOST", -1, "модуль Link не запущен", 2);
    journal.Add("KOVHOST", 0, "модуль Agent запущен", 3);
    journal.Add("AMBUS-TCP", -1, "порт занят", 4);
    for (int i = 0; i < 50; ++i)
        journal.Add("AMBUS-TCP", 0, "клиент " + std::to_string(i) + " отключён", 5 + i);
    EXPECT_EQ(journal.Size(), 6u);
    EXPECT_EQ(Texts(journal.Since(0).Items),
              (std::vector<std::string>{"ARCHIVE/-3/запись не удалась x1", "KOVHOST/-1/модуль Link не запущен x1",
                                        "KOVHOST/0/модуль Agent запущен x1", "AMBUS-TCP/-1/порт занят x1",
                                        "AMBUS-TCP/0/клиент 48 отключён x1", "AMBUS-TCP/0/клиент 49 отключён x1"}));
}

TEST(HostJournal, AReaderLearnsWhichRowsWentAndStartsAgainWhenThatIsNoLongerKnown)
{
    TJournal journal(3);
    journal.Add("A", 0, "a", 1);  // seq 1
    journal.Add("B", 0, "b", 2);  // seq 2
    journal.Add("B", 0, "c", 3);  // seq 3
    journal.Add("B", 0, "d", 4);  // seq 4: B's oldest ("b", id 2) goes
    HostJournal::TChanges changes = journal.Since(3);
    EXPECT_FALSE(changes.Whole);
    EXPECT_EQ(changes.Removed, std::vector<uint64_t>{2});
    EXPECT_EQ(Texts(changes.Items), std::vector<std::string>{"B/0/d x1"});
    // The record of removals is as deep as the journal: a reader far behind starts again.
    for (int i = 0; i < 5; ++i)
        journal.Add("B", 0, "e" + std::to_string(i), 5 + i);
    changes = journal.Since(4);
    EXPECT_TRUE(changes.Whole);
    EXPECT_EQ(Texts(changes.Items), (std::vector<std::string>{"A/0/a x1", "B/0/e3 x1", "B/0/e4 x1"}));
}

TEST(HostJournal, HeadlessLinesSayEachNewRowAtOnceAndTheCountOfItsRepeatsLater)
{
    std::vector<std::string> lines;
    {
        TJournal journal;
        journal.SetPrinter([&](const std::string& line) { lines.push_back(line); });
        journal.Add("AMBUS-TCP", -1, "не MODBUS\nпакет", 1);
        EXPECT_EQ(lines, std::vector<std::string>{"journal AMBUS-TCP -1 не MODBUS пакет"});
        journal.Add("AMBUS-TCP", -1, "не MODBUS\nпакет", 2);
        journal.Add("KVSERVER", -15, "Потеря связи", 3);
        journal.Add("AMBUS-TCP", -1, "не MODBUS\nпакет", 4);
        // Repeats wait for their line; a new row does not.
        EXPECT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1], "journal KVSERVER -15 Потеря связи");
        ASSERT_TRUE(Win::WaitProcessing([&] { return lines.size() == 3; }, 5000));
        EXPECT_EQ(lines[2], "repeated AMBUS-TCP -1 3 не MODBUS пакет");
        journal.Add("KVSERVER", -15, "Потеря связи", 5);
        journal.Add("KVSERVER", -15, "Потеря связи", 6);
        EXPECT_EQ(lines.size(), 3u);
    }
    // The end prints what is still owed.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "repeated KVSERVER -15 3 Потеря связи");
}

}  // namespace
