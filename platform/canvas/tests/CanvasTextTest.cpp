// Text by metrics, not by glyph pixels: widths and heights of known strings in the mapped
// faces, font size and height conversions, and DrawText's line splits.
#include <gtest/gtest.h>

#include <QFontInfo>

#include "platform/canvas/Canvas.h"

using namespace Canvas;

namespace {

// Measures and draws short strings on small in-memory images, then compares the results with
// arithmetic on font metrics, with single pixels at the corners of the text cell, or with the
// bounding box of the ink. Each canvas test builds a white image, puts a TCanvas over it and sets
// the font before measuring, since extents depend on it. The drawing tests take their expected
// positions from the same canvas's own measurements, so they rest on the metric tests, which check
// those measurements against outside numbers. The cases sit in tables, and where a row label is
// traced, a failure names its row.
QImage White(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(0x00FFFFFFu);
    return img;
}

// Bounding box of the pixels that differ from white; empty when none.
TRect InkBox(const QImage& img)
{
    // Starts inside out, so the first ink pixel sets all four sides through min and max. A lone
    // pixel at (12, 7) gives {12, 7, 13, 8}.
    TRect r{img.width(), img.height(), 0, 0};
    // Only the low 24 bits are compared, because the top byte of an RGB32 pixel carries no colour.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                r.Left = std::min(r.Left, x);
                r.Top = std::min(r.Top, y);
                // Right and Bottom are one past the last ink pixel, so callers can compare them
                // directly with a rectangle's exclusive edges.
                r.Right = std::max(r.Right, x + 1);
                r.Bottom = std::max(r.Bottom, y + 1);
            }
    // Without ink the box is still inside out, and a default rectangle replaces it.
    return r.IsEmpty() ? TRect{} : r;
}

}  // namespace

TEST(CanvasFont, FaceNamesMapToInstalledMetricCompatibleFaces)
{
    struct TRow {
        const char* Name;
        const char* Installed;
    } rows[] = {
        {"Arial", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"Verdana", "DejaVu Sans"},
        {"Tahoma", "DejaVu Sans Condensed"},
        {"arial", "Liberation Sans"},
        {"Some Other Face", "Some Other Face"},
    };
    // The lower-case row shows that case does not matter to the lookup, and the last row that an
    // unlisted name comes back unchanged.
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(MapFaceName(row.Name), row.Installed);
    }
    // QFontInfo reports the family the font system really matched, not the one requested. A
    // machine without these faces therefore fails here, which also explains any width mismatches
    // in the tests below.
    for (const char* face : {"Arial", "Times New Roman", "Courier New", "Verdana"}) {
        TFont f;
        f.Name = face;
        QFontInfo info(ToQFont(f));
        EXPECT_EQ(info.family().toStdString(), MapFaceName(face)) << face;
    }
}

TEST(CanvasFont, SizeAndHeightAt96Dpi)
{
    // Height = -MulDiv(Size, 96, 72), Size = -MulDiv(Height, 72, 96), halves away from zero.
    struct TRow {
        int Size;
        int Height;
    } rows[] = {{8, -11}, {9, -12}, {10, -13}, {12, -16}, {14, -19}, {72, -96}};
    // Size 8 gives 8 * 96 / 72 = 10.67, so -11, and back 11 * 72 / 96 = 8.25, so 8. The round trip
    // holds because rounding to a pixel shifts the size by at most 0.375 point, less than the half
    // that would change it.
    for (const TRow& row : rows) {
        TFont f;
        f.SetSize(row.Size);
        EXPECT_EQ(f.Height, row.Height) << row.Size;
        EXPECT_EQ(f.Size(), row.Size) << row.Size;
    }
}

