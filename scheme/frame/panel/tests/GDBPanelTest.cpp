// The scheme panel: scheme files written by the test writer and read back (fields, hot
// areas, panel actions, versions, unknown type codes, damaged files), pushed values,
// blinking on the tick, the poll budget, clicks on elements and hot areas.
#include <gtest/gtest.h>

#include <QTest>
#include <cstring>
#include <filesystem>

#include "core/CNApi.h"
#include "core/LLApi.h"
#include "core/MsgBoxes.h"
#include "core/Project.h"
#include "platform/time/LocalClock.h"
#include "scheme/frame/actions/CondCtrl.h"
#include "scheme/frame/elements/ElementClasses.h"
#include "scheme/frame/panel/GDBPanel.h"
#include "scheme/testkit/ElementFixture.h"
#include "scheme/writer/SchemeWriter.h"

namespace {

using namespace FrameTest;
using namespace SchemeWriter;
using Element::TElementCreateInfo;
using GDBPanel::TGDBPanel;

// A stand-in element class: a filled rectangle in its state's colour (the colours
// swapped in the blink phase), counting draws and polls. Polls may advance a clock.
class TBox : public Element::TElement {
public:
    using TElement::TElement;
    void Draw(Canvas::TCanvas& canvas, bool fromTick) override
    {
        TElement::Draw(canvas, fromTick);
        ++Draws;
        ColorIndex::TElementDisplayState st = FState;
        if (st.Kind == Element::dkBlinking && FBlinkPhase)
            ColorIndex::ToggleBlinkState(st);
        canvas.Brush.Color = st.Color1;
        canvas.FillRect(FBounds);
    }
    bool SetSuspended(bool suspended) override
    {
        (suspended ? Suspends : Resumes)++;
        return TElement::SetSuspended(suspended);
    }
    bool PollTags(bool force) override
    {
        ++Polls;
        if (force)
            ++ForcedPolls;
        if (PollClock)
            PollClock->Advance(PollCost);
        return TElement::PollTags(force);
    }
    int Draws = 0;
    int Polls = 0;
    int ForcedPolls = 0;
    int Resumes = 0;
    int Suspends = 0;
    static inline LocalClock::TSteppedClock* PollClock = nullptr;
    static inline uint64_t PollCost = 0;
};

// An element class that cannot be suspended, as the alarm manager.
class TLiveBox : public TBox {
public:
    using TBox::TBox;
    bool CanSuspend() const override { return false; }
};

THotAreaDef AreaAt(const Canvas::TRect& r)
{
    THotAreaDef area;
    area.Rect = r;
    return area;
}

constexpr int32_t kBox = 4;
constexpr int32_t kLiveBox = 28;
constexpr Canvas::TColor kBack = 0x808000;

std::unique_ptr<TBox> MakeBox(const Canvas::TRect& r, const std::string& tag, int32_t color1 = 0x0000AA)
{
    auto box = std::make_unique<TBox>(nullptr, TElementCreateInfo{});
    box->SetBounds(r);
    box->SetColor1(color1);
    if (!tag.empty())
        box->Tags().AddByName(tag);
    return box;
}

class GDBPanelTest : public TElementFixture {
protected:
    void SetUp() override
    {
        TElementFixture::SetUp();
        std::filesystem::create_directories(Project.Root + "FORMS");
        ASSERT_TRUE(ElementClasses::Global().Register(ElementClasses::ClassOf<TBox>(kBox, "Box")));
        ASSERT_TRUE(ElementClasses::Global().Register(ElementClasses::ClassOf<TLiveBox>(kLiveBox, "Live box")));
        Writer.Background = Bitmap::TBitmap(60, 40);
        Writer.Background.Canvas().Brush.Color = kBack;
        Writer.Background.Canvas().FillRect(Canvas::Rect(0, 0, 60, 40));
        Element::TBaseElement::SetGlobalBlinkPhase(0);
    }
    void TearDown() override
    {
        TBox::PollClock = nullptr;
        ElementClasses::Global().Unregister(kBox);
        ElementClasses::Global().Unregister(kLiveBox);
        TElementFixture::TearDown();
    }
    void Save(const std::string& name = "Test.gdb") { Writer.SaveToFile(Project.Root + "FORMS/" + name); }
    void SaveBytes(const std::vector<uint8_t>& bytes, const std::string& name = "Test.gdb")
    {
        Stream::TMemoryStream(bytes).SaveToFile(Project.Root + "FORMS/" + name);
    }
    std::unique_ptr<TGDBPanel> Load(const std::string& name = "Test.gdb",
                                    const LocalClock::TClock& clock = LocalClock::SystemClock())
    {
        auto panel = std::make_unique<TGDBPanel>(nullptr, false, clock);
        panel->SetShemeName(name);
        EXPECT_TRUE(panel->LoadScheme());
        return panel;
    }
    TBox* Box(TGDBPanel& panel, int32_t i) { return dynamic_cast<TBox*>(panel.Elements().ElementAt(i)); }
    static Canvas::TColor Pixel(TGDBPanel& panel, int x, int y) { return panel.WorkBitmap().PixelColor(x, y); }
    std::vector<std::string> ErrorTexts()
    {
        std::vector<std::string> texts;
        for (const auto& box : MsgBoxes::Log())
            texts.push_back(box.Caption + "|" + box.Text);
        return texts;
    }
    TSchemeWriter Writer;
};

TEST_F(GDBPanelTest, SchemeIsReadBackWithEveryPart)
{
    auto first = MakeBox(Canvas::Rect(2, 3, 12, 13), "Level");
    first->SetName("Насос");
    first->SetColor2(0x00BB00);
    first->SetUseGlobalTable(false);
    first->ColorTable().AddEntry(0, 9, 0x0000CC, 0x0000DD, 0);
    first->Points().AddPoint(7, 8);
    SetShowSchemeAction(first->Actions(), 7, "Вторая");
    first->Lock()->SetConditions("(Pressure > 5)");
    auto second = MakeBox(Canvas::Rect(20, 5, 30, 15), "");
    Writer.AddElement(kBox, *first);
    Writer.AddElement(kBox, *second);
    Writer.Title = "Главная";
    Writer.HotAreas.push_back(AreaAt(Canvas::Rect(40, 0, 50, 10)));
    SetShowSchemeAction(*Writer.HotAreas[0].Actions, 7, "Из области");
    Writer.HotAreas.push_back(
        THotAreaDef{Canvas::Rect(40, 20, 50, 30), std::make_shared<ActnData::TActionsList>(), "(Level > 1)"});
    SetShowSchemeAction(Writer.PanelActions, GDBPanel::evActivate, "Показана");
    Save();

    auto panel = Load();
    EXPECT_TRUE(MsgBoxes::Log().empty());
    EXPECT_EQ(panel->Title(), "Главная");
    EXPECT_FLOAT_EQ(panel->Version(), 2.0f);
    EXPECT_EQ(panel->size(), QSize(60, 40)) << "the panel takes the background's size";
    ASSERT_EQ(panel->Elements().Count, 2);
    EXPECT_EQ(panel->Elements().TypeCodeAt(0), kBox);
    TBox* a = Box(*panel, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Number(), 0);
    EXPECT_EQ(Box(*panel, 1)->Number(), 1);
    EXPECT_EQ(a->Bounds(), Canvas::Rect(2, 3, 12, 13));
    EXPECT_EQ(a->Name(), "Насос");
    EXPECT_EQ(a->Color1(), 0x0000AA);
    EXPECT_EQ(a->Color2(), 0x00BB00);
    EXPECT_FALSE(a->UseGlobalTable());
    ASSERT_EQ(a->ColorTable().Count, 1);
    EXPECT_EQ(a->ColorTable().Entry(0)->Color2, 0x0000DD);
    ASSERT_EQ(a->Tags().GetCount(), 1);
    EXPECT_EQ(a->Tags().Item(0)->Id, kLevelId);
    ASSERT_EQ(a->Points().Count, 3);
    EXPECT_EQ(a->Points().Point(2)->X, 7);
    ASSERT_NE(a->Actions().FindEvent(7), nullptr);
    EXPECT_EQ(a->Actions().FindEvent(7)->Action.Enabled, 1);
    EXPECT_EQ(a->Lock()->Conditions(), "(Pressure > 5)");
    EXPECT_EQ(a->CreateInfo().Background, &panel->Background());
    EXPECT_FLOAT_EQ(a->CreateInfo().Version, 2.0f);
    EXPECT_NE(a->CreateInfo().Source, nullptr) << "elements keep the open scheme stream";

    ASSERT_EQ(panel->HotAreas().Count, 2);
    EXPECT_EQ(panel->HotAreas().Area(1)->Record.Top, 20);
    EXPECT_EQ(panel->HotAreas().Area(1)->Condition->Conditions(), "(Level > 1)");
    ASSERT_NE(panel->PanelActions().FindEvent(GDBPanel::evActivate), nullptr);

    // Bound: one link for Level, element 0; the second element has no tag.
    ASSERT_EQ(panel->Links().Count, 1);
    EXPECT_EQ(panel->Links().Entry(0)->Id, kLevelId);
    EXPECT_EQ(panel->Links().Window(), panel->Handle());

    // Hidden until shown: nothing drawn yet. Shown, the panel action of event 4 runs.
    EXPECT_TRUE(panel->Hidden());
    panel->SetActive(true);
    EXPECT_FALSE(panel->Hidden());
    EXPECT_EQ(Recorder.Commands(), std::vector<std::string>{"Показана"});
    EXPECT_EQ(Pixel(*panel, 2, 3), 0x0000CC) << "level 5 lies in the own table's row";
    EXPECT_EQ(Pixel(*panel, 25, 10), 0x0000AA);
    EXPECT_EQ(Pixel(*panel, 35, 10), kBack);
}

TEST_F(GDBPanelTest, VersionOneFileHasNoHotAreas)
{
    Writer.Version = 1.0f;
    Writer.HotAreas.push_back(AreaAt(Canvas::Rect(0, 0, 5, 5)));  // not written at 1.0
    SetShowSchemeAction(Writer.PanelActions, GDBPanel::evDeactivate, "Скрыта");
    auto box = MakeBox(Canvas::Rect(1, 1, 4, 4), "");
    Writer.AddElement(kBox, *box);
    Save();
    auto panel = Load();
    EXPECT_TRUE(MsgBoxes::Log().empty());
    EXPECT_EQ(panel->HotAreas().Count, 0);
    EXPECT_EQ(panel->Elements().Count, 1);
    ASSERT_NE(panel->PanelActions().FindEvent(GDBPanel::evDeactivate), nullptr);
}

TEST_F(GDBPanelTest, FileWithoutSignatureShowsTheDefaultBackgroundSilently)
{
    Writer.Signature = "XYZ";
    Save();
    auto panel = Load();
    EXPECT_TRUE(MsgBoxes::Log().empty());
    EXPECT_EQ(panel->Elements().Count, 0);
    EXPECT_EQ(panel->Background().Width(), 800);
    EXPECT_EQ(panel->Background().Height(), 600);
    EXPECT_EQ(panel->Background().PixelColor(799, 599), 0x808000);
}

TEST_F(GDBPanelTest, MissingFilesAndNamesOutsideTheFormsFolderLoadNothing)
{
    Save("Real.gdb");
    std::filesystem::create_directories(Project.Root + "Other");
    Writer.SaveToFile(Project.Root + "Other/Outside.gdb");
    for (const char* name : {"Absent.gdb", "..\\Other\\Outside.gdb", "../Other/Outside.gdb", "/etc/hostname"}) {
        SCOPED_TRACE(name);
        TGDBPanel panel(nullptr);
        panel.SetShemeName(name);
        EXPECT_FALSE(panel.LoadScheme());
    }
    EXPECT_TRUE(MsgBoxes::Log().empty());
    // An empty name reads nothing, and that is no failure.
    TGDBPanel empty(nullptr);
    EXPECT_TRUE(empty.LoadScheme());
    // The forms folder is found whatever the letter case of the name.
    TGDBPanel real(nullptr);
    real.SetShemeName("REAL.GDB");
    EXPECT_TRUE(real.LoadScheme());
    EXPECT_EQ(real.Background().Width(), 60);
}

TEST_F(GDBPanelTest, UnknownTypeCodeEndsTheLoadAndIsJournalled)
{
    auto box = MakeBox(Canvas::Rect(1, 1, 4, 4), "Level");
    Writer.AddElement(kBox, *box);
    Writer.AddRaw(25, std::vector<uint8_t>(300, 0));
    Writer.AddElement(kBox, *box);
    Save();
    auto panel = Load();
    EXPECT_EQ(ErrorTexts(),
              std::vector<std::string>{"Ошибка|Ошибка в структуре файла: " + Project.Root + "FORMS\\Test.gdb"});
    ASSERT_FALSE(LLApi::Entries().empty());
    EXPECT_NE(LLApi::Entries().back().Text.find("25"), std::string::npos) << LLApi::Entries().back().Text;
    // What was read stays, but it is not bound.
    EXPECT_EQ(panel->Elements().Count, 1);
    EXPECT_EQ(panel->Links().Count, 0);
    EXPECT_EQ(panel->Links().Window(), 0u);
}

TEST_F(GDBPanelTest, DamagedFilesEndWithTheStructureMessage)
{
    auto box = MakeBox(Canvas::Rect(1, 1, 4, 4), "Level");
    Writer.AddElement(kBox, *box);
    Writer.HotAreas.push_back(AreaAt(Canvas::Rect(0, 0, 5, 5)));
    const std::vector<uint8_t> good = Writer.Bytes();
    const size_t countAt = static_cast<size_t>(Writer.CountOffset());
    auto patched = [&](size_t at, int32_t value) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + at, &value, 4);
        return b;
    };
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        int32_t ElementsLeft;
    };
    const std::vector<TCase> cases = {
        {"cut in the head", std::vector<uint8_t>(good.begin(), good.begin() + 300), 0},
        {"cut in the picture", std::vector<uint8_t>(good.begin(), good.begin() + 560), 0},
        {"picture longer than the file", patched(542, 0x7FFFFFF0), 0},
        {"picture shorter than its header", patched(542, 4), 0},
        {"count beyond the file", patched(countAt, 1000000), 1},
        {"negative count", patched(countAt, -1), 0},
        {"hot-area count beyond the file", patched(countAt + 4, 5000000), 0},
        {"cut in the element record", std::vector<uint8_t>(good.begin(), good.end() - 10), 0},
        {"cut after the count", std::vector<uint8_t>(good.begin(), good.end() - (good.size() - countAt) + 4), 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        MsgBoxes::ClearLog();
        SaveBytes(c.Bytes);
        auto panel = Load();
        EXPECT_EQ(ErrorTexts(),
                  std::vector<std::string>{"Ошибка|Ошибка в структуре файла: " + Project.Root + "FORMS\\Test.gdb"});
        EXPECT_LE(panel->Elements().Count, c.ElementsLeft);
    }
    // The intact file loads without a message.
    MsgBoxes::ClearLog();
    SaveBytes(good);
    auto panel = Load();
    EXPECT_TRUE(MsgBoxes::Log().empty());
    EXPECT_EQ(panel->Elements().Count, 1);
}

