// The message table: the message list (unique lower bounds, the lowest lower bound wins,
// a repeated lower bound in a file read without losing step), the display time-out that
// writes 0 to the tag, drawing (logo place, wrapping, clipping, a golden picture) and the
// property and message dialogs.
#include <gtest/gtest.h>
#include <QColorDialog>
#include <QTabWidget>
#include <QTest>

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>

#include "core/CNApi.h"
#include "platform/text/FixedText.h"
#include "scheme/display/picture/ODate.h"
#include "scheme/display/picture/OMsgCtrl.h"
#include "scheme/display/picture/PMsgCtrl.h"
#include "scheme/frame/model/Streamer.h"
#include "scheme/testkit/ElementFixture.h"
#include "scheme/testkit/ElementPicture.h"
#include "testing/GoldenImage.h"
#include "testing/PaintHelpers.h"
#include "testing/ScriptedUi.h"
#include "testing/TestPaths.h"

namespace {

using namespace FrameTest;
using OMsgCtrl::TMsgDataItem;
using OMsgCtrl::TMsgTable;

TMsgDataItem Message(float lo, float hi, const std::string& text, int32_t back = 0x000080, int32_t font = 0xFFFFFF)
{
    return TMsgDataItem{lo, hi, back, font, text};
}

class MessageTableTest : public TElementFixture {
protected:
    // A board over (10, 10, 210, 70) on Level, two messages, on the test's clock.
    std::unique_ptr<TMsgTable> Board()
    {
        Element::TElementCreateInfo info;
        info.Clock = &Ticks;
        auto board = std::make_unique<TMsgTable>(nullptr, info);
        board->Params() = OMsgCtrl::DefaultParams();
        board->SetBounds(Canvas::Rect(10, 10, 210, 70));
        board->Messages().AddMessage(Message(0, 10, "Насос 1 в работе", 0x008000));
        board->Messages().AddMessage(Message(5, 20, "Перелив", 0x0000FF));
        board->Tags().AddByName("Level");
        board->SelectMessage();
        return board;
    }
    CoreRecords::TTagValueEntry Value(float v)
    {
        CoreRecords::TTagValueEntry e{};
        e.Id = kLevelId;
        e.Value = v;
        return e;
    }
    float CoreLevel()
    {
        float v = -1;
        CoreRecords::TTimeStamp stamp{};
        CNGetVariableValue(kLevelId, &v, &stamp);
        return v;
    }
    LocalClock::TSteppedClock Ticks{1000, 45444.5};
};

TEST_F(MessageTableTest, ListKeepsLowerBoundsUniqueAndTheLowestWins)
{
    OMsgCtrl::TMsgDataList list;
    EXPECT_TRUE(list.AddMessage(Message(5, 20, "b")));
    EXPECT_TRUE(list.AddMessage(Message(0, 10, "a")));
    EXPECT_FALSE(list.AddMessage(Message(5, 6, "again")));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Item(0).Text, "a");
    EXPECT_EQ(list.FindMessage(7)->Text, "a") << "overlapping ranges: the lowest lower bound";
    EXPECT_EQ(list.FindMessage(15)->Text, "b");
    EXPECT_EQ(list.FindMessage(21), nullptr);

    // A file whose list repeats a lower bound: the whole block is read, the repeat left out.
    Stream::TMemoryStream s;
    const int32_t count = 3;
    s.WriteBuffer(&count, 4);
    for (const TMsgDataItem& m : {Message(0, 1, "x"), Message(0, 5, "repeat"), Message(2, 3, "y")}) {
        OMsgCtrl::TMsgDataRecord r{m.Low, m.High, m.BackColor, m.FontColor, 0, 0, 0};
        s.WriteBuffer(&r, sizeof r);
        Streamer::WriteTextBlock(&s, m.Text);
    }
    s.WriteBuffer("END", 3);
    s.SetPosition(0);
    OMsgCtrl::TMsgDataList read;
    read.LoadFromStream(s);
    EXPECT_EQ(read.Count(), 2);
    EXPECT_EQ(read.Item(1).Text, "y");
    EXPECT_EQ(s.Position(), s.Size() - 3);

