// The demo scheme as kept in the repository, with the element classes of every folder it
// uses: its tag table shows every demo tag bound, with live values and range colours.
// With KOV_DEMO_PICTURE set to a file name, the shown panel's picture (the table's grid
// window included) is saved there for a look by eye.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <cstdlib>

#include "core/LLApi.h"
#include "core/MsgBoxes.h"
#include "core/Project.h"
#include "scheme/display/line/OLine.h"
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
        ASSERT_NO_FATAL_FAILURE(OpenDemo(panel));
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

        // The operator sizes the caption column by dragging its line in the title row.
        KvValEdit::TKVValueListEditor* grid = table->Control();
        const int32_t width = grid->ColWidth(0);
        const int32_t line = grid->CellRect(0, 0).Right;
        QTest::mousePress(grid, Qt::LeftButton, {}, QPoint(line, 5));
        QMouseEvent move(QEvent::MouseMove, QPointF(line - 50, 5), grid->mapToGlobal(QPointF(line - 50, 5)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid, &move);
        QTest::mouseRelease(grid, Qt::LeftButton, {}, QPoint(line - 50, 5));
        EXPECT_EQ(grid->ColWidth(0), width - 50);
        EXPECT_EQ(grid->CellRect(1, 1).Left, level.Left - 50) << "the value column follows";
        if (const char* file = std::getenv("KOV_DEMO_PICTURE"))
            panel.grab().save(file);
    }
}

}  // namespace
