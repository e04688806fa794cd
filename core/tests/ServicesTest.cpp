// The project record, the journal, the message boxes and the kernel block.
#include <gtest/gtest.h>

#include <cstring>

#include "core/HostUi.h"
#include "core/KernelBlock.h"
#include "core/LLApi.h"
#include "core/MsgBoxes.h"
#include "core/PRGApi.h"
#include "core/tests/ProjectFixture.h"
#include "platform/ipc/SharedMemory.h"
#include "platform/text/Cp1251.h"
#include "testing/ScriptedUi.h"

TEST(ProjectRecord, FolderWithTrailingSeparatorAndName)
{
    CoreTest::TTempProject dir;
    dir.LoadStandard();
    CoreRecords::TProjectInfo info;
    std::memset(&info, 0xCC, sizeof info);
    ASSERT_EQ(PRGGetProjectInfo(&info), 0);
    EXPECT_EQ(std::string(info.Folder), dir.Root);
    EXPECT_EQ(info.Folder[dir.Root.size() - 1], '/');
    EXPECT_STREQ(info.Name, "Demo");
    EXPECT_EQ(PRGGetProjectInfo(nullptr), -2);
    Project::Unload();
    EXPECT_EQ(PRGGetProjectInfo(&info), -1);
}

TEST(Journal, RecordsReachTheSinkInUtf8)
{
    LLApi::Clear();
    std::vector<LLApi::TJournalEntry> seen;
    LLApi::SetSink([&](const LLApi::TJournalEntry& e) { seen.push_back(e); });

    CoreRecords::TLogItem item;
    std::memset(&item, 0, sizeof item);
    std::memcpy(item.Source, "Rastifon", 8);
    const std::string text = Cp1251::FromUtf8("Переменная X не определена.");
    std::memcpy(item.Text, text.data(), text.size());
    item.Code = -15;
    item.Time = 4000;
    item.Date = 738000;
    EXPECT_EQ(LLAddLogItem(-1, item), 0);

    // A source that fills its whole field without a terminating zero stops at the field.
    std::memset(item.Source, 'S', sizeof item.Source);
    std::memset(item.Text, 'T', sizeof item.Text);
    EXPECT_EQ(LLAddLogItem(-1, item), 0);
    LLApi::SetSink(nullptr);

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Source, "Rastifon");
    EXPECT_EQ(seen[0].Text, "Переменная X не определена.");
    EXPECT_EQ(seen[0].Code, -15);
    EXPECT_EQ(seen[0].Time, 4000);
    EXPECT_EQ(seen[0].Date, 738000);
    EXPECT_EQ(seen[1].Source, std::string(11, 'S'));
    EXPECT_EQ(seen[1].Text, std::string(101, 'T'));
    EXPECT_EQ(LLApi::Entries().size(), 2u);
}

TEST(MessageBoxes, ScriptedAnswersThenHeadlessDefaultsAllLogged)
{
    MsgBoxes::ClearLog();
    const std::string caption = Cp1251::FromUtf8("Внимание");
    const std::string text = Cp1251::FromUtf8("ConfirmationMessage");
    {
        ScriptedUi::TScript ui;
        ui.AnswerBoxes({MsgBoxes::kYes});
        EXPECT_EQ(QuestionMessageExt(0, caption.c_str(), text.c_str(), 0), 1);
    }
    // Nobody to ask: questions are declined, other boxes acknowledged.
    EXPECT_FALSE(HostUi::Ui().MayShowWindows());
    EXPECT_EQ(QuestionMessageExt(0, caption.c_str(), text.c_str(), 0), 2);
    EXPECT_EQ(QuestionMessage(0, caption.c_str(), text.c_str(), 0), 2);
    EXPECT_EQ(ErrorMessageExt(0, Cp1251::FromUtf8("Ошибка").c_str(), "x", 0), 1);
    EXPECT_EQ(ErrorMessage(0, nullptr, nullptr, 0), 1);
    EXPECT_EQ(InfoMessageExt(0, "Info", "y", 0), 1);
    EXPECT_EQ(InfoMessage(0, "Info", "z", 0), 1);

    const auto log = MsgBoxes::Log();
    ASSERT_EQ(log.size(), 7u);
    EXPECT_EQ(log[0].Kind, MsgBoxes::TKind::Question);
    EXPECT_EQ(log[0].Caption, "Внимание");
    EXPECT_EQ(log[0].Text, "ConfirmationMessage");
    EXPECT_EQ(log[0].Answer, 1);
    EXPECT_EQ(log[1].Answer, 2);
    EXPECT_EQ(log[3].Kind, MsgBoxes::TKind::Error);
    EXPECT_EQ(log[3].Caption, "Ошибка");
    EXPECT_EQ(log[4].Caption, "");
    EXPECT_EQ(log[6].Kind, MsgBoxes::TKind::Info);
}

TEST(Kernel, SecondHostOpensTheBlockTheFirstMade)
{
    std::string error;
    ASSERT_TRUE(KernelBlock::Open(&error)) << error;
    EXPECT_FALSE(KernelBlock::OpenedExisting());
    ASSERT_TRUE(KernelBlock::SetState(2));

    // Another host on the machine: its create finds the block and opens it.
    SharedMemory::TSharedMemory second;
    ASSERT_TRUE(second.Create(KernelBlock::kName, KernelBlock::kSize));
    EXPECT_TRUE(second.AlreadyExisted());
    EXPECT_EQ(static_cast<const uint8_t*>(second.Data())[1053], 2);

    // The agent's read-only view sees the state the host sets.
    SharedMemory::TSharedMemory reader;
    ASSERT_TRUE(reader.Open("Kovaltrima Kernel", 66264, SharedMemory::TAccess::ReadOnly));
    ASSERT_TRUE(KernelBlock::SetState(1));
    EXPECT_EQ(static_cast<const uint8_t*>(reader.Data())[1053], 1);
    uint8_t state = 0;
    EXPECT_TRUE(KernelBlock::GetState(&state));
    EXPECT_EQ(state, 1);

    KernelBlock::Close();
    EXPECT_FALSE(KernelBlock::SetState(0));
}
