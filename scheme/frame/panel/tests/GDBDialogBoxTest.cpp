// The scheme window (service 0): its parameter text, the window with and without a
// scheme, the shaped window, the action commands (forwarded, staying, programs, another
// library's service, pop-up menus, closing), the whole service through the exports,
// and its setup dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/GDBApi.h"
#include "core/HostUi.h"
#include "core/PLINSApi.h"
#include "kit/dialogs/OwnerWindow.h"
#include "platform/text/Cp1251.h"
#include "platform/text/Guid.h"
#include "scheme/frame/actions/MenuData.h"
#include "scheme/frame/elements/ElementClasses.h"
#include "scheme/frame/model/ExtServices.h"
#include "scheme/frame/model/ServiceRunner.h"
#include "scheme/frame/panel/GDBDialogBox.h"
#include "scheme/frame/panel/GDBSetupDialog.h"
#include "scheme/testkit/ElementFixture.h"
#include "scheme/writer/SchemeWriter.h"
#include "testing/LoadedModule.h"
#include "testing/ScriptedUi.h"

namespace {

using namespace FrameTest;
using namespace SchemeWriter;
using GDBDialogBox::TGraphViewDialog;

// A stand-in element class: a filled rectangle in its state's colour.
class TBox : public Element::TElement {
public:
    using TElement::TElement;
    void Draw(Canvas::TCanvas& canvas, bool fromTick) override
    {
        TElement::Draw(canvas, fromTick);
        canvas.Brush.Color = FState.Color1;
        canvas.FillRect(FBounds);
    }
};
constexpr int32_t kBox = 4;

ExtRecords::TActionCommandBlock Block(const std::string& text1 = {}, const std::string& text2 = {},
                                      const std::string& params = {})
{
    ExtRecords::TActionCommandBlock b;
    std::memset(&b, 0, sizeof b);
    b.Size = sizeof b;
    FixedText::WriteShort(b.Text1, text1);
    FixedText::WriteShort(b.Text2, text2);
    std::memcpy(b.ServiceParams, params.data(), std::min(params.size(), sizeof b.ServiceParams - 1));
    return b;
}

Win::LPARAM L(const ExtRecords::TActionCommandBlock& b)
{
    return reinterpret_cast<Win::LPARAM>(&b);
}

class SchemeWindowTest : public TElementFixture {
protected:
    void SetUp() override
    {
        TElementFixture::SetUp();
        ActnData::SetActionTarget(0);
        std::filesystem::create_directories(Project.Root + "FORMS");
        ASSERT_TRUE(ElementClasses::Global().Register(ElementClasses::ClassOf<TBox>(kBox, "Box")));
        ExtRecords::TExtInitInfo init;
        std::memset(&init, 0, sizeof init);
        init.Size = sizeof init;
        init.HostWindow = Recorder.Handle;
        init.RunMode = 1;
        ASSERT_EQ(ExtServices::InitLibrary(init), 0);
        GDBDialogBox::RegisterService();
        // A 40 x 30 scheme: a box bound to Level with a click that shows another scheme.
        Writer.Background = Bitmap::TBitmap(40, 30);
        Writer.Background.Canvas().Brush.Color = 0x808000;
        Writer.Background.Canvas().FillRect(Canvas::Rect(0, 0, 40, 30));
        Writer.Background.Canvas().Brush.Color = 0x00FF00;
        Writer.Background.Canvas().FillRect(Canvas::Rect(5, 5, 10, 7));
        Element::TElement box(nullptr, Element::TElementCreateInfo{});
        box.SetBounds(Canvas::Rect(20, 10, 30, 20));
        box.Tags().AddByName("Level");
        SetShowSchemeAction(box.Actions(), Element::evLeftClick, "Другая");
        Writer.AddElement(kBox, box);
        Writer.SaveToFile(Project.Root + "FORMS/Main.gdb");
    }
    void TearDown() override
    {
        ServiceRunner::ResetServiceRunners();
        ElementClasses::Global().Unregister(kBox);
        ActnData::ClearPopupMenuBuffer();
        ExtServices::FreeLibrary();
        PLINSApi::Clear();
        TElementFixture::TearDown();
    }
    std::vector<Win::WPARAM> HostCommands() const
    {
        std::vector<Win::WPARAM> c;
        for (const TMessage& m : Recorder.Messages)
            if (m.Msg == kActionCommand)
                c.push_back(m.WParam);
        return c;
    }
    // The library again in design mode (SetUp starts it in run mode).
    void RestartInDesignMode()
    {
        ExtServices::FreeLibrary();
        ASSERT_EQ(ExtServices::InitLibrary(ExtInitRecord(false)), 0);
        GDBDialogBox::RegisterService();
    }
    TSchemeWriter Writer;
};

TEST_F(SchemeWindowTest, ParameterTextReadsWithDefaultsAndWritesAllKeys)
{
    const GDBDialogBox::TViewParams d = GDBDialogBox::ReadParams("");
    EXPECT_EQ(d.Caption, "Графическое представление информации");
    EXPECT_EQ(d.Name, "");
    EXPECT_FALSE(d.OkButton);
    EXPECT_EQ(d.CaptionType, 0);

    GDBDialogBox::TViewParams p;
    p.Name = "Котельная";
    p.Caption = "Окно";
    p.OkButton = true;
    p.CaptionType = 1;
    p.PositionType = 1;
    p.XPosition = 100;
    p.YPosition = 200;
    p.ChangeWndRgn = true;
    p.RgnOffsetX = -5;
    p.RgnOffsetY = 7;
    const std::string text = GDBDialogBox::WriteParams(p);
    for (const char* key : {"Name=Котельная", "Caption=Окно", "Ok Button=1", "CaptionType=1", "PositionType=1",
                            "XPosition=100", "YPosition=200", "ChangeWndRgn=1", "RgnOffsetX=-5", "RgnOffsetY=7"})
        EXPECT_NE(text.find(key), std::string::npos) << key;
    const GDBDialogBox::TViewParams back = GDBDialogBox::ReadParams(text);
    EXPECT_EQ(back.Name, p.Name);
    EXPECT_EQ(back.RgnOffsetX, -5);
    EXPECT_TRUE(back.ChangeWndRgn);
    EXPECT_EQ(GDBDialogBox::ReadParams("[Common]\nCaptionType=два\n").CaptionType, 0) << "unreadable: default";
}

TEST_F(SchemeWindowTest, ProgramParametersSplitAtBlanksWithQuotesGrouping)
{
    struct TCase {
        const char* Text;
        std::vector<std::string> Args;
    };
    const std::vector<TCase> cases = {
        {"", {}},
        {"a b  c", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"x\"y z\"w", {"xy zw"}},
        {"\"\" end", {"", "end"}},
        {"; rm -rf / | cat", {";", "rm", "-rf", "/", "|", "cat"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(GDBDialogBox::SplitParameters(c.Text), c.Args);
    }
}

TEST_F(SchemeWindowTest, UnknownFormLeavesTheMessagePanelAndNoTimer)
{
    for (const char* text : {"", "[Common]\nName=Нет такой\n"}) {
        SCOPED_TRACE(text);
        TGraphViewDialog dialog(nullptr, text);
        EXPECT_EQ(dialog.Panel(), nullptr);
        EXPECT_FALSE(dialog.MessagePanel()->isHidden());
        EXPECT_EQ(dialog.MessagePanel()->text(), "Данные мнемосхемы не доступны или не определены!");
        EXPECT_FALSE(dialog.TimerRunning());
        EXPECT_EQ(ActnData::ActionTarget(), dialog.Handle());
    }
    EXPECT_EQ(ActnData::ActionTarget(), 0u) << "the previous target comes back";
}

TEST_F(SchemeWindowTest, KnownFormShowsItsSchemeSizedToTheBackground)
{
    TGraphViewDialog dialog(nullptr, "[Common]\nName=main\nCaption=Схема\nOk Button=1\n");
    ASSERT_NE(dialog.Panel(), nullptr);
    EXPECT_TRUE(dialog.MessagePanel()->isHidden());
    EXPECT_TRUE(dialog.TimerRunning());
    EXPECT_FALSE(dialog.Panel()->Hidden());
    EXPECT_EQ(dialog.windowTitle(), "Схема");
    EXPECT_EQ(dialog.size(), QSize(40, 30 + GDBDialogBox::kBottomBarHeight));
    EXPECT_EQ(dialog.Panel()->WorkBitmap().PixelColor(25, 15), 0x0000FF) << "level 5: red";
    EXPECT_TRUE(dialog.mask().isEmpty());
    EXPECT_FALSE(dialog.windowFlags() & Qt::FramelessWindowHint);

    // The timer's period toggles the blink phase and ticks the panel.
    const uint8_t phase = Element::TBaseElement::GlobalBlinkPhase();
    dialog.TimerTick();
    EXPECT_NE(Element::TBaseElement::GlobalBlinkPhase(), phase);

    // "Да" closes the window.
    dialog.show();
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// The timer keeps to its 500 ms grid: no tick comes before its place, and the later ones
// land near theirs. A timer allowed 5% slack fires up to 25 ms early or late each period
// until it settles on a boundary of its own, so it strays 100 ms in four periods.
TEST_F(SchemeWindowTest, TimerFiresEveryHalfSecond)
{
    TGraphViewDialog dialog(nullptr, "[Common]\nName=main\n");
    ASSERT_TRUE(dialog.TimerRunning());
    QTimer* timer = dialog.findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), GDBDialogBox::kTimerMs);
    constexpr size_t kTicks = 8;
    std::vector<qint64> at;  // ms after the start
    QElapsedTimer clock;
    QObject::connect(timer, &QTimer::timeout, &dialog, [&] { at.push_back(clock.elapsed()); });
    timer->start();  // the window's own timer, started again with the clock
    clock.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return at.size() >= kTicks; }, (kTicks + 4) * GDBDialogBox::kTimerMs));
    qint64 closest = INT64_MAX;
    for (size_t k = 0; k < kTicks; ++k) {
        const qint64 place = qint64(k + 1) * GDBDialogBox::kTimerMs;
        EXPECT_GE(at[k], place - 10) << "tick " << k + 1 << " came early";
        if (k >= 3)
            closest = std::min(closest, at[k] - place);
    }
    EXPECT_LT(closest, 40) << "every tick from the fourth on came late";
}

