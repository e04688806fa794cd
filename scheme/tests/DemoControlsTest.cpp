// The demo scheme's operator controls as an operator uses them in the scheme panel: the
// start button raises PumpStart, the mode group writes PumpCommand and follows it, and the
// setpoint panel shows Setpoint and writes what is typed into it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "core/CNApi.h"
#include "core/LLApi.h"
#include "core/MsgBoxes.h"
#include "core/Project.h"
#include "scheme/controls/OBtnGroup.h"
#include "scheme/controls/ODrawButton.h"
#include "scheme/controls/ORefPanel.h"
#include "scheme/frame/actions/ActnData.h"
#include "scheme/frame/model/ColorIndex.h"
#include "scheme/frame/panel/GDBPanel.h"
#include "scheme/tests/DemoSchemeFixture.h"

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

}  // namespace
