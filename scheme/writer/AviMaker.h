#pragma once
// Small AVI clips made from frame bytes, for the animation's tests and the demo: one video
// stream of 8-bit frames (uncompressed or RLE8) with a palette, an optional index, and the
// chunk sizes as a real writer sets them. Tests damage the bytes afterwards.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace AviMaker {

struct TClipSpec {
    int32_t Width = 8;
    int32_t Height = 4;
    uint32_t Compression = 0;  // 0 uncompressed, 1 RLE8
    uint32_t MicroSecPerFrame = 100000;
    std::vector<uint32_t> Palette;             // 0x00RRGGBB; 256 grey levels when empty
    std::vector<std::vector<uint8_t>> Frames;  // each frame's chunk data
    bool Index = true;
};

class TBytes {
public:
    TBytes& Id(const char* id)
    {
        B.insert(B.end(), id, id + 4);
        return *this;
    }
    TBytes& U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            B.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    TBytes& U16(uint16_t v)
    {
        B.push_back(static_cast<uint8_t>(v));
        B.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    TBytes& Raw(const std::vector<uint8_t>& v)
    {
        B.insert(B.end(), v.begin(), v.end());
        return *this;
    }
    // A chunk: id, size, data, pad byte.
    TBytes& Chunk(const char* id, const std::vector<uint8_t>& data)
    {
        Id(id).U32(static_cast<uint32_t>(data.size())).Raw(data);
        if (data.size() & 1)
            B.push_back(0);
        return *this;
    }
    TBytes& List(const char* type, const std::vector<uint8_t>& body)
    {
        std::vector<uint8_t> data(type, type + 4);
        data.insert(data.end(), body.begin(), body.end());
        return Chunk("LIST", data);
    }
    std::vector<uint8_t> B;
};

// An uncompressed 8-bit frame of rows top first, as the file holds it (bottom row first,
// rows padded to four bytes).
inline std::vector<uint8_t> PlainFrame(const std::vector<std::vector<uint8_t>>& rows)
{
    std::vector<uint8_t> out;
    for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
        std::vector<uint8_t> line = *r;
        while (line.size() % 4)
            line.push_back(0);
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

// An RLE8 frame of the palette indices (rows top first): runs of equal pixels, an end of
// line after each row, the end of the picture at the end.
inline std::vector<uint8_t> EncodeRle8(const std::vector<uint8_t>& indices, int32_t width, int32_t height)
{
    std::vector<uint8_t> out;
    for (int32_t y = height - 1; y >= 0; --y) {
        const uint8_t* row = indices.data() + static_cast<size_t>(y) * width;
        for (int32_t x = 0; x < width;) {
            int32_t n = 1;
            while (x + n < width && n < 255 && row[x + n] == row[x])
                ++n;
            out.push_back(static_cast<uint8_t>(n));
            out.push_back(row[x]);
            x += n;
        }
        out.push_back(0);
        out.push_back(y == 0 ? 1 : 0);
    }
    return out;
}

inline std::vector<uint8_t> Make(const TClipSpec& s)
{
    const uint32_t frames = static_cast<uint32_t>(s.Frames.size());
    TBytes avih;
    avih.U32(s.MicroSecPerFrame).U32(0).U32(0).U32(s.Index ? 0x10 : 0).U32(frames).U32(0).U32(1).U32(0);
    avih.U32(static_cast<uint32_t>(s.Width)).U32(static_cast<uint32_t>(s.Height)).U32(0).U32(0).U32(0).U32(0);
    TBytes strh;
    strh.Id("vids").Id(s.Compression == 1 ? "mrle" : "DIB ").U32(0).U16(0).U16(0).U32(0);
    strh.U32(s.MicroSecPerFrame / 1000).U32(1000).U32(0).U32(frames).U32(0).U32(0xFFFFFFFF).U32(0);
    strh.U16(0).U16(0).U16(static_cast<uint16_t>(s.Width)).U16(static_cast<uint16_t>(s.Height));
    std::vector<uint32_t> palette = s.Palette;
    if (palette.empty())
        for (uint32_t i = 0; i < 256; ++i)
            palette.push_back(i * 0x010101);
    TBytes strf;
    strf.U32(40).U32(static_cast<uint32_t>(s.Width)).U32(static_cast<uint32_t>(s.Height)).U16(1).U16(8);
    strf.U32(s.Compression).U32(0).U32(0).U32(0).U32(static_cast<uint32_t>(palette.size())).U32(0);
    for (uint32_t c : palette)
        strf.U32(c);  // blue, green, red, reserved in little-endian order
    TBytes strl;
    strl.Chunk("strh", strh.B).Chunk("strf", strf.B);
    TBytes hdrl;
    hdrl.Chunk("avih", avih.B).List("strl", strl.B);
    TBytes movi, idx;
    const char* id = s.Compression == 1 ? "00dc" : "00db";
    for (const auto& f : s.Frames) {
        idx.Id(id).U32(0x10).U32(static_cast<uint32_t>(4 + movi.B.size())).U32(static_cast<uint32_t>(f.size()));
        movi.Chunk(id, f);
    }
    TBytes body;
    body.Id("AVI ").List("hdrl", hdrl.B).List("movi", movi.B);
    if (s.Index)
        body.Chunk("idx1", idx.B);
    TBytes file;
    file.Chunk("RIFF", body.B);
    return file.B;
}

inline void Save(const std::vector<uint8_t>& bytes, const std::string& fileName)
{
    FILE* f = std::fopen(fileName.c_str(), "wb");
    if (!f)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace AviMaker