    // A count that the record cannot hold is a damaged record, not an allocation.
    Stream::TMemoryStream huge;
    const int32_t many = 100000000;
    huge.WriteBuffer(&many, 4);
    huge.SetPosition(0);
    EXPECT_THROW(read.LoadFromStream(huge), Stream::EStreamError);
}

TEST_F(MessageTableTest, ValuesChooseMessagesAndTheDefaultWhileIdle)
{
    auto board = Board();
    board->Tags().Item(0)->Id = kLevelId;
    EXPECT_EQ(board->Current().Text, "Default String") << "idle until the first notice";
    board->TagValueChanged(Value(7));
    EXPECT_EQ(board->Current().Text, "Насос 1 в работе");
    board->TagValueChanged(Value(15));
    EXPECT_EQ(board->Current().Text, "Перелив");
    EXPECT_EQ(board->Current().BackColor, 0x0000FF);
    board->TagValueChanged(Value(30));
    EXPECT_EQ(board->Current().Text, "Default String");
    EXPECT_EQ(board->Current().BackColor, 0x008000);
    // Time-out 0: a 0 selects its message too, and the board never writes its tag.
    board->TagValueChanged(Value(0));
    EXPECT_EQ(board->Current().Text, "Насос 1 в работе");
    Ticks.Advance(100000);
    EXPECT_FALSE(board->TimerTick());
    EXPECT_EQ(CoreLevel(), 5) << "the core's value is untouched";
}

TEST_F(MessageTableTest, TimeOutShowsTheDefaultAndWritesZero)
{
    auto board = Board();
    board->Params().Timeout = 3000;
    board->Tags().Item(0)->Id = kLevelId;
    TimerLst::TTimerList timers;
    board->AttachTimerList(&timers, 0);
    board->TagValueChanged(Value(8));
    EXPECT_EQ(board->Current().Text, "Насос 1 в работе");
    EXPECT_TRUE(timers.Contains(0));
    Ticks.Advance(2500);
    board->TimerTick();
    EXPECT_TRUE(board->Active());
    // A new value restarts the time-out.
    board->TagValueChanged(Value(9));
    Ticks.Advance(2999);
    board->TimerTick();
    EXPECT_TRUE(board->Active());
    Ticks.Advance(1);
    EXPECT_TRUE(board->TimerTick());
    EXPECT_FALSE(board->Active());
    EXPECT_EQ(board->Current().Text, "Default String");
    EXPECT_EQ(CoreLevel(), 0);
    // Stamped with the board's clock, not the machine's.
    float written = -1;
    CoreRecords::TTimeStamp stamp{};
    CNGetVariableValue(kLevelId, &written, &stamp);
    const DateTime::TTimeStamp expected = DateTime::DateTimeToTimeStamp(Ticks.LocalTime());
    EXPECT_EQ(stamp.Date, expected.Date);
    EXPECT_EQ(stamp.Time, expected.Time);
    EXPECT_FALSE(timers.Contains(0));
    // The 0 coming back changes nothing.
    EXPECT_TRUE(board->TagValueChanged(Value(0)));
    EXPECT_FALSE(board->Active());
    EXPECT_EQ(board->Tags().Item(0)->Value, 9);

    // A negative time-out from a file works as one tick.
    board->Params().Timeout = -20;
    board->TagValueChanged(Value(7));
    Ticks.Advance(OMsgCtrl::kTickMs);
    EXPECT_TRUE(board->TimerTick());
    EXPECT_FALSE(board->Active());
}

