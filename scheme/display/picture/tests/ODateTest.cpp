// The date and time board: its text for a fixed clock in each format, the property set's
// ini form and defaults, the board's fill, kinds and erase rectangle, a golden picture,
// and the property dialog.
#include <gtest/gtest.h>

#include <QLabel>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "platform/time/LocalClock.h"
#include "scheme/display/picture/ODate.h"
#include "scheme/display/picture/PDate.h"
#include "scheme/frame/model/Streamer.h"
#include "scheme/testkit/ElementFixture.h"
#include "scheme/testkit/ElementPicture.h"
#include "testing/GoldenImage.h"
#include "testing/PaintHelpers.h"
#include "testing/ScriptedUi.h"
#include "testing/TestPaths.h"

namespace {

using namespace FrameTest;
using ODate::TClockTable;

constexpr Canvas::TColor kUnder = 0x606060;

class ClockTest : public TElementFixture {
protected:
    void SetUp() override
    {
        TElementFixture::SetUp();
        SetTime(DateTime::EncodeDateTime(2026, 3, 7, 9, 5, 4, 0));
        Background = std::make_unique<Bitmap::TBitmap>(120, 50);
        Background->Canvas().Brush.Color = kUnder;
        Background->Canvas().FillRect(Canvas::Rect(0, 0, 120, 50));
    }
    void TearDown() override
    {
        LocalClock::ResetHooks();
        Element::TBaseElement::SetGlobalBlinkPhase(0);
        TElementFixture::TearDown();
    }
    void SetTime(DateTime::TDateTime t)
    {
        LocalClock::SetHooks([t] { return t; }, nullptr);
    }
    std::unique_ptr<TClockTable> Clock()
    {
        Element::TElementCreateInfo info{};
        info.Background = Background.get();
        auto clock = std::make_unique<TClockTable>(nullptr, info);
        clock->SetBounds(Canvas::Rect(10, 10, 110, 40));
        clock->Props().Font.Color = Canvas::clBlack;
        return clock;
    }
    TImage Painted(TClockTable& clock)
    {
        TImage img(120, 50);
        img.Canvas.Draw(0, 0, Background->Image());
        clock.Draw(img.Canvas, false);
        return img;
    }
    std::unique_ptr<Bitmap::TBitmap> Background;
};

TEST_F(ClockTest, TextOfEachFormatForAFixedClock)
{
    const DateTime::TDateTime t = DateTime::EncodeDateTime(2026, 3, 7, 9, 5, 4, 0);
    EXPECT_EQ(ODate::ClockText(ODate::dtDate, t), "07.03.2026");
    EXPECT_EQ(ODate::ClockText(ODate::dtTime, t), "9:05:04");
    EXPECT_EQ(ODate::ClockText(ODate::dtDateTime, t), "07.03.2026 9:05:04");
}

TEST_F(ClockTest, PropertySetDefaultsAndItsIniForm)
{
    ODate::TDateTimeTableProperty fresh;
    EXPECT_EQ(fresh.FontShadowColor, 0x808080);
    EXPECT_TRUE(fresh.Transparent);
    // A text without the key gives $C0C0C0; other keys keep their defaults.
    IniText::TIniText ini;
    ini.SetText("[TDate]\nDateTimeType=2\nShadowType=3\n");
    ODate::TDateTimeTableProperty read;
    EXPECT_TRUE(read.LoadFromIni(ini));
    EXPECT_EQ(read.FontShadowColor, 0xC0C0C0);
    EXPECT_EQ(read.DateTimeType, 2);
    EXPECT_EQ(read.ShadowType, 3);
    EXPECT_EQ(read.FillColor, 0x008000);

    // Stream form: one text block that reads back to the same set.
    fresh.DateTimeType = 1;
    fresh.BorderType = ODate::bbSunkenFrame;
    fresh.Font.Name = "DejaVu Sans";
    Stream::TMemoryStream s;
    ASSERT_TRUE(fresh.SaveToStream(&s));
    s.SetPosition(0);
    std::string text;
    ASSERT_TRUE(Streamer::ReadTextBlock(&s, text));
    EXPECT_NE(text.find("[TDate]"), std::string::npos);
    EXPECT_NE(text.find("BorderType=5"), std::string::npos);
    ODate::TDateTimeTableProperty copy;
    copy.Assign(&fresh);
    EXPECT_EQ(copy.DateTimeType, 1);
    EXPECT_EQ(copy.Font.Name, "DejaVu Sans");
}

TEST_F(ClockTest, BoardFillKindsAndTheEraseRectangle)
{
    auto clock = Clock();
    clock->Props().FillColor = 0x00A000;
    TImage img = Painted(*clock);
    EXPECT_EQ(img.At(12, 12), 0x00A000) << "an opaque board";
    clock->Props().Transparent = false;
    EXPECT_EQ(Painted(*clock).At(12, 12), kUnder) << "a see-through board";

    // The text follows the clock.
    clock->Props().DateTimeType = ODate::dtTime;
    const QImage first = Painted(*clock).Image;
    SetTime(DateTime::EncodeDateTime(2026, 3, 7, 9, 5, 9, 0));
    EXPECT_NE(Painted(*clock).Image, first);

    // Kind 2 alternates the board with the bare background; kinds 4..6 draw nothing.
    clock->Props().Transparent = true;
    clock->SetUseGlobalTable(false);
    clock->Tags().AddByName("Level");
    clock->Tags().Item(0)->Value = 5;
    clock->ColorTable().AddEntry(0, 10, 0x0000FF, 0x00FFFF, Element::dkHiddenBlinking);
    clock->TimerTick();
    EXPECT_EQ(Painted(*clock).At(12, 12), 0x0000FF);
    Element::TBaseElement::SetGlobalBlinkPhase(1);
    clock->TimerTick();
    EXPECT_EQ(Painted(*clock).At(12, 12), kUnder);
    clock->ColorTable().Entry(0)->Kind = Element::dkBlinking;
    EXPECT_EQ(Painted(*clock).At(12, 12), 0x00FFFF) << "blinking swaps the colours";
    clock->ColorTable().Entry(0)->Kind = Element::dkTransparentHidden;
    TImage nothing(120, 50);
    clock->Draw(nothing.Canvas, false);
    EXPECT_EQ(nothing.At(12, 12), kBackground);

    // Drop shadow type 2, depth 5: the erased area grows 5 pixels up and left.
    clock->Props().ShadowType = 2;
    clock->Props().ShadowDept = 5;
    clock->AdjustEraseRect();
    EXPECT_EQ(clock->Bounds(), Canvas::Rect(5, 5, 110, 40));
}

TEST_F(ClockTest, TimerListMembershipFollowsSuspension)
{
    auto clock = Clock();
    EXPECT_TRUE(clock->RedrawEveryTick());
    TimerLst::TTimerList timers;
    clock->AttachTimerList(&timers, 4);
    EXPECT_TRUE(timers.Contains(4));
    EXPECT_TRUE(clock->SetSuspended(true));
    EXPECT_FALSE(timers.Contains(4));
    // A value while suspended is answered and not kept.
    clock->Tags().AddByName("Level");
    clock->Tags().Item(0)->Id = kLevelId;
    CoreRecords::TTagValueEntry entry{};
    entry.Id = kLevelId;
    entry.Value = 7;
    EXPECT_TRUE(clock->TagValueChanged(entry));
    EXPECT_EQ(clock->Tags().Item(0)->Value, 5) << "the value the tag had when bound";
    EXPECT_TRUE(clock->SetSuspended(false));
    EXPECT_TRUE(timers.Contains(4));
    EXPECT_TRUE(clock->TagValueChanged(entry));
    EXPECT_EQ(clock->Tags().Item(0)->Value, 7);
    EXPECT_TRUE(timers.Contains(4)) << "a value never takes the clock off the tick";
}

TEST_F(ClockTest, GoldenBoardWithShadowsAndFrame)
{
    auto clock = Clock();
    clock->Props().DateTimeType = ODate::dtDateTime;
    clock->Props().BorderType = ODate::bbRaisedFrame;
    clock->Props().BorderWidth = 2;
    clock->Props().ShadowType = 3;
    clock->Props().ShadowDept = 3;
    clock->Props().IsFontShadow = true;
    clock->Props().FontShadowColor = 0xFFFFFF;
    clock->Props().Font.SetSize(9);
    clock->SetBounds(Canvas::Rect(10, 10, 150, 40));
    EXPECT_TRUE(GoldenImage::Matches(ElementPicture::DrawAt(*clock, {}, 160, 50, kUnder),
                                     TestPaths::Source("/scheme/display/tests/golden/clock_datetime.png")));
}

TEST_F(ClockTest, DialogEditsCopiesAndTakesThemOnAccept)
{
    auto clock = Clock();
    ScriptedUi::TScript ui;
    ui.Answer([](QDialog& d) {
        auto& dialog = dynamic_cast<PDate::TDateTimeParamDlg&>(d);
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Параметры табло даты и времени");
        EXPECT_EQ(dialog.FontRow->Text->text().toStdString(), "10:10:10") << "the font's sample";
        EXPECT_EQ(dialog.FontRow->Button->text().toStdString(), "...");
        // "Глубина тени:" follows the shadow box as its spin does.
        const auto depthLabel = [&dialog]() -> QLabel* {
            for (QLabel* l : dialog.findChildren<QLabel*>())
                if (l->buddy() == dialog.ShadowDepthEdit)
                    return l;
            return nullptr;
        };
        if (!depthLabel()) {
            ADD_FAILURE() << "no label names the shadow depth";
            return false;
        }
        EXPECT_EQ(depthLabel()->text(), "Глубина тени:");
        EXPECT_FALSE(dialog.ShadowDepthEdit->isEnabled());
        EXPECT_FALSE(depthLabel()->isEnabled());
        dialog.ShadowButtons[4]->setChecked(true);
        EXPECT_TRUE(dialog.ShadowDepthEdit->isEnabled());
        EXPECT_TRUE(depthLabel()->isEnabled());
        dialog.ShowButtons[1]->setChecked(true);
        dialog.BorderButtons[3]->setChecked(true);
        dialog.TransparentCheck->setChecked(true);
        dialog.TagEdit->setText("Level");
        dialog.accept();
        return true;
    });
    ASSERT_TRUE(clock->EditProperties(nullptr));
    EXPECT_EQ(clock->Props().ShadowType, 4);
    EXPECT_EQ(clock->Props().DateTimeType, ODate::dtTime);
    EXPECT_EQ(clock->Props().BorderType, ODate::bbRaisedPanel);
    EXPECT_FALSE(clock->Props().Transparent);
    EXPECT_EQ(clock->Tags().Item(0)->Name, "Level");
}

}  // namespace
