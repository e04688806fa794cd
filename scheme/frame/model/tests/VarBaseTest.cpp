// Bound tags against a project loaded into the stand-in core: names resolved to ids,
// values and ranges, unknown names journalled, the names text as a stream block.
#include <gtest/gtest.h>

#include "core/CNApi.h"
#include "core/LLApi.h"
#include "platform/text/FixedText.h"
#include "scheme/frame/model/VarBase.h"
#include "testing/ByteBuilder.h"
#include "testing/TempProject.h"

namespace {

using FrameTest::TBytes;
using VarBase::TBaseVarList;

const char* kTags =
    "id;name;value;min;max\n"
    "10;Level;4.5;0;100\n"
    "11;Уровень;7;-5;5\n"
    "12;OLD_T1;1;0;1\n"
    "13;OLDX_T1;1;0;1\n"
    "14;old_T2;1;0;1\n";

constexpr int32_t kLevelId = CNApi::kInternalIdBase + 0;
constexpr int32_t kCyrillicId = CNApi::kInternalIdBase + 1;

class VarBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FProject.Load(kTags);
        LLApi::Clear();
    }
    TempProject::TTempProject FProject;
};

std::vector<std::string> JournalTexts()
{
    std::vector<std::string> texts;
    for (const auto& e : LLApi::Entries()) {
        EXPECT_EQ(e.Source, "Rastifon");
        EXPECT_EQ(e.Code, 0);
        EXPECT_GT(e.Date, 0);
        texts.push_back(e.Text);
    }
    return texts;
}

TEST_F(VarBaseTest, LoadNamesTrimsSplitsResolvesAndJournalsTheUnknown)
{
    TBaseVarList list;
    list.SetMaxCount(1);  // not applied when names are loaded
    ASSERT_TRUE(list.LoadNames("  Level ;  Уровень;;Missing ;Tail"));
    ASSERT_EQ(list.GetCount(), 5);
    const char* names[] = {"Level", "Уровень", "", "Missing", "Tail"};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(list.Item(i)->Name, names[i]);

    EXPECT_EQ(list.Item(0)->Id, kLevelId);
    EXPECT_FLOAT_EQ(list.Item(0)->Value, 4.5f);
    EXPECT_FLOAT_EQ(list.Item(0)->High, 100);
    EXPECT_GT(list.Item(0)->Date, 0);
    EXPECT_EQ(list.Item(1)->Id, kCyrillicId);
    EXPECT_FLOAT_EQ(list.Item(1)->Value, 7);
    EXPECT_FLOAT_EQ(list.Item(1)->Low, -5);
    EXPECT_LT(list.Item(2)->Id, 0);
    EXPECT_LT(list.Item(3)->Id, 0);
    EXPECT_EQ(list.Item(3)->Value, 0);

    EXPECT_EQ(JournalTexts(),
              (std::vector<std::string>{"Переменная  не определена.", "Переменная Missing не определена.",
                                        "Переменная Tail не определена."}));
}

TEST_F(VarBaseTest, JournalTextIsCutToTheJournalField)
{
    TBaseVarList list;
    const std::string longName(120, 'X');
    list.LoadNames(longName);
    const auto texts = JournalTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "Переменная " + std::string(89, 'X'));  // 100 characters
}

TEST_F(VarBaseTest, AddByNameMakesRoomAndDoesNotJournal)
{
    TBaseVarList list;
    list.SetMaxCount(2);
    EXPECT_EQ(list.AddByName("Level"), kLevelId);
    EXPECT_EQ(list.AddByName("Уровень"), kCyrillicId);
    EXPECT_LT(list.AddByName("Nobody"), 0);
    ASSERT_EQ(list.GetCount(), 2) << "the oldest entry went";
    EXPECT_EQ(list.Item(0)->Name, "Уровень");
    EXPECT_FLOAT_EQ(list.Item(0)->Value, 7);
    EXPECT_EQ(list.Item(0)->High, 0) << "no range when added by name";
    EXPECT_TRUE(LLApi::Entries().empty());

    // A list of one at maximum one is emptied: room for the next.
    TBaseVarList one;
    one.AddByName("Level");
    one.SetMaxCount(1);
    EXPECT_EQ(one.GetCount(), 0);
    EXPECT_EQ(one.MaxCount(), 1);
}

