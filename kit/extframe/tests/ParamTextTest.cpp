// Reading single values of a service parameter text: Cyrillic names, numbers, flags.
#include <gtest/gtest.h>

#include "kit/extframe/Lib_Init.h"

namespace {

// Two sections with Cyrillic and Latin keys. Height=12a starts like a number but is not one, and
// the other values cover a plain decimal, a "$" hexadecimal, flags and a word.
const char* kParams =
    "[Common]\r\n"
    "Схема=Главная схема\r\n"
    "Width=640\r\n"
    "Height=12a\r\n"
    "Показывать=0\r\n"
    "Рамка=5\r\n"
    "Flag=да\r\n"
    "Hex=$1F\r\n"
    "\r\n"
    "[Окно]\r\n"
    "Заголовок=Насосная\r\n";

// Case is ignored for Cyrillic names too, which a comparison of ASCII letters alone would not
// manage.
TEST(ParamText, StringsBySectionAndKeyWithoutRegardToCase)
{
    struct TCase {
        const char* Section;
        const char* Key;
        const char* Expected;
    };
    const TCase cases[] = {
        {"Common", "Схема", "Главная схема"}, {"COMMON", "схема", "Главная схема"}, {"окно", "ЗАГОЛОВОК", "Насосная"},
        {"Common", "Нет", "по умолчанию"},    {"Нет", "Схема", "по умолчанию"},
    };
    for (const TCase& c : cases) {
        // Adds section and key to a failure message, as all cases share one check.
        SCOPED_TRACE(std::string(c.Section) + "/" + c.Key);
        EXPECT_EQ(Lib_Init::ReadParamString(kParams, c.Section, c.Key, "по умолчанию"), c.Expected);
    }
}

// A number must fill the whole value: 12a gives the default, not 12. $1F is 1 * 16 + 15 = 31.
TEST(ParamText, IntegersAndBooleansFallBackToTheDefault)
{
    EXPECT_EQ(Lib_Init::ReadParamInteger(kParams, "common", "width", -1), 640);
    EXPECT_EQ(Lib_Init::ReadParamInteger(kParams, "Common", "Height", -1), -1) << "12a is no number";
    EXPECT_EQ(Lib_Init::ReadParamInteger(kParams, "Common", "Hex", -1), 31);
    EXPECT_EQ(Lib_Init::ReadParamInteger(kParams, "Common", "Missing", 8), 8);

    EXPECT_FALSE(Lib_Init::ReadParamBool(kParams, "Common", "Показывать", true));
    // 5 counts as true, and the key is written in another case than in the text.
    EXPECT_TRUE(Lib_Init::ReadParamBool(kParams, "Common", "рамка", false));
    EXPECT_TRUE(Lib_Init::ReadParamBool(kParams, "Common", "Flag", true));
    EXPECT_FALSE(Lib_Init::ReadParamBool(kParams, "Common", "Flag", false));
}

// With no section to search, each reader falls through to the default it was given.
TEST(ParamText, EmptyTextGivesEveryDefault)
{
    EXPECT_EQ(Lib_Init::ReadParamString("", "Common", "Схема", "x"), "x");
    EXPECT_EQ(Lib_Init::ReadParamInteger("", "Common", "Width", 3), 3);
    EXPECT_TRUE(Lib_Init::ReadParamBool("", "Common", "Flag", true));
    // Lines ending in LF alone read the same.
    EXPECT_EQ(Lib_Init::ReadParamInteger("[Common]\nWidth=5\n", "Common", "Width", 3), 5);
}

}  // namespace
