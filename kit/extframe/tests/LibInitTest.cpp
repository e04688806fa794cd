// What an extension library keeps of its host, and the parameter-text and font-text
// helpers its windows share.
#include <gtest/gtest.h>

#include <cstring>

#include "core/MsgBoxes.h"
#include "kit/extframe/Lib_Init.h"
#include "platform/format/DateTime.h"
#include "testing/TempProject.h"

namespace {

using Lib_Init::ReadParamBool;
using Lib_Init::ReadParamInteger;
using Lib_Init::ReadParamString;

// One section with a value for each reading rule: two hexadecimal spellings, a decimal, a word
// that is no number, and flags of 0 and 2. The 2 matters because it shows that true is not limited
// to 1.
const char kParams[] =
    "[Trend]\r\nTitle=Уровень в баке\r\nDepth=0x10\r\nStep=$20\r\nCount=12\r\nWord=много\r\n"
    "Off=0\r\nOn=2\r\n";

// Where a value should be read, the default passed differs from the expected answer, so a reader
// that merely returned its default would fail.
TEST(LibInit, ParameterReadersGiveValuesAndFallBackToTheDefault)
{
    EXPECT_EQ(ReadParamString(kParams, "Trend", "Title", "x"), "Уровень в баке");
    // Section and key are found without regard to case.
    EXPECT_EQ(ReadParamString(kParams, "trend", "TITLE", "x"), "Уровень в баке");
    EXPECT_EQ(ReadParamString(kParams, "Trend", "Missing", "x"), "x");
    EXPECT_EQ(ReadParamString(kParams, "Other", "Title", "x"), "x");
    EXPECT_EQ(ReadParamString("", "Trend", "Title", "def"), "def");

    EXPECT_EQ(ReadParamInteger(kParams, "Trend", "Count", -1), 12);
    // 0x10 is 1 * 16 = 16, and $20 on the next line is 2 * 16 = 32; read as decimals they would
    // give 10 and 20.
    EXPECT_EQ(ReadParamInteger(kParams, "Trend", "Depth", -1), 16);
    EXPECT_EQ(ReadParamInteger(kParams, "Trend", "Step", -1), 32);
    EXPECT_EQ(ReadParamInteger(kParams, "Trend", "Word", -1), -1);
    EXPECT_EQ(ReadParamInteger(kParams, "Trend", "Missing", 7), 7);

    EXPECT_FALSE(ReadParamBool(kParams, "Trend", "Off", true));
    EXPECT_TRUE(ReadParamBool(kParams, "Trend", "On", false));
    // Asked twice with opposite defaults: a word is neither true nor false, so the answer follows
    // the default both times.
    EXPECT_TRUE(ReadParamBool(kParams, "Trend", "Word", true));
    EXPECT_FALSE(ReadParamBool(kParams, "Trend", "Word", false));
    // A text that is no ini at all still answers the default.
    EXPECT_EQ(ReadParamInteger("=\r\n[\r\n==]", "Trend", "Count", 5), 5);
}

// Writes a font as text, compares the exact text, then parses it into a fresh font. The literal
// comparison fixes the format itself, which a round trip alone would not notice changing.
TEST(LibInit, FontTextRoundTrip)
{
    Canvas::TFont font;
    font.Name = "Arial";
    font.SetSize(10);
    font.Style = Canvas::fsBold | Canvas::fsItalic;
    font.Charset = 204;
    font.Pitch = Canvas::TFontPitch::Fixed;
    font.Color = static_cast<Canvas::TColor>(0x80000008);  // a system colour: negative
    const std::string text = Lib_Init::FontToParamText(font);
    // The fields are name, size, pitch, style, charset and colour. Bold and italic combine to 3,
    // and 0x80000008 as a signed 32-bit number is -2147483648 + 8 = -2147483640.
    EXPECT_EQ(text, "Arial|10|2|3|204|-2147483640");

    Canvas::TFont back;
    ASSERT_TRUE(Lib_Init::ParamTextToFont(text, &back));
    EXPECT_EQ(back, font);
    // Blanks around the colour are trimmed.
    ASSERT_TRUE(Lib_Init::ParamTextToFont("Arial|10|0|1|204| 255 ", &back));
    EXPECT_EQ(back.Color, 255);
}

// The parser sets fields as it goes, so each case states how far it got before it failed. In
// "Arial|12|0|1|999|0" the name, size and style are already set when the charset 999 stops it.
TEST(LibInit, FontTextStopsAtTheFirstBadField)
{
    // An untouched font, the yardstick for fields the parser must not have reached.
    const Canvas::TFont start;

    struct TCase {
        const char* Text;
        std::string Name;  // the name afterwards
        int32_t Size;      // the size afterwards
        uint8_t Style;     // the style afterwards
    };
    const TCase cases[] = {
        {"", start.Name, start.Size(), 0},
        {"|10|0|1|204|0", start.Name, start.Size(), 0},  // empty name: nothing changes
        {"Arial", start.Name, start.Size(), 0},          // no bar at all
        {"Arial|12", "Arial", start.Size(), 0},          // no bar after the size
        {"Arial|12||1|204|0", "Arial", 12, 0},           // empty pitch: size kept
        {"Arial|12|0|bold|204|0", "Arial", 12, 0},       // style not a number
        {"Arial|12|0|1|999|0", "Arial", 12, 1},          // charset out of range
        {"Arial|12|0|1|204|red", "Arial", 12, 1},        // colour not a number
    };
    for (const TCase& c : cases) {
        // A new font for each case, so that fields set by one text cannot pass for results of the
        // next.
        Canvas::TFont font;
        EXPECT_FALSE(Lib_Init::ParamTextToFont(c.Text, &font)) << c.Text;
        EXPECT_EQ(font.Name, c.Name) << c.Text;
        EXPECT_EQ(font.Size(), c.Size) << c.Text;
        EXPECT_EQ(font.Style, c.Style) << c.Text;
    }
    // The text is valid here, so the false comes from the missing font alone.
    EXPECT_FALSE(Lib_Init::ParamTextToFont("Arial|10|0|1|204|0", nullptr));
}

TEST(LibInit, DateRangeLeavesOutMidnightTimes)
{
    // The range text follows the current format settings, so the test fixes them to get the same
    // result on every machine.
    Locale::TFormatSettings settings = Locale::Default();
    settings.ShortDateFormat = "dd.MM.yyyy";
    settings.LongTimeFormat = "H:mm:ss";
    settings.DateSeparator = '.';
    settings.TimeSeparator = ':';
    // The settings are global to the program and are put back at the end; otherwise later tests
    // would run with these formats.
    const Locale::TFormatSettings saved = Locale::Get();
    Locale::Set(settings);
    const DateTime::TDateTime start = DateTime::EncodeDate(2026, 3, 1);
    const DateTime::TDateTime end = DateTime::EncodeDateTime(2026, 3, 2, 13, 5, 9, 0);
    // The start is exactly midnight and shows the date alone; the end has a time of day and shows
    // both.
    EXPECT_EQ(Lib_Init::DateRangeToText({start, end}), "01.03.2026 - 02.03.2026 13:05:09");
    Locale::Set(saved);
}

TEST(LibInit, GlobalsFollowInitAndFree)
{
    // The globals outlive a single test, so the test starts from the freshly loaded state and
    // returns to it at the end.
    Lib_Init::ResetGlobals();
    EXPECT_EQ(Lib_Init::SettingsFileName(), "kovaltrima.ini");
    EXPECT_TRUE(Lib_Init::ProductFolder().empty());

    TempProject::TTempProject project;
    // The project must be loaded before InitGlobals, which takes the settings path from it at that
    // moment.
    project.Load("id;name\n1;Level\n");

    ExtRecords::TExtInitInfo info;
    std::memset(&info, 0, sizeof info);
    info.Size = sizeof info;
    info.HostWindow = 9;
    info.RunMode = 1;
    // Blanks on both sides and no final separator: the expected folder shows both trimmed and the
    // separator added.
    std::strcpy(info.ProductFolder, "  /opt/kovaltrima  ");
    Lib_Init::InitGlobals(info);
    EXPECT_EQ(Lib_Init::LibInitInfo().HostWindow, 9u);
    EXPECT_EQ(Lib_Init::LibInitInfo().RunMode, 1);
    EXPECT_EQ(Lib_Init::ProductFolder(), "/opt/kovaltrima/");
    EXPECT_EQ(Lib_Init::SettingsFileName(), project.Root + "kovaltrima.ini");
    // The product API's project record gives the same folder through its project file.
    Lib_Init::ResetGlobals();
    // The reset before this call clears the names, so the path checked next can only come from the
    // ProductApi source.
    Lib_Init::InitGlobals(info, Lib_Init::TProjectSource::ProductApi);
    EXPECT_EQ(Lib_Init::SettingsFileName(), project.Root + "kovaltrima.ini");
    EXPECT_EQ(Lib_Init::ProductFolder(), "/opt/kovaltrima/");

    Lib_Init::FreeGlobals();
    EXPECT_EQ(Lib_Init::LibInitInfo().RunMode, 0);
    EXPECT_EQ(Lib_Init::LibInitInfo().HostWindow, 0u);
    // Free clears the record but not the names, so code that runs after it can still read the
    // folder.
    EXPECT_EQ(Lib_Init::ProductFolder(), "/opt/kovaltrima/");
    Lib_Init::ResetGlobals();
}

TEST(LibInit, MessageWrappersShowTheCoresBoxes)
{
    // Emptied first, since the box log is shared and the entries are checked by position.
    MsgBoxes::ClearLog();
    Lib_Init::ShowErrorMessage(0, "Тренды", "Нет связи с архивом");
    Lib_Init::ShowInfoMessage(0, "Тренды", "Готово");
    const auto log = MsgBoxes::Log();
    // Stops the test when the count is wrong, because the lines below index the log.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].Kind, MsgBoxes::TKind::Error);
    EXPECT_EQ(log[0].Text, "Нет связи с архивом");
    EXPECT_EQ(log[1].Kind, MsgBoxes::TKind::Info);
    EXPECT_EQ(log[1].Caption, "Тренды");
}

}  // namespace
