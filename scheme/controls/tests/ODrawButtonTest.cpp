// The drawn button: the on/off table (lookup, text and file forms), the property set's
// ini text, the look chosen by tag, mouse and lock, clicks and events, the glyph frames,
// the caption placement, golden pictures of the looks, and the dialog offscreen.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QValidator>

#include <limits>

#include "core/CNApi.h"
#include "core/MsgBoxes.h"
#include "platform/data/IniText.h"
#include "platform/format/Locale.h"
#include "scheme/controls/ODrawButton.h"
#include "scheme/frame/actions/CondCtrl.h"
#include "scheme/testkit/ElementFixture.h"
#include "scheme/testkit/ElementPicture.h"
#include "scheme/writer/SchemeWriter.h"
#include "testing/GoldenImage.h"
#include "testing/ScriptedUi.h"
#include "testing/TestPaths.h"

namespace {

using namespace FrameTest;
using ODrawButton::TDrawButton;
using OnOffStateEditor::TOnOffStateList;

const Canvas::TRect kRect = Canvas::Rect(5, 5, 85, 35);

std::string Golden(const std::string& name)
{
    return TestPaths::Source("/scheme/controls/tests/golden/") + name;
}

class OnOffTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FSeparator = Locale::DecimalSeparator();
        Locale::SetDecimalSeparator(',');
    }
    void TearDown() override { Locale::SetDecimalSeparator(FSeparator); }

private:
    char FSeparator = '.';
};

TEST_F(OnOffTableTest, LookupTakesTheFirstRangeThenTheDefaultEntry)
{
    TOnOffStateList t;
    t.Add(0, 10, 1);
    t.Add(5, 20, 0);
    EXPECT_EQ(t.GetState(7), 1);   // both hold 7: the first wins
    EXPECT_EQ(t.GetState(10), 1);  // bounds included
    EXPECT_EQ(t.GetState(15), 0);
    t.DefaultIndex = 0;
    EXPECT_EQ(t.GetState(99), 1);  // no range: the default entry
    t.DefaultIndex = 5;
    EXPECT_EQ(t.GetState(99), 0);  // no valid default: off
    TOnOffStateList empty;
    EXPECT_EQ(empty.GetState(1), 0);
}

TEST_F(OnOffTableTest, TextFormOfTheDefaultsAndMalformedTexts)
{
    TOnOffStateList t;
    t.SetDefaults();
    EXPECT_EQ(t.GetText(), "2|0,00000000/0,00000000/0|1,00000000/1,00000000/1|");
    const struct {
        const char* Text;
        bool Result;
        int32_t Entries;
    } cases[] = {
        {"2|0,00000000/0,00000000/0|1,00000000/1,00000000/1|", true, 2},
        {"2|0,5/1,5/1|", false, 0},    // count 2, one entry
        {"1|1/2/1|3/4/0|", false, 0},  // count mismatch
        {"2|1/2/1|3/4|", false, 1},    // the first entry stays
        {"1|a/2/1|", false, 0},
        {"", false, 0},
        {" 1 | 1,5 / 2 / 257 | ", true, 1},  // trimmed; the state's low byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TOnOffStateList r;
        EXPECT_EQ(r.SetText(c.Text), c.Result);
        EXPECT_EQ(r.Count(), c.Entries);
    }
    TOnOffStateList r;
    ASSERT_TRUE(r.SetText(" 1 | 1,5 / 2 / 257 | "));
    EXPECT_DOUBLE_EQ(r.Entries[0].Lo, 1.5);
    EXPECT_EQ(r.Entries[0].State, 1);
}

TEST_F(OnOffTableTest, FileFormAppendsOnImport)
{
    TempProject::TTempProject project;
    TOnOffStateList t;
    t.Add(-1.5, 2.25, 1);
    const std::string file = project.Path("t.bis");
    ASSERT_TRUE(t.ExportToFile(file));
    TOnOffStateList r;
    ASSERT_TRUE(r.ImportFromFile(file));
    ASSERT_TRUE(r.ImportFromFile(file));
    ASSERT_EQ(r.Count(), 2);
    EXPECT_DOUBLE_EQ(r.Entries[1].Lo, -1.5);
    EXPECT_EQ(r.Entries[1].State, 1);
    EXPECT_FALSE(r.ImportFromFile(project.Path("missing.bis")));
    // A count beyond the file is refused, nothing appended.
    Stream::TMemoryStream bad;
    const int32_t n = 5;
    bad.WriteBuffer(&n, sizeof n);
    bad.SetPosition(0);
    EXPECT_FALSE(r.ReadBinary(bad));
    EXPECT_EQ(r.Count(), 2);
}

