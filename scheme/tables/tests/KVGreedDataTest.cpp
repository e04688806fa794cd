// The table's rows and look: value texts and formats, range colours, the markup line and
// its block, binding to the project's tags; the look's ini text, its read defaults and
// the cell text drawing.
#include <gtest/gtest.h>

#include <cstring>

#include "core/LLApi.h"
#include "platform/text/Cp1251.h"
#include "scheme/frame/model/Streamer.h"
#include "scheme/tables/KVGreedData.h"
#include "scheme/tables/PKVGreed.h"
#include "scheme/testkit/ElementFixture.h"

namespace {

using KVGreedData::FormatTagValue;
using KVGreedData::TGreedItem;
using KVGreedData::TGreedItemsList;

// Adds a row with its tag and caption and hands its ownership to the list. The tests hold on to
// the returned reference while they add more rows, so adding must not move the rows already there.
TGreedItem& AddRow(TGreedItemsList& list, const std::string& tag, const std::string& caption)
{
    auto row = std::make_unique<TGreedItem>();
    row->TagName = tag;
    row->comment = caption;
    return list.Add(std::move(row));
}

TEST(FormatTagValue, WorksOffTheFormatFromTheLeft)
{
    // "t" is the value's ready text. It replaces %s, and it is also the whole result when the
    // format has no conversion or one that can't be used. The numeric conversions work on X: %d
    // rounds 12.7 to 13, %x gives upper-case digits, %u drops the sign of -3, and %f writes two
    // decimals after a comma.
    struct TCase {
        const char* Format;
        double X;
        const char* Expected;
    } cases[] = {
        {"", 12.7, "t"},
        {"no percent", 12.7, "t"},
        {"Уровень %d м", 12.7, "Уровень 13 м"},
        {"%d", 2.5, "2"},  // halves to even
        {"%s об/мин", 0, "t об/мин"},
        {"%x", 255, "FF"},
        {"%u", -3.4, "3"},
        {"%f", 1.5, "1,50"},
        {"%d / %s", 7, "7 / t"},
        {"%5d", 7, "t"},  // widths are not supported
        {"%%", 7, "t"},
        {"%D", 7, "t"},        // upper-case letters are not conversions
        {"%d and %", 7, "t"},  // a lone "%" at the end
        {"%q", 7, "t"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FormatTagValue(c.Format, "t", c.X), c.Expected) << c.Format;
}

TEST(GreedItems, ValueTextsFollowDelimiterDigitsAndFormat)
{
    TGreedItemsList list;
    TGreedItem& a = AddRow(list, "A", "a");
    a.TagId = 5;
    // The text is the raw value divided by Delimiter and written with Digital decimals: 123 / 10
    // with one decimal gives "12,3".
    a.Delimiter = 10;
    a.Digital = 1;
    TGreedItem& b = AddRow(list, "B", "b");
    b.TagId = 5;  // two rows of one tag both take its values
    b.Format = "%s кг";
    TGreedItem& c = AddRow(list, "C", "c");
    c.TagId = 6;

    EXPECT_TRUE(list.UpdateValue(123, 5));
    EXPECT_EQ(a.ValueText, "12,3");
    EXPECT_EQ(b.ValueText, "123 кг");
    // A row that has had no value yet shows this filler, and an update for tag 5 must leave the
    // row of tag 6 with it.
    EXPECT_EQ(c.ValueText, "####");
    // The value is kept as it came, before the division, so later comparisons work on 123 and not
    // on 12.3.
    EXPECT_FLOAT_EQ(a.LastValue, 123);
    EXPECT_FALSE(list.UpdateValue(123, 5)) << "the same value is no change";
    // Rows without a tag carry -1 as their id, so a negative id must not be looked up among the
    // rows.
    EXPECT_FALSE(list.UpdateValue(1, -1)) << "a negative id changes nothing";
    EXPECT_FALSE(list.UpdateValue(1, 99)) << "no row has the id";
    EXPECT_EQ(c.ValueText, "####");
}

TEST(GreedItems, RangeColoursCompareTheRawValueAndTheUpperThresholdWins)
{
    TGreedItemsList list;
    TGreedItem& r = AddRow(list, "A", "a");
    r.TagId = 1;
    // A value of 25 is shown as 0.25 but compared as 25, so it lies above HiRange. Comparing the
    // divided number would put all five cases below LoRange.
    r.Delimiter = 100;  // divided text, raw comparison
    r.RangeCheckEnabled = true;
    r.LoRange = 10;
    r.HiRange = 20;
    struct TCase {
        float Value;
        Canvas::TColor Back, Font;
    } cases[] = {
        {5, r.LoRangeBkGndColor, r.LoRangeFontColor},
        {10, 0x111111, 0x222222},  // equal to a threshold: the default
        {15, 0x111111, 0x222222},
        {20, 0x111111, 0x222222},
        {25, r.HiRangeBkGndColor, r.HiRangeFontColor},
    };
    for (const TCase& c : cases) {
        list.UpdateValue(c.Value, 1);
        // The second argument is the colour the caller would use anyway. It comes back when the
        // value is inside the range, the thresholds themselves included, so the odd numbers here
        // show which way was taken.
        EXPECT_EQ(list.RangeBkColor(0, 0x111111), c.Back) << c.Value;
        EXPECT_EQ(list.RangeFontColor(0, 0x222222), c.Font) << c.Value;
    }
    // With the thresholds crossed, 7 is both below 10 and above 5. The upper one decides.
    r.LoRange = 10;
    r.HiRange = 5;
    list.UpdateValue(7, 1);
    EXPECT_EQ(list.RangeBkColor(0, 0x111111), r.HiRangeBkGndColor);
    // The value 7 is still beyond both thresholds, so the default colour now comes from the switch
    // alone.
    r.RangeCheckEnabled = false;
    EXPECT_EQ(list.RangeBkColor(0, 0x111111), 0x111111);
    // The list has one row. An index past its end gives the default colour instead of failing.
    EXPECT_EQ(list.RangeBkColor(5, 0x111111), 0x111111);
}

TEST(GreedItems, MarkupLineRoundTripsEveryFieldAndTheAction)
{
    TGreedItemsList list;
    TGreedItem& r = AddRow(list, "Level", "Уровень");
    // A format that ends in a lone percent sign must pass through the markup unchanged, since the
    // line is text of its own and no format to be filled in.
    r.Format = "%s %";
    r.Digital = 3;
    r.Delimiter = 2.5f;
    r.TagNameTextColor = 0x010203;
    r.TagNameFontStyle = 5;
    r.TagValueTextColor = 0x040506;
    r.TagValueFontStyle = 10;
    r.LoRange = -1.5f;
    r.HiRange = 99.25f;
    r.LoRangeBkGndColor = 0x0A0B0C;
    r.HiRangeBkGndColor = 0x0D0E0F;
    r.LoRangeFontColor = 0x101112;
    r.HiRangeFontColor = 0x131415;
    r.OnlyForDataColumn = false;
    r.RangeCheckEnabled = true;
    r.ActionEnabled = true;
    r.Action.Enabled = 1;
    r.Action.Type = ActnData::atShowScheme;
    r.Action.Handler = "Показать";
    r.Action.Tail = ActnData::MakeNameBlock(ActnData::atShowScheme, "Pump.gdb");
    // Set to something other than the filler so that the copy can show it was not taken over.
    r.ValueText = "7";

    const std::string line = list.FormatRow(0);
    // A result of 0 from rfind with a start of 0 means that the line begins with this text.
    EXPECT_EQ(line.rfind("<TagName=Level/TagName><comment=Уровень/comment><Format=%s %/Format>", 0), 0u) << line;
    // The two switches are spelt differently, False as a word here and true as -1 there. The
    // reader has to understand both spellings, and the writer has to keep to them.
    EXPECT_NE(line.find("<OnlyForDataColumn=False/OnlyForDataColumn><RangeCheckEnabled=-1/RangeCheckEnabled>"),
              std::string::npos);
    // The action closes the line; "/Action>" is 8 characters long.
    EXPECT_EQ(line.substr(line.size() - 8), "/Action>");

    TGreedItemsList copy;
    copy.Assign(&list);
    ASSERT_EQ(copy.Count(), 1);
    // Equal lines show that the fields the markup holds survived the copy. The checks below look
    // at a few directly, because an error made alike in both lines would not show here.
    EXPECT_EQ(copy.FormatRow(0), line);
    const TGreedItem& c = *copy.Row(0);
    EXPECT_EQ(c.TagId, -1);
    EXPECT_EQ(c.ValueText, "####") << "run-time state starts afresh";
    EXPECT_EQ(c.Action.Handler, "Показать");
    EXPECT_EQ(c.Action.Tail, r.Action.Tail);
    EXPECT_FLOAT_EQ(c.HiRange, 99.25f);
    EXPECT_EQ(c.TagValueFontStyle, 10);
}

TEST(GreedItems, ParsingTakesKeysInAnyOrderAndRejectsLeftovers)
{
    TGreedItemsList list;
    // Blanks before and between the fields are skipped, an unknown key is passed over, and $A is
    // read as hexadecimal 10.
    EXPECT_TRUE(list.ParseRow("  <comment=Cap/comment> <Unknown=1/Unknown><TagName=T/TagName><Digital=$A/Digital>"));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Row(0)->TagName, "T");
    EXPECT_EQ(list.Row(0)->Digital, 10);
    EXPECT_EQ(list.Row(0)->HiRangeBkGndColor, 0x0000FF) << "a missing key keeps the new row's default";

    // A line is refused when its structure breaks: nothing in it, text outside a field, a field
    // without its end, or an action that can't be decoded. The last case is well formed and has
    // unreadable values in it, which does not refuse the line.
    struct TCase {
        const char* Line;
        bool Ok;
    } cases[] = {
        {"", false},
        {"   ", false},
        {"<TagName=T/TagName>trailing", false},
        {"<comment=a/comment>b/comment>", false},  // a caption holding "/comment>" breaks its line
        {"TagName=T/TagName", false},
        {"<TagName=T", false},
        {"<Action=!!!/Action>", false},   // not base64
        {"<Action=AAAA/Action>", false},  // too short for an action
        {"<Digital=x/Digital><LoRangeBkGndColor=?/LoRangeBkGndColor><OnlyForDataColumn=?/OnlyForDataColumn>", true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(list.ParseRow(c.Line), c.Ok) << c.Line;
    // The last case is accepted, so its row stands at the end of the list. The fields with
    // unreadable values fell back to 0, white and True.
    const TGreedItem& defaults = *list.Row(list.Count() - 1);
    EXPECT_EQ(defaults.Digital, 0);
    EXPECT_EQ(defaults.LoRangeBkGndColor, 0xFFFFFF) << "unreadable colour of the block's own default";
    EXPECT_TRUE(defaults.OnlyForDataColumn);
}

TEST(GreedItems, BlockStopsAtTheFirstBadLineAndKeepsTheRowsBefore)
{
    Stream::TMemoryStream s;
    // The empty line between A and B is skipped. "broken" ends the reading, so C is not reached
    // although it is well formed.
    ASSERT_TRUE(Streamer::WriteTextBlock(&s,
                                         "<TagName=A/TagName>\r\n\r\n<TagName=B/TagName>\r\nbroken\r\n"
                                         "<TagName=C/TagName>\r\n"));
    // Writing leaves the position behind the block, so the stream has to be wound back before it
    // is read.
    s.Seek(0, Stream::TSeekOrigin::Beginning);
    TGreedItemsList list;
    AddRow(list, "Old", "old");
    EXPECT_FALSE(list.LoadFromStream(&s));
    // The two rows are A and B: loading empties the list first, so Old is gone even though the
    // load fails.
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Row(1)->TagName, "B");

    Stream::TMemoryStream empty;
    EXPECT_FALSE(list.LoadFromStream(&empty)) << "no block";
    // A stream without a block also costs the list its former rows.
    EXPECT_EQ(list.Count(), 0);
}

class GreedBinding : public FrameTest::TElementFixture {};

TEST_F(GreedBinding, KnownTagsTakeTheirValueUnknownOnesTheInvalidTextAndAJournalLine)
{
    TGreedItemsList list;
    AddRow(list, "Level", "Уровень");
    AddRow(list, "NoSuchTag", "Нет");
    AddRow(list, "", "Пусто");
    VarBase::TBaseVarList tags;
    // The list is set up for a single tag and Pressure takes that place, so binding has to make
    // room before it adds the tags of the rows.
    tags.SetMaxCount(1);
    tags.AddByName("Pressure");  // the link tag stays first
    ASSERT_TRUE(list.BindRows(&tags, "нет данных"));
    // Pressure, Level and NoSuchTag make three. The row with an empty name adds no tag.
    ASSERT_EQ(tags.GetCount(), 3) << "the rows' tags follow the link tag; none is dropped";
    EXPECT_EQ(tags.Item(0)->Name, "Pressure");
    EXPECT_EQ(list.Row(0)->TagId, FrameTest::kLevelId);
    // Binding fetches the tag's present value at once; the row does not wait for the first update.
    EXPECT_EQ(list.Row(0)->ValueText, "5");
    EXPECT_LT(list.Row(1)->TagId, 0);
    EXPECT_EQ(list.Row(1)->ValueText, "нет данных");
    // An empty name is not an unknown tag: the row keeps its filler instead of the invalid text,
    // and the single journal line below shows that it isn't reported.
    EXPECT_EQ(list.Row(2)->TagId, -1);
    EXPECT_EQ(list.Row(2)->ValueText, "####");
    const auto journal = LLApi::Entries();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_NE(journal[0].Text.find("NoSuchTag"), std::string::npos);
    EXPECT_FALSE(list.BindRows(nullptr, "x"));
}

// ---- the look ---------------------------------------------------------------------------

TEST(GreedLook, IniTextRoundTripsAllValues)
{
    PKVGreed::TKVGreedProperties p;
    Canvas::TFont font;
    font.Name = "Arial";
    font.SetSize(10);
    // This fills in the starting look, and the lines below then change a good part of it. A
    // changed value that was lost in writing would come back as its read default and make q differ
    // from p.
    p.ResetForFont(font);
    EXPECT_EQ(p.NormalColor, 0xFFFFFF);
    p.CaptionEnabled = false;
    p.TagColCaption = "Имя";
    p.InvalidDataStr = "--";
    p.CaptionAlignment = 2;
    p.CaptionMargine = 4;
    p.BorderStyle = 0;
    p.ValueCellBorder = 2;
    p.Hint = "подсказка";
    p.HintDisabled = true;
    p.FirstColonWidth = 123;
    p.ScrollStyle = 3;
    p.TagNameAlignment = 1;
    p.HorzLine = false;
    p.SelectedColor = 0x123456;
    p.CaptionFont.Style = Canvas::fsBold;
    p.InvertLinkState = true;
    p.DynamicCaptionFontColor = 0x00FF00;

    Stream::TMemoryStream s;
    ASSERT_TRUE(p.SaveToStream(&s));
    s.Seek(0, Stream::TSeekOrigin::Beginning);
    PKVGreed::TKVGreedProperties q;
    ASSERT_TRUE(q.LoadFromStream(&s));
    EXPECT_EQ(q, p);
    const std::string text = p.ToIniText();
    // The text opens with the section's name, and switches are written as 0 or 1.
    EXPECT_EQ(text.rfind("[KVGreed]\r\nCaption Enabled=0\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("Font=Arial|10|"), std::string::npos);
    // The last line is written without a line break behind it.
    EXPECT_NE(text.back(), '\n');
}

TEST(GreedLook, MissingKeysTakeTheReadDefaultsAndABrokenFontKeepsTheFont)
{
    IniText::TIniText ini;
    // The font stops after its second part. The two numbers are hexadecimal in different
    // spellings, $FF for 255 and 0x20 for 32.
    ini.SetText("[KVGreed]\r\nFont=Arial|10\r\nColor=$FF\r\nDefRowHeight=0x20\r\n");
    PKVGreed::TKVGreedProperties p;
    p.Font.Name = "Keep";
    ASSERT_TRUE(p.LoadFromIni(ini));
    // The defaults for missing keys are not those of ResetForFont. NormalColor, for one, is
    // 0xFFFFFF after a reset but 0xD7FFFF when the text lacks it, so the two sets must not be
    // merged.
    EXPECT_EQ(p.FirstColonWidth, 1);
    EXPECT_EQ(p.TagNameAlignment, 3);
    EXPECT_TRUE(p.HintDisabled);
    EXPECT_EQ(p.NormalColor, 0xD7FFFF);
    EXPECT_EQ(p.SelectedColor, 0xC0C0C0);
    EXPECT_EQ(p.Color, 0xFF);
    EXPECT_EQ(p.DefRowHeight, 32);
    EXPECT_EQ(p.Font.Name, "Arial") << "the parts before the missing one are set";
    EXPECT_EQ(p.CaptionFont.Name, "MS Sans Serif");

    Stream::TMemoryStream bad;
    // Four bytes that do not form a block make the load return false.
    bad.Write("DTAX", 4);
    bad.Seek(0, Stream::TSeekOrigin::Beginning);
    EXPECT_FALSE(p.LoadFromStream(&bad));
}

TEST(GreedLook, CellTextIsCentredVerticallyAndPlacedByAlignment)
{
    // Left also uses -2, for text set against the right edge. Alignment 0 starts the text at the
    // margin, 1 keeps the margin on the right, 2 centres it and ignores the margin, and an unknown
    // 9 starts at 0 without a margin.
    struct TCase {
        uint8_t Alignment;
        int32_t Margin;
        int32_t Left;  // expected x of the text, -1: centred
    } cases[] = {{0, 5, 5}, {1, 5, -2}, {2, 7, -1}, {9, 5, 0}};
    for (const TCase& c : cases) {
        Bitmap::TBitmap cell(60, 20);
        Canvas::TCanvas& canvas = cell.Canvas();
        // The cell is painted white first, so the black pixels counted below belong to the text.
        canvas.Brush = Canvas::TBrush{Canvas::clWhite, Canvas::TBrushStyle::Solid};
        canvas.FillRect(Canvas::Rect(0, 0, 60, 20));
        canvas.Font.Color = Canvas::clBlack;
        PKVGreed::DrawCellText(cell, "ШШ", c.Margin, c.Alignment);
        const int32_t w = canvas.TextWidth("ШШ");
        // Starting from the far sides makes the first black pixel set both bounds. If nothing is
        // drawn, right stays -1 and the assertion below stops the test.
        int left = 60, right = -1;
        for (int x = 0; x < 60; ++x)
            for (int y = 0; y < 20; ++y)
                if (cell.PixelColor(x, y) == Canvas::clBlack) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GE(right, 0) << int(c.Alignment);
        // For a text 20 wide this gives (60 - 20) / 2 = 20 centred and 60 - 20 - 5 = 35 on the
        // right.
        const int expected = c.Left == -1 ? (60 - w) / 2 : c.Left == -2 ? 60 - w - c.Margin : c.Left;
        EXPECT_GE(left, expected) << int(c.Alignment);
        EXPECT_LE(right, expected + w) << int(c.Alignment);
        // A glyph may begin a little to the right of its origin, so up to 3 pixels are let
        // through.
        EXPECT_LE(left, expected + 3) << int(c.Alignment);
    }
}

}  // namespace
