// Element actions: the table's stream form against hand-built bytes, damaged streams,
// running each action type against the stand-in core and a window standing for the
// scheme window, and the checks of the setup dialog.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "core/CNApi.h"
#include "core/ExtRecords.h"
#include "core/LLApi.h"
#include "core/MLApi.h"
#include "core/MsgBoxes.h"
#include "core/PLINSApi.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/Guid.h"
#include "platform/win/Window.h"
#include "scheme/frame/actions/ActnData.h"
#include "testing/ByteBuilder.h"
#include "testing/ScriptedUi.h"
#include "testing/TempProject.h"
#include "testing/TestPaths.h"

using ActnData::TActionRecord;
using ActnData::TActionsList;

namespace {

// Both identifiers must match what FrameTestService.Ext answers to, because the service test
// expects a call made with them to reach that library and return 0.
const char* kLibraryGuid = "{5E1A0C3B-7D2F-4A11-9C3E-0B8F6A2D4E71}";
const char* kServiceGuid = "{C0FFEE00-1234-4321-ABCD-00000000CAFE}";

// The header of an action as the stream holds it.
FrameTest::TBytes& Header(FrameTest::TBytes& b, uint8_t enabled, const std::string& handler, uint8_t type,
                          int32_t tailSize)
{
    // The fixed part is 1 + 7 + 256 + 1 + 3 + 4 + 4 + 20 = 296 bytes, where 256 is the short
    // string with its length byte. The event byte in front of it belongs to the table entry and is
    // written by the caller.
    return b.U8(enabled).Zeros(7).Short(handler).U8(type).Zeros(3).I32(tailSize).I32(0).Zeros(20);
}

FrameTest::TBytes& NameBlock(FrameTest::TBytes& b, uint8_t type, const std::string& name, const std::string& path = "",
                             const std::string& text = "", int32_t flag = 0)
{
    // The block is 1 + 3 * 256 + 259 + 4 + 12 = 1044 bytes, the tail size that the stream test
    // puts in the header and the only size for which the tests expect a scheme action to run.
    return b.U8(type).Short(name).Short(path).Short(text).Zeros(259).I32(flag).Zeros(12);
}

TActionRecord Action(uint8_t type, std::vector<uint8_t> tail, uint8_t enabled = 1)
{
    // Fields not set here keep the record's defaults. Enabled is 1 unless the caller passes 0, so
    // a test has to ask for a disabled action.
    TActionRecord r;
    r.Enabled = enabled;
    r.Type = type;
    r.Tail = std::move(tail);
    return r;
}

std::vector<uint8_t> Code(const std::string& utf8)
{
    // The macro text is converted to CP1251 before it is measured and compiled, so both calls see
    // the same bytes.
    const std::string text = Cp1251::FromUtf8(utf8);
    const int32_t size = MLGetMacroCodeSize(MLApi::kZolmerin, text.c_str());
    // EXPECT_GT does not stop the function. A text that fails to compile is reported and then
    // comes back as an empty vector, which is why the lines below guard against a size of zero or
    // less.
    EXPECT_GT(size, 0) << utf8;
    std::vector<uint8_t> code(size > 0 ? size : 0);
    if (size > 0)
        MLMacroCodeCompile(MLApi::kZolmerin, text.c_str(), code.data());
    return code;
}

std::vector<uint8_t> Command(const char* name, const char* argument)
{
    MLApi::TMacroCommand c;
    // The whole record becomes the tail, padding and unused characters included, so it is zeroed
    // first to make the bytes repeatable. Name and argument must fit their fields with the
    // terminator, since strcpy copies without a limit.
    std::memset(&c, 0, sizeof c);
    c.Head.Language = MLApi::kZolmerin;
    std::strcpy(c.Head.Name, name);
    std::strcpy(c.Head.Argument, argument);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&c);
    return {bytes, bytes + sizeof c};
}

float Value(const char* tag)
{
    // Starting at -1, which no test expects as a tag value, keeps a read that stores nothing from
    // passing as 0.
    float v = -1;
    CNApi::GetByName(tag, &v, nullptr);
    return v;
}

