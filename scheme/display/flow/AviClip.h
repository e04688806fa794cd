#pragma once
// Video clips as the animation element plays them: AVI files (RIFF) with one video stream
// of uncompressed 8-bit (palette) or 24-bit frames, or RLE8-compressed 8-bit frames. The
// reader takes the main and stream headers, the frame format with its palette, the movie
// list and the index (or, without an index, the movie list's chunks), and decodes frames
// one after another: an RLE8 frame may skip pixels, which keep the previous frame's.
//
// Every count, size and offset is checked against what contains it; a clip that fails a
// check is refused with a text saying why, and a frame that fails one is refused alone.
// No operation raises.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <QImage>

namespace AviClip {

// Limits of what the reader takes; a clip beyond them is refused.
constexpr int64_t kMaxFileSize = 256ll * 1024 * 1024;
constexpr int32_t kMaxSide = 4096;
constexpr int32_t kMaxFrames = 100000;
// The frame interval is held to this range.
constexpr int32_t kMinIntervalMs = 10;
constexpr int32_t kMaxIntervalMs = 10000;

constexpr uint32_t biRGB = 0;
constexpr uint32_t biRLE8 = 1;

// Decodes one RLE8 frame over pixels (width * height palette indices, top row first):
// runs, end of line, end of picture, skips and literal runs, the picture's rows from the
// bottom up. False, with the reason, when the data ends inside a code or a code would
// write past the picture.
bool DecodeRle8(const uint8_t* data, size_t size, int32_t width, int32_t height, uint8_t* pixels,
                std::string* error = nullptr);

struct TFrameRef {
    int64_t Offset = 0;  // of the frame's data in the file
    uint32_t Size = 0;   // 0: the previous picture stays
};

class TAviClip {
public:
    bool LoadFromFile(const std::string& fileName);
    bool LoadFromBytes(std::vector<uint8_t> bytes);
    // Why the last load or frame failed.
    const std::string& Error() const { return FError; }
    bool Loaded() const { return FLoaded; }

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    int32_t FrameCount() const { return static_cast<int32_t>(FFrames.size()); }
    int32_t IntervalMs() const { return FIntervalMs; }
    uint32_t Compression() const { return FCompression; }
    int32_t BitCount() const { return FBitCount; }

    // Back to before the first frame.
    void Rewind();
    // Decodes the next frame (after the last, the first again) into the current picture;
    // False when the frame is damaged (the picture keeps what it had).
    bool NextFrame();
    // The current picture (RGB), empty before the first frame.
    const QImage& Picture() const { return FPicture; }
    int32_t CurrentFrame() const { return FCurrent; }

private:
    bool Fail(const std::string& why);
    bool ParseHeaders(size_t at, size_t end);
    bool ParseStreamList(size_t at, size_t end, int32_t streamIndex);
    bool ParseIndex(size_t at, size_t size);
    bool ScanMovie(size_t at, size_t end);
    bool IsFrameId(const char* id) const;
    void Paint();

    std::vector<uint8_t> FBytes;
    std::string FError;
    bool FLoaded = false;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    bool FTopDown = false;
    int32_t FBitCount = 0;
    uint32_t FCompression = biRGB;
    int32_t FIntervalMs = 100;
    int32_t FVideoStream = -1;
    int32_t FStreamCount = 0;
    uint32_t FRate = 0;
    uint32_t FScale = 0;
    uint32_t FMicroSecPerFrame = 0;
    std::vector<uint32_t> FPalette;  // 0xAARRGGBB
    size_t FMovieStart = 0;          // of the "movi" word
    size_t FMovieEnd = 0;
    std::vector<TFrameRef> FFrames;
    std::vector<uint8_t> FIndices;  // the current 8-bit picture
    QImage FPicture;
    int32_t FCurrent = -1;
};

}  // namespace AviClip
