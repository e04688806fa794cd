// The trend chart element: point lists (thinning, one point a second, the depth window),
// history from the stored values, live points on a fake clock, scaling, axis labels, the
// pop-up menu, printing and the saved pictures.
#include <gtest/gtest.h>

#include <QImage>
#include <QToolButton>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "core/CNApi.h"
#include "core/MsgBoxes.h"
#include "platform/format/NumFmt.h"
#include "platform/time/LocalClock.h"
#include "scheme/tables/OTrendManager.h"
#include "scheme/testkit/ElementFixture.h"
#include "testing/TempDir.h"

namespace {

using namespace OTrendManager;
using FrameTest::kLevelId;
using FrameTest::kPressureId;
using FrameTest::kTempId;

const DateTime::TDateTime kStart = DateTime::EncodeDateTime(2026, 12, 17, 10, 0, 0, 0);
constexpr double kSecond = 1.0 / 86400;

CoreRecords::TVariableInfo Info(float min, float max)
{
    CoreRecords::TVariableInfo info{};
    info.Min = min;
    info.Max = max;
    return info;
}

std::vector<float> Values(const TTrendDataList& list)
{
    std::vector<float> v;
    for (const TrendPoint& p : list.Points())
        v.push_back(p.Value);
    return v;
}

class TrendElementTest : public FrameTest::TElementFixture {
protected:
    void SetUp() override
    {
        TElementFixture::SetUp();
        Now = kStart;
        LocalClock::SetHooks([this] { return Now; }, nullptr);
    }
    void TearDown() override
    {
        LocalClock::ResetHooks();
        TElementFixture::TearDown();
    }
    // A run-mode element of 400 x 250 whose pens 1, 2 and 8 watch Level, Pressure and Temp
    // (pen 2 inactive), after edit sets more of the record.
    std::unique_ptr<TTrendChartElement> Element(const std::function<void(ChartProps::TChartRecord&)>& edit = {})
    {
        Element::TElementCreateInfo design;
        design.Design = 1;
        TTrendChartElement source(nullptr, design, Canvas::Rect(10, 10, 410, 260), {10, 10}, {410, 260});
        ChartProps::TChartRecord& r = source.Properties().Rec;
        ChartProps::SetText(r.Pens[0].TagName, "Level");
        r.Pens[0].Active = 1;
        ChartProps::SetText(r.Pens[1].TagName, "Pressure");
        ChartProps::SetText(r.Pens[7].TagName, "Temp");
        r.Pens[7].Active = 1;
        ChartProps::SetText(r.Pens[6].TagName, "NoSuchTag");
        r.Pens[6].Active = 1;
        r.TimeAxis = 1;
        if (edit)
            edit(r);
        Stream::TMemoryStream s;
        EXPECT_TRUE(source.SaveToStream(&s));
        s.Seek(0, Stream::TSeekOrigin::Beginning);
        auto element = std::make_unique<TTrendChartElement>(nullptr, Element::TElementCreateInfo{});
        EXPECT_TRUE(element->LoadFromStream(&s));
        EXPECT_EQ(s.Position(), s.Size());
        return element;
    }
    static CoreRecords::TTagValueEntry Entry(int32_t id, float value) { return {id, value, 0, 0, 0}; }
    DateTime::TDateTime Now = 0;
};

}  // namespace

TEST(TrendPoints, EqualValuesKeepTheFirstAndTheNewestPoint)
{
    TTrendDataList list(1, 210, Info(0, 100));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(list.AddPoint(kStart + i * kSecond, 5));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_DOUBLE_EQ(list.Point(0).Time, kStart);
    EXPECT_DOUBLE_EQ(list.Point(1).Time, kStart + 3 * kSecond);
    EXPECT_EQ(list.Point(0).Age, 3.0f);
    EXPECT_EQ(list.Point(1).Age, 0.0f);
    // A change after the flat stretch keeps all three.
    list.AddPoint(kStart + 4 * kSecond, 6);
    EXPECT_EQ(Values(list), (std::vector<float>{5, 5, 6}));
}

