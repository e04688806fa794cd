// Pixel rules. Expected images come from the reference renderer (fixtures/*.ppm and *.png,
// rendered from the *.txt script beside each; make-sweeps.sh writes the sweeps) or from
// pixel sets worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/canvas/Canvas.h"
#include "testing/TestPaths.h"

using namespace Canvas;

namespace {

const std::string FixtureDir = TestPaths::Source("/platform/canvas/tests/fixtures");

// White with the unused byte at 0, as a fresh bitmap of the platform starts.
QImage White(int w, int h, QImage::Format format = QImage::Format_RGB32)
{
    QImage img(w, h, format);
    for (int y = 0; y < h; ++y)
        std::fill_n(reinterpret_cast<uint32_t*>(img.scanLine(y)), w, 0x00FFFFFFu);
    return img;
}

QImage LoadPpm(const std::string& path)
{
    if (path.ends_with(".png")) {
        QImage png(QString::fromStdString(path));
        return png.isNull() ? png : png.convertToFormat(QImage::Format_RGB32);
    }
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxv = 0;
    in >> magic >> w >> h >> maxv;
    in.get();
    if (magic != "P6" || w <= 0 || h <= 0 || maxv != 255)
        return {};
    QImage img(w, h, QImage::Format_RGB32);
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    if (!in)
        return {};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            reinterpret_cast<uint32_t*>(img.scanLine(y))[x] = (p[0] << 16) | (p[1] << 8) | p[2];
        }
    return img;
}

TColor Hex(const std::string& s)
{
    return static_cast<TColor>(std::stoul(s, nullptr, 16));
}

TPenStyle PenStyleOf(const std::string& s)
{
    if (s == "dash")
        return TPenStyle::Dash;
    if (s == "dot")
        return TPenStyle::Dot;
    if (s == "dashdot")
        return TPenStyle::DashDot;
    if (s == "clear")
        return TPenStyle::Clear;
    return TPenStyle::Solid;
}

TBrushStyle BrushStyleOf(const std::string& s)
{
    const char* names[] = {"solid", "clear", "horizontal", "vertical", "fdiagonal", "bdiagonal", "cross", "diagcross"};
    for (int i = 0; i < 8; ++i)
        if (s == names[i])
            return static_cast<TBrushStyle>(i);
    return TBrushStyle::Solid;
}

// Replays a renderer script on a canvas. As in the class library, a brush line resets the
// background to what the brush implies; bkmode and bkcolor lines override it.
QImage Replay(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    QImage img;
    TCanvas c;
    auto points = [](std::istringstream& ls) {
        int n = 0;
        ls >> n;
        std::vector<TPoint> pts(n);
        for (auto& p : pts)
            ls >> p.X >> p.Y;
        return pts;
    };
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string cmd;
        ls >> cmd;
        if (cmd.empty() || cmd[0] == '#')
            continue;
        if (cmd == "size") {
            int w, h;
            ls >> w >> h;
            img = White(w, h);
            c.SetImage(&img);
        } else if (cmd == "pen") {
            std::string style, color;
            ls >> style >> c.Pen.Width >> color;
            c.Pen.Style = PenStyleOf(style);
            c.Pen.Color = Hex(color);
        } else if (cmd == "brush") {
            std::string style, color;
            ls >> style >> color;
            c.Brush.Style = BrushStyleOf(style);
            c.Brush.Color = Hex(color);
        } else if (cmd == "bkmode") {
            std::string mode;
            ls >> mode;
            c.SetBkMode(mode == "opaque" ? TBkMode::Opaque : TBkMode::Transparent);
        } else if (cmd == "bkcolor") {
            std::string color;
            ls >> color;
            c.SetBkColor(Hex(color));
        } else if (cmd == "moveto" || cmd == "lineto") {
            int x, y;
            ls >> x >> y;
            cmd == "moveto" ? c.MoveTo(x, y) : c.LineTo(x, y);
        } else if (cmd == "polyline") {
            auto pts = points(ls);
            c.Polyline(pts);
        } else if (cmd == "polygon") {
            auto pts = points(ls);
            c.Polygon(pts);
        } else if (cmd == "rect" || cmd == "ellipse" || cmd == "fillrect") {
            TRect r;
            ls >> r.Left >> r.Top >> r.Right >> r.Bottom;
            if (cmd == "rect")
                c.Rectangle(r);
            else if (cmd == "ellipse")
                c.Ellipse(r);
            else
                c.FillRect(r);
        } else if (cmd == "roundrect") {
            int l, t, r, b, w, h;
            ls >> l >> t >> r >> b >> w >> h;
            c.RoundRect(l, t, r, b, w, h);
        } else if (cmd == "floodfill" || cmd == "surfacefill") {
            int x, y;
            std::string color;
            ls >> x >> y >> color;
            c.FloodFill(x, y, Hex(color), cmd == "floodfill" ? TFillStyle::Border : TFillStyle::Surface);
        } else if (cmd == "pixel") {
            int x, y;
            std::string color;
            ls >> x >> y >> color;
            c.SetPixel(x, y, Hex(color));
        }
    }
    return img;
}