// The shape is the background where it stands in the window (its green bar at (5, 5),
// 5 x 2); the offsets move only the panel, whatever they are.
TEST_F(SchemeWindowTest, ShapedWindowTakesTheBackgroundsShapeAndDropsTheCaption)
{
    const QRegion bar(QRect(5, 5, 5, 2));
    for (const QPoint offset : {QPoint(0, 0), QPoint(3, 4), QPoint(-2, 9)}) {
        SCOPED_TRACE(offset.x() * 100 + offset.y());
        TGraphViewDialog dialog(
            nullptr, "[Common]\nName=Main\nCaptionType=0\nChangeWndRgn=1\nRgnOffsetX=" + std::to_string(offset.x()) +
                         "\nRgnOffsetY=" + std::to_string(offset.y()) + "\n");
        ASSERT_NE(dialog.Panel(), nullptr);
        EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(dialog.Panel()->pos(), offset);
        EXPECT_EQ(dialog.WindowRegion(), bar);
        EXPECT_EQ(dialog.mask(), bar);
    }

    Bitmap::TBitmap flat(10, 10);
    flat.Canvas().Brush.Color = 0x123456;
    flat.Canvas().FillRect(Canvas::Rect(0, 0, 10, 10));
    EXPECT_TRUE(GDBDialogBox::RegionFromBitmap(flat).isEmpty());
}