TEST(TrendPoints, OnePointPerSecondAndTheLaterValueWins)
{
    TTrendDataList list(1, 210, Info(0, 100));
    list.AddPoint(kStart + 0.2 * kSecond, 1);
    list.AddPoint(kStart + 0.7 * kSecond, 2);
    EXPECT_EQ(Values(list), (std::vector<float>{2}));
    // Out of order: placed by time.
    list.AddPoint(kStart + 5 * kSecond, 4);
    list.AddPoint(kStart + 3 * kSecond, 3);
    EXPECT_EQ(Values(list), (std::vector<float>{2, 3, 4}));
    EXPECT_FALSE(list.AddPoint(-700000, 1));  // before day 1
    EXPECT_EQ(list.Count(), 3);
}

TEST(TrendPoints, TheWindowKeepsTheDepthAndThePointBeforeIt)
{
    TTrendDataList list(1, 210, Info(0, 100));
    for (int i = 0; i < 300; ++i)
        list.AddPoint(kStart + i * kSecond, static_cast<float>(i));
    // The oldest kept point is the last one at least 210 s old.
    ASSERT_EQ(list.Count(), 212);
    EXPECT_EQ(list.Point(0).Age, 211.0f);
    EXPECT_EQ(list.Point(1).Age, 210.0f);
    EXPECT_EQ(list.Points().back().Value, 299.0f);
}

TEST_F(TrendElementTest, BindsKnownTagsOfItsPensOnly)
{
    auto e = Element();
    ASSERT_NE(e->PointList(0), nullptr);
    EXPECT_EQ(e->PointList(0)->TagId, kLevelId);
    EXPECT_EQ(e->PointList(0)->Depth, 210);
    EXPECT_EQ(e->PointList(0)->Info.Max, 100.0f);
    ASSERT_NE(e->PointList(1), nullptr);  // bound though inactive
    EXPECT_NE(e->PointList(7), nullptr);
    EXPECT_EQ(e->PointList(6), nullptr);  // an unknown tag
    EXPECT_EQ(e->PointList(2), nullptr);  // no tag
    EXPECT_EQ(e->Tags().GetCount(), 3);
}

TEST_F(TrendElementTest, ShowingTheSchemeLoadsTheStoredHistory)
{
    // Stored values of the last minute, one with a stamp that is not a date.
    const DateTime::TTimeStamp base = DateTime::DateTimeToTimeStamp(kStart);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(CNSetVariableValue(kLevelId, 10.0f + i, base.Time + i * 10000, base.Date), 0);
        ASSERT_EQ(CNSetVariableValue(kTempId, -10.0f - i, base.Time + i * 10000, base.Date), 0);
    }
    auto e = Element();
    e->SetSuspended(true);
    Now = kStart + 60 * kSecond;
    e->SetSuspended(false);
    // The current value closes the history at the time the scheme shows.
    ASSERT_NE(e->PointList(0), nullptr);
    EXPECT_EQ(Values(*e->PointList(0)), (std::vector<float>{10, 11, 12, 13, 14, 14}));
    EXPECT_DOUBLE_EQ(e->PointList(0)->Point(0).Time, kStart);
    EXPECT_DOUBLE_EQ(e->PointList(0)->Points().back().Time, Now);
    // The eighth pen is served like the first; the series show the history at once.
    EXPECT_EQ(Values(*e->PointList(7)), (std::vector<float>{-10, -11, -12, -13, -14, -14}));
    EXPECT_EQ(e->Form()->Chart().Series(7).Count(), 6);
    EXPECT_DOUBLE_EQ(e->Form()->Chart().Series(7).X(0), kStart);
    // The inactive pen gets no live point.
    EXPECT_EQ(e->PointList(1)->Count(), 0);
}