// A window standing for the scheme window: it notes every action command and, for
// command 10, runs the named service through the extension-library manager.
struct TTargetWindow {
    struct TCommand {
        uint32_t Command;
        std::optional<ExtRecords::TActionCommandBlock> Block;
    };
    TTargetWindow()
    {
        // The handler captures this, so the object must stay at one address for as long as the
        // window exists. The tests keep it as a local variable.
        Handle = Win::CreateWindowHandle([this](Win::UINT msg, Win::WPARAM w, Win::LPARAM l) -> Win::LRESULT {
            if (msg != ExtRecords::kActionCommandMessage)
                return 0;
            TCommand c{static_cast<uint32_t>(w), std::nullopt};
            // The block is copied because the pointer belongs to the sender and is not to be used
            // after the message returns. A message without a block, such as the popup command,
            // leaves the optional empty.
            if (l)
                c.Block = *reinterpret_cast<const ExtRecords::TActionCommandBlock*>(l);
            if (w == ActnData::cmRunService && c.Block) {
                // Text1 carries the library and Text2 the service. If either is not a valid
                // identifier, the service is not run and ServiceResult stays empty, which a test
                // can tell apart from a result of 0.
                auto library = Guid::FromString(FixedText::ReadShort(c.Block->Text1));
                auto service = Guid::FromString(FixedText::ReadShort(c.Block->Text2));
                if (library && service)
                    ServiceResult = PLINSRunService(Handle, *library, *service, c.Block->ServiceParams);
            }
            Commands.push_back(c);
            return 1;
        });
        // The action target is shared by the whole process, so the former one is kept for the
        // destructor to put back.
        Previous = ActnData::SetActionTarget(Handle);
    }
    ~TTargetWindow()
    {
        // The target is put back before the window is destroyed, so no action can be sent to a
        // handle that is already gone.
        ActnData::SetActionTarget(Previous);
        Win::DestroyWindowHandle(Handle);
    }
    Win::HWND Handle = 0;
    Win::HWND Previous = 0;
    std::vector<TCommand> Commands;
    std::optional<int32_t> ServiceResult;
};

class TActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ofstream(FProject.Root + "project.ini") << "";
        FProject.Load("id;name;value\n1;Pump;0\n2;Level;5\n");
        // The temporary stream closes at the end of the statement, so the text is on disk when
        // Project::Load reads it below. That load makes the PumpStart event known to the event
        // tests.
        std::ofstream(FProject.Root + "project.ini", std::ios::binary)
            << "[Project]\nName=Kit\n[Events]\nPumpStart=Пуск насоса\n";
        std::string error;
        ASSERT_TRUE(Project::Load(FProject.Root, &error)) << error;
        // The message log and the journal outlive a single test. They are emptied here because the
        // tests compare exact entry counts.
        MsgBoxes::ClearLog();
        LLApi::Clear();
    }
    void TearDown() override
    {
        // The hooks and the menu buffer are global. The validation test installs a lambda that
        // refers to its own local variables, so it must be dropped before another test can call
        // it.
        ActnData::SetAskYesNo(nullptr);
        ActnData::SetFormLookup(nullptr);
        ActnData::ClearPopupMenuBuffer();
    }
    // Runs one action as the table's only entry, under event 7.
    static bool RunOne(TActionRecord action)
    {
        // The table is gone when this function returns. Whatever a posted command needs later must
        // therefore live elsewhere, as the popup menu does in PopupMenuBuffer.
        TActionsList table;
        table.AddEvent(7);
        table.FindEvent(7)->Action = std::move(action);
        return table.RunEvent(0, 7);
    }
    TempProject::TTempProject FProject;
};

}  // namespace

