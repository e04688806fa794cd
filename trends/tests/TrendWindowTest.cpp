// The archive trend window, its settings dialog and the interval dialog on the offscreen
// platform, against a small project whose archive the test fills.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <QtTest/QTest>

#include <filesystem>
#include <fstream>

#include "core/CNApi.h"
#include "core/HostUi.h"
#include "core/MsgBoxes.h"
#include "core/VLApi.h"
#include "platform/data/IniText.h"
#include "platform/time/LocalClock.h"
#include "testing/ScriptedUi.h"
#include "testing/TempProject.h"
#include "trends/archive/ArcViewSetup.h"
#include "trends/archive/GraphViewSetup.h"
#include "trends/archive/GraphViewWindow.h"
#include "trends/archive/LibIntervalDialog.h"

namespace {

using GraphViewWindow::TTrendViewForm;

// The tests lean on these rows. Write takes the zero-based index (Level is 0), while the window
// reports the id in the first column (Level is 1). Flat has equal limits, 5 and 5, so there is no
// span to normalise by, and Pump's -100..1500 is the widest range.
const char* const kTags =
    "id;name;group;type;description;min;max;archive\n"
    "1;Level;Tank;analog;Уровень;0;200;1\n"
    "2;Pump;Pump;analog;Насос;-100;1500;1\n"
    "3;Flat;Tank;analog;Без диапазона;5;5;1\n";

// TDateTime counts in days, so one second is 1/86400 and 60 * kSecond is a minute.
constexpr double kSecond = 1.0 / 86400;

class TTrendWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Loaded two days ago: the tags' starting values, which the archive records at the
        // load, lie before every range asked here.
        const DateTime::TDateTime loaded = DateTime::Now() - 2;
        // The clock stands still at this moment only while the project loads. The hooks have to be
        // reset before the start time below is read, or the samples would land two days back as
        // well.
        LocalClock::SetHooks([loaded] { return loaded; }, nullptr);
        Project.Load(kTags, "[Project]\nName=Trend\n[Archive]\nEnabled=1\n");
        LocalClock::ResetHooks();
        // Values of the last minute: Level 10, 20, 30; Pump 500; Flat 7.
        const DateTime::TDateTime start = DateTime::Now() - 60 * kSecond;
        // Level gets 10, 20 and 30 at 60, 50 and 40 seconds before now. Pump and Flat follow at 55
        // and 54 seconds before now, so each tag has samples of its own inside the last minute.
        for (int i = 0; i < 3; ++i)
            Write(0, 10.f * (i + 1), start + i * 10 * kSecond);
        Write(1, 500, start + 5 * kSecond);
        Write(2, 7, start + 6 * kSecond);
    }
    // Puts one value into the archive path by tag index, with the time split into the separate day
    // and time parts the call takes. An ASSERT here leaves only this function: a refused write
    // marks the test failed, but the caller runs on.
    static void Write(size_t index, float v, DateTime::TDateTime t)
    {
        const DateTime::TTimeStamp s = DateTime::DateTimeToTimeStamp(t);
        ASSERT_TRUE(CNApi::SetByIndex(index, v, s.Time, s.Date));
    }
    // Builds the settings text a window or dialog is opened with. The common part must end with
    // its own line break, since the [Tags] heading is joined straight on. With "Range=0\r\n" and
    // {"Level", "Pump"} the result holds Range=0 under [Common], then Tag1=Level and Tag2=Pump
    // under [Tags].
    static std::string Text(const std::string& common, std::initializer_list<const char*> tags)
    {
        std::string text = "[Common]\r\n" + common + "[Tags]\r\n";
        int i = 1;
        for (const char* t : tags)
            text += "Tag" + std::to_string(i++) + "=" + t + "\r\n";
        return text;
    }

    // googletest makes a new fixture object for each test, so no test sees the archive values or
    // files of another.
    TempProject::TTempProject Project;
};