TEST_F(MessageTableTest, LogoPlaceWrappingAndClipping)
{
    auto board = Board();
    board->Params().BorderType = 0;
    board->Params().LogoPresent = 1;
    board->Logo() = Bitmap::TBitmap(50, 20);
    board->Logo().Canvas().Brush.Color = 0xFF00FF;
    board->Logo().Canvas().FillRect(Canvas::Rect(0, 0, 50, 20));
    FixedText::WriteShort(board->Params().DefaultText, "");
    board->SelectMessage();
    TImage img(220, 80);
    board->Draw(img.Canvas, false);
    EXPECT_EQ(img.At(10 + 74, 30), 0x008000);
    EXPECT_EQ(img.At(10 + 75, 30), 0xFF00FF) << "centred: (200 - 50) div 2";
    EXPECT_EQ(img.At(10 + 124, 30), 0xFF00FF);
    EXPECT_EQ(img.At(10 + 125, 30), 0x008000);
    EXPECT_EQ(img.At(10 + 75, 19), 0x008000) << "centred vertically: (60 - 20) div 2";

    // A long message wraps into lines inside the offsets and is clipped at the board.
    board->Params().LogoPresent = 0;
    board->Messages().Clear();
    board->Messages().AddMessage(Message(0, 100,
                                         "Давление в коллекторе выше нормы проверьте задвижку номер три "
                                         "на линии подачи и насосы второго контура",
                                         0x000000, 0xFFFFFF));
    board->Tags().Item(0)->Id = kLevelId;
    board->TagValueChanged(Value(1));
    TImage text(220, 80);
    board->Draw(text.Canvas, false);
    int top = 80, bottom = 0, left = 220, right = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 220; ++x)
            if (text.At(x, y) == 0xFFFFFF) {
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
            }
    EXPECT_GT(bottom - top, 20) << "more than one line";
    EXPECT_GE(left, 10 + 5) << "the text offset on the left";
    EXPECT_LE(right, 210 - 5) << "and on the right";
    EXPECT_GE(top, 10);
    EXPECT_LT(bottom, 70) << "clipped at the board";
}

TEST_F(MessageTableTest, GoldenBoardWithShadowsAndSunkenFrame)
{
    auto board = Board();
    board->Params().BorderType = 5;
    board->Params().BorderWidth = 3;
    board->Params().ShadowType = 3;
    board->Params().ShadowDepth = 4;
    board->Params().TextShadowDepth = 1;
    board->Params().TextShadowColor = 0x000000;
    const QImage picture = ElementPicture::DrawAt(*board, {{"Level", 15}}, 220, 80, 0xE0E0E0);
    EXPECT_EQ(board->Current().Text, "Перелив");
    EXPECT_EQ(picture.pixel(212, 72) & 0xFFFFFF, 0u) << "the drop shadow";
    EXPECT_TRUE(GoldenImage::Matches(picture, TestPaths::Source("/scheme/display/tests/golden/msgtable_level15.png")));
}

