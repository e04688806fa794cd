// The macro language: compile, check, run, code tails, commands, errors and variables.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/CNApi.h"
#include "core/HostUi.h"
#include "core/LLApi.h"
#include "core/MLApi.h"
#include "core/MsgBoxes.h"
#include "core/tests/ProjectFixture.h"
#include "platform/text/Cp1251.h"
#include "testing/ScriptedUi.h"

namespace {

// CALL RAISE needs a declared event, so the standard project gets an [Events] section with
// PumpStart.
const std::string kEventsIni = std::string(CoreTest::kIni) + "[Events]\nPumpStart=Пуск\n";

// The macro calls take Cp1251, where a Cyrillic letter is one byte instead of two, so expected
// sizes must be counted on the converted text.
std::string Cp(const std::string& utf8)
{
    return Cp1251::FromUtf8(utf8);
}

// Asks for the size first, then compiles into a buffer of exactly that size. An empty vector
// stands both for a compile error and for a text with nothing to run, where the size is 0.
std::vector<uint8_t> Compile(const std::string& utf8)
{
    const std::string text = Cp(utf8);
    const int32_t size = MLGetMacroCodeSize(MLApi::kZolmerin, text.c_str());
    if (size <= 0)
        return {};
    std::vector<uint8_t> code(size);
    EXPECT_EQ(MLMacroCodeCompile(MLApi::kZolmerin, text.c_str(), code.data()), 0);
    return code;
}

float Value(const char* name)
{
    // A value no test expects, so a lookup that writes nothing cannot pass for a real 0.
    float v = -999;
    CNApi::GetByName(name, &v, nullptr);
    return v;
}

int32_t RunText(const std::string& utf8)
{
    auto code = Compile(utf8);
    // A text that gives no code returns 1, so a test expecting 0 fails instead of passing without
    // a run.
    if (code.empty())
        return 1;
    return MLRunMacroCode(MLApi::kZolmerin, code.data(), int32_t(code.size()));
}

// Each test loads the project afresh, so tag values set by one test do not reach the next.
// TearDown runs before the member dir is destroyed, so the project is unloaded while its directory
// object still exists.
struct TMacro : ::testing::Test {
    void SetUp() override { dir.LoadStandard(kEventsIni); }
    void TearDown() override { Project::Unload(); }
    CoreTest::TTempProject dir;
};

}  // namespace

