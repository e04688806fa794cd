// The bitmap table: its text (number with the system's separator, table texts, prefix and
// suffix), the frame its value chooses stretched over the board, justification with
// margins, the see-through flag that a reload forgets, blinking and the dialog.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "platform/format/Locale.h"
#include "platform/text/FixedText.h"
#include "scheme/display/picture/OBmpTbl.h"
#include "scheme/display/picture/TxtCmb.h"
#include "scheme/testkit/ElementFixture.h"
#include "testing/GoldenImage.h"
#include "testing/PaintHelpers.h"
#include "testing/ScriptedUi.h"
#include "testing/TestPaths.h"

namespace {

using namespace FrameTest;
using OBmpTbl::TBitmapWithLable;

constexpr Canvas::TColor kInk = 0x000000;

DLinkLst::TDataToStrItem Row(float lo, float hi, const std::string& text)
{
    DLinkLst::TDataToStrItem item{lo, hi, {}};
    FixedText::WriteShort(item.Text, text);
    return item;
}

class BitmapTableTest : public TElementFixture {
protected:
    void SetUp() override
    {
        TElementFixture::SetUp();
        FSeparator = Locale::DecimalSeparator();
        Locale::SetDecimalSeparator(',');
    }
    void TearDown() override
    {
        Locale::SetDecimalSeparator(FSeparator);
        Element::TBaseElement::SetGlobalBlinkPhase(0);
        TElementFixture::TearDown();
    }
    // A run-time board over (10, 10, 110, 50): a strip of 3 frames 10 x 10 in blue
    // 0x10 * (i + 1), states 0..2 by value.
    std::unique_ptr<TBitmapWithLable> Board()
    {
        auto board = std::make_unique<TBitmapWithLable>(nullptr, Element::TElementCreateInfo{});
        board->Params() = OBmpTbl::DefaultParams();
        board->Params().FrameCount = 3;
        board->SetBounds(Canvas::Rect(10, 10, 110, 50));
        auto strip = std::make_unique<Bitmap::TBitmap>(30, 10);
        for (int i = 0; i < 3; ++i) {
            strip->Canvas().Brush.Color = 0x10 * (i + 1);
            strip->Canvas().FillRect(Canvas::Rect(i * 10, 0, i * 10 + 10, 10));
        }
        board->Strip().SetPicture(std::move(strip));
        for (int i = 0; i < 3; ++i)
            board->StateTable().AddEntry(float(i), float(i), i, i, Element::dkNormal);
        board->Font().Color = kInk;
        board->Tags().AddByName("Level");
        return board;
    }
    TImage Painted(TBitmapWithLable& board, float value)
    {
        board.Tags().Item(0)->Value = value;
        TImage img(120, 60);
        board.Draw(img.Canvas, false);
        return img;
    }
    static int FirstInk(const TImage& img)
    {
        for (int x = 0; x < 120; ++x)
            for (int y = 0; y < 60; ++y)
                if (img.At(x, y) == kInk)
                    return x;
        return -1;
    }
    char FSeparator = ',';
};

TEST_F(BitmapTableTest, TextOfNumbersTablesAndTheDefault)
{
    OBmpTbl::TBitmapTableParams p = OBmpTbl::DefaultParams();
    DLinkLst::TDataToStrList table;
    table.AddItem(Row(1, 1, "Пуск"));
    EXPECT_EQ(OBmpTbl::BoardText(p, table, true, 1234.5678f), "1234,57") << "the system's separator";
    EXPECT_EQ(OBmpTbl::BoardText(p, table, false, 0), "0.0");
    p.DataType = 1;
    p.Prefix = "<";
    p.Suffix = ">";
    EXPECT_EQ(OBmpTbl::BoardText(p, table, true, 1), "<Пуск>");
    EXPECT_EQ(OBmpTbl::BoardText(p, table, true, 2), "<0.0>") << "a value the table does not know";
    p.DefaultText = std::string(255, 'x');
    EXPECT_EQ(OBmpTbl::BoardText(p, table, true, 2).size(), 255u);
}

TEST_F(BitmapTableTest, FrameStretchedOverTheBoardAndTheDefaultState)
{
    auto board = Board();
    board->Params().DefaultText = "";
    board->Params().DataType = 1;
    EXPECT_EQ(Painted(*board, 2).At(60, 30), 0x30);
    EXPECT_EQ(Painted(*board, 1.5f).At(60, 30), 0x30) << "1.5 rounds to 2";
    EXPECT_EQ(Painted(*board, 9).At(60, 30), 0x10) << "no range, no default entry: frame 0";
    const TImage whole = [&] {
        board->Params().FrameCount = 1;
        return Painted(*board, 2);
    }();
    EXPECT_EQ(whole.At(12, 30), 0x10) << "one frame: the whole strip";
    EXPECT_EQ(whole.At(108, 30), 0x30);
}

TEST_F(BitmapTableTest, CentreJustificationWithAMarginMovesLeft)
{
    auto board = Board();
    const int centred = FirstInk(Painted(*board, 1));
    board->Params().HMargin = 10;
    EXPECT_EQ(FirstInk(Painted(*board, 1)), centred - 10);
    board->Params().HJustify = 1;
    const int left = FirstInk(Painted(*board, 1));
    board->Params().HMargin = 0;
    EXPECT_EQ(FirstInk(Painted(*board, 1)), left - 10) << "left: the margin from the edge";
    EXPECT_LE(left - 10, 10 + 2);
}

TEST_F(BitmapTableTest, SeeThroughUntilReloadedAndBlinking)
{
    auto board = Board();
    board->Params().DefaultText = "";
    board->Params().DataType = 1;
    board->Transparent() = true;
    EXPECT_EQ(Painted(*board, 0).At(60, 30), kBackground) << "the frame's top-left colour is see-through";
    Stream::TMemoryStream s;
    board->SaveToStream(&s);
    s.SetPosition(0);
    TBitmapWithLable loaded(nullptr, Element::TElementCreateInfo{});
    ASSERT_TRUE(loaded.LoadFromStream(&s));
    EXPECT_EQ(s.Position(), s.Size());
    EXPECT_FALSE(loaded.Transparent());
    EXPECT_EQ(Painted(loaded, 0).At(60, 30), 0x10);

    // Kind 3 alternates between the entry's frame and its second value's.
    board->Transparent() = false;
    board->StateTable().FreeAll();
    board->StateTable().AddEntry(0, 10, 0, 2, Element::dkBlinking);
    EXPECT_EQ(Painted(*board, 5).At(60, 30), 0x10);
    Element::TBaseElement::SetGlobalBlinkPhase(1);
    board->TimerTick();
    EXPECT_EQ(Painted(*board, 5).At(60, 30), 0x30);
}

TEST_F(BitmapTableTest, GoldenBoardWithShadowedValue)
{
    auto board = Board();
    board->Params().FontShadow = 1;
    board->Params().FontShadowColor = 0xFFFFFF;
    board->Params().FontShadowDepth = 1;
    board->Params().Suffix = " м";
    board->Tags().Item(0)->Value = 2;
    EXPECT_TRUE(GoldenImage::Matches(Painted(*board, 2).Image,
                                     TestPaths::Source("/scheme/display/tests/golden/bmptable_level2.png")));
}

TEST_F(BitmapTableTest, DialogTakesTheFieldsAndLeavesTheColourTable)
{
    auto board = Board();
    board->ColorTable().AddEntry(0, 1, 2, 3, 0);
    ScriptedUi::TScript ui;
    ui.Answer([&](QDialog& d) {
        auto& dialog = dynamic_cast<TxtCmb::TBitmapTableParamDlg&>(d);
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Свойства табло с подложкой...");
        EXPECT_EQ(dialog.Strip->Count, 3);
        EXPECT_FALSE(dialog.TextTableButton->isEnabled());
        dialog.DataTypeButtons[1]->setChecked(true);
        EXPECT_TRUE(dialog.TextTableButton->isEnabled());
        dialog.PrefixEdit->setText("Уровень ");
        dialog.HMarginEdit->setValue(4);
        dialog.accept();
        return true;
    });
    ASSERT_TRUE(board->EditProperties(nullptr));
    EXPECT_EQ(board->Params().DataType, 1);
    EXPECT_EQ(board->Params().Prefix, "Уровень ");
    EXPECT_EQ(board->Params().HMargin, 4);
    EXPECT_EQ(board->StateTable().Count, 3);
    EXPECT_EQ(board->ColorTable().Count, 0);
    EXPECT_TRUE(board->UseGlobalTable());
}

}  // namespace
