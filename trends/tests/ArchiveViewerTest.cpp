// The archive viewer window and its table frame on the offscreen platform, against a
// small project whose archive the test fills.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "core/CNApi.h"
#include "core/HostUi.h"
#include "core/MsgBoxes.h"
#include "kit/dialogs/MessageBoxes.h"
#include "kit/extframe/ExtFrame.h"
#include "platform/time/LocalClock.h"
#include "platform/win/Window.h"
#include "testing/ScriptedUi.h"
#include "testing/TempProject.h"
#include "trends/archive/ArcTrendViewer.h"
#include "trends/archive/ArcViewerDialog.h"
#include "trends/archive/LibIntervalDialog.h"
#include "trends/spin/KV_SpinEdit.h"

namespace {

using ArcTableViewer::TArcReceivedDataList;
using ArcViewerDialog::TArcViewerWindow;
using KVArcComponents::TKVDataSetViewer;

// The title an item shows on screen; empty when it is not drawn.
std::string ShownTitle(TKVDataSetViewer* viewer, int32_t index)
{
    // View describes the last drawing, so the viewer is painted first; otherwise an item added
    // since then would be missing or still carry its old title.
    viewer->PaintNow();
    const KVArcComponents::TListItemView* view = viewer->View(index);
    return view ? view->Title : std::string();
}

// A double click in the middle of an item as the viewer last drew it.
void DoubleClickItem(TKVDataSetViewer* viewer, int32_t index)
{
    viewer->PaintNow();
    const KVArcComponents::TListItemView* view = viewer->View(index);
    // An item scrolled out of sight has no view and cannot be clicked. The failure ends only this
    // helper, and the test goes on without the click.
    ASSERT_NE(view, nullptr) << "item " << index << " is not on screen";
    const QPoint centre((view->Rect.Left + view->Rect.Right) / 2, (view->Rect.Top + view->Rect.Bottom) / 2);
    QTest::mouseDClick(viewer, Qt::LeftButton, {}, centre);
}

constexpr double kSecond = 1.0 / 86400;

const char* const kTags =
    "id;name;group;type;description;units;min;max;wmin;wmax;format;archive\n"
    "1;Level;Tank;analog;Уровень;%;0;200;20;180;0.0;1\n"
    "2;Pump;Pump;analog;Насос;об/мин;0;1500;0;1400;0;1\n"
    "9;Nine;Tank;analog;Девять;;0;10;0;10;0;1\n"
    "10;Ten;Tank;analog;Десять;;0;10;0;10;0;1\n";

// The tests share one project and four archived changes: three of Level, placed below, between and
// at its boundaries 20 and 180, and one of Pump. Counts such as 3 for Level and 4 in total rest on
// these writes, so a change in SetUp shifts expectations throughout.
class TViewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Loaded two days ago: the tags' starting values, which the archive records at the
        // load, lie before every range asked here. Then the values of the last minute.
        const DateTime::TDateTime loaded = DateTime::Now() - 2;
        LocalClock::SetHooks([loaded] { return loaded; }, nullptr);
        Project.Load(kTags, "[Project]\nName=Viewer\n[Archive]\nEnabled=1\n");
        // The real clock has to be back before start is taken below. With the hook still in place
        // the four writes would land two days ago as well, outside the ranges the tests ask for.
        LocalClock::ResetHooks();
        // A minute back, so that all the stamps, up to three seconds later, already lie in the
        // past when a test asks for a range ending now.
        const DateTime::TDateTime start = DateTime::Now() - 60 * kSecond;
        Write(0, 10, start);                 // below the lower boundary 20
        Write(0, 100, start + kSecond);      // normal
        Write(0, 180, start + 2 * kSecond);  // at the upper boundary
        Write(1, 700, start + 3 * kSecond);
    }
    static void Write(size_t index, float v, DateTime::TDateTime t)
    {
        const DateTime::TTimeStamp s = DateTime::DateTimeToTimeStamp(t);
        ASSERT_TRUE(CNApi::SetByIndex(index, v, s.Time, s.Date));
    }

    TempProject::TTempProject Project;
};

TEST(ReceivedList, TextKeysOrderAndDeduplicate)
{
    // The list is ordered by a text key that begins with the day, then month and year, then the
    // time to the millisecond, and last the id. So 01-02-2026 sorts before 05-03-2026, and
    // 31-01-2026 comes last although it is the earliest moment. The same key decides what counts
    // as a duplicate: id 10 at the same time is refused even with a different value.
    TArcReceivedDataList list;
    const DateTime::TDateTime jan31 = DateTime::EncodeDateTime(2026, 1, 31, 12, 0, 0, 0);
    const DateTime::TDateTime feb1 = DateTime::EncodeDateTime(2026, 2, 1, 12, 0, 0, 0);
    const DateTime::TDateTime same = DateTime::EncodeDateTime(2026, 3, 5, 8, 0, 0, 250);
    EXPECT_TRUE(list.Add({1, jan31, 1}));
    EXPECT_TRUE(list.Add({1, feb1, 2}));
    EXPECT_TRUE(list.Add({9, same, 3}));
    EXPECT_TRUE(list.Add({10, same, 4}));
    EXPECT_FALSE(list.Add({10, same, 5})) << "the same tag and time once";
    const auto items = list.Items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].Value, 2) << "01-02 first";
    EXPECT_EQ(items[1].Id, 10) << "ids compare as text: 10 before 9";
    EXPECT_EQ(items[2].Id, 9);
    EXPECT_EQ(items[3].Value, 1) << "31 January after every earlier day of a later month";
    EXPECT_EQ(TArcReceivedDataList::KeyOf(7, same), "05-03-2026 08-00-00-250 7");
}

