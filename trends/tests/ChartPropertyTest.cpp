// The chart property set: defaults, the ini text round trip, the strict load and the tile
// picture's copy in the product folder.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "kit/extframe/Lib_Init.h"
#include "platform/data/IniText.h"
#include "testing/TempProject.h"
#include "trends/chart/PKVChart.h"

namespace {

using PKVChart::TKVChartProperty;

class TChartProperty : public ::testing::Test {
protected:
    void SetUp() override
    {
        Project.Load("id;name;min;max\n1;Level;0;100\n2;Speed;0;1500\n");
        ExtRecords::TExtInitInfo info;
        std::memset(&info, 0, sizeof info);
        info.Size = sizeof info;
        std::strncpy(info.ProductFolder, Project.Root.c_str(), sizeof info.ProductFolder - 1);
        Lib_Init::InitGlobals(info);
    }
    void TearDown() override { Lib_Init::ResetGlobals(); }

    std::string WriteTile(const std::string& name, Canvas::TColor colour = Canvas::clRed) const
    {
        Bitmap::TBitmap tile(4, 4);
        tile.Canvas().Brush.Color = colour;
        tile.Canvas().FillRect(Canvas::Rect(0, 0, 4, 4));
        const std::string path = Project.Root + "/" + name;
        tile.SaveToFile(path);
        return path;
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Project.Root + "/" + name); }

    // A valid text that differs from the defaults almost everywhere.
    std::string ChangedText(TKVChartProperty& p) const
    {
        p.SetContinuousTime(false);
        p.SetBackground(0x010203, 0x040506, 7);
        p.SetChartGradient(0x111111, 0x222222, 9);
        p.SetChartBkGndTransparent(true);
        p.SetRightAxis(true);
        p.SetAxisWidth(3);
        p.SetFrequencyXAxis(10);
        p.SetLimitYPercentValue(300);
        p.SetDrawTopRank(true);
        p.SetYDigitCount(4);
        p.SetBorderTopWidth(9);
        p.SetCrossWidth(4);
        Canvas::TFont font = PKVChart::DefaultFont();
        font.Name = "Arial";
        font.Style = Canvas::fsBold;
        p.SetLegendFont(&font);
        p.SetActiveLegend(true);
        p.SetLegendPosition(6);
        p.SetYScalingMode(1);
        p.SetShowLastSec(120);
        p.SetChartCaption("Насос");
        p.SetXAxisStyle(0);
        p.SetChartDrawStyle(2);
        p.Series().AddSeries("Level");
        p.Series().AddSeries("Speed")->SetWidth(2);
        return p.GetSettingsText();
    }

    TempProject::TTempProject Project;
};

TEST_F(TChartProperty, AnEmptyTextGivesTheDefaultsAndFalse)
{
    TKVChartProperty p;
    p.SetChartCaption("x");
    p.Series().AddSeries("Level");
    EXPECT_FALSE(p.SetSettingsText(""));
    EXPECT_EQ(p.FChartCaption, "");
    EXPECT_EQ(p.Series().Count(), 0);
    EXPECT_EQ(p.FShowLastSec, 60);
    EXPECT_EQ(p.FYScalingMode, 2);
    EXPECT_EQ(p.ChartGradSecondColor, 0xFFA8A8);
    EXPECT_EQ(p.FRanksFont.Name, "Verdana");
    EXPECT_EQ(p.FRanksFont.Size(), 8);
    EXPECT_EQ(p.Series().XValueType, 1);
    EXPECT_EQ(p.Series().RepeatInterval, 1000);
    EXPECT_EQ(p.Series().HistorySeconds, 240);
}

TEST_F(TChartProperty, TheTextRoundTripsEverySavedField)
{
    TKVChartProperty source;
    const std::string text = ChangedText(source);
    TKVChartProperty p;
    p.Series().SetXValueType(0);
    ASSERT_TRUE(p.SetSettingsText(text));
    EXPECT_EQ(p.GetSettingsText(), text);
    EXPECT_FALSE(p.FContinuousTime);
    EXPECT_EQ(p.BkGndDirection, 7);
    EXPECT_EQ(p.ChartGradFirstColor, 0x111111);
    EXPECT_EQ(p.FLegendFont.Name, "Arial");
    EXPECT_EQ(p.FLegendFont.Style, Canvas::fsBold);
    EXPECT_EQ(p.FLegendPosition, 6);
    EXPECT_EQ(p.FChartCaption, "Насос");
    ASSERT_EQ(p.Series().Count(), 2);
    EXPECT_EQ(p.Series().GetSeries(1)->Width, 2);
    EXPECT_EQ(p.Series().XValueType, 0) << "not part of the text";
}

