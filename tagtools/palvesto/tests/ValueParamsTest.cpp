// The value dialogs' parameter text: the defaults of both sides, round trips through the
// settings side's writer, values that are not numbers, and the font blocks.
#include <gtest/gtest.h>

#include "platform/data/IniText.h"
#include "tagtools/palvesto/ValueParams.h"

namespace {

using ValueParams::Read;
using ValueParams::TKind;
using ValueParams::TSide;

// The same empty text is read four ways. The run side and the settings side fill in different
// defaults: an analog Step is 1 on the run side and 100 on the settings side. A text without that
// key therefore means different things to the two.
TEST(ValueParams, DefaultsDifferBetweenTheSides)
{
    const auto analogRun = Read("", TKind::Analog, TSide::Run);
    const auto analogSet = Read("", TKind::Analog, TSide::Settings);
    const auto switchRun = Read("", TKind::Switch, TSide::Run);
    const auto switchSet = Read("", TKind::Switch, TSide::Settings);

    EXPECT_EQ(analogRun.Comment,
              "Установите необходимое значение базовой нагрузки. Значение может находиться в "
              "диапазоне от 100 kW до 1000 kW");
    EXPECT_EQ(analogRun.Label, "Текущее значение параметра:");
    EXPECT_EQ(analogRun.Step, 1.0);
    EXPECT_EQ(analogSet.Comment, "");
    EXPECT_EQ(analogSet.Label, "");
    EXPECT_EQ(analogSet.Step, 100);
    EXPECT_EQ(analogRun.Color, 0xFCE0BA);

    EXPECT_EQ(switchRun.Comment, "");
    EXPECT_EQ(switchRun.ListOfLabels, "");
    EXPECT_EQ(switchSet.ListOfLabels, "Выключено,Включено");
    EXPECT_EQ(switchRun.ControlColor, 0xC0C0C0);
    EXPECT_EQ(switchSet.ControlColor, 0x808080);
    EXPECT_EQ(switchRun.Color, Canvas::clInfoBk);
    EXPECT_TRUE(switchRun.Representation.empty());

    // The remaining defaults do not depend on kind or side. An absent font stays unset and is not
    // replaced by a default font.
    for (const auto& p : {analogRun, analogSet, switchRun, switchSet}) {
        EXPECT_EQ(p.TimeOut, 5000);
        EXPECT_EQ(p.ErrorMessage, " Ошибка приема-передачи данных или ошибка логики на устройстве.");
        EXPECT_EQ(p.PointX, -1);
        EXPECT_EQ(p.PointY, -1);
        EXPECT_TRUE(p.PointIfVisible);
        EXPECT_EQ(p.MarkColor, 0x0000FF);
        EXPECT_EQ(p.LabelSize, 3);
        EXPECT_FALSE(p.CommentFont);
    }
}

// Values set on the settings side go through Write() and come back on the run side. Blanks around
// the tag, password and representation are lost on the way, while the font returns equal in every
// compared field.
TEST(ValueParams, AnalogSettingsTextReadsAtRunTime)
{
    auto p = Read("", TKind::Analog, TSide::Settings);
    p.Step = 5;
    p.Tag = "  Setpoint ";
    p.Password = " Секрет ";
    p.Comment = "две\r\nстроки";
    p.DialogType = 4;
    p.Minimum = 10;
    p.Maximum = 20;
    p.Representation = " Level ";
    Canvas::TFont font;
    font.Name = "Arial";
    font.SetSize(12);
    font.Style = Canvas::fsBold | Canvas::fsItalic;
    font.Color = 0x0000FF;
    p.CommentFont = font;
    const std::string text = ValueParams::Write(p, TKind::Analog);

    const auto run = Read(text, TKind::Analog, TSide::Run);
    EXPECT_EQ(run.Step, 5.0);
    EXPECT_EQ(run.Tag, "Setpoint");
    EXPECT_EQ(run.Password, "Секрет");
    // A value has to fit on one line of the text, so the line break is flattened: CR and LF each
    // become a blank, which leaves two between the words.
    EXPECT_EQ(run.Comment, "две  строки");
    EXPECT_EQ(run.DialogType, 4);
    EXPECT_EQ(run.Minimum, 10.0);
    EXPECT_EQ(run.Maximum, 20.0);
    EXPECT_EQ(run.Representation, "Level");
    ASSERT_TRUE(run.CommentFont);
    EXPECT_EQ(*run.CommentFont, font);

    // The keys stand in the settings dialog's order.
    IniText::TIniText ini;
    ini.SetText(text);
    const std::vector<std::string> keys = ini.ReadSection("Common");
    // clang-format off
    const std::vector<std::string> expected = {
        "Caption", "Comment", "Label", "Color", "Comment Font", "Access Type", "Password", "Tag", "Range",
        "Dialog Type", "Point X", "Point Y", "Fragment Name", "Point if visible", "Step", "Digits",
        "Check Process", "Time Out", "Error Message", "Control Tag Name", "Type of control", "Minimum",
        "Maximum", "Init Ctrl Tag", "Init Ctrl Tag Value", "Representation"};
    // clang-format on
    EXPECT_EQ(keys, expected);
}

// Write() puts out only the keys it knows for the kind, so the foreign Foo is lost and the analog
// dialog's Step does not appear. Border and label size are moved off their defaults (true and 3)
// first, otherwise the reading side could return the right values without finding the keys.
TEST(ValueParams, SwitchTextHasNoModeAndKeepsItsKeys)
{
    auto p = Read("[Common]\r\nList of Labels=Стоп, Пуск ,Авто\r\nFoo=1\r\n", TKind::Switch, TSide::Settings);
    p.BorderEnabled = false;
    p.LabelSize = 7;
    const std::string text = ValueParams::Write(p, TKind::Switch);
    EXPECT_EQ(text.find("Foo"), std::string::npos);
    EXPECT_EQ(text.find("Step"), std::string::npos);
    const auto run = Read(text, TKind::Switch, TSide::Run);
    EXPECT_FALSE(run.BorderEnabled);
    EXPECT_EQ(run.LabelSize, 7);
    // Blanks around a label are trimmed after the split at commas. An empty text gives no labels
    // at all, not one empty label.
    EXPECT_EQ(ValueParams::SplitLabels(run.ListOfLabels), (std::vector<std::string>{"Стоп", "Пуск", "Авто"}));
    EXPECT_TRUE(ValueParams::SplitLabels("").empty());
}

// A bad value costs only its own key, and the others are still read. The section is found in lower
// case too, as Point X shows: 0x10 is taken as hex and gives 16. Access Type 258 is a valid number
// but keeps only its low byte, 258 - 256 = 2.
TEST(ValueParams, ValuesThatAreNotNumbersReadAsDefaults)
{
    const std::string text =
        "[common]\r\ntime out=soon\r\nStep=fast\r\nDialog Type=x\r\nBorder Enabled=yes\r\n"
        "Point X=0x10\r\nComment Font=ZZ\r\nActive Font=00112233\r\nAccess Type=258\r\n";
    const auto run = Read(text, TKind::Switch, TSide::Run);
    EXPECT_EQ(run.TimeOut, 5000);
    EXPECT_EQ(run.Step, 1.0);
    EXPECT_EQ(run.DialogType, 0);
    EXPECT_TRUE(run.BorderEnabled);
    EXPECT_EQ(run.PointX, 16);
    EXPECT_FALSE(run.CommentFont);  // not hex
    EXPECT_FALSE(run.ActiveFont);   // too short for a block
    EXPECT_EQ(run.AccessType, 2);   // kept in one byte
    // The fallback for a bad number is the default of the reading side and kind, so the same
    // "fast" gives 1 above and 100 here.
    EXPECT_EQ(Read(text, TKind::Analog, TSide::Settings).Step, 100);
}

// The untouched block is read first, so the failure after changing a single byte can only come
// from the mark. The size stays at 288 throughout.
TEST(ValueParams, FontBlockNeedsBothMarks)
{
    Canvas::TFont font;
    font.Name = "Times New Roman";
    auto bytes = ValueParams::FontBlock(font);
    ASSERT_EQ(bytes.size(), 288u);
    EXPECT_TRUE(ValueParams::FontFromBlock(bytes));
    bytes[13] = 'X';  // the second mark
    EXPECT_FALSE(ValueParams::FontFromBlock(bytes));
}

}  // namespace
