/*
 * Reads an AVI file held whole in memory and turns its frames into pictures one at a time. Loading
 * walks the RIFF chunks: the header list yields the first video stream's format, palette and
 * timing, then the index or, without one, a scan of the movie list fills the table of frame
 * positions. NextFrame follows that table; 8-bit frames go into a buffer of palette indices that
 * Paint turns into colours, while 24-bit frames become the picture directly. The index buffer
 * lives on between frames, since an RLE8 frame may change only part of it.
 */
#include "scheme/display/flow/AviClip.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace AviClip {

namespace {

// Copies the bytes because a field may lie at an unaligned offset. The number is taken in the
// host's byte order, and the caller must already know that four bytes follow.
uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

int32_t I32(const std::vector<uint8_t>& b, size_t at)
{
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

uint16_t U16(const std::vector<uint8_t>& b, size_t at)
{
    uint16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

bool IdIs(const std::vector<uint8_t>& b, size_t at, const char* id)
{
    return std::memcmp(b.data() + at, id, 4) == 0;
}

// The id ends up in error texts, so bytes outside printable ASCII become question marks.
std::string IdText(const std::vector<uint8_t>& b, size_t at)
{
    std::string s(reinterpret_cast<const char*>(b.data() + at), 4);
    for (char& c : s)
        if (c < 32 || c > 126)
            c = '?';
    return s;
}

// One chunk inside [at, end): its id at `at`, its data after 8 bytes. False when the head
// or the data does not fit.
struct TChunk {
    size_t Id = 0;
    size_t Data = 0;
    size_t Size = 0;
    size_t Next = 0;  // past the data and its pad byte
};

bool ChunkAt(const std::vector<uint8_t>& b, size_t at, size_t end, TChunk& c)
{
    // The order matters: with at past end, the unsigned subtraction would wrap to a huge number
    // and pass the size test.
    if (at > end || end - at < 8)
        return false;
    const uint32_t size = U32(b, at + 4);
    if (size > end - at - 8)
        return false;
    c.Id = at;
    c.Data = at + 8;
    c.Size = size;
    // Chunks start on even lengths: 5 bytes of data at 108 put the next chunk at 114, not 113. The
    // last chunk may lack its pad byte, so the result is held to end.
    c.Next = std::min(end, c.Data + size + (size & 1));
    return true;
}

}  // namespace

bool DecodeRle8(const uint8_t* data, size_t size, int32_t width, int32_t height, uint8_t* pixels, std::string* error)
{
    auto fail = [error](const char* why) {
        if (error)
            *error = why;
        return false;
    };
    int32_t x = 0, y = 0;  // y counts rows from the bottom
    size_t i = 0;
    auto row = [&](int32_t line) { return pixels + static_cast<size_t>(height - 1 - line) * width; };
    while (i < size) {
        if (size - i < 2)
            return fail("RLE8 data ends inside a code");
        const uint8_t count = data[i], value = data[i + 1];
        i += 2;
        if (count > 0) {
            // An end of line may leave y equal to height, and a full row leaves x equal to width;
            // both positions are legal until something is written there.
            if (y >= height || count > width - x)
                return fail("RLE8 run past the picture");
            std::memset(row(y) + x, value, count);
            x += count;
            continue;
        }
        // A zero count is an escape, and the second byte chooses its meaning.
        switch (value) {
        case 0:  // end of line
            x = 0;
            ++y;
            break;
        case 1:  // end of picture
            return true;
        case 2: {  // skip right and up
            if (size - i < 2)
                return fail("RLE8 skip without its offsets");
            const uint8_t dx = data[i], dy = data[i + 1];
            i += 2;
            // A skip may land exactly on the right or top edge. The skipped pixels are not
            // touched, which is how the previous frame shows through.
            if (dx > width - x || dy > height - y)
                return fail("RLE8 skip past the picture");
            x += dx;
            y += dy;
            break;
        }
        default: {  // a literal run, padded to a word
            // Values 3 to 255 give the number of literal bytes. Five literals take six bytes of
            // data, but the pad byte may be missing at the very end, so the advance is limited to
            // what is left.
            const size_t n = value;
            const size_t padded = n + (n & 1);
            if (size - i < n)
                return fail("RLE8 literal run past the data");
            if (y >= height || static_cast<int32_t>(n) > width - x)
                return fail("RLE8 literal run past the picture");
            std::memcpy(row(y) + x, data + i, n);
            x += static_cast<int32_t>(n);
            i += std::min(padded, size - i);
            break;
        }
        }
        // The end of line after the top row brings y to height, which is accepted; one more is
        // not.
        if (y > height)
            return fail("RLE8 lines past the picture");
    }
    // Data that stops between codes without an end of picture code counts as a complete frame.
    return true;
}

bool TAviClip::Fail(const std::string& why)
{
    FError = why;
    return false;
}

bool TAviClip::LoadFromFile(const std::string& fileName)
{
    FLoaded = false;
    std::error_code ec;
    const auto size = std::filesystem::file_size(fileName, ec);
    if (ec)
        return Fail("the clip file cannot be read: " + fileName);
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > static_cast<uintmax_t>(kMaxFileSize))
        return Fail("the clip file is larger than " + std::to_string(kMaxFileSize) + " bytes");
    std::ifstream in(fileName, std::ios::binary);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return Fail("the clip file cannot be read: " + fileName);
    return LoadFromBytes(std::move(bytes));
}

bool TAviClip::LoadFromBytes(std::vector<uint8_t> bytes)
{
    *this = TAviClip();
    FBytes = std::move(bytes);
    const std::vector<uint8_t>& b = FBytes;
    if (b.size() > static_cast<size_t>(kMaxFileSize))
        return Fail("the clip is larger than " + std::to_string(kMaxFileSize) + " bytes");
    if (b.size() < 12 || !IdIs(b, 0, "RIFF") || !IdIs(b, 8, "AVI "))
        return Fail("not an AVI file (RIFF AVI head missing)");
    const uint32_t riffSize = U32(b, 4);
    // The RIFF size counts from byte 8, so it includes the four bytes of the form type. Bytes
    // after the RIFF are allowed and ignored.
    if (riffSize < 4 || riffSize > b.size() - 8)
        return Fail("RIFF size " + std::to_string(riffSize) + " past the file's end");
    const size_t end = 8 + riffSize;
    bool headers = false, index = false;
    size_t indexAt = 0, indexSize = 0;
    for (size_t at = 12; at < end;) {
        TChunk c;
        if (!ChunkAt(b, at, end, c))
            return Fail("chunk at " + std::to_string(at) + " past the RIFF's end");
        // A list's data begins with a four-byte type, which must be there before it is compared;
        // the list's own chunks start after it.
        if (IdIs(b, c.Id, "LIST") && c.Size >= 4) {
            if (IdIs(b, c.Data, "hdrl")) {
                if (!ParseHeaders(c.Data + 4, c.Data + c.Size))
                    return false;
                headers = true;
            } else if (IdIs(b, c.Data, "movi")) {
                FMovieStart = c.Data;
                FMovieEnd = c.Data + c.Size;
            }
        } else if (IdIs(b, c.Id, "idx1")) {
            index = true;
            indexAt = c.Data;
            indexSize = c.Size;
        }
        at = c.Next;
    }
    if (!headers)
        return Fail("no header list (hdrl)");
    // Zero can stand for "not found" because the first chunk starts at byte 12, so no list's data
    // begins before byte 20.
    if (FMovieStart == 0)
        return Fail("no movie list (movi)");
    // Done after the walk, because both ways need the video stream's number from the headers and
    // the bounds of the movie list, whatever order the chunks came in.
    if (index ? !ParseIndex(indexAt, indexSize) : !ScanMovie(FMovieStart + 4, FMovieEnd))
        return false;
    if (FFrames.empty())
        return Fail("the clip has no frames");
    // Scale over rate is the length of a frame in seconds: scale 1 and rate 25 give 40 ms. The
    // product is taken in 64 bits so that it cannot overflow. Without both values the main
    // header's microseconds serve, and without those the default interval stays.
    if (FRate > 0 && FScale > 0)
        FIntervalMs =
            static_cast<int32_t>(std::clamp<uint64_t>(uint64_t{FScale} * 1000 / FRate, kMinIntervalMs, kMaxIntervalMs));
    else if (FMicroSecPerFrame > 0)
        FIntervalMs =
            static_cast<int32_t>(std::clamp<uint32_t>(FMicroSecPerFrame / 1000, kMinIntervalMs, kMaxIntervalMs));
    // Palette index 0 everywhere is the picture that the first RLE8 frame draws over.
    FIndices.assign(static_cast<size_t>(FWidth) * FHeight, 0);
    FLoaded = true;
    return true;
}

bool TAviClip::ParseHeaders(size_t at, size_t end)
{
    const std::vector<uint8_t>& b = FBytes;
    bool main = false;
    int32_t streams = 0;
    while (at < end) {
        TChunk c;
        if (!ChunkAt(b, at, end, c))
            return Fail("header chunk at " + std::to_string(at) + " past its list");
        if (IdIs(b, c.Id, "avih")) {
            if (c.Size < 56)
                return Fail("main header of " + std::to_string(c.Size) + " bytes (56 expected)");
            FMicroSecPerFrame = U32(b, c.Data);
            main = true;
        } else if (IdIs(b, c.Id, "LIST") && c.Size >= 4 && IdIs(b, c.Data, "strl")) {
            // The stream's number is its position among the stream lists, and the frame chunks'
            // ids carry the same number.
            if (!ParseStreamList(c.Data + 4, c.Data + c.Size, streams))
                return false;
            ++streams;
        }
        at = c.Next;
    }
    FStreamCount = streams;
    if (!main)
        return Fail("no main header (avih)");
    if (FVideoStream < 0)
        return Fail("no video stream");
    return true;
}

bool TAviClip::ParseStreamList(size_t at, size_t end, int32_t streamIndex)
{
    const std::vector<uint8_t>& b = FBytes;
    bool video = false;
    while (at < end) {
        TChunk c;
        if (!ChunkAt(b, at, end, c))
            return Fail("stream chunk at " + std::to_string(at) + " past its list");
        if (IdIs(b, c.Id, "strh")) {
            if (c.Size < 48)
                return Fail("stream header of " + std::to_string(c.Size) + " bytes (56 expected)");
            // Only the first video stream is taken. The flag also makes the format chunk count
            // only when it follows its stream header, since the layout of that chunk depends on
            // the stream's kind.
            video = IdIs(b, c.Data, "vids") && FVideoStream < 0;
            if (video) {
                FScale = U32(b, c.Data + 20);
                FRate = U32(b, c.Data + 24);
            }
        } else if (IdIs(b, c.Id, "strf") && video) {
            if (c.Size < 40 || U32(b, c.Data) < 40 || U32(b, c.Data) > c.Size)
                return Fail("frame format of " + std::to_string(c.Size) + " bytes");
            const uint32_t headerSize = U32(b, c.Data);
            const int32_t width = I32(b, c.Data + 4), height = I32(b, c.Data + 8);
            const uint16_t planes = U16(b, c.Data + 12), bits = U16(b, c.Data + 14);
            const uint32_t compression = U32(b, c.Data + 16);
            uint32_t colours = U32(b, c.Data + 32);
            // A negative height means rows stored from the top down. The lower bound also keeps
            // the negation below from overflowing.
            if (width <= 0 || width > kMaxSide || height == 0 || height < -kMaxSide || height > kMaxSide)
                return Fail("frame size " + std::to_string(width) + " x " + std::to_string(height));
            if (planes != 1)
                return Fail("frame format with " + std::to_string(planes) + " planes");
            const bool rle8 = compression == biRLE8 && bits == 8 && height > 0;
            const bool plain = compression == biRGB && (bits == 8 || bits == 24);
            if (!rle8 && !plain)
                return Fail("frame format " + std::to_string(compression) + " with " + std::to_string(bits) +
                            " bits per pixel (uncompressed 8 or 24 bits and RLE8 are played)");
            FWidth = width;
            FHeight = height < 0 ? -height : height;
            FTopDown = height < 0;
            FBitCount = bits;
            FCompression = compression;
            if (bits == 8) {
                // Zero means the full palette for the bit depth.
                if (colours == 0)
                    colours = 256;
                if (colours > 256 || uint64_t{colours} * 4 > c.Size - headerSize)
                    return Fail("palette of " + std::to_string(colours) + " colours past the frame format");
                // All 256 entries exist even for a shorter palette, so any pixel byte is a valid
                // index in Paint; the unlisted ones are opaque black.
                FPalette.assign(256, 0xFF000000u);
                for (uint32_t i = 0; i < colours; ++i) {
                    const size_t p = c.Data + headerSize + i * 4;  // blue, green, red, reserved
                    FPalette[i] = 0xFF000000u | (uint32_t{b[p + 2]} << 16) | (uint32_t{b[p + 1]} << 8) | b[p];
                }
            }
            FVideoStream = streamIndex;
        }
        at = c.Next;
    }
    if (video && FWidth == 0)
        return Fail("video stream without its frame format (strf)");
    return true;
}

// Accepts two decimal digits naming the video stream, then "db" or "dc": for stream 0, "00dc" is a
// frame and "01wb" is not. The caller must have four readable bytes at id.
bool TAviClip::IsFrameId(const char* id) const
{
    const int32_t n = (id[0] - '0') * 10 + (id[1] - '0');
    return id[0] >= '0' && id[0] <= '9' && id[1] >= '0' && id[1] <= '9' && n == FVideoStream &&
           (std::memcmp(id + 2, "db", 2) == 0 || std::memcmp(id + 2, "dc", 2) == 0);
}

bool TAviClip::ParseIndex(size_t at, size_t size)
{
    const std::vector<uint8_t>& b = FBytes;
    // An entry is 16 bytes: id, flags, offset and length. The flags are not used.
    if (size % 16 != 0)
        return Fail("index of " + std::to_string(size) + " bytes is not whole entries");
    // Offsets count from the "movi" word, or, in some writers' files, from the file's start.
    bool fromFile = false;
    bool decided = false;
    for (size_t e = at; e < at + size; e += 16) {
        const char* id = reinterpret_cast<const char*>(b.data() + e);
        if (!IsFrameId(id))
            continue;
        const uint32_t offset = U32(b, e + 8), length = U32(b, e + 12);
        // An offset is believed only if a chunk with the same id and length stands there, wholly
        // inside the movie list.
        auto fits = [&](size_t chunk) {
            return chunk >= FMovieStart + 4 && chunk < FMovieEnd && FMovieEnd - chunk >= 8 &&
                   std::memcmp(b.data() + chunk, id, 4) == 0 && U32(b, chunk + 4) == length &&
                   length <= FMovieEnd - chunk - 8;
        };
        if (!decided) {
            // The first frame entry settles the base for the whole index. With "movi" at 2000 and
            // the first frame chunk at 2004, an offset of 4 counts from the word and 2004 from the
            // file's start; if both fit, the word wins.
            fromFile = !fits(FMovieStart + size_t{offset}) && fits(offset);
            decided = true;
        }
        const size_t chunk = fromFile ? size_t{offset} : FMovieStart + size_t{offset};
        if (!fits(chunk))
            return Fail("index entry " + std::to_string((e - at) / 16) + " (" + IdText(b, e) + " at " +
                        std::to_string(offset) + ", " + std::to_string(length) + " bytes) names no frame chunk");
        if (FFrames.size() >= static_cast<size_t>(kMaxFrames))
            return Fail("more than " + std::to_string(kMaxFrames) + " frames");
        // The stored offset passes the chunk's id and size, so it points at the frame data itself.
        FFrames.push_back(TFrameRef{static_cast<int64_t>(chunk + 8), length});
    }
    return true;
}

bool TAviClip::ScanMovie(size_t at, size_t end)
{
    const std::vector<uint8_t>& b = FBytes;
    while (at < end) {
        TChunk c;
        if (!ChunkAt(b, at, end, c))
            return Fail("movie chunk at " + std::to_string(at) + " past its list");
        // Frames may be grouped in "rec " lists, which are entered in place so that frames keep
        // their file order.
        if (IdIs(b, c.Id, "LIST") && c.Size >= 4 && IdIs(b, c.Data, "rec ")) {
            if (!ScanMovie(c.Data + 4, c.Data + c.Size))
                return false;
        } else if (IsFrameId(reinterpret_cast<const char*>(b.data() + c.Id))) {
            if (FFrames.size() >= static_cast<size_t>(kMaxFrames))
                return Fail("more than " + std::to_string(kMaxFrames) + " frames");
            FFrames.push_back(TFrameRef{static_cast<int64_t>(c.Data), static_cast<uint32_t>(c.Size)});
        }
        at = c.Next;
    }
    return true;
}

void TAviClip::Rewind()
{
    FCurrent = -1;
    std::fill(FIndices.begin(), FIndices.end(), 0);
    FPicture = QImage();
}

bool TAviClip::NextFrame()
{
    if (!FLoaded)
        return false;
    int32_t next = FCurrent + 1;
    if (next >= FrameCount()) {
        // The loop starts again from a clean picture.
        std::fill(FIndices.begin(), FIndices.end(), 0);
        next = 0;
    }
    const TFrameRef& f = FFrames[static_cast<size_t>(next)];
    // Moved on before decoding, so after a damaged frame the next call tries the one after it
    // instead of the same one again.
    FCurrent = next;
    // An empty frame repeats the previous picture. If there is none yet, an 8-bit clip paints its
    // cleared indices.
    if (f.Size == 0) {
        if (FPicture.isNull())
            Paint();
        return true;
    }
    const uint8_t* data = FBytes.data() + f.Offset;
    const size_t w = static_cast<size_t>(FWidth), h = static_cast<size_t>(FHeight);
    if (FCompression == biRLE8) {
        std::string why;
        if (!DecodeRle8(data, f.Size, FWidth, FHeight, FIndices.data(), &why))
            return Fail("frame " + std::to_string(next) + ": " + why);
        Paint();
        return true;
    }
    // Stored rows are padded to four bytes: 5 pixels of 24 bits are 15 bytes, stored as 16.
    const size_t stride = ((w * static_cast<size_t>(FBitCount) / 8) + 3) & ~size_t{3};
    if (f.Size < stride * h)
        return Fail("frame " + std::to_string(next) + " of " + std::to_string(f.Size) + " bytes (" +
                    std::to_string(stride * h) + " expected)");
    if (FBitCount == 8) {
        // The buffer is top row first, so rows stored from the bottom up are written in reverse.
        for (size_t y = 0; y < h; ++y)
            std::memcpy(FIndices.data() + (FTopDown ? y : h - 1 - y) * w, data + y * stride, w);
        Paint();
        return true;
    }
    QImage picture(FWidth, FHeight, QImage::Format_RGB32);
    for (size_t y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(picture.scanLine(static_cast<int>(FTopDown ? y : h - 1 - y)));
        const uint8_t* src = data + y * stride;
        // Pixels are stored blue, green, red.
        for (size_t x = 0; x < w; ++x)
            line[x] = 0xFF000000u | (uint32_t{src[x * 3 + 2]} << 16) | (uint32_t{src[x * 3 + 1]} << 8) | src[x * 3];
    }
    FPicture = picture;
    return true;
}

void TAviClip::Paint()
{
    // A 24-bit clip has no palette; its picture is built in NextFrame.
    if (FBitCount != 8)
        return;
    if (FPicture.isNull() || FPicture.width() != FWidth)
        FPicture = QImage(FWidth, FHeight, QImage::Format_RGB32);
    for (int32_t y = 0; y < FHeight; ++y) {
        // scanLine detaches shared image data, so a copy taken earlier through Picture keeps its
        // own pixels.
        auto* line = reinterpret_cast<uint32_t*>(FPicture.scanLine(y));
        const uint8_t* src = FIndices.data() + static_cast<size_t>(y) * FWidth;
        for (int32_t x = 0; x < FWidth; ++x)
            line[x] = FPalette[src[x]];
    }
}

}  // namespace AviClip
