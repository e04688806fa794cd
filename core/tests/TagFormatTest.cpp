// A tag's value as every screen shows it: the decimals of its format, whole numbers for
// discrete and logical tags, the general form of a float otherwise, and the project's
// decimal separator.
#include <gtest/gtest.h>

#include <cstring>

#include "core/TagFormat.h"
#include "platform/format/Locale.h"

namespace {

TEST(TagFormat, DecimalsOfTheFormat)
{
    const struct {
        const char* Format;
        int Decimals;
    } rows[] = {
        {"", -1},
        {"0", 0},
        {"2", 2},
        {"0.0", 1},
        {"#0,00", 2},
        {"%5.2f", -1},
        {"20", 9},
        {"0.0000000000000", 9},
        {"99999999999999999999", 9},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Format);
        EXPECT_EQ(TagFormat::DecimalsOf(row.Format), row.Decimals);
    }
}

TEST(TagFormat, DescriptorValueTakesItsFormatKindAndTheProjectsSeparator)
{
    const char saved = Locale::DecimalSeparator();
    const struct {
        const char* Name;
        const char* Format;
        uint8_t Kind;
        float Value;
        char Separator;
        const char* Expected;
    } rows[] = {
        {"one decimal", "0.0", 0, 22.3f, ',', "22,3"},
        {"integer format: no fraction", "0", 0, 1405.35f, ',', "1405"},
        {"no format: a float's digits, not its binary tail", "", 0, 22.3f, ',', "22,3"},
        {"point separator", "0.00", 0, 2.5f, '.', "2.50"},
        {"discrete tag", "0.00", 1, 1.0f, ',', "1"},
        {"logical tag", "", 2, 0.0f, ',', "0"},
        {"no minus zero", "0.0", 0, -0.01f, ',', "0,0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Locale::SetDecimalSeparator(row.Separator);
        CoreRecords::TVariableInfo info{};
        std::strncpy(info.Format, row.Format, sizeof info.Format - 1);
        info.Kind = row.Kind;
        EXPECT_EQ(TagFormat::ValueText(info, row.Value), row.Expected);
    }
    Locale::SetDecimalSeparator(saved);
}

}  // namespace
