#include "platform/canvas/BmpCodec.h"
#include "platform/canvas/tests/BmpTestKit.h"
#include "platform/data/Stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace BmpTestKit;
using Rows_t = std::vector<std::vector<uint32_t>>;

namespace {

constexpr uint32_t K = 0x000000;   // black
constexpr uint32_t P1 = 0x102030;  // palette entries, 0x00RRGGBB
constexpr uint32_t P2 = 0xA0B0C0;
constexpr uint32_t P3 = 0x00FF80;
constexpr uint32_t P4 = 0x400000;
constexpr uint32_t P5 = 0x000044;

QImage DecodeBytes(const std::vector<uint8_t>& file)
{
    return BmpCodec::Decode(file.data(), file.size()).Image;
}

struct TDepthCase {
    const char* Name;
    TLayout Layout;
    Rows_t Expected;  // top row first
};

// Every stored depth, with pixels whose colours are known by hand. Rows are stored
// bottom-up (unless the height is negative) and padded to 4 bytes.
std::vector<TDepthCase> DepthCases()
{
    std::vector<TDepthCase> cases;
    {
        TLayout s;
        s.Width = 3;
        s.Height = 2;
        s.BitCount = 1;
        s.Palette = {K, P1};
        // bottom row 1 0 1, top row 0 1 1
        s.Pixels = {0xA0, 0, 0, 0, 0x60, 0, 0, 0};
        cases.push_back({"1 bit", s, {{K, P1, P1}, {P1, K, P1}}});
    }
    {
        TLayout s;
        s.Width = 3;
        s.Height = 2;
        s.BitCount = 4;
        s.Palette = {K, P1, P2, P3};
        s.ClrUsed = 4;
        // bottom row 1 2 3, top row 3 0 1
        s.Pixels = {0x12, 0x30, 0, 0, 0x30, 0x10, 0, 0};
        cases.push_back({"4 bits, short colour table", s, {{P3, K, P1}, {P1, P2, P3}}});
    }
    {
        TLayout s;
        s.Width = 5;
        s.Height = 1;
        s.BitCount = 8;
        s.Palette = {K, P1, P2, P3, P4, P5};
        s.ClrUsed = 6;
        // index 9 lies past the colour table: black
        s.Pixels = {5, 4, 9, 2, 1, 0, 0, 0};
        cases.push_back({"8 bits", s, {{P5, P4, K, P2, P1}}});
    }
    {
        TLayout s;
        s.HeaderSize = 12;
        s.Width = 2;
        s.Height = 2;
        s.BitCount = 8;
        s.Palette = std::vector<uint32_t>(256, K);
        s.Palette[7] = P2;
        s.Palette[200] = P3;
        s.Pixels = {7, 200, 0, 0, 200, 200, 0, 0};
        cases.push_back({"8 bits, core header", s, {{P3, P3}, {P2, P3}}});
    }
    {
        TLayout s;
        s.Width = 4;
        s.Height = 1;
        s.BitCount = 16;
        // x555: red, green, blue, and 16 of 31 in each (16 * 255 / 31 = 131.6 -> 132)
        s.Pixels = {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0x10, 0x42};
        cases.push_back({"16 bits 555", s, {{0xFF0000, 0x00FF00, 0x0000FF, 0x848484}}});
    }
    {
        TLayout s;
        s.Width = 3;
        s.Height = 1;
        s.BitCount = 16;
        s.Compression = BmpCodec::BI_BITFIELDS;
        s.Masks = {0xF800, 0x07E0, 0x001F};
        // 565: full red; green 32 of 63 (129.5 -> 130); blue 1 of 31 (8.2 -> 8)
        s.Pixels = {0x00, 0xF8, 0x00, 0x04, 0x01, 0x00, 0, 0};
        cases.push_back({"16 bits, bit fields 565", s, {{0xFF0000, 0x008200, 0x000008}}});
    }
    {
        TLayout s;
        s.Width = 2;
        s.Height = 2;
        s.BitCount = 24;
        // bottom row: (B,G,R) 01 02 03, 04 05 06; top row 07 08 09, 0A 0B 0C; 2 bytes pad
        s.Pixels = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
        cases.push_back({"24 bits", s, {{0x090807, 0x0C0B0A}, {0x030201, 0x060504}}});
    }
    {
        TLayout s;
        s.Width = 2;
        s.Height = -2;
        s.BitCount = 24;
        s.Pixels = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
        cases.push_back({"24 bits top-down", s, {{0x030201, 0x060504}, {0x090807, 0x0C0B0A}}});
    }
    {
        TLayout s;
        s.Width = 2;
        s.Height = 1;
        s.BitCount = 32;
        // the fourth byte is kept as stored
        s.Pixels = {0x11, 0x22, 0x33, 0x00, 0x44, 0x55, 0x66, 0x7F};
        cases.push_back({"32 bits", s, {{0x00332211, 0x7F665544}}});
    }
    {
        TLayout s;
        s.Width = 2;
        s.Height = 1;
        s.BitCount = 32;
        s.Compression = BmpCodec::BI_BITFIELDS;
        s.Masks = {0x000000FF, 0x0000FF00, 0x00FF0000};  // bytes R, G, B, unused
        s.Pixels = {0x11, 0x22, 0x33, 0xEE, 0x80, 0x00, 0xFF, 0xEE};
        cases.push_back({"32 bits, bit fields", s, {{0x112233, 0x8000FF}}});
    }
    {
        TLayout s;
        s.HeaderSize = 108;
        s.Width = 1;
        s.Height = 1;
        s.BitCount = 16;
        s.Compression = BmpCodec::BI_BITFIELDS;
        s.Pixels = {0x1F, 0x00, 0, 0};
        // masks inside the 108-byte header: written by hand below
        cases.push_back({"16 bits, bit fields in a V4 header", s, {{0x0000FF}}});
    }
    return cases;
}

}  // namespace