struct TDiff {
    int Count = 0;
    std::string First;
};

TDiff Compare(const QImage& got, const QImage& want)
{
    TDiff d;
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x) {
            uint32_t g = got.pixel(x, y) & 0xFFFFFF, w = want.pixel(x, y) & 0xFFFFFF;
            if (g != w) {
                if (d.Count < 12)
                    d.First += "(" + std::to_string(x) + "," + std::to_string(y) + ") ";
                ++d.Count;
            }
        }
    return d;
}

std::set<std::pair<int, int>> PaintedPixels(const QImage& img, uint32_t background = 0xFFFFFF)
{
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != background)
                s.insert({x, y});
    return s;
}

}  // namespace

// Each script's image must match the reference renderer's pixel for pixel.
TEST(CanvasOracle, ScriptsMatchReferenceImages)
{
    const char* const scenes[] = {
        "lines.ppm",
        "polygons.ppm",
        "floodfill.ppm",
        "penstyles.ppm",
        "hatches.ppm",
        "shapes.ppm",
        "widepens.ppm",
        // Ellipses of every size to 64 x 64, round rectangles with every corner size up to
        // the box, geometric pens of width 2 to 8 (lines in every direction, joins, shape
        // outlines), boxes 1 to 3 pixels across, and the background behind styled pens and
        // hatches.
        "ellipse_sweep.png",
        "roundrect_sweep.png",
        "widepen_sweep.png",
        "degenerate.png",
        "background.png",
    };
    for (const std::string scene : scenes) {
        SCOPED_TRACE(scene);
        QImage want = LoadPpm(FixtureDir + "/" + scene);
        ASSERT_FALSE(want.isNull());
        QImage got = Replay(FixtureDir + "/" + scene.substr(0, scene.find('.')) + ".txt");
        ASSERT_EQ(got.size(), want.size());
        TDiff d = Compare(got, want);
        EXPECT_EQ(d.Count, 0) << "first differences: " << d.First;
    }
}

TEST(CanvasBackground, BrushSetsItUntilOverriddenAndAChangeOfBrushResetsIt)
{
    QImage img = White(4, 4);
    TCanvas c(&img);
    c.Brush = {clRed, TBrushStyle::Solid};
    EXPECT_EQ(c.BkMode(), TBkMode::Opaque);
    EXPECT_EQ(c.BkColor(), clRed);
    c.SetBkMode(TBkMode::Transparent);
    c.SetBkColor(clLime);
    EXPECT_EQ(c.BkMode(), TBkMode::Transparent);
    EXPECT_EQ(c.BkColor(), clLime);
    c.Brush.Color = clBlue;  // any change of the brush takes the override away
    EXPECT_EQ(c.BkMode(), TBkMode::Opaque);
    EXPECT_EQ(c.BkColor(), clBlue);
    c.Brush.Style = TBrushStyle::Cross;
    EXPECT_EQ(c.BkMode(), TBkMode::Transparent);
    c.SetBkColor(clYellow);  // the colour alone keeps the brush's mode
    EXPECT_EQ(c.BkMode(), TBkMode::Transparent);
    EXPECT_EQ(c.BkColor(), clYellow);
}