TEST(CanvasText, WidthsAndHeightsOfKnownStrings)
{
    // Advance widths of the metric-compatible faces (units of 2048 per em) scaled to the
    // pixel size, and the cell height ascent + descent; a pixel of hinting either way.
    struct TRow {
        const char* Face;
        // Negative: the em height in pixels, so a width is the sum of advances * |Height| / 2048.
        // "Hello" in Arial at -32 is 4667 * 32 / 2048 = 72.9 wide.
        int Height;
        const char* Text;
        double Width;
        double Cell;
    } rows[] = {
        // Arial: H 1479, e 1139, l 455, o 1139; ascent 1854, descent 434.
        {"Arial", -11, "Hello", (1479 + 1139 + 455 + 455 + 1139) * 11 / 2048.0, (1854 + 434) * 11 / 2048.0},
        {"Arial", -32, "Hello", (1479 + 1139 + 455 + 455 + 1139) * 32 / 2048.0, (1854 + 434) * 32 / 2048.0},
        // Courier New: every glyph 1229 wide.
        {"Courier New", -20, "ABCDEFGHIJ", 10 * 1229 * 20 / 2048.0, (1705 + 615) * 20 / 2048.0},
        // Times New Roman: H 1479, g 1024; ascent 1825, descent 443.
        {"Times New Roman", -24, "Hg", (1479 + 1024) * 24 / 2048.0, (1825 + 443) * 24 / 2048.0},
    };
    // Nothing is drawn here, so the image may be far smaller than the strings measured.
    QImage img = White(8, 8);
    TCanvas c(&img);
    for (const TRow& row : rows) {
        SCOPED_TRACE(std::string(row.Face) + " " + row.Text);
        // One canvas serves all the rows, so a measurement kept from the previous font would fail
        // the next row.
        c.Font.Name = row.Face;
        c.Font.Height = row.Height;
        TSize e = c.TextExtent(row.Text);
        EXPECT_NEAR(e.cx, row.Width, 2.0);
        EXPECT_NEAR(e.cy, row.Cell, 1.5);
        // These must agree exactly with TextExtent, as other tests mix the three calls.
        EXPECT_EQ(c.TextWidth(row.Text), e.cx);
        EXPECT_EQ(c.TextHeight(row.Text), e.cy);
    }
    EXPECT_EQ(c.TextWidth(""), 0);
}

TEST(CanvasText, PositiveHeightIsTheCellHeight)
{
    QImage img = White(8, 8);
    TCanvas c(&img);
    c.Font.Name = "Arial";
    // Arial's cell is 2288 / 2048 of its em. Taking 40 as the em height would give a cell of about
    // 44.7, well outside the tolerance of 1.
    for (int h : {13, 16, 24, 40}) {
        c.Font.Height = h;
        EXPECT_NEAR(c.TextHeight("Hg"), h, 1) << h;
    }
}

TEST(CanvasText, TextOutBackgroundAndPenPosition)
{
    QImage img = White(120, 40);
    TCanvas c(&img);
    c.Font.Name = "Arial";
    c.Font.Height = -16;
    c.Font.Color = clBlack;
    c.Brush.Color = clYellow;
    c.Brush.Style = TBrushStyle::Solid;
    TSize e = c.TextExtent("Abc");
    c.TextOut(10, 5, "Abc");
    // The pen moves right by the text's width and keeps its y.
    EXPECT_EQ(c.PenPos(), (TPoint{10 + e.cx, 5}));
    // Opaque: the whole cell is yellow or ink, nothing outside it changed.
    EXPECT_EQ(c.GetPixel(10, 5), clYellow);
    // The cell is half-open: its last pixel is at 10 + cx - 1, and column 10 + cx is already
    // outside.
    EXPECT_EQ(c.GetPixel(10 + e.cx - 1, 5 + e.cy - 1), clYellow);
    EXPECT_EQ(c.GetPixel(9, 5), clWhite);
    EXPECT_EQ(c.GetPixel(10 + e.cx, 5), clWhite);
    EXPECT_EQ(c.GetPixel(10, 5 + e.cy), clWhite);
    // Clear brush: only glyph pixels, inside the cell, in the font colour.
    QImage img2 = White(120, 40);
    TCanvas t(&img2);
    // Copying the font keeps face and height, so the extent measured on c holds for t too.
    t.Font = c.Font;
    t.Font.Color = clRed;
    t.Brush.Style = TBrushStyle::Clear;
    t.TextOut(10, 5, "Abc");
    TRect ink = InkBox(img2);
    // Stops the test here, since the pixel loop below would check nothing on an empty box.
    ASSERT_FALSE(ink.IsEmpty());
    EXPECT_GE(ink.Left, 10);
    EXPECT_GE(ink.Top, 5);
    EXPECT_LE(ink.Right, 10 + e.cx + 1);
    EXPECT_LE(ink.Bottom, 5 + e.cy);
    for (int y = ink.Top; y < ink.Bottom; ++y)
        for (int x = ink.Left; x < ink.Right; ++x) {
            // With only two colours accepted, a smoothed edge blending red into white would fail.
            TColor p = t.GetPixel(x, y);
            EXPECT_TRUE(p == clWhite || p == clRed) << x << "," << y;
        }
}