TEST(ActionCatalogue, EventAndTypeTexts)
{
    EXPECT_EQ(ActnData::GetEventName(0), "Включить");
    EXPECT_EQ(ActnData::GetEventName(13), "Левая кнопка мыши+Ctrl+Shift");
    EXPECT_EQ(ActnData::GetEventName(15), "Значение тега изменено пользователем");
    EXPECT_EQ(ActnData::GetEventName(16), "Не зарегистрированное событие");
    EXPECT_EQ(ActnData::GetEventName(255), "Не зарегистрированное событие");
    // Number 14 has a name, as the stream test shows, but shares its description with unregistered
    // numbers such as 200. The next check uses rfind from position 0 as a test for the start of
    // the text.
    EXPECT_EQ(ActnData::GetEventDescription(14), ActnData::GetEventDescription(200));
    EXPECT_EQ(ActnData::GetEventDescription(14).rfind("Не зарегистрированное событие игнорируется", 0), 0u);
    EXPECT_EQ(ActnData::GetEventDescription(6),
              "Событие вызывается сразу после нажатия правой кнопки мыши над компонентом системы.");
    EXPECT_EQ(ActnData::GetActionTypeName(3), "Активизировать  мнемосхему");
    EXPECT_EQ(ActnData::GetActionTypeName(10), "Закрыть диалоговое окно");
    // Type 10 is the last one with a name here. A number past it gives an empty text, unlike
    // events, which fall back to a fixed name.
    EXPECT_EQ(ActnData::GetActionTypeName(11), "");
}

TEST(ActionTable, StreamFormIsByteExact)
{
    TActionsList table;
    // The events are added as 14, then 7, so the check on Entry(0) fails if the table merely
    // appends. Adding 14 again is refused and leaves the table as it was.
    ASSERT_TRUE(table.AddEvent(14));
    ASSERT_TRUE(table.AddEvent(7));
    EXPECT_FALSE(table.AddEvent(14));
    EXPECT_EQ(table.Entry(0)->Event, 7) << "kept in event order";
    EXPECT_EQ(table.Entry(0)->EventName, "Левая кнопка мыши");
    TActionRecord& a = table.FindEvent(7)->Action;
    a.Enabled = 1;
    a.Handler = "Описание";
    a.Type = ActnData::atRaiseEvent;
    a.Tail = ActnData::MakeNameBlock(ActnData::atRaiseEvent, "PumpStart");

    // The stream is a 32-bit count, then for each entry the event byte, the 296-byte header and
    // the tail. Here that makes 4 + (1 + 296 + 1044) + (1 + 296) = 1642 bytes.
    FrameTest::TBytes expected;
    expected.I32(2).U8(7);
    Header(expected, 1, "Описание", 2, 1044);
    NameBlock(expected, 2, "PumpStart");
    expected.U8(14);
    Header(expected, 0, "", 0, 0);
    Stream::TMemoryStream stream;
    ASSERT_TRUE(table.SaveToStream(&stream));
    EXPECT_EQ(stream.Bytes(), expected.Get());
    EXPECT_EQ(stream.Size() - 4 - 1 - 296 - 1044, 297) << "an entry without tail is 297 bytes";

    // Loading starts from the hand-built bytes, not from the saved ones, so an error made alike in
    // saving and loading cannot cancel itself out.
    Stream::TMemoryStream input(expected.Get());
    TActionsList loaded;
    loaded.AddEvent(3);  // emptied by the load
    ASSERT_TRUE(loaded.LoadFromStream(&input));
    ASSERT_EQ(loaded.Count, 2);
    EXPECT_EQ(loaded.FindEvent(3), nullptr);
    const TActionRecord& b = loaded.FindEvent(7)->Action;
    EXPECT_EQ(b.Enabled, 1);
    EXPECT_EQ(b.Handler, "Описание");
    EXPECT_EQ(b.Type, 2);
    EXPECT_EQ(b.Tail, a.Tail);
    EXPECT_FALSE(loaded.FindEvent(14)->Action.HasTail());
    EXPECT_EQ(loaded.FindEvent(14)->EventName, "Нажатие кнопки");
    EXPECT_FALSE(table.SaveToStream(nullptr));
}