TEST_F(GDBPanelTest, PushedValuesRepaintTheLinkedElementsOnly)
{
    // Global table: 0 gives black, 1 gives 0xAAAAAA (blinking); anything else red.
    auto a = MakeBox(Canvas::Rect(0, 0, 10, 10), "Level");
    auto b = MakeBox(Canvas::Rect(10, 0, 20, 10), "Level");
    auto c = MakeBox(Canvas::Rect(20, 0, 30, 10), "Pressure");
    Writer.AddElement(kBox, *a);
    Writer.AddElement(kBox, *b);
    Writer.AddElement(kBox, *c);
    Save();
    auto panel = Load();
    panel->SetActive(true);
    EXPECT_EQ(Pixel(*panel, 5, 5), 0x0000FF) << "level 5 matches no row: red";
    EXPECT_EQ(Pixel(*panel, 25, 5), 0xAAAAAA) << "pressure 1";
    const int drawsC = Box(*panel, 2)->Draws;

    std::string error;
    ASSERT_TRUE(Project::SetValue("Level", 0, &error)) << error;
    EXPECT_EQ(Pixel(*panel, 5, 5), 0x000000);
    EXPECT_EQ(Pixel(*panel, 15, 5), 0x000000);
    EXPECT_EQ(Pixel(*panel, 25, 5), 0xAAAAAA);
    EXPECT_EQ(Box(*panel, 2)->Draws, drawsC) << "the element of another tag is not redrawn";

    // Hidden, the panel ignores values.
    panel->SetActive(false);
    ASSERT_TRUE(Project::SetValue("Level", 1, &error));
    EXPECT_FLOAT_EQ(Box(*panel, 0)->Tags().Item(0)->Value, 0);
}