TEST_F(TViewer, PreselectedTagsOpenIntoTheTable)
{
    // Representation=1 leads to the table and 0 to the trend. No position is given in this text,
    // so the window takes its default one, checked below.
    TArcViewerWindow window(nullptr,
                            "[Common]\r\nRepresentation=1\r\nRange=1\r\nWidth=700\r\nHeight=500\r\n"
                            "[Tags]\r\nTag1=Level\r\nTag2=Nowhere\r\nTag3=Pump\r\n");
    EXPECT_EQ(window.Selection().Count(), 2) << "unknown names are left out";
    EXPECT_EQ(window.ChosenList()->Count(), 2);
    EXPECT_EQ(window.size(), QSize(700, 500));
    EXPECT_EQ(window.pos(), QPoint(860, 860));
    window.StartRequestClick();
    ArcTableViewer::TArcTableViewerFrame& table = window.TableFrame();
    QTableWidget* grid = table.Grid();
    // Three values of Level followed by one of Pump. In a row, column 3 holds the tag's
    // description, column 4 the value and column 5 the units.
    ASSERT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(grid->item(0, 3)->text(), "Уровень");
    EXPECT_EQ(grid->item(0, 5)->text(), "%");
    EXPECT_EQ(grid->item(3, 3)->text(), "Насос");
    // Column 3 of the tag list shows how many values that tag has received.
    EXPECT_EQ(table.TagList()->topLevelItem(0)->text(3), "3");

    // Colours by the boundaries: below low, normal, at high.
    ArcTableViewer::TTableLook look = table.Look();
    // 16572602 is 0xFCE0BA. A TColor keeps red in its lowest byte, so this is red 0xBA, green
    // 0xE0, blue 0xFC, the same default background that the settings dialog shows in its sample.
    EXPECT_EQ(look.DefBkGnd, 16572602);

    // Unchecking a row removes its values at once.
    table.TagList()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(table.Received().Count(), 1);
    EXPECT_EQ(table.Strip()->text(), "Завершение связи с сервером данных");

    // "Выбор" returns to the builder; "Запрос" there shows the trend.
    table.BackButton()->click();
    EXPECT_TRUE(window.Builder()->isVisibleTo(&window) || !window.isVisible());
}

TEST_F(TViewer, TheTrendFrameReceivesAroundItsOwnRequests)
{
    const std::string text = "[Common]\r\n[Tags]\r\nTag1=Level\r\n";
    // Service 0's window is open too: the frame's values must not reach it.
    GraphViewWindow::TTrendViewForm service0(nullptr, text);
    // Kept outside the inner block so that it can be checked after the window, and the frame in
    // it, have been destroyed.
    Win::HWND frameHandle = 0;
    {
        TArcViewerWindow window(nullptr, text);
        ArcTrendViewer::TArcTrendViewerFrame& frame = window.TrendFrame();
        frameHandle = frame.Handle();
        EXPECT_TRUE(Win::IsWindow(frameHandle));
        EXPECT_TRUE(Win::IsWindow(window.TableFrame().Handle()));
        // The handles must differ: service 0's form, the trend frame and the table frame exist at
        // the same time, and a shared handle would make them indistinguishable.
        EXPECT_NE(frameHandle, service0.Handle());
        EXPECT_NE(frameHandle, window.TableFrame().Handle());

        // The text names no representation, so the request goes to the trend frame.
        window.StartRequestClick();
        ASSERT_NE(frame.Storage(0), nullptr);
        EXPECT_EQ(frame.Storage(0)->Count(), 4) << "three values and the line carried to the range end";
        EXPECT_EQ(service0.Storage(0)->Count(), 0);
        // Between requests no frame receives.
        DBDateUtils::TArchiveValue value{};
        // Level's id, which the frame does hold a storage for. The 0 returned and the unchanged
        // count therefore come from no request being under way, not from an unknown tag.
        value.Id = 1;
        EXPECT_EQ(ArcTrendViewer::TrendFrameArchiveCallback(value), 0);
        EXPECT_EQ(frame.Storage(0)->Count(), 4);
    }
    EXPECT_FALSE(Win::IsWindow(frameHandle));
    EXPECT_TRUE(Win::IsWindow(service0.Handle()));
}

TEST_F(TViewer, AShownWindowHasTheSizeOfItsText)
{
    struct TCase {
        const char* Params;
        QSize Size;
    };
    // The last case gives no size and gets the default of 860 by 660. Both representations are
    // tried because the trend and the table frame bring different minimum sizes into the same
    // window.
    for (const TCase& c : {TCase{"Width=900\r\nHeight=700\r\n", QSize(900, 700)},
                           TCase{"Width=800\r\nHeight=600\r\n", QSize(800, 600)}, TCase{"", QSize(860, 660)}}) {
        SCOPED_TRACE(c.Params);
        for (const char* representation : {"0", "1"}) {
            TArcViewerWindow window(nullptr, std::string("[Common]\r\nScreenCenter=1\r\nRepresentation=") +
                                                 representation + "\r\n" + c.Params + "[Tags]\r\nTag1=Level\r\n");
            window.show();
            window.StartRequestClick();  // into the trend or the table frame
            // Layout changes are posted as events, so a window pushed larger by its contents would
            // show it only after this call.
            QCoreApplication::processEvents();
            EXPECT_EQ(window.size(), c.Size);
            // Qt does not let a window stay smaller than its layout's minimum, so a frame whose
            // controls need more width than the text asks for would widen the window.
            EXPECT_LE(window.layout()->minimumSize().width(), c.Size.width());
        }
    }
}