// A bound the text form cannot carry would turn the button "off" for good at the next
// load: the import refuses the whole file, and what it takes survives the text form.
TEST_F(OnOffTableTest, ImportRefusesBoundsThatDoNotReadBack)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double top = std::numeric_limits<double>::max();  // 1.7976931349E+308 overflows
    const struct {
        const char* Name;
        double Lo, Hi;
        bool Taken;
    } cases[] = {
        {"plain", -1.5, 2.25, true},       {"large but readable", -1e300, 1e300, true},
        {"infinite high", 0, inf, false},  {"infinite low", -inf, 1, false},
        {"NaN low", nan, 1, false},        {"NaN high", 0, nan, false},
        {"largest Double", 0, top, false},
    };
    TempProject::TTempProject project;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Stream::TMemoryStream file;
        const int32_t n = 2;
        file.WriteBuffer(&n, sizeof n);
        const OnOffStateEditor::TOnOffStateEntry good{0, 0, 0, {}}, tried{c.Lo, c.Hi, 1, {}};
        file.WriteBuffer(&good, sizeof good);
        file.WriteBuffer(&tried, sizeof tried);
        const std::string path = project.Path("t.bis");
        file.SaveToFile(path);

        TOnOffStateList table;
        table.SetDefaults();
        EXPECT_EQ(table.ImportFromFile(path), c.Taken);
        ASSERT_EQ(table.Count(), c.Taken ? 4 : 2);  // all entries or none
        TOnOffStateList back;
        ASSERT_TRUE(back.SetText(table.GetText()));
        EXPECT_EQ(back.Count(), table.Count());
        EXPECT_EQ(back.GetState(c.Taken ? c.Hi : 1), 1);
    }
}

TEST(DrawButtonParamTest, IniTextKeepsTheSetAndMissingTableMeansAllOff)
{
    PDrawButton::TDrawButtonParam p;
    EXPECT_EQ(p.Looks[4].Font.Color, 0x808080);
    EXPECT_NE(p.Looks[0].Font.Color, 0x808080);
    p.Caption = "Пуск";
    p.HJustify = PDrawButton::jRight;
    p.Glyph = Bitmap::TBitmap(10, 4);
    p.Looks[2].BkGndColor = 0x123456;
    p.OnOffStates.Clear();
    p.OnOffStates.Add(1, 100, 1);
    p.OnOffStates.DefaultIndex = 0;
    IniText::TIniText ini;
    ASSERT_TRUE(p.SaveToIni(ini));
    EXPECT_EQ(ini.ReadString("TDrawButton", "PressedBkGndColor", ""), std::to_string(0x123456));
    PDrawButton::TDrawButtonParam q;
    ASSERT_TRUE(q.LoadFromIni(ini));
    EXPECT_EQ(q.Caption, "Пуск");
    EXPECT_EQ(q.HJustify, PDrawButton::jRight);
    EXPECT_EQ(q.Glyph.Width(), 10);
    EXPECT_EQ(q.Looks[2].BkGndColor, 0x123456);
    EXPECT_EQ(q.OnOffStates.GetState(50), 1);
    // A cleared glyph writes an empty value, which reads back as no glyph.
    q.Glyph = Bitmap::TBitmap();
    IniText::TIniText again;
    ASSERT_TRUE(q.SaveToIni(again));
    EXPECT_EQ(again.ReadString("TDrawButton", "Gliph", "x"), "");
    PDrawButton::TDrawButtonParam r;
    ASSERT_TRUE(r.LoadFromIni(again));
    EXPECT_TRUE(r.Glyph.Empty());
    // Without the table's key every value is off.
    again.DeleteKey("TDrawButton", "OnOffStateList");
    ASSERT_TRUE(r.LoadFromIni(again));
    EXPECT_EQ(r.OnOffStates.Count(), 0);
    EXPECT_EQ(r.OnOffStates.GetState(1), 0);
}

