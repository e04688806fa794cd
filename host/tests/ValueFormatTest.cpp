// A value as the values page shows it: the tag's format, the project's separator, units.
#include <gtest/gtest.h>

#include "host/ValueFormat.h"

namespace {

TEST(ValueFormat, FollowsTheTagsFormatSeparatorAndUnits)
{
    const struct {
        const char* Name;
        const char* Format;
        uint8_t Type;
        float Value;
        char Separator;
        const char* Expected;
    } rows[] = {
        {"pattern with one decimal", "0.0", 0, 12.345f, ',', "12,3 %"},
        {"pattern with a comma", "#0,00", 0, 2.5f, '.', "2.50 %"},
        {"number of decimals", "3", 0, 1.0f, ',', "1,000 %"},
        {"no decimals", "0", 0, 99.7f, ',', "100 %"},
        {"empty: general form", "", 0, 0.125f, ',', "0,125 %"},
        {"unknown format: general form", "%5.2f", 0, 1.5f, '.', "1.5 %"},
        {"too many decimals are capped", "20", 0, 1.0f, '.', "1.000000000 %"},
        {"no minus zero", "0.0", 0, -0.01f, ',', "0,0 %"},
        {"negative", "0.0", 0, -4.25f, ',', "-4,2 %"},
        {"discrete: whole numbers", "0.00", 1, 1.0f, ',', "1 %"},
        {"huge value: general form", "0.0", 0, 3e20f, ',', "3e+20 %"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Project::TTag tag;
        tag.Format = row.Format;
        tag.Type = row.Type;
        tag.Units = "%";
        EXPECT_EQ(ValueFormat::WithUnits(tag, row.Value, row.Separator), row.Expected);
    }
    Project::TTag bare;
    EXPECT_EQ(ValueFormat::WithUnits(bare, 7, '.'), "7");
}

TEST(ValueFormat, StampsWithoutATimeShowNothing)
{
    EXPECT_EQ(ValueFormat::StampText({0, 0}), "");
    EXPECT_EQ(ValueFormat::StampText({-1, 700000}), "");
    // 1 January 2026 12:00:00.250
    EXPECT_EQ(ValueFormat::StampText({12 * 3600000 + 250, 739617}), "01.01.2026 12:00:00.250");
}

}  // namespace