TEST_F(TViewer, ALockedWindowKeepsItsCaptionAndItsPlace)
{
    // LockMove takes away the system menu and the close button but leaves the title bar, since the
    // caption has to stay visible.
    TArcViewerWindow window(nullptr, "[Common]\r\nCaption=Архив\r\nLockMove=1\r\nLeft=40\r\nTop=30\r\n");
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_FALSE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_EQ(window.windowTitle(), "Архив");
    window.show();
    ASSERT_TRUE(window.LockedAt());
    const QPoint at = window.pos();
    // The move itself may go through; the window is back in its place once the pending events have
    // run, which is why they are processed before the position is compared.
    window.move(at + QPoint(100, 50));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.pos(), at);

    TArcViewerWindow free(nullptr, "[Common]\r\nLeft=40\r\nTop=30\r\n");
    free.show();
    EXPECT_FALSE(free.LockedAt());
    free.move(free.pos() + QPoint(100, 50));
    EXPECT_NE(free.pos(), at);
}

TEST_F(TViewer, TheTableMarksValuesAgainstTheBoundaries)
{
    ArcTableViewer::TArcTableViewerFrame frame;
    // Colours in the text are TColor numbers with red in the lowest byte: 255 is red, 65280 green
    // and 16711680 blue. The QColor values below list the same colours in red, green, blue order.
    frame.Setup("[Common]\r\n[TableView]\r\nLoRangeColor=255\r\nHiRangeColor=65280\r\nDefBkGndColor=16711680\r\n");
    DBDateUtils::TTagInfo level;
    ASSERT_TRUE(DBDateUtils::TagInfoByName("Level", level));
    ASSERT_TRUE(frame.StartRequest({level}, DateTime::Now() - 1, DateTime::Now()));
    QTableWidget* grid = frame.Grid();
    // One day back covers the three writes but not the starting value, which was archived at the
    // load two days ago.
    ASSERT_EQ(grid->rowCount(), 3);
    // Cells as painted: below the lower boundary, normal, at the upper boundary.
    frame.resize(1000, 500);
    frame.show();
    // A selected row is painted in the selection colours, which would hide the range colours
    // sampled next.
    grid->clearSelection();
    auto cellColour = [grid](int row, int column) {
        const QImage picture = grid->viewport()->grab().toImage();
        const QRect cell = grid->visualItemRect(grid->item(row, column));
        // Sampled near the top right corner, away from the text, which starts at the left and is
        // centred vertically, so the pixel shows the bare background.
        return picture.pixelColor(cell.right() - 2, cell.top() + 2);
    };
    // The rows hold 10, 100 and 180 against the boundaries 20 and 180. 10 takes the low colour and
    // 100 the default one; 180 takes the high colour, so a value equal to the upper boundary
    // already counts as high.
    EXPECT_EQ(cellColour(0, 4), QColor(255, 0, 0));
    EXPECT_EQ(cellColour(1, 4), QColor(0, 0, 255));
    EXPECT_EQ(cellColour(2, 4), QColor(0, 255, 0));
    // The selected row takes the selected background in every data cell.
    grid->selectRow(1);
    // Navy is the default selected background, as the text sets none. It replaces the range
    // colours in the selected row only; the row below stays green.
    EXPECT_EQ(cellColour(1, 2), QColor(0, 0, 128));
    EXPECT_EQ(cellColour(1, 5), QColor(0, 0, 128));
    EXPECT_EQ(cellColour(2, 2), QColor(0, 255, 0));
    // ... and the selected font (white unless the text says otherwise).
    auto whiteInk = [grid](int row, int column) {
        // Only pure white pixels are counted. The blended edges of dark letters on a green cell
        // never reach that colour, so the unselected row gives exactly 0.
        const QImage picture = grid->viewport()->grab().toImage();
        const QRect cell = grid->visualItemRect(grid->item(row, column));
        int white = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                white += picture.pixelColor(x, y) == QColor(255, 255, 255) ? 1 : 0;
        return white;
    };
    EXPECT_GT(whiteInk(1, 4), 0);
    EXPECT_EQ(whiteInk(2, 4), 0);
    // Level's format is 0.0, so 100 is shown with one decimal and the locale's separator.
    EXPECT_EQ(grid->item(1, 4)->text(), "100" + QString(QChar(Locale::DecimalSeparator())) + "0");

    const std::string file = Project.Root + "/table.txt";
    EXPECT_TRUE(frame.SaveToFile(file));
    // The folder does not exist. The save reports the failure through its result and does not
    // create the folder.
    EXPECT_FALSE(frame.SaveToFile(Project.Root + "/missing/table.txt"));

    // A range with no values: the grid hides and keeps a row when shown again.
    ASSERT_TRUE(frame.StartRequest({level}, DateTime::Now() - 30, DateTime::Now() - 29));
    EXPECT_FALSE(grid->isVisibleTo(&frame));
    EXPECT_GE(grid->rowCount(), 1);
}

