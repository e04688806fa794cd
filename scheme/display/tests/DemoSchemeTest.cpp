// The demo project's scheme, as kept in the repository: it loads without a message, its
// lines are bound to the simulated tags, and they change colour as the tags move.
#include <gtest/gtest.h>

#include "core/LLApi.h"
#include "core/MsgBoxes.h"
#include "core/Project.h"
#include "scheme/display/OLine.h"
#include "scheme/frame/model/ColorIndex.h"
#include "scheme/frame/panel/GDBPanel.h"
#include "scheme/tables/OGrids.h"
#include "scheme/tables/TableElements.h"

#include <cstdlib>

namespace {

TEST(DemoScheme, LoadsBoundToTheSimulatedTagsAndFollowsThem)
{
    std::string error;
    ASSERT_TRUE(Project::Load(KOV_SOURCE_DIR "/demo", &error)) << error;
    MsgBoxes::ClearLog();
    LLApi::Clear();
    ColorIndex::CreateGlobalTables();
    OLine::RegisterElementClass();
    TableElements::RegisterTableElements();  // the demo's tag table
    {
        GDBPanel::TGDBPanel panel(nullptr);
        panel.SetShemeName("Demo.gdb");
        ASSERT_TRUE(panel.LoadScheme());
        EXPECT_TRUE(MsgBoxes::Log().empty());
        EXPECT_TRUE(LLApi::Entries().empty()) << "every tag name is known";
        ASSERT_EQ(panel.Elements().Count, 5);
        EXPECT_EQ(panel.Links().Count, 8);
        panel.SetActive(true);

        // The tank line: green at 10, red at 95.
        ASSERT_TRUE(Project::SetValue("TankLevel", 10, &error));
        EXPECT_EQ(panel.WorkBitmap().PixelColor(90, 150), 0x00A000);
        ASSERT_TRUE(Project::SetValue("TankLevel", 95, &error));
        EXPECT_EQ(panel.WorkBitmap().PixelColor(90, 150), 0x0000FF);
        // The valve: red closed, green open.
        ASSERT_TRUE(Project::SetValue("ValveOpen", 1, &error));
        EXPECT_EQ(panel.WorkBitmap().PixelColor(145, 230), 0x00C000);

        // The tag table: a row per demo tag with the live value, the level in range colours.
        auto* table = dynamic_cast<OGrids::TGridElement*>(panel.Elements().ElementAt(4));
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->Control()->LineCount(), 8);
        EXPECT_EQ(table->Control()->Value("Скорость насоса"), "0 об/мин");
        ASSERT_TRUE(Project::SetValue("PumpSpeed", 1200, &error));
        EXPECT_EQ(table->Control()->Value("Скорость насоса"), "1200 об/мин");
        EXPECT_EQ(table->Control()->Value("Клапан открыт"), "1");
        const Canvas::TRect level = table->Control()->CellRect(1, 1);
        EXPECT_EQ(table->Control()->Picture().PixelColor(level.Left + 3, level.Top + 3), 0x4040FF) << "95 is above 90";
        if (const char* file = std::getenv("KOV_DEMO_PICTURE"))
            panel.grab().save(file);
    }
    GDBPanel::UnregisterElementClass(OLine::kTypeCode);
    GDBPanel::UnregisterElementClass(25);
    ColorIndex::FreeGlobalTables();
    Project::Unload();
}

}  // namespace