// Ellipse sizes whose quarter walk reaches the middle column before the bottom row are
// left out of the sweep (the reference leaves them undefined). Here they are finished
// with a straight run: the ellipse fills its box to every side, symmetrically.
TEST(CanvasShapes, TallNarrowEllipsesReachEverySideOfTheirBox)
{
    std::set<std::pair<int, int>> swept;
    {
        std::ifstream in(FixtureDir + "/ellipse_sweep.txt");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream ls(line);
            std::string cmd;
            int l, t, r, b;
            if (ls >> cmd >> l >> t >> r >> b && cmd == "ellipse")
                swept.insert({r - l, b - t});
        }
    }
    ASSERT_GT(swept.size(), 3000u);
    int checked = 0;
    for (int h = 1; h <= 64; ++h)
        for (int w = 1; w <= 64; ++w) {
            if (swept.count({w, h}))
                continue;
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
            ++checked;
            QImage img = White(w + 2, h + 2);
            TCanvas c(&img);
            c.Pen.Color = clBlack;
            c.Brush.Color = clRed;
            c.Ellipse(1, 1, 1 + w, 1 + h);
            std::set<std::pair<int, int>> painted = PaintedPixels(img);
            int minX = w + 2, maxX = -1, minY = h + 2, maxY = -1;
            for (auto [x, y] : painted) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
                EXPECT_TRUE(painted.count({w + 1 - x, y}) && painted.count({x, h + 1 - y})) << x << "," << y;
            }
            EXPECT_EQ(minX, 1);
            EXPECT_EQ(maxX, w);
            EXPECT_EQ(minY, 1);
            EXPECT_EQ(maxY, h);
            // The end rows are outline, not fill.
            EXPECT_EQ(c.GetPixel(1 + w / 2, 1), clBlack);
            EXPECT_EQ(c.GetPixel(1 + w / 2, h), clBlack);
        }
    EXPECT_GT(checked, 0);
}

TEST(CanvasColor, SystemColoursComeFromTheFixedTable)
{
    struct TRow {
        TColor Color;
        TColor Rgb;
    } rows[] = {
        {clBtnFace, 0xC8D0D4},
        {clBtnShadow, 0x808080},
        {clBtnHighlight, 0xFFFFFF},
        {clHighlight, 0x6A240A},
        {clHighlightText, 0xFFFFFF},
        {clInfoBk, 0xE1FFFF},
        {clInfoText, 0x000000},
        {clActiveCaption, 0x6A240A},
        {clCaptionText, 0xFFFFFF},
        {clWindow, 0xFFFFFF},
        {clWindowText, 0x000000},
        {cl3DDkShadow, 0x404040},
        {clInactiveCaption, 0x808080},
        {clGradientActiveCaption, 0xF0CAA6},
        {static_cast<TColor>(0xFF0000FFu), 0x000000},  // past the table
        {0x123456, 0x123456},
        {clWhite, 0xFFFFFF},
        {clNone, clNone},
    };
    for (const TRow& row : rows)
        EXPECT_EQ(ColorToRGB(row.Color), row.Rgb) << std::hex << row.Color;
    EXPECT_EQ(ColorToPixel(0x123456), 0x00563412u);
    EXPECT_EQ(ColorToPixel(clBtnFace), 0x00D4D0C8u);
    EXPECT_EQ(PixelToColor(0xFF563412u), 0x123456);
    EXPECT_EQ(BrushStyleFromInt(6), TBrushStyle::Cross);
    EXPECT_EQ(BrushStyleFromInt(8), TBrushStyle::Solid);
    EXPECT_EQ(BrushStyleFromInt(-1), TBrushStyle::Solid);
}