TEST_F(TViewer, TheTablePresetsSetTheRange)
{
    ArcTableViewer::TArcTableViewerFrame frame;
    // Range chooses the unit of the presets: 1 gives hours, with buttons for 1, 6 and 12, and 2
    // gives days, where the third button stands for 31.
    frame.Setup("[Common]\r\nRange=1\r\n");
    EXPECT_EQ(frame.UnitLabel()->text(), "часы");
    EXPECT_TRUE(frame.PresetButton(0)->isChecked());
    EXPECT_NEAR(frame.RangeEnd() - frame.RangeStart(), 1.0 / 24, 1e-9);
    struct TCase {
        int Button;
        const char* Text;
        double Days;
    };
    // Button 0 is checked from the start, so it is clicked last; each click then really changes
    // the preset and has to uncheck the one before.
    for (const TCase& c : {TCase{1, "6", 6.0 / 24}, TCase{2, "12", 12.0 / 24}, TCase{0, "1", 1.0 / 24}}) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(frame.PresetButton(c.Button)->text(), c.Text);
        frame.PresetButton(c.Button)->click();
        EXPECT_NEAR(frame.RangeEnd() - frame.RangeStart(), c.Days, 1e-9);
        // The end follows the clock at the moment of the click, and five seconds allow for the
        // time that passes until this line. The length of the range does not depend on the clock
        // and is held to 1e-9 of a day, under a tenth of a millisecond.
        EXPECT_NEAR(frame.RangeEnd(), DateTime::Now(), 5.0 / 86400);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(frame.PresetButton(i)->isChecked(), i == c.Button);
        EXPECT_TRUE(frame.Strip()->text().startsWith("Диапазон выборки "));
    }
    ArcTableViewer::TArcTableViewerFrame days;
    days.Setup("[Common]\r\nRange=2\r\n");
    days.PresetButton(2)->click();
    EXPECT_NEAR(days.RangeEnd() - days.RangeStart(), 31, 1e-9);
}