TEST(BmpCodec, DecodesEveryDepth)
{
    for (TDepthCase c : DepthCases()) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> file = Build(c.Layout);
        if (c.Layout.HeaderSize == 108) {
            // red, green, blue masks at header offsets 40, 44, 48: 565
            const uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
            for (int i = 0; i < 3; ++i)
                for (int b = 0; b < 4; ++b)
                    file[14 + 40 + 4 * i + b] = uint8_t(masks[i] >> (8 * b));
        }
        const QImage img = DecodeBytes(file);
        EXPECT_EQ(img.format(), QImage::Format_RGB32);
        EXPECT_EQ(Rows(img), c.Expected);
    }
}

TEST(BmpCodec, RoundTripsEveryDepthThroughBothWrittenDepths)
{
    for (TDepthCase c : DepthCases()) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> file = Build(c.Layout);
        if (c.Layout.HeaderSize == 108)
            continue;
        const BmpCodec::TDecoded first = BmpCodec::Decode(file.data(), file.size());
        for (int depth : {24, 32}) {
            SCOPED_TRACE(depth);
            const std::vector<uint8_t> written = BmpCodec::Encode(first.Image, depth);
            const BmpCodec::TDecoded again = BmpCodec::Decode(written.data(), written.size());
            EXPECT_EQ(again.BitCount, depth);
            Rows_t expected = c.Expected;
            if (depth == 24)
                for (auto& row : expected)
                    for (auto& px : row)
                        px &= 0x00FFFFFF;
            EXPECT_EQ(Rows(again.Image), expected);
        }
    }
}

TEST(BmpCodec, WritesTheExpectedBytes)
{
    QImage img(3, 2, QImage::Format_RGB32);
    auto* top = reinterpret_cast<uint32_t*>(img.scanLine(0));
    auto* bottom = reinterpret_cast<uint32_t*>(img.scanLine(1));
    top[0] = 0x010203;
    top[1] = 0x040506;
    top[2] = 0x070809;
    bottom[0] = 0x0A0B0C;
    bottom[1] = 0x0D0E0F;
    bottom[2] = 0x7F101112;

    // 24 bits: rows of 9 bytes padded to 12, bottom row first, blue green red.
    const std::vector<uint8_t> expected24 = {
        'B',  'M',  78,   0, 0, 0, 0,    0,    0,    0,    54,   0,    0,    0,    40,   0,    0,    0,    3,    0,
        0,    0,    2,    0, 0, 0, 1,    0,    24,   0,    0,    0,    0,    0,    24,   0,    0,    0,    0,    0,
        0,    0,    0,    0, 0, 0, 0,    0,    0,    0,    0,    0,    0,    0,    0x0C, 0x0B, 0x0A, 0x0F, 0x0E, 0x0D,
        0x12, 0x11, 0x10, 0, 0, 0, 0x03, 0x02, 0x01, 0x06, 0x05, 0x04, 0x09, 0x08, 0x07, 0,    0,    0};
    EXPECT_EQ(BmpCodec::Encode(img, 24), expected24);

    const std::vector<uint8_t> expected32 = {
        'B',  'M', 78,   0,    0,    0,    0,    0,    0,    0, 54,   0,    0,    0, 40,   0,    0,    0, 3,    0,
        0,    0,   2,    0,    0,    0,    1,    0,    32,   0, 0,    0,    0,    0, 24,   0,    0,    0, 0,    0,
        0,    0,   0,    0,    0,    0,    0,    0,    0,    0, 0,    0,    0,    0, 0x0C, 0x0B, 0x0A, 0, 0x0F, 0x0E,
        0x0D, 0,   0x12, 0x11, 0x10, 0x7F, 0x03, 0x02, 0x01, 0, 0x06, 0x05, 0x04, 0, 0x09, 0x08, 0x07, 0};
    EXPECT_EQ(BmpCodec::Encode(img, 32), expected32);

    EXPECT_THROW(BmpCodec::Encode(img, 16), BmpCodec::EInvalidGraphic);
    EXPECT_THROW(BmpCodec::Encode(QImage(), 24), BmpCodec::EInvalidGraphic);
}

