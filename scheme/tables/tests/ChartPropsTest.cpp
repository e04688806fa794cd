// The chart property record: where fields land in the stored block, the defaults taken
// from the chart's design values, the byte-exact round trip with picture and fonts, and
// blocks that cannot be read.
#include <gtest/gtest.h>

#include <cstring>

#include "scheme/frame/model/Streamer.h"
#include "scheme/tables/ChartProps.h"
#include "scheme/tables/OTrendManager.h"

namespace {

using namespace ChartProps;

// Gives the block exactly as it would be stored. Writing leaves the position at the end, so the
// stream is rewound before reading. Other tests compare two property sets through these bytes,
// which covers record, picture and fonts together.
std::vector<uint8_t> Written(const TChartProperties& p)
{
    Stream::TMemoryStream s;
    EXPECT_TRUE(WriteChartProperties(&s, p));
    std::vector<uint8_t> bytes(static_cast<size_t>(s.Size()));
    s.Seek(0, Stream::TSeekOrigin::Beginning);
    s.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

// Copies the bytes because the vector holds no int32_t to point at; the value is read in the
// machine's byte order, and four bytes must remain from the offset on.
int32_t Int32At(const std::vector<uint8_t>& b, size_t at)
{
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// What one font takes in the stream: its tag header followed by the font record.
constexpr size_t kFontBlock = sizeof(Streamer::TDataTagHeader) + sizeof(Streamer::TFontRecord);

}  // namespace

TEST(ChartRecord, FieldsLandAtTheirOffsetsInTheBlock)
{
    TChartProperties p;
    // Works without a chart as well; the record then gets built-in defaults, such as the interval
    // of 210 that a later test relies on.
    InitChartProperties(nullptr, p);
    p.Rec.Interval = 777;
    p.Rec.TimeAxis = 1;
    p.Rec.LeftMaximum = 250.5f;
    p.Rec.LeftDivider = -3;
    p.Rec.Chart3DPercent = 42;
    p.Rec.Pens[7].Active = 1;
    p.Rec.Pens[7].SeriesColor = 0x123456;
    p.Rec.BottomWall.PenWidth = 9;
    SetText(p.Rec.Pens[1].TagName, "Уровень");
    const std::vector<uint8_t> b = Written(p);
    ASSERT_EQ(b.size(), sizeof(TChartRecord) + kFontCount * kFontBlock);  // empty picture: none written
    // Offsets are written as plain numbers on purpose of the check: taken from the struct, they
    // would move along with a misplaced field and hide the change.
    EXPECT_EQ(Int32At(b, 796), 777);
    EXPECT_EQ(b[800], 1);
    float max;
    std::memcpy(&max, b.data() + 464, 4);
    EXPECT_EQ(max, 250.5f);
    EXPECT_EQ(Int32At(b, 760), -3);
    EXPECT_EQ(Int32At(b, 1384), 42);
    // Pens start at 1400 and take 1176 bytes each, so pen 7 begins at 1400 + 8232 = 9632 and its
    // Active byte lies at 9892.
    EXPECT_EQ(b[1400 + 7 * 1176 + 260], 1);
    EXPECT_EQ(Int32At(b, 1400 + 7 * 1176 + 264), 0x123456);
    EXPECT_EQ(Int32At(b, 92), 9);
    // A ShortString in code page 1251: the length, then the bytes.
    EXPECT_EQ(b[1400 + 1176], 7);
    EXPECT_EQ(b[1400 + 1176 + 1], 0xD3);  // "У"
    // The picture-present flag says what follows: no picture here although the new
    // record holds 1.
    EXPECT_EQ(p.Rec.PicturePresent, 1);
    EXPECT_EQ(b[44], 0);
    // The first font block follows the record at once.
    EXPECT_EQ(std::memcmp(b.data() + sizeof(TChartRecord), "DTAG", 4), 0);
}

TEST(ChartRecord, DefaultsComeFromTheChartsDesignValues)
{
    Chart::TChart chart;
    OTrendManager::MakeDesignChart(chart);
    TChartProperties p;
    InitChartProperties(&chart, p);
    const TChartRecord& r = p.Rec;
    EXPECT_EQ(r.Interval, 210);
    EXPECT_EQ(r.ControlPanelShown, 1);
    EXPECT_EQ(r.PopupAllowed, 1);
    EXPECT_EQ(r.PanelSwitchable, 1);
    EXPECT_EQ(r.ControlPanelColor, 0xC0C0C0);
    EXPECT_EQ(r.PicturePresent, 1);
    EXPECT_EQ(TextOf(r.TitleText), "Заголовок");
    EXPECT_EQ(TextOf(r.FootText), "Колонтитул");
    EXPECT_EQ(TextOf(r.BottomTitleCaption), "Надпись на оси X");
    EXPECT_EQ(TextOf(r.LeftTitleCaption), "Надпись на оси Y");
    EXPECT_EQ(r.LeftMinimum, 0.0f);
    EXPECT_EQ(r.LeftMaximum, 100.0f);
    EXPECT_EQ(r.View3D, 0);
    EXPECT_EQ(r.Chart3DPercent, chart.Chart3DPercent);
    EXPECT_EQ(r.BevelOuter, chart.BevelOuter);
    EXPECT_EQ(r.BackWall.Color, chart.BackWall.Color);
    const int32_t colours[] = {0x0000FF, 0x008000, 0x00FFFF, 0xFF0000, 0x800080, 0x808040, 0x008080, 0x00FF00};
    for (int i = 0; i < kPenCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.Pens[i].SeriesColor, colours[i]);
        EXPECT_EQ(r.Pens[i].Stairs, 1);
        EXPECT_EQ(r.Pens[i].PointerVisible, 0);
        EXPECT_EQ(r.Pens[i].MarksVisible, 0);
        EXPECT_EQ(r.Pens[i].Active, 0);
        EXPECT_EQ(TextOf(r.Pens[i].TagName), "");
        // ASSERT stops at the first byte that is not zero instead of reporting every one of them.
        for (uint8_t byte : r.Pens[i].Reserved)
            ASSERT_EQ(byte, 0);
    }
    for (uint8_t byte : r.Reserved)
        ASSERT_EQ(byte, 0);
    EXPECT_EQ(p.Fonts[fnTitle], chart.Title.Font);
    EXPECT_EQ(p.Fonts[fnBottomLabels], chart.BottomAxis.LabelsFont);
}

TEST(ChartRecord, RoundTripIsByteExactWithPictureFontsAndReservedBytes)
{
    Chart::TChart chart;
    OTrendManager::MakeDesignChart(chart);
    TChartProperties p;
    InitChartProperties(&chart, p);
    p.Picture = Bitmap::TBitmap(3, 2);
    // One marked pixel away from the corner shows whether rows and columns survive the trip.
    p.Picture.Canvas().SetPixel(1, 1, 0x0000FF);
    p.Fonts[fnLeftTitle].Name = "Arial";
    p.Fonts[fnLeftTitle].SetSize(14);
    p.Fonts[fnLeftTitle].Style = Canvas::fsBold | Canvas::fsItalic;
    // Bytes without a meaning of their own get distinct values, so a reader or writer that clears
    // or skips them breaks the byte comparison.
    p.Rec.Reserved[0] = 0x5A;
    p.Rec.Reserved[2019] = 0xA5;
    p.Rec.Pens[3].Reserved[100] = 7;
    p.Rec.Pad47 = 3;  // padding travels as it stands
    const std::vector<uint8_t> first = Written(p);
    EXPECT_EQ(first[44], 1);

    Stream::TMemoryStream s(first);
    TChartProperties q;
    InitChartProperties(nullptr, q);
    ASSERT_TRUE(ReadChartProperties(&s, q));
    // The reader must use up the whole block; stopping early would leave its tail to whatever is
    // read next.
    EXPECT_EQ(s.Position(), s.Size());
    // Writing the result again compares everything at once; the single checks after it show which
    // part failed.
    EXPECT_EQ(Written(q), first);
    EXPECT_EQ(q.Picture.Width(), 3);
    EXPECT_EQ(q.Picture.PixelColor(1, 1), 0x0000FF);
    EXPECT_EQ(q.Fonts[fnLeftTitle].Name, "Arial");
    EXPECT_EQ(q.Fonts[fnLeftTitle].Size(), 14);
    EXPECT_EQ(q.Rec.Reserved[2019], 0xA5);
    EXPECT_EQ(q.Rec.Pens[3].Reserved[100], 7);

    TChartProperties copy;
    CopyChartProperties(q, copy);
    EXPECT_EQ(Written(copy), first);
}

TEST(ChartRecord, UnreadableBlocksAnswerFalseAndKeepWhatWasRead)
{
    TChartProperties p;
    InitChartProperties(nullptr, p);
    p.Fonts[fnTitle].Name = "Courier New";
    // Differs from the default of 210, so the interval tells whether the stored record was taken.
    p.Rec.Interval = 500;
    const std::vector<uint8_t> whole = Written(p);

    // The record is taken whole or not at all: one byte short leaves 210. A cut in the fonts still
    // answers false, but the record read before it stays, giving 500.
    struct Row {
        const char* name;
        size_t keep;      // bytes of the block the stream holds
        bool recordRead;  // the record itself was taken
    } rows[] = {
        {"record cut", sizeof(TChartRecord) - 1, false},
        {"first font block cut", sizeof(TChartRecord) + 10, true},
        {"last font block cut", whole.size() - 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Stream::TMemoryStream s(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(row.keep)));
        TChartProperties q;
        InitChartProperties(nullptr, q);
        EXPECT_FALSE(ReadChartProperties(&s, q));
        EXPECT_EQ(q.Rec.Interval, row.recordRead ? 500 : 210);
        EXPECT_EQ(q.Fonts[fnTitle].Name, Canvas::TFont().Name);  // the last font was not reached
    }

    // A font block without its marks leaves that font alone; the rest is read.
    std::vector<uint8_t> marred = whole;
    // The block holds no picture, so the fonts follow the record directly and the title's place is
    // a plain multiple of the font block.
    const size_t titleBlock = sizeof(TChartRecord) + fnTitle * kFontBlock;
    std::memset(marred.data() + titleBlock, 'x', 4);
    Stream::TMemoryStream s(marred);
    TChartProperties q;
    InitChartProperties(nullptr, q);
    // Neither the default name nor the stored "Courier New", so finding it afterwards proves the
    // font was not touched.
    q.Fonts[fnTitle].Name = "Kept";
    EXPECT_TRUE(ReadChartProperties(&s, q));
    EXPECT_EQ(q.Fonts[fnTitle].Name, "Kept");
    // The marred block is still stepped over in full, which keeps the reader aligned with what
    // follows.
    EXPECT_EQ(s.Position(), s.Size());

    EXPECT_FALSE(ReadChartProperties(nullptr, q));
    EXPECT_FALSE(WriteChartProperties(nullptr, q));
}

TEST(ChartRecord, ApplyingSetsTheTimeWindowAndThePens)
{
    Chart::TChart chart;
    OTrendManager::MakeDesignChart(chart);
    TChartProperties p;
    InitChartProperties(&chart, p);
    p.Rec.Interval = 600;
    // Without the time axis the bottom axis becomes a fixed window from 0 to the interval, here 0
    // to 600, and the pens stop treating x as a date.
    p.Rec.TimeAxis = 0;
    p.Rec.Pens[2].Active = 1;
    p.Rec.Pens[2].InvertedStairs = 1;
    p.Rec.View3D = 1;
    SetText(p.Rec.TitleText, "Строка 1\r\nСтрока 2");
    ApplyChartProperties(chart, p);
    EXPECT_FALSE(chart.BottomAxis.Automatic);
    EXPECT_EQ(chart.BottomAxis.Minimum, 0);
    EXPECT_EQ(chart.BottomAxis.Maximum, 600);
    EXPECT_TRUE(chart.Series(2).Active);
    EXPECT_FALSE(chart.Series(2).XDateTime);
    EXPECT_TRUE(chart.Series(2).InvertedStairs);
    EXPECT_FALSE(chart.Series(0).Active);
    EXPECT_TRUE(chart.View3D);
    // The caption is stored as one string and split at CR LF into the chart's lines.
    EXPECT_EQ(chart.Title.Text, (std::vector<std::string>{"Строка 1", "Строка 2"}));
    EXPECT_TRUE(chart.BackImage.isNull());

    // Applied to the same chart again, so the fixed window set before has to be undone.
    p.Rec.TimeAxis = 1;
    ApplyChartProperties(chart, p);
    EXPECT_TRUE(chart.BottomAxis.Automatic);
    EXPECT_TRUE(chart.Series(2).XDateTime);
}

// A damaged record's sizes reach the chart held to what the dialog offers, and its fonts
// to the font bound, so the chart's layout sums cannot overflow and its texts stay drawable.
TEST(ChartRecord, DamagedSizesAndFontsReachTheChartBounded)
{
    Chart::TChart chart;
    OTrendManager::MakeDesignChart(chart);
    TChartProperties p;
    InitChartProperties(&chart, p);
    p.Rec.TitleFrameVisible = 1;
    p.Rec.TitleFrameWidth = 1953383782;
    p.Rec.FootFrameWidth = INT32_MAX;
    p.Rec.BevelWidth = INT32_MAX;
    p.Rec.LeftLabelsSize = INT32_MAX;
    p.Rec.BottomTitleSize = INT32_MAX;
    p.Rec.LeftAxisWidth = INT32_MIN;
    p.Rec.Pens[0].LineWidth = INT32_MAX;
    p.Rec.Pens[0].MarksArrowLength = INT32_MIN;
    SetText(p.Rec.TitleText, "Заголовок");
    SetText(p.Rec.LeftTitleCaption, "Ось");
    // The stored fonts: an axis title of 2560 points, a title of -8000 points.
    p.Fonts[fnLeftTitle].SetSize(2560);
    p.Fonts[fnTitle].SetSize(-8000);
    // The trip through the stream matters: fonts are bounded while reading, but the record's sizes
    // only when they are applied to the chart.
    Stream::TMemoryStream s(Written(p));
    TChartProperties q;
    InitChartProperties(nullptr, q);
    ASSERT_TRUE(ReadChartProperties(&s, q));
    EXPECT_EQ(q.Fonts[fnLeftTitle].Size(), Streamer::kMaxFontPoints);
    // The bound works on the magnitude and keeps the sign, so -8000 becomes the negative limit and
    // not the positive one.
    EXPECT_EQ(q.Fonts[fnTitle].Size(), -Streamer::kMaxFontPoints);
    EXPECT_EQ(q.Rec.TitleFrameWidth, 1953383782) << "the record keeps what it holds";

    ApplyChartProperties(chart, q);
    // Sizes are held between 0 and 1000: INT32_MAX becomes 1000, and INT32_MIN, used for the axis
    // width and the arrow length, becomes 0.
    EXPECT_EQ(chart.Title.Frame.Width, 1000);
    EXPECT_EQ(chart.Foot.Frame.Width, 1000);
    EXPECT_EQ(chart.BevelWidth, 1000);
    EXPECT_EQ(chart.LeftAxis.LabelsSize, 1000);
    EXPECT_EQ(chart.BottomAxis.TitleSize, 1000);
    EXPECT_EQ(chart.LeftAxis.Axis.Width, 0);
    EXPECT_EQ(chart.Series(0).LinePen.Width, 1000);
    EXPECT_EQ(chart.Series(0).Marks.ArrowLength, 0);
    // Drawing runs the layout with all the bounded sizes at once, and the picture must still come
    // out at the requested size.
    const QImage picture = chart.Picture(300, 200);
    EXPECT_EQ(picture.size(), QSize(300, 200));
}
