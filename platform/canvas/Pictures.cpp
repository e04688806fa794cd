/*
 * Decodes JPEG and PNG streams into Qt images, encodes them back, and loads a BMP, JPEG or PNG
 * into one bitmap chosen by its signature. A load reads the remaining bytes, checks the signature,
 * decodes and only then replaces the stored picture, so an exception on the way leaves the old one
 * in place. The JPEG and PNG loads run inside a guard that puts the stream position back on
 * failure. Saving encodes in memory first and writes to the stream last. TPicture peeks at the
 * stream, rewinds it and hands it to the matching loader, keeping just the resulting bitmap and
 * its format.
 */
#include "platform/canvas/Pictures.h"

#include "platform/canvas/BmpCodec.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace Pictures {

namespace {

constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Takes what lies between the current position and the end, so a picture may start in the middle
// of a stream. Both limits are tested before the buffer is allocated; exactly 1 GiB (1 << 30
// bytes) still passes.
QByteArray ReadRest(Stream::TStream& stream)
{
    const int64_t remains = stream.Size() - stream.Position();
    if (remains <= 0)
        throw BmpCodec::EInvalidGraphic("Picture is empty");
    if (remains > int64_t(1) << 30)
        throw BmpCodec::EInvalidGraphic("Picture is too large");
    QByteArray bytes(qsizetype(remains), Qt::Uninitialized);
    stream.ReadBuffer(bytes.data(), size_t(remains));
    return bytes;
}

// Pixels with the fourth byte 0, the layout the canvas and the bitmap keep.
QImage ToCanvasLayout(const QImage& image)
{
    // Format_RGB32 conversion leaves 0xFF in the fourth byte, hence the masking loop. If the image
    // already has this format, out shares its pixels until scanLine detaches it, so the caller's
    // image is not altered.
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            row[x] &= 0x00FFFFFFu;
    }
    return out;
}

// Decodes bytes of the expected format; the reader's own size guard stays on.
QImage DecodeAs(const QByteArray& bytes, const char* format, TPictureFormat expected, const char* name)
{
    // The format name is only a hint to QImageReader while its auto-detection is on, so this check
    // is what refuses a picture of another kind.
    if (DetectFormat(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())) != expected)
        throw BmpCodec::EInvalidGraphic(std::string("Not a ") + name + " picture");
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    QImage image = reader.read();
    if (image.isNull())
        throw BmpCodec::EInvalidGraphic(std::string("Damaged ") + name +
                                        " picture: " + reader.errorString().toStdString());
    // The product is widened to 64 bits before multiplying: 50000 x 50000 is 2.5e9, which would
    // overflow an int.
    if (image.width() > BmpCodec::MaxSide || image.height() > BmpCodec::MaxSide ||
        int64_t(image.width()) * image.height() > BmpCodec::MaxPixels)
        throw BmpCodec::EInvalidGraphic(std::string(name) + " picture too large");
    return image;
}

// A negative quality leaves the writer's default in place, which is how PNG calls it. A null image
// is refused here for both formats, since converting a null image in the savers gives a null image
// again.
QByteArray EncodeAs(const QImage& image, const char* format, int quality)
{
    if (image.isNull())
        throw BmpCodec::EInvalidGraphic("Picture is empty");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(image))
        throw BmpCodec::EInvalidGraphic("Picture cannot be written: " + writer.errorString().toStdString());
    return bytes;
}

void WriteBytes(Stream::TStream& stream, const QByteArray& bytes)
{
    stream.WriteBuffer(bytes.constData(), size_t(bytes.size()));
}

// Runs load on the stream; on failure the position goes back where it was.
template <class F>
void Guarded(Stream::TStream& stream, F&& load)
{
    // Taken before load runs, because load moves the position. Only the stream is restored here,
    // so load must assign its result as its last step to keep the picture unchanged on failure.
    const int64_t start = stream.Position();
    try {
        load();
    } catch (...) {
        stream.SetPosition(start);
        throw;
    }
}

// AssignImage keeps the pixel format the target already had, so the second call is needed to bring
// a 32-bit target to 24 bits.
void ToBitmap(const QImage& image, Bitmap::TBitmap& target)
{
    target.AssignImage(image);
    target.SetPixelFormat(Bitmap::TPixelFormat::pf24bit);
}

}  // namespace

// Each length test comes before the bytes it covers, so short input is never read past its end:
// the two bytes FF D8 alone give Unknown.
TPictureFormat DetectFormat(const uint8_t* data, size_t size)
{
    if (data == nullptr)
        return TPictureFormat::Unknown;
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        return TPictureFormat::Bmp;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return TPictureFormat::Jpeg;
    if (size >= sizeof PngSignature && std::memcmp(data, PngSignature, sizeof PngSignature) == 0)
        return TPictureFormat::Png;
    return TPictureFormat::Unknown;
}

// ---- JPEG and PNG alike ----------------------------------------------------------------

template <class TImage>
void TEncodedPicture<TImage>::Assign(const Bitmap::TBitmap& source)
{
    // An empty bitmap becomes a null image, which makes Empty() true and later saves throw.
    FImage = source.Empty() ? QImage() : ToCanvasLayout(source.Image());
}

