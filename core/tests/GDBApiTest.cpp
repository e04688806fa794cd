// The screen-forms library: the forms of the FORMS folder by name, their information
// record, and the form picker with scripted answers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/GDBApi.h"
#include "core/HostUi.h"
#include "core/tests/ProjectFixture.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "testing/NonRegularFiles.h"
#include "testing/ScriptedUi.h"

namespace {

using CoreTest::TTempProject;

// The head of a scheme file up to its title: signature, version, 280 bytes, a picture of
// pictureSize bytes that starts with "BM" and its size, 260 bytes, the title.
std::string SchemeHead(const std::string& title, uint32_t pictureSize = 64, const std::string& signature = "GDB")
{
    std::vector<uint8_t> b(256, 0);
    FixedText::WriteShort(b.data(), 256, signature);
    const float version = 2.0f;
    const auto* v = reinterpret_cast<const uint8_t*>(&version);
    b.insert(b.end(), v, v + 4);
    b.resize(b.size() + 280, 0);
    std::vector<uint8_t> picture(pictureSize, 0);
    picture[0] = 'B';
    picture[1] = 'M';
    std::memcpy(picture.data() + 2, &pictureSize, 4);
    b.insert(b.end(), picture.begin(), picture.end());
    b.resize(b.size() + 260, 0);
    std::vector<uint8_t> t(256, 0);
    FixedText::WriteShort(t.data(), 256, title);
    b.insert(b.end(), t.begin(), t.end());
    return std::string(b.begin(), b.end());
}

class GDBApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Project.Write("Forms/Main.gdb", SchemeHead("Главная схема"));
        Project.Write("Forms/boiler.GDB", SchemeHead("Котельная"));
        Project.Write("Forms/Cut.gdb", SchemeHead("Обрезана").substr(0, 700));
        Project.Write("Forms/NotScheme.gdb", SchemeHead("Чужой файл", 64, "XYZ"));
        Project.Write("Forms/Notes.txt", "not a form");
        Project.MakeDir("Forms/Folder.gdb");
        Project.LoadStandard();
    }
    void TearDown() override { Project::Unload(); }
    TTempProject Project;
};

TEST_F(GDBApiTest, FormsAreTheSchemeFilesOfTheFolderByName)
{
    const std::vector<GDBApi::TForm> forms = GDBApi::Forms();
    std::vector<std::string> names, files, titles;
    for (const auto& f : forms) {
        names.push_back(f.Name);
        files.push_back(f.FileName);
        titles.push_back(f.Title);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"boiler", "Cut", "Main", "NotScheme"}));
    EXPECT_EQ(files, (std::vector<std::string>{"boiler.GDB", "Cut.gdb", "Main.gdb", "NotScheme.gdb"}));
    // A file cut short or not a scheme has no title, but is still a form.
    EXPECT_EQ(titles, (std::vector<std::string>{"Котельная", "", "Главная схема", ""}));
}

// While a snapshot lives, every look-up answers from the listing taken at the first one:
// a load that names a form many times reads the folder and its titles once.
TEST_F(GDBApiTest, ASnapshotKeepsOneListingForItsWholeLife)
{
    GDBApi::TFormProperty record{};
    record.Size = sizeof record;
    {
        const GDBApi::TFormsSnapshot outer;
        ASSERT_EQ(GDBApi::Forms().size(), 4u);
        Project.Write("Forms/Late.gdb", SchemeHead("Поздняя"));
        Project.Write("Forms/Main.gdb", SchemeHead("Новое имя"));
        {
            const GDBApi::TFormsSnapshot inner;  // nested loads share the outer listing
            EXPECT_EQ(GDBApi::Forms().size(), 4u);
        }
        EXPECT_EQ(GDBGetFormProperty("Late", &record), 0);
        ASSERT_EQ(GDBGetFormProperty("Main", &record), 1);
        EXPECT_EQ(FixedText::ReadZ(record.Caption), "Главная схема");
    }
    EXPECT_EQ(GDBApi::Forms().size(), 5u);
    ASSERT_EQ(GDBGetFormProperty("Main", &record), 1);
    EXPECT_EQ(FixedText::ReadZ(record.Caption), "Новое имя");
}

// A FIFO, socket or device named like a scheme file is no form and never holds the listing.
TEST_F(GDBApiTest, NonRegularFilesInTheFolderAreNoForms)
{
    for (const NonRegularFiles::TFile& special : NonRegularFiles::All()) {
        SCOPED_TRACE(special.Name);
        ASSERT_TRUE(NonRegularFiles::Make(special.Kind, Project.Path("Forms/Special.gdb")));
        for (const GDBApi::TForm& f : GDBApi::Forms())
            EXPECT_NE(f.Name, "Special");
    }
}

TEST_F(GDBApiTest, FormInfoByNameIgnoresCaseAndFillsTheRecord)
{
    GDBApi::TFormInfo info;
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_EQ(GDBGetFormInfoByName("MAIN", &info), GDBApi::kOk);
    EXPECT_EQ(info.Number, 3);
    EXPECT_STREQ(info.Name, "Main");
    EXPECT_EQ(FixedText::ReadZ(info.Description), "Главная схема");
    // The scheme file's name lies at byte 710 of the record.
    const auto* bytes = reinterpret_cast<const char*>(&info);
    EXPECT_STREQ(bytes + 710, "Main.gdb");
    EXPECT_EQ(info.Reserved[0], 0);

    ASSERT_EQ(GDBGetFormInfoByName("Boiler", &info), GDBApi::kOk);
    EXPECT_STREQ(info.FileName, "boiler.GDB");
}

TEST_F(GDBApiTest, NamesThatAreNoFormAreRefused)
{
    GDBApi::TFormInfo info{};
    const char* refused[] = {"", "Main.gdb", "Notes", "Folder", "../Forms/Main", "Forms\\Main", "/etc/passwd"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        EXPECT_EQ(GDBGetFormInfoByName(name, &info), GDBApi::kNotFound);
    }
    EXPECT_EQ(GDBGetFormInfoByName(nullptr, &info), GDBApi::kBadArgument);
    EXPECT_EQ(GDBGetFormInfoByName("Main", nullptr), GDBApi::kBadArgument);
    Project::Unload();
    EXPECT_EQ(GDBGetFormInfoByName("Main", &info), GDBApi::kNoProject);
    EXPECT_TRUE(GDBApi::Forms().empty());
}

TEST_F(GDBApiTest, PickerTakesScriptedAnswersAndChoosesNothingHeadless)
{
    ScriptedUi::TScript picks;
    picks.SetWindows(false);
    char name[GDBApi::kNameBuffer] = "Main";
    picks.QueuePick(HostUi::TPick::Scheme, std::string("Котельная 2"));
    picks.QueuePick(HostUi::TPick::Scheme, std::nullopt);
    EXPECT_NE(GDBNavigatorDialog(0, nullptr, name), 0);
    EXPECT_EQ(Cp1251::ToUtf8(name), "Котельная 2");
    EXPECT_EQ(GDBNavigatorDialog(0, nullptr, name), 0);
    EXPECT_EQ(Cp1251::ToUtf8(name), "Котельная 2") << "a refused pick leaves the buffer";
    // No answer queued and no display: nothing chosen, nothing shown.
    EXPECT_EQ(GDBNavigatorDialog(0, nullptr, name), 0);
    EXPECT_EQ(GDBNavigatorDialog(0, nullptr, nullptr), 0);
}

}  // namespace
