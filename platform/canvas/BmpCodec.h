#pragma once
// BMP file images: reading every uncompressed depth (1, 4, 8, 16, 24, 32 bits), bit
// fields and RLE4/RLE8, and writing 24 and 32 bits. Pictures that elements keep inside a
// scheme stream are complete BMP file images whose length is the size field of their file
// header, so a reader at a stream offset takes exactly that many bytes.
//
// Decoded pixels land in a QImage of Format_RGB32 with the unused byte 0 (a 32-bit file
// keeps its fourth byte as stored), so the canvas can compare whole pixels.
#include "platform/data/Stream.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace BmpCodec {

// A damaged or unsupported BMP image; the message says what is wrong.
class EInvalidGraphic : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

#pragma pack(push, 1)
struct TBitmapFileHeader {
    uint16_t bfType;  // "BM"
    uint32_t bfSize;  // the whole file image, header included
    uint16_t bfReserved1;
    uint16_t bfReserved2;
    uint32_t bfOffBits;  // from the start of the file header to the pixels
};
struct TBitmapCoreHeader {
    uint32_t bcSize;  // 12
    uint16_t bcWidth;
    uint16_t bcHeight;
    uint16_t bcPlanes;
    uint16_t bcBitCount;
};
struct TBitmapInfoHeader {
    uint32_t biSize;  // 40, or 52/56/108/124 for the later forms that extend it
    int32_t biWidth;
    int32_t biHeight;  // negative: rows run top-down
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
#pragma pack(pop)
static_assert(sizeof(TBitmapFileHeader) == 14);
static_assert(offsetof(TBitmapFileHeader, bfSize) == 2);
static_assert(offsetof(TBitmapFileHeader, bfOffBits) == 10);
static_assert(sizeof(TBitmapCoreHeader) == 12);
static_assert(offsetof(TBitmapCoreHeader, bcBitCount) == 10);
static_assert(sizeof(TBitmapInfoHeader) == 40);
static_assert(offsetof(TBitmapInfoHeader, biCompression) == 16);
static_assert(offsetof(TBitmapInfoHeader, biClrUsed) == 32);

enum : uint32_t {
    BI_RGB = 0,
    BI_RLE8 = 1,
    BI_RLE4 = 2,
    BI_BITFIELDS = 3,
    BI_ALPHABITFIELDS = 6,
};

// Limits on what a file may ask us to allocate: each side and the pixel count.
constexpr int32_t MaxSide = 65535;
constexpr int64_t MaxPixels = int64_t(1) << 25;
// Whether a picture of the size stays within both limits; anything larger is not
// allocated (a bitmap of that size raises EInvalidGraphic).
constexpr bool FitsLimits(int64_t width, int64_t height)
{
    return width <= MaxSide && height <= MaxSide && width * height <= MaxPixels;
}

struct TDecoded {
    QImage Image;      // Format_RGB32
    int BitCount = 0;  // of the file
};

// One file image of exactly size bytes or fewer; its header's size field must fit in it.
TDecoded Decode(const uint8_t* data, size_t size);
// A file image at the stream's position, as long as its file header says and no longer
// than what remains. The position ends after the image; on failure it is left unchanged.
TDecoded Read(Stream::TStream& stream);

// A bottom-up BI_RGB file image of 24 or 32 bits a pixel (EInvalidGraphic for another
// depth or an empty image). 24 bits drop the fourth byte; 32 bits keep it.
std::vector<uint8_t> Encode(const QImage& image, int bitCount);
void Write(Stream::TStream& stream, const QImage& image, int bitCount);

}  // namespace BmpCodec