TEST_F(TMacro, CompileAndCheckReportCodeAndLine)
{
    struct TCase {
        const char* Name;
        const char* Text;
        int32_t Code;  // 0: compiles
        int32_t Line;
    };
    const TCase cases[] = {
        {"assignment", "Level = 5", 0, 0},
        {"cyrillic tag, any case", "уставка = level * 2", 0, 0},
        {"if else, comments", "REM c\nIF Pump1 = 1 AND NOT (Level > 3) THEN Mode = 1 ELSE Mode = 0 ENDIF // end", 0, 0},
        {"statements with ;", "Level = 1; Level = 2;", 0, 0},
        {"calls", "CALL JOURNAL(\"текст \"\"в\"\" кавычках\")\nCALL RAISE(PumpStart)\nCALL TOGGLE(pump2)", 0, 0},
        {"unknown tag on line 2", "Level = 1\nNoSuch = 2", MLApi::kUnknownTag, 2},
        {"unknown tag in expression", "Level = Missing + 1", MLApi::kUnknownTag, 1},
        {"missing ENDIF", "IF 1 THEN Level = 1", MLApi::kSyntaxError, 1},
        {"missing operand", "Level = \n\n* 2", MLApi::kSyntaxError, 3},
        {"unknown command", "CALL FORMAT(C)", MLApi::kUnknownCommand, 1},
        {"command without argument", "CALL JOURNAL", MLApi::kSyntaxError, 1},
        {"toggle of unknown tag", "CALL TOGGLE(Nope)", MLApi::kUnknownTag, 1},
        {"unclosed string", "CALL JOURNAL(\"x)", MLApi::kSyntaxError, 1},
        {"bad character", "Level = 1 # 2", MLApi::kSyntaxError, 1},
        {"backslash is no operator", "Level = 10 \\ 4", MLApi::kSyntaxError, 1},
        {"keyword as target", "THEN = 1", MLApi::kSyntaxError, 1},
        {"REM inside a word is no comment", "PREMIUM = 1", MLApi::kUnknownTag, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string text = Cp(c.Text);
        MLApi::TMacroError error;
        // Filled with 0xCC so that a Code or Line the check fails to write cannot match the
        // expected number by luck.
        std::memset(&error, 0xCC, sizeof error);
        EXPECT_EQ(MLCheckMacroCommand(MLApi::kZolmerin, text.c_str(), &error), c.Code);
        const int32_t size = MLGetMacroCodeSize(MLApi::kZolmerin, text.c_str());
        if (c.Code == 0) {
            // A tail is 20 header bytes, the text and a closing zero: "Level = 5" has 9
            // characters, so 20 + 9 + 1 = 30.
            EXPECT_EQ(size, int32_t(20 + text.size() + 1));
            continue;
        }
        // On failure the size call returns the error code in place of a size, the same code the
        // check gives.
        EXPECT_EQ(size, c.Code);
        EXPECT_EQ(error.Code, c.Code);
        EXPECT_EQ(error.Line, c.Line);
        // rfind from position 0 is a prefix test: the message must begin with the standard text
        // for its code and may go on with details.
        EXPECT_EQ(Cp1251::ToUtf8(error.Text).rfind(MLApi::ErrorText(c.Code), 0), 0u) << error.Text;
    }
    // A text of comments alone is no error; it gives size 0, just as the empty text does.
    EXPECT_EQ(MLGetMacroCodeSize(MLApi::kZolmerin, "  REM nothing\r\n// at all"), 0);
    EXPECT_EQ(MLGetMacroCodeSize(MLApi::kZolmerin, ""), 0);
    EXPECT_EQ(MLGetMacroCodeSize(2, "Level = 1"), MLApi::kUnknownLanguage);
    EXPECT_EQ(MLGetMacroCodeSize(MLApi::kZolmerin, nullptr), MLApi::kBadArgument);
}

TEST_F(TMacro, CodeTailCarriesItsTextAndDamageIsRefused)
{
    // 23 characters make 23 bytes in Cp1251, so the text with its zero takes 24 and the whole tail
    // 44.
    const std::string source = "Level = 42 // сорок два";
    auto code = Compile(source);
    ASSERT_EQ(code.size(), 20 + Cp(source).size() + 1);
    EXPECT_EQ(std::memcmp(code.data(), "ZMC1", 4), 0);
    // The total size is stored low byte first at offset 4; for 44 the two bytes are 44 and 0.
    EXPECT_EQ(code[4] | code[5] << 8, int(code.size()));
    const int32_t length = MLGetMacroCodeTextLength(MLApi::kZolmerin, code.data());
    ASSERT_EQ(length, int32_t(Cp(source).size() + 1));
    std::vector<char> text(length);
    ASSERT_EQ(MLGetMacroCodeText(MLApi::kZolmerin, code.data(), text.data()), 0);
    // The whole source comes back, its trailing comment included, so the tail can be shown for
    // editing as it was written.
    EXPECT_EQ(Cp1251::ToUtf8(text.data()), source);
    EXPECT_EQ(MLApi::CheckCode(MLApi::kZolmerin, code.data(), code.size()), 0);

    auto shorter = code;
    // The header still says 44 while only 43 bytes are passed.
    shorter.pop_back();
    EXPECT_EQ(MLApi::CheckCode(MLApi::kZolmerin, shorter.data(), shorter.size()), MLApi::kDamagedCode);
    EXPECT_EQ(MLRunMacroCode(MLApi::kZolmerin, shorter.data(), int32_t(shorter.size())), MLApi::kDamagedCode);
    auto changed = code;
    // Offset 25 is text index 5, the space after "Level"; flipping its lowest bit turns it into
    // '!' and leaves the length as it was.
    changed[25] ^= 1;  // a text byte: the sum no longer matches
    EXPECT_EQ(MLRunMacroCode(MLApi::kZolmerin, changed.data(), int32_t(changed.size())), MLApi::kDamagedCode);
    auto huge = code;
    huge[14] = 0x7F;  // text bytes far beyond the tail
    // This call gets no buffer size, so it can only compare the counts stored in the header with
    // each other.
    EXPECT_EQ(MLGetMacroCodeTextLength(MLApi::kZolmerin, huge.data()), MLApi::kDamagedCode);
    // The bytes are intact, but 10 of them cannot hold the 20-byte header.
    EXPECT_EQ(MLApi::CheckCode(MLApi::kZolmerin, code.data(), 10), MLApi::kDamagedCode);
    EXPECT_NE(Value("Level"), 42.0f) << "nothing ran";
}

TEST_F(TMacro, RunAssignsTagsFollowsBranchesAndCallsCommands)
{
    // The journal outlives a single run, so it is emptied here for the exact entry count below.
    LLApi::Clear();
    // MOD and / rank alike and go left to right: 7 MOD 4 = 3, 3 / 2 = 1.5, and 20 - 1.5 = 18.5.
    // Taking 4 / 2 first would give 19.
    ASSERT_EQ(RunText("Level = (2 + 3) * 4 - 7 MOD 4 / 2"), 0);
    EXPECT_FLOAT_EQ(Value("Level"), 18.5f);
    // Uses the 18.5 left by the run before; tags keep their values between runs, so the order of
    // these steps matters.
    ASSERT_EQ(RunText("IF Level > 18 AND Pump2 = 1 THEN Mode = 1 ELSE Mode = 7 ENDIF"), 0);
    EXPECT_FLOAT_EQ(Value("Mode"), 1.0f);
    ASSERT_EQ(RunText("IF NOT (Level > 18) THEN Mode = 1 ELSE Mode = 7 ENDIF"), 0);
    EXPECT_FLOAT_EQ(Value("Mode"), 7.0f);
    ASSERT_EQ(RunText("Pump1 = 1 XOR 1; Temp = -Level"), 0);
    EXPECT_FLOAT_EQ(Value("Pump1"), 0.0f);
    EXPECT_FLOAT_EQ(Value("Temp"), -18.5f);
    // EXIT ends the program with result 0, not an error, and the assignment after it does not run.
    ASSERT_EQ(RunText("Temp = 1\nEXIT\nTemp = 2"), 0);
    EXPECT_FLOAT_EQ(Value("Temp"), 1.0f);
    // Pump1 was set to 0 above, so the toggle gives 1. The event is found whatever its case, and
    // the journal shows the declared spelling, PumpStart.
    ASSERT_EQ(RunText("CALL TOGGLE(Pump1); CALL JOURNAL(\"Насос 1 включён\"); CALL RAISE(\"pumpstart\")"), 0);
    EXPECT_FLOAT_EQ(Value("Pump1"), 1.0f);
    const auto journal = LLApi::Entries();
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].Source, "ML");
    EXPECT_EQ(journal[0].Text, "Насос 1 включён");
    EXPECT_EQ(journal[1].Source, "EVT");
    EXPECT_EQ(journal[1].Text, "PumpStart");
}