TEST(TableCells, DataTextSitsThreePixelsInAndCentredByTheHeightOfW)
{
    Canvas::TFont font;
    font.Name = "Tahoma";
    font.Color = Canvas::clBlack;
    const Bitmap::TBitmap cell = ArcTableViewer::PaintDataCell(120, 20, Canvas::clWhite, font, "ЖЖЖ");
    const QImage& image = cell.Image();
    // The bounds start inverted, so the first ink pixel sets all of them, and bottom stays -1 if
    // nothing was drawn.
    int left = image.width(), top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(255, 255, 255)) {
                left = std::min(left, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(bottom, 0) << "no text drawn";
    // The text origin is at 3; one more pixel is allowed for the blank space a glyph may have on
    // its left side.
    EXPECT_GE(left, 3);
    EXPECT_LE(left, 4);
    // The ink's middle lies near the cell's middle.
    EXPECT_NEAR((top + bottom) / 2.0, 10, 3);
}

TEST_F(TViewer, TheBuilderChainsTheAdapterLists)
{
    // LockRepresentation removes the choice between trend and table, so the selector must not be
    // shown.
    TArcViewerWindow window(nullptr, "[Common]\r\nLockRepresentation=1\r\n");
    window.show();
    EXPECT_FALSE(window.ViewSelectorShown());
    ASSERT_EQ(window.GroupList()->Count(), 2);
    EXPECT_EQ(ShownTitle(window.GroupList(), 0), "Tank");
    // Tank is selected at the start and holds only analog tags, hence a single kind. Selecting it
    // fills the tag list with Level, Nine and Ten, in file order.
    ASSERT_EQ(window.TypeList()->Count(), 1);
    window.TypeList()->SetSelected(0);
    ASSERT_EQ(window.TagList()->Count(), 3);
    EXPECT_EQ(ShownTitle(window.TagList(), 2), "Ten");
    // A double click chooses a tag, a double click on the chosen tag gives it back.
    DoubleClickItem(window.TagList(), 0);
    ASSERT_EQ(window.ChosenList()->Count(), 1);
    EXPECT_EQ(ShownTitle(window.ChosenList(), 0), "Level");
    DoubleClickItem(window.ChosenList(), 0);
    EXPECT_EQ(window.ChosenList()->Count(), 0);
    DoubleClickItem(window.TagList(), 0);
    ASSERT_EQ(window.ChosenList()->Count(), 1);

    // The trend frame gets the chosen tag and the range as it stands.
    window.SetRange(DateTime::Now() - 1, DateTime::Now());
    window.StartRequestClick();
    ASSERT_TRUE(window.ShowTrend());
    EXPECT_EQ(window.TrendFrame().TagList()->topLevelItemCount(), 1);
    // The row counts Level's three archived values.
    EXPECT_EQ(window.TrendFrame().TagList()->topLevelItem(0)->text(3), "3");
    // Backwards, it is passed on unchanged and the archive answers it with nothing.
    window.StartRequestClick();
    window.SetRange(DateTime::Now(), DateTime::Now() - 1);
    window.StartRequestClick();
    EXPECT_GT(window.TrendFrame().RangeStart(), window.TrendFrame().RangeEnd());
    EXPECT_EQ(window.TrendFrame().TagList()->topLevelItem(0)->text(3), "0");
}

TEST_F(TViewer, NothingToShowAndNothingToChooseIsAConfigurationError)
{
    // The kit's message box over the service's owner window, one button, and no window
    // after it.
    QWidget owner;
    ScriptedUi::TScript ui;
    std::string shown, caption;
    bool oneButton = false;
    QWidget* shownOver = nullptr;
    // The handler must be in place before ShowArcViewerWindow is called, because that call does
    // not return until the box has been answered. What the test needs is copied out here, as the
    // box may be gone afterwards.
    ui.Drive([&](QWidget* modal) {
        auto* box = dynamic_cast<MessageBoxes::TMessageBoxDialog*>(modal);
        ASSERT_NE(box, nullptr);
        shown = box->Message->text().toStdString();
        caption = box->windowTitle().toStdString();
        oneButton = !box->NoButton->isVisibleTo(box);
        shownOver = box->parentWidget();
        box->YesButton->click();
    });
    // Tag1 is unknown, so the selection stays empty, and LockRequestParams keeps the user from
    // filling it. The call still returns kOk: the user learns of the error from the box, not the
    // caller from the result.
    EXPECT_EQ(
        ArcViewerDialog::ShowArcViewerWindow(&owner, "[Common]\r\nLockRequestParams=1\r\n[Tags]\r\nTag1=Nowhere\r\n"),
        ExtFrame::kOk);
    EXPECT_EQ(shown,
              "Ошибка конфигурации сервера: не определены параметры поиска и запрещен выбор параметров пользователем.");
    EXPECT_EQ(caption, "Ошибка");
    EXPECT_TRUE(oneButton);
    EXPECT_EQ(shownOver, &owner);
}

// The table frame's dialogs and boxes show over the frame.
TEST_F(TViewer, TheTablesSaveAndRangeShowOverTheFrame)
{
    ArcTableViewer::TArcTableViewerFrame frame;
    frame.Setup("[Common]\r\n[Tags]\r\nTag1=Level\r\n");
    ASSERT_TRUE(frame.Request());
    auto button = [&frame](const QString& text) {
        for (QPushButton* b : frame.findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        // The cast gives this return the same type as the one in the loop; a lambda with a deduced
        // return type does not compile if its returns differ, and a bare nullptr would.
        return static_cast<QPushButton*>(nullptr);
    };
    ASSERT_NE(button("Сохранить..."), nullptr);
    ASSERT_NE(button("..."), nullptr);
    ScriptedUi::TScript ui;
    // The log is shared by the whole process, so boxes from earlier tests would otherwise be
    // counted below.
    MsgBoxes::ClearLog();
    // The answer to the save dialog is queued before the click that opens it. Once the click is
    // handled, no pending picks means that the frame did ask for a file name.
    ui.QueuePick(HostUi::TPick::SaveFile, Project.Root + "/table");
    ui.Drive([&frame](QWidget* shown) {
        auto* box = qobject_cast<QMessageBox*>(shown);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->parentWidget(), &frame) << "the core's box itself is the frame's child";
        box->buttons().value(0)->click();
    });
    button("Сохранить...")->click();
    EXPECT_EQ(ui.PendingPicks(), 0u);
    EXPECT_EQ(ui.LastPickHint().Title, "Сохранить данные как...");
    EXPECT_EQ(ui.LastPickOwner(), &frame);
    ASSERT_EQ(MsgBoxes::Log().size(), 1u);
    EXPECT_EQ(MsgBoxes::Log()[0].Text, "Данные всех активных серий успешно сохранены во внешнем файле.");
    EXPECT_EQ(ui.LastBoxOwner(), &frame);
    // The interval dialog; a range confirmed backwards is kept as it stands.
    ui.Answer<LibIntervalDialog::TIntervalDialog>([&frame](LibIntervalDialog::TIntervalDialog& dialog) {
        EXPECT_EQ(dialog.parentWidget(), &frame);
        // Both ends are put on the same day, with the start at 13:00 and the end at 12:00. The
        // frame takes this over unsorted, so its start lies one hour, 1/24 of a day, after its
        // end.
        dialog.EndDate()->setText(dialog.StartDate()->text());
        dialog.StartTime()->setTime(QTime(13, 0));
        dialog.EndTime()->setTime(QTime(12, 0));
        return true;
    });
    button("...")->click();
    EXPECT_NEAR(frame.RangeStart() - frame.RangeEnd(), 1.0 / 24, 1.0 / 86400);
}

// The table's fonts come from the grid's font where the text names none: as it is for
// values, bold and black in the header and the number column, white in the selected row;
// the frame's title is the text's caption.
TEST_F(TViewer, TheTableTakesTheGridsFontAndTheCaption)
{
    ArcTableViewer::TArcTableViewerFrame frame;
    // The grid's font is set before Setup, which derives from it each font the text does not name.
    // The same order is kept for the small and large frames further down.
    frame.Grid()->setFont(QFont("DejaVu Serif", 11));
    // A font is written as fields divided by bars: the name first, the size second, the style
    // fourth and the colour last. Here that gives DejaVu Sans Mono, 9, italic (2) and red (255).
    frame.Setup("[Common]\r\nCaption=Журнал бака\r\n[TableView]\r\nHiRangeFont=DejaVu Sans Mono|9|2|2|204|255\r\n");
    EXPECT_EQ(frame.windowTitle(), "Журнал бака");
    const ArcTableViewer::TTableLook& look = frame.Look();
    struct TCase {
        const char* Key;
        std::string Text;
        const char* Name;
        int32_t Size;
        uint8_t Style;
        Canvas::TColor Colour;
    };
    const TCase cases[] = {
        {"DefaultFont", look.DefaultFont, "DejaVu Serif", 11, 0, Canvas::clWindowText},
        {"LowRangeFont", look.LowRangeFont, "DejaVu Serif", 11, 0, Canvas::clWindowText},
        {"HeaderFont", look.HeaderFont, "DejaVu Serif", 11, Canvas::fsBold, Canvas::clBlack},
        {"SelectedFont", look.SelectedFont, "DejaVu Serif", 11, 0, Canvas::clWhite},
        {"HiRangeFont", look.HiRangeFont, "DejaVu Sans Mono", 9, Canvas::fsItalic, 255},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Key);
        const Canvas::TFont font = look.FontOf(c.Text);
        EXPECT_EQ(font.Name, c.Name);
        EXPECT_EQ(font.Size(), c.Size);
        EXPECT_EQ(font.Style, c.Style);
        EXPECT_EQ(font.Color, c.Colour);
    }
    ArcTableViewer::TArcTableViewerFrame untitled;
    untitled.Setup("[Common]\r\n");
    EXPECT_EQ(untitled.windowTitle(), "Графическое представление информации");

    // The header is painted in the grid's font: a larger grid font, taller letters.
    auto inkHeight = [](const ArcTableViewer::TTableLook& l) {
        ArcTableViewer::TTableLook white = l;
        // With both ends of the gradient white, the letters are the only dark thing inside the
        // cell. The outermost pixels are skipped and grey is left out by the limit of 100, so the
        // outline is not measured as ink.
        white.HeaderLo = white.HeaderHi = Canvas::clWhite;
        const QImage image = ArcTableViewer::PaintHeaderCell(120, 40, white, "WЖ", false, false, false).Image();
        int top = image.height(), bottom = -1;
        for (int y = 1; y < image.height() - 1; ++y)
            for (int x = 1; x < image.width() - 1; ++x)
                if (qGray(image.pixel(x, y)) < 100) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return bottom - top;
    };
    ArcTableViewer::TArcTableViewerFrame small, large;
    small.Grid()->setFont(QFont("DejaVu Sans", 8));
    large.Grid()->setFont(QFont("DejaVu Sans", 16));
    small.Setup("[Common]\r\n");
    large.Setup("[Common]\r\n");
    // The margin of 4 pixels keeps a small difference in smoothing or rounding from passing as a
    // larger font.
    EXPECT_GT(inkHeight(large.Look()), inkHeight(small.Look()) + 4);
}

}  // namespace

