#include "platform/canvas/Bitmap.h"

#include "platform/canvas/BmpCodec.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Bitmap {

TBitmap::TBitmap(int32_t width, int32_t height, TPixelFormat format) : FCanvas(&FImage), FPixelFormat(format)
{
    SetSize(width, height);
}

TBitmap::TBitmap(const TBitmap& other) : FCanvas(&FImage)
{
    Assign(other);
}

TBitmap& TBitmap::operator=(const TBitmap& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

void TBitmap::Assign(const TBitmap& source)
{
    if (this == &source)
        return;
    // A picture of the same size and format is copied over the pixels this bitmap owns
    // alone, so redrawing from a background each frame allocates nothing.
    if (!FImage.isNull() && FImage.isDetached() && FImage.size() == source.FImage.size() &&
        FImage.format() == source.FImage.format() && FImage.bytesPerLine() == source.FImage.bytesPerLine()) {
        std::memcpy(FImage.bits(), source.FImage.constBits(), static_cast<size_t>(FImage.sizeInBytes()));
        FCanvas.SetImage(&FImage);
    } else {
        SetImage(source.FImage.copy());
    }
    FPixelFormat = source.FPixelFormat;
    FTransparent = source.FTransparent;
    FTransparentMode = source.FTransparentMode;
    FTransparentColor = source.FTransparentColor;
}

void TBitmap::SetImage(QImage image)
{
    FImage = std::move(image);
    FCanvas.SetImage(&FImage);
}

void TBitmap::AssignImage(const QImage& image)
{
    if (image.isNull() || image.width() == 0 || image.height() == 0) {
        SetImage(QImage());
        return;
    }
    if (image.width() > BmpCodec::MaxSide || image.height() > BmpCodec::MaxSide ||
        int64_t(image.width()) * image.height() > BmpCodec::MaxPixels)
        throw BmpCodec::EInvalidGraphic("Bitmap image is not valid: dimensions too large");
    QImage next = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < next.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(next.scanLine(y));
        for (int x = 0; x < next.width(); ++x)
            row[x] &= 0x00FFFFFFu;
    }
    SetImage(std::move(next));
}

void TBitmap::SetSize(int32_t width, int32_t height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == Width() && height == Height())
        return;
    if (width > BmpCodec::MaxSide || height > BmpCodec::MaxSide || int64_t(width) * height > BmpCodec::MaxPixels)
        throw BmpCodec::EInvalidGraphic("Bitmap image is not valid: dimensions too large");
    if (width == 0 || height == 0) {
        SetImage(QImage());
        return;
    }
    QImage next(width, height, QImage::Format_RGB32);
    if (next.isNull())
        throw BmpCodec::EInvalidGraphic("Bitmap image is not valid: out of memory");
    // QImage::fill would set the fourth byte of an RGB32 image; the canvas keeps it 0.
    const uint32_t white = Canvas::ColorToPixel(Canvas::clWhite);
    for (int32_t y = 0; y < height; ++y)
        std::fill_n(reinterpret_cast<uint32_t*>(next.scanLine(y)), width, white);
    const int32_t keepW = std::min(width, Width()), keepH = std::min(height, Height());
    for (int32_t y = 0; y < keepH; ++y)
        std::copy_n(reinterpret_cast<const uint32_t*>(FImage.constScanLine(y)), keepW,
                    reinterpret_cast<uint32_t*>(next.scanLine(y)));
    SetImage(std::move(next));
}

uint8_t* TBitmap::ScanLine(int32_t y)
{
    if (Empty() || y < 0 || y >= Height())
        throw std::out_of_range("Scan line index out of range");
    return FImage.scanLine(y);
}

const uint8_t* TBitmap::ScanLine(int32_t y) const
{
    if (Empty() || y < 0 || y >= Height())
        throw std::out_of_range("Scan line index out of range");
    return FImage.constScanLine(y);
}

Canvas::TColor TBitmap::PixelColor(int32_t x, int32_t y) const
{
    if (Empty() || x < 0 || y < 0 || x >= Width() || y >= Height())
        return -1;
    return Canvas::PixelToColor(reinterpret_cast<const uint32_t*>(FImage.constScanLine(y))[x]);
}

Canvas::TColor TBitmap::TransparentColor() const
{
    switch (FTransparentMode) {
    case TTransparentMode::tmFixed:
        return FTransparentColor;
    case TTransparentMode::tmTopLeft:
        return Empty() ? Canvas::clNone : PixelColor(0, 0);
    case TTransparentMode::tmAuto:
        break;
    }
    return Empty() ? Canvas::clNone : PixelColor(0, Height() - 1);
}

void TBitmap::SetTransparentColor(Canvas::TColor color)
{
    FTransparentColor = color;
    FTransparentMode = TTransparentMode::tmFixed;
}

void TBitmap::LoadFromStream(Stream::TStream& stream)
{
    BmpCodec::TDecoded d = BmpCodec::Read(stream);
    SetImage(std::move(d.Image));
    FPixelFormat = d.BitCount == 32 ? TPixelFormat::pf32bit : TPixelFormat::pf24bit;
}

void TBitmap::LoadFromFile(const std::string& fileName)
{
    Stream::TFileStream file(fileName, Stream::TFileMode::OpenRead);
    LoadFromStream(file);
}

void TBitmap::SaveToStream(Stream::TStream& stream) const
{
    if (Empty())
        return;
    BmpCodec::Write(stream, FImage, FPixelFormat == TPixelFormat::pf32bit ? 32 : 24);
}

void TBitmap::SaveToFile(const std::string& fileName) const
{
    Stream::TFileStream file(fileName, Stream::TFileMode::Create);
    SaveToStream(file);
}

}  // namespace Bitmap