template <class TImage>
void TEncodedPicture<TImage>::LoadFromFile(const std::string& fileName)
{
    Stream::TFileStream file(fileName, Stream::TFileMode::OpenRead);
    // The cast reaches the derived class's own stream method without a virtual call; TImage must
    // therefore be the class that derives from this template.
    static_cast<TImage*>(this)->LoadFromStream(file);
}

template <class TImage>
void TEncodedPicture<TImage>::SaveToFile(const std::string& fileName) const
{
    // Tested before the file is opened: the encoder would refuse an empty picture too, but only
    // after Create had already made the file.
    if (Empty())
        throw BmpCodec::EInvalidGraphic("Picture is empty");
    Stream::TFileStream file(fileName, Stream::TFileMode::Create);
    static_cast<const TImage*>(this)->SaveToStream(file);
}

// The member bodies above are visible only in this source, and the header declares both
// instantiations extern; without these two lines their users would not link.
template class TEncodedPicture<TJPEGImage>;
template class TEncodedPicture<TPngImage>;

// ---- JPEG --------------------------------------------------------------------------------

void TJPEGImage::AssignTo(Bitmap::TBitmap& target) const
{
    if (Empty()) {
        target.SetSize(0, 0);
        return;
    }
    ToBitmap(FImage, target);
}

void TJPEGImage::LoadFromStream(Stream::TStream& stream)
{
    Guarded(stream, [&] {
        const QByteArray bytes = ReadRest(stream);
        // Qt's reader fills a cut-off JPEG with grey and calls it a success; a complete
        // one has its end-of-image marker (which cannot occur inside the coded data).
        if (!bytes.contains(QByteArrayView("\xFF\xD9", 2)))
            throw BmpCodec::EInvalidGraphic("Damaged JPEG picture: no end of image");
        // FImage is assigned last, after the marker check, decoding and conversion have all
        // succeeded.
        FImage = ToCanvasLayout(DecodeAs(bytes, "jpeg", TPictureFormat::Jpeg, "JPEG"));
    });
}

void TJPEGImage::SaveToStream(Stream::TStream& stream) const
{
    // Grey conversion applies to a temporary, so FImage keeps its colours and a later save can be
    // in colour again. The clamp turns 0 into 1 and 150 into 100, so the quality passed on is
    // never negative.
    const QImage image = Grayscale ? FImage.convertToFormat(QImage::Format_Grayscale8) : FImage;
    WriteBytes(stream, EncodeAs(image, "jpeg", std::clamp(CompressionQuality, 1, 100)));
}

// ---- PNG ---------------------------------------------------------------------------------

void TPngImage::AssignTo(Bitmap::TBitmap& target) const
{
    if (Empty()) {
        target.SetSize(0, 0);
        return;
    }
    // Source-over on black scales each colour by its opacity: red 255 at alpha 128 ends near 128,
    // and a fully transparent pixel ends black. The inner block destroys the painter, so drawing
    // is finished before flat is passed on.
    QImage flat(FImage.size(), QImage::Format_RGB32);
    flat.fill(Qt::black);
    {
        QPainter painter(&flat);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(0, 0, FImage);
    }
    ToBitmap(flat, target);
}

void TPngImage::LoadFromStream(Stream::TStream& stream)
{
    // The decoded image is kept in the reader's format, not the canvas layout, so its alpha
    // survives for SaveToStream and is flattened only in AssignTo.
    Guarded(stream, [&] { FImage = DecodeAs(ReadRest(stream), "png", TPictureFormat::Png, "PNG"); });
}

void TPngImage::SaveToStream(Stream::TStream& stream) const
{
    // Pixels taken from a bitmap have no alpha channel and a zero fourth byte; RGB888 drops that
    // byte. Images with alpha go out as they are.
    const QImage image = FImage.hasAlphaChannel() ? FImage : FImage.convertToFormat(QImage::Format_RGB888);
    WriteBytes(stream, EncodeAs(image, "png", -1));
}

// ---- any picture -------------------------------------------------------------------------

void TPicture::LoadFromStream(Stream::TStream& stream)
{
    // The signature is only peeked at: the position goes back so the chosen loader sees it again,
    // and so an unknown format leaves the stream where it was. Read may return fewer than eight
    // bytes, hence got is passed on.
    const int64_t start = stream.Position();
    uint8_t head[8] = {};
    const size_t got = stream.Read(head, sizeof head);
    stream.SetPosition(start);
    switch (DetectFormat(head, got)) {
    case TPictureFormat::Bmp:
        FBitmap.LoadFromStream(stream);
        FFormat = TPictureFormat::Bmp;
        return;
    case TPictureFormat::Jpeg: {
        // Decoding goes into a local picture, so a damaged file throws before FBitmap is touched.
        // FFormat is set after the bitmap is filled and so never names a format whose load failed.
        TJPEGImage jpeg;
        jpeg.LoadFromStream(stream);
        jpeg.AssignTo(FBitmap);
        FFormat = TPictureFormat::Jpeg;
        return;
    }
    case TPictureFormat::Png: {
        TPngImage png;
        png.LoadFromStream(stream);
        png.AssignTo(FBitmap);
        FFormat = TPictureFormat::Png;
        return;
    }
    case TPictureFormat::Unknown:
        break;
    }
    throw BmpCodec::EInvalidGraphic("Unknown picture format");
}

void TPicture::LoadFromFile(const std::string& fileName)
{
    Stream::TFileStream file(fileName, Stream::TFileMode::OpenRead);
    LoadFromStream(file);
}

}  // namespace Pictures