class DrawButtonTest : public TElementFixture {
protected:
    void TearDown() override
    {
        Element::TBaseElement::SetGlobalBlinkPhase(0);
        TElementFixture::TearDown();
    }
    // A button as the editor makes it, bound to Level with {0: off, 1..100: on}, its click
    // showing "E14", set further by the caller, then loaded at run time.
    std::unique_ptr<TDrawButton> RunTime(const std::function<void(TDrawButton&)>& set = {})
    {
        Element::TElementCreateInfo design{};
        design.Design = 1;
        TDrawButton editor(nullptr, design, kRect, {kRect.Left, kRect.Top}, {kRect.Right, kRect.Bottom});
        editor.Tags().AddByName("Level");
        editor.SetUseGlobalTable(false);
        editor.Params().Caption = "Пуск";
        editor.Params().OnOffStates.Clear();
        editor.Params().OnOffStates.Add(0, 0, 0);
        editor.Params().OnOffStates.Add(1, 100, 1);
        SchemeWriter::SetShowSchemeAction(editor.Actions(), Element::evButtonPress, "E14");
        if (set)
            set(editor);
        Stream::TMemoryStream record;
        editor.SaveToStream(&record);
        record.SetPosition(0);
        Element::TElementCreateInfo info{};
        info.Background = &Background;
        auto loaded = std::make_unique<TDrawButton>(nullptr, info);
        EXPECT_TRUE(loaded->LoadFromStream(&record));
        EXPECT_EQ(record.Position(), record.Size());
        return loaded;
    }
    static void Notice(TDrawButton& b, int32_t id, float value)
    {
        b.TagValueChanged(CoreRecords::TTagValueEntry{id, value, 0, 0, 0});
    }
    Bitmap::TBitmap Background{100, 50};
};

TEST_F(DrawButtonTest, LookFollowsTagMouseAndPress)
{
    auto b = RunTime();
    const struct {
        const char* Name;
        float Value;
        uint8_t Inside;
        bool Press;
        int32_t Look;
    } cases[] = {
        {"off, outside", 0, 0, false, PDrawButton::lkNormal},
        {"off, inside", 0, 1, false, PDrawButton::lkNormalMouseEnter},
        {"on, outside", 5, 0, false, PDrawButton::lkPressed},
        {"on, inside", 5, 1, false, PDrawButton::lkPressedMouseEnter},
        {"in no range, no default entry", 150, 0, false, PDrawButton::lkNormal},
        {"pressed, inside", 0, 1, true, PDrawButton::lkPressedMouseEnter},
    };
    b->Params().OnOffStates.DefaultIndex = 7;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Notice(*b, kLevelId, c.Value);
        b->MouseEnterLeave(c.Inside);
        if (c.Press)
            b->ButtonMouseDown(Qt::RightButton);
        EXPECT_EQ(b->SelectLook(), c.Look);
        if (c.Press)
            b->ButtonMouseUp(Qt::RightButton);
    }
    // A right press shows the pressed look but runs nothing; leaving with the button held
    // clears the press.
    b->ButtonMouseDown(Qt::RightButton);
    b->MouseEnterLeave(0);
    EXPECT_EQ(b->Look(), PDrawButton::lkNormal);
    EXPECT_TRUE(Recorder.Commands().empty());
}

TEST_F(DrawButtonTest, ClickRunsEvent14UnlessLocked)
{
    auto b = RunTime([](TDrawButton& e) { e.Lock()->SetConditions("Pressure > 0"); });
    Notice(*b, kPressureId, 1);  // a condition variable's notice re-selects the look
    EXPECT_EQ(b->Look(), PDrawButton::lkNormalLock);
    EXPECT_EQ(b->MouseEnterLeave(1), Qt::ArrowCursor);
    b->ButtonClick();
    EXPECT_TRUE(Recorder.Commands().empty());
    ASSERT_GE(CNSetVariableValue(kPressureId, 0, 0, 0), 0);
    Notice(*b, kPressureId, 0);
    EXPECT_EQ(b->Look(), PDrawButton::lkPressed);  // Level 5 is on
    EXPECT_EQ(b->MouseEnterLeave(1), Qt::PointingHandCursor);
    b->ButtonClick();
    EXPECT_EQ(Recorder.Commands(), std::vector<std::string>{"E14"});
}

