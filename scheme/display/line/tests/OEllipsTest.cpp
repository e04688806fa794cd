// Shapes: the "TEllips" set and its stream form, display states from the four tables,
// the figures' corners and painted pixels with shadow, text and border, damaged values,
// and the property dialog.
#include <gtest/gtest.h>

#include <algorithm>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include "core/HostUi.h"
#include "core/VLApi.h"
#include "platform/format/NumFmt.h"
#include "scheme/display/DisplayElements.h"
#include "scheme/display/line/OEllips.h"
#include "scheme/frame/elements/ElementClasses.h"
#include "scheme/frame/model/Streamer.h"
#include "scheme/testkit/ElementFixture.h"
#include "testing/ByteBuilder.h"
#include "testing/PaintHelpers.h"
#include "testing/ScriptedUi.h"

namespace {

using namespace FrameTest;
using Element::TElementCreateInfo;
using OEllips::TShapes;

// Builds the text form in which the decoder parameters hold a colour table. A row is low limit,
// high limit, first colour, second colour and kind.
std::string TableText(std::initializer_list<std::tuple<float, float, int32_t, int32_t, uint8_t>> rows)
{
    ColorIndex::TColorIndexList table;
    for (auto [lo, hi, c1, c2, kind] : rows)
        table.AddEntry(lo, hi, c1, c2, kind);
    std::string text;
    EXPECT_TRUE(table.ToBase64Text(text));
    return text;
}

class ShapesTest : public TElementFixture {
protected:
    // The blink phase is shared by all elements, so it is put back to 0; otherwise a test that
    // ends in phase 1 would change what later tests paint.
    void TearDown() override
    {
        Element::TBaseElement::SetGlobalBlinkPhase(0);
        TElementFixture::TearDown();
    }
    // A run-time figure over (10, 10, 50, 40) without shadow, text or outline, on an
    // opaque white background.
    std::unique_ptr<TShapes> Shape(TElementCreateInfo info = {})
    {
        auto s = std::make_unique<TShapes>(nullptr, info);
        s->SetBounds(Canvas::Rect(10, 10, 50, 40));
        // Params() gives a reference to the figure's own values, so these settings take effect
        // directly. Tests switch single features back on, which keeps shadow, text and outline out
        // of pixels that do not concern them.
        PEllips::TEllipsValues& p = s->Params();
        p.UseShadow = false;
        p.LockTextOutput = true;
        p.PenDisabled = true;
        p.BkGndTransparent = false;
        p.BkGndColor = Canvas::clWhite;
        p.FigureType = OEllips::ftRectangle;
        return s;
    }
    // Saves the figure and loads it into a new one. The info argument decides whether the copy is
    // a run-time or a design element, which matters for the default colour tables.
    std::unique_ptr<TShapes> Reloaded(TShapes& s, TElementCreateInfo info = {})
    {
        Stream::TMemoryStream m;
        EXPECT_TRUE(s.SaveToStream(&m));
        m.SetPosition(0);
        auto back = std::make_unique<TShapes>(nullptr, info);
        EXPECT_TRUE(back->LoadFromStream(&m));
        back->SetBounds(s.Bounds());
        return back;
    }
};

TEST_F(ShapesTest, NewFigureAndItsStreamForm)
{
    TElementCreateInfo design;
    design.Design = 1;
    // The constructor for a newly placed figure sets its own starting values. They are not the
    // values used for keys missing from a stored text, which MissingKeysAndDamagedBlocks checks.
    TShapes shape(nullptr, design, Canvas::Rect(0, 0, 40, 30), {0, 0}, {40, 30});
    const PEllips::TEllipsValues& p = shape.Params();
    EXPECT_EQ(p.FigureType, OEllips::ftEllipse);
    EXPECT_EQ(p.DefFillColor, 0x008000);
    EXPECT_TRUE(p.UseShadow);
    EXPECT_EQ(p.ShadowDept, 2);
    EXPECT_EQ(p.ShadowType, 3);
    EXPECT_TRUE(p.BkGndTransparent);
    EXPECT_FALSE(p.LockTextOutput);
    EXPECT_EQ(shape.GetText(), "0.0");

    // The common part is saved alone to learn its length, so the bytes after it can be read as the
    // figure's own part.
    Stream::TMemoryStream common;
    shape.TElement::SaveToStream(&common);
    Stream::TMemoryStream s;
    ASSERT_TRUE(shape.SaveToStream(&s));
    Stream::TMemoryStream rest(std::vector<uint8_t>(s.Bytes().begin() + common.Bytes().size(), s.Bytes().end()));
    std::string text;
    ASSERT_TRUE(Streamer::ReadTextBlock(&rest, text));
    EXPECT_EQ(rest.Position(), rest.Size()) << "one text block and nothing else";
    const char* keys[] = {
        "[TEllips]",          "UseShadow=1",    "BorderType=0",           "ShadowDept=2",         "ShadowType=3",
        "DefFillColor=32768", "Prefix=\"\"",    "LockTextOutput=0",       "DefStrOutput=\"0.0\"", "Font=\"",
        "BkGndTransparent=1", "BkGndColor=128", "ValueToStrDecoder=\"\"", "FontColorDecoder=\"\""};
    // Searching from the previous hit and not from the start makes the order of the keys count.
    // Colours are stored in decimal: 0x008000 appears as 32768.
    size_t at = 0;
    for (const char* key : keys) {
        const size_t found = text.find(key, at);
        ASSERT_NE(found, std::string::npos) << key << " in order in\n" << text;
        at = found;
    }

    // Leading and trailing blanks would be lost in an unquoted ini value, so this prefix checks
    // that the quotes are written and read back.
    shape.Params().Prefix = " P ";
    shape.Params().FigureType = OEllips::ftValveV;
    shape.Params().BaseColorDecoder = TableText({{0, 10, 0xFF, 0xFF, 0}});
    auto back = Reloaded(shape);
    EXPECT_EQ(back->Params().Prefix, " P ") << "quoted texts keep their blanks";
    EXPECT_EQ(back->Params().FigureType, OEllips::ftValveV);
    EXPECT_EQ(back->Params().BaseColorDecoder, shape.Params().BaseColorDecoder);
}

TEST_F(ShapesTest, MissingKeysAndDamagedBlocks)
{
    // Wraps an ini text in a text block, loads it into fresh parameters and returns the six values
    // to compare. The load itself has to succeed, even for a text with no usable keys.
    auto load = [](const std::string& ini) {
        Stream::TMemoryStream m;
        Streamer::WriteTextBlock(&m, ini);
        m.SetPosition(0);
        PEllips::TEllipsParams p;
        EXPECT_TRUE(p.LoadFromStream(&m));
        return std::make_tuple(p.LockTextOutput, p.BkGndTransparent, p.BkGndColor, p.DefStrOutput, p.UseShadow,
                               p.FigureType);
    };
    // Keys that are missing give locked text, an opaque background of 0x008000 and "####", whereas
    // a new figure starts with unlocked text, a transparent background and "0.0".
    EXPECT_EQ(load("[TEllips]\nFigureType=5\n"),
              std::make_tuple(true, false, 0x008000, std::string("####"), true, uint8_t(5)));
    EXPECT_EQ(load("[TEllips]\nLockTextOutput=7\nUseShadow=0\n"),
              std::make_tuple(true, false, 0x008000, std::string("####"), false, uint8_t(0)))
        << "any non-zero integer is true";
    // A well-formed block with useless content still loads and leaves the defaults. This differs
    // from a missing block, which makes the load fail below.
    EXPECT_EQ(load("not an ini text at all"),
              std::make_tuple(true, false, 0x008000, std::string("####"), true, uint8_t(0)));

    // A record without its text block is damaged.
    auto shape = Shape();
    // A valid common part comes first, so the load gets as far as the text block and fails there,
    // by returning false.
    Stream::TMemoryStream common;
    shape->TElement::SaveToStream(&common);
    TBytes bytes;
    bytes.Append(common.Bytes()).Chars("nothing here that is a block");
    Stream::TMemoryStream m(bytes.Get());
    TShapes loaded(nullptr, TElementCreateInfo{});
    EXPECT_FALSE(loaded.LoadFromStream(&m));
}

// Corners are relative to the figure's own origin. The last argument shifts or slants some
// figures, and halves are rounded down, as in 31 / 2 = 15.
TEST_F(ShapesTest, FigureCorners)
{
    using V = std::vector<Canvas::TPoint>;
    EXPECT_EQ(OEllips::FigurePoints(OEllips::ftTriangleUp, 40, 30, 0), (V{{20, 0}, {40, 30}, {0, 30}}));
    // The parameter moves the apex along its side: 40 / 2 + 3 = 23.
    EXPECT_EQ(OEllips::FigurePoints(OEllips::ftTriangleDown, 40, 30, 3), (V{{0, 0}, {40, 0}, {23, 30}}));
    EXPECT_EQ(OEllips::FigurePoints(OEllips::ftTriangleLeft, 40, 30, 0), (V{{0, 15}, {40, 0}, {40, 30}}));
    EXPECT_EQ(OEllips::FigurePoints(OEllips::ftTriangleRight, 40, 31, 0), (V{{0, 0}, {40, 15}, {0, 31}}));
    // Right triangles, parallelograms and valves end on the last pixel, at 39 and 29, while the
    // other triangles and the rhombus use the full 40 and 30.
    EXPECT_EQ(OEllips::FigurePoints(OEllips::ftRightTriangle1, 40, 30, 0), (V{{0, 0}, {0, 29}, {39, 29}}));
    EXPECT_EQ(OEllips::FigurePoints(OEllips::ftRightTriangle4, 40, 30, 0), (V{{0, 0}, {39, 0}, {39, 29}}));
    // Opposite corners move in opposite directions by 2: the top to 20 + 2 = 22, the bottom to 20
    // - 2 = 18, the right to 15 + 2 = 17 and the left to 15 - 2 = 13.
    EXPECT_EQ(OEllips::FigurePoints(OEllips::ftRhombus, 40, 30, 2), (V{{22, 0}, {40, 17}, {18, 30}, {0, 13}}));
    // The top edge starts 10 further right and the bottom edge ends 10 earlier, at 39 - 10 = 29,
    // so both stay inside the width.
    EXPECT_EQ(OEllips::FigurePoints(OEllips::ftParallelogram, 40, 30, 10), (V{{10, 0}, {39, 0}, {29, 29}, {0, 29}}));
    EXPECT_EQ(OEllips::FigurePoints(OEllips::ftParallelogram, 40, 30, -10), (V{{0, 0}, {29, 0}, {39, 29}, {10, 29}}))
        << "a negative parameter slants the other way";
    // The order of the corners matters: both diagonals are drawn as edges, so the outline crosses
    // itself in the middle and forms two triangles joined at their tips.
    EXPECT_EQ(OEllips::FigurePoints(OEllips::ftValveH, 40, 30, 0), (V{{0, 0}, {39, 29}, {39, 0}, {0, 29}}));
    // An ellipse has no corners, and the empty list says so.
    EXPECT_TRUE(OEllips::FigurePoints(OEllips::ftEllipse, 40, 30, 0).empty());
}

TEST_F(ShapesTest, PaintedFigureShadowAndBackground)
{
    // A rectangle with a down-right shadow of 4: the figure on (0, 0, 36, 26) of the
    // element, the shadow showing right and below.
    auto s = Shape();
    s->Params().UseShadow = true;
    // The depth is taken off the 40 x 30 element, leaving a 36 x 26 figure. In the image the
    // figure covers (10, 10) to (46, 36) and its shadow (14, 14) to (50, 40).
    s->Params().ShadowDept = 4;
    s->Params().ShadowColor = 0x404040;
    s->Params().PenDisabled = false;
    s->Params().PenColor = 0x0000FF;
    TImage img(60, 50);
    s->Draw(img.Canvas, false);
    EXPECT_EQ(img.At(10, 20), 0x0000FF) << "outline";
    EXPECT_EQ(img.At(20, 20), 0x008000) << "fill";
    EXPECT_EQ(img.At(47, 20), 0x404040) << "shadow on the right";
    EXPECT_EQ(img.At(20, 37), 0x404040) << "shadow below";
    EXPECT_EQ(img.At(12, 38), Canvas::clWhite) << "background where the shadow does not reach";
    // The right bound is exclusive, so x = 50 is already outside the element and keeps the image's
    // own background.
    EXPECT_EQ(img.At(50, 20), kBackground);

    // Up-left: the shadow at the origin, the figure moved by the depth.
    s->Params().ShadowType = 0;
    // A fresh image, so nothing from the first drawing can be mistaken for the second. The shadow
    // now covers (10, 10) to (46, 36) and the figure starts at (14, 14).
    TImage img2(60, 50);
    s->Draw(img2.Canvas, false);
    EXPECT_EQ(img2.At(11, 11), 0x404040);
    EXPECT_EQ(img2.At(14, 20), 0x0000FF);
    EXPECT_EQ(img2.At(48, 38), 0x008000);

    // Types above 14 draw the ellipse: the corner stays background.
    auto e = Shape();
    e->Params().FigureType = 15;
    TImage img3(60, 50);
    e->Draw(img3.Canvas, false);
    EXPECT_EQ(img3.At(10, 10), Canvas::clWhite);
    EXPECT_EQ(img3.At(30, 25), 0x008000);

    // A shadow deeper than the element leaves negative sizes and still draws.
    e->Params().UseShadow = true;
    // Against a 40 x 30 element this gives a width of 40 - 100 = -60. No pixel is checked; the
    // drawing just has to return.
    e->Params().ShadowDept = 100;
    e->Draw(img3.Canvas, false);
}

TEST_F(ShapesTest, StatesFollowTheOwnTables)
{
    auto s = Shape();
    s->Params().PenDisabled = false;
    s->Params().PenColor = 0x000000;
    s->Params().LockTextOutput = false;
    s->Params().DefStrOutput = "";
    s->Tags().AddByName("Level");
    // The ranges of the three tables do not overlap, so a tested value hits at most one of them
    // and the other parts keep their defaults. Kind 1 hides the figure.
    s->Params().BaseColorDecoder = TableText({{0, 10, 0x0000FF, 0x0000FF, 0}, {20, 30, 0, 0, 1}});
    s->Params().PenColorDecoder = TableText({{40, 50, 0x00FFFF, 0xFF00FF, 3}});
    s->Params().FontColorDecoder = TableText({{60, 70, 0x00FF00, 0x00FF00, 2}});
    // The decoders are held as text and were set directly, so the tables used for drawing must be
    // rebuilt before their ranges count.
    s->RebuildTables();
    // Sets value and phase, runs the timer tick and then draws into a new image, so a result does
    // not depend on the call before it.
    auto at = [&](float v, int x, int y, uint8_t phase = 0) {
        s->Tags().Item(0)->Value = v;
        Element::TBaseElement::SetGlobalBlinkPhase(phase);
        s->TimerTick();
        TImage img(60, 50);
        s->Draw(img.Canvas, false);
        return img.At(x, y);
    };
    EXPECT_EQ(at(5, 30, 25), 0x0000FF) << "base table";
    EXPECT_EQ(at(15, 30, 25), 0x008000) << "no range: the default";
    EXPECT_EQ(s->GetDisplayState().Kind, 0);
    // Hidden base: the whole figure goes (nothing painted on a panel without background).
    EXPECT_EQ(at(25, 30, 25), kBackground);
    // A blinking pen alone makes the element blink: outline alternates, fill stays.
    s->Tags().Item(0)->Value = 45;
    // The value 45 is in no base range, so kind 3 can come from the pen table alone. The outline
    // shows the first colour in phase 0 and the second in phase 1.
    EXPECT_EQ(s->GetDisplayState().Kind, 3);
    EXPECT_EQ(at(45, 10, 25, 0), 0x00FFFF);
    EXPECT_EQ(at(45, 10, 25, 1), 0xFF00FF);
    EXPECT_EQ(at(45, 30, 25, 1), 0x008000);
    // The right triangles' fill follows the element state and alternates too.
    s->Params().FigureType = OEllips::ftRightTriangle1;
    // With 45 in no base range the fill is the default colour, and phase 0 shows it. The outline
    // is off, and pixel (15, 35) lies well inside the triangle, whose right angle is at the bottom
    // left.
    s->Params().DefFillColor = 0x111111;
    s->Params().PenDisabled = true;
    EXPECT_EQ(at(45, 15, 35, 0), 0x111111);

    // A font state of kind 2 writes the text only in the blink phase.
    s->Params().FigureType = OEllips::ftRectangle;
    s->Params().Font.Color = 0x00FF00;
    // Counts pixels of exactly the font colour inside the element. The fill is 0x111111 here, so a
    // match can come from the text alone; the number depends on the font, hence the check for more
    // than zero.
    auto countText = [&](float v, uint8_t phase) {
        s->Tags().Item(0)->Value = v;
        Element::TBaseElement::SetGlobalBlinkPhase(phase);
        s->TimerTick();
        TImage img(60, 50);
        s->Draw(img.Canvas, false);
        int n = 0;
        for (int y = 10; y < 40; ++y)
            for (int x = 10; x < 50; ++x)
                n += img.At(x, y) == 0x00FF00;
        return n;
    };
    EXPECT_EQ(countText(65, 0), 0);
    EXPECT_GT(countText(65, 1), 0);
}

TEST_F(ShapesTest, DefaultTablesAtRunTimeOnly)
{
    auto s = Shape();
    s->Tags().AddByName("Level");
    s->Params().BaseColorDecoder = TableText({{0, 100, 0x0000FF, 0x0000FF, 0}});
    // The figure holds its own table and also asks for the default one. The run-time copy follows
    // the default table, while the design copy keeps showing its own.
    s->Params().UseDefaultBaseColorDecoder = true;
    auto run = Reloaded(*s);
    TElementCreateInfo design;
    design.Design = 1;
    auto des = Reloaded(*s, design);
    ColorIndex::TColorIndexList defaults;
    ASSERT_TRUE(ColorIndex::CopyDefaultColorTable(&defaults));
    // Entry 0 is read next, so an empty default table has to stop the test here.
    ASSERT_GT(defaults.Count, 0);
    // The low limit of the first default range is used as the value, which relies on limits being
    // inclusive. It must also lie within 0..100, the range of the figure's own table.
    const float v = defaults.Entry(0)->Low;
    run->Tags().Item(0)->Value = v;
    des->Tags().Item(0)->Value = v;
    ColorIndex::TElementDisplayState global{};
    ASSERT_TRUE(defaults.Lookup(v, global));
    // If both tables gave the same colour, the two checks below could not tell which one was used.
    ASSERT_NE(global.Color1, 0x0000FF);
    EXPECT_EQ(run->GetDisplayState().Color1, global.Color1);
    EXPECT_EQ(des->GetDisplayState().Color1, 0x0000FF);
}

TEST_F(ShapesTest, TextBorderAndErasedArea)
{
    auto s = Shape();
    s->Params().LockTextOutput = false;
    s->Params().Prefix = "[";
    s->Params().Postfix = "]";
    // With no tag bound, the default text is placed between prefix and postfix.
    EXPECT_EQ(s->GetText(), "[0.0]");
    s->Tags().AddByName("Level");
    s->Tags().Item(0)->Value = 1.5f;
    s->Params().Digits = 2;
    // The expected text comes from the same formatting routine, so the test passes with either a
    // decimal point or a comma.
    EXPECT_EQ(s->GetText(), "[" + NumFmt::FloatToStrF(1.5, NumFmt::TFloatFormat::Fixed, 8, 2) + "]")
        << "the system's decimal separator stays";
    // Type 1 turns the value into a text from a table. No table is set yet, so the default text is
    // shown, still with prefix and postfix.
    s->Params().TxtDataType = 1;
    s->Params().DefStrOutput = "нет";
    EXPECT_EQ(s->GetText(), "[нет]");
    DLinkLst::TDataToStrList table;
    // The value 1.5 set above lies in 1..2, so it finds this entry once the tables have been
    // rebuilt.
    table.AddItem(DLinkLst::MakeItem(1, 2, "мало"));
    std::string text;
    ASSERT_TRUE(table.ToBase64Text(text));
    s->Params().ValueToStrDecoder = text;
    s->RebuildTables();
    EXPECT_EQ(s->GetText(), "[мало]");

    // Simple border of width 3 on all four sides.
    s->Params().LockTextOutput = true;
    s->Params().BorderType = 1;
    // The border lies inside the element: columns 10 to 12 on the left, so x = 13 is fill again,
    // and up to x = 49 and y = 39 on the far sides.
    s->Params().BorderWidth = 3;
    s->Params().BorderColor = 0xFF0000;
    TImage img(60, 50);
    s->Draw(img.Canvas, false);
    EXPECT_EQ(img.At(10, 25), 0xFF0000);
    EXPECT_EQ(img.At(12, 25), 0xFF0000);
    EXPECT_EQ(img.At(13, 25), 0x008000);
    EXPECT_EQ(img.At(49, 25), 0xFF0000);
    EXPECT_EQ(img.At(30, 39), 0xFF0000);

    // The erased area takes the shadow's sides.
    s->Params().UseShadow = true;
    s->Params().ShadowDept = 5;
    // The rectangle grows by the depth of 5 on the two sides where the shadow falls: type 0 left
    // and top, 1 left and bottom, 2 right and top, 3 right and bottom.
    for (auto [type, r] : std::vector<std::pair<uint8_t, Canvas::TRect>>{{0, Canvas::Rect(5, 5, 50, 40)},
                                                                         {1, Canvas::Rect(5, 10, 50, 45)},
                                                                         {2, Canvas::Rect(10, 5, 55, 40)},
                                                                         {3, Canvas::Rect(10, 10, 55, 45)}}) {
        s->Params().ShadowType = type;
        // AdjustEraseRect changes the bounds themselves, so they are reset for each type;
        // otherwise the growth would add up from one pass to the next.
        s->SetBounds(Canvas::Rect(10, 10, 50, 40));
        s->AdjustEraseRect();
        EXPECT_EQ(s->Bounds(), r) << int(type);
    }
}

TEST_F(ShapesTest, DamagedValuesStayBounded)
{
    auto s = Shape();
    s->Params().PenDisabled = false;
    // Extreme values such as a broken record could hold. INT32_MIN is a special case because
    // negating it overflows an int, as does adding a coordinate to INT32_MAX.
    s->Params().PenWidth = INT32_MAX;
    s->Params().BorderType = 3;
    s->Params().BorderWidth = INT32_MAX;
    s->Params().FigureType = OEllips::ftRhombus;
    s->Params().ExtParam = INT32_MIN;
    s->Params().UseShadow = true;
    s->Params().ShadowDept = INT32_MIN;
    s->Params().Precision = 1000;
    TImage img(60, 50);
    // Kept before drawing, because AdjustEraseRect below replaces the bounds; the allowed area is
    // the union of both rectangles.
    const Canvas::TRect drawn = s->Bounds();
    s->Draw(img.Canvas, false);
    s->AdjustEraseRect();
    // The erase rectangle takes the shadow's side (clamped); the drawing stays inside both.
    Canvas::TRect erase = s->Bounds();
    erase.Left = std::min(erase.Left, drawn.Left);
    erase.Top = std::min(erase.Top, drawn.Top);
    erase.Right = std::max(erase.Right, drawn.Right);
    erase.Bottom = std::max(erase.Bottom, drawn.Bottom);
    ExpectPaintedInside(img, erase);
    // A width of INT32_MAX goes far past the 60 pixel image, so the painting may fill the first 5
    // rows but nothing below them.
    s->SetBounds(Canvas::Rect(0, 0, INT32_MAX, 5));
    TImage wide(60, 50);
    s->Draw(wide.Canvas, false);
    ExpectPaintedInside(wide, Canvas::Rect(0, 0, 60, 5));
}

TEST_F(ShapesTest, DialogStartsFromTheFigureAndWritesBackOnlyOnAccept)
{
    auto s = Shape();
    s->Params().FigureType = OEllips::ftRhombus;
    s->Params().ShadowType = 1;
    s->Params().Prefix = "P";
    s->Tags().AddByName("Level");

    ScriptedUi::TScript ui;
    // Changes a text and the figure type and then cancels, so neither may reach the figure.
    ui.Answer<PEllips::TShapesParamDlg>([&](PEllips::TShapesParamDlg& d) {
        d.PrefixEdit->setText("Q");
        d.FigureButtons[0]->setChecked(true);
        QTest::mouseClick(d.CancelButton, Qt::LeftButton);
        return d.result() == QDialog::Accepted;
    });
    EXPECT_FALSE(s->EditProperties(nullptr));
    EXPECT_EQ(s->Params().Prefix, "P");
    EXPECT_EQ(s->Params().FigureType, OEllips::ftRhombus);

    ui.Answer<PEllips::TShapesParamDlg>([&](PEllips::TShapesParamDlg& d) {
        EXPECT_EQ(d.windowTitle(), "Параметры фигуры...");
        // The blank at the end of the third caption is part of the expected text.
        const char* pages[] = {"Вид", "Текст", "Тень и бордюр ", "Цвет", "Формат", "Шрифт", "Переменная"};
        EXPECT_EQ(d.Pages->count(), 7);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(d.Pages->tabText(i), QString::fromUtf8(pages[i]));
        EXPECT_TRUE(d.FigureButtons[OEllips::ftRhombus]->isChecked());
        EXPECT_EQ(d.FigureButtons[12]->text(), "Параллепипед");
        // The buttons do not stand in the order of the stored types: type 1 belongs to button 3,
        // while button 2, chosen below, stores type 2.
        EXPECT_TRUE(d.ShadowButtons[3]->isChecked()) << "type 1 is \"Снизу слева\"";
        EXPECT_FALSE(d.UseShadowCheck->isChecked());
        EXPECT_FALSE(d.ShadowDepthEdit->isEnabled());
        EXPECT_EQ(d.PrefixEdit->text(), "P");
        EXPECT_EQ(d.TagEdit->text(), "Level");
        // The depth field follows the check box, so it has to be ticked before a depth can be
        // entered.
        d.UseShadowCheck->setChecked(true);
        EXPECT_TRUE(d.ShadowDepthEdit->isEnabled());
        d.ShadowButtons[2]->setChecked(true);
        d.ShadowDepthEdit->setValue(6);
        // This one box sets two stored flags, PenStandartDecoder and UseDefaultPenColorDecoder,
        // and both are checked after accepting.
        d.PenDefaultCheck->setChecked(true);
        d.FillStyleButtons[6]->setChecked(true);
        d.ExtParamEdit->setValue(-12);
        QTest::mouseClick(d.OkButton, Qt::LeftButton);
        return d.result() == QDialog::Accepted;
    });
    EXPECT_TRUE(s->EditProperties(nullptr));
    const PEllips::TEllipsValues& p = s->Params();
    EXPECT_TRUE(p.UseShadow);
    EXPECT_EQ(p.ShadowType, 2);
    EXPECT_EQ(p.ShadowDept, 6);
    EXPECT_TRUE(p.PenStandartDecoder);
    EXPECT_TRUE(p.UseDefaultPenColorDecoder);
    EXPECT_EQ(p.FillStyle, 6);
    EXPECT_EQ(p.ExtParam, -12);
    // Still "P" and the rhombus: the edits of the cancelled dialog did not leak into the second
    // one, and accepting leaves untouched fields as they were.
    EXPECT_EQ(p.Prefix, "P");
    EXPECT_EQ(p.FigureType, OEllips::ftRhombus);
    EXPECT_FALSE(p.BkGndTransparent) << "unchanged";
}

TEST_F(ShapesTest, PanelCreatesThemFromTypeCodeFour)
{
    ElementClasses::TRegistry registry;
    // Registers the display elements in a registry of its own, then looks the figure up by its
    // type code; a failed registration ends the test first.
    ASSERT_TRUE(DisplayElements::Register(registry));
    EXPECT_NE(registry.Find(OEllips::kTypeCode), nullptr);
}

}  // namespace