// A flat background (every pixel the colour of its corner) gives an empty region. Set as
// it stands it would hide the whole window; Qt takes the empty mask as none, and the
// window shows whole, caption dropped, every pixel of the scheme on it.
TEST_F(SchemeWindowTest, ShapedWindowOverAFlatBackgroundShowsWhole)
{
    TSchemeWriter flat;
    flat.Background = Bitmap::TBitmap(40, 30);
    flat.Background.Canvas().Brush.Color = 0x123456;
    flat.Background.Canvas().FillRect(Canvas::Rect(0, 0, 40, 30));
    Element::TElement box(nullptr, Element::TElementCreateInfo{});
    box.SetBounds(Canvas::Rect(20, 10, 30, 20));
    box.Tags().AddByName("Level");
    flat.AddElement(kBox, box);
    flat.SaveToFile(Project.Root + "FORMS/Flat.gdb");

    TGraphViewDialog dialog(nullptr, "[Common]\nName=Flat\nChangeWndRgn=1\n");
    ASSERT_NE(dialog.Panel(), nullptr);
    EXPECT_TRUE(dialog.WindowRegion().isEmpty());
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.mask().isEmpty()) << "no mask: the whole window";
    EXPECT_EQ(dialog.size(), QSize(40, 30));
    const QImage shown = dialog.grab().toImage();
    ASSERT_EQ(shown.size(), QSize(40, 30));
    for (const QPoint p : {QPoint(0, 0), QPoint(39, 29), QPoint(5, 25), QPoint(25, 15)}) {
        SCOPED_TRACE(p.x() * 100 + p.y());
        EXPECT_EQ(shown.pixelColor(p), Canvas::ToQColor(dialog.Panel()->WorkBitmap().PixelColor(p.x(), p.y())));
    }
    EXPECT_EQ(shown.pixelColor(2, 2), Canvas::ToQColor(0x123456));
    EXPECT_EQ(shown.pixelColor(25, 15), Canvas::ToQColor(0x0000FF)) << "the box, level 5: red";
}