TEST(ActionTable, DamagedStreamsAreRefusedKeepingWhatWasRead)
{
    FrameTest::TBytes good;
    // One sound entry without tail, 297 bytes long. It opens nearly all the damaged streams, so
    // that there is something to keep before the damage.
    good.U8(6);
    Header(good, 1, "", 4, 0);

    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        int32_t Kept;
    };
    // The count is written as given and need not agree with the entries that follow. The callback
    // adds whatever comes after the first sound entry.
    auto make = [&](int32_t count, auto tailOfSecond) {
        FrameTest::TBytes b;
        b.I32(count).Append(good.Get());
        tailOfSecond(b);
        return b.Get();
    };
    // Kept is the number of entries read in full before the damage. In "cut header" only 100 of
    // the 296 header bytes follow event 9, so just the first entry stays. With a count of 3 and
    // two entries present, both stay although the load fails, and a negative count reads nothing
    // even though an entry follows.
    const TCase cases[] = {
        {"repeated event", make(2, [&](FrameTest::TBytes& b) { b.Append(good.Get()); }), 1},
        {"tail beyond the stream", make(2, [&](FrameTest::TBytes& b) { Header(b.U8(9), 1, "", 0, 1000).Zeros(10); }),
         1},
        {"negative tail is no tail", make(2, [&](FrameTest::TBytes& b) { Header(b.U8(9), 1, "", 0, -5); }), 2},
        {"huge tail", make(2, [&](FrameTest::TBytes& b) { Header(b.U8(9), 1, "", 0, 0x7FFFFFFF); }), 1},
        {"cut header", make(2, [&](FrameTest::TBytes& b) { b.U8(9).Zeros(100); }), 1},
        {"count beyond entries", make(3, [&](FrameTest::TBytes& b) { Header(b.U8(9), 1, "", 0, 0); }), 2},
        {"negative count", make(-1, [](FrameTest::TBytes&) {}), 0},
        {"cut count", {1, 0}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Stream::TMemoryStream stream(c.Bytes);
        TActionsList table;
        const bool ok = table.LoadFromStream(&stream);
        // The expected result is tied to the row's name, so renaming that row here or in the table
        // above breaks the test. A negative tail size is read as zero and is the one case that
        // loads.
        EXPECT_EQ(ok, std::string(c.Name) == "negative tail is no tail");
        EXPECT_EQ(table.Count, c.Kept);
    }
    TActionsList table;
    EXPECT_FALSE(table.LoadFromStream(nullptr));
}

TEST(ActionTable, CopyToKeepsOwnTailsAndExistingEvents)
{
    TActionsList source;
    source.AddEvent(7);
    source.FindEvent(7)->Action = Action(ActnData::atShowScheme, ActnData::MakeNameBlock(3, "Main"));
    TActionsList target;
    // The target already holds events 0 and 7. Copying overwrites 7 and leaves 0 in place, so the
    // count stays 2 and does not become 3.
    target.AddEvent(0);
    target.AddEvent(7);
    ASSERT_TRUE(source.CopyTo(&target));
    EXPECT_EQ(target.Count, 2);
    EXPECT_EQ(target.FindEvent(7)->Action.Tail, source.FindEvent(7)->Action.Tail);
    // Changing one byte of the source after the copy shows that the two tables do not share the
    // tail's storage.
    source.FindEvent(7)->Action.Tail[1] = 'X';
    EXPECT_NE(target.FindEvent(7)->Action.Tail, source.FindEvent(7)->Action.Tail);
    EXPECT_TRUE(target.HasEnabledActions());
    // Event 0 was added without an action and is disabled by default, so switching off event 7
    // leaves nothing enabled.
    target.FindEvent(7)->Action.Enabled = 0;
    EXPECT_FALSE(target.HasEnabledActions());
    EXPECT_FALSE(source.CopyTo(nullptr));
}

TEST_F(TActions, MacroActionsSetTagsAndShowTheirErrors)
{
    // Level starts at 5, so the macro leaves 5 * 3 = 15. Pump is left at 1, on which the next two
    // steps depend.
    EXPECT_TRUE(RunOne(Action(ActnData::atMacroCode, Code("Pump = 1\nLevel = Level * 3"))));
    EXPECT_FLOAT_EQ(Value("Pump"), 1.0f);
    EXPECT_FLOAT_EQ(Value("Level"), 15.0f);
    EXPECT_TRUE(MsgBoxes::Log().empty());

    // Pump is 1 here, so the divisor is 1 - 1 = 0. The run-time error makes the action return
    // false and appears as a message box.
    EXPECT_FALSE(RunOne(Action(ActnData::atMacroCode, Code("Level = 1 / (Pump - 1)"))));
    ASSERT_EQ(MsgBoxes::Log().size(), 1u);
    EXPECT_NE(MsgBoxes::Log()[0].Text.find("Деление на ноль."), std::string::npos);
    EXPECT_FALSE(RunOne(Action(ActnData::atMacroCode, {})));

    EXPECT_TRUE(RunOne(Action(ActnData::atMacroCommand, Command("TOGGLE", "Pump"))));
    EXPECT_FLOAT_EQ(Value("Pump"), 0.0f);
    // The command is one byte short of the full record and must be refused without running. Had it
    // run, Pump would have toggled from 0 back to 1.
    auto shortCommand = Command("TOGGLE", "Pump");
    shortCommand.pop_back();
    EXPECT_FALSE(RunOne(Action(ActnData::atMacroCommand, shortCommand)));
    EXPECT_FLOAT_EQ(Value("Pump"), 0.0f);
}