TEST_F(TTrendWindow, RowsCountsAndSeriesAfterARequest)
{
    TTrendViewForm window(nullptr, Text("Range=0\r\n", {"Level", "Nowhere", "Pump", "Level"}));
    QTreeWidget* list = window.TagList();
    ASSERT_EQ(list->topLevelItemCount(), 4);
    EXPECT_EQ(list->topLevelItem(1)->text(2), "Не верное значение тега");
    EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Unchecked);
    // Four rows give three ids: the unknown name keeps its row in the list but is left out of the
    // request. The axis below spans the known tags together, from the lower of 0 and -100 to the
    // higher of 200 and 1500.
    EXPECT_EQ(window.Holder().Ids, (std::vector<int32_t>{1, 2, 1}));
    EXPECT_EQ(window.AxisMinimum(), -100);
    EXPECT_EQ(window.AxisMaximum(), 1500);

    ASSERT_TRUE(window.Request());
    // The same tag twice: its values go to the later row only.
    EXPECT_EQ(list->topLevelItem(0)->text(3), "0");
    EXPECT_EQ(list->topLevelItem(2)->text(3), "1");
    EXPECT_EQ(list->topLevelItem(3)->text(3), "3");
    EXPECT_EQ(window.Strip()->text(), "Завершение связи с сервером данных");
    EXPECT_FALSE(window.NoDataPanel()->isVisibleTo(&window));

    // The line runs on flat to the range end: one more point than values.
    const Chart::TLineSeries& level = window.ChartControl().Chart().Series(3);
    ASSERT_EQ(level.Count(), 4);
    EXPECT_EQ(level.Y(3), 30);
    EXPECT_DOUBLE_EQ(level.X(3), window.RangeEnd());
    EXPECT_TRUE(level.Stairs);
    EXPECT_EQ(window.ChartControl().Chart().Series(0).Count(), 0);
}

TEST_F(TTrendWindow, NormalisedValuesAndAnEmptyRange)
{
    TTrendViewForm window(nullptr, Text("Normalization Y=1\r\n", {"Level", "Flat"}));
    ASSERT_TRUE(window.Request());
    const Chart::TLineSeries& level = window.ChartControl().Chart().Series(0);
    ASSERT_GE(level.Count(), 3);
    // Normalising maps the tag's limits to 0..100: (10 - 0) / (200 - 0) * 100 = 5. Flat's limits
    // are equal, which would mean dividing by zero, so its 7 is drawn unchanged.
    EXPECT_DOUBLE_EQ(level.Y(0), 5) << "10 of 0..200 in per cent";
    EXPECT_DOUBLE_EQ(window.ChartControl().Chart().Series(1).Y(0), 7) << "no span: raw values";

    // Nothing archived in the range: the chart hides and the text shows.
    window.SetRange(DateTime::Now() - 30, DateTime::Now() - 29);
    // This range ends 29 days ago, well before the load two days ago, so not even the starting
    // values fall into it. Request still returns true: an empty answer is a success, unlike the
    // failed request tested further down.
    ASSERT_TRUE(window.Request());
    EXPECT_TRUE(window.NoDataPanel()->isVisibleTo(&window));
    EXPECT_FALSE(window.ChartControl().isVisibleTo(&window));

    // With no known tag there is no id to ask for, and the outcome is the same as for an empty
    // range: success and the no-data text.
    TTrendViewForm none(nullptr, Text("", {"Nowhere"}));
    ASSERT_TRUE(none.Request());
    EXPECT_TRUE(none.NoDataPanel()->isVisibleTo(&none));
}

TEST_F(TTrendWindow, PresetsAndBackwardRanges)
{
    TTrendViewForm days(nullptr, Text("Range=2\r\n", {"Level"}));
    EXPECT_EQ(days.UnitLabel()->text(), "дни");
    EXPECT_EQ(days.PresetButton(2)->text(), "31");
    days.PresetButton(2)->click();
    // The length must be 31 days almost exactly, since both ends come from one preset. The end is
    // compared with a later reading of the clock, so it gets five seconds of slack.
    EXPECT_NEAR(days.RangeEnd() - days.RangeStart(), 31, 1e-9);
    EXPECT_NEAR(days.RangeEnd(), DateTime::Now(), 5 * kSecond);
    EXPECT_TRUE(days.Strip()->text().startsWith("Диапазон выборки "));

    // A Range number of 7 is accepted and gives the hour presets, with 24 on the third button.
    TTrendViewForm other(nullptr, Text("Range=7\r\n", {"Level"}));
    EXPECT_EQ(other.UnitLabel()->text(), "часа");
    EXPECT_EQ(other.PresetButton(2)->text(), "24");

    // A backward range is taken as it stands; the archive has nothing in it.
    days.SetRange(DateTime::Now(), DateTime::Now() - 1);
    // The ends are not swapped: the start stays a day after the end. The request then succeeds
    // with a count of 0 and the no-data text.
    EXPECT_GT(days.RangeStart(), days.RangeEnd());
    ASSERT_TRUE(days.Request());
    EXPECT_EQ(days.TagList()->topLevelItem(0)->text(3), "0");
    EXPECT_TRUE(days.NoDataPanel()->isVisibleTo(&days));
}