// Escape on the scheme closes the window, as a cancel: without a window manager there is
// no close box, and no "Да" button unless the parameter text asks for one.
TEST_F(SchemeWindowTest, EscapeOnTheSchemeClosesTheWindow)
{
    TGraphViewDialog dialog(nullptr, "[Common]\nName=main\n");
    ScriptedUi::TScript ui;
    ui.Drive([&](QWidget*) { QTest::keyClick(dialog.Panel(), Qt::Key_Escape); });
    EXPECT_FALSE(HostUi::Ui().RunDialog(dialog));
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(SchemeWindowTest, CommandsAreForwardedClosedOrIgnored)
{
    struct TCase {
        const char* Name;
        Win::WPARAM Command;
        bool WithBlock;
        int32_t BlockSize;
        std::vector<Win::WPARAM> Forwarded;
        bool Closes;
    };
    const std::vector<TCase> cases = {
        {"1 forwarded and closing", 1, true, 4624, {1}, true},
        {"4 forwarded and closing", 4, true, 4624, {4}, true},
        {"7 forwarded and closing", 7, true, 4624, {7}, true},
        {"5 forwarded, staying", 5, true, 4624, {5}, false},
        {"12 closes", 12, true, 4624, {}, true},
        {"11 does nothing", 11, true, 4624, {}, false},
        {"1 without a block", 1, false, 0, {}, false},
        {"1 with a block of another size", 1, true, 4000, {}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Recorder.Messages.clear();
        TGraphViewDialog dialog(nullptr, "[Common]\nName=Main\n");
        dialog.show();
        ExtRecords::TActionCommandBlock block = Block("Другая");
        block.Size = c.BlockSize;
        Win::SendMessage(dialog.Handle(), kActionCommand, c.Command, c.WithBlock ? L(block) : 0);
        EXPECT_EQ(HostCommands(), c.Forwarded);
        if (!c.Forwarded.empty()) {
            EXPECT_EQ(Recorder.Commands(), std::vector<std::string>{"Другая"});
        }
        EXPECT_EQ(dialog.isVisible(), !c.Closes);
    }
}

TEST_F(SchemeWindowTest, RunProgramStartsThePathWithSplitArgumentsWithoutAShell)
{
    const std::string a = Project.Root + "a b.txt";
    const std::string b = Project.Root + "c.txt";
    // A shell would end the command at ";" and try to run what follows.
    const std::string semicolon = Project.Root + "x;y";
    TGraphViewDialog dialog(nullptr, "");
    ExtRecords::TActionCommandBlock block = Block("/usr/bin/touch", "\"" + a + "\" " + b + " " + semicolon);
    Win::SendMessage(dialog.Handle(), kActionCommand, 8, L(block));
    EXPECT_TRUE(Win::WaitProcessing(
        [&] { return std::filesystem::exists(a) && std::filesystem::exists(b) && std::filesystem::exists(semicolon); },
        10000));
    // A missing program changes nothing and does not close the window.
    ExtRecords::TActionCommandBlock missing = Block(Project.Root + "nothing-here", "");
    dialog.show();
    Win::SendMessage(dialog.Handle(), kActionCommand, 8, L(missing));
    EXPECT_TRUE(dialog.isVisible());
}

int32_t gServiceCalls = 0;
std::string gServiceParams;
int32_t FakeGetLibraryInfo(ExtRecords::TExtLibraryInfo* info)
{
    std::memset(reinterpret_cast<uint8_t*>(info) + 4, 0, sizeof *info - 4);
    Guid::ToBytes(*Guid::FromString("{11111111-2222-3333-4444-555555555555}"), info->Guid);
    info->ServiceCount = 1;
    return 0;
}
int32_t FakeGetServiceInfo(int32_t, ExtRecords::TExtServiceInfo* info)
{
    std::memset(reinterpret_cast<uint8_t*>(info) + 4, 0, sizeof *info - 4);
    Guid::ToBytes(*Guid::FromString("{66666666-7777-8888-9999-000000000000}"), info->Guid);
    return 0;
}
int32_t FakeRunService(uint32_t, Guid::TGuid, const char* params)
{
    ++gServiceCalls;
    gServiceParams = params ? params : "";
    return 0;
}

TEST_F(SchemeWindowTest, RunServiceCallsTheOtherLibraryThroughTheManager)
{
    static const int kKey = 0;
    PLINSApi::TLibraryExports e;
    e.GetLibraryInfo = FakeGetLibraryInfo;
    e.GetServiceInfo = FakeGetServiceInfo;
    e.RunService = FakeRunService;
    ASSERT_TRUE(PLINSApi::Register(&kKey, e));
    gServiceCalls = 0;
    TGraphViewDialog dialog(nullptr, "");
    ExtRecords::TActionCommandBlock good =
        Block("{11111111-2222-3333-4444-555555555555}", "{66666666-7777-8888-9999-000000000000}", "[x]\nk=1");
    Win::SendMessage(dialog.Handle(), kActionCommand, 10, L(good));
    EXPECT_EQ(gServiceCalls, 1);
    EXPECT_EQ(gServiceParams, "[x]\nk=1");
    ExtRecords::TActionCommandBlock bad = Block("не GUID", "{66666666-7777-8888-9999-000000000000}");
    Win::SendMessage(dialog.Handle(), kActionCommand, 10, L(bad));
    EXPECT_EQ(gServiceCalls, 1);
}

TEST_F(SchemeWindowTest, PopupMenuRunsTheChosenItemsActionAndClearsTheBuffer)
{
    MenuData::TMenuTree tree;
    tree.AddItem(-1, "Открыть");
    tree.ItemData(0)->Action.Enabled = 1;
    tree.ItemData(0)->Action.Type = ActnData::atShowScheme;
    tree.ItemData(0)->Action.Tail = ActnData::MakeNameBlock(ActnData::atShowScheme, "Из меню");
    Stream::TMemoryStream menu;
    ASSERT_TRUE(tree.SaveToStream(&menu));
    ActnData::PopupMenuBuffer().Menu = menu.Bytes();
    ActnData::PopupMenuBuffer().X = 10;
    ActnData::PopupMenuBuffer().Y = 20;
    ScriptedUi::TScript ui;
    QPoint shownAt;
    ui.OnMenu([&](QMenu& m, QPoint at) {
        shownAt = at;
        ASSERT_EQ(m.actions().size(), 1);
        m.actions()[0]->trigger();
    });
    TGraphViewDialog dialog(nullptr, "[Common]\nName=Main\n");
    dialog.show();
    Win::SendMessage(dialog.Handle(), kActionCommand, 9, 0);
    EXPECT_EQ(shownAt, QPoint(10, 20));
    // The item's action showed a scheme: the command went through this window to the host.
    EXPECT_EQ(Recorder.Commands(), std::vector<std::string>{"Из меню"});
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(ActnData::PopupMenuBuffer().Menu.empty());
    EXPECT_EQ(ActnData::PopupMenuBuffer().X, -1);
}

TEST_F(SchemeWindowTest, NestedWindowRestoresTheOuterTargetWhenItCloses)
{
    auto outer = std::make_unique<TGraphViewDialog>(nullptr, "");
    {
        TGraphViewDialog inner(nullptr, "");
        EXPECT_EQ(ActnData::ActionTarget(), inner.Handle());
    }
    EXPECT_EQ(ActnData::ActionTarget(), outer->Handle());
    outer.reset();
    EXPECT_EQ(ActnData::ActionTarget(), 0u);
}

// The service opened from a scheme window (an action that runs it with that window as the
// owner) is that window's child and kept above it; from the host's window, a window of its
// own.
TEST_F(SchemeWindowTest, ASchemeWindowOpenedFromAnotherIsItsChild)
{
    TGraphViewDialog outer(nullptr, "[Common]\nName=Main\n");
    outer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&outer));
    ScriptedUi::TScript ui;
    for (const Win::HWND owner : {outer.Handle(), Recorder.Handle}) {
        SCOPED_TRACE(owner == outer.Handle() ? "from the scheme window" : "from the host's window");
        bool seen = false;
        ui.Drive([&](QWidget* w) {
            seen = true;
            ASSERT_NE(w->windowHandle(), nullptr);
            if (owner == outer.Handle()) {
                EXPECT_EQ(w->parentWidget(), &outer);
                EXPECT_EQ(w->windowHandle()->transientParent(), outer.windowHandle());
            } else {
                EXPECT_EQ(w->parentWidget(), nullptr);
            }
            static_cast<QDialog*>(w)->accept();
        });
        EXPECT_EQ(GDBDialogBox::ShowSchemeViewer(owner, "[Common]\nName=Main\n"), ExtServices::kOk);
        EXPECT_TRUE(seen);
    }
    EXPECT_EQ(ActnData::ActionTarget(), outer.Handle());
}