TEST(CanvasArithmetic, FloatToIntegerIsGuarded)
{
    const double inf = std::numeric_limits<double>::infinity();
    const int32_t maxI = std::numeric_limits<int32_t>::max(), minI = std::numeric_limits<int32_t>::min();
    struct TRow {
        double Value;
        int32_t Round, Trunc;
    } rows[] = {
        {2.5, 2, 2},       {3.5, 4, 3},        {-2.5, -2, -2},       {-3.5, -4, -3},
        {0.49999, 0, 0},   {-0.7, -1, 0},      {1e300, maxI, maxI},  {-1e300, minI, minI},
        {inf, maxI, maxI}, {-inf, minI, minI}, {std::nan(""), 0, 0}, {2147483647.4, maxI, maxI},
    };
    for (const TRow& row : rows) {
        EXPECT_EQ(RoundToInt(row.Value), row.Round) << row.Value;
        EXPECT_EQ(TruncToInt(row.Value), row.Trunc) << row.Value;
    }
}

TEST(CanvasPixels, FourthByteStaysZero)
{
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
        QImage img(40, 30, format);
        img.fill(0xFFFFFFFFu);
        TCanvas c(&img);
        c.Pen.Color = clRed;
        c.Brush.Color = clBlue;
        c.Rectangle(1, 1, 10, 10);
        c.Pen.Width = 3;
        c.MoveTo(12, 2);
        c.LineTo(30, 2);
        c.Brush.Style = TBrushStyle::Cross;
        c.FillRect(Rect(0, 12, 8, 20));
        c.SetPixel(20, 20, 0x123456);
        QImage src(2, 2, QImage::Format_ARGB32);
        src.fill(0x80ABCDEFu);
        c.Draw(30, 20, src);
        // $00RRGGBB: red is 0x00FF0000, blue 0x000000FF.
        EXPECT_EQ(reinterpret_cast<const uint32_t*>(img.constScanLine(1))[1], 0x00FF0000u);
        EXPECT_EQ(reinterpret_cast<const uint32_t*>(img.constScanLine(5))[5], 0x000000FFu);
        EXPECT_EQ(reinterpret_cast<const uint32_t*>(img.constScanLine(2))[20], 0x00FF0000u);
        EXPECT_EQ(reinterpret_cast<const uint32_t*>(img.constScanLine(15))[4], 0x000000FFu);
        EXPECT_EQ(reinterpret_cast<const uint32_t*>(img.constScanLine(20))[20], 0x00563412u);
        EXPECT_EQ(reinterpret_cast<const uint32_t*>(img.constScanLine(21))[31], 0x00ABCDEFu);
        EXPECT_EQ(c.GetPixel(20, 20), 0x123456);
    }
}

TEST(CanvasPixels, HugeCoordinatesPaintOnlyTheVisiblePartAndEnd)
{
    const int32_t big = 2000000000;
    QImage img = White(20, 10);
    TCanvas c(&img);
    c.Pen.Color = clBlack;
    c.MoveTo(-big, 5);
    c.LineTo(big, 5);
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(c.GetPixel(x, 5), clBlack) << x;
    EXPECT_EQ(PaintedPixels(img).size(), 20u);
    // A steep line through the image: one pixel per row.
    QImage img2 = White(20, 10);
    c.SetImage(&img2);
    c.MoveTo(10, -big);
    c.LineTo(10, big);
    EXPECT_EQ(PaintedPixels(img2).size(), 10u);
    // Shapes far larger than the image cover it with the brush.
    c.Brush.Color = clRed;
    c.Pen.Style = TPenStyle::Clear;
    for (int shape = 0; shape < 4; ++shape) {
        SCOPED_TRACE(shape);
        QImage img3 = White(20, 10);
        c.SetImage(&img3);
        const TPoint poly[] = {{-big, -big}, {big, -big}, {big, big}, {-big, big}};
        switch (shape) {
        case 0:
            c.Rectangle(-big, -big, big, big);
            break;
        case 1:
            c.Ellipse(-big, -big, big, big);
            break;
        case 2:
            c.Polygon(poly);
            break;
        case 3:
            c.RoundRect(-big, -big, big, big, big, big);
            break;
        }
        EXPECT_EQ(PaintedPixels(img3).size(), 200u);
    }
}