TEST_F(TTrendWindow, ARequestDuringARequestIsRefused)
{
    TTrendViewForm window(nullptr, Text("", {"Level"}));
    // Starts as true so that the check below also fails if the timer's function never runs.
    bool inner = true;
    // A zero timer fires at the next turn of the event loop. Request handles events while it
    // waits, so this function runs inside the outer call, where RequestRunning is true and a
    // second Request has to return false. The count of 3 at the end shows that the outer request
    // was not disturbed.
    QTimer::singleShot(0, &window, [&] {
        EXPECT_TRUE(window.RequestRunning());
        inner = window.Request();
    });
    ASSERT_TRUE(window.Request());
    EXPECT_FALSE(inner);
    EXPECT_EQ(window.TagList()->topLevelItem(0)->text(3), "3");
}

// The window never shows an empty chart as if it were the answer: until its first request
// ends, and while any request runs, a loading text stands in the chart's place.
TEST_F(TTrendWindow, ALoadingTextStandsInTheChartsPlaceUntilTheDataArrive)
{
    TTrendViewForm window(nullptr, Text("", {"Level"}));
    // Names every panel on view, so one comparison checks both that the right one shows and that
    // the other two do not. isVisibleTo asks whether a child would show if the window did; plain
    // isVisible would be false throughout, as this window is never shown.
    auto shown = [&window] {
        std::string s;
        s += window.LoadingPanel()->isVisibleTo(&window) ? "loading " : "";
        s += window.ChartControl().isVisibleTo(&window) ? "chart " : "";
        s += window.NoDataPanel()->isVisibleTo(&window) ? "no-data " : "";
        return s;
    };
    EXPECT_EQ(shown(), "loading ");
    EXPECT_EQ(window.LoadingPanel()->text(), "Загрузка данных…");
    // The first round starts from the loading text, the second from a finished chart, which must
    // give way to the loading text again while values arrive. The timer samples the state in the
    // middle of the request; had it not fired, the sample would be empty and the check would fail.
    for (const char* round : {"first request", "again over a chart"}) {
        SCOPED_TRACE(round);
        std::string during;
        QTimer::singleShot(0, &window, [&] { during = shown(); });
        ASSERT_TRUE(window.Request());
        EXPECT_EQ(during, "loading ") << "while the values arrive";
        EXPECT_EQ(shown(), "chart ");
    }
}

// A request that fails leaves the chart as it was and says nothing: a failed first request
// shows the empty chart, neither the no-data text nor the loading text.
TEST_F(TTrendWindow, AFailedRequestLeavesTheChartAsItWas)
{
    // Stands in for an archive that refuses. Request reaches the archive through this virtual
    // method; while Fail is set the base method is not called at all, so no value arrives.
    class TFailing : public TTrendViewForm {
    public:
        using TTrendViewForm::TTrendViewForm;
        bool Fail = true;

    protected:
        bool ArchiveRequest(const DBDateUtils::TIdArray& ids) override
        {
            return !Fail && TTrendViewForm::ArchiveRequest(ids);
        }
    };
    TFailing window(nullptr, Text("", {"Level"}));
    const QString strip = window.Strip()->text();
    EXPECT_FALSE(window.Request());
    EXPECT_TRUE(window.ChartControl().isVisibleTo(&window));
    EXPECT_EQ(window.ChartControl().Chart().Series(0).Count(), 0);
    EXPECT_FALSE(window.NoDataPanel()->isVisibleTo(&window));
    EXPECT_FALSE(window.LoadingPanel()->isVisibleTo(&window));
    EXPECT_EQ(window.Strip()->text(), strip) << "no message";
    // A good request in between fills the chart, so the second failure starts from a window with
    // data, not from the untouched one of the first.
    window.Fail = false;
    ASSERT_TRUE(window.Request());
    window.Fail = true;
    EXPECT_FALSE(window.Request());
    EXPECT_TRUE(window.ChartControl().isVisibleTo(&window)) << "the chart stays as it was";
    EXPECT_FALSE(window.LoadingPanel()->isVisibleTo(&window));
}

