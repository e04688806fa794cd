#pragma once
// Pictures of the picture elements, in one place: reading a picture file (BMP, PNG or
// JPEG by its first bytes), BMP file images inside a scheme record with their size checked
// against what the stream still holds, a picture that an element keeps only as its place
// in the open scheme file and reads again for every draw, strips of equal frames side by
// side, the three colour-key modes, and the built-in pictures new elements start with.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/canvas/Bitmap.h"
#include "platform/canvas/Canvas.h"
#include "platform/data/Stream.h"

namespace BmpStrip {

// A picture file of any of the three formats into the bitmap; false (the bitmap unchanged)
// and a text saying why when it cannot be read.
bool LoadPictureFile(const std::string& fileName, Bitmap::TBitmap& bitmap, std::string* error = nullptr);

// The BMP file image at the stream's position, as long as its file header says, which must
// lie inside the stream. Stream::EStreamError for a header or length the stream cannot
// hold, BmpCodec::EInvalidGraphic for damaged pixels; the stream then stands after the
// header (the record is damaged either way).
void ReadBmp(Stream::TStream& stream, Bitmap::TBitmap& bitmap);
// The BMP file image; an empty bitmap writes a 1 x 1 black picture so that the record
// stays readable.
void WriteBmp(Stream::TStream& stream, const Bitmap::TBitmap& bitmap);

// Frame f of a strip of n equal frames side by side (width div n each, as high as the
// strip); the whole strip for n < 1. A frame index outside 0..n - 1 gives frame 0. An
// empty strip, or frames less than a pixel wide, give an empty bitmap.
Bitmap::TBitmap CutFrame(const Bitmap::TBitmap& strip, int32_t n, int32_t f);

// Colour keys: none (opaque), the bottom-left pixel's colour, the top-left pixel's colour,
// or a fixed colour is see-through.
enum class TKey : uint8_t { None, BottomLeft, TopLeft, Fixed };
void DrawKeyed(Canvas::TCanvas& canvas, int32_t x, int32_t y, const Bitmap::TBitmap& picture, TKey key,
               Canvas::TColor fixed = Canvas::clNone);
void StretchDrawKeyed(Canvas::TCanvas& canvas, const Canvas::TRect& dest, const Bitmap::TBitmap& picture, TKey key,
                      Canvas::TColor fixed = Canvas::clNone);

// A picture kept in a scheme record. Loading remembers where the picture starts in the
// stream; at run time the element drops the picture after loading and each draw reads it
// again from the scheme file the panel keeps open, so the file's pictures are not held in
// memory twice. Without an open scheme file to read from (an element loaded from a memory
// record) the picture stays in memory.
class TSchemePicture {
public:
    // The picture in memory, nullptr when there is none.
    Bitmap::TBitmap* Picture() const { return FPicture.get(); }
    void SetPicture(std::unique_ptr<Bitmap::TBitmap> picture) { FPicture = std::move(picture); }
    void Clear();
    // Where the picture starts in the scheme stream; -1 when it has none.
    int64_t Position() const { return FPosition; }

    // Remembers the position and reads the picture there (errors as ReadBmp). At run time,
    // with a source to read from later, the picture is dropped again at once.
    void Load(Stream::TStream& stream, bool runTime, Stream::TStream* source);
    // Writes the picture (fetched from the source when only its place is known) and
    // remembers where it starts. Written to another stream than the source, the picture
    // stays in memory: the remembered place is then one in that stream.
    void Save(Stream::TStream& stream, Stream::TStream* source);

    // The picture for one draw: the one in memory, else read again from the source at the
    // remembered position; nullptr when there is none or it cannot be read (journalled
    // once per element). The source's position is left as it was.
    const Bitmap::TBitmap* Fetch(Stream::TStream* source);
    // After the draw: a picture read again for it is dropped.
    void Release();

private:
    std::unique_ptr<Bitmap::TBitmap> FPicture;
    int64_t FPosition = -1;
    bool FFetched = false;     // the picture in memory was read again for one draw
    bool FJournalled = false;  // a failed read has been journalled
};

// The built-in pictures: a strip of n lamp frames (grey, green, red, yellow and so on) of
// size x size pixels each, and the pointer the rotating bitmap starts with.
Bitmap::TBitmap DefaultStrip(int32_t n, int32_t size = 32);
Bitmap::TBitmap DefaultArrow();

}  // namespace BmpStrip