TEST_F(TMacro, RunTimeErrorsStopTheProgramAndShowTheirLine)
{
    // The first assignment stays in force after the error and the third is not reached, so Level
    // ends as 3.
    EXPECT_EQ(RunText("Level = 3\nLevel = Level / (Pump1 - Pump1)\nLevel = 4"), MLApi::kDivisionByZero);
    EXPECT_FLOAT_EQ(Value("Level"), 3.0f);
    // An unknown event compiles and fails only when run, unlike an unknown tag in TOGGLE, which
    // the compiler refuses.
    EXPECT_EQ(RunText("CALL RAISE(NotAnEvent)"), MLApi::kCommandFailed);

    EXPECT_EQ(RunText("Level = 3\nLevel = 1 / 0"), MLApi::kDivisionByZero);
    MsgBoxes::ClearLog();
    // Code 0 opens no box, which is why the log holds just one after both calls.
    EXPECT_EQ(MLShowError(0, MLApi::kZolmerin, 0), 0);
    EXPECT_EQ(MLShowError(0, MLApi::kZolmerin, MLApi::kDivisionByZero), MLApi::kDivisionByZero);
    const auto boxes = MsgBoxes::Log();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Kind, MsgBoxes::TKind::Error);
    EXPECT_EQ(boxes[0].Text.rfind("Строка 2: Деление на ноль.", 0), 0u) << boxes[0].Text;
}