TEST_F(TTrendWindow, PagingAndZoom)
{
    // A hundred values 0.1 seconds apart, starting 30 seconds ago and thus after the three from
    // SetUp, the last of which is 40 seconds old. Level then has 3 + 100 values and the point
    // carried to the range end: 104.
    for (int i = 0; i < 100; ++i)
        Write(0, float(40 + i), DateTime::Now() - 30 * kSecond + i * 0.1 * kSecond);
    TTrendViewForm window(nullptr, Text("", {"Level"}));
    ASSERT_TRUE(window.Request());
    EXPECT_FALSE(window.PageButton(0)->isEnabled()) << "scaled to the page: one page";
    // "S" released: 40 points a page (not the spin edit's 30), the first page shown.
    window.ScaleButton()->click();
    const Chart::TChart& chart = window.ChartControl().Chart();
    const Chart::TLineSeries& level = chart.Series(0);
    ASSERT_EQ(level.Count(), 104);
    EXPECT_EQ(window.PointsPerPage()->value(), 30);
    EXPECT_FALSE(chart.BottomAxis.Automatic);
    // A page of 40 points runs from point 0 to point 39, as both ends count; with 50 points it
    // ends at point 49.
    EXPECT_DOUBLE_EQ(chart.BottomAxis.Minimum, level.X(0));
    EXPECT_DOUBLE_EQ(chart.BottomAxis.Maximum, level.X(39));
    window.PointsPerPage()->setValue(50);
    EXPECT_DOUBLE_EQ(chart.BottomAxis.Maximum, level.X(49));
    window.PointsPerPage()->setValue(40);
    // On the first page the backward button is off and the forward one on. Button 3 jumps to the
    // last page, where the states are reversed.
    EXPECT_FALSE(window.PageButton(1)->isEnabled());
    EXPECT_TRUE(window.PageButton(2)->isEnabled());
    window.PageButton(3)->click();
    EXPECT_TRUE(window.PageButton(0)->isEnabled());
    EXPECT_FALSE(window.PageButton(3)->isEnabled());

    // Each zoom can be taken back, and the button follows: one zoom enables it, and undoing that
    // single step disables it again.
    window.ZoomBy(1.2);
    EXPECT_TRUE(window.UndoZoomButton()->isEnabled());
    window.UndoZoomButton()->click();
    EXPECT_FALSE(window.UndoZoomButton()->isEnabled());
}

TEST_F(TTrendWindow, SeriesColoursAndTheColourColumn)
{
    TTrendViewForm window(nullptr, Text("", {"Level", "Pump"}));
    const Chart::TChart& chart = window.ChartControl().Chart();
    // Red, green, yellow, blue, purple, $808040, olive, lime as the platform's colour values.
    const Canvas::TColor expected[] = {255, 32768, 65535, 16711680, 8388736, 8421440, 32896, 65280};
    ASSERT_EQ(chart.SeriesCount(), 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(chart.Series(i).SeriesColor, expected[i]);
        EXPECT_EQ(window.ColourPicker()->itemData(i).toInt(), expected[i]);
    }
    EXPECT_EQ(window.ColourPicker()->count(), 8);

    window.resize(900, 640);
    window.show();
    QTreeWidget* list = window.TagList();
    // Reads the colour really painted, not the one stored: it grabs the list's viewport and takes
    // the pixel in the middle of column 4 in the given row. The header and the item rectangle both
    // answer in viewport coordinates, which match the grabbed picture. The window must be shown
    // and sized first so that the columns are laid out.
    auto cellColour = [list](int row) {
        const QImage picture = list->viewport()->grab().toImage();
        const QRect cell = list->visualItemRect(list->topLevelItem(row));
        const int x = list->header()->sectionViewportPosition(4) + list->header()->sectionSize(4) / 2;
        return picture.pixelColor(x, cell.center().y());
    };
    EXPECT_EQ(cellColour(0), QColor(255, 0, 0));
    EXPECT_EQ(cellColour(1), QColor(0, 128, 0));

    // A new colour for Pump's series shows in its row at once.
    list->setCurrentItem(list->topLevelItem(1));
    window.ColourPicker()->setCurrentIndex(7);
    // Setting the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so the test emits it. The colour goes to the series of the current row, hence the
    // selection of Pump's row before.
    emit window.ColourPicker()->activated(7);
    EXPECT_EQ(chart.Series(1).SeriesColor, Canvas::clLime);
    EXPECT_EQ(cellColour(1), QColor(0, 255, 0));
    EXPECT_EQ(cellColour(0), QColor(255, 0, 0));
}