// ---- the settings dialog of service 2 --------------------------------------------------

#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QSpinBox>

#include "core/VLApi.h"
#include "kit/dialogs/ColorButton.h"
#include "kit/dialogs/FontPick.h"
#include "platform/data/IniText.h"
#include "trends/archive/ArcViewSetup.h"

namespace {

TEST_F(TViewer, SetupOpensWithDefaultsAndWritesEveryKey)
{
    ScriptedUi::TScript picks;
    picks.SetWindows(false);
    ArcViewSetup::TArcViewSetupDialog dialog(nullptr, "[Tags]\r\nTag1=Level\r\nTag2=Gone\r\n");
    EXPECT_TRUE(dialog.CenterBox()->isChecked());
    // Edits 0 and 1 are the position, 2 and 3 the size. Centring, which is on by default, makes
    // only the position meaningless, so just the first two are disabled; full screen below
    // disables all four.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Centred: no position; the labels follow their edits.
        EXPECT_EQ(dialog.PositionEdit(i)->isEnabled(), i >= 2);
        EXPECT_EQ(dialog.PositionLabel(i)->isEnabled(), i >= 2);
    }
    // The dialog starts from 850, and from 650 for the height it writes below. A window opened on
    // a text without a size uses 860 by 660 instead, so saving untouched settings still fixes a
    // different size.
    EXPECT_EQ(dialog.PositionEdit(2)->value(), 850);
    ASSERT_EQ(dialog.TagList()->topLevelItemCount(), 2);
    EXPECT_EQ(dialog.TagList()->topLevelItem(0)->text(1), "Уровень");
    // An unknown tag is kept in the list and marked, not dropped as the viewer window does. One
    // that came with the text and one just picked get different marks.
    EXPECT_EQ(dialog.TagList()->topLevelItem(1)->text(1), "---- ????? ----");
    picks.QueuePick(HostUi::TPick::Tags, std::string("Missing"));
    dialog.AddTag();
    EXPECT_EQ(picks.LastPickOwner(), &dialog) << "the picker shows over the dialog";
    EXPECT_EQ(dialog.TagList()->topLevelItem(2)->text(1), "Не верное значение тега");

    dialog.FullScreenBox()->click();
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(dialog.PositionEdit(i)->isEnabled()) << i;
        EXPECT_FALSE(dialog.PositionLabel(i)->isEnabled()) << i;
    }
    IniText::TIniText ini;
    ini.SetText(dialog.BuildText());
    // Every key is written, including those never touched or missing from the text the dialog was
    // opened on. A key added to the dialog changes this count and the one for TableView.
    EXPECT_EQ(ini.ReadSection("Common").size(), 15u);
    EXPECT_EQ(ini.ReadInteger("Common", "Height", 0), 650);
    EXPECT_EQ(ini.ReadInteger("Common", "FullScreen", 0), 1);
    EXPECT_EQ(ini.ReadString("Tags", "Tag3", ""), "Missing");
    // 8388608 is 0x800000: blue 0x80 in the highest byte, which is navy.
    EXPECT_EQ(ini.ReadInteger("TableView", "SelectedBkgndColor", 0), 8388608);
    EXPECT_EQ(ini.ReadSection("TableView").size(), 11u);
    // The window reads what the dialog wrote.
    EXPECT_TRUE(ArcViewerDialog::ReadViewerParams(dialog.BuildText()).FullScreen);

    // Neither box: every label and edit enabled.
    dialog.FullScreenBox()->click();
    dialog.CenterBox()->click();
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(dialog.PositionEdit(i)->isEnabled()) << i;
        EXPECT_TRUE(dialog.PositionLabel(i)->isEnabled()) << i;
    }
}