TEST_F(TrendElementTest, LivePointsTakeTheirArrivalTimeAndRebuildTheSeriesOnce)
{
    auto e = Element();
    Chart::TChart& chart = e->Form()->Chart();
    for (float v : {5.0f, 5.0f, 5.0f, 5.0f}) {
        const int64_t before = chart.RepaintRequests();
        EXPECT_TRUE(e->TagValueChanged(Entry(kLevelId, v)));
        EXPECT_EQ(chart.RepaintRequests(), before + 1);  // one repaint for the whole rebuild
        Now += kSecond;
    }
    const TTrendDataList& list = *e->PointList(0);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_DOUBLE_EQ(list.Point(0).Time, kStart);
    EXPECT_DOUBLE_EQ(list.Point(1).Time, kStart + 3 * kSecond);
    ASSERT_EQ(chart.Series(0).Count(), 2);
    EXPECT_DOUBLE_EQ(chart.Series(0).X(1), kStart + 3 * kSecond);
    EXPECT_EQ(chart.Series(0).Y(1), 5);

    // An inactive pen and a tag of no pen get nothing.
    EXPECT_TRUE(e->TagValueChanged(Entry(kPressureId, 3)));
    EXPECT_EQ(e->PointList(1)->Count(), 0);
    EXPECT_EQ(chart.Series(1).Count(), 0);
    EXPECT_TRUE(e->TagValueChanged(Entry(424242, 3)));

    // The eighth pen.
    e->TagValueChanged(Entry(kTempId, -7));
    EXPECT_EQ(Values(*e->PointList(7)), (std::vector<float>{-7}));
}

TEST_F(TrendElementTest, PollingAddsAPointPerTagUnlessSuspendedOrForced)
{
    auto e = Element();
    EXPECT_TRUE(e->PollTags(false));
    EXPECT_EQ(e->PointList(0)->Count(), 1);
    EXPECT_EQ(e->PointList(7)->Count(), 1);
    Now += kSecond;
    EXPECT_TRUE(e->PollTags(true));  // read, not drawn
    EXPECT_EQ(e->PointList(0)->Count(), 1);
    e->SetSuspended(true);
    EXPECT_FALSE(e->PollTags(false));
}

TEST_F(TrendElementTest, ScalingMapsTheTagRangeOntoTheLeftAxis)
{
    auto e = Element([](ChartProps::TChartRecord& r) { r.ScaleToRange = 1; });
    // The left axis 0..100: a tag range 0..1000 puts 500 at 50.
    e->PointList(1)->Info = Info(0, 1000);
    EXPECT_DOUBLE_EQ(e->SeriesY(1, 500), 50);
    // A range of width 0 puts every value on the left axis minimum; so do reversed bounds.
    e->PointList(0)->Info = Info(3, 3);
    EXPECT_DOUBLE_EQ(e->SeriesY(0, 500), 0);
    EXPECT_DOUBLE_EQ(e->SeriesY(0, -5), 0);
    e->PointList(0)->Info = Info(10, 0);
    EXPECT_DOUBLE_EQ(e->SeriesY(0, 7), 0);
    auto shifted = Element([](ChartProps::TChartRecord& r) {
        r.ScaleToRange = 1;
        r.LeftMinimum = 20;
        r.LeftMaximum = 120;
    });
    shifted->PointList(0)->Info = Info(3, 3);
    EXPECT_DOUBLE_EQ(shifted->SeriesY(0, 500), 20);
    shifted->PointList(1)->Info = Info(0, 1000);
    EXPECT_DOUBLE_EQ(shifted->SeriesY(1, 500), 70);
    auto plain = Element();
    EXPECT_DOUBLE_EQ(plain->SeriesY(1, 500), 500);
}

