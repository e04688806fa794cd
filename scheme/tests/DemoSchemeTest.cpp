// The demo project's scheme, as kept in the repository (on a copy of the project): it
// loads without a message, its lines are bound to the simulated tags, and they change
// colour as the tags move.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "core/LLApi.h"
#include "core/MsgBoxes.h"
#include "core/Project.h"
#include "platform/canvas/Bitmap.h"
#include "scheme/controls/OnOffStateDialog.h"
#include "scheme/display/flow/OAnimate.h"
#include "scheme/display/flow/OVirtualScreen.h"
#include "scheme/display/line/OLine.h"
#include "scheme/display/line/OText.h"
#include "scheme/frame/model/ColorIndex.h"
#include "scheme/frame/panel/GDBPanel.h"
#include "scheme/tests/DemoSchemeFixture.h"

namespace {

using DemoScheme = DemoSchemeFixture::TDemoSchemeTest;

TEST_F(DemoScheme, LoadsBoundToTheSimulatedTagsAndFollowsThem)
{
    std::string error;
    ASSERT_NO_FATAL_FAILURE(LoadDemo());
    {
        GDBPanel::TGDBPanel panel(nullptr);
        ASSERT_NO_FATAL_FAILURE(OpenDemo(panel));
        EXPECT_EQ(panel.Links().Count, 13);
        panel.SetActive(true);
        // The valve's message board shows the message of the valve's current value (closed)
        // as soon as the scheme opens, before any change.
        EXPECT_EQ(panel.WorkBitmap().PixelColor(655, 241), 0x000080);

        // The tank line: green at 10, red at 95.
        ASSERT_TRUE(Project::SetValue("TankLevel", 10, &error));
        EXPECT_EQ(panel.WorkBitmap().PixelColor(90, 150), 0x00A000);
        ASSERT_TRUE(Project::SetValue("TankLevel", 95, &error));
        EXPECT_EQ(panel.WorkBitmap().PixelColor(90, 150), 0x0000FF);
        // The valve: red closed, green open.
        ASSERT_TRUE(Project::SetValue("ValveOpen", 1, &error));
        EXPECT_EQ(panel.WorkBitmap().PixelColor(145, 230), 0x00C000);
        // The tank gauge fills its lower half at 50 and turns red from 90.
        ASSERT_TRUE(Project::SetValue("TankLevel", 50, &error));
        EXPECT_EQ(panel.WorkBitmap().PixelColor(117, 200), 0xC08040);
        EXPECT_EQ(panel.WorkBitmap().PixelColor(117, 100), 0xFFFFFF);
        ASSERT_TRUE(Project::SetValue("TankLevel", 95, &error));
        EXPECT_EQ(panel.WorkBitmap().PixelColor(117, 100), 0x0000E0);
        // The pump's needle turns from left to right over the dial.
        ASSERT_TRUE(Project::SetValue("PumpSpeed", 0, &error));
        EXPECT_EQ(panel.WorkBitmap().PixelColor(210, 181), 0x0000C0);
        ASSERT_TRUE(Project::SetValue("PumpSpeed", 1500, &error));
        EXPECT_NE(panel.WorkBitmap().PixelColor(210, 181), 0x0000C0);
        EXPECT_EQ(panel.WorkBitmap().PixelColor(250, 181), 0x0000C0);
        // The valve symbol follows the valve, the pipe run the pump.
        ASSERT_TRUE(Project::SetValue("ValveOpen", 0, &error));
        EXPECT_EQ(panel.WorkBitmap().PixelColor(304, 230), 0x0000C0);
        ASSERT_TRUE(Project::SetValue("ValveOpen", 1, &error));
        EXPECT_EQ(panel.WorkBitmap().PixelColor(304, 230), 0x00C000);
        EXPECT_EQ(panel.WorkBitmap().PixelColor(170, 200), 0xFF8000);
        EXPECT_EQ(panel.WorkBitmap().PixelColor(300, 280), 0xFF8000);
        ASSERT_TRUE(Project::SetValue("PumpSpeed", 0, &error));
        EXPECT_EQ(panel.WorkBitmap().PixelColor(170, 200), 0x808080);
        // The 3D gauge's bar reaches the upper rows only when the tank is nearly full.
        ASSERT_TRUE(Project::SetValue("TankLevel", 10, &error));
        const Canvas::TColor low = panel.WorkBitmap().PixelColor(410, 245);
        ASSERT_TRUE(Project::SetValue("TankLevel", 95, &error));
        EXPECT_NE(panel.WorkBitmap().PixelColor(410, 245), low);
        // The pump line below the scheme: grey standing, blue running; the valve branch red
        // closed, green open; the micro-trend on its dark ground.
        auto channels = [&](int32_t x, int32_t y) {
            const Canvas::TColor c = panel.WorkBitmap().PixelColor(x, y);
            return std::array<int32_t, 3>{c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF};
        };
        ASSERT_TRUE(Project::SetValue("PumpSpeed", 0, &error));
        EXPECT_EQ(channels(60, 524)[0], channels(60, 524)[2]);
        ASSERT_TRUE(Project::SetValue("PumpSpeed", 800, &error));
        EXPECT_GT(channels(60, 524)[2], channels(60, 524)[0] + 40);
        ASSERT_TRUE(Project::SetValue("ValveOpen", 0, &error));
        EXPECT_GT(channels(190, 574)[0], channels(190, 574)[1] + 40);
        ASSERT_TRUE(Project::SetValue("ValveOpen", 1, &error));
        EXPECT_GT(channels(190, 574)[1], channels(190, 574)[0] + 40);
        EXPECT_EQ(panel.WorkBitmap().PixelColor(600, 530), 0x302010);
        // The virtual screen holds its two forms; the pump's clip runs with the pump.
        OVirtualScreen::TVirtualScreenElement* screen = nullptr;
        OAnimate::TAnimationElement* animation = nullptr;
        for (int32_t i = 0; i < panel.Elements().Count; ++i) {
            if (auto* s = dynamic_cast<OVirtualScreen::TVirtualScreenElement*>(panel.Elements().ElementAt(i)))
                screen = s;
            if (auto* a = dynamic_cast<OAnimate::TAnimationElement*>(panel.Elements().ElementAt(i)))
                animation = a;
        }
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->Panels().size(), 2u);
        EXPECT_NE(screen->Panels()[1], 0u);
        // The pump's board on the first form shows PumpSpeed as its format has it: whole.
        ASSERT_TRUE(Project::SetValue("PumpSpeed", 1405.35f, &error));
        std::vector<std::string> boards;
        for (QWidget* child : screen->Control()->findChildren<QWidget*>())
            if (auto* form = dynamic_cast<GDBPanel::TGDBPanel*>(child))
                for (int32_t i = 0; i < form->Elements().Count; ++i)
                    if (auto* label = dynamic_cast<OText::TTextLabel*>(form->Elements().ElementAt(i)))
                        boards.push_back(label->GetText());
        EXPECT_NE(std::find(boards.begin(), boards.end(), "1405 об/мин"), boards.end());
        ASSERT_TRUE(Project::SetValue("ScreenPage", 1, &error));
        EXPECT_EQ(screen->Control()->Tabs->CurrentIndex(), 1);
        ASSERT_NE(animation, nullptr);
        EXPECT_TRUE(animation->Control()->HasClip()) << OAnimate::FileNameOf(animation->Params());
        ASSERT_TRUE(Project::SetValue("PumpSpeed", 800, &error));
        EXPECT_TRUE(animation->Control()->Active());
        ASSERT_TRUE(Project::SetValue("PumpSpeed", 0, &error));
        EXPECT_FALSE(animation->Control()->Active());
        // The boards sit on their dark fill.
        EXPECT_EQ(panel.WorkBitmap().PixelColor(203, 43), 0x303030);

        // The picture elements: the pump's picture, the tank region and the level board
        // follow their tags, the valve's message board its valve, the wheel turns.
        ASSERT_TRUE(Project::SetValue("PumpSpeed", 0, &error));
        EXPECT_EQ(panel.WorkBitmap().PixelColor(500, 282), 0x909090);
        QImage still = panel.WorkBitmap().Image().copy(534, 264, 48, 48);
        ASSERT_TRUE(Project::SetValue("PumpSpeed", 375, &error));
        EXPECT_EQ(panel.WorkBitmap().PixelColor(500, 282), 0x00B000);
        EXPECT_NE(panel.WorkBitmap().Image().copy(534, 264, 48, 48), still);
        ASSERT_TRUE(Project::SetValue("TankLevel", 10, &error));
        EXPECT_EQ(panel.WorkBitmap().PixelColor(615, 290), 0x00C0FF);
        EXPECT_EQ(panel.WorkBitmap().PixelColor(785, 288), 0x306030);
        ASSERT_TRUE(Project::SetValue("TankLevel", 50, &error));
        EXPECT_EQ(panel.WorkBitmap().PixelColor(615, 290), 0xC08040);
        ASSERT_TRUE(Project::SetValue("TankLevel", 95, &error));
        EXPECT_EQ(panel.WorkBitmap().PixelColor(785, 288), 0x202090);
        ASSERT_TRUE(Project::SetValue("ValveOpen", 0, &error));
        EXPECT_EQ(panel.WorkBitmap().PixelColor(655, 241), 0x000080);
        ASSERT_TRUE(Project::SetValue("ValveOpen", 1, &error));
        EXPECT_EQ(panel.WorkBitmap().PixelColor(655, 241), 0x006000);
        EXPECT_EQ(panel.WorkBitmap().PixelColor(494, 240), 0x303030) << "the clock's board";
    }
}

}  // namespace