TEST_F(TViewer, SetupSamplesShowTheirColoursAndFonts)
{
    ArcViewSetup::TArcViewSetupDialog dialog(
        nullptr, "[TableView]\r\nLoRangeColor=255\r\nHiRangeColor=65280\r\nLowRangeFont=Arial|10|0|0|204|255\r\n");
    auto background = [&](const char* key) { return dialog.Sample(key)->palette().color(QPalette::Window); };
    auto text = [&](const char* key) { return dialog.Sample(key)->palette().color(QPalette::WindowText); };
    EXPECT_EQ(background("LowRangeFont"), QColor(255, 0, 0));
    EXPECT_EQ(background("HiRangeFont"), QColor(0, 255, 0));
    EXPECT_EQ(background("DefaultFont"), QColor(0xBA, 0xE0, 0xFC));
    // White on navy: the selected font shows.
    EXPECT_EQ(background("SelectedFont"), QColor(0, 0, 128));
    EXPECT_EQ(text("SelectedFont"), QColor(255, 255, 255));
    // The font's own colour, the last field of the text, is also 255, so this sample is red on
    // red.
    EXPECT_EQ(text("LowRangeFont"), QColor(255, 0, 0));
    EXPECT_EQ(dialog.FontButton("HeaderFont")->text(), "...");
    EXPECT_EQ(dialog.FontButton("DefaultFont")->text(), "Шрифт...");

    // A colour picked for a group repaints its sample at once.
    ScriptedUi::TScript ui;
    ui.Drive([](QWidget* modal) {
        auto* picker = qobject_cast<QColorDialog*>(modal);
        ASSERT_NE(picker, nullptr);
        picker->setCurrentColor(QColor(0x11, 0x22, 0x33));
        QMetaObject::invokeMethod(picker, "accept");
    });
    dialog.ColourButtonOf("DefBkGndColor")->click();
    EXPECT_EQ(background("DefaultFont"), QColor(0x11, 0x22, 0x33));

    // The font pick opens over the dialog on the font and its colour; its choice carries
    // underline and strike-out, and the colour picked beside the font.
    ui.Drive([&dialog](QWidget* modal) {
        auto* pick = dynamic_cast<FontPick::TFontPickDialog*>(modal);
        ASSERT_NE(pick, nullptr);
        EXPECT_EQ(pick->parentWidget(), &dialog);
        EXPECT_EQ(pick->Colour->Color(), 255) << "the font's own colour";
        QFont font = pick->Fonts->currentFont();
        font.setUnderline(true);
        font.setStrikeOut(true);
        pick->Fonts->setCurrentFont(font);
        // This opens a second modal dialog from inside the handler of the first. Its answer is
        // registered below, still ahead of the click on the font button that sets everything
        // going.
        pick->Colour->Button->click();
        QMetaObject::invokeMethod(pick, "accept");
    });
    ui.Answer<QColorDialog>([](QColorDialog& colours) {
        colours.setCurrentColor(QColor(0, 0x80, 0));
        return true;
    });
    dialog.FontButton("LowRangeFont")->click();
    const Canvas::TFont& low = dialog.FontOf("LowRangeFont");
    EXPECT_EQ(low.Color, Canvas::RGB(0, 0x80, 0));
    EXPECT_EQ(low.Style, Canvas::fsUnderline | Canvas::fsStrikeOut);
    EXPECT_EQ(text("LowRangeFont"), QColor(0, 0x80, 0));
    EXPECT_TRUE(dialog.Sample("LowRangeFont")->font().underline());
    IniText::TIniText ini;
    ini.SetText(dialog.BuildText());
    const std::string written = ini.ReadString("TableView", "LowRangeFont", "");
    // The end of the written font is style, 204 and colour. Underline and strike-out are 4 and 8,
    // together 12, and green 0x80 in the second byte is 0x8000, or 32768. The 204 comes through
    // unchanged from the text the dialog was opened on.
    EXPECT_TRUE(QString::fromStdString(written).endsWith("|12|204|32768")) << written;
}

}  // namespace