TEST_F(DrawButtonTest, ButtonWindowOnThePanelTakesTheMouse)
{
    QWidget panel;
    panel.resize(200, 100);
    auto editorMade = RunTime();
    Stream::TMemoryStream record;
    editorMade->SaveToStream(&record);
    record.SetPosition(0);
    TDrawButton b(&panel, Element::TElementCreateInfo{});
    ASSERT_TRUE(b.LoadFromStream(&record));
    ASSERT_NE(b.Control(), nullptr);
    EXPECT_EQ(b.Control()->geometry(), QRect(kRect.Left, kRect.Top, 81, 31));
    b.Control()->MouseEnter();
    EXPECT_EQ(b.Look(), PDrawButton::lkPressedMouseEnter);  // Level 5 is on
    EXPECT_EQ(b.Control()->cursor().shape(), Qt::PointingHandCursor);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(b.Control(), &press);
    EXPECT_TRUE(b.Pressed());
    QCoreApplication::sendEvent(b.Control(), &release);
    EXPECT_FALSE(b.Pressed());
    EXPECT_EQ(Recorder.Commands(), std::vector<std::string>{"E14"});
}

TEST_F(DrawButtonTest, GlyphStripGivesFiveFramesAndHiddenKindShowsTheScheme)
{
    auto b = RunTime([](TDrawButton& e) {
        Bitmap::TBitmap strip(100, 10);
        for (int i = 0; i < 5; ++i) {
            strip.Canvas().Brush.Color = static_cast<Canvas::TColor>(0x101010 * (i + 1));
            strip.Canvas().FillRect(Canvas::Rect(i * 20, 0, i * 20 + 20, 10));
        }
        e.Params().Glyph = strip;
        e.Params().UsePicture = true;
        e.Params().Transparent = false;
        e.Params().Caption.clear();
    });
    EXPECT_EQ(b->GlyphCount(), 5);
    Notice(*b, kLevelId, 5);
    b->MouseEnterLeave(1);
    Bitmap::TBitmap picture = b->PaintButton(1);
    // Look 3 shows the fourth frame in the middle of the button.
    EXPECT_EQ(picture.PixelColor(40, 15), 0x404040);

    // Display kind 1 from the element's colour table: the scheme under the button.
    Background.Canvas().Brush.Color = 0x00FFFF;
    Background.Canvas().FillRect(Canvas::Rect(0, 0, 100, 50));
    b->ColorTable().AddEntry(0, 100, 0, 0, Element::dkHidden);
    picture = b->PaintButton(0);
    EXPECT_EQ(picture.PixelColor(40, 15), 0x00FFFF);
}

TEST_F(DrawButtonTest, CaptionJustifiedRightEndsAtTheOffsetFromTheEdge)
{
    auto b = RunTime([](TDrawButton& e) {
        e.Params().HJustify = PDrawButton::jRight;
        e.Params().TextMargineX = 6;
        for (auto& look : e.Params().Looks) {
            look.BkGndType = 0;
            look.BkGndColor = 0xFFFFFF;
            look.BorderType = 0;
            look.Font.Color = 0;
        }
    });
    const Bitmap::TBitmap picture = b->PaintButton(0);
    int32_t rightmost = -1;
    for (int32_t x = 0; x < picture.Width(); ++x)
        for (int32_t y = 0; y < picture.Height(); ++y)
            if (picture.PixelColor(x, y) != 0xFFFFFF)
                rightmost = std::max(rightmost, x);
    EXPECT_GE(rightmost, picture.Width() - 6 - 3);
    EXPECT_LT(rightmost, picture.Width() - 6);
}

TEST_F(DrawButtonTest, PictureNamedByTheSetReplacesTheGlyphOnlyFromTheProjectsPictureFolder)
{
    Project.MakeDir("Data/Graphics");
    Bitmap::TBitmap strip(50, 8);
    strip.SaveToFile(Project.Path("Data/Graphics/Start.bmp"));
    Project.MakeDir("Outside");
    strip.SaveToFile(Project.Path("Outside/Other.bmp"));
    const struct {
        const char* Name;
        int32_t GlyphWidth;  // 0: no glyph
    } cases[] = {
        {"start.BMP", 50},               // letter case does not matter
        {"Missing.bmp", 20},             // the stored glyph stays
        {"..\\Outside\\Other.bmp", 20},  // never outside the folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto b = RunTime([&](TDrawButton& e) {
            e.Params().Glyph = Bitmap::TBitmap(20, 8);
            e.Params().PictureName = c.Name;
        });
        EXPECT_EQ(b->Params().Glyph.Width(), c.GlyphWidth);
        EXPECT_TRUE(b->Params().PictureName.empty());
    }
}