TEST(CanvasPixels, ClipRectLimitsEveryCall)
{
    QImage img = White(20, 20);
    TCanvas c(&img);
    c.SetClipRect(Rect(5, 5, 10, 10));
    c.Brush.Color = clRed;
    c.FillRect(Rect(0, 0, 20, 20));
    c.Pen.Color = clBlack;
    c.MoveTo(0, 7);
    c.LineTo(20, 7);
    c.SetPixel(1, 1, clBlack);
    c.FloodFill(7, 5, clBlack, TFillStyle::Border);
    std::set<std::pair<int, int>> painted = PaintedPixels(img);
    EXPECT_EQ(painted.size(), 25u);
    for (auto [x, y] : painted) {
        EXPECT_TRUE(x >= 5 && x < 10 && y >= 5 && y < 10) << x << "," << y;
    }
    EXPECT_EQ(c.GetPixel(1, 1), -1);
    EXPECT_EQ(c.GetPixel(7, 7), clBlack);
    c.ResetClip();
    EXPECT_EQ(c.GetPixel(1, 1), clWhite);
    EXPECT_EQ(c.GetPixel(20, 0), -1);
    EXPECT_EQ(c.GetPixel(-1, 0), -1);
    TCanvas none;
    none.FillRect(Rect(0, 0, 5, 5));
    EXPECT_EQ(none.GetPixel(0, 0), -1);
}

TEST(CanvasFloodFill, StartPixelAndFillColour)
{
    QImage img = White(10, 10);
    TCanvas c(&img);
    c.Brush.Color = clBlack;
    c.FillRect(Rect(0, 4, 10, 5));  // a black bar splits the image
    c.Brush.Color = clRed;
    c.FloodFill(3, 4, clBlack, TFillStyle::Border);  // starts on the border colour
    EXPECT_EQ(c.GetPixel(3, 0), clWhite);
    c.FloodFill(3, 0, clBlack, TFillStyle::Surface);  // not the surface colour
    EXPECT_EQ(c.GetPixel(3, 0), clWhite);
    c.FloodFill(-1, 0, clBlack, TFillStyle::Border);  // outside
    EXPECT_EQ(c.GetPixel(0, 0), clWhite);
    // Surface fill with the surface's own colour ends and changes nothing.
    c.Brush.Color = clWhite;
    c.FloodFill(3, 0, clWhite, TFillStyle::Surface);
    EXPECT_EQ(PaintedPixels(img).size(), 10u);
    // The bar holds the fill: only the upper part changes.
    c.Brush.Color = clRed;
    c.FloodFill(3, 0, clBlack, TFillStyle::Border);
    EXPECT_EQ(c.GetPixel(9, 3), clRed);
    EXPECT_EQ(c.GetPixel(0, 5), clWhite);
    EXPECT_EQ(c.GetPixel(0, 4), clBlack);
    // A pixel whose unused byte another painter set still counts as its colour.
    reinterpret_cast<uint32_t*>(img.scanLine(9))[9] = 0xFFFFFFFFu;
    c.Brush.Color = clLime;
    c.FloodFill(0, 9, clWhite, TFillStyle::Surface);
    EXPECT_EQ(c.GetPixel(9, 9), clLime);
}

