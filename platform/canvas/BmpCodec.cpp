#include "platform/canvas/BmpCodec.h"

#include <bit>
#include <cstring>
#include <string>

namespace BmpCodec {

namespace {

[[noreturn]] void Fail(const std::string& what)
{
    throw EInvalidGraphic("Bitmap image is not valid: " + what);
}

uint16_t Get16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// One colour channel described by a bit mask, scaled to 8 bits with rounding.
struct TChannel {
    uint32_t Mask = 0;
    int Shift = 0;
    uint32_t Max = 0;

    static TChannel From(uint32_t mask)
    {
        TChannel c;
        c.Mask = mask;
        if (mask == 0)
            return c;
        c.Shift = std::countr_zero(mask);
        uint32_t bits = mask >> c.Shift;
        if ((bits & (bits + 1)) != 0)
            Fail("colour mask is not one run of bits");
        c.Max = bits;
        return c;
    }
    uint32_t Get(uint32_t px) const
    {
        if (Max == 0)
            return 0;
        uint64_t v = (px & Mask) >> Shift;
        return uint32_t((v * 255 + Max / 2) / Max);
    }
};

struct THeader {
    int32_t Width = 0;
    int32_t Height = 0;  // always positive here
    bool TopDown = false;
    int BitCount = 0;
    uint32_t Compression = BI_RGB;
    uint32_t SizeImage = 0;
    uint32_t HeaderSize = 0;
    bool Core = false;
    uint32_t Masks[3] = {0, 0, 0};  // red, green, blue
    size_t PaletteOffset = 0;       // from the start of the file image
    size_t PaletteCount = 0;
};

uint32_t PackRgb(uint32_t r, uint32_t g, uint32_t b)
{
    return (r << 16) | (g << 8) | b;
}

// Reads the headers and checks every field that later code relies on.
THeader ParseHeader(const uint8_t* data, size_t size)
{
    THeader h;
    if (size < sizeof(TBitmapFileHeader) + 4)
        Fail("too short");
    const uint32_t hdrSize = Get32(data + 14);
    h.HeaderSize = hdrSize;
    const size_t hdr = sizeof(TBitmapFileHeader);
    if (hdrSize == sizeof(TBitmapCoreHeader)) {
        if (size < hdr + hdrSize)
            Fail("too short");
        h.Core = true;
        h.Width = Get16(data + hdr + 4);
        h.Height = Get16(data + hdr + 6);
        if (Get16(data + hdr + 8) != 1)
            Fail("plane count is not 1");
        h.BitCount = Get16(data + hdr + 10);
    } else if (hdrSize == 40 || hdrSize == 52 || hdrSize == 56 || hdrSize == 108 || hdrSize == 124) {
        if (size < hdr + hdrSize)
            Fail("too short");
        const uint8_t* p = data + hdr;
        h.Width = int32_t(Get32(p + 4));
        const int32_t height = int32_t(Get32(p + 8));
        if (Get16(p + 12) != 1)
            Fail("plane count is not 1");
        h.BitCount = Get16(p + 14);
        h.Compression = Get32(p + 16);
        h.SizeImage = Get32(p + 20);
        const uint32_t clrUsed = Get32(p + 32);
        if (height == INT32_MIN)
            Fail("bad height");
        h.TopDown = height < 0;
        h.Height = height < 0 ? -height : height;
        h.PaletteCount = clrUsed;
    } else {
        Fail("unknown header size " + std::to_string(hdrSize));
    }

    if (h.Width <= 0 || h.Height <= 0)
        Fail("width or height is not positive");
    if (h.Width > MaxSide || h.Height > MaxSide || int64_t(h.Width) * h.Height > MaxPixels)
        Fail("dimensions too large");
    switch (h.BitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        Fail("unsupported bit count " + std::to_string(h.BitCount));
    }
    switch (h.Compression) {
    case BI_RGB:
        break;
    case BI_RLE8:
        if (h.BitCount != 8 || h.TopDown)
            Fail("RLE8 needs 8 bits, bottom-up");
        break;
    case BI_RLE4:
        if (h.BitCount != 4 || h.TopDown)
            Fail("RLE4 needs 4 bits, bottom-up");
        break;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS:
        if (h.BitCount != 16 && h.BitCount != 32)
            Fail("bit fields need 16 or 32 bits");
        break;
    default:
        Fail("unsupported compression " + std::to_string(h.Compression));
    }

    size_t after = hdr + hdrSize;
    if (h.Compression == BI_BITFIELDS || h.Compression == BI_ALPHABITFIELDS) {
        if (hdrSize >= 52) {
            for (int i = 0; i < 3; ++i)
                h.Masks[i] = Get32(data + hdr + 40 + 4 * i);
        } else {
            const size_t n = h.Compression == BI_ALPHABITFIELDS ? 16 : 12;
            if (size < after + n)
                Fail("colour masks missing");
            for (int i = 0; i < 3; ++i)
                h.Masks[i] = Get32(data + after + 4 * i);
            after += n;
        }
    } else if (h.BitCount == 16) {
        h.Masks[0] = 0x7C00;
        h.Masks[1] = 0x03E0;
        h.Masks[2] = 0x001F;
    } else if (h.BitCount == 32) {
        h.Masks[0] = 0x00FF0000;
        h.Masks[1] = 0x0000FF00;
        h.Masks[2] = 0x000000FF;
    }

    h.PaletteOffset = after;
    if (h.BitCount <= 8) {
        const size_t full = size_t(1) << h.BitCount;
        if (h.PaletteCount == 0 || h.PaletteCount > full)
            h.PaletteCount = full;
        const size_t entry = h.Core ? 3 : 4;
        if (h.PaletteOffset + h.PaletteCount * entry > size)
            Fail("colour table past the end");
    } else {
        h.PaletteCount = 0;
    }
    return h;
}

size_t Stride(int32_t width, int bitCount)
{
    return ((size_t(width) * bitCount + 31) / 32) * 4;
}

void DecodeRle(const THeader& h, const uint8_t* src, size_t len, const std::vector<uint32_t>& palette, QImage& img)
{
    // Pixels that the codes skip stay black. Rows count from the bottom.
    const bool four = h.Compression == BI_RLE4;
    int32_t x = 0, y = 0;
    size_t i = 0;
    auto put = [&](uint32_t index) {
        if (x < h.Width && y < h.Height) {
            const uint32_t c = index < palette.size() ? palette[index] : 0;
            reinterpret_cast<uint32_t*>(img.scanLine(h.Height - 1 - y))[x] = c;
        }
        ++x;
    };
    while (i + 1 < len && y < h.Height) {
        const uint8_t n = src[i], c = src[i + 1];
        i += 2;
        if (n > 0) {
            for (int k = 0; k < n; ++k)
                put(four ? ((k & 1) ? (c & 0x0F) : (c >> 4)) : c);
            continue;
        }
        if (c == 0) {  // end of line
            x = 0;
            ++y;
        } else if (c == 1) {  // end of bitmap
            return;
        } else if (c == 2) {  // delta
            if (i + 2 > len)
                Fail("RLE data ends inside a move");
            x += src[i];
            y += src[i + 1];
            i += 2;
        } else {  // absolute run of c pixels, padded to a word
            const size_t bytes = four ? (size_t(c) + 1) / 2 : c;
            if (i + bytes > len)
                Fail("RLE data ends inside a run");
            for (int k = 0; k < c; ++k)
                put(four ? ((k & 1) ? (src[i + k / 2] & 0x0F) : (src[i + k / 2] >> 4)) : src[i + k]);
            i += (bytes + 1) & ~size_t(1);
        }
    }
}

}  // namespace

TDecoded Decode(const uint8_t* data, size_t size)
{
    if (data == nullptr || size < sizeof(TBitmapFileHeader))
        Fail("too short");
    if (data[0] != 'B' || data[1] != 'M')
        Fail("no BM signature");
    const uint32_t fileSize = Get32(data + 2);
    const uint32_t offBits = Get32(data + 10);
    if (fileSize > size)
        Fail("file size in the header exceeds the data");
    if (fileSize < sizeof(TBitmapFileHeader) + 12)
        Fail("file size in the header too small");
    size = fileSize;

    const THeader h = ParseHeader(data, size);
    const size_t headersEnd = h.PaletteOffset + h.PaletteCount * (h.Core ? 3 : 4);
    if (offBits < headersEnd || offBits > size)
        Fail("pixel offset outside the image");

    std::vector<uint32_t> palette(h.PaletteCount);
    for (size_t k = 0; k < h.PaletteCount; ++k) {
        const uint8_t* e = data + h.PaletteOffset + k * (h.Core ? 3 : 4);
        palette[k] = PackRgb(e[2], e[1], e[0]);
    }

    QImage img(h.Width, h.Height, QImage::Format_RGB32);
    if (img.isNull())
        Fail("out of memory");
    // Zero bytes: QImage::fill would set the fourth byte of an RGB32 image.
    std::memset(img.bits(), 0, size_t(img.sizeInBytes()));

    const uint8_t* pixels = data + offBits;
    const size_t avail = size - offBits;
    if (h.Compression == BI_RLE4 || h.Compression == BI_RLE8) {
        const size_t len = h.SizeImage != 0 && h.SizeImage < avail ? h.SizeImage : avail;
        DecodeRle(h, pixels, len, palette, img);
        return {img, h.BitCount};
    }

    const size_t stride = Stride(h.Width, h.BitCount);
    if (stride * size_t(h.Height) > avail)
        Fail("pixel data shorter than the image");
    const TChannel r = TChannel::From(h.Masks[0]), g = TChannel::From(h.Masks[1]), b = TChannel::From(h.Masks[2]);
    const bool plain32 = h.BitCount == 32 && h.Compression == BI_RGB;
    for (int32_t row = 0; row < h.Height; ++row) {
        const uint8_t* s = pixels + stride * size_t(row);
        auto* d = reinterpret_cast<uint32_t*>(img.scanLine(h.TopDown ? row : h.Height - 1 - row));
        for (int32_t x = 0; x < h.Width; ++x) {
            switch (h.BitCount) {
            case 1:
            case 4:
            case 8: {
                const int bits = h.BitCount;
                const size_t bitPos = size_t(x) * bits;
                const uint32_t idx = (s[bitPos / 8] >> (8 - bits - bitPos % 8)) & ((1u << bits) - 1);
                d[x] = idx < palette.size() ? palette[idx] : 0;
                break;
            }
            case 24:
                d[x] = PackRgb(s[3 * x + 2], s[3 * x + 1], s[3 * x]);
                break;
            case 16: {
                const uint32_t px = Get16(s + 2 * x);
                d[x] = PackRgb(r.Get(px), g.Get(px), b.Get(px));
                break;
            }
            case 32: {
                const uint32_t px = Get32(s + 4 * x);
                d[x] = plain32 ? px : PackRgb(r.Get(px), g.Get(px), b.Get(px));
                break;
            }
            }
        }
    }
    return {img, h.BitCount};
}

TDecoded Read(Stream::TStream& stream)
{
    const int64_t start = stream.Position();
    const int64_t remains = stream.Size() - start;
    TBitmapFileHeader fh{};
    if (remains < int64_t(sizeof fh))
        Fail("too short");
    stream.ReadBuffer(&fh, sizeof fh);
    stream.SetPosition(start);
    const uint32_t fileSize = Get32(reinterpret_cast<const uint8_t*>(&fh) + 2);
    if (fh.bfType != 0x4D42)
        Fail("no BM signature");
    if (int64_t(fileSize) > remains)
        Fail("file size in the header exceeds the stream");
    if (fileSize < sizeof fh + 12)
        Fail("file size in the header too small");
    std::vector<uint8_t> bytes(fileSize);
    stream.ReadBuffer(bytes.data(), bytes.size());
    try {
        return Decode(bytes.data(), bytes.size());
    } catch (...) {
        stream.SetPosition(start);
        throw;
    }
}

std::vector<uint8_t> Encode(const QImage& image, int bitCount)
{
    if (bitCount != 24 && bitCount != 32)
        throw EInvalidGraphic("Bitmap image is not valid: only 24 and 32 bits can be written");
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        throw EInvalidGraphic("Bitmap image is not valid: empty image");
    const QImage src = (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32)
                           ? image
                           : image.convertToFormat(QImage::Format_RGB32);
    const int32_t w = src.width(), h = src.height();
    const size_t stride = Stride(w, bitCount);
    const size_t offBits = sizeof(TBitmapFileHeader) + sizeof(TBitmapInfoHeader);
    const size_t total = offBits + stride * size_t(h);
    if (total > UINT32_MAX)
        throw EInvalidGraphic("Bitmap image is not valid: too large to write");

    std::vector<uint8_t> out(total, 0);
    TBitmapFileHeader fh{};
    fh.bfType = 0x4D42;
    fh.bfSize = uint32_t(total);
    fh.bfOffBits = uint32_t(offBits);
    TBitmapInfoHeader ih{};
    ih.biSize = sizeof ih;
    ih.biWidth = w;
    ih.biHeight = h;
    ih.biPlanes = 1;
    ih.biBitCount = uint16_t(bitCount);
    ih.biCompression = BI_RGB;
    ih.biSizeImage = uint32_t(stride * size_t(h));
    std::memcpy(out.data(), &fh, sizeof fh);
    std::memcpy(out.data() + sizeof fh, &ih, sizeof ih);

    for (int32_t row = 0; row < h; ++row) {
        const auto* s = reinterpret_cast<const uint32_t*>(src.constScanLine(h - 1 - row));
        uint8_t* d = out.data() + offBits + stride * size_t(row);
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t px = s[x];
            if (bitCount == 24) {
                d[3 * x] = uint8_t(px);
                d[3 * x + 1] = uint8_t(px >> 8);
                d[3 * x + 2] = uint8_t(px >> 16);
            } else {
                for (int k = 0; k < 4; ++k)
                    d[4 * x + k] = uint8_t(px >> (8 * k));
            }
        }
    }
    return out;
}

void Write(Stream::TStream& stream, const QImage& image, int bitCount)
{
    const std::vector<uint8_t> bytes = Encode(image, bitCount);
    stream.WriteBuffer(bytes.data(), bytes.size());
}

}  // namespace BmpCodec