TEST_F(TTrendWindow, ZoomDrawnWithTheMouse)
{
    TTrendViewForm window(nullptr, Text("", {"Level"}));
    window.resize(900, 600);
    window.show();
    ASSERT_TRUE(window.Request());
    Chart::TChartControl& control = window.ChartControl();
    Chart::TChart& chart = control.Chart();
    control.Picture();
    // Copies, not references: the zoom changes the chart's own axes, while these keep the old
    // ranges and pixel positions to measure the result against and to compare with after the undo.
    const Chart::TChartAxis bottom = chart.BottomAxis, left = chart.LeftAxis;
    ASSERT_FALSE(left.Automatic);
    const QPoint from(control.width() / 3, control.height() / 4), to(control.width() / 2, control.height() / 2);

    // Drawn towards the upper left, or a mere click: no zoom.
    QTest::mousePress(&control, Qt::LeftButton, {}, to);
    QTest::mouseMove(&control, from);
    QTest::mouseRelease(&control, Qt::LeftButton, {}, from);
    QTest::mouseClick(&control, Qt::LeftButton, {}, from);
    EXPECT_FALSE(window.UndoZoomButton()->isEnabled());
    EXPECT_TRUE(chart.BottomAxis.Automatic);

    QTest::mousePress(&control, Qt::LeftButton, {}, from);
    QTest::mouseMove(&control, to);
    QTest::mouseRelease(&control, Qt::LeftButton, {}, to);
    EXPECT_TRUE(window.UndoZoomButton()->isEnabled()) << "a zoom drawn with the mouse enables undo";
    ASSERT_FALSE(chart.BottomAxis.Automatic);
    // The rectangle's edges, read on the drawing before the zoom, are the new ranges.
    EXPECT_NEAR(bottom.CalcPosValue(chart.BottomAxis.Minimum), from.x(), 1);
    EXPECT_NEAR(bottom.CalcPosValue(chart.BottomAxis.Maximum), to.x(), 1);
    // Pixel rows grow downwards while values grow upwards, so the rectangle's upper edge is the
    // new maximum and its lower edge the new minimum. One pixel is allowed for rounding.
    EXPECT_NEAR(left.CalcPosValue(chart.LeftAxis.Maximum), from.y(), 1);
    EXPECT_NEAR(left.CalcPosValue(chart.LeftAxis.Minimum), to.y(), 1);

    // Undo gives the value axis its fixed range back.
    window.UndoZoomButton()->click();
    EXPECT_FALSE(window.UndoZoomButton()->isEnabled());
    // The two axes go back to different states: the time axis to automatic scaling, the value axis
    // to the fixed limits it had before the zoom.
    EXPECT_TRUE(chart.BottomAxis.Automatic);
    EXPECT_FALSE(chart.LeftAxis.Automatic);
    EXPECT_EQ(chart.LeftAxis.Minimum, left.Minimum);
    EXPECT_EQ(chart.LeftAxis.Maximum, left.Maximum);
}

TEST_F(TTrendWindow, SavedTextHoldsTheCheckedRowsAndTheCarriedLine)
{
    TTrendViewForm window(nullptr, Text("", {"Level", "Pump"}));
    ASSERT_TRUE(window.Request());
    window.TagList()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    const std::string file = Project.Root + "/trend.txt";
    ASSERT_TRUE(window.SaveToFile(file));
    std::ifstream in(file);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. Pump's row is unchecked, so a line of its value would begin otherwise and fail
        // here.
        EXPECT_EQ(line.rfind("1\t", 0), 0u) << line;
        ++lines;
    }
    EXPECT_EQ(lines, 4) << "three values and the line carried to the range end";
    // A folder that does not exist makes the save return false. For the picture name after it only
    // the result is checked, not the contents.
    EXPECT_FALSE(window.SaveToFile(Project.Root + "/no/such/folder/trend.txt"));
    EXPECT_TRUE(window.SaveToFile(Project.Root + "/trend.bmp"));
}