TEST_F(TActions, EventActionRaisesTheProjectEventIntoTheJournal)
{
    // The event is found without regard to case, while the journal gets the spelling of the
    // project file, "PumpStart", and not the one in the action.
    EXPECT_TRUE(RunOne(Action(ActnData::atRaiseEvent, ActnData::MakeNameBlock(2, "pumpstart"))));
    const auto journal = LLApi::Entries();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].Source, "EVT");
    EXPECT_EQ(journal[0].Text, "PumpStart");

    EXPECT_FALSE(RunOne(Action(ActnData::atRaiseEvent, ActnData::MakeNameBlock(2, "Unknown"))));
    ASSERT_EQ(MsgBoxes::Log().size(), 1u);
    EXPECT_EQ(MsgBoxes::Log()[0].Kind, MsgBoxes::TKind::Error);
    // The count is still the 1 from the successful call, so the unknown event showed a box but
    // left no journal entry.
    EXPECT_EQ(LLApi::Entries().size(), 1u);
}

TEST_F(TActions, DisabledMissingAndUnknownActions)
{
    // With a target window in place, an empty command list proves that nothing was sent, and not
    // merely that there was nobody to send to.
    TTargetWindow window;
    TActionsList table;
    EXPECT_FALSE(table.RunEvent(0, 7));
    table.AddEvent(7);
    table.FindEvent(7)->Action = Action(ActnData::atShowScheme, ActnData::MakeNameBlock(3, "Main"), 0);
    EXPECT_FALSE(table.RunEvent(0, 7));
    table.FindEvent(7)->Action.Enabled = 1;
    // An enabled action of unknown type counts as run and returns true but sends nothing, whereas
    // a missing or disabled action returns false.
    table.FindEvent(7)->Action.Type = 11;
    EXPECT_TRUE(table.RunEvent(0, 7));
    EXPECT_TRUE(window.Commands.empty());
}