TEST_F(VarBaseTest, AddByInfoDeleteAndCopy)
{
    CoreRecords::TVariableInfo info{};
    FixedText::WriteZ(info.Name, "Уровень");
    info.Value = 3;
    info.Min = -5;
    info.Max = 5;
    TBaseVarList list;
    list.AddByInfo(info);
    list.AddByName("Level");
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.Item(0)->Id, kCyrillicId);
    EXPECT_FLOAT_EQ(list.Item(0)->Value, 3);
    EXPECT_FLOAT_EQ(list.Item(0)->High, 5);

    TBaseVarList copy;
    copy.AddByName("OLD_T1");
    list.SetMaxCount(5);
    ASSERT_TRUE(list.CopyTo(&copy));
    EXPECT_EQ(copy.MaxCount(), 5);
    EXPECT_EQ(copy.GetNamesText(), "OLD_T1;Уровень;Level;");
    EXPECT_FALSE(list.CopyTo(nullptr));

    EXPECT_FALSE(list.DeleteVar(2));
    EXPECT_FALSE(list.DeleteVar(-1));
    EXPECT_TRUE(list.DeleteVar(0));
    EXPECT_EQ(list.GetNamesText(), "Level;");
}

TEST_F(VarBaseTest, RenamePrefixReplacesOnlyPrefixFollowedByUnderscore)
{
    auto rename = [](const char* from, const char* to, bool exact) {
        VarBase::TRenamePrefixInfo info{};
        FixedText::WriteShort(info.OldPrefix, from);
        FixedText::WriteShort(info.NewPrefix, to);
        info.CaseSensitive = exact ? 1 : 0;
        return info;
    };
    TBaseVarList list;
    list.LoadNames("OLD_T1;OLDX_T1;old_T2;Level");
    list.RenamePrefix(rename("OLD", "NEW", true));
    EXPECT_EQ(list.GetNamesText(), "NEW_T1;OLDX_T1;old_T2;Level;");
    EXPECT_EQ(list.Item(0)->Id, -1);
    EXPECT_EQ(list.Item(0)->Value, 0);
    EXPECT_EQ(list.Item(2)->Id, CNApi::kInternalIdBase + 4) << "case-sensitive: old_ is not OLD_";

    list.RenamePrefix(rename("Old", "Насос", false));
    EXPECT_EQ(list.GetNamesText(), "NEW_T1;OLDX_T1;Насос_T2;Level;");
}

TEST_F(VarBaseTest, NamesTextAsAStreamBlock)
{
    TBaseVarList list;
    list.LoadNames("Level;Уровень");
    Stream::TMemoryStream m;
    ASSERT_TRUE(list.SaveToStream(&m));
    EXPECT_EQ(m.Bytes(), TBytes().Header(0, 14).Text("Level;Уровень;").Get());

    TBaseVarList back;
    m.SetPosition(0);
    ASSERT_TRUE(back.LoadFromStream(&m));
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.Item(1)->Id, kCyrillicId);

    Stream::TMemoryStream bad(TBytes().Header(0, 40).Text("Level;").Get());
    TBaseVarList none;
    EXPECT_FALSE(none.LoadFromStream(&bad));
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_FALSE(none.LoadFromStream(nullptr));
    EXPECT_FALSE(list.SaveToStream(nullptr));

    // An empty names block gives no entries.
    Stream::TMemoryStream empty(TBytes().Header(0, 0).Get());
    EXPECT_TRUE(none.LoadFromStream(&empty));
    EXPECT_EQ(none.GetCount(), 0);
}

}  // namespace