TEST_F(TTrendWindow, TheSaveButtonWritesTheFileOfTheChosenKind)
{
    TTrendViewForm window(nullptr, Text("", {"Level", "Pump"}));
    ASSERT_TRUE(window.Request());
    // The button is found by its tool tip; a changed text would leave the pointer null, and the
    // ASSERT then ends the test before the click.
    QPushButton* save = nullptr;
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->toolTip() == "Сохранить данные в файл")
            save = b;
    ASSERT_NE(save, nullptr);
    // A name given without an extension takes the chosen filter's (a picked name: the
    // filter its extension matches, else the first); one with it is kept.
    const struct {
        const char* Filter;  // chosen in the file dialog; nullptr: the name is picked
        const char* Typed;
        const char* Written;
    } cases[] = {
        {"Точечный рисунок (*.bmp)", "chart", "chart.bmp"},
        {nullptr, "picture.bmp", "picture.bmp"},
        {nullptr, "values", "values.txt"},
        {nullptr, "kept.TXT", "kept.TXT"},
    };
    // Each pass has its own script and a cleared log, so the single message expected below belongs
    // to this save alone.
    for (const auto& c : cases) {
        ScriptedUi::TScript ui;
        MsgBoxes::ClearLog();
        if (c.Filter) {
            // The file dialog itself, for the filter chosen in it.
            ui.Drive([&](QWidget* w) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                dialog->selectNameFilter(c.Filter);
                dialog->selectFile(QString::fromStdString(Project.Root + c.Typed));
                // accept is protected in QFileDialog, so it is called by name through the
                // meta-object system.
                QMetaObject::invokeMethod(dialog, "accept");
            });
        } else {
            ui.QueuePick(HostUi::TPick::SaveFile, Project.Root + c.Typed);
        }
        save->click();
        EXPECT_EQ(ui.LastPickKind(), HostUi::TPick::SaveFile);
        EXPECT_EQ(ui.LastPickHint().Title, "Сохранить данные как...");
        EXPECT_EQ(QString::fromStdString(ui.LastPickHint().Filter).split(";;").size(), 4);
        EXPECT_TRUE(std::filesystem::exists(Project.Root + c.Written)) << c.Written;
        ASSERT_EQ(MsgBoxes::Log().size(), 1u) << c.Written;
        EXPECT_EQ(MsgBoxes::Log()[0].Kind, MsgBoxes::TKind::Info);
        EXPECT_EQ(ui.LastBoxOwner(), &window) << "the box shows over the window";
    }
    // A cancelled dialog writes nothing and says nothing.
    const auto before = std::distance(std::filesystem::directory_iterator(Project.Root), {});
    ScriptedUi::TScript ui;
    MsgBoxes::ClearLog();
    ui.QueuePick(HostUi::TPick::SaveFile, std::nullopt);
    save->click();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Project.Root), {}), before);
    EXPECT_TRUE(MsgBoxes::Log().empty());
}

TEST_F(TTrendWindow, ThePrintButtonPrintsTheChart)
{
    TTrendViewForm window(nullptr, Text("", {"Level", "Pump"}));
    ASSERT_TRUE(window.Request());
    auto page = std::make_shared<QImage>(500, 700, QImage::Format_RGB32);
    page->fill(Qt::white);
    // The page is shared with the window, so the test can still read what was drawn on it after
    // the print.
    window.PrintTarget = [page] { return page; };
    QPushButton* print = nullptr;
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->text() == "Печать")
            print = b;
    ASSERT_NE(print, nullptr);
    print->click();
    const QRect place = ChartPrint::FitOnPage(window.ChartControl().size(), page->size());
    // The printed part must equal the chart drawn afresh at the size of its place on the page,
    // pixel for pixel. A picture of the screen size stretched to fit would differ.
    EXPECT_EQ(page->copy(place), window.ChartControl().Chart().Picture(place.width(), place.height()));
}

TEST_F(TTrendWindow, TheCallbackRefusesWithoutAWindow)
{
    DBDateUtils::TArchiveValue v{28, 1, 0, 0};
    EXPECT_EQ(GraphViewWindow::TrendFormArchiveCallback(v), 0);
    {
        // The block ends the window's life before the last check: the callback finds its window
        // without being given one, and must return 0 again once that window is destroyed.
        TTrendViewForm window(nullptr, Text("", {"Level"}));
        EXPECT_EQ(GraphViewWindow::TrendFormArchiveCallback(v), 1);
        EXPECT_EQ(window.Storage(0)->Count(), 1);
        // A result of 1 says that a window was there to take the value, not that the value was
        // stored.
        v.Id = 99;
        EXPECT_EQ(GraphViewWindow::TrendFormArchiveCallback(v), 1) << "an id of no storage is dropped";
    }
    EXPECT_EQ(GraphViewWindow::TrendFormArchiveCallback(v), 0);
}