TEST_F(TActions, CommandBlocksReachTheTargetWindow)
{
    struct TCase {
        const char* Name;
        TActionRecord Action;
        bool Result;
        int32_t Command;  // -1: nothing sent
        std::string Text1, Text2;
    };
    // Component names match exactly: "VARVIEWER" sends command 2, but "varviewer" sends nothing
    // and still returns true. For the close command, the last argument of MakeNameBlock suppresses
    // the question, so Text2 arrives empty. Scheme tails of 1043 and 1045 bytes are both refused,
    // since 1044 is required.
    std::vector<TCase> cases;
    cases.push_back({"scheme", Action(3, ActnData::MakeNameBlock(3, "Главная")), true, 1, "Главная", ""});
    cases.push_back({"var viewer", Action(4, ActnData::MakeNameBlock(4, "VARVIEWER")), true, 2, "VARVIEWER", ""});
    cases.push_back({"archive", Action(4, ActnData::MakeNameBlock(4, "ARCVIEWER")), true, 3, "ARCVIEWER", ""});
    cases.push_back({"scheme picker", Action(4, ActnData::MakeNameBlock(4, "GDBSELECT")), true, 4, "GDBSELECT", ""});
    cases.push_back({"alarms", Action(4, ActnData::MakeNameBlock(4, "ALARMMNG")), true, 6, "ALARMMNG", ""});
    cases.push_back({"unknown component", Action(4, ActnData::MakeNameBlock(4, "varviewer")), true, -1, "", ""});
    cases.push_back(
        {"close with question", Action(5, ActnData::MakeNameBlock(5, "CLOSE", "", "Выйти?")), true, 7, "", "Выйти?"});
    cases.push_back({"close without question", Action(5, ActnData::MakeNameBlock(5, "CLOSE", "", "Выйти?", true)), true,
                     7, "", ""});
    cases.push_back({"run program", Action(6, ActnData::MakeNameBlock(6, "RUN_APP", "/usr/bin/true", "-x 1")), true, 8,
                     "/usr/bin/true", "-x 1"});
    cases.push_back(
        {"shut down", Action(9, ActnData::MakeNameBlock(9, "SHUTDOWN", "", "Выключить?")), true, 11, "", "Выключить?"});
    cases.push_back(
        {"close dialog", Action(10, ActnData::MakeNameBlock(10, "CLOSEDLG", "", "", true)), true, 12, "", ""});
    cases.push_back({"scheme, short tail", Action(3, std::vector<uint8_t>(1043, 0)), false, -1, "", ""});
    cases.push_back({"scheme, long tail", Action(3, std::vector<uint8_t>(1045, 0)), false, -1, "", ""});
    cases.push_back({"service, short tail", Action(7, std::vector<uint8_t>(4883, 0)), false, -1, "", ""});

    TTargetWindow window;
    for (TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // One window serves all the cases, so its list is emptied before each run. The commands
        // arrive before RunOne returns, which lets the checks follow without waiting.
        window.Commands.clear();
        EXPECT_EQ(RunOne(c.Action), c.Result);
        if (c.Command < 0) {
            EXPECT_TRUE(window.Commands.empty());
            continue;
        }
        ASSERT_EQ(window.Commands.size(), 1u);
        const auto& got = window.Commands[0];
        EXPECT_EQ(got.Command, uint32_t(c.Command));
        ASSERT_TRUE(got.Block);
        EXPECT_EQ(got.Block->Size, 4624);
        EXPECT_EQ(FixedText::ReadShort(got.Block->Text1), c.Text1);
        EXPECT_EQ(FixedText::ReadShort(got.Block->Text2), c.Text2);
        EXPECT_EQ(got.Block->ServiceParams[0], 0);
    }

    // Without a scheme window the window commands do nothing.
    ActnData::SetActionTarget(0);
    // The window still exists but is no longer the target, so the list must stay empty for the
    // three actions below. The destructor later puts back the target that was set before this
    // test.
    window.Commands.clear();
    EXPECT_FALSE(RunOne(Action(3, ActnData::MakeNameBlock(3, "Main"))));
    EXPECT_FALSE(RunOne(Action(5, ActnData::MakeNameBlock(5, "CLOSE"))));
    EXPECT_FALSE(RunOne(Action(8, {1, 2, 3})));
    EXPECT_TRUE(window.Commands.empty());
}

TEST_F(TActions, ServiceActionRunsAnotherLibrarysService)
{
    // RTLD_LOCAL keeps the library's symbols out of global lookup, so its entry points are fetched
    // by name through dlsym.
    void* library = dlopen(TestPaths::Bin("/FrameTestService.Ext").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto init = reinterpret_cast<int32_t (*)(ExtRecords::TExtInitInfo)>(dlsym(library, "EXTInitLibrary"));
    auto done = reinterpret_cast<int32_t (*)()>(dlsym(library, "EXTFreeLibrary"));
    ExtRecords::TExtInitInfo info;
    std::memset(&info, 0, sizeof info);
    info.Size = sizeof info;
    info.RunMode = 1;
    // The library is initialised before it is registered, because once registered it can be called
    // through the manager.
    ASSERT_EQ(init(info), 0);
    ASSERT_TRUE(PLINSApi::RegisterLoaded(library));

    TTargetWindow window;
    // The call goes from the action to the target window, and the window's handler runs the
    // service through the manager. The service writes its parameter text to the journal, which
    // shows that the text came through unchanged.
    EXPECT_TRUE(
        RunOne(Action(7, ActnData::MakeServiceBlock(kLibraryGuid, kServiceGuid, "[Common]\r\nName=Насос\r\n"))));
    ASSERT_EQ(window.Commands.size(), 1u);
    EXPECT_EQ(window.Commands[0].Command, uint32_t(ActnData::cmRunService));
    EXPECT_EQ(FixedText::ReadShort(window.Commands[0].Block->Text1), kLibraryGuid);
    EXPECT_EQ(window.ServiceResult, 0);
    auto journal = LLApi::Entries();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].Source, "SERVICE");
    EXPECT_EQ(journal[0].Text, "[Common]\r\nName=Насос\r\n");

    // A parameter text of 4096 characters arrives whole and terminated.
    const std::string longText(4096, 'p');
    window.Commands.clear();
    EXPECT_TRUE(RunOne(Action(7, ActnData::MakeServiceBlock(kLibraryGuid, kServiceGuid, longText))));
    ASSERT_EQ(window.Commands.size(), 1u);
    // Building a std::string from the array reads up to the terminator, so equality shows both
    // that no character was lost and that a zero follows the last one.
    EXPECT_EQ(std::string(window.Commands[0].Block->ServiceParams), longText);

    // The manager forgets the library first, then the library frees itself, and only then is its
    // code unloaded. In another order the manager could still hold entry points into unmapped
    // code.
    PLINSApi::Unregister(library);
    EXPECT_EQ(done(), 0);
    dlclose(library);
}