TEST(CanvasText, BackgroundModeDecidesTheCell)
{
    // The reference paints the text cell in the background colour when the mode is opaque
    // (even under a clear brush) and leaves it when transparent (even under a solid one).
    struct TRow {
        const char* Name;
        TBrushStyle Brush;
        bool SetMode;
        // Used only when SetMode is true; otherwise the brush style alone has to bring about the
        // expected cell.
        TBkMode Mode;
        TColor Cell;  // colour of the cell's top-left pixel
    } rows[] = {
        {"solid brush", TBrushStyle::Solid, false, TBkMode::Opaque, clYellow},
        {"clear brush", TBrushStyle::Clear, false, TBkMode::Transparent, clWhite},
        {"clear brush, opaque", TBrushStyle::Clear, true, TBkMode::Opaque, clLime},
        {"solid brush, transparent", TBrushStyle::Solid, true, TBkMode::Transparent, clWhite},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        QImage img = White(120, 40);
        TCanvas c(&img);
        c.Font.Name = "Arial";
        c.Font.Height = -16;
        c.Brush.Color = clYellow;
        c.Brush.Style = row.Brush;
        // Set after the brush, so these rows show the explicit mode overriding what the brush
        // style implied. Lime differs from the brush's yellow, which tells the two sources of
        // colour apart.
        if (row.SetMode) {
            c.SetBkMode(row.Mode);
            c.SetBkColor(clLime);
        }
        TSize e = c.TextExtent("Abc");
        c.TextOut(10, 5, "Abc");
        EXPECT_EQ(c.GetPixel(10, 5), row.Cell);
        EXPECT_EQ(c.GetPixel(10 + e.cx - 1, 5 + e.cy - 1), row.Cell);
        EXPECT_EQ(c.GetPixel(10 + e.cx, 5), clWhite);
        TRect r = Rect(0, 20, 60, 40);
        c.DrawText("Abc", r, DT_SINGLELINE);
        // The TextOut cell starts at x 10, so only DrawText can have coloured this pixel.
        EXPECT_EQ(c.GetPixel(0, 20), row.Cell);
    }
}

TEST(CanvasText, TextRectClipsToItsRectangle)
{
    QImage img = White(100, 40);
    TCanvas c(&img);
    c.Font.Name = "Arial";
    c.Font.Height = -20;
    c.Font.Color = clBlack;
    c.Brush.Style = TBrushStyle::Clear;
    // The text starts left of and above the rectangle and is wider and taller than it, so clipping
    // is put to work on all sides.
    c.TextRect(Rect(10, 10, 30, 20), 5, 5, "WWWWWW");
    TRect ink = InkBox(img);
    ASSERT_FALSE(ink.IsEmpty());
    EXPECT_GE(ink.Left, 10);
    EXPECT_GE(ink.Top, 10);
    EXPECT_LE(ink.Right, 30);
    EXPECT_LE(ink.Bottom, 20);
}

TEST(CanvasDrawText, LineSplits)
{
    QImage img = White(300, 200);
    TCanvas c(&img);
    c.Font.Name = "Arial";
    c.Font.Height = -13;
    const int h = c.TextHeight("Hg");
    // Limits are measured rather than written as numbers, so a line exactly as wide as the
    // rectangle can be tested as fitting.
    const int wOneTwo = c.TextWidth("one two");
    struct TRow {
        const char* Name;
        std::string Text;
        int Width;
        uint32_t Flags;
        int Lines;
        int CalcWidth;  // -1: not checked
    } rows[] = {
        {"fits on one line", "one two", wOneTwo, DT_WORDBREAK, 1, wOneTwo},
        {"breaks before the word that does not fit", "one two three", wOneTwo, DT_WORDBREAK, 2, wOneTwo},
        {"blanks at the break are dropped", "one two     three", wOneTwo + 1, DT_WORDBREAK, 2, wOneTwo},
        {"a word wider than the line stays whole", "abcdefghij k", 10, DT_WORDBREAK, 2, c.TextWidth("abcdefghij")},
        {"each word on its own line", "one two three", 1, DT_WORDBREAK, 3, c.TextWidth("three")},
        {"CR LF, LF and CR end lines", "a\r\nb\nc\rd", 200, 0, 4, -1},
        {"empty lines count", "a\r\n\r\nb", 200, 0, 3, -1},
        {"single line ignores line ends", "a\r\nb", 200, DT_SINGLELINE, 1, -1},
        {"no word break: one long line", "one two three", 10, 0, 1, c.TextWidth("one two three")},
        {"empty text", "", 200, DT_WORDBREAK, 0, 0},
        {"prefix marks are not measured", "&One && two", 300, 0, 1, c.TextWidth("One & two")},
        {"no prefix keeps them", "&One", 300, DT_NOPREFIX, 1, c.TextWidth("&One")},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // The origin is off zero to tell the returned height from the absolute Bottom. For empty
        // text the result is 0 and the rectangle collapses to its top-left corner.
        TRect r = Rect(5, 7, 5 + row.Width, 150);
        int got = c.DrawText(row.Text, r, row.Flags | DT_CALCRECT);
        EXPECT_EQ(got, row.Lines * h);
        EXPECT_EQ(r.Top, 7);
        EXPECT_EQ(r.Bottom, 7 + row.Lines * h);
        if (row.CalcWidth >= 0) {
            // Right follows the widest line both ways: it shrinks to "three" or "one two", and
            // grows past the limit for a word or line that cannot be split.
            EXPECT_EQ(r.Right, 5 + row.CalcWidth);
        }
    }
    // The measure-only mode draws nothing.
    TRect r = Rect(0, 0, 100, 100);
    c.DrawText("one two three", r, DT_WORDBREAK | DT_CALCRECT);
    // The rows above drew on this same image, so the check covers their calls as well.
    EXPECT_TRUE(InkBox(img).IsEmpty());
}

