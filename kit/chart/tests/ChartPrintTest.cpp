// Printing a chart: where the picture goes on the page, that the chart's own picture
// reaches the page, and the error box when there is nowhere to print.
#include <gtest/gtest.h>

#include <QImage>
#include <QPdfWriter>

#include "core/MsgBoxes.h"
#include "kit/chart/ChartPrint.h"
#include "testing/TempDir.h"

namespace {

void ThreeSteps(Chart::TChart& c)
{
    c.Title.Text = {"Печать"};
    c.LeftAxis.SetMinMax(0, 100);
    Chart::TLineSeries& s = c.AddSeries();
    s.SeriesColor = Canvas::clRed;
    s.Stairs = true;
    s.AddXY(0, 20);
    s.AddXY(10, 80);
    s.AddXY(20, 50);
}

TEST(ChartPrint, TheChartKeepsItsShapeAsLargeAsThePageAllows)
{
    struct TCase {
        QSize Shape, Page;
        QRect Place;
    } cases[] = {
        {{400, 200}, {800, 600}, {0, 100, 800, 400}},  // wide chart, centred top to bottom
        {{200, 400}, {800, 600}, {250, 0, 300, 600}},  // tall chart, centred left to right
        {{300, 150}, {1200, 600}, {0, 0, 1200, 600}},  // same proportions: the whole page
        {{0, 0}, {640, 480}, {0, 0, 640, 480}},        // a chart never shown: the whole page
        {{1, 1000}, {800, 600}, {399, 0, 1, 600}},     // never narrower than a pixel
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ChartPrint::FitOnPage(c.Shape, c.Page), c.Place) << c.Shape.width() << "x" << c.Shape.height();
}

TEST(ChartPrint, TheChartsPictureReachesThePage)
{
    MsgBoxes::ClearLog();
    Chart::TChart chart;
    ThreeSteps(chart);
    auto page = std::make_shared<QImage>(800, 600, QImage::Format_RGB32);
    page->fill(Qt::white);
    ASSERT_TRUE(ChartPrint::PrintChart(chart, QSize(400, 200), [page] { return page; }));
    EXPECT_TRUE(MsgBoxes::Log().empty());

    // The chart drew itself anew at the size of its place, not a stretched screen picture.
    const QImage expected = chart.Picture(800, 400);
    EXPECT_EQ(page->copy(0, 100, 800, 400), expected);
    for (const QPoint p : {QPoint(0, 0), QPoint(799, 99), QPoint(0, 500), QPoint(799, 599)})
        EXPECT_EQ(page->pixel(p), qRgb(255, 255, 255)) << "outside the chart's place";
}

TEST(ChartPrint, APdfPageCarriesTheChartAsAnImage)
{
    TempDir::TTempDir dir;
    Chart::TChart chart;
    ThreeSteps(chart);
    const QString file = QString::fromStdString(dir.Path("chart.pdf"));
    ASSERT_TRUE(ChartPrint::PrintChart(chart, QSize(600, 300), [&file] { return std::make_shared<QPdfWriter>(file); }));
    const std::string pdf = dir.Read("chart.pdf");
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.find("/Subtype /Image"), std::string::npos);
    EXPECT_NE(pdf.find("%%EOF"), std::string::npos) << "the page was finished";
    // The writer counts 1200 dots an inch; the chart still draws at the screen's density
    // (an A4 page is about 794 screen pixels wide) and the page scales it.
    const size_t width = pdf.find("/Width ");
    ASSERT_NE(width, std::string::npos);
    EXPECT_LE(std::stoi(pdf.substr(width + 7)), 800);
}

TEST(ChartPrint, NowhereToPrintSaysSoInAnErrorBox)
{
    const std::pair<const char*, ChartPrint::TPrintTarget> cases[] = {
        {"no default printer", [] { return std::shared_ptr<QPaintDevice>(); }},
        {"a page that cannot be painted", [] { return std::make_shared<QImage>(); }},
    };
    for (const auto& [what, target] : cases) {
        MsgBoxes::ClearLog();
        Chart::TChart chart;
        ThreeSteps(chart);
        EXPECT_FALSE(ChartPrint::PrintChart(chart, QSize(400, 200), target)) << what;
        const std::vector<MsgBoxes::TShownBox> log = MsgBoxes::Log();
        ASSERT_EQ(log.size(), 1u) << what;
        EXPECT_EQ(log[0].Kind, MsgBoxes::TKind::Error);
        EXPECT_EQ(log[0].Caption, "Ошибка");
        EXPECT_EQ(log[0].Text, "Принтер по умолчанию недоступен.");
    }
}

}  // namespace