// ---- the settings dialog ----------------------------------------------------------------

TEST_F(TTrendWindow, SetupWritesTheKeysAndTheTags)
{
    ScriptedUi::TScript picks;
    picks.SetWindows(false);
    GraphViewSetup::TTrendViewSetupDialog dialog(
        nullptr, Text("Caption=Бак\r\nRange=1\r\nAutomatic Y=1\r\n", {"Level", "Nowhere"}));
    EXPECT_EQ(dialog.CaptionEdit()->text(), "Бак");
    ASSERT_EQ(dialog.TagList()->topLevelItemCount(), 2);
    EXPECT_EQ(dialog.TagList()->topLevelItem(0)->text(1), "Уровень");
    EXPECT_EQ(dialog.TagList()->topLevelItem(1)->text(1), "Не верное значение тега");
    picks.QueuePick(HostUi::TPick::Tags, std::string("Pump"));
    dialog.AddTag();
    EXPECT_EQ(picks.LastPickOwner(), &dialog) << "the picker shows over the dialog";
    dialog.TagList()->setCurrentItem(dialog.TagList()->topLevelItem(0));
    // The list goes from Level, Nowhere, Pump to Nowhere, Pump, and the selection moves to the row
    // that took the removed one's place.
    dialog.RemoveTag();
    EXPECT_EQ(dialog.TagList()->currentItem()->text(0), "Nowhere");

    IniText::TIniText ini;
    ini.SetText(dialog.BuildText());
    EXPECT_EQ(ini.ReadString("Common", "Caption", ""), "Бак");
    // The text given has no Color key, so this number is the dialog's own default. The reads below
    // use -1 as their fallback, so a key that was not written cannot pass for a right value.
    EXPECT_EQ(ini.ReadInteger("Common", "Color", 0), 16572602);
    EXPECT_EQ(ini.ReadInteger("Common", "Range", -1), 1);
    EXPECT_EQ(ini.ReadInteger("Common", "Automatic Y", -1), 1);
    // Tags are numbered afresh from 1 in list order, without a gap for the removed row. The
    // unknown name is written back, not dropped.
    EXPECT_EQ(ini.ReadString("Tags", "Tag1", ""), "Nowhere");
    EXPECT_EQ(ini.ReadString("Tags", "Tag2", ""), "Pump");

    GraphViewSetup::TTrendViewSetupDialog empty(nullptr, "[Common]\r\nCaption=x\r\n");
    EXPECT_EQ(empty.TagList()->topLevelItemCount(), 0);
    // Removing with nothing in the list must be harmless, and the section must be written even
    // when it has no tags, though the text given had none.
    empty.RemoveTag();
    IniText::TIniText written;
    written.SetText(empty.BuildText());
    EXPECT_TRUE(written.SectionExists("Tags"));
}

// The tag directory's own picker, given the setup dialog's handle, is the dialog's child:
// centred on it and kept above it.
TEST_F(TTrendWindow, TheTagPickerShowsCentredOverTheSetupDialog)
{
    GraphViewSetup::TTrendViewSetupDialog dialog(nullptr, Text("", {}));
    dialog.setGeometry(150, 120, 520, 440);
    dialog.show();
    ScriptedUi::TScript ui;
    // The script is set up before AddTag, because AddTag returns only after the picker has closed;
    // the function runs while the picker is open and closes it by accepting.
    ui.Drive([&](QWidget* picker) {
        EXPECT_EQ(picker->windowTitle(), "Выбор тега");
        EXPECT_EQ(picker->parentWidget(), &dialog);
        ASSERT_NE(picker->windowHandle(), nullptr);
        EXPECT_EQ(picker->windowHandle()->transientParent(), dialog.windowHandle()) << "kept above its owner";
        const QPoint offset = picker->frameGeometry().center() - dialog.frameGeometry().center();
        EXPECT_LE(offset.manhattanLength(), 2) << "centred on its owner";
        auto* list = picker->findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        // value(0) gives a null pointer when no item matches, where plain indexing would read
        // outside the list.
        list->setCurrentItem(list->findItems("Pump", Qt::MatchExactly).value(0));
        QMetaObject::invokeMethod(picker, "accept");
    });
    dialog.AddTag();
    ASSERT_EQ(dialog.TagList()->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.TagList()->topLevelItem(0)->text(0), "Pump");
}