TEST(CanvasDrawText, AlignmentAndClipping)
{
    struct TRow {
        const char* Name;
        uint32_t Flags;
    } rows[] = {{"left", DT_LEFT}, {"centre", DT_CENTER}, {"right", DT_RIGHT}};
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        QImage img = White(200, 60);
        TCanvas c(&img);
        c.Font.Name = "Courier New";
        c.Font.Height = -20;
        c.Font.Color = clBlack;
        c.Brush.Style = TBrushStyle::Solid;
        c.Brush.Color = clYellow;
        int w = c.TextWidth("XXXX");
        int h = c.TextHeight("XXXX");
        // The rectangle is 160 wide. With w = 48 the cell starts at 20 for left, 20 + 112 / 2 = 76
        // for centre and 180 - 48 = 132 for right.
        TRect r = Rect(20, 10, 180, 50);
        EXPECT_EQ(c.DrawText("XXXX", r, row.Flags | DT_SINGLELINE), h);
        // The opaque cell shows where the line went.
        int x = row.Flags == DT_CENTER ? 20 + (160 - w) / 2 : row.Flags == DT_RIGHT ? 180 - w : 20;
        EXPECT_EQ(c.GetPixel(x, 10), clYellow);
        EXPECT_EQ(c.GetPixel(x + w - 1, 10 + h - 1), clYellow);
        EXPECT_EQ(c.GetPixel(x - 1, 10), clWhite);
        EXPECT_EQ(c.GetPixel(x + w, 10), clWhite);
    }
    // Vertical centring of a single line; the result is the offset to the text's bottom.
    QImage img = White(200, 60);
    TCanvas c(&img);
    c.Font.Name = "Arial";
    c.Font.Height = -13;
    int h = c.TextHeight("X");
    TRect r = Rect(0, 0, 200, 41);
    // With h = 15 the text starts at (41 - 15) / 2 = 13 and the result is 28. Aligned to the
    // bottom, the result is the full 41, whatever h is.
    EXPECT_EQ(c.DrawText("X", r, DT_SINGLELINE | DT_VCENTER), (41 - h) / 2 + h);
    EXPECT_EQ(c.DrawText("X", r, DT_SINGLELINE | DT_BOTTOM), 41);
    // Clipped to the rectangle unless told not to.
    QImage img2 = White(200, 60);
    TCanvas k(&img2);
    k.Font.Name = "Arial";
    k.Font.Height = -30;
    k.Brush.Style = TBrushStyle::Clear;
    // Much narrower and lower than three W's at this size, so unclipped text must spill out.
    TRect small = Rect(10, 10, 25, 20);
    k.DrawText("WWW", small, 0);
    TRect ink = InkBox(img2);
    ASSERT_FALSE(ink.IsEmpty());
    EXPECT_GE(ink.Left, 10);
    EXPECT_GE(ink.Top, 10);
    EXPECT_LE(ink.Right, 25);
    EXPECT_LE(ink.Bottom, 20);
    // Must come after the clipped checks: it draws on the same image, where ink has so far stopped
    // at column 25, so anything beyond comes from this call.
    k.DrawText("WWW", small, DT_NOCLIP);
    EXPECT_GT(InkBox(img2).Right, 25);
}
