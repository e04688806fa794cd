// The demo scheme's operator controls as an operator uses them in the scheme panel: the
// start button raises PumpStart, the mode group writes PumpCommand and follows it, and the
// setpoint panel shows Setpoint and writes what is typed into it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "core/CNApi.h"
#include "core/HostUi.h"
#include "core/LLApi.h"
#include "core/MsgBoxes.h"
#include "core/Project.h"
#include "scheme/controls/OBtnGroup.h"
#include "scheme/controls/ODrawButton.h"
#include "scheme/controls/ORefPanel.h"
#include "scheme/frame/actions/ActnData.h"
#include "scheme/frame/model/ColorIndex.h"
#include "scheme/frame/panel/GDBDialogBox.h"
#include "scheme/frame/panel/GDBPanel.h"
#include "scheme/testkit/ShownOver.h"
#include "scheme/tests/DemoSchemeFixture.h"
#include "testing/ScriptedUi.h"

namespace {

using DemoControls = DemoSchemeFixture::TDemoSchemeTest;

template <class T>
T* Find(GDBPanel::TGDBPanel& panel)
{
    for (int32_t i = 0; i < panel.Elements().Count; ++i)
        if (auto* e = dynamic_cast<T*>(panel.Elements().ElementAt(i)))
            return e;
    return nullptr;
}

float Value(const char* tag)
{
    float v = -1;
    CNApi::GetByName(tag, &v, nullptr);
    return v;
}

TEST_F(DemoControls, OperatorStartsThePumpChoosesTheModeAndSetsTheSetpoint)
{
    std::string error;
    ASSERT_NO_FATAL_FAILURE(LoadDemo());
    {
        GDBPanel::TGDBPanel panel(nullptr);
        panel.resize(1600, 690);
        panel.SetShemeName("Demo.gdb");
        ASSERT_TRUE(panel.LoadScheme());
        EXPECT_TRUE(MsgBoxes::Log().empty()) << MsgBoxes::Log()[0].Text;
        EXPECT_TRUE(LLApi::Entries().empty()) << "every tag name is known: " << LLApi::Entries()[0].Text;
        panel.show();
        panel.SetActive(true);
        auto* button = Find<ODrawButton::TDrawButton>(panel);
        auto* mode = Find<OBtnGroup::TRadioListView>(panel);
        auto* setpoint = Find<ORefPanel::TReferanceTable>(panel);
        ASSERT_TRUE(button && mode && setpoint);

        // The start button: its window on the panel, pressed-looking while the pump turns.
        ASSERT_NE(button->Control(), nullptr);
        EXPECT_EQ(button->Control()->parentWidget(), &panel);
        ASSERT_TRUE(Project::SetValue("PumpSpeed", 0, &error));
        EXPECT_EQ(button->Look(), PDrawButton::lkNormal);
        ASSERT_TRUE(Project::SetValue("PumpSpeed", 900, &error));
        EXPECT_EQ(button->Look(), PDrawButton::lkPressed);
        QTest::mouseClick(button->Control(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
        bool raised = false;
        for (const LLApi::TJournalEntry& e : LLApi::Entries())
            raised |= e.Source == "EVT" && e.Text.find("PumpStart") != std::string::npos;
        EXPECT_TRUE(raised) << "PumpStart is journalled when raised";

        // The mode group follows PumpCommand (1, manual) and a press on "Авто" writes 2.
        EXPECT_EQ(mode->Items().Item(0).State, 1);
        const Canvas::TRect& item = mode->Items().Item(1).Rect;
        const QPoint at(mode->Bounds().Left + (item.Left + item.Right) / 2,
                        mode->Bounds().Top + (item.Top + item.Bottom) / 2);
        OBtnGroup::SetCursorSource([at](QWidget*) { return Canvas::TPoint{at.x(), at.y()}; });
        QTest::mouseClick(&panel, Qt::LeftButton, Qt::NoModifier, at);
        OBtnGroup::SetCursorSource(nullptr);
        EXPECT_FLOAT_EQ(Value("PumpCommand"), 2);
        EXPECT_EQ(mode->Items().Item(1).State, 1);
        EXPECT_EQ(mode->Items().Item(0).State, 0);

        // The setpoint panel shows Setpoint with one decimal; a typed value is written
        // and shown, one beyond the tag's range is held to it, text that is no number is
        // refused.
        EXPECT_EQ(setpoint->Text(), "60.0");
        ASSERT_NE(setpoint->Panel(), nullptr);
        setpoint->Panel()->BeginEdit();
        ASSERT_TRUE(setpoint->Panel()->Plain->isVisible());
        setpoint->Panel()->Plain->setText("55,5");
        QTest::keyClick(setpoint->Panel()->Plain, Qt::Key_Return);
        EXPECT_FLOAT_EQ(Value("Setpoint"), 55.5f);
        EXPECT_EQ(setpoint->Text(), "55.5");
        MsgBoxes::ClearLog();
        EXPECT_FALSE(setpoint->ApplyEditText("abc"));
        EXPECT_FLOAT_EQ(Value("Setpoint"), 55.5f);
        EXPECT_EQ(MsgBoxes::Log().size(), 1u);
        EXPECT_TRUE(setpoint->ApplyEditText("150"));
        EXPECT_FLOAT_EQ(Value("Setpoint"), 100);
        if (const char* file = std::getenv("KOV_DEMO_PICTURE"))
            panel.grab().save(file);
    }
}

// The setpoint panel's editor opens on the value as the tag's format shows it (one
// decimal), so Enter without a change writes back the same value; typed letters are not
// taken.
TEST_F(DemoControls, SetpointEditorStartsAtTheShownValue)
{
    std::string error;
    ASSERT_NO_FATAL_FAILURE(LoadDemo());
    GDBPanel::TGDBPanel panel(nullptr);
    panel.resize(1600, 690);
    panel.SetShemeName("Demo.gdb");
    ASSERT_TRUE(panel.LoadScheme());
    panel.show();
    panel.SetActive(true);
    auto* setpoint = Find<ORefPanel::TReferanceTable>(panel);
    ASSERT_TRUE(setpoint && setpoint->Panel());
    ORefPanel::TReferancesPanel& window = *setpoint->Panel();

    const struct {
        float Value;
        const char* Editor;
    } cases[] = {{45.5f, "45,5"}, {79.4f, "79,4"}, {60, "60,0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        ASSERT_TRUE(Project::SetValue("Setpoint", c.Value, &error)) << error;
        window.BeginEdit();
        ASSERT_TRUE(window.Plain->isVisible());
        EXPECT_EQ(window.Plain->text().toStdString(), c.Editor);
        QTest::keyClick(window.Plain, Qt::Key_Return);
        EXPECT_FALSE(window.Plain->isVisible());
        EXPECT_FLOAT_EQ(Value("Setpoint"), c.Value);
    }

    window.BeginEdit();
    window.Plain->clear();
    QTest::keyClicks(window.Plain, "4x5");
    EXPECT_EQ(window.Plain->text().toStdString(), "45") << "letters are not taken";
    QTest::keyClick(window.Plain, Qt::Key_Escape);
    EXPECT_FLOAT_EQ(Value("Setpoint"), 60);
}

// A point of the scheme where neither an element nor a child window lies.
QPoint Background(GDBPanel::TGDBPanel& panel)
{
    for (int y = 5; y < panel.height(); y += 10)
        for (int x = 5; x < panel.width(); x += 10) {
            bool free = panel.childAt(x, y) == nullptr;
            for (int32_t i = 0; free && i < panel.Elements().Count; ++i) {
                const Element::TRect& b = panel.Elements().ElementAt(i)->Bounds();
                free = x < b.Left - 2 || x > b.Right + 2 || y < b.Top - 2 || y > b.Bottom + 2;
            }
            if (free)
                return QPoint(x, y);
        }
    return QPoint(-1, -1);
}

// The setpoint panel as the operator meets it, in the modal scheme window: leaving the
// editor (a click on the scheme) ends the edit without writing, and the panel then shows
// what the tag holds; a refused text goes with the edit; the write's own refusal box shows
// over the scheme and keeps the edit; Escape in the editor ends the edit and not the window.
void OperateTheSetpoint(GDBDialogBox::TGraphViewDialog& scheme, ScriptedUi::TScript& ui)
{
    std::string error;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scheme));
    GDBPanel::TGDBPanel& panel = *scheme.Panel();
    auto* setpoint = Find<ORefPanel::TReferanceTable>(panel);
    ASSERT_TRUE(setpoint && setpoint->Panel());
    ORefPanel::TReferancesPanel& window = *setpoint->Panel();
    const QPoint background = Background(panel);
    ASSERT_GE(background.x(), 0);
    EXPECT_EQ(setpoint->Text(), "60.0");

    QTest::mouseDClick(&window, Qt::LeftButton);
    ASSERT_TRUE(window.Plain->isVisible());
    EXPECT_TRUE(window.Plain->hasFocus());
    QTest::keyClicks(window.Plain, "12");
    EXPECT_EQ(window.Plain->text().toStdString(), "12");
    QTest::mouseClick(&panel, Qt::LeftButton, Qt::NoModifier, background);
    EXPECT_FALSE(window.Plain->isVisible()) << "the focus left the editor";
    EXPECT_FLOAT_EQ(Value("Setpoint"), 60) << "nothing written";
    ASSERT_TRUE(Project::SetValue("Setpoint", 39.7f, &error)) << error;
    EXPECT_TRUE(QTest::qWaitFor([&] { return setpoint->Text() == "39.7"; }, 5000)) << setpoint->Text();

    // A lone comma is refused; its box shows over the scheme and the edit stays until the
    // focus leaves, which takes the refused text away.
    QTest::mouseDClick(&window, Qt::LeftButton);
    ASSERT_TRUE(window.Plain->isVisible());
    EXPECT_EQ(window.Plain->selectedText().toStdString(), "39,7");
    QTest::keyClick(window.Plain, Qt::Key_Backspace);
    QTest::keyClicks(window.Plain, "abc,");
    EXPECT_EQ(window.Plain->text().toStdString(), ",");
    bool refused = false;
    ui.Drive([&](QWidget* box) {
        refused = true;
        ShownOver::ExpectShownOver(box, &panel);
        ShownOver::CloseBox(box);
    });
    QTest::keyClick(window.Plain, Qt::Key_Return);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(window.Plain->isVisible()) << "the refusal keeps the edit";
    EXPECT_EQ(window.Plain->text().toStdString(), ",");
    // A window manager gives the scheme its activation back when the box closes; the
    // offscreen platform has none, so the test does.
    scheme.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scheme));
    EXPECT_TRUE(window.Plain->hasFocus()) << "the editor is still the scheme's focus";
    QTest::mouseClick(&panel, Qt::LeftButton, Qt::NoModifier, background);
    EXPECT_FALSE(window.Plain->isVisible());
    EXPECT_EQ(setpoint->Text(), "39.7");
    EXPECT_FLOAT_EQ(Value("Setpoint"), 39.7f);