TEST_F(GDBPanelTest, PanelWithAnElementThatCannotSuspendTakesValuesWhileHidden)
{
    auto live = MakeBox(Canvas::Rect(0, 0, 10, 10), "Level");
    Writer.AddElement(kLiveBox, *live);
    Save();
    auto panel = Load();
    EXPECT_FALSE(panel->AllCanSuspend());
    EXPECT_FALSE(panel->Hidden());
    std::string error;
    ASSERT_TRUE(Project::SetValue("Level", 0, &error));
    EXPECT_FLOAT_EQ(Box(*panel, 0)->Tags().Item(0)->Value, 0);
}

TEST_F(GDBPanelTest, FirstShowResumesAndPollsEveryElementAndOnlySuspendableSchemesSuspend)
{
    struct TCase {
        const char* Name;
        bool WithLive;
        int Suspends;  // after loading, showing, hiding and showing again
        int Resumes;
    } cases[] = {
        {"every element can suspend: suspended hidden, started at each show", false, 2, 2},
        {"one element cannot suspend: started at the first show, never suspended", true, 0, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSchemeWriter writer;
        writer.Background = Bitmap::TBitmap(60, 40);
        auto box = MakeBox(Canvas::Rect(0, 0, 10, 10), "Pressure");
        writer.AddElement(kBox, *box);
        if (c.WithLive) {
            auto live = MakeBox(Canvas::Rect(20, 0, 30, 10), "Level");
            writer.AddElement(kLiveBox, *live);
        }
        writer.SaveToFile(Project.Root + "FORMS/Start.gdb");
        auto panel = Load("Start.gdb");
        const int32_t n = panel->Elements().Count;
        for (int32_t i = 0; i < n; ++i)
            EXPECT_EQ(Box(*panel, i)->ForcedPolls, 0) << "nothing is polled before the first show";

        panel->SetActive(true);
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_FALSE(Box(*panel, i)->Suspended()) << i;
            EXPECT_EQ(Box(*panel, i)->Resumes, 1) << i;
            EXPECT_EQ(Box(*panel, i)->ForcedPolls, 1) << i;
        }
        EXPECT_EQ(Pixel(*panel, 5, 5), 0xAAAAAA) << "the first show draws the polled value";

        panel->SetActive(false);
        panel->SetActive(true);
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_EQ(Box(*panel, i)->Suspends, c.Suspends) << i;
            EXPECT_EQ(Box(*panel, i)->Resumes, c.Resumes) << i;
            EXPECT_EQ(Box(*panel, i)->ForcedPolls, c.Resumes) << i;
        }
    }
}

