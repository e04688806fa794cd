// The demo scheme as kept in the repository, with the element classes of every folder it
// uses: its tag table shows every demo tag bound, with live values and range colours.
// With KOV_DEMO_PICTURE set to a file name, the shown panel's picture (the table's grid
// window included) is saved there for a look by eye.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/LLApi.h"
#include "core/MsgBoxes.h"
#include "core/Project.h"
#include "scheme/display/OLine.h"
#include "scheme/frame/model/ColorIndex.h"
#include "scheme/frame/panel/GDBPanel.h"
#include "scheme/tables/OGrids.h"
#include "scheme/tests/DemoSchemeFixture.h"

namespace {

using DemoTable = DemoSchemeFixture::TDemoSchemeTest;

TEST_F(DemoTable, ShowsEveryDemoTagWithLiveValuesAndRangeColours)
{
    std::string error;
    ASSERT_NO_FATAL_FAILURE(LoadDemo());
    {
        GDBPanel::TGDBPanel panel(nullptr);
        panel.SetShemeName("Demo.gdb");
        ASSERT_TRUE(panel.LoadScheme());
        EXPECT_TRUE(MsgBoxes::Log().empty());
        EXPECT_TRUE(LLApi::Entries().empty()) << "every tag name is known";
        ASSERT_EQ(panel.Elements().Count, 40);
        OGrids::TGridElement* table = nullptr;
        for (int32_t i = 0; i < panel.Elements().Count && !table; ++i)
            table = dynamic_cast<OGrids::TGridElement*>(panel.Elements().ElementAt(i));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->Control()->parentWidget(), &panel);
        ASSERT_TRUE(Project::SetValue("TankLevel", 95, &error));
        panel.SetActive(true);

        ASSERT_EQ(table->Control()->LineCount(), 8);
        EXPECT_EQ(table->Control()->Value("Скорость насоса"), "0 об/мин");
        ASSERT_TRUE(Project::SetValue("PumpSpeed", 1200, &error));
        EXPECT_EQ(table->Control()->Value("Скорость насоса"), "1200 об/мин");
        ASSERT_TRUE(Project::SetValue("ValveOpen", 1, &error));
        EXPECT_EQ(table->Control()->Value("Клапан открыт"), "1");
        const Canvas::TRect level = table->Control()->CellRect(1, 1);
        EXPECT_EQ(table->Control()->Picture().PixelColor(level.Left + 3, level.Top + 3), 0x4040FF) << "95 is above 90";
        if (const char* file = std::getenv("KOV_DEMO_PICTURE"))
            panel.grab().save(file);
    }
}

}  // namespace