// The five looks as the defaults draw them, one picture each.
TEST_F(DrawButtonTest, GoldenLooks)
{
    auto b = RunTime([](TDrawButton& e) {
        e.Params().MargineXExt = 1;
        e.Params().MargineYExt = 1;
        e.Lock()->SetConditions("Temp > 10");
    });
    const struct {
        const char* File;
        float Level;
        float Temp;
        uint8_t Inside;
    } looks[] = {
        {"drawbutton_normal.png", 0, 0, 0},   {"drawbutton_normal_mouse.png", 0, 0, 1}, {"drawbutton_on.png", 1, 0, 0},
        {"drawbutton_on_mouse.png", 1, 0, 1}, {"drawbutton_locked.png", 1, 20, 0},
    };
    for (const auto& l : looks) {
        SCOPED_TRACE(l.File);
        ASSERT_GE(CNSetVariableValue(kTempId, l.Temp, 0, 0), 0);
        b->MouseEnterLeave(l.Inside);
        EXPECT_TRUE(
            GoldenImage::Matches(ElementPicture::DrawAt(*b, {{"Level", l.Level}}, 90, 40, 0xE0E0E0), Golden(l.File)));
    }
}

TEST_F(DrawButtonTest, DialogOkTakesTheSetAndDropsTheTablesDefaultIndex)
{
    auto b = RunTime();
    ScriptedUi::TScript ui;
    ui.Answer<PDrawButton::TDrawButtonEditor>([](PDrawButton::TDrawButtonEditor& dialog) {
        dialog.CaptionEdit->setText("Стоп");
        dialog.Params.OnOffStates.DefaultIndex = 1;
        dialog.TagRow->Edit->setText(" Pressure ");
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    });
    ASSERT_TRUE(b->EditProperties(nullptr));
    EXPECT_EQ(b->ShownCaption(), "Стоп");
    EXPECT_EQ(b->Params().OnOffStates.DefaultIndex, 0);
    EXPECT_EQ(b->Params().OnOffStates.Count(), 2);
    ASSERT_EQ(b->Tags().GetCount(), 1);
    EXPECT_EQ(b->Tags().Item(0)->Name, "Pressure");
}

TEST_F(DrawButtonTest, OnOffEditorAddsAndRefusesValuesThatAreNoNumbers)
{
    TOnOffStateList table;
    table.SetDefaults();
    OnOffStateEditor::TOnOffStateEditorDialog dialog(nullptr, table);
    EXPECT_EQ(dialog.DefaultIndexEdit->maximum(), 2);
    dialog.FromEdit->setText("2");
    dialog.ToEdit->setText("5");
    dialog.AddButton->click();
    EXPECT_EQ(dialog.Table.Count(), 3);
    EXPECT_EQ(dialog.DefaultIndexEdit->maximum(), 2);
    MsgBoxes::ClearLog();
    dialog.FromEdit->setText(",");
    dialog.AddButton->click();
    EXPECT_EQ(dialog.Table.Count(), 3);
    ASSERT_EQ(MsgBoxes::Log().size(), 1u);
    EXPECT_EQ(MsgBoxes::Log()[0].Caption, "Ошибка");
    // Digits alone can make a number beyond what the table's text form reads back.
    MsgBoxes::ClearLog();
    dialog.FromEdit->setText("0");
    dialog.ToEdit->setText(QString(320, '9'));
    dialog.AddButton->click();
    EXPECT_EQ(dialog.Table.Count(), 3);
    EXPECT_EQ(MsgBoxes::Log().size(), 1u);
    // 1.797693134862e308 is a Double; rounded to 11 digits it is not.
    dialog.ToEdit->setText("1797693134862" + QString(296, '0'));
    dialog.AddButton->click();
    EXPECT_EQ(dialog.Table.Count(), 3);
    // No sign can be typed.
    int pos = 0;
    QString minus = "-1";
    EXPECT_EQ(dialog.FromEdit->validator()->validate(minus, pos), QValidator::Invalid);
}

}  // namespace