    // Escape in the editor ends the edit, and the window stays.
    QTest::mouseDClick(&window, Qt::LeftButton);
    ASSERT_TRUE(window.Plain->isVisible());
    QTest::keyClick(window.Plain, Qt::Key_Escape);
    EXPECT_FALSE(window.Plain->isVisible());
    EXPECT_TRUE(scheme.isVisible());
    EXPECT_FLOAT_EQ(Value("Setpoint"), 39.7f);
}

TEST_F(DemoControls, SetpointEditorInTheModalSchemeWindow)
{
    std::string error;
    ASSERT_NO_FATAL_FAILURE(LoadDemo());
    ASSERT_TRUE(Project::SetValue("Setpoint", 60, &error)) << error;
    GDBDialogBox::TGraphViewDialog scheme(nullptr, "[Common]\nName=Demo\n");
    ASSERT_NE(scheme.Panel(), nullptr);
    ScriptedUi::TScript ui;
    bool operated = false;
    ui.Drive([&](QWidget*) {
        EXPECT_TRUE(scheme.isModal());
        OperateTheSetpoint(scheme, ui);
        operated = true;
        scheme.done(QDialog::Accepted);
    });
    EXPECT_TRUE(HostUi::Ui().RunDialog(scheme));
    EXPECT_TRUE(operated);
}

}  // namespace
