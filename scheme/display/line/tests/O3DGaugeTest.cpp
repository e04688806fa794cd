// The 3D gauge: its record and ini-text set in the stream, the fill share and bar
// geometry, segments, the painted cylinder halves, border, text and background picture,
// damaged values that must stay bounded, and the property dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

#include "core/HostUi.h"
#include "core/VLApi.h"
#include "platform/canvas/Bitmap.h"
#include "platform/text/Base64.h"
#include "scheme/display/DisplayElements.h"
#include "scheme/display/line/G3DParam.h"
#include "scheme/display/line/O3DGauge.h"
#include "scheme/frame/elements/ElementClasses.h"
#include "scheme/frame/model/Streamer.h"
#include "scheme/testkit/ElementFixture.h"
#include "testing/ByteBuilder.h"
#include "testing/PaintHelpers.h"
#include "testing/ScriptedUi.h"

namespace {

using namespace FrameTest;
using Element::TElementCreateInfo;
using O3DGauge::T3DGauge;

constexpr const char* kGaugeTags =
    "id;name;value;min;max\n"
    "10;Level;5;0;100\n"
    "11;Wide;0;0;200\n"
    "12;Upside;0;50;10\n";

// Plain colours, one band each, so that pixels name the part they belong to.
constexpr Canvas::TColor kFilled = 0x0000C0;
constexpr Canvas::TColor kEmpty = 0xE0E0E0;
constexpr Canvas::TColor kBack = 0x00A000;

class Gauge3DTest : public TElementFixture {
protected:
    void SetUp() override
    {
        TElementFixture::SetUp();
        Project.Load(kGaugeTags);
    }
    void TearDown() override { TElementFixture::TearDown(); }
    // A run-time gauge over (10, 10, 30, 110) in solid colours (main = second).
    std::unique_ptr<T3DGauge> Gauge(TElementCreateInfo info = {})
    {
        auto g = std::make_unique<T3DGauge>(nullptr, info);
        g->SetBounds(Canvas::Rect(10, 10, 30, 110));
        g->Params().FillColor1 = g->Params().FillColor2 = kFilled;
        g->Params().EmptyColor1 = g->Params().EmptyColor2 = kEmpty;
        g->Props().Color = kBack;
        return g;
    }
    std::unique_ptr<T3DGauge> Reloaded(T3DGauge& g)
    {
        Stream::TMemoryStream s;
        EXPECT_TRUE(g.SaveToStream(&s));
        s.SetPosition(0);
        auto back = std::make_unique<T3DGauge>(nullptr, TElementCreateInfo{});
        EXPECT_TRUE(back->LoadFromStream(&s));
        back->SetBounds(g.Bounds());
        return back;
    }
    // Rows of column x (in 10..110) painted in the colour.
    static int Rows(const TImage& img, int x, Canvas::TColor c)
    {
        int n = 0;
        for (int y = 10; y < 110; ++y)
            n += img.At(x, y) == c;
        return n;
    }
};

TEST_F(Gauge3DTest, RecordAndSetInTheStream)
{
    TElementCreateInfo design;
    design.Design = 1;
    T3DGauge gauge(nullptr, design, Canvas::Rect(0, 0, 20, 40), {0, 0}, {20, 40});
    Stream::TMemoryStream common;
    gauge.TElement::SaveToStream(&common);
    Stream::TMemoryStream s;
    ASSERT_TRUE(gauge.SaveToStream(&s));
    TBytes record;
    record.Append(common.Bytes())
        .I32(50)
        .I32(0x800000)
        .I32(0xFF0000)
        .I32(0x808080)
        .I32(0xC0C0C0)
        .I32(10)
        .U8(0)
        .U8(0)
        .U8(15)
        .U8(0)
        .I32(1)
        .I32(0)
        .U8(1)
        .Zeros(103);
    const std::vector<uint8_t> bytes = s.Bytes();
    ASSERT_GT(bytes.size(), record.Get().size());
    EXPECT_TRUE(std::equal(record.Get().begin(), record.Get().end(), bytes.begin()))
        << "the record, with the extension byte set on save";

    // The set follows as one text block with the keys in the order written.
    Stream::TMemoryStream rest(std::vector<uint8_t>(bytes.begin() + record.Get().size(), bytes.end()));
    std::string text;
    ASSERT_TRUE(Streamer::ReadTextBlock(&rest, text));
    const char* keys[] = {"[T3DGauge]",
                          "Color=32768",
                          "Prefix=",
                          "Postfix=",
                          "Precision=8",
                          "Digits=0",
                          "HJustify=2",
                          "VJustify=2",
                          "HMargine=0",
                          "VMargine=0",
                          "HElementJustify=2",
                          "VElementJustify=2",
                          "HElementMargine=0",
                          "VElementMargine=0",
                          "HElementScale=100",
                          "VElementScale=100",
                          "DrawStyle=0",
                          "DrawStep=10",
                          "LockTextOutput=1",
                          "InternalTransparentColor=0",
                          "ExternalTransparentColor=16777215",
                          "LockExternalTransparentColor=1",
                          "Font=",
                          "BackgroundImage="};
    size_t at = 0;
    for (const char* key : keys) {
        const size_t found = text.find(key, at);
        ASSERT_NE(found, std::string::npos) << key << " in order in\n" << text;
        at = found;
    }

    // Everything comes back, the picture too.
    gauge.Props().Prefix = "Уровень:";
    gauge.Props().DrawStyle = 1;
    gauge.Props().LockTextOutput = false;
    gauge.Props().BackgroundImage = QImage(3, 2, QImage::Format_RGB32);
    gauge.Props().BackgroundImage.fill(QColor(10, 20, 30));
    gauge.Params().Direction = O3DGauge::gdRightToLeft;
    auto back = Reloaded(gauge);
    EXPECT_EQ(std::memcmp(&back->Params(), &gauge.Params(), sizeof gauge.Params()), 0);
    EXPECT_EQ(back->Props().Prefix, "Уровень:");
    EXPECT_EQ(back->Props().DrawStyle, 1);
    EXPECT_FALSE(back->Props().LockTextOutput);
    ASSERT_EQ(back->Props().BackgroundImage.size(), QSize(3, 2));
    EXPECT_EQ(back->Props().BackgroundImage.pixel(2, 1) & 0xFFFFFF, 0x0A141Eu);
}

TEST_F(Gauge3DTest, OldRecordsAndDamagedBlocks)
{
    auto gauge = Gauge();
    Stream::TMemoryStream common;
    gauge->TElement::SaveToStream(&common);

    // Extension byte 0: no block is read and the set keeps its defaults, even after a load
    // that changed them.
    O3DGauge::T3DGaugeParams p = O3DGauge::DefaultParams();
    p.Extended = 0;
    TBytes old;
    old.Append(common.Bytes()).Chars(std::string_view(reinterpret_cast<const char*>(&p), sizeof p)).Chars("XYZ");
    Stream::TMemoryStream s(old.Get());
    T3DGauge loaded(nullptr, TElementCreateInfo{});
    loaded.Props().LockTextOutput = false;
    ASSERT_TRUE(loaded.LoadFromStream(&s));
    EXPECT_EQ(s.Position(), int64_t(old.Get().size()) - 3);
    EXPECT_TRUE(loaded.Props().LockTextOutput);
    EXPECT_EQ(loaded.Props().Color, 0x008000);

    // A short record throws; a damaged block after the record fails the load.
    std::vector<uint8_t> cut(old.Get().begin(), old.Get().end() - 10);
    Stream::TMemoryStream shortStream(cut);
    EXPECT_THROW(loaded.LoadFromStream(&shortStream), Stream::EStreamError);
    p.Extended = 1;
    TBytes damaged;
    damaged.Append(common.Bytes())
        .Chars(std::string_view(reinterpret_cast<const char*>(&p), sizeof p))
        .Chars("not a block");
    Stream::TMemoryStream d(damaged.Get());
    EXPECT_FALSE(loaded.LoadFromStream(&d));
}

TEST_F(Gauge3DTest, IniReadingTakesDefaultsForWhatIsMissingOrBroken)
{
    IniText::TIniText ini;
    ini.SetText("[T3DGauge]\nColor=255\nDrawStep=0\nFont=\nBackgroundImage=!!notbase64\nPrecision=3\n");
    O3DGauge::T3DGaugeAdditionalProperty set;
    const Canvas::TFont font = set.Font;
    set.HElementScale = 40;
    ASSERT_TRUE(set.LoadFromIni(ini));
    EXPECT_EQ(set.Color, 255);
    EXPECT_EQ(set.DrawStep, 10) << "a step of 0 is taken as 10";
    EXPECT_EQ(set.Precision, 3);
    EXPECT_EQ(set.HElementScale, 100) << "missing keys take the defaults";
    EXPECT_TRUE(set.BackgroundImage.isNull());
    EXPECT_EQ(set.Font.Name, font.Name) << "an empty font keeps the current one";

    // A picture that is Base64 but no BMP is none as well.
    ini.SetText(std::string("[T3DGauge]\nBackgroundImage=") + Base64::Encode(std::string_view("BMxxxxxxxx")) + "\n");
    ASSERT_TRUE(set.LoadFromIni(ini));
    EXPECT_TRUE(set.BackgroundImage.isNull());

    // Assign copies through the stream form.
    O3DGauge::T3DGaugeAdditionalProperty source;
    source.Postfix = "%";
    source.VElementMargine = -7;
    set.Assign(&source);
    EXPECT_EQ(set.Postfix, "%");
    EXPECT_EQ(set.VElementMargine, -7);
}

TEST_F(Gauge3DTest, FillShareAndRange)
{
    struct TCase {
        double Value, Low, High, Percent;
    };
    const std::vector<TCase> cases = {
        {50, 0, 200, 25}, {-30, 0, 100, 30},         {250, 0, 100, 100},
        {7, 10, 10, 0},   {std::nan(""), 0, 100, 0}, {-20, -50, 50, 30},
    };
    for (const TCase& c : cases)
        EXPECT_DOUBLE_EQ(O3DGauge::FillPercent(c.Value, c.Low, c.High), c.Percent) << c.Value;

    struct TTag {
        const char* Name;
        double Low, High;
    };
    for (const TTag& t : std::vector<TTag>{{"Wide", 0, 200}, {"Upside", 50, 50}, {"Unknown", 0, 100}, {"", 0, 100}}) {
        auto g = Gauge();
        g->SetRange(t.Name);
        EXPECT_EQ(g->Low(), t.Low) << t.Name;
        EXPECT_EQ(g->High(), t.High) << t.Name;
    }
}

TEST_F(Gauge3DTest, BarGeometry)
{
    O3DGauge::T3DGaugeAdditionalProperty set;
    const Canvas::TRect b = Canvas::Rect(0, 0, 100, 100);
    // Range 0..200, value 50: 25 %; the boundary lies 25 rows above the bottom.
    auto r = O3DGauge::CalcBarRects(b, 25, O3DGauge::gdBottomUp, set);
    EXPECT_EQ(r.Filled, Canvas::Rect(0, 75, 100, 100));
    EXPECT_EQ(r.Empty, Canvas::Rect(0, 0, 100, 75));
    r = O3DGauge::CalcBarRects(b, 25, O3DGauge::gdTopDown, set);
    EXPECT_EQ(r.Filled, Canvas::Rect(0, 0, 100, 25));
    r = O3DGauge::CalcBarRects(b, 25, O3DGauge::gdLeftToRight, set);
    EXPECT_EQ(r.Filled, Canvas::Rect(0, 0, 25, 100));
    r = O3DGauge::CalcBarRects(b, 25, O3DGauge::gdRightToLeft, set);
    EXPECT_EQ(r.Filled, Canvas::Rect(75, 0, 100, 100));
    EXPECT_EQ(r.Empty, Canvas::Rect(0, 0, 75, 100));

    struct TCase {
        int32_t HScale, HJustify, VScale, VJustify, HMargin, VMargin;
        Canvas::TRect Bar;
    };
    const std::vector<TCase> cases = {
        {50, O3DGauge::jCentre, 100, 0, 0, 0, Canvas::Rect(25, 0, 75, 100)},
        {50, O3DGauge::jRight, 100, 0, 0, 0, Canvas::Rect(50, 0, 100, 100)},
        {50, O3DGauge::jLeft, 100, 0, 0, 0, Canvas::Rect(0, 0, 50, 100)},
        {100, O3DGauge::jRight, 30, O3DGauge::jBottom, 0, 0, Canvas::Rect(0, 70, 100, 100)},
        {100, O3DGauge::jRight, 30, O3DGauge::jTop, 0, 0, Canvas::Rect(0, 0, 100, 30)},
        {100, O3DGauge::jRight, 25, O3DGauge::jCentre, 0, 0, Canvas::Rect(0, 37, 100, 62)},
        {45, O3DGauge::jCentre, 100, 0, 5, -3, Canvas::Rect(32, -3, 77, 97)},  // 45 % of 100 = 45, centred at 27
    };
    for (const TCase& c : cases) {
        set.HElementScale = c.HScale;
        set.HElementJustify = c.HJustify;
        set.VElementScale = c.VScale;
        set.VElementJustify = c.VJustify;
        set.HElementMargine = c.HMargin;
        set.VElementMargine = c.VMargin;
        EXPECT_EQ(O3DGauge::CalcBarRects(b, 0, 0, set).Bar, c.Bar) << c.HScale << " " << c.VScale;
    }
}

TEST_F(Gauge3DTest, SegmentsOfTheSegmentedStyle)
{
    using V = std::vector<Canvas::TRect>;
    EXPECT_EQ(O3DGauge::Segments(Canvas::Rect(0, 0, 8, 25), O3DGauge::gdBottomUp, 10),
              (V{Canvas::Rect(0, 15, 8, 25), Canvas::Rect(0, 4, 8, 14), Canvas::Rect(0, 0, 8, 3)}));
    EXPECT_EQ(O3DGauge::Segments(Canvas::Rect(0, 0, 25, 8), O3DGauge::gdRightToLeft, 10),
              (V{Canvas::Rect(0, 0, 10, 8), Canvas::Rect(11, 0, 21, 8), Canvas::Rect(22, 0, 25, 8)}));
    EXPECT_EQ(O3DGauge::Segments(Canvas::Rect(0, 0, 8, 25), O3DGauge::gdTopDown, 0).size(), 3u) << "0 is taken as 10";

    // Drawn: black outlines with silver one pixel inside, on the bar of the element.
    auto g = Gauge();
    g->Props().DrawStyle = 1;
    g->Props().DrawStep = 10;
    TImage img(40, 120);
    g->Draw(img.Canvas, false);
    // The first segment spans rows 100..110 of the element (90..100 in the element's own picture).
    EXPECT_EQ(img.At(15, 100), Canvas::clBlack);
    EXPECT_EQ(img.At(15, 109), Canvas::clBlack);
    EXPECT_EQ(img.At(15, 101), Canvas::clSilver);
    EXPECT_EQ(img.At(15, 110), kBackground);
    EXPECT_EQ(img.At(15, 99), kFilled) << "one row of the bar between segments";
    EXPECT_EQ(img.At(15, 98), Canvas::clBlack) << "the next segment's outline";
}

TEST_F(Gauge3DTest, PaintedPartsForTheDefaultFillAndABoundTag)
{
    // No tag: the default 50 % fills the lower 50 rows.
    auto g = Gauge();
    TImage img(40, 120);
    g->Draw(img.Canvas, false);
    EXPECT_EQ(Rows(img, 15, kFilled), 50);
    EXPECT_EQ(Rows(img, 15, kEmpty), 50);
    EXPECT_EQ(img.At(15, 60), kFilled);
    EXPECT_EQ(img.At(15, 59), kEmpty);
    EXPECT_EQ(img.At(30, 50), kBackground);

    // Range 0..200 through the tag; value 50 is a quarter.
    g->Tags().AddByName("Wide");
    auto bound = Reloaded(*g);
    bound->Tags().Item(0)->Value = 50;
    TImage img2(40, 120);
    bound->Draw(img2.Canvas, false);
    EXPECT_EQ(Rows(img2, 15, kFilled), 25);

    // The cylinder's halves: main to second on the left, back on the right.
    auto shaded = Gauge();
    shaded->Params().FillColor1 = 0x800000;
    shaded->Params().FillColor2 = 0xFF0000;
    shaded->Params().DefaultValue = 100;
    TImage img3(40, 120);
    shaded->Draw(img3.Canvas, false);
    EXPECT_EQ(img3.At(10, 50), 0x800000);
    EXPECT_EQ(img3.At(15, 50), 0xC00000);  // 0x80 + MulDiv(5, 0x7F, 10) = 0x80 + 64
    EXPECT_EQ(img3.At(20, 50), 0xFF0000);
    EXPECT_EQ(img3.At(29, 50), 0x8D0000);  // 0xFF + MulDiv(9, -0x7F, 10) = 0xFF - 114

    // Suspended: nothing.
    ASSERT_TRUE(shaded->SetSuspended(true));
    TImage img4(40, 120);
    shaded->Draw(img4.Canvas, false);
    EXPECT_EQ(img4.At(15, 50), kBackground);
    bool opened = false;
    ScriptedUi::TScript ui;
    ui.AnswerEvery([&](QDialog&) { return opened = true; });
    EXPECT_FALSE(shaded->EditProperties(nullptr));
    EXPECT_FALSE(opened);
}

TEST_F(Gauge3DTest, TextAndBorders)
{
    auto g = Gauge();
    EXPECT_EQ(g->ValueText(), "50") << "no tag: the default fill in the chosen format";
    g->Props().Prefix = "L=";
    g->Props().Postfix = "%";
    g->Props().Digits = 1;
    EXPECT_EQ(g->ValueText(), "L=50.0%");
    {
        // The number takes the project's decimal separator.
        Project.Load(kGaugeTags, "[Project]\nName=Kit\nDecimalSeparator=,\n");
        auto comma = Gauge();
        comma->Props().Digits = 2;
        comma->Tags().AddByName("Level");
        comma->TagValueChanged({comma->Tags().Item(0)->Id, 22.5f, 0, 0, 0});
        EXPECT_EQ(comma->ValueText(), "22,50");
        Project.Load(kGaugeTags);
    }

    // The text is written only when not locked, in the font's colour.
    auto countColour = [](const QImage& image, Canvas::TColor c) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == ((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
        return n;
    };
    g->Props().Font.Color = 0x00FFFF;
    EXPECT_EQ(countColour(g->Compose(), 0x00FFFF), 0);
    g->Props().LockTextOutput = false;
    EXPECT_GT(countColour(g->Compose(), 0x00FFFF), 0);

    // Borders on the element's own picture (20 x 100).
    struct TCase {
        uint8_t Type, Sides;
        int32_t Width;
        std::vector<std::tuple<int, int, Canvas::TColor>> Probes;
    };
    const Canvas::TColor H = Canvas::ColorToRGB(Canvas::clBtnHighlight), S = Canvas::ColorToRGB(Canvas::clBtnShadow);
    const std::vector<TCase> cases = {
        {O3DGauge::bt3Simple,
         O3DGauge::bsLeft | O3DGauge::bsBottom,
         3,
         {{0, 50, 0x0000FF},
          {2, 50, 0x0000FF},
          {3, 50, kEmpty},
          {19, 50, kEmpty},
          {10, 99, 0x0000FF},
          {10, 97, 0x0000FF}}},
        {O3DGauge::bt3RaisedFrame,
         0,
         3,
         {{0, 50, H}, {19, 50, S}, {1, 50, Canvas::clSilver}, {2, 50, Canvas::clSilver}, {3, 50, S}, {4, 50, kEmpty}}},
        {O3DGauge::bt3SunkenPanel, 0, 1, {{0, 50, S}, {19, 50, H}, {1, 50, S}, {2, 50, kEmpty}}},
        {O3DGauge::bt3SunkenFrame, 0, 2, {{0, 50, S}, {1, 50, Canvas::clSilver}, {2, 50, H}, {17, 50, S}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Type));
        auto b = Gauge();
        b->Params().DefaultValue = 0;
        b->Params().BorderType = c.Type;
        b->Params().BorderSides = c.Sides;
        b->Params().BorderWidth = c.Width;
        b->Params().BorderColor = 0x0000FF;
        TImage img(20, 100);
        img.Canvas.Draw(0, 0, b->Compose());
        for (auto [x, y, colour] : c.Probes)
            EXPECT_EQ(img.At(x, y), colour) << x << ", " << y;
    }
}

TEST_F(Gauge3DTest, BackgroundPictureAndItsSeeThroughColours)
{
    // A picture 2 x 2: red with a blue pixel; red is see-through onto the bar, blue onto
    // the scheme.
    auto g = Gauge();
    g->SetBounds(Canvas::Rect(10, 10, 30, 30));
    g->Params().DefaultValue = 100;
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(QColor(255, 0, 0));
    picture.setPixel(1, 1, qRgb(0, 0, 255));
    g->Props().BackgroundImage = picture;
    g->Props().InternalTransparentColor = 0x0000FF;
    g->Props().ExternalTransparentColor = 0xFF0000;
    TImage img(40, 40);
    g->Draw(img.Canvas, false);
    EXPECT_EQ(img.At(12, 12), kFilled) << "the bar shows through the internal colour";
    EXPECT_EQ(img.At(25, 25), 0xFF0000) << "external colour off: drawn opaque";

    g->Props().LockExternalTransparentColor = false;
    TImage img2(40, 40);
    g->Draw(img2.Canvas, false);
    EXPECT_EQ(img2.At(12, 12), kFilled);
    EXPECT_EQ(img2.At(25, 25), kBackground) << "the scheme shows through the external colour";
}

TEST_F(Gauge3DTest, DamagedValuesStayBounded)
{
    // Each of these would be a loop of 2^31 steps or a bitmap of that size if taken as it stands.
    auto g = Gauge();
    g->Params().Density = INT32_MAX;
    g->Params().BorderType = O3DGauge::bt3RaisedPanel;
    g->Params().BorderWidth = INT32_MAX;
    g->Props().DrawStyle = 1;
    g->Props().DrawStep = 1;
    g->Props().VElementMargine = 10000;
    g->Props().HElementScale = 1;
    TImage img(40, 120);
    g->Draw(img.Canvas, false);
    ExpectPaintedInside(img, g->Bounds());
    g->Props().DrawStep = -5;
    g->Props().VElementMargine = -10000;
    g->Params().Direction = O3DGauge::gdLeftToRight;
    TImage img2(40, 120);
    g->Draw(img2.Canvas, false);
    ExpectPaintedInside(img2, g->Bounds());
    g->SetBounds(Canvas::Rect(0, 0, INT32_MAX, INT32_MAX));
    EXPECT_TRUE(g->Compose().isNull());
    TImage img3(40, 120);
    g->Draw(img3.Canvas, false);
    ExpectPaintedInside(img3, Canvas::Rect(0, 0, 0, 0));
}

TEST_F(Gauge3DTest, DialogStartsFromTheGaugeAndWritesBackOnlyOnAccept)
{
    auto g = Gauge();
    g->Params().Direction = O3DGauge::gdLeftToRight;
    g->Params().BorderType = O3DGauge::bt3Simple;
    g->Params().BorderSides = O3DGauge::bsTop;
    g->Props().Prefix = "P";
    g->Tags().AddByName("Level");
    const O3DGauge::T3DGaugeParams before = g->Params();

    ScriptedUi::TScript ui;
    ui.Answer<G3DParam::T_3DGaugePropertyDialog>([&](G3DParam::T_3DGaugePropertyDialog& d) {
        d.DensityEdit->setValue(77);
        d.PrefixEdit->setText("Q");
        d.TagEdit->setText("");
        QTest::mouseClick(d.CancelButton, Qt::LeftButton);
        return d.result() == QDialog::Accepted;
    });
    EXPECT_FALSE(g->EditProperties(nullptr));
    EXPECT_EQ(std::memcmp(&g->Params(), &before, sizeof before), 0);
    EXPECT_EQ(g->Props().Prefix, "P");
    EXPECT_EQ(g->Tags().GetCount(), 1);

    QTemporaryDir dir;
    const std::string bmp = dir.filePath("back.bmp").toStdString();
    {
        Bitmap::TBitmap b(4, 4);
        b.Canvas().Brush = Canvas::TBrush{0x00FF00, Canvas::TBrushStyle::Solid};
        b.Canvas().FillRect(Canvas::Rect(0, 0, 4, 4));
        b.Canvas().SetPixel(0, 0, 0x112233);
        b.Canvas().SetPixel(2, 2, 0x445566);
        b.SaveToFile(bmp);
    }
    ui.Answer<G3DParam::T_3DGaugePropertyDialog>([&](G3DParam::T_3DGaugePropertyDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Свойства 3D-гистограммы");
        EXPECT_EQ(d.Pages->count(), 4);
        EXPECT_EQ(d.Pages->tabText(0), "Цвета");
        EXPECT_EQ(d.Pages->tabText(1), "Бордюр");
        EXPECT_EQ(d.Pages->tabText(2), "Оформление");
        EXPECT_EQ(d.Pages->tabText(3), "Переменная");
        EXPECT_EQ(d.HelpButton->text(), "Помощь");
        EXPECT_EQ(d.OkButton->text(), "Да");
        // Controls start from the gauge.
        EXPECT_EQ(d.DirectionBox->currentIndex(), 2);
        EXPECT_EQ(d.DirectionBox->itemText(2), "Увеличивается слева направо");
        EXPECT_EQ(d.DefaultValueEdit->value(), 50);
        EXPECT_EQ(d.DensityEdit->minimum(), 5);
        EXPECT_EQ(d.DrawStepEdit->maximum(), 1000);
        EXPECT_EQ(d.BorderTypeBox->currentIndex(), 1);
        EXPECT_TRUE(d.SideChecks[2]->isChecked());
        EXPECT_FALSE(d.SideChecks[0]->isChecked());
        EXPECT_TRUE(d.SideChecks[0]->isEnabled());
        EXPECT_EQ(d.PrefixEdit->text(), "P");
        EXPECT_TRUE(d.LockTextCheck->isChecked());
        EXPECT_TRUE(d.HJustifyButtons[2]->isChecked());
        EXPECT_EQ(d.TagEdit->text(), "Level");
        // Border controls follow the type.
        d.BorderTypeBox->setCurrentIndex(0);
        EXPECT_FALSE(d.BorderWidthEdit->isEnabled());
        EXPECT_FALSE(d.SideChecks[0]->isEnabled());
        d.BorderTypeBox->setCurrentIndex(4);
        EXPECT_TRUE(d.BorderWidthEdit->isEnabled());
        EXPECT_FALSE(d.SideChecks[0]->isEnabled());
        // A picture proposes its top-left pixel as external, its centre as internal colour.
        EXPECT_FALSE(d.LoadPicture(dir.filePath("missing.bmp").toStdString()));
        EXPECT_TRUE(d.LoadPicture(bmp));
        EXPECT_EQ(d.ExternalColorButton->Color(), 0x112233);
        EXPECT_EQ(d.InternalColorButton->Color(), 0x445566);
        // Clicks on the preview pick the colours too.
        QTest::mouseClick(d.Preview, Qt::RightButton, {}, QPoint(100, 100));
        EXPECT_EQ(d.ExternalColorButton->Color(), 0x00FF00);
        d.PrecisionEdit->setValue(4);
        d.VScaleEdit->setValue(60);
        d.VElementButtons[1]->setChecked(true);
        ui.QueuePick(HostUi::TPick::Tags, std::string("Wide"));
        QTest::mouseClick(d.TagButton, Qt::LeftButton);
        QTest::mouseClick(d.OkButton, Qt::LeftButton);
        return d.result() == QDialog::Accepted;
    });
    EXPECT_TRUE(g->EditProperties(nullptr));
    O3DGauge::T3DGaugeParams expected = before;
    expected.BorderType = O3DGauge::bt3SunkenPanel;
    EXPECT_EQ(std::memcmp(&g->Params(), &expected, sizeof expected), 0) << "only the changed fields differ";
    EXPECT_EQ(g->Props().Precision, 4);
    EXPECT_EQ(g->Props().VElementScale, 60);
    EXPECT_EQ(g->Props().VElementJustify, O3DGauge::jBottom);
    EXPECT_EQ(g->Props().BackgroundImage.size(), QSize(4, 4));
    EXPECT_EQ(g->Props().ExternalTransparentColor, 0x00FF00);
    EXPECT_EQ(g->Props().Prefix, "P");
    ASSERT_EQ(g->Tags().GetCount(), 1);
    EXPECT_EQ(g->Tags().Item(0)->Name, "Wide");
    EXPECT_EQ(g->High(), 200) << "the range follows the new tag";

    // "Очистить" drops the picture; a blank name unbinds the tag.
    ui.Answer<G3DParam::T_3DGaugePropertyDialog>([&](G3DParam::T_3DGaugePropertyDialog& d) {
        QTest::mouseClick(d.ClearButton, Qt::LeftButton);
        d.TagEdit->setText("  ");
        QTest::mouseClick(d.OkButton, Qt::LeftButton);
        return d.result() == QDialog::Accepted;
    });
    EXPECT_TRUE(g->EditProperties(nullptr));
    EXPECT_TRUE(g->Props().BackgroundImage.isNull());
    EXPECT_EQ(g->Tags().GetCount(), 0);
    EXPECT_EQ(g->High(), 100);
}

TEST_F(Gauge3DTest, PanelCreatesThemFromTypeCodeEighteen)
{
    ElementClasses::TRegistry registry;
    ASSERT_TRUE(DisplayElements::Register(registry));
    EXPECT_NE(registry.Find(O3DGauge::kTypeCode), nullptr);
}

}  // namespace
