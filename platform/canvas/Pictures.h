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

// What the JPEG and PNG pictures share: the decoded pixels, taking a bitmap's, and the
// files, read and written through the picture's own stream forms. Loading reads the rest
// of the stream; BmpCodec::EInvalidGraphic when it is not a picture of the format (the
// picture is then unchanged). Saving an empty picture: EInvalidGraphic, no file made.
template <class TImage>
class TEncodedPicture {
public:
    bool Empty() const { return FImage.isNull(); }
    int32_t Width() const { return FImage.width(); }
    int32_t Height() const { return FImage.height(); }

    // Takes the bitmap's pixels.
    void Assign(const Bitmap::TBitmap& source);
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;

protected:
    QImage FImage;
};

// A JPEG picture, its pixels kept as Format_RGB32 (fourth byte 0). Saving compresses with
// CompressionQuality (1..100, clamped), in grey when Grayscale is set.
class TJPEGImage : public TEncodedPicture<TJPEGImage> {
public:
    int CompressionQuality = 90;
    bool Grayscale = false;

    // Decoded pixels into a 24-bit bitmap.
    void AssignTo(Bitmap::TBitmap& target) const;
    void LoadFromStream(Stream::TStream& stream);
    void SaveToStream(Stream::TStream& stream) const;
};

// A PNG picture; saving is lossless.
class TPngImage : public TEncodedPicture<TPngImage> {
public:
    // Pixels into a 24-bit bitmap; see-through pixels become their colour over black.
    void AssignTo(Bitmap::TBitmap& target) const;
    void LoadFromStream(Stream::TStream& stream);
    void SaveToStream(Stream::TStream& stream) const;
};

extern template class TEncodedPicture<TJPEGImage>;
extern template class TEncodedPicture<TPngImage>;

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