TEST_F(GDBPanelTest, BlinkingElementsToggleOnTheTick)
{
    auto blinker = MakeBox(Canvas::Rect(0, 0, 10, 10), "Pressure");  // 1: 0xAAAAAA / 0xBBBBBB kind 3
    auto steady = MakeBox(Canvas::Rect(10, 0, 20, 10), "");
    Writer.AddElement(kBox, *blinker);
    Writer.AddElement(kBox, *steady);
    Save();
    auto panel = Load();
    EXPECT_TRUE(panel->TimerList().Contains(0));
    EXPECT_FALSE(panel->TimerList().Contains(1));
    panel->SetActive(true);
    const int steadyDraws = Box(*panel, 1)->Draws;
    std::vector<Canvas::TColor> seen;
    for (uint8_t phase : {1, 0, 1}) {
        Element::TBaseElement::SetGlobalBlinkPhase(phase);
        Win::SendMessage(panel->Handle(), GDBPanel::WM_PANELTICK, 0, 0);
        seen.push_back(Pixel(*panel, 5, 5));
    }
    EXPECT_EQ(seen, (std::vector<Canvas::TColor>{0xBBBBBB, 0xAAAAAA, 0xBBBBBB}));
    EXPECT_EQ(Box(*panel, 1)->Draws, steadyDraws);
}