TEST_F(TActions, PopupMenuIsPostedAndAPendingMenuReplaced)
{
    TTargetWindow window;
    // Both runs post a message, but there is a single buffer, so the second menu {4, 5} replaces
    // {1, 2, 3} before either message is handled.
    EXPECT_TRUE(RunOne(Action(8, {1, 2, 3})));
    EXPECT_TRUE(RunOne(Action(8, {4, 5})));
    EXPECT_TRUE(window.Commands.empty()) << "posted, not sent";
    EXPECT_EQ(ActnData::PopupMenuBuffer().Menu, (std::vector<uint8_t>{4, 5}));
    EXPECT_EQ(ActnData::PopupMenuBuffer().ChosenIndex, -1);
    // Posted messages arrive only while the message loop runs, so the test processes them until
    // both are in, or gives up at the limit.
    ASSERT_TRUE(Win::WaitProcessing([&] { return window.Commands.size() == 2; }, 5000));
    EXPECT_EQ(window.Commands[0].Command, uint32_t(ActnData::cmPopupMenu));
    EXPECT_FALSE(window.Commands[0].Block);

    // An action without menu bytes fails, yet the pending menu is already cleared by then. A
    // failed call therefore does not leave the old menu to be shown.
    EXPECT_FALSE(RunOne(Action(8, {})));
    EXPECT_TRUE(ActnData::PopupMenuBuffer().Menu.empty()) << "emptied before the checks";
    EXPECT_EQ(ActnData::PopupMenuBuffer().X, -1);
}