TEST_F(TrendElementTest, WithoutTheTimeAxisXIsTheAgeDownToZero)
{
    auto e = Element([](ChartProps::TChartRecord& r) { r.TimeAxis = 0; });
    for (float v : {1.0f, 2.0f, 3.0f}) {
        e->TagValueChanged(Entry(kLevelId, v));
        Now += 2 * kSecond;
    }
    const Chart::TLineSeries& s = e->Form()->Chart().Series(0);
    ASSERT_EQ(s.Count(), 3);
    EXPECT_EQ(s.X(0), 4);
    EXPECT_EQ(s.X(1), 2);
    EXPECT_EQ(s.X(2), 0);
    EXPECT_FALSE(e->Form()->Chart().BottomAxis.Automatic);
    EXPECT_EQ(e->Form()->Chart().BottomAxis.Maximum, 210);
}

// With the time axis the chart shows the depth before the newest point: a flat pen keeps
// its point from long ago (the start of its line), which must not widen the window.
TEST_F(TrendElementTest, TheTimeAxisShowsTheDepthBeforeTheNewestPoint)
{
    auto e = Element();
    e->TagValueChanged(Entry(kTempId, -7));
    Now += 500 * kSecond;
    e->TagValueChanged(Entry(kTempId, -7));
    e->TagValueChanged(Entry(kLevelId, 5));
    ASSERT_EQ(e->PointList(7)->Count(), 2) << "the flat pen keeps its first point";
    const Chart::TChartAxis& axis = e->Form()->Chart().BottomAxis;
    EXPECT_FALSE(axis.Automatic);
    EXPECT_NEAR(axis.Minimum, Now - 210 * kSecond, 1e-9);
    EXPECT_NEAR(axis.Maximum, Now, 1e-9);
    // An inactive pen's newer point does not move the window.
    Now += 60 * kSecond;
    e->PointList(1)->AddPoint(Now, 1);
    e->RebuildSeries(1);
    EXPECT_NEAR(axis.Maximum, Now - 60 * kSecond, 1e-9);
}

