#include "platform/canvas/Frames.h"
#include "testing/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using Bitmap::TBitmap;
using namespace Canvas;

namespace {

// A canvas over a fresh image filled with one colour.
struct TSurface {
    QImage Image;
    TCanvas C;
    TSurface(int w, int h, TColor fill) : Image(w, h, QImage::Format_RGB32), C(&Image)
    {
        for (int y = 0; y < h; ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(Image.scanLine(y)), w, ColorToPixel(fill));
    }
    // One character a pixel, rows top first, through the legend.
    std::vector<std::string> Map(const std::map<TColor, char>& legend) const
    {
        std::vector<std::string> rows;
        for (int y = 0; y < Image.height(); ++y) {
            std::string row;
            for (int x = 0; x < Image.width(); ++x) {
                const uint32_t px = reinterpret_cast<const uint32_t*>(Image.constScanLine(y))[x];
                if ((px >> 24) != 0) {
                    row += '!';  // the fourth byte must stay 0
                    continue;
                }
                auto it = legend.find(PixelToColor(px));
                row += it == legend.end() ? '?' : it->second;
            }
            rows.push_back(row);
        }
        return rows;
    }
};

// Fixtures are binary PPM files of the reference renderer.
std::vector<std::string> PpmMap(const std::string& name, const std::map<uint32_t, char>& legend)
{
    std::ifstream in(TestPaths::Source("/platform/canvas/tests/fixtures/") + name, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    in >> magic >> w >> h >> maxval;
    in.get();
    EXPECT_EQ(magic, "P6");
    std::vector<std::string> rows;
    for (int y = 0; y < h; ++y) {
        std::string row;
        for (int x = 0; x < w; ++x) {
            unsigned char rgb[3] = {};
            in.read(reinterpret_cast<char*>(rgb), 3);
            auto it = legend.find((uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | rgb[2]);
            row += it == legend.end() ? '?' : it->second;
        }
        rows.push_back(row);
    }
    EXPECT_TRUE(in.good()) << name;
    return rows;
}

}  // namespace

// ---- Frame3D ----------------------------------------------------------------------------

TEST(Frames, Frame3DPaintsNestedRingsAndShrinksTheRect)
{
    const std::map<TColor, char> legend = {{clWhite, '.'}, {clRed, 'T'}, {clBlue, 'B'}};
    struct TRow {
        const char* Name;
        TRect Rect;
        int Width;
        TRect After;
        std::vector<std::string> Expected;
    };
    const TRow rows[] = {
        {"one ring",
         Rect(1, 1, 6, 5),
         1,
         Rect(2, 2, 5, 4),
         {"........", ".TTTTB..", ".T...B..", ".T...B..", ".BBBBB..", "........"}},
        {"two rings",
         Rect(0, 0, 7, 6),
         2,
         Rect(2, 2, 5, 4),
         {"TTTTTTB.", "TTTTTBB.", "TT...BB.", "TT...BB.", "TBBBBBB.", "BBBBBBB."}},
        {"no width",
         Rect(1, 1, 6, 5),
         0,
         Rect(1, 1, 6, 5),
         {"........", "........", "........", "........", "........", "........"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TSurface s(8, 6, clWhite);
        TRect r = row.Rect;
        Frames::Frame3D(s.C, r, clRed, clBlue, row.Width);
        EXPECT_EQ(r, row.After);
        EXPECT_EQ(s.Map(legend), row.Expected);
    }
}

TEST(Frames, Frame3DResolvesSystemColoursAndKeepsToTheClip)
{
    TSurface s(6, 4, clBlack);
    s.C.SetClipRect(Rect(0, 0, 3, 4));
    TRect r = Rect(0, 0, 6, 4);
    Frames::Frame3D(s.C, r, clBtnHighlight, clBtnShadow, 1);
    const std::map<TColor, char> legend = {
        {clBlack, '.'}, {ColorToRGB(clBtnHighlight), 'H'}, {ColorToRGB(clBtnShadow), 'S'}};
    EXPECT_EQ(s.Map(legend), (std::vector<std::string>{"HHH...", "H.....", "H.....", "SSS..."}));
}

// ---- DrawFrameControl ---------------------------------------------------------------------

namespace {

// The reference renderer paints in its own system colours; each stands for a role, which
// this canvas paints in its own table's colour. The mono frame's inner ring is the window
// colour, white in both. One letter a role, so a mismatch shows as a picture.
struct TRoles {
    std::map<uint32_t, char> Oracle;
    std::map<TColor, char> Ours;
    TRoles()
    {
        const std::pair<uint32_t, TColor> roles[] = {{0x00FF00, clLime},
                                                     {0xFFFFFF, ColorToRGB(clBtnHighlight)},
                                                     {0xE3E3E3, ColorToRGB(cl3DLight)},
                                                     {0xF5F5F5, ColorToRGB(clBtnFace)},
                                                     {0xA6A6A6, ColorToRGB(clBtnShadow)},
                                                     {0x6A6A6A, ColorToRGB(cl3DDkShadow)},
                                                     {0x9E9E9E, ColorToRGB(clWindowFrame)}};
        // Roles that share a colour in this canvas's table (3-D light and face) share
        // a letter on both sides.
        const char* letters = ".HLFSDW";
        for (const auto& [rgb, colour] : roles)
            Ours.emplace(colour, *letters++);
        for (const auto& [rgb, colour] : roles)
            Oracle.emplace(rgb, Ours.at(colour));
    }
};

}  // namespace

TEST(Frames, PushButtonFrameMatchesTheReferenceRenderer)
{
    ASSERT_EQ(ColorToRGB(clWindow), ColorToRGB(clBtnHighlight));
    const TRoles roles;
    struct TRow {
        const char* Fixture;
        int W, H;
        uint32_t State;
    };
    const TRow rows[] = {
        {"framecontrol_push_20x12.ppm", 20, 12, Frames::DFCS_BUTTONPUSH},
        {"framecontrol_push_5x9.ppm", 5, 9, Frames::DFCS_BUTTONPUSH},
        {"framecontrol_push_4x4.ppm", 4, 4, Frames::DFCS_BUTTONPUSH},
        {"framecontrol_mono_20x12.ppm", 20, 12, Frames::DFCS_BUTTONPUSH | Frames::DFCS_MONO},
        {"framecontrol_mono_4x4.ppm", 4, 4, Frames::DFCS_BUTTONPUSH | Frames::DFCS_MONO},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Fixture);
        TSurface s(row.W + 4, row.H + 4, clLime);
        EXPECT_TRUE(Frames::DrawFrameControl(s.C, Rect(2, 2, 2 + row.W, 2 + row.H), Frames::DFC_BUTTON, row.State));
        EXPECT_EQ(s.Map(roles.Ours), PpmMap(row.Fixture, roles.Oracle));
    }
}

// Every size from 3 x 3 to 7 x 7 and a few larger, plain, pushed, mono and mono pushed.
TEST(Frames, PushButtonFrameSweepMatchesTheReferenceRenderer)
{
    const TRoles roles;
    const std::string dir = TestPaths::Source("/platform/canvas/tests/fixtures");
    QImage want(QString::fromStdString(dir + "/framecontrol_sweep.png"));
    ASSERT_FALSE(want.isNull());
    TSurface s(want.width(), want.height(), clLime);
    std::ifstream in(dir + "/framecontrol_sweep.txt");
    std::string line;
    int frames = 0;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string cmd;
        int l, t, r, b;
        uint32_t type, state;
        if (ls >> cmd >> l >> t >> r >> b >> type >> state && cmd == "framecontrol") {
            EXPECT_TRUE(Frames::DrawFrameControl(s.C, Rect(l, t, r, b), type, state)) << line;
            ++frames;
        }
    }
    EXPECT_GT(frames, 100);
    std::vector<std::string> expected;
    for (int y = 0; y < want.height(); ++y) {
        std::string row;
        for (int x = 0; x < want.width(); ++x) {
            auto it = roles.Oracle.find(want.pixel(x, y) & 0xFFFFFFu);
            row += it == roles.Oracle.end() ? '?' : it->second;
        }
        expected.push_back(row);
    }
    const std::vector<std::string> got = s.Map(roles.Ours);
    for (size_t y = 0; y < expected.size(); ++y)
        EXPECT_EQ(got[y], expected[y]) << "row " << y;
}

TEST(Frames, PushButtonFrameOnTinyAndInvertedRectsStaysInside)
{
    // Under 3 x 3 the reference's face fill lands outside the box; here the edges get what
    // fits and nothing falls outside. A pushed frame keeps to the box the same way.
    // The face and the 3-D light share a colour here; the face's letter is listed first.
    const std::map<TColor, char> ours = {{clLime, '.'},
                                         {ColorToRGB(clBtnHighlight), 'H'},
                                         {ColorToRGB(clBtnFace), 'F'},
                                         {ColorToRGB(cl3DLight), 'L'},
                                         {ColorToRGB(clBtnShadow), 'S'},
                                         {ColorToRGB(cl3DDkShadow), 'D'}};
    struct TRow {
        const char* Name;
        TRect Rect;
        uint32_t State;
        std::vector<std::string> Expected;
    };
    const uint32_t push = Frames::DFCS_BUTTONPUSH, pushed = push | Frames::DFCS_PUSHED;
    const TRow rows[] = {
        {"2 x 2", Rect(1, 1, 3, 3), push, {".....", ".HD..", ".DF..", ".....", "....."}},
        {"2 x 2 pushed", Rect(1, 1, 3, 3), pushed, {".....", ".DH..", ".HF..", ".....", "....."}},
        {"1 x 1", Rect(1, 1, 2, 2), push, {".....", ".F...", ".....", ".....", "....."}},
        {"inverted", Rect(4, 4, 1, 1), pushed, {".....", ".....", ".....", ".....", "....."}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TSurface s(5, 5, clLime);
        EXPECT_TRUE(Frames::DrawFrameControl(s.C, row.Rect, Frames::DFC_BUTTON, row.State));
        EXPECT_EQ(s.Map(ours), row.Expected);
    }

    TSurface s(5, 5, clLime);
    EXPECT_FALSE(Frames::DrawFrameControl(s.C, Rect(0, 0, 5, 5), Frames::DFC_BUTTON, Frames::DFCS_BUTTONPUSH | 0x0100));
    EXPECT_FALSE(Frames::DrawFrameControl(s.C, Rect(0, 0, 5, 5), 1, 0));
    EXPECT_EQ(s.Map(ours)[2], ".....");
}

// ---- colour-keyed and stretched drawing ---------------------------------------------------

namespace {

// 3 x 2: top row red, green, blue; bottom row yellow, navy, yellow.
TBitmap KeySample()
{
    TBitmap b(3, 2);
    const TColor colours[2][3] = {{clRed, clLime, clBlue}, {clYellow, clNavy, clYellow}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            b.Canvas().SetPixel(x, y, colours[y][x]);
    return b;
}

const std::map<TColor, char> Legend = {{clWhite, '.'},  {clRed, 'r'},  {clLime, 'g'}, {clBlue, 'b'},
                                       {clYellow, 'y'}, {clNavy, 'n'}, {clBlack, 'k'}};

}  // namespace

TEST(Frames, DrawsBitmapsWithTheirColourKey)
{
    struct TRow {
        const char* Name;
        bool Transparent;
        Bitmap::TTransparentMode Mode;
        TColor Fixed;
        int X, Y;
        std::vector<std::string> Expected;
    };
    using Bitmap::TTransparentMode;
    const TRow rows[] = {
        {"opaque", false, TTransparentMode::tmAuto, clNone, 1, 1, {".....", ".rgb.", ".yny.", "....."}},
        {"key from bottom-left", true, TTransparentMode::tmAuto, clNone, 1, 1, {".....", ".rgb.", "..n..", "....."}},
        {"key from top-left", true, TTransparentMode::tmTopLeft, clNone, 1, 1, {".....", "..gb.", ".yny.", "....."}},
        {"fixed key", true, TTransparentMode::tmFixed, clLime, 1, 1, {".....", ".r.b.", ".yny.", "....."}},
        {"fixed key that is absent",
         true,
         TTransparentMode::tmFixed,
         clBlack,
         1,
         1,
         {".....", ".rgb.", ".yny.", "....."}},
        {"cut by the image edges",
         true,
         TTransparentMode::tmFixed,
         clLime,
         -1,
         3,
         {".....", ".....", ".....", ".b..."}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TBitmap b = KeySample();
        b.SetTransparent(row.Transparent);
        b.SetTransparentMode(row.Mode);
        if (row.Mode == TTransparentMode::tmFixed)
            b.SetTransparentColor(row.Fixed);
        TSurface s(5, 4, clWhite);
        Frames::Draw(s.C, row.X, row.Y, b);
        EXPECT_EQ(s.Map(Legend), row.Expected);
    }
}

TEST(Frames, KeyedDrawingKeepsToTheClipRectAndTakesSystemColours)
{
    TSurface s(5, 4, clWhite);
    s.C.SetClipRect(Rect(2, 0, 5, 4));
    TBitmap b = KeySample();
    Frames::DrawKeyed(s.C, 1, 1, b.Image(), clYellow);
    EXPECT_EQ(s.Map(Legend), (std::vector<std::string>{".....", "..gb.", "..n..", "....."}));

    // A system colour key is resolved through the table first.
    TBitmap face(2, 1);
    face.Canvas().SetPixel(0, 0, ColorToRGB(clBtnFace));
    face.Canvas().SetPixel(1, 0, clRed);
    TSurface t(2, 1, clWhite);
    Frames::DrawKeyed(t.C, 0, 0, face.Image(), clBtnFace);
    EXPECT_EQ(t.Map(Legend), (std::vector<std::string>{".r"}));
}

TEST(Frames, StretchedDrawingTakesTheNearestPixelAndHonoursTheKey)
{
    // 3 x 2 over 5 x 4: column i takes source column i * 3 / 5 = 0 0 1 1 2, row j takes
    // source row j * 2 / 4 = 0 0 1 1.
    TBitmap b = KeySample();
    TSurface s(7, 5, clWhite);
    Frames::StretchDraw(s.C, Rect(1, 0, 6, 4), b);
    EXPECT_EQ(s.Map(Legend), (std::vector<std::string>{".rrggb.", ".rrggb.", ".yynny.", ".yynny.", "......."}));

    b.SetTransparent(true);  // bottom-left yellow is see-through
    TSurface k(7, 5, clWhite);
    Frames::StretchDraw(k.C, Rect(1, 0, 6, 4), b);
    EXPECT_EQ(k.Map(Legend), (std::vector<std::string>{".rrggb.", ".rrggb.", "...nn..", "...nn..", "......."}));

    // Clipped on the left: the stretch rule still counts from the destination's edge.
    TSurface c(7, 5, clWhite);
    c.C.SetClipRect(Rect(3, 0, 7, 5));
    Frames::StretchDraw(c.C, Rect(1, 0, 6, 4), b);
    EXPECT_EQ(c.Map(Legend), (std::vector<std::string>{"...ggb.", "...ggb.", "...nn..", "...nn..", "......."}));
}

// ---- drawing under a rotation -------------------------------------------------------------

namespace {

// The element's transform: rotation by a about the pivot (ax, ay), the picture placed with
// its own pivot (cx, cy) there.
Frames::TXForm Rotation(double c, double sn, double ax, double ay)
{
    return {c, sn, -sn, c, ax, ay};
}

}  // namespace

TEST(Frames, QuarterTurnsMovePixelsExactly)
{
    // Source 3 x 2: r g b / y n y. Pivot of the picture (cx, cy) = (1, 1), placed at (3, 3)
    // on a 7 x 7 canvas. Under (x, y) -> (x cos - y sin, x sin + y cos), the source pixel
    // (sx, sy) covers the world square from (sx - 1, sy - 1); a turn by 90 degrees sends it
    // to the canvas pixel (3 - (sy - 1) - 1, 3 + (sx - 1)) = (3 - sy, 2 + sx).
    struct TRow {
        const char* Name;
        double C, S;
        std::vector<std::string> Expected;
    };
    const TRow rows[] = {
        {"0 degrees", 1, 0, {".......", ".......", "..rgb..", "..yny..", ".......", ".......", "......."}},
        {"90 degrees clockwise", 0, 1, {".......", ".......", "..yr...", "..ng...", "..yb...", ".......", "......."}},
        {"180 degrees", -1, 0, {".......", ".......", ".yny...", ".bgr...", ".......", ".......", "......."}},
        {"270 degrees", 0, -1, {".......", "..by...", "..gn...", "..ry...", ".......", ".......", "......."}},
    };
    const TBitmap b = KeySample();
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TSurface s(7, 7, clWhite);
        Frames::DrawTransformed(s.C, Rotation(row.C, row.S, 3, 3), -1, -1, b.Image());
        EXPECT_EQ(s.Map(Legend), row.Expected);
    }

    // With the key, yellow stays out.
    TSurface s(7, 7, clWhite);
    Frames::DrawTransformed(s.C, Rotation(0, 1, 3, 3), -1, -1, b.Image(), true, clYellow);
    EXPECT_EQ(s.Map(Legend),
              (std::vector<std::string>{".......", ".......", "...r...", "..ng...", "...b...", ".......", "......."}));
}

TEST(Frames, TransformedDrawingCoversTheTurnedPictureWithoutHoles)
{
    // A 10 x 10 white square turned by 45 degrees (cos and sin as two-decimal 0.71) about
    // its centre, placed at (10, 10): every canvas pixel whose centre lies well inside the
    // turned square is painted, every one well outside is not.
    TBitmap b(10, 10);
    b.Canvas().Brush.Color = clRed;
    b.Canvas().FillRect(Rect(0, 0, 10, 10));
    TSurface s(20, 20, clWhite);
    Frames::DrawTransformed(s.C, Rotation(0.71, 0.71, 10, 10), -5, -5, b.Image());
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            // Back to the square's frame: inverse of the 0.71 matrix (det 1.0082).
            const double ux = x + 0.5 - 10, uy = y + 0.5 - 10, det = 0.71 * 0.71 * 2;
            const double wx = (0.71 * ux + 0.71 * uy) / det, wy = (-0.71 * ux + 0.71 * uy) / det;
            const double edge = std::max(std::fabs(wx), std::fabs(wy));
            const TColor got = s.C.GetPixel(x, y);
            if (edge < 4.9) {
                EXPECT_EQ(got, clRed) << x << "," << y;
            } else if (edge > 5.1) {
                EXPECT_EQ(got, clWhite) << x << "," << y;
            }
        }
}

TEST(Frames, TransformsThatCannotBeInvertedDrawNothing)
{
    const TBitmap b = KeySample();
    const Frames::TXForm bad[] = {
        {0, 0, 0, 0, 1, 1},
        {1, 2, 2, 4, 0, 0},
        {NAN, 0, 0, 1, 0, 0},
        {1, 0, 0, 1, INFINITY, 0},
        {1e300, 0, 0, 1e300, -1e308, 0},
    };
    for (const auto& xf : bad) {
        TSurface s(5, 5, clWhite);
        Frames::DrawTransformed(s.C, xf, 0, 0, b.Image());
        for (const auto& line : s.Map(Legend))
            EXPECT_EQ(line, ".....");
    }
}