TEST_F(TActions, ValidationAsksToDisableAFaultyAction)
{
    std::vector<std::string> asked;
    int32_t answer = 6;
    // The hook captures by reference, so the loop below can change the answer between calls. An
    // answer of 6 agrees to disable the action and 7 declines.
    ActnData::SetAskYesNo([&](QWidget*, const std::string& message) {
        asked.push_back(message);
        return answer;
    });
    std::filesystem::create_directories(FProject.Root + "Forms");
    std::ofstream(FProject.Root + "Forms/Main.gdb") << "x";

    // This must be compiled while the tag Level still exists. The reload below removes the tag and
    // so turns sound code into code that no longer checks.
    auto compiled = Code("Level = 1");
    FProject.Load("id;name;value\n1;Pump;0\n");  // Level is gone: the kept code no longer checks
    std::ofstream(FProject.Root + "project.ini", std::ios::binary) << "[Project]\nName=Kit\n[Events]\nPumpStart=\n";
    std::string error;
    ASSERT_TRUE(Project::Load(FProject.Root, &error)) << error;
    auto damaged = Code("Pump = 2");
    // Overwriting the last byte damages code that was sound a moment ago, so the message comes
    // from the damage and not from the macro text.
    damaged.back() = 'x';

    const std::string tail = "Заблокировать действие?";
    struct TCase {
        const char* Name;
        TActionRecord Action;
        std::string Message;  // empty: valid without a question
    };
    // The disabled row has an empty tail and still passes, because a disabled action is not
    // examined. Scheme names ignore case, as "main" finds Main.gdb, and a path leading out of the
    // Forms folder gets the same message as a missing scheme. No library is registered in this
    // test, so the service row passes on its two identifiers alone.
    std::vector<TCase> cases;
    cases.push_back({"disabled", Action(0, {}, 0), ""});
    cases.push_back({"empty macro", Action(0, {}), "Макрокод не может быть пустым. " + tail});
    cases.push_back({"good macro", Action(0, Code("Pump = 1")), ""});
    cases.push_back({"macro of a lost tag", Action(0, compiled),
                     "Ошибка в коде: (-11) \"Неизвестный тег. неизвестный тег Level\" строка 1. " + tail});
    cases.push_back({"damaged macro", Action(0, damaged), "Код повреждён." + tail});
    cases.push_back({"empty command", Action(1, Command("", "")), "Имя макрокоманды не может быть пустым. " + tail});
    cases.push_back({"unknown command", Action(1, Command("FLY", "")), "Не верное имя макрокоманды. " + tail});
    cases.push_back({"known command", Action(1, Command("journal", "x")), ""});
    cases.push_back(
        {"empty event", Action(2, ActnData::MakeNameBlock(2, "")), "Имя события не может быть пустым. " + tail});
    cases.push_back({"unknown event", Action(2, ActnData::MakeNameBlock(2, "Stop")),
                     "Событие с требуемым именем в проекте не зарегистрировано. " + tail});
    cases.push_back({"known event", Action(2, ActnData::MakeNameBlock(2, "PUMPSTART")), ""});
    cases.push_back({"no scheme", Action(3, ActnData::MakeNameBlock(3, "Other")),
                     "Мнемосхемы с требуемым именем в проекте не зарегистрировано. " + tail});
    cases.push_back({"scheme outside", Action(3, ActnData::MakeNameBlock(3, "..\\Main")),
                     "Мнемосхемы с требуемым именем в проекте не зарегистрировано. " + tail});
    cases.push_back({"scheme", Action(3, ActnData::MakeNameBlock(3, "main")), ""});
    cases.push_back({"no service", Action(7, ActnData::MakeServiceBlock(kLibraryGuid, "", "")),
                     "Вы не выбрали библиотеку расширений или сервис в этой библиотеке." + tail});
    cases.push_back({"service", Action(7, ActnData::MakeServiceBlock(kLibraryGuid, kServiceGuid, "")), ""});
    cases.push_back({"component is not checked", Action(4, {}), ""});
    cases.push_back({"menu is not checked", Action(8, {}), ""});

    for (TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        asked.clear();
        // The previous case may have left the answer at 7, so it is set back for the first pass.
        answer = 6;
        // ValidateAction may clear Enabled in the record it is given. Each pass works on its own
        // copy, so the second starts from an enabled action again.
        TActionRecord yes = c.Action;
        EXPECT_TRUE(ActnData::ValidateAction(nullptr, yes));
        if (c.Message.empty()) {
            EXPECT_TRUE(asked.empty());
            EXPECT_EQ(yes.Enabled, c.Action.Enabled);
            continue;
        }
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], c.Message);
        EXPECT_EQ(yes.Enabled, 0) << "kept, but disabled";
        answer = 7;
        TActionRecord no = c.Action;
        // When the user declines, validation fails and the action stays enabled.
        EXPECT_FALSE(ActnData::ValidateAction(nullptr, no));
        EXPECT_EQ(no.Enabled, 1);
    }

    // Without a hook the core's question box asks; headless it answers "Нет".
    ActnData::SetAskYesNo(nullptr);
    TActionRecord empty = Action(0, {});
    // The refusal leaves the record enabled, so the same record can be asked about again below,
    // where the scripted "yes" disables it.
    EXPECT_FALSE(ActnData::ValidateAction(nullptr, empty));
    ASSERT_EQ(MsgBoxes::Log().size(), 1u);
    EXPECT_EQ(MsgBoxes::Log()[0].Caption, "Внимание");
    ScriptedUi::TScript ui;
    ui.AnswerBoxes({MsgBoxes::kYes});
    EXPECT_TRUE(ActnData::ValidateAction(nullptr, empty));
    EXPECT_EQ(empty.Enabled, 0);
}