TEST_F(TrendElementTest, AxisLabelsAreDividedAndLoseTheirDate)
{
    auto e = Element([](ChartProps::TChartRecord& r) { r.LeftDivider = 10; });
    TTrendChartForm& form = *e->Form();
    const Chart::TChart& c = form.Chart();
    struct Row {
        const char* name;
        const Chart::TChartAxis& axis;
        std::string in;
        std::string out;
    } rows[] = {
        {"divided", c.LeftAxis, "250", "25"},
        {"digits only", c.LeftAxis, "1 005", NumFmt::FloatToStrF(100.5, NumFmt::TFloatFormat::General, 8, 0)},
        {"no digits", c.LeftAxis, "abc", "abc"},
        {"time stays", c.BottomAxis, "17.12.26  10.00.00", " 10.00.00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string text = row.in;
        form.GeneralChartGetAxisLabel(row.axis, text);
        EXPECT_EQ(text, row.out);
    }
    form.Properties().Rec.SingleLineLabels = 1;
    std::string text = "17.12.26  10.00.00";
    form.GeneralChartGetAxisLabel(c.BottomAxis, text);
    EXPECT_EQ(text, "17.12.26  10.00.00");
}

TEST_F(TrendElementTest, PopupMenuShowsTheStateOfPanelAnd3D)
{
    auto e = Element([](ChartProps::TChartRecord& r) {
        r.ControlPanelShown = 1;
        r.PanelSwitchable = 0;
    });
    TTrendChartForm& form = *e->Form();
    EXPECT_EQ(form.ControlPanelMenuItem()->text().toStdString(), "Показать панель управления");
    EXPECT_EQ(form.D3MenuItem()->text().toStdString(), "3D представление");
    EXPECT_EQ(form.PrintMenuItem()->text().toStdString(), "Печать");
    EXPECT_EQ(form.SaveAsMenuItem()->text().toStdString(), "Сохранить как...");
    ASSERT_TRUE(form.PreparePopup());
    EXPECT_TRUE(form.ControlPanelMenuItem()->isChecked());
    EXPECT_FALSE(form.ControlPanelMenuItem()->isEnabled());
    EXPECT_FALSE(form.D3MenuItem()->isChecked());

    form.D3MenuItem()->trigger();  // toggles the "3D" button and the chart
    EXPECT_TRUE(form.View3DButton()->isChecked());
    EXPECT_TRUE(form.Chart().View3D);
    form.PreparePopup();
    EXPECT_TRUE(form.D3MenuItem()->isChecked());

    form.ControlPanelMenuItem()->trigger();  // disabled: nothing happens
    EXPECT_FALSE(form.ToolsPanel()->isHidden());
    form.Properties().Rec.PanelSwitchable = 1;
    form.PreparePopup();
    form.ControlPanelMenuItem()->trigger();
    EXPECT_TRUE(form.ToolsPanel()->isHidden());
    form.ShowMarksButton()->click();
    EXPECT_TRUE(form.Chart().Series(4).Marks.Visible);

    auto closed = Element([](ChartProps::TChartRecord& r) { r.PopupAllowed = 0; });
    EXPECT_FALSE(closed->Form()->PreparePopup());
}

TEST_F(TrendElementTest, SaveAsWritesTheFormatOfTheFilter)
{
    TempDir::TTempDir dir;
    auto e = Element();
    e->Form()->resize(300, 200);
    e->TagValueChanged(Entry(kLevelId, 40));
    ASSERT_TRUE(e->Form()->SaveChartAs(dir.Path("trend.txt"), 1));
    EXPECT_TRUE(std::filesystem::exists(dir.Path("trend.bmp")));
    ASSERT_TRUE(e->Form()->SaveChartAs(dir.Path("trend"), 2));
    ASSERT_TRUE(e->Form()->SaveChartAs(dir.Path("trend.bmp"), 3));
    for (const char* name : {"trend.wmf", "trend.emf"}) {
        std::ifstream in(dir.Path(name), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_FALSE(ChartDraw::ReadMetafileRecords(bytes).empty()) << name;
    }
    EXPECT_FALSE(e->Form()->SaveChartAs(dir.Path("trend"), 4));
}

TEST_F(TrendElementTest, PrintButtonAndMenuItemPrintTheChart)
{
    auto e = Element();
    TTrendChartForm& form = *e->Form();
    form.resize(300, 200);
    e->TagValueChanged(Entry(kLevelId, 40));
    const std::pair<const char*, std::function<void()>> routes[] = {
        {"print button", [&form] { form.PrintButton()->click(); }},
        {"\"Печать\"", [&form] { form.PrintMenuItem()->trigger(); }},
    };
    for (const auto& [route, print] : routes) {
        SCOPED_TRACE(route);
        MsgBoxes::ClearLog();
        auto page = std::make_shared<QImage>(600, 400, QImage::Format_RGB32);
        page->fill(Qt::white);
        form.PrintTarget = [page] { return page; };
        print();
        EXPECT_EQ(*page, form.Chart().Picture(600, 400));
        EXPECT_TRUE(MsgBoxes::Log().empty());

        form.PrintTarget = [] { return std::shared_ptr<QPaintDevice>(); };
        print();
        const std::vector<MsgBoxes::TShownBox> log = MsgBoxes::Log();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].Kind, MsgBoxes::TKind::Error);
        EXPECT_EQ(log[0].Text, "Принтер по умолчанию недоступен.");
    }
}