TEST_F(TMacro, MacroCommandsRunFromTheirRecord)
{
    ScriptedUi::TScript picks;
    // With windows off, choices come from the queued picks.
    picks.SetWindows(false);
    MLApi::TMacroCommandInfo info;
    std::memset(&info, 0, sizeof info);
    ASSERT_EQ(MlGetMacroCommandInfo(0, "toggle", &info), 0);
    EXPECT_STREQ(info.Name, "TOGGLE");
    EXPECT_NE(info.Description[0], 0);
    EXPECT_EQ(MlGetMacroCommandInfo(0, "NOPE", &info), MLApi::kUnknownCommand);

    MLApi::TMacroCommand command;
    // The picked text is split into name and argument, and the name is stored in the command's own
    // spelling, TOGGLE.
    picks.QueuePick(HostUi::TPick::Command, "Toggle(Pump2)");
    // An empty pick acts as a cancelled choice for the second call; the third finds the queue used
    // up.
    picks.QueuePick(HostUi::TPick::Command, std::nullopt);
    ASSERT_EQ(MLSelectMacroCommand(0, 0, &info, &command), 0);
    EXPECT_EQ(command.Head.Language, MLApi::kZolmerin);
    EXPECT_STREQ(command.Head.Name, "TOGGLE");
    EXPECT_STREQ(command.Head.Argument, "Pump2");
    EXPECT_NE(MLSelectMacroCommand(0, 0, &info, &command), 0);
    EXPECT_NE(MLSelectMacroCommand(0, 0, &info, &command), 0) << "headless: nothing chosen";

    // Still 1: choosing a command does not carry it out, only MLRun does.
    EXPECT_FLOAT_EQ(Value("Pump2"), 1.0f);
    EXPECT_EQ(MLRun(command.Head, command.Flags), 0);
    EXPECT_FLOAT_EQ(Value("Pump2"), 0.0f);
    std::strcpy(command.Head.Argument, "Nowhere");
    EXPECT_EQ(MLRun(command.Head, 0), MLApi::kUnknownTag);
    // The argument is still "Nowhere", so this result shows that the name is checked before the
    // argument.
    std::strcpy(command.Head.Name, "FLY");
    EXPECT_EQ(MLRun(command.Head, 0), MLApi::kUnknownCommand);
}

TEST_F(TMacro, VariableInfoGivesKindAndLiveValue)
{
    ASSERT_TRUE(Project::SetValue("Level", 33.5f, nullptr));
    MLApi::TMLVariableInfo info;
    std::memset(&info, 0, sizeof info);
    // Name is the input of the record and is matched without regard to case; the other fields are
    // filled by the call.
    std::strcpy(info.Name, "LEVEL");
    ASSERT_EQ(MLSrvGetVariableInfo(0, &info), 0);
    EXPECT_EQ(info.Source, 0);
    EXPECT_EQ(info.Kind, 0);
    EXPECT_FLOAT_EQ(info.Value, 33.5f);
    std::strcpy(info.Name, "MODE");
    ASSERT_EQ(MLSrvGetVariableInfo(0, &info), 0);
    EXPECT_EQ(info.Source, 1);
    EXPECT_EQ(info.Kind, 2);
    // Only a tag name is accepted; an expression is not evaluated.
    std::strcpy(info.Name, "10/4");
    EXPECT_EQ(MLSrvGetVariableInfo(0, &info), MLApi::kUnknownTag);
}
