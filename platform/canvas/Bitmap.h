#pragma once
// The class library's bitmap: a picture of 24 or 32 bits a pixel with a canvas over it,
// a colour key for transparent drawing, and the BMP file form for files and streams.
//
// The pixels live in one QImage of Format_RGB32 (fourth byte 0) whatever the pixel format,
// so the canvas has one layout to draw on; the pixel format decides the depth written to a
// file. A scan line is therefore 4 bytes a pixel (blue, green, red, unused) for both formats.
#include "platform/canvas/Canvas.h"
#include "platform/data/Stream.h"

#include <QImage>

#include <cstdint>
#include <string>

namespace Bitmap {

enum class TPixelFormat { pf24bit, pf32bit };

// Auto: the bottom-left pixel's colour is see-through (the class library's automatic mode).
// Fixed: TransparentColor is. TopLeft: the top-left pixel's colour is, as some elements ask.
enum class TTransparentMode { tmAuto, tmFixed, tmTopLeft };

class TBitmap {
public:
    TBitmap() : FCanvas(&FImage) {}
    TBitmap(int32_t width, int32_t height, TPixelFormat format = TPixelFormat::pf24bit);
    TBitmap(const TBitmap& other);
    TBitmap& operator=(const TBitmap& other);
    // Pixels, size, format and colour key of source; the canvas's tools stay.
    void Assign(const TBitmap& source);

    int32_t Width() const { return FImage.width(); }
    int32_t Height() const { return FImage.height(); }
    bool Empty() const { return FImage.isNull() || FImage.width() == 0 || FImage.height() == 0; }
    // Keeps the pixels that stay inside; new pixels are white. A size below 0 counts as 0;
    // EInvalidGraphic beyond the BMP reader's limits.
    void SetSize(int32_t width, int32_t height);
    void SetWidth(int32_t width) { SetSize(width, Height()); }
    void SetHeight(int32_t height) { SetSize(Width(), height); }

    TPixelFormat PixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TPixelFormat format) { FPixelFormat = format; }

    // Row y from the top, Width() * 4 bytes; std::out_of_range for a row outside the bitmap.
    uint8_t* ScanLine(int32_t y);
    const uint8_t* ScanLine(int32_t y) const;

    // The canvas drawing on this bitmap; it follows size changes.
    Canvas::TCanvas& Canvas() { return FCanvas; }
    // The pixels. Change them in place; to replace the picture use AssignImage.
    QImage& Image() { return FImage; }
    const QImage& Image() const { return FImage; }

    // Takes a picture's colours (any QImage format; alpha dropped, fourth byte 0); the
    // pixel format stays. EInvalidGraphic beyond the BMP reader's limits.
    void AssignImage(const QImage& image);

    // The colour of a pixel; -1 outside the bitmap.
    Canvas::TColor PixelColor(int32_t x, int32_t y) const;

    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value) { FTransparent = value; }
    TTransparentMode TransparentMode() const { return FTransparentMode; }
    void SetTransparentMode(TTransparentMode mode) { FTransparentMode = mode; }
    // The see-through colour the mode gives (an empty bitmap has none: clNone in the
    // pixel modes). Setting a colour switches to the fixed mode.
    Canvas::TColor TransparentColor() const;
    void SetTransparentColor(Canvas::TColor color);

    // A BMP file image at the stream's position, as long as its file header says. On any
    // failure (BmpCodec::EInvalidGraphic, Stream::EStreamError) the bitmap and the stream
    // position are unchanged. Files of 32 bits give pf32bit, all others pf24bit.
    void LoadFromStream(Stream::TStream& stream);
    void LoadFromFile(const std::string& fileName);
    // The BMP file image in the pixel format's depth; an empty bitmap writes nothing.
    void SaveToStream(Stream::TStream& stream) const;
    void SaveToFile(const std::string& fileName) const;

private:
    void SetImage(QImage image);

    QImage FImage;
    Canvas::TCanvas FCanvas;
    TPixelFormat FPixelFormat = TPixelFormat::pf24bit;
    bool FTransparent = false;
    TTransparentMode FTransparentMode = TTransparentMode::tmAuto;
    Canvas::TColor FTransparentColor = Canvas::clNone;
};

}  // namespace Bitmap