TEST_F(TrendElementTest, AChartBlockThatCannotBeReadKeepsTheDesignValues)
{
    Element::TElementCreateInfo design;
    design.Design = 1;
    TTrendChartElement source(nullptr, design, Canvas::Rect(0, 0, 200, 100), {0, 0}, {200, 100});
    ChartProps::SetText(source.Properties().Rec.TitleText, "Другой");
    ChartProps::SetText(source.Properties().Rec.Pens[0].TagName, "Level");
    Stream::TMemoryStream whole;
    ASSERT_TRUE(source.SaveToStream(&whole));
    std::vector<uint8_t> bytes(static_cast<size_t>(whole.Size()));
    whole.Seek(0, Stream::TSeekOrigin::Beginning);
    whole.ReadBuffer(bytes.data(), bytes.size());
    bytes.resize(bytes.size() - 100);  // into the last font block
    Stream::TMemoryStream cut(bytes);
    TTrendChartElement loaded(nullptr, Element::TElementCreateInfo{});
    EXPECT_FALSE(loaded.LoadFromStream(&cut));
    EXPECT_EQ(loaded.Form()->Chart().Title.Text, (std::vector<std::string>{"Заголовок"}));
    // The pens are bound from what the record holds.
    EXPECT_NE(loaded.PointList(0), nullptr);
}

TEST_F(TrendElementTest, DesignModeDrawsASnapshotOfThePreview)
{
    Element::TElementCreateInfo design;
    design.Design = 1;
    TTrendChartElement e(nullptr, design, Canvas::Rect(20, 30, 220, 130), {20, 30}, {220, 130});
    e.Recalculate();
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(0x123456);
    Canvas::TCanvas canvas(&image);
    e.Draw(canvas, false);
    EXPECT_EQ(e.Snapshot().Width(), 200);
    EXPECT_EQ(e.Snapshot().Height(), 100);
    EXPECT_NE(image.pixel(25, 35) & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(image.pixel(19, 35) & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(image.pixel(221, 35) & 0xFFFFFF, 0x123456u);
    // The preview fills every series across the window: 0 to 210 s in steps of 10, each
    // value a whole number below the left axis's span (0..100).
    for (int i = 0; i < 8; ++i) {
        const Chart::TLineSeries& s = e.Form()->Chart().Series(i);
        ASSERT_EQ(s.Count(), 22);
        for (int32_t k = 0; k < s.Count(); ++k) {
            EXPECT_GE(s.Y(k), 0);
            EXPECT_LT(s.Y(k), 100);
            EXPECT_EQ(s.Y(k), std::floor(s.Y(k)));
        }
    }
    // The generator is seeded for each preview: another element shows other values.
    TTrendChartElement other(nullptr, design, Canvas::Rect(20, 30, 220, 130), {20, 30}, {220, 130});
    bool differs = false;
    for (int i = 0; i < 8; ++i)
        for (int32_t k = 0; k < 22; ++k)
            differs = differs || other.Form()->Chart().Series(i).Y(k) != e.Form()->Chart().Series(i).Y(k);
    EXPECT_TRUE(differs);
}

TEST_F(TrendElementTest, ARecordWithImpossibleNumbersStillLoadsAndDraws)
{
    Element::TElementCreateInfo design;
    design.Design = 1;
    TTrendChartElement source(nullptr, design, Canvas::Rect(0, 0, 200, 100), {0, 0}, {200, 100});
    ChartProps::TChartRecord& r = source.Properties().Rec;
    r.LeftMaximum = std::numeric_limits<float>::quiet_NaN();
    r.LeftMinimum = -std::numeric_limits<float>::infinity();
    r.Interval = -5;
    r.Chart3DPercent = 1000000;
    r.View3D = 1;
    Stream::TMemoryStream s;
    ASSERT_TRUE(source.SaveToStream(&s));
    for (bool designMode : {true, false}) {
        SCOPED_TRACE(designMode ? "design" : "run");
        s.Seek(0, Stream::TSeekOrigin::Beginning);
        Element::TElementCreateInfo info;
        info.Design = designMode ? 1 : 0;
        TTrendChartElement loaded(nullptr, info);
        ASSERT_TRUE(loaded.LoadFromStream(&s));
        loaded.TagValueChanged(Entry(kLevelId, 5));
        EXPECT_FALSE(loaded.Form()->Chart().Picture(200, 100).isNull());
    }
}