TEST_F(MessageTableTest, DialogAddsEditsAndNeverDropsAMessage)
{
    auto board = Board();
    std::vector<std::function<void(PMsgCtrl::TMsgDataItemDialog&)>> answers = {
        // Add a message at 30..40.
        [](PMsgCtrl::TMsgDataItemDialog& d) {
            d.LowEdit->setText("30");
            d.HighEdit->setText("40");
            d.TextEdit->setPlainText("Авария");
        },
        // Add one whose lower bound 5 is taken: refused.
        [](PMsgCtrl::TMsgDataItemDialog& d) {
            d.LowEdit->setText("5");
            d.TextEdit->setPlainText("lost");
        },
        // Edit the last (30..40) to lower bound 0, which is taken: it stays as it was.
        [](PMsgCtrl::TMsgDataItemDialog& d) {
            EXPECT_EQ(d.Item.Text, "Авария");
            d.LowEdit->setText("0");
            d.TextEdit->setPlainText("changed");
        },
        // Edit it with an unparsable lower bound: the bound stays, the text changes.
        [](PMsgCtrl::TMsgDataItemDialog& d) {
            d.LowEdit->setText("abc");
            d.HighEdit->setText("45,5");
            d.TextEdit->setPlainText("Авария!");
        },
    };
    size_t next = 0;
    ScriptedUi::TScript ui;
    // Every message dialog the property dialog opens takes the next answer.
    ui.AnswerEvery([&](QDialog& q) {
        auto& d = dynamic_cast<PMsgCtrl::TMsgDataItemDialog&>(q);
        EXPECT_EQ(d.windowTitle().toStdString(), PMsgCtrl::kItemCaption);
        answers.at(next++)(d);
        d.accept();
        return true;
    });
    MsgBoxes::ClearLog();
    ui.Answer([&](QDialog& q) {
        auto& dialog = dynamic_cast<PMsgCtrl::TMsgControlParamDlg&>(q);
        EXPECT_EQ(dialog.windowTitle().toStdString(), PMsgCtrl::kCaption);
        dialog.AddClick();
        dialog.AddClick();
        EXPECT_EQ(dialog.Messages.Count(), 3);
        dialog.MessageList->setCurrentRow(2);
        dialog.EditClick();
        EXPECT_EQ(dialog.Messages.Count(), 3);
        EXPECT_EQ(dialog.Messages.Item(2).Text, "Авария");
        dialog.MessageList->setCurrentRow(2);
        dialog.EditClick();
        dialog.TimeoutEdit->setValue(2000);
        dialog.accept();
        return true;
    });
    ASSERT_TRUE(board->EditProperties(nullptr));
    EXPECT_EQ(MsgBoxes::Log().size(), 1u) << "the refused edit is said";
    ASSERT_EQ(board->Messages().Count(), 3);
    EXPECT_EQ(board->Messages().Item(2).Low, 30);
    EXPECT_EQ(board->Messages().Item(2).High, 45.5f);
    EXPECT_EQ(board->Messages().Item(2).Text, "Авария!");
    EXPECT_EQ(board->Params().Timeout, 2000);
    EXPECT_EQ(board->Params().BorderType, OMsgCtrl::DefaultParams().BorderType);
}

}  // namespace

namespace {

// "Общие" has the sub-pages "Настройки" and "Значение", and a double click on the fill
// colour's panel opens the colour dialog as its button does.
TEST_F(MessageTableTest, DialogsGeneralPageHasTwoSubPagesAndTheFillPanelAnswersADoubleClick)
{
    auto board = Board();
    int32_t chosen = -1;
    QStringList pages;
    ScriptedUi::TScript ui;
    ui.Answer<PMsgCtrl::TMsgControlParamDlg>([&](PMsgCtrl::TMsgControlParamDlg& dialog) {
        auto* general = dialog.FillColorButton->parentWidget();
        while (general && !qobject_cast<QTabWidget*>(general))
            general = general->parentWidget();
        if (auto* tabs = qobject_cast<QTabWidget*>(general))
            for (int i = 0; i < tabs->count(); ++i)
                pages << tabs->tabText(i);
        ui.Drive([](QWidget* w) {
            auto* colours = qobject_cast<QColorDialog*>(w);
            ASSERT_NE(colours, nullptr);
            colours->setCurrentColor(QColor(0x12, 0x34, 0x56));
            colours->accept();
        });
        QTest::mouseDClick(dialog.FillColorButton->Panel, Qt::LeftButton);
        chosen = dialog.FillColorButton->Color();
        return false;
    });
    board->EditProperties(nullptr);
    EXPECT_EQ(pages, (QStringList{"Настройки", "Значение"}));
    EXPECT_EQ(chosen, 0x563412);
}

}  // namespace

namespace {

// Widths from a damaged file: the boards draw in bounded time, their frames no wider than
// the board.
TEST_F(MessageTableTest, BorderWidthsFromAFileAreHeldToTheBoard)
{
    auto board = Board();
    board->Params().BorderWidth = 0x7FFFFFFF;
    ODate::TClockTable clock(nullptr, Element::TElementCreateInfo{});
    clock.SetBounds(Canvas::Rect(10, 10, 210, 70));
    clock.Props().BorderWidth = 0x7FFFFFFF;
    for (uint8_t type = 1; type <= 5; ++type) {
        board->Params().BorderType = type;
        clock.Props().BorderType = type;
        TImage img(220, 80);
        board->Draw(img.Canvas, false);
        clock.Draw(img.Canvas, false);
        EXPECT_EQ(img.At(5, 5), kBackground) << int(type);
    }
}

}  // namespace