TEST_F(GDBPanelTest, PollingStaysWithinItsBudgetAndCoversTheListOverSeveralTicks)
{
    for (int i = 0; i < 10; ++i) {
        auto box = MakeBox(Canvas::Rect(i, 0, i + 1, 1), "Level");
        Writer.AddElement(kBox, *box);
    }
    Save();
    LocalClock::TSteppedClock now(5000, 0);
    auto panel = Load("Test.gdb", now);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(&Box(*panel, i)->Clock(), &now) << "every element reads its panel's clock";
    TBox::PollClock = &now;
    TBox::PollCost = 30;  // four polls pass 100 ms
    panel->SetActive(true);
    auto polls = [&] {
        std::vector<int> counts;
        for (int i = 0; i < 10; ++i)
            counts.push_back(Box(*panel, i)->Polls);
        return counts;
    };
    const std::vector<int> base = polls();  // the forced poll of showing
    auto delta = [&] {
        std::vector<int> d = polls();
        for (int i = 0; i < 10; ++i)
            d[i] -= base[i];
        return d;
    };
    panel->Tick();
    EXPECT_EQ(delta(), std::vector<int>(10, 0)) << "the first tick does not poll";
    panel->Tick();
    EXPECT_EQ(delta(), (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(panel->PollCursor(), 4);
    panel->Tick();
    panel->Tick();
    panel->Tick();
    panel->Tick();
    EXPECT_EQ(delta(), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1})) << "the end of the list stops a round";
    panel->Tick();
    panel->Tick();
    EXPECT_EQ(delta(), (std::vector<int>{2, 2, 2, 2, 1, 1, 1, 1, 1, 1})) << "the cursor starts over";

    // A single slow element is still polled once per polling tick.
    TBox::PollCost = 500;
    panel->Tick();
    panel->Tick();
    EXPECT_EQ(delta(), (std::vector<int>{2, 2, 2, 2, 2, 1, 1, 1, 1, 1}));
}

