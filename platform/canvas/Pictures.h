#pragma once
// JPEG and PNG pictures (through Qt's image reader and writer), and a picture that loads a
// BMP, JPEG or PNG file by what its first bytes say rather than by its name.
#include "platform/canvas/Bitmap.h"
#include "platform/data/Stream.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Pictures {

enum class TPictureFormat { Unknown, Bmp, Jpeg, Png };

// By signature: "BM", FF D8 FF, or the eight PNG bytes.
TPictureFormat DetectFormat(const uint8_t* data, size_t size);

// A JPEG picture. Saving compresses with CompressionQuality (1..100, clamped), in grey
// when Grayscale is set.
class TJPEGImage {
public:
    int CompressionQuality = 90;
    bool Grayscale = false;

    bool Empty() const { return FImage.isNull(); }
    int32_t Width() const { return FImage.width(); }
    int32_t Height() const { return FImage.height(); }

    // Takes the bitmap's pixels.
    void Assign(const Bitmap::TBitmap& source);
    // Decoded pixels into a 24-bit bitmap.
    void AssignTo(Bitmap::TBitmap& target) const;

    // Loading reads the rest of the stream; BmpCodec::EInvalidGraphic when it is not a
    // JPEG picture (the picture is then unchanged).
    void LoadFromStream(Stream::TStream& stream);
    void LoadFromFile(const std::string& fileName);
    // EInvalidGraphic for an empty picture.
    void SaveToStream(Stream::TStream& stream) const;
    void SaveToFile(const std::string& fileName) const;

private:
    QImage FImage;  // Format_RGB32, fourth byte 0
};

// A PNG picture; saving is lossless.
class TPngImage {
public:
    bool Empty() const { return FImage.isNull(); }
    int32_t Width() const { return FImage.width(); }
    int32_t Height() const { return FImage.height(); }

    void Assign(const Bitmap::TBitmap& source);
    // Pixels into a 24-bit bitmap; see-through pixels become their colour over black.
    void AssignTo(Bitmap::TBitmap& target) const;

    void LoadFromStream(Stream::TStream& stream);
    void LoadFromFile(const std::string& fileName);
    void SaveToStream(Stream::TStream& stream) const;
    void SaveToFile(const std::string& fileName) const;

private:
    QImage FImage;
};

// Any of the three formats, kept as a bitmap once loaded.
class TPicture {
public:
    TPictureFormat Format() const { return FFormat; }
    const Bitmap::TBitmap& Bitmap() const { return FBitmap; }
    Bitmap::TBitmap& Bitmap() { return FBitmap; }

    // A BMP takes as many bytes as its file header says; JPEG and PNG take the rest of the
    // stream. EInvalidGraphic for anything else or a damaged picture; the picture and the
    // stream position are then unchanged.
    void LoadFromStream(Stream::TStream& stream);
    void LoadFromFile(const std::string& fileName);

private:
    TPictureFormat FFormat = TPictureFormat::Unknown;
    Bitmap::TBitmap FBitmap;
};

}  // namespace Pictures