TEST_F(SchemeWindowTest, ServiceZeroThroughTheExportsShowsTheSchemeUntilClosed)
{
    // Without a display the window is not shown: cancelled.
    const Guid::TGuid service = ExtServices::ServiceGuid(ExtServices::kSchemeService);
    EXPECT_EQ(ExtServices::RunService(0, service, "[Common]\r\nName=Main\r\n"), ExtServices::kCancelled);

    ScriptedUi::TScript ui;
    std::vector<Canvas::TColor> seen;
    bool checked = false;
    ui.Drive([&](QWidget* w) {
        auto* dialog = dynamic_cast<TGraphViewDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        ASSERT_NE(dialog->Panel(), nullptr);
        GDBPanel::TGDBPanel& panel = *dialog->Panel();
        seen.push_back(panel.WorkBitmap().PixelColor(25, 15));
        std::string error;
        Project::SetValue("Level", 0, &error);
        seen.push_back(panel.WorkBitmap().PixelColor(25, 15));
        // A click on the element sends its command through the window to the host.
        QTest::mouseClick(&panel, Qt::LeftButton, Qt::NoModifier, QPoint(25, 15));
        checked = true;
    });
    EXPECT_EQ(ExtServices::RunService(0, service, Cp1251::FromUtf8("[Common]\r\nName=Main\r\n").c_str()),
              ExtServices::kOk);
    EXPECT_TRUE(checked);
    EXPECT_EQ(seen, (std::vector<Canvas::TColor>{0x0000FF, 0x000000}));
    EXPECT_EQ(HostCommands(), std::vector<Win::WPARAM>{1});
    EXPECT_EQ(Recorder.Commands(), std::vector<std::string>{"Другая"});

    // The close command ends the service.
    ui.Drive([](QWidget*) {
        ExtRecords::TActionCommandBlock close = Block();
        Win::SendMessage(ActnData::ActionTarget(), kActionCommand, 12, L(close));
    });
    EXPECT_EQ(ExtServices::RunService(0, service, "[Common]\r\nName=Main\r\n"), ExtServices::kOk);
    EXPECT_EQ(ActnData::ActionTarget(), 0u);
}