TEST_F(GDBPanelTest, EmptySchemeTicksWithoutWorkAndRegistersNoGroup)
{
    Save();
    auto panel = Load();
    panel->SetActive(true);
    panel->Tick();
    panel->Tick();
    EXPECT_EQ(panel->Links().Window(), 0u);
    EXPECT_EQ(panel->PollCursor(), 0);
}

TEST_F(GDBPanelTest, ClickRunsTheElementsActionAndNotTheHotAreaBeneath)
{
    auto button = MakeBox(Canvas::Rect(0, 0, 20, 20), "");
    SetShowSchemeAction(button->Actions(), Element::evLeftClick, "Кнопка");
    SetShowSchemeAction(button->Actions(), Element::evLeftCtrl, "Кнопка Ctrl");
    Writer.AddElement(kBox, *button);
    Writer.HotAreas.push_back(AreaAt(Canvas::Rect(0, 0, 59, 39)));
    SetShowSchemeAction(*Writer.HotAreas[0].Actions, Element::evLeftClick, "Область");
    SetShowSchemeAction(*Writer.HotAreas[0].Actions, Element::evRightClick, "Область правая");
    Save();
    auto panel = Load();
    panel->SetActive(true);

    QTest::mouseClick(panel.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseClick(panel.get(), Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
    QTest::mouseClick(panel.get(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 30));
    QTest::mouseClick(panel.get(), Qt::RightButton, Qt::NoModifier, QPoint(40, 30));
    // Shift alone is no click event of the area.
    QTest::mouseClick(panel.get(), Qt::LeftButton, Qt::ShiftModifier, QPoint(40, 30));
    EXPECT_EQ(Recorder.Commands(), (std::vector<std::string>{"Кнопка", "Кнопка Ctrl", "Область", "Область правая"}));

    // The cursor: a hand over the clickable element and over the active area.
    QTest::mouseMove(panel.get(), QPoint(5, 5));
    EXPECT_EQ(panel->cursor().shape(), Qt::PointingHandCursor);

    // Hidden, the panel takes no clicks.
    Recorder.Messages.clear();
    panel->SetActive(false);
    QTest::mouseClick(panel.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(Recorder.Commands().empty());
}

TEST_F(GDBPanelTest, ReleaseWithoutAPressRunsNothing)
{
    auto button = MakeBox(Canvas::Rect(0, 0, 20, 20), "");
    SetShowSchemeAction(button->Actions(), Element::evLeftClick, "Кнопка");
    Writer.AddElement(kBox, *button);
    Save();
    auto panel = Load();
    panel->SetActive(true);
    QTest::mouseRelease(panel.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(Recorder.Commands().empty());
}

}  // namespace
