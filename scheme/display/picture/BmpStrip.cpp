#include "scheme/display/picture/BmpStrip.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/canvas/BmpCodec.h"
#include "platform/canvas/Frames.h"
#include "scheme/frame/model/VarBase.h"
#include "scheme/frame/valuetables/StripChooser.h"

namespace BmpStrip {

namespace {

constexpr int64_t kFileHeaderSize = sizeof(BmpCodec::TBitmapFileHeader);

// Restores a stream's position when it goes out of scope.
class TKeepPosition {
public:
    explicit TKeepPosition(Stream::TStream& s) : FStream(s), FPosition(s.Position()) {}
    ~TKeepPosition() { FStream.SetPosition(FPosition); }
    TKeepPosition(const TKeepPosition&) = delete;
    TKeepPosition& operator=(const TKeepPosition&) = delete;

private:
    Stream::TStream& FStream;
    int64_t FPosition;
};

}  // namespace

bool LoadPictureFile(const std::string& fileName, Bitmap::TBitmap& bitmap, std::string* error)
{
    // One reader for the scheme's pictures and the element dialogs' picture chooser.
    return StripChooser::LoadPictureFile(fileName, bitmap, error);
}

void ReadBmp(Stream::TStream& stream, Bitmap::TBitmap& bitmap)
{
    const int64_t at = stream.Position();
    const int64_t remaining = stream.Size() - at;
    if (remaining < kFileHeaderSize)
        throw Stream::EStreamError("picture: the file header is cut short");
    BmpCodec::TBitmapFileHeader header{};
    stream.ReadBuffer(&header, sizeof header);
    if (header.bfType != 0x4D42 || header.bfSize < kFileHeaderSize || header.bfSize > remaining)
        throw Stream::EStreamError("picture: the file header does not fit the record");
    // The rest of the image in one read (a file stream is asked a few times per picture,
    // not once per field), decoded from memory.
    std::vector<uint8_t> bytes(header.bfSize);
    std::memcpy(bytes.data(), &header, sizeof header);
    stream.ReadBuffer(bytes.data() + sizeof header, bytes.size() - sizeof header);
    Stream::TMemoryStream image(std::move(bytes));
    bitmap.LoadFromStream(image);  // unchanged when the pixels are damaged
}

void WriteBmp(Stream::TStream& stream, const Bitmap::TBitmap& bitmap)
{
    if (!bitmap.Empty()) {
        bitmap.SaveToStream(stream);
        return;
    }
    Bitmap::TBitmap dot(1, 1);
    dot.Canvas().SetPixel(0, 0, Canvas::clBlack);
    dot.SaveToStream(stream);
}

Bitmap::TBitmap CutFrame(const Bitmap::TBitmap& strip, int32_t n, int32_t f)
{
    if (strip.Empty())
        return {};
    if (n < 1)
        return strip;
    const int32_t fw = strip.Width() / n;
    if (fw < 1)
        return {};
    if (f < 0 || f >= n)
        f = 0;
    Bitmap::TBitmap frame(fw, strip.Height());
    frame.Canvas().CopyRect(Canvas::Rect(0, 0, fw, strip.Height()), strip.Image(),
                            Canvas::Rect(f * fw, 0, f * fw + fw, strip.Height()));
    return frame;
}

namespace {

Canvas::TColor KeyColor(const Bitmap::TBitmap& picture, TKey key, Canvas::TColor fixed)
{
    switch (key) {
    case TKey::BottomLeft:
        return picture.PixelColor(0, picture.Height() - 1);
    case TKey::TopLeft:
        return picture.PixelColor(0, 0);
    case TKey::Fixed:
        return fixed;
    case TKey::None:
        break;
    }
    return Canvas::clNone;
}

}  // namespace

void DrawKeyed(Canvas::TCanvas& canvas, int32_t x, int32_t y, const Bitmap::TBitmap& picture, TKey key,
               Canvas::TColor fixed)
{
    if (picture.Empty())
        return;
    if (key == TKey::None)
        canvas.Draw(x, y, picture.Image());
    else
        Frames::DrawKeyed(canvas, x, y, picture.Image(), KeyColor(picture, key, fixed));
}

void StretchDrawKeyed(Canvas::TCanvas& canvas, const Canvas::TRect& dest, const Bitmap::TBitmap& picture, TKey key,
                      Canvas::TColor fixed)
{
    if (picture.Empty())
        return;
    if (key == TKey::None)
        canvas.StretchDraw(dest, picture.Image());
    else
        Frames::StretchDrawKeyed(canvas, dest, picture.Image(), KeyColor(picture, key, fixed));
}

void TSchemePicture::Clear()
{
    FPicture.reset();
    FPosition = -1;
    FFetched = false;
}

void TSchemePicture::Load(Stream::TStream& stream, bool runTime, Stream::TStream* source)
{
    FPosition = stream.Position();
    auto picture = std::make_unique<Bitmap::TBitmap>();
    ReadBmp(stream, *picture);
    FFetched = false;
    FPicture = (runTime && source) ? nullptr : std::move(picture);
}

void TSchemePicture::Save(Stream::TStream& stream, Stream::TStream* source)
{
    const Bitmap::TBitmap* picture = Fetch(source);
    const int64_t at = stream.Position();
    WriteBmp(stream, picture ? *picture : Bitmap::TBitmap());
    // The new position is one in the stream written, which is not the file the element
    // reads from: the picture stays in memory.
    if (&stream != source)
        FFetched = false;
    Release();
    FPosition = at;
}

const Bitmap::TBitmap* TSchemePicture::Fetch(Stream::TStream* source)
{
    if (FPicture)
        return FPicture.get();
    if (FPosition < 0 || !source)
        return nullptr;
    try {
        TKeepPosition keep(*source);
        source->SetPosition(FPosition);
        auto picture = std::make_unique<Bitmap::TBitmap>();
        ReadBmp(*source, *picture);
        FPicture = std::move(picture);
        FFetched = true;
        return FPicture.get();
    } catch (const std::exception& e) {
        if (!FJournalled) {
            FJournalled = true;
            VarBase::Journal(std::string("Картинка элемента не читается из файла схемы: ") + e.what());
        }
        return nullptr;
    }
}

void TSchemePicture::Release()
{
    if (FFetched) {
        FPicture.reset();
        FFetched = false;
    }
}

namespace {

constexpr Canvas::TColor kLampColors[] = {0x808080, 0x00C000, 0x0000FF, 0x00FFFF,
                                          0xFF8000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

}  // namespace

Bitmap::TBitmap DefaultStrip(int32_t n, int32_t size)
{
    n = std::clamp(n, 1, 64);
    size = std::clamp(size, 4, 256);
    Bitmap::TBitmap strip(n * size, size);
    Canvas::TCanvas& c = strip.Canvas();
    c.Brush = Canvas::TBrush{Canvas::clWhite, Canvas::TBrushStyle::Solid};
    c.FillRect(Canvas::Rect(0, 0, n * size, size));
    for (int32_t i = 0; i < n; ++i) {
        const int32_t left = i * size;
        c.Pen = Canvas::TPen{Canvas::clBlack, 1, Canvas::TPenStyle::Solid};
        c.Brush = Canvas::TBrush{kLampColors[i % 8], Canvas::TBrushStyle::Solid};
        c.Ellipse(left + 2, 2, left + size - 2, size - 2);
    }
    return strip;
}

Bitmap::TBitmap DefaultArrow()
{
    // A pointer 48 x 9 on magenta (the default see-through colour), its pivot at its
    // right end.
    Bitmap::TBitmap arrow(48, 9);
    Canvas::TCanvas& c = arrow.Canvas();
    c.Brush = Canvas::TBrush{0xFF00FF, Canvas::TBrushStyle::Solid};
    c.FillRect(Canvas::Rect(0, 0, 48, 9));
    c.Pen = Canvas::TPen{Canvas::clBlack, 1, Canvas::TPenStyle::Solid};
    c.Brush = Canvas::TBrush{0x0000C0, Canvas::TBrushStyle::Solid};
    const Canvas::TPoint shape[] = {{0, 4}, {10, 0}, {47, 3}, {47, 5}, {10, 8}};
    c.Polygon(shape);
    return arrow;
}

}  // namespace BmpStrip