TEST(BmpCodec, DecodesHandEncodedRle8)
{
    TLayout s;
    s.Width = 4;
    s.Height = 3;
    s.BitCount = 8;
    s.Compression = BmpCodec::BI_RLE8;
    s.Palette = {P4, P1, P2, P3};
    s.ClrUsed = 4;
    s.Pixels = {0x03, 0x01, 0x01, 0x02, 0x00, 0x00,              // row 0: 1 1 1 2, end of line
                0x00, 0x03, 0x02, 0x01, 0x02, 0x00, 0x01, 0x00,  // row 1: absolute 2 1 2 (padded), then 0
                0x00, 0x00,                                      // end of line
                0x00, 0x02, 0x02, 0x00,                          // row 2: move right by 2
                0x02, 0x03, 0x00, 0x01};                         // 3 3, end of bitmap
    // Skipped pixels stay black.
    const Rows_t expected = {{K, K, P3, P3}, {P2, P1, P2, P4}, {P1, P1, P1, P2}};
    EXPECT_EQ(Rows(DecodeBytes(Build(s))), expected);
}

TEST(BmpCodec, DecodesHandEncodedRle4)
{
    TLayout s;
    s.Width = 5;
    s.Height = 2;
    s.BitCount = 4;
    s.Compression = BmpCodec::BI_RLE4;
    s.Palette = {K, P1, P2, P3, P4, P5};
    s.ClrUsed = 6;
    s.Pixels = {0x05, 0x12, 0x00, 0x00,              // row 0: 1 2 1 2 1
                0x00, 0x05, 0x34, 0x51, 0x20, 0x00,  // row 1: absolute 3 4 5 1 2, padded to a word
                0x00, 0x01};
    const Rows_t expected = {{P3, P4, P5, P1, P2}, {P1, P2, P1, P2, P1}};
    EXPECT_EQ(Rows(DecodeBytes(Build(s))), expected);
}

TEST(BmpCodec, RleRunsPastTheEdgesAreCutOff)
{
    TLayout s;
    s.Width = 2;
    s.Height = 2;
    s.BitCount = 8;
    s.Compression = BmpCodec::BI_RLE8;
    s.Palette = {K, P1, P2};
    s.ClrUsed = 3;
    s.Pixels = {0x08, 0x01, 0x00, 0x00,  // eight pixels on a row of two
                0x00, 0x02, 0x05, 0x07,  // a move far outside
                0x03, 0x02,              // lands nowhere
                0x00, 0x01};
    const Rows_t expected = {{K, K}, {P1, P1}};
    EXPECT_EQ(Rows(DecodeBytes(Build(s))), expected);

    // Data that ends without an end-of-bitmap code keeps what it gave.
    s.Pixels = {0x01, 0x02};
    EXPECT_EQ(Rows(DecodeBytes(Build(s))), (Rows_t{{K, K}, {P2, K}}));
}