// Both settings dialogs of the archive services open with the heading panel: the picture
// beside the text.
TEST_F(TTrendWindow, TheSettingsDialogsHaveTheHeadingPicture)
{
    GraphViewSetup::TTrendViewSetupDialog trend(nullptr, Text("", {}));
    ScriptedUi::TScript picks;
    picks.SetWindows(false);
    ArcViewSetup::TArcViewSetupDialog viewer(nullptr, "");
    // The list type is spelled out because the two pointers have different classes, and plain
    // braces could not settle on a common one.
    for (QDialog* dialog : std::initializer_list<QDialog*>{&trend, &viewer}) {
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        dialog->show();
        auto* picture = dialog->findChild<QLabel*>("HeadingPicture");
        auto* text = dialog->findChild<QLabel*>("HeadingText");
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(text, nullptr);
        EXPECT_FALSE(picture->pixmap().isNull());
        EXPECT_TRUE(text->text().startsWith("Вы можете настроить ряд свойств менеджера трендов"));
        // Both rectangles are relative to the parent, so comparing them means something only if
        // the labels share one, which the next check makes sure of. The dialog is shown first so
        // that the layout has placed them.
        EXPECT_LT(picture->geometry().right(), text->geometry().left()) << "the picture on the text's left";
        EXPECT_EQ(picture->parentWidget(), text->parentWidget());
    }
}

// The window's free range opens the interval dialog over the window.
TEST_F(TTrendWindow, TheIntervalDialogShowsOverTheWindow)
{
    TTrendViewForm window(nullptr, Text("", {"Level"}));
    QPushButton* free = nullptr;
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->toolTip() == "Произвольная выборка данных...")
            free = b;
    ASSERT_NE(free, nullptr);
    ScriptedUi::TScript ui;
    // The answer has to be in place before the click, as the dialog opens while the click is being
    // handled.
    ui.Answer<LibIntervalDialog::TIntervalDialog>([&](LibIntervalDialog::TIntervalDialog& dialog) {
        EXPECT_EQ(dialog.parentWidget(), &window);
        return false;
    });
    free->click();
}

// ---- the interval dialog ----------------------------------------------------------------

TEST(IntervalDialog, PresetsEditsAndUnreadableDates)
{
    const DateTime::TDateTime now = DateTime::EncodeDateTime(2026, 12, 17, 12, 0, 0, 0);
    // The clock is passed in, so presets are reckoned from a fixed noon and the results do not
    // depend on when the test runs. A range handed over is shown as the free one.
    LibIntervalDialog::TIntervalDialog dialog(nullptr, {now - 1, now}, [now] { return now; });
    EXPECT_EQ(dialog.CheckedItem(), LibIntervalDialog::kFreeItem);
    dialog.PickItem(5);  // "1 час"
    auto range = dialog.ReadRange();
    // Lengths are in days, so an hour is 1/24. The tolerance of 1e-6 days is about 0.09 seconds,
    // well under the whole seconds of the edits.
    EXPECT_NEAR(range.second - range.first, 1.0 / 24, 1e-6);
    EXPECT_EQ(dialog.CheckedItem(), 5);
    dialog.StartTime()->setTime(QTime(10, 0, 0));
    EXPECT_EQ(dialog.CheckedItem(), LibIntervalDialog::kFreeItem) << "an edit selects the free range";

    dialog.PickItem(27);  // "23 часа"
    range = dialog.ReadRange();
    EXPECT_NEAR(range.second - range.first, 23.0 / 24, 1e-6);

    // Before this edit the start was 13:00 on the previous day. The unreadable date makes the
    // whole start the current time, noon exactly, so the time edit beside it is not added.
    dialog.StartDate()->setText("17..");
    range = dialog.ReadRange();
    EXPECT_DOUBLE_EQ(range.first, now) << "a date that does not parse is the current time";
    EXPECT_NEAR(LibIntervalDialog::PresetLength(4), 50.0 / 1440, 1e-12);
}

}  // namespace
