// The bitmap counter: the frame the value chooses (rounding halves to even, the default
// entry, blinking), the element's size following the frame, transparency, a strip read
// again from the scheme file for every draw, the property dialog and its strip page.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>
#include <filesystem>

#include "core/LLApi.h"
#include "core/MsgBoxes.h"
#include "scheme/display/DisplayElements.h"
#include "scheme/display/picture/CntParam.h"
#include "scheme/display/picture/OCntBmp.h"
#include "scheme/display/picture/StripEdit.h"
#include "scheme/frame/elements/ElementClasses.h"
#include "scheme/frame/panel/GDBPanel.h"
#include "scheme/frame/valuetables/CountDlg.h"
#include "scheme/testkit/ElementFixture.h"
#include "scheme/writer/SchemeWriter.h"
#include "testing/PaintHelpers.h"
#include "testing/ScriptedUi.h"
#include "testing/TempDir.h"

namespace {

using namespace FrameTest;
using OCntBmp::TBitmapCounter;

constexpr Canvas::TColor kUnder = 0x606060;

// 90 x 30: frame i is blue 0x10 * (i + 1) with a white bottom-left pixel.
Bitmap::TBitmap ThreeFrames()
{
    Bitmap::TBitmap strip(90, 30);
    for (int32_t i = 0; i < 3; ++i) {
        strip.Canvas().Brush.Color = 0x10 * (i + 1);
        strip.Canvas().FillRect(Canvas::Rect(i * 30, 0, i * 30 + 30, 30));
        strip.Canvas().SetPixel(i * 30, 29, Canvas::clWhite);
    }
    return strip;
}

class BitmapCounterTest : public TElementFixture {
protected:
    void SetUp() override
    {
        TElementFixture::SetUp();
        Background = std::make_unique<Bitmap::TBitmap>(80, 60);
        Background->Canvas().Brush.Color = kUnder;
        Background->Canvas().FillRect(Canvas::Rect(0, 0, 80, 60));
    }
    void TearDown() override
    {
        Element::TBaseElement::SetGlobalBlinkPhase(0);
        TElementFixture::TearDown();
    }
    // A counter at (10, 10) with the three-frame strip, table 0..0 -> 0, 1..1 -> 1, 2..2 -> 2.
    std::unique_ptr<TBitmapCounter> Counter()
    {
        Element::TElementCreateInfo info{};
        info.Background = Background.get();
        auto counter = std::make_unique<TBitmapCounter>(nullptr, info);
        counter->SetBounds(Canvas::Rect(10, 10, 70, 50));
        counter->Params().Count = 3;
        counter->Params().Transparent = 0;
        counter->Strip().SetPicture(std::make_unique<Bitmap::TBitmap>(ThreeFrames()));
        counter->Table().FreeAll();
        counter->Table().DefaultIndex = -1;
        for (int32_t i = 0; i < 3; ++i)
            counter->Table().AddEntry(float(i), float(i), i, i, Element::dkNormal);
        counter->Tags().AddByName("Level");
        return counter;
    }
    TImage Painted(TBitmapCounter& counter, float value)
    {
        counter.Tags().Item(0)->Value = value;
        TImage img(80, 60);
        img.Canvas.Draw(0, 0, Background->Image());
        counter.Draw(img.Canvas, false);
        return img;
    }
    std::unique_ptr<Bitmap::TBitmap> Background;
};

TEST_F(BitmapCounterTest, TheValueChoosesTheFrameRoundingHalvesToEven)
{
    auto counter = Counter();
    struct TCase {
        float Value;
        Canvas::TColor Shown;
    };
    const TCase cases[] = {{0, 0x10}, {1, 0x20}, {2, 0x30}, {1.5f, 0x30}, {2.5f, 0x30}, {0.5f, 0x10}, {1.49f, 0x20}};
    for (const TCase& c : cases) {
        const TImage img = Painted(*counter, c.Value);
        EXPECT_EQ(img.At(20, 20), c.Shown) << c.Value;
    }
    // The element is one frame large, whatever it was drawn as.
    EXPECT_EQ(counter->Bounds(), Canvas::Rect(10, 10, 40, 40));
    const TImage img = Painted(*counter, 2);
    EXPECT_EQ(img.At(39, 39), 0x30);
    EXPECT_EQ(img.At(40, 20), kUnder);

    // No range matches: the default entry, else frame 0 of the state {0, 0, 0}.
    EXPECT_EQ(Painted(*counter, 9).At(20, 20), 0x10);
    counter->Table().DefaultIndex = 2;
    EXPECT_EQ(Painted(*counter, 9).At(20, 20), 0x30);
    // An entry naming a frame the strip does not have shows frame 0.
    counter->Table().AddEntry(9, 9, 7, 7, Element::dkNormal);
    counter->Table().DefaultIndex = -1;
    EXPECT_EQ(Painted(*counter, 9).At(20, 20), 0x10);
    // Frame count 0: the whole strip is the frame.
    counter->Params().Count = 0;
    Painted(*counter, 0);
    EXPECT_EQ(counter->Bounds(), Canvas::Rect(10, 10, 100, 40));
}

TEST_F(BitmapCounterTest, KindsBlinkingAndTransparency)
{
    auto counter = Counter();
    counter->Table().FreeAll();
    counter->Table().AddEntry(0, 10, 0, 1, Element::dkBlinking);
    Element::TBaseElement::SetGlobalBlinkPhase(1);
    counter->TimerTick();
    EXPECT_EQ(Painted(*counter, 5).At(20, 20), 0x20) << "blink phase: the additional frame";
    Element::TBaseElement::SetGlobalBlinkPhase(0);
    counter->TimerTick();
    EXPECT_EQ(Painted(*counter, 5).At(20, 20), 0x10);

    // Hidden kinds restore the background; kinds 4 to 6 draw nothing at run time.
    struct TCase {
        uint8_t Kind;
        Canvas::TColor Shown;
    };
    const TCase cases[] = {{Element::dkHidden, kUnder},
                           {Element::dkTransparent, kBackground},
                           {Element::dkTransparentHidden, kBackground}};
    for (const TCase& c : cases) {
        counter->Table().Entry(0)->Kind = c.Kind;
        TImage img(80, 60);
        counter->Tags().Item(0)->Value = 5;
        counter->Draw(img.Canvas, false);
        EXPECT_EQ(img.At(20, 20), c.Shown) << int(c.Kind);
    }

    // Transparent: the frame's bottom-left colour (white) shows the background.
    counter->Table().Entry(0)->Kind = Element::dkNormal;
    counter->Params().Transparent = 1;
    const TImage img = Painted(*counter, 5);
    EXPECT_EQ(img.At(10, 39), kUnder);
    EXPECT_EQ(img.At(11, 39), 0x10);
}

TEST_F(BitmapCounterTest, SuspendedNoticesAreAnsweredAndNotStored)
{
    auto counter = Counter();
    counter->Tags().Item(0)->Id = kLevelId;
    counter->SetSuspended(true);
    CoreRecords::TTagValueEntry entry{};
    entry.Id = kLevelId;
    entry.Value = 2;
    EXPECT_TRUE(counter->TagValueChanged(entry));
    EXPECT_EQ(counter->Tags().Item(0)->Value, 5) << "the value the tag had when bound";
    counter->SetSuspended(false);
    EXPECT_TRUE(counter->TagValueChanged(entry));
    EXPECT_EQ(counter->State().Color1, 2);
}

// Through the panel: the strip stays in the scheme file and each draw reads it again; a
// file whose strip can no longer be read shows nothing and journals once.
TEST_F(BitmapCounterTest, AStripReadAgainFromTheSchemeFile)
{
    auto counter = Counter();
    counter->Tags().FreeAll();
    Stream::TMemoryStream record;
    counter->SaveToStream(&record);
    SchemeWriter::TSchemeWriter writer;
    writer.Background.Assign(*Background);
    writer.AddRaw(OCntBmp::kTypeCode, std::vector<uint8_t>(record.Memory(), record.Memory() + record.Size()));
    Project.MakeDir("FORMS");
    writer.SaveToFile(Project.Path("FORMS/Counter.gdb"));
    static const bool registered = DisplayElements::Register(ElementClasses::Global());
    ASSERT_TRUE(registered);
    GDBPanel::TGDBPanel panel(nullptr);
    panel.SetShemeName("Counter.gdb");
    ASSERT_TRUE(panel.LoadScheme());
    ASSERT_TRUE(MsgBoxes::Log().empty()) << MsgBoxes::Log()[0].Text;
    ASSERT_EQ(panel.Elements().Count, 1);
    auto* loaded = dynamic_cast<TBitmapCounter*>(panel.Elements().ElementAt(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Strip().Picture(), nullptr);
    EXPECT_GT(loaded->Strip().Position(), 0);
    loaded->SetSuspended(false);  // the panel is not shown
    TImage img(80, 60);
    loaded->Draw(img.Canvas, false);
    EXPECT_EQ(img.At(20, 20), 0x10);
    EXPECT_EQ(loaded->Strip().Picture(), nullptr) << "released after the draw";

    // The file is cut inside the strip behind the panel's back.
    LLApi::Clear();
    std::filesystem::resize_file(Project.Path("FORMS/Counter.gdb"), loaded->Strip().Position() + 40);
    TImage bare(80, 60);
    loaded->Draw(bare.Canvas, false);
    loaded->Draw(bare.Canvas, false);
    EXPECT_EQ(bare.At(20, 20), kBackground);
    EXPECT_EQ(LLApi::Entries().size(), 1u);
}

TEST_F(BitmapCounterTest, DialogLoadsAStripAndResetsTheTable)
{
    auto counter = Counter();
    Bitmap::TBitmap four(40, 10);
    four.Canvas().Brush.Color = 0x00FF00;
    four.Canvas().FillRect(Canvas::Rect(0, 0, 40, 10));
    four.SaveToFile(Project.Path("four.bmp"));
    ScriptedUi::TScript ui;
    ui.Answer([&](QDialog& d) {
        auto& dialog = dynamic_cast<CntParam::TCntBitmapParamDlg&>(d);
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Свойства набора растровых изображений");
        EXPECT_EQ(dialog.Strip->List->count(), 3);
        EXPECT_FALSE(dialog.Strip->LoadStrip(Project.Path("missing.bmp"), 4));
        EXPECT_TRUE(dialog.Strip->LoadStrip(Project.Path("four.bmp"), 4));
        EXPECT_EQ(dialog.Strip->List->count(), 4);
        dialog.Strip->TransparentCheck->setChecked(true);
        dialog.TagEdit->setText("  Pressure ");
        dialog.accept();
        return true;
    });
    ASSERT_TRUE(counter->EditProperties(nullptr));
    EXPECT_EQ(counter->Params().Count, 4);
    EXPECT_EQ(counter->Params().Transparent, 1);
    EXPECT_EQ(counter->Strip().Picture()->Width(), 40);
    EXPECT_EQ(counter->Table().Count, 4);
    EXPECT_EQ(counter->Tags().Item(0)->Name, "Pressure");
    TImage img(80, 60);
    counter->Draw(img.Canvas, false);
    EXPECT_EQ(counter->Bounds(), Canvas::Rect(10, 10, 20, 20));
}

// "Загрузить..." on the strip page: the frame's picture chooser asks the number of states
// (at least 2) over the picture; its OK loads the strip with that many rows and the default
// state table, a cancelled question leaves the page as it was.
TEST(StripEditor, LoadTakesTheStripAndTheStatesTheChooserAsked)
{
    // The editor's empty global tables, as the library has them in design mode (an
    // earlier test of this program may have freed them).
    ColorIndex::CreateGlobalTables();
    TempDir::TTempDir dir;
    Bitmap::TBitmap four(40, 10);
    four.SaveToFile(dir.Path("four.bmp"));
    ColorIndex::TElementStateList table;
    StripEdit::TStripEditor editor(nullptr, nullptr, 0, false, table);

    int minimum = 0;
    // Answers the question with count (0: cancel).
    // The pick gives four.bmp and the question follows it; a cancelled question ends the
    // choice.
    ScriptedUi::TScript ui;
    auto answer = [&](int count) {
        ui.QueuePick(HostUi::TPick::OpenFile, dir.Path("four.bmp"));
        ui.Drive([&minimum, count](QWidget* w) {
            auto* ask = dynamic_cast<CountDlg::TBitmapCountDialog*>(w);
            ASSERT_NE(ask, nullptr);
            minimum = ask->CountSpinEdit->minimum();
            ask->CountSpinEdit->setValue(count);
            count > 0 ? ask->accept() : ask->reject();
        });
    };
    answer(4);
    editor.LoadClick();
    EXPECT_EQ(ui.LastPickHint().Title, "Загрузить...");
    EXPECT_EQ(minimum, 2);
    EXPECT_EQ(editor.Count, 4);
    EXPECT_EQ(editor.List->count(), 4);
    EXPECT_EQ(editor.Strip.Width(), 40);
    EXPECT_EQ(editor.Table.Count, 4);

    answer(0);
    editor.LoadClick();
    EXPECT_EQ(ui.PendingPicks(), 0u);
    EXPECT_EQ(editor.Count, 4);
    EXPECT_EQ(editor.List->count(), 4);
}

// The frame list of the counter's and the bitmap table's dialogs: each row as high as the
// strip with its frame at the left; the selected row navy ($800000) whatever the
// platform's highlight, the others white.
TEST(StripEditor, FrameRowsShowTheirFrameAndTheSelectedRowIsNavy)
{
    const Bitmap::TBitmap strip = ThreeFrames();
    ColorIndex::TElementStateList table;
    StripEdit::TStripEditor editor(nullptr, &strip, 3, false, table);
    editor.resize(300, 200);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    QPalette palette = editor.List->palette();
    palette.setColor(QPalette::Highlight, Qt::green);
    editor.List->setPalette(palette);
    ASSERT_EQ(editor.List->count(), 3);
    editor.List->setCurrentRow(1);
    const QImage view = editor.List->viewport()->grab().toImage();
    const QColor navy(0, 0, 0x80), white(Qt::white);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const QRect r = editor.List->visualItemRect(editor.List->item(row));
        EXPECT_EQ(r.height(), 30);
        EXPECT_EQ(view.pixelColor(r.left() + 15, r.top() + 10), Canvas::ToQColor(0x10 * (row + 1))) << "the frame";
        EXPECT_EQ(view.pixelColor(r.right() - 2, r.top() + 2), row == 1 ? navy : white);
        // The text, 2 pixels right of the frame: white on navy, black on white.
        bool ink = false;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left() + 32; x < r.left() + 80; ++x)
                ink = ink || view.pixelColor(x, y) == (row == 1 ? white : QColor(Qt::black));
        EXPECT_TRUE(ink);
    }
}

}  // namespace