TEST(BmpCodec, RefusesDamagedHeaders)
{
    TLayout good;
    good.Width = 2;
    good.Height = 2;
    good.BitCount = 24;
    good.Pixels.assign(16, 0x55);
    const std::vector<uint8_t> goodFile = Build(good);
    ASSERT_NO_THROW(DecodeBytes(goodFile));

    struct TRow {
        const char* Name;
        std::vector<uint8_t> File;
    };
    std::vector<TRow> rows;
    auto with = [&](const char* name, auto change) {
        TLayout s = good;
        change(s);
        rows.push_back({name, Build(s)});
    };
    rows.push_back({"empty", {}});
    rows.push_back({"short file", std::vector<uint8_t>(goodFile.begin(), goodFile.begin() + 10)});
    rows.push_back({"cut inside the info header", std::vector<uint8_t>(goodFile.begin(), goodFile.begin() + 30)});
    {
        std::vector<uint8_t> f = goodFile;
        f[0] = 'P';
        rows.push_back({"no signature", f});
    }
    {
        std::vector<uint8_t> f = goodFile;
        f.resize(f.size() - 1);
        rows.push_back({"file size larger than the data", f});
    }
    with("file size in the header below the headers", [](TLayout& s) { s.FileSize = 20; });
    with("pixel offset past the end", [](TLayout& s) { s.OffBits = 1000; });
    with("pixel offset inside the headers", [](TLayout& s) { s.OffBits = 30; });
    with("pixels shorter than the rows", [](TLayout& s) { s.Pixels.resize(12); });
    with("zero width", [](TLayout& s) { s.Width = 0; });
    with("negative width", [](TLayout& s) { s.Width = -2; });
    with("zero height", [](TLayout& s) { s.Height = 0; });
    with("most negative height", [](TLayout& s) { s.Height = INT32_MIN; });
    with("huge width", [](TLayout& s) {
        s.Width = 70000;
        s.Height = 1;
    });
    with("huge area", [](TLayout& s) {
        s.Width = 40000;
        s.Height = 40000;
        s.BitCount = 8;
        s.Compression = BmpCodec::BI_RLE8;
        s.Palette = {0};
        s.Pixels = {0, 1};
    });
    with("bit count 7", [](TLayout& s) { s.BitCount = 7; });
    with("two planes", [](TLayout& s) { s.Planes = 2; });
    with("unknown header size", [](TLayout& s) { s.HeaderSize = 20; });
    with("JPEG inside", [](TLayout& s) { s.Compression = 4; });
    with("RLE8 on 24 bits", [](TLayout& s) { s.Compression = BmpCodec::BI_RLE8; });
    with("RLE4 top-down", [](TLayout& s) {
        s.BitCount = 4;
        s.Height = -2;
        s.Compression = BmpCodec::BI_RLE4;
        s.Palette = {0, 0};
    });
    with("bit fields on 24 bits", [](TLayout& s) {
        s.Compression = BmpCodec::BI_BITFIELDS;
        s.Masks = {0xFF, 0xFF00, 0xFF0000};
    });
    with("mask with a gap", [](TLayout& s) {
        s.BitCount = 16;
        s.Compression = BmpCodec::BI_BITFIELDS;
        s.Masks = {0xF00F, 0x0FF0, 0};
        s.Pixels.assign(8, 0);
    });
    with("colour table past the end", [](TLayout& s) {
        s.BitCount = 8;
        s.ClrUsed = 200;
        s.Palette = {0, 0};
        s.Pixels.assign(8, 0);
        s.OffBits = 14 + 40 + 8;
    });
    with("absolute RLE run past the data", [](TLayout& s) {
        s.BitCount = 8;
        s.Compression = BmpCodec::BI_RLE8;
        s.Palette = {0};
        s.Pixels = {0x00, 0x05, 1, 2};
    });

    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_THROW(BmpCodec::Decode(row.File.data(), row.File.size()), BmpCodec::EInvalidGraphic);
        Stream::TMemoryStream ms(row.File);
        EXPECT_THROW(BmpCodec::Read(ms), BmpCodec::EInvalidGraphic);
        EXPECT_EQ(ms.Position(), 0);
    }
}

TEST(BmpCodec, ReadsFromAStreamAtAnOffsetByTheHeaderLength)
{
    TLayout a;
    a.Width = 1;
    a.Height = 1;
    a.Pixels = {0x30, 0x20, 0x10, 0};
    TLayout b;
    b.Width = 1;
    b.Height = 1;
    b.BitCount = 8;
    b.ClrUsed = 1;
    b.Palette = {P3};
    b.Pixels = {0, 0, 0, 0};
    const std::vector<uint8_t> fa = Build(a), fb = Build(b);

    std::vector<uint8_t> bytes = {9, 9, 9, 9, 9};
    bytes.insert(bytes.end(), fa.begin(), fa.end());
    bytes.insert(bytes.end(), fb.begin(), fb.end());
    bytes.insert(bytes.end(), {1, 2, 3});
    Stream::TMemoryStream ms(bytes);
    ms.SetPosition(5);

    EXPECT_EQ(Rows(BmpCodec::Read(ms).Image), (Rows_t{{P1}}));
    EXPECT_EQ(ms.Position(), int64_t(5 + fa.size()));
    EXPECT_EQ(Rows(BmpCodec::Read(ms).Image), (Rows_t{{P3}}));
    EXPECT_EQ(ms.Position(), int64_t(5 + fa.size() + fb.size()));
    EXPECT_THROW(BmpCodec::Read(ms), BmpCodec::EInvalidGraphic);

    // A header that claims more than remains is refused and the position stays.
    std::vector<uint8_t> cut = {7, 7};
    cut.insert(cut.end(), fa.begin(), fa.end() - 1);
    Stream::TMemoryStream short_(cut);
    short_.SetPosition(2);
    EXPECT_THROW(BmpCodec::Read(short_), BmpCodec::EInvalidGraphic);
    EXPECT_EQ(short_.Position(), 2);
}