TEST_F(TChartProperty, ABadKeyResetsTheWholeSetAndKeepsTheTileFile)
{
    WriteTile("tile.bmp");
    struct TCase {
        const char* Section;
        const char* Key;
        const char* Value;
    } cases[] = {
        {"CROSS", "FCrossWidth", "6"},
        {"BACKGROUND", "BkGndFirstColor", "red"},
        {"BACKGROUND", "ChartGradDirection", "10"},
        {"AXISANDGRID", "FAxisWidth", "-1"},
        {"RANK", "FXDigitCount", "70000"},
        {"RANK", "FRanksFont", "|8|0|0|1|0"},
        {"LEGEND", "FLegendPosition", "8"},
        {"CHART", "FYScalingMode", "3"},
        {"CHART", "FXAxisStyle", "2"},
        {"CHART", "FShowLastSec", "-5"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Key);
        TKVChartProperty source;
        ChangedText(source);
        source.SetTileBackGround(true);
        source.TileBitMapFileName = "tile.bmp";
        IniText::TIniText ini;
        ini.SetText(source.GetSettingsText());
        ini.WriteString(c.Section, c.Key, c.Value);

        TKVChartProperty p;
        EXPECT_FALSE(p.SetSettingsText(ini.GetText()));
        EXPECT_FALSE(p.FChartBkGndTransparent) << "fields read before the failure are reset";
        EXPECT_EQ(p.BkGndDirection, 2);
        EXPECT_EQ(p.Series().Count(), 0);
        EXPECT_EQ(p.TileBitMapFileName, "");
        EXPECT_EQ(p.TileBitmap(), nullptr);
        EXPECT_TRUE(Exists("tile.bmp")) << "a failed load never deletes the user's picture";
    }
}

TEST_F(TChartProperty, ValuesThatOnlyTheSettersLimitStillLoad)
{
    TKVChartProperty source;
    IniText::TIniText ini;
    ini.SetText(source.GetSettingsText());
    ini.WriteInteger("RANK", "FLimitYPercentValue", 50);
    TKVChartProperty p;
    ASSERT_TRUE(p.SetSettingsText(ini.GetText()));
    EXPECT_EQ(p.FLimitYPercentValue, 50);
    p.SetLimitYPercentValue(501);
    EXPECT_EQ(p.FLimitYPercentValue, 50);

    p.FLegendPosition = 9;  // only code can store it
    IniText::TIniText out;
    p.SaveToIni(&out);
    EXPECT_EQ(out.ReadInteger("LEGEND", "FLegendPosition", -1), 0);
}

TEST_F(TChartProperty, SettersFireTheChangeEventByTheirRules)
{
    TKVChartProperty p;
    int events = 0;
    p.OnChange = [&] { ++events; };
    struct TCase {
        const char* Name;
        std::function<void()> Set;
        int Events;
    } cases[] = {
        {"continuous time", [&] { p.SetContinuousTime(false); }, 0},
        {"cross colour", [&] { p.SetCrossColor(1); }, 0},
        {"cross width over 5", [&] { p.SetCrossWidth(9); }, 0},
        {"grid colour with the grid on", [&] { p.SetGridColor(1); }, 1},
        {"legend colour with the legend off", [&] { p.SetLegendColor(1); }, 0},
        {"limit outside 100..500", [&] { p.SetLimitYPercentValue(99); }, 0},
        {"background together", [&] { p.SetBackground(1, 2, 3); }, 1},
        {"a series' colour", [&] { p.Series().GetSeries(0)->SetColor(5); }, 1},
    };
    p.Series().AddSeries("Level");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        events = 0;
        c.Set();
        EXPECT_EQ(events, c.Events);
    }
    EXPECT_EQ(p.FCrossWidth, 5);
    p.SetDrawGrid(false);
    events = 0;
    p.SetSubGridColor(3);
    EXPECT_EQ(events, 0);
}

TEST_F(TChartProperty, TheTilePictureIsCopiedIntoTheProductFolder)
{
    const std::string outside = Project.Root + "/pictures";
    std::filesystem::create_directories(outside);
    Bitmap::TBitmap tile(3, 3);
    tile.SaveToFile(outside + "/upper.BMP");
    tile.SaveToFile(outside + "/mixed.Bmp");

    TKVChartProperty p;
    EXPECT_FALSE(p.LoadTileBitmap(outside + "/upper.BMP"));
    EXPECT_FALSE(p.LoadTileBitmap(outside + "/none.bmp"));
    ASSERT_TRUE(p.LoadTileBitmap(outside + "/mixed.Bmp"));
    EXPECT_EQ(p.TileBitMapFileName, "mixed.Bmp");
    EXPECT_TRUE(Exists("mixed.Bmp"));
    ASSERT_NE(p.TileBitmap(), nullptr);
    EXPECT_EQ(p.TileBitmap()->Width(), 3);

    // A later load finds the copy; the operator's removal deletes it.
    p.SetTileBackGround(true);
    TKVChartProperty again;
    ASSERT_TRUE(again.SetSettingsText(p.GetSettingsText()));
    ASSERT_NE(again.TileBitmap(), nullptr);
    again.SetTileBitmap(nullptr);
    EXPECT_FALSE(Exists("mixed.Bmp"));
    EXPECT_EQ(again.TileBitMapFileName, "mixed.Bmp");
}

TEST_F(TChartProperty, ATileNameWithAFolderPartIsNeverOpenedNorDeleted)
{
    WriteTile("pictures-keep.bmp");
    // The first name would reach the file through the product folder's parent.
    const std::string around =
        "../" + std::filesystem::path(Project.Root).parent_path().filename().string() + "/pictures-keep.bmp";
    for (const std::string& name :
         {around, std::string("sub/tile.bmp"), std::string("C:\\tile.bmp"), std::string(".."), std::string()}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(PKVChart::IsBareFileName(name));
        TKVChartProperty p;
        p.TileBitMapFileName = name;
        EXPECT_EQ(p.GetTileBitmapPath(), "");
        p.SetTileBitmap(nullptr);
    }
    EXPECT_TRUE(Exists("pictures-keep.bmp"));
    EXPECT_TRUE(PKVChart::IsBareFileName("tile.bmp"));
}

}  // namespace
