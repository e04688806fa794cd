#pragma once
// Hand-built BMP file images for the tests: every field written out byte by byte, so a
// test can state exactly what a file holds and corrupt any field of it.
#include <cstdint>
#include <vector>

#include <QImage>

namespace BmpTestKit {

struct TLayout {
    uint32_t HeaderSize = 40;
    int32_t Width = 1;
    int32_t Height = 1;
    uint16_t Planes = 1;
    uint16_t BitCount = 24;
    uint32_t Compression = 0;
    uint32_t ClrUsed = 0;
    std::vector<uint32_t> Palette;  // 0x00RRGGBB
    std::vector<uint32_t> Masks;    // written after a 40-byte header when not empty
    std::vector<uint8_t> Pixels;    // as stored in the file
    // Overrides: when set (not ~0), the header says this instead of the real value.
    uint32_t FileSize = ~0u;
    uint32_t OffBits = ~0u;
};

inline void Put16(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
inline void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

inline std::vector<uint8_t> Build(const TLayout& s)
{
    std::vector<uint8_t> body;
    if (s.HeaderSize == 12) {
        Put32(body, 12);
        Put16(body, uint32_t(s.Width));
        Put16(body, uint32_t(s.Height));
        Put16(body, s.Planes);
        Put16(body, s.BitCount);
    } else {
        Put32(body, s.HeaderSize);
        Put32(body, uint32_t(s.Width));
        Put32(body, uint32_t(s.Height));
        Put16(body, s.Planes);
        Put16(body, s.BitCount);
        Put32(body, s.Compression);
        Put32(body, uint32_t(s.Pixels.size()));
        Put32(body, 0);
        Put32(body, 0);
        Put32(body, s.ClrUsed);
        Put32(body, 0);
        body.resize(s.HeaderSize, 0);
    }
    for (uint32_t m : s.Masks)
        Put32(body, m);
    for (uint32_t c : s.Palette) {
        body.push_back(uint8_t(c));
        body.push_back(uint8_t(c >> 8));
        body.push_back(uint8_t(c >> 16));
        if (s.HeaderSize != 12)
            body.push_back(0);
    }
    const uint32_t off = uint32_t(14 + body.size());
    body.insert(body.end(), s.Pixels.begin(), s.Pixels.end());
    std::vector<uint8_t> file;
    file.push_back('B');
    file.push_back('M');
    Put32(file, s.FileSize != ~0u ? s.FileSize : uint32_t(14 + body.size()));
    Put32(file, 0);
    Put32(file, s.OffBits != ~0u ? s.OffBits : off);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// Rows of an image as 0x00RRGGBB values, top row first.
inline std::vector<std::vector<uint32_t>> Rows(const QImage& img)
{
    std::vector<std::vector<uint32_t>> rows;
    for (int y = 0; y < img.height(); ++y) {
        const auto* p = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        rows.emplace_back(p, p + img.width());
    }
    return rows;
}

}  // namespace BmpTestKit