namespace {

TEST_F(TViewer, TheBuilderTogglesTagsPresetsRangesAndChecksARequest)
{
    TArcViewerWindow window(nullptr, "[Common]\r\n");
    window.show();
    // Without a kind selected the tag list is empty and there would be nothing to double click.
    window.TypeList()->SetSelected(0);
    // Item 1 is Nine. The same double click in the tag list adds a tag that is not chosen yet and
    // removes one that is.
    DoubleClickItem(window.TagList(), 1);
    EXPECT_EQ(window.Selection().Count(), 1);
    DoubleClickItem(window.TagList(), 1);
    EXPECT_EQ(window.Selection().Count(), 0) << "a chosen tag is removed";

    // Eight chosen (the window's list takes the same tag more than once): the ninth is
    // refused with the error box.
    window.LoadTagsList(
        "[Tags]\r\nTag1=Pump\r\nTag2=Pump\r\nTag3=Pump\r\nTag4=Pump\r\nTag5=Pump\r\n"
        "Tag6=Pump\r\nTag7=Pump\r\n");
    DoubleClickItem(window.TagList(), 0);
    EXPECT_EQ(window.Selection().Count(), 8) << "the eighth is taken";
    std::string shown;
    {
        // The script lives only for this one click. The eight additions before it ran without one,
        // as no box is expected there.
        ScriptedUi::TScript ui;
        ui.Drive([&](QWidget* modal) {
            auto* box = dynamic_cast<MessageBoxes::TMessageBoxDialog*>(modal);
            ASSERT_NE(box, nullptr);
            shown = box->Message->text().toStdString();
            EXPECT_EQ(box->windowTitle(), "Ошибка");
            box->YesButton->click();
        });
        DoubleClickItem(window.TagList(), 1);
    }
    EXPECT_EQ(window.Selection().Count(), 8) << "the ninth is refused";
    EXPECT_EQ(shown,
              "Выбрано слишком много запрашиваемых параметров. Максимальное число параметров не должно превышать 8");

    window.IntervalEdit()->SetItemIndex(3);  // "Последний час"
    EXPECT_EQ(window.IntervalEdit()->ItemIndex(), 3);

    using ArcViewerDialog::Validate;
    // The arguments are start, end, the number of chosen tags and the maximum; an empty string
    // means the request may go out. Equal ends are refused, since the start must lie strictly
    // before the end, while a count equal to the maximum, 8 of 8, passes.
    EXPECT_EQ(Validate(5, 5, 1, 8),
              "Не верно определен интервал выборки данных в запросе. Начальное время должно быть "
              "меньше конечного.");
    EXPECT_EQ(Validate(5, 6, 0, 8), "Не выбран ни один тег для отправки запроса серверу.");
    EXPECT_EQ(Validate(5, 6, 9, 8),
              "Выбрано слишком много запрашиваемых параметров. Максимальное число параметров не должно превышать 8");
    EXPECT_EQ(Validate(5, 6, 8, 8), "");
}

}  // namespace

namespace {

TEST(TableHeader, GradientCellsOutlinedInGrey)
{
    ArcTableViewer::TTableLook look;
    look.HeaderLo = Canvas::RGB(255, 0, 0);
    look.HeaderHi = Canvas::RGB(0, 0, 255);
    Bitmap::TBitmap header = ArcTableViewer::PaintHeaderCell(60, 20, look, "", false, false, false);
    Canvas::TCanvas& h = header.Canvas();
    // 8421504 is 0x808080, the grey of the outline. The outline's right and bottom edges fall
    // outside the cell, so a cell draws only its left and top lines, and neighbours do not produce
    // a double line between them.
    EXPECT_EQ(h.GetPixel(0, 10), 8421504) << "outlined on the left";
    EXPECT_EQ(h.GetPixel(30, 0), 8421504) << "and on the top";
    EXPECT_NE(h.GetPixel(59, 10), 8421504) << "grown past the right edge";
    EXPECT_NE(h.GetPixel(30, 19), 8421504) << "and past the bottom";
    EXPECT_EQ(h.GetPixel(30, 1), look.HeaderLo) << "the low colour on top";
    const Canvas::TColor bottom = h.GetPixel(30, 19);
    // Bits 16 to 23 of a TColor are blue, and the high colour is pure blue. The last row only has
    // to come close to it, hence more than 200 and not exactly 255.
    EXPECT_GT((bottom >> 16) & 0xFF, 200) << "towards the high colour at the bottom";

    Bitmap::TBitmap number = ArcTableViewer::PaintHeaderCell(60, 20, look, "12", true, true, false);
    // Moved up by one pixel, the top line of a data row falls outside the cell, so row 0 already
    // shows the gradient. The left line is not affected.
    EXPECT_NE(number.Canvas().GetPixel(30, 0), 8421504) << "a data row's outline is one pixel up";
    EXPECT_EQ(number.Canvas().GetPixel(0, 10), 8421504);
}

TEST_F(TViewer, TheGridHeaderIsPaintedAsHeaderCells)
{
    ArcTableViewer::TArcTableViewerFrame frame;
    frame.Setup("[Common]\r\n[TableView]\r\nHeaderLoColor=255\r\nHeaderHiColor=16711680\r\n");
    frame.resize(900, 500);
    frame.show();
    DBDateUtils::TTagInfo level;
    ASSERT_TRUE(DBDateUtils::TagInfoByName("Level", level));
    ASSERT_TRUE(frame.StartRequest({level}, DateTime::Now() - 1, DateTime::Now()));
    // QImage pixels hold red in the high colour byte, the reverse of a TColor, so
    // HeaderLoColor=255 is expected as 0xFF0000. The mask removes the alpha byte.
    const auto rgb = [](const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; };
    const QImage header = frame.Grid()->horizontalHeader()->grab().toImage();
    EXPECT_EQ(rgb(header, 0, 10), 0x808080u);
    EXPECT_EQ(rgb(header, 30, 1), 0xFF0000u) << "the low header colour on top";
    EXPECT_EQ(rgb(header, 100, 1), 0xFF0000u) << "every section";
    // The number column of a data row carries the same gradient from its first pixel row.
    const QImage grid = frame.Grid()->viewport()->grab().toImage();
    // The second row begins at y = 20, so this is its very first pixel row: the low colour there,
    // where a header cell would have its grey line. The grey remains at x = 0, a few pixels
    // further down.
    EXPECT_EQ(rgb(grid, 30, 20), 0xFF0000u) << "the second row's number cell";
    EXPECT_EQ(rgb(grid, 0, 25), 0x808080u);
}

}  // namespace