TEST(CanvasShapes, HatchedFillRectAndPie)
{
    // A horizontal hatch over one 8x8 cell paints row 3 only; the rest keeps its colour.
    QImage img = White(16, 8);
    TCanvas c(&img);
    c.Brush.Style = TBrushStyle::Horizontal;
    c.Brush.Color = clBlack;
    c.FillRect(Rect(0, 0, 8, 8));
    std::set<std::pair<int, int>> want;
    for (int x = 0; x < 8; ++x)
        want.insert({x, 3});
    EXPECT_EQ(PaintedPixels(img), want);
    // Pie: the quarter counter-clockwise from the radial through the right edge to the one
    // through the top edge.
    QImage pie = White(21, 21);
    TCanvas p(&pie);
    p.Pen.Style = TPenStyle::Clear;
    p.Brush.Color = clBlue;
    p.Pie(0, 0, 21, 21, 20, 10, 10, 0);
    struct TRow {
        int X, Y;
        bool In;
    } rows[] = {{15, 5, true},  {12, 2, true},   {18, 8, true}, {5, 5, false},
                {5, 15, false}, {15, 15, false}, {2, 2, false}};
    for (const TRow& row : rows)
        EXPECT_EQ(p.GetPixel(row.X, row.Y) == clBlue, row.In) << row.X << "," << row.Y;
    // Equal radials: the whole ellipse.
    QImage full = White(21, 21);
    TCanvas f(&full);
    f.Pen.Style = TPenStyle::Clear;
    f.Brush.Color = clBlue;
    f.Pie(0, 0, 21, 21, 20, 10, 20, 10);
    QImage ell = White(21, 21);
    TCanvas e(&ell);
    e.Pen.Style = TPenStyle::Clear;
    e.Brush.Color = clBlue;
    e.Ellipse(0, 0, 21, 21);
    EXPECT_EQ(PaintedPixels(full), PaintedPixels(ell));
}

TEST(CanvasBlit, DrawStretchAndCopyRect)
{
    QImage src(2, 2, QImage::Format_RGB32);
    const uint32_t a = 0x00FF0000, b = 0x0000FF00, d = 0x000000FF, e = 0x00000000;
    reinterpret_cast<uint32_t*>(src.scanLine(0))[0] = a;
    reinterpret_cast<uint32_t*>(src.scanLine(0))[1] = b;
    reinterpret_cast<uint32_t*>(src.scanLine(1))[0] = d;
    reinterpret_cast<uint32_t*>(src.scanLine(1))[1] = e;
    auto px = [](const QImage& img, int x, int y) {
        return reinterpret_cast<const uint32_t*>(img.constScanLine(y))[x];
    };
    {
        QImage img = White(6, 6);
        TCanvas c(&img);
        c.Draw(5, 5, src);  // only the top-left source pixel lands inside
        EXPECT_EQ(px(img, 5, 5), a);
        c.Draw(-1, -1, src);
        EXPECT_EQ(px(img, 0, 0), e);
        EXPECT_EQ(px(img, 1, 0), 0x00FFFFFFu);
    }
    {
        // Doubling: each source pixel becomes a 2x2 block.
        QImage img = White(6, 6);
        TCanvas c(&img);
        c.StretchDraw(Rect(1, 1, 5, 5), src);
        const uint32_t want[4][4] = {{a, a, b, b}, {a, a, b, b}, {d, d, e, e}, {d, d, e, e}};
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(px(img, 1 + x, 1 + y), want[y][x]) << x << "," << y;
        EXPECT_EQ(px(img, 5, 5), 0x00FFFFFFu);
    }
    {
        // Halving a 4x4 image takes source pixels 0 and 2 of each dimension; CopyRect of
        // the source's lower-right quarter.
        QImage big(4, 4, QImage::Format_RGB32);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                reinterpret_cast<uint32_t*>(big.scanLine(y))[x] = static_cast<uint32_t>(y * 16 + x);
        QImage img = White(4, 4);
        TCanvas c(&img);
        c.StretchDraw(Rect(0, 0, 2, 2), big);
        EXPECT_EQ(px(img, 0, 0), 0u);
        EXPECT_EQ(px(img, 1, 0), 2u);
        EXPECT_EQ(px(img, 0, 1), 32u);
        EXPECT_EQ(px(img, 1, 1), 34u);
        c.CopyRect(Rect(2, 2, 4, 4), big, Rect(2, 2, 4, 4));
        EXPECT_EQ(px(img, 2, 2), 34u);
        EXPECT_EQ(px(img, 3, 3), 51u);
        // Source rectangles beyond the source copy only the part that exists.
        c.CopyRect(Rect(0, 2, 2, 4), big, Rect(3, 3, 5, 5));
        EXPECT_EQ(px(img, 0, 2), 51u);
        EXPECT_EQ(px(img, 1, 2), 0x00FFFFFFu);
    }
}
