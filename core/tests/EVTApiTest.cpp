// The project's events: read from [Events], looked up, raised into the journal, picked.
#include <gtest/gtest.h>

#include <cstring>

#include "core/EVTApi.h"
#include "core/HostUi.h"
#include "core/LLApi.h"
#include "core/MsgBoxes.h"
#include "core/tests/ProjectFixture.h"
#include "platform/text/Cp1251.h"
#include "testing/ScriptedUi.h"

namespace {

// Appended to the fixture's base ini, so the section starts right after its lines. Each event is
// one name=description line, and the second one covers an empty description, which the loader
// accepts.
const std::string kEventsIni = std::string(CoreTest::kIni) +
                               "[Events]\n"
                               "PumpStart=Пуск насоса\n"
                               "Авария=\n";

// The EVT calls take and return CP1251 text while the literals here are UTF-8, so Cyrillic names
// must be converted before they are passed in or compared with a returned buffer.
std::string Cp(const std::string& utf8)
{
    return Cp1251::FromUtf8(utf8);
}

}  // namespace

TEST(ProjectEvents, ReadInFileOrderAndBadLinesRefused)
{
    CoreTest::TTempProject dir;
    dir.LoadStandard(kEventsIni);
    auto p = Project::Current();
    ASSERT_EQ(p->Events.size(), 2u);
    EXPECT_EQ(p->Events[0].Name, "PumpStart");
    EXPECT_EQ(p->Events[0].Description, "Пуск насоса");
    EXPECT_EQ(p->Events[1].Name, "Авария");
    EXPECT_EQ(p->Events[1].Description, "");

    struct TCase {
        const char* Name;
        std::string Events;
        const char* Error;
    };
    const TCase cases[] = {
        {"twice, other case", "[Events]\nA=1\na=2\n", "project.ini:6: key a appears twice"},
        {"name too long", "[Events]\n" + std::string(101, 'N') + "=x\n", "project.ini:5: event name"},
        {"description too long", "[Events]\nA=" + std::string(256, 'd') + "\n", "project.ini:5: event description"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        dir.Write("project.ini", std::string(CoreTest::kIni) + c.Events);
        std::string error;
        EXPECT_FALSE(Project::Load(dir.Root, &error));
        // rfind with position 0 tests for a prefix, so only the file, line and start of the
        // message are fixed.
        EXPECT_EQ(error.rfind(c.Error, 0), 0u) << error;
    }
    Project::Unload();
}

TEST(EVTApi, RaiseJournalsKnownEventsWhateverTheCase)
{
    CoreTest::TTempProject dir;
    dir.LoadStandard(kEventsIni);
    LLApi::Clear();
    EXPECT_EQ(EVTRaiseEvent("pumpstart"), 0);
    // Case folding has to cover Cyrillic too, not just ASCII.
    EXPECT_EQ(EVTRaiseEvent(Cp("АВАРИЯ").c_str()), 0);
    EXPECT_EQ(EVTRaiseEvent("Nothing"), EVTApi::kUnknownEvent);
    EXPECT_EQ(EVTRaiseEvent(nullptr), EVTApi::kBadArgument);
    const auto journal = LLApi::Entries();
    // Two entries for four calls: the unknown name and the null pointer leave nothing in the
    // journal. The text is the name as the project spells it, not as the caller typed it.
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].Source, "EVT");
    EXPECT_EQ(journal[0].Text, "PumpStart");
    EXPECT_EQ(journal[1].Text, "Авария");
    EXPECT_GT(journal[0].Date, 0);
    Project::Unload();
    EXPECT_EQ(EVTRaiseEvent("PumpStart"), EVTApi::kNoProject);
}

TEST(EVTApi, InfoByNameAndErrorDisplay)
{
    CoreTest::TTempProject dir;
    dir.LoadStandard(kEventsIni);
    EVTApi::TEventInfo info;
    // The garbage fill makes the later zero check on Reserved prove that the call clears the
    // record.
    std::memset(&info, 0xCC, sizeof info);
    ASSERT_EQ(EVTGetEventInfoByName(0, "PUMPSTART", &info), 0);
    EXPECT_EQ(info.Index, 0);
    EXPECT_STREQ(info.Name, "PumpStart");
    EXPECT_EQ(std::string(info.Description), Cp("Пуск насоса"));
    EXPECT_EQ(info.Reserved[0], 0);
    EXPECT_EQ(EVTGetEventInfoByName(0, "x", &info), EVTApi::kUnknownEvent);

    MsgBoxes::ClearLog();
    // Code 0 means no error, so no box is logged. Any box text comes from the code alone.
    EXPECT_EQ(EVTShowError(0, 0), 0);
    EXPECT_TRUE(MsgBoxes::Log().empty());
    EXPECT_EQ(EVTShowError(0, EVTApi::kUnknownEvent), EVTApi::kUnknownEvent);
    ASSERT_EQ(MsgBoxes::Log().size(), 1u);
    EXPECT_EQ(MsgBoxes::Log()[0].Text, "Событие с таким именем в проекте не зарегистрировано.");
    Project::Unload();
}

TEST(EVTApi, PickerTakesScriptedAnswersAndAnswersNothingHeadless)
{
    ScriptedUi::TScript picks;
    picks.SetWindows(false);
    CoreTest::TTempProject dir;
    dir.LoadStandard(kEventsIni);
    char name[EVTApi::kNameBuffer] = "PumpStart";
    // Two answers are queued for three calls with a buffer: a pick, a refusal, and then an empty
    // queue. Only the first may change the name.
    picks.QueuePick(HostUi::TPick::Event, "Авария");
    picks.QueuePick(HostUi::TPick::Event, std::nullopt);
    EXPECT_NE(EVTNavigatorDialog(0, 0, name), 0);
    EXPECT_EQ(std::string(name), Cp("Авария"));
    EXPECT_EQ(EVTNavigatorDialog(0, 0, name), 0);
    EXPECT_EQ(EVTNavigatorDialog(0, 0, name), 0) << "offscreen: no dialog, nothing chosen";
    EXPECT_EQ(std::string(name), Cp("Авария"));
    EXPECT_EQ(EVTNavigatorDialog(0, 0, nullptr), 0);
    Project::Unload();
}