TEST_F(SchemeWindowTest, SetupDialogRebuildsTheTextOnlyOnOk)
{
    ASSERT_NO_FATAL_FAILURE(RestartInDesignMode());
    const Guid::TGuid service = ExtServices::ServiceGuid(ExtServices::kSchemeService);

    ScriptedUi::TScript ui;
    bool xEnabledBefore = true;
    ui.Answer<GDBSetupDialog::TGDBSetup>([&](GDBSetupDialog::TGDBSetup& d) {
        EXPECT_EQ(d.windowTitle(), "Свойства просмотра мнемосхем...");
        EXPECT_EQ(d.CaptionEdit->text(), "Моё окно");
        EXPECT_EQ(d.NameEdit->text(), "Main");
        EXPECT_EQ(d.CaptionTypeBox->currentIndex(), 2);
        xEnabledBefore = d.XEdit->isEnabled();
        d.PositionTypeBox->setCurrentIndex(1);
        EXPECT_TRUE(d.XEdit->isEnabled());
        d.XEdit->setValue(40000);  // beyond the range: 32000
        d.YEdit->setValue(15);
        d.OffsetXEdit->setValue(-40000);
        d.RegionCheck->setChecked(true);
        d.OkButtonCheck->setChecked(true);
        ui.QueuePick(HostUi::TPick::Scheme, std::string("Котельная"));
        QTest::mouseClick(d.NameButton, Qt::LeftButton);
        QTest::mouseClick(d.OkButton, Qt::LeftButton);
        return d.result() == QDialog::Accepted;
    });
    char buffer[4097] = {};
    std::strcpy(buffer, Cp1251::FromUtf8("  [Common]\r\nCaption=Моё окно\r\nName=Main\r\nCaptionType=2\r\n  ").c_str());
    ASSERT_EQ(ExtServices::ServiceSetting(0, service, buffer), ExtServices::kOk);
    EXPECT_FALSE(xEnabledBefore);
    const GDBDialogBox::TViewParams p = GDBDialogBox::ReadParams(Cp1251::ToUtf8(buffer));
    EXPECT_EQ(p.Name, "Котельная");
    EXPECT_EQ(p.Caption, "Моё окно");
    EXPECT_EQ(p.CaptionType, 2);
    EXPECT_EQ(p.PositionType, 1);
    EXPECT_EQ(p.XPosition, 32000);
    EXPECT_EQ(p.YPosition, 15);
    EXPECT_EQ(p.RgnOffsetX, -32000);
    EXPECT_TRUE(p.ChangeWndRgn);
    EXPECT_TRUE(p.OkButton);

    const std::string before = buffer;
    ui.Answer<GDBSetupDialog::TGDBSetup>([](GDBSetupDialog::TGDBSetup& d) {
        d.NameEdit->setText("Другая");
        QTest::mouseClick(d.CancelButton, Qt::LeftButton);
        return d.result() == QDialog::Accepted;
    });
    EXPECT_EQ(ExtServices::ServiceSetting(0, service, buffer), ExtServices::kCancelled);
    EXPECT_EQ(std::string(buffer), before);
}

TEST_F(SchemeWindowTest, SetupDialogAndItsFormPickerOpenEachOverItsOpener)
{
    ASSERT_NO_FATAL_FAILURE(RestartInDesignMode());
    QWidget console;
    ScriptedUi::TScript ui;
    QWidget* setupOver = nullptr;
    QWidget* pickerOver = nullptr;
    QWidget* setup = nullptr;
    ui.Answer<GDBSetupDialog::TGDBSetup>([&](GDBSetupDialog::TGDBSetup& d) {
        setup = &d;
        setupOver = d.parentWidget();
        // The core's own form picker, not a scripted pick: its window is what is checked.
        ui.Answer([&](QDialog& picker) {
            pickerOver = picker.parentWidget();
            return false;
        });
        QTest::mouseClick(d.NameButton, Qt::LeftButton);
        return false;
    });
    char buffer[4097] = {};
    EXPECT_EQ(ExtServices::ServiceSetting(OwnerWindow::HandleOf(&console),
                                          ExtServices::ServiceGuid(ExtServices::kSchemeService), buffer),
              ExtServices::kCancelled);
    EXPECT_EQ(setupOver, &console);
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(pickerOver, setup);
}

}  // namespace
