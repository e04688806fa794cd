// The clip reader: uncompressed and RLE8 frames (runs, literal runs, ends of lines, skips
// that keep the previous frame), clips with and without an index, and damaged heads,
// chunks, indexes and frames, each refused with its reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "scheme/display/flow/AviClip.h"
#include "scheme/writer/AviMaker.h"

namespace {

using AviClip::TAviClip;
using AviMaker::TClipSpec;

// Colours of the test palette: index i is 0x0000i0 in RGB for i < 16.
std::vector<uint32_t> SmallPalette()
{
    // The returned table has 16 entries, so frames drawn with it keep their indices at 15 or
    // below.
    std::vector<uint32_t> p;
    // The shift puts the index in the high half of the blue byte, which Indices shifts back: 9
    // becomes 0x90 and reads as 9 again.
    for (uint32_t i = 0; i < 16; ++i)
        p.push_back(i << 4);
    return p;
}

// The picture's palette indices back from its colours.
std::vector<std::vector<int>> Indices(const QImage& picture)
{
    // QImage counts y from the top, so rows come out top line first although the RLE8 frames are
    // written bottom line first.
    std::vector<std::vector<int>> rows;
    for (int y = 0; y < picture.height(); ++y) {
        rows.emplace_back();
        for (int x = 0; x < picture.width(); ++x)
            rows.back().push_back(static_cast<int>(picture.pixel(x, y) & 0xFF) >> 4);
    }
    return rows;
}

// Returns the offset of the first match at or after from, or npos. The bound i + 4 <= size keeps
// the comparison inside the buffer, and a buffer under four bytes simply finds nothing. Callers
// that add a field offset to the result rely on the id being present.
size_t Find(const std::vector<uint8_t>& b, const char* id, size_t from = 0)
{
    for (size_t i = from; i + 4 <= b.size(); ++i)
        if (std::equal(id, id + 4, b.begin() + static_cast<std::ptrdiff_t>(i)))
            return i;
    return std::string::npos;
}

// Overwrites four bytes in place, lowest byte first as RIFF stores its numbers: 5000 (0x1388)
// becomes 88 13 00 00. The four bytes from at must already exist, since the buffer is not grown.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The base clip for the RLE8 tests and for the damage tables, whose offsets and limits count on
// its 6 by 3 size and its two frames.
TClipSpec Rle8Spec()
{
    TClipSpec s;
    s.Width = 6;
    s.Height = 3;
    s.Compression = AviClip::biRLE8;
    s.Palette = SmallPalette();
    // Frame 0, bottom line first: a run of 6 ones; a literal 2 3 4 (padded) and a run of
    // 3 fives; runs of 2 sevens, an 8 and a 9, then the end of the picture.
    s.Frames.push_back({6, 1, 0, 0, 0, 3, 2, 3, 4, 0, 3, 5, 0, 0, 2, 7, 1, 8, 1, 9, 0, 1});
    // Frame 1: skip 2 right and 1 up, a run of 2 nines, then end: the rest stays.
    s.Frames.push_back({0, 2, 2, 1, 2, 9, 0, 1});
    // Frame 1 traced: the skip moves from column 0 of the bottom line to column 2 of the middle
    // one, where the two nines replace a 4 and a 5, turning 2 3 4 5 5 5 into 2 3 9 9 5 5.
    return s;
}

TEST(AviClip, UncompressedFramesTopRowFirst)
{
    TClipSpec s;
    s.Width = 3;
    s.Height = 2;
    s.Palette = SmallPalette();
    s.Frames.push_back(AviMaker::PlainFrame({{1, 2, 3}, {4, 5, 6}}));
    s.Frames.push_back(AviMaker::PlainFrame({{7, 7, 7}, {8, 8, 8}}));
    // 40000 microseconds per frame must come back as an interval of 40 ms.
    s.MicroSecPerFrame = 40000;
    TAviClip clip;
    ASSERT_TRUE(clip.LoadFromBytes(AviMaker::Make(s))) << clip.Error();
    EXPECT_EQ(clip.Width(), 3);
    EXPECT_EQ(clip.Height(), 2);
    EXPECT_EQ(clip.FrameCount(), 2);
    EXPECT_EQ(clip.IntervalMs(), 40);
    // Loading leaves the first frame still to be decoded; the first NextFrame call yields frame 0.
    ASSERT_TRUE(clip.NextFrame());
    EXPECT_EQ(Indices(clip.Picture()), (std::vector<std::vector<int>>{{1, 2, 3}, {4, 5, 6}}));
    // Index 1 is 0x000010 in the palette; the mask drops the alpha byte that QImage::pixel returns
    // with the colour.
    EXPECT_EQ(clip.Picture().pixel(0, 0) & 0xFFFFFF, 0x000010u);
    ASSERT_TRUE(clip.NextFrame());
    ASSERT_TRUE(clip.NextFrame()) << "after the last frame the first comes again";
    EXPECT_EQ(clip.CurrentFrame(), 0);
}

TEST(AviClip, Rle8RunsLiteralsEndsOfLineAndSkips)
{
    // The same two frames must be found whether or not the clip carries an index, so both passes
    // share their expectations.
    for (const bool index : {true, false}) {
        SCOPED_TRACE(index ? "with an index" : "without an index");
        TClipSpec s = Rle8Spec();
        s.Index = index;
        TAviClip clip;
        ASSERT_TRUE(clip.LoadFromBytes(AviMaker::Make(s))) << clip.Error();
        ASSERT_EQ(clip.FrameCount(), 2);
        ASSERT_TRUE(clip.NextFrame()) << clip.Error();
        // The top line's codes write four pixels, 7 7 8 9, before the picture ends; the last two
        // columns stay 0.
        EXPECT_EQ(Indices(clip.Picture()),
                  (std::vector<std::vector<int>>{{7, 7, 8, 9, 0, 0}, {2, 3, 4, 5, 5, 5}, {1, 1, 1, 1, 1, 1}}));
        ASSERT_TRUE(clip.NextFrame()) << clip.Error();
        EXPECT_EQ(Indices(clip.Picture()),
                  (std::vector<std::vector<int>>{{7, 7, 8, 9, 0, 0}, {2, 3, 9, 9, 5, 5}, {1, 1, 1, 1, 1, 1}}))
            << "skipped pixels keep the previous frame's";
    }
}

TEST(AviClip, DamagedClipsAreRefusedWithTheirReason)
{
    // Damage edits the bytes of a well-formed clip in place, and Reason is a part of the error
    // text expected from loading.
    struct TCase {
        const char* Name;
        std::function<void(std::vector<uint8_t>&)> Damage;
        const char* Reason;
    };
    // A chunk starts with a 4-byte id and a 4-byte size, so id + 4 is its size and id + 8 its
    // data. In strf that puts the width at 12, the bits per pixel at 22 and the colour count at
    // 40. Index entries are 16 bytes long with the offset at 8 and the size at 12, so entry 0's
    // offset is at 16 and entry 1's size at 8 + 16 + 12.
    const std::vector<TCase> cases = {
        {"not RIFF", [](auto& b) { b[0] = 'X'; }, "not an AVI file"},
        {"RIFF size past the end", [](auto& b) { PutU32(b, 4, static_cast<uint32_t>(b.size())); }, "RIFF size"},
        {"cut in the middle", [](auto& b) { b.resize(b.size() / 2); }, "past"},
        {"main header too short", [](auto& b) { PutU32(b, Find(b, "avih") + 4, 20); }, "main header"},
        {"stream header size past its list", [](auto& b) { PutU32(b, Find(b, "strh") + 4, 5000); }, "past its list"},
        {"frame width 0", [](auto& b) { PutU32(b, Find(b, "strf") + 12, 0); }, "frame size"},
        {"frame wider than the limit", [](auto& b) { PutU32(b, Find(b, "strf") + 12, 5000); }, "frame size"},
        {"16 bits per pixel", [](auto& b) { b[Find(b, "strf") + 22] = 16; }, "bits per pixel"},
        {"300 palette colours", [](auto& b) { PutU32(b, Find(b, "strf") + 40, 300); }, "palette"},
        {"index cut inside an entry", [](auto& b) { PutU32(b, Find(b, "idx1") + 4, 17); }, ""},
        {"index entry pointing nowhere", [](auto& b) { PutU32(b, Find(b, "idx1") + 16, 3); }, "index entry 0"},
        {"index entry with a wrong size", [](auto& b) { PutU32(b, Find(b, "idx1") + 8 + 16 + 12, 99); },
         "index entry 1"},
        {"no movie list", [](auto& b) { std::copy_n("xovi", 4, b.begin() + Find(b, "movi")); }, "no movie list"},
        {"no frames",
         [](auto& b) {
             // Renames each 00dc to 00wc, including ids repeated in the index. The search resumes
             // four bytes on and ends when Find returns npos.
             for (size_t at = Find(b, "00dc"); at != std::string::npos; at = Find(b, "00dc", at + 4))
                 b[at + 2] = 'w';
         },
         "no frames"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> bytes = AviMaker::Make(Rle8Spec());
        c.Damage(bytes);
        TAviClip clip;
        EXPECT_FALSE(clip.LoadFromBytes(bytes));
        EXPECT_NE(clip.Error().find(c.Reason), std::string::npos) << clip.Error();
        // A refused clip must also have no frame to give.
        EXPECT_FALSE(clip.NextFrame());
    }
}

TEST(AviClip, DamagedFramesAreRefusedAlone)
{
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Frame;
        const char* Reason;
    } cases[] = {
        {"run past the line", {7, 1}, "run past the picture"},
        {"literal past the line", {0, 7, 1, 2, 3, 4, 5, 6, 7, 0}, "literal run past the picture"},
        {"literal past the data", {0, 5, 1, 2}, "literal run past the data"},
        {"skip past the picture", {0, 2, 1, 9}, "skip past the picture"},
        {"ends inside a code", {2, 1, 0}, "ends inside a code"},
        {"lines past the picture", {0, 0, 0, 0, 0, 0, 0, 0, 2, 1}, "past the picture"},
    };
    // The limits come from the 6 by 3 picture: a run of 7 is one pixel too wide, a skip of 9 lines
    // leaves the 3 lines, and four ends of line put the next run above the top. The literal of 5
    // has only two bytes behind it, and the lone last 0 lacks its second byte.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TClipSpec s = Rle8Spec();
        s.Frames[1] = c.Frame;
        TAviClip clip;
        // Frame codes are checked when the frame is decoded, so loading succeeds and the intact
        // frame 0 still plays before the damaged one fails.
        ASSERT_TRUE(clip.LoadFromBytes(AviMaker::Make(s))) << clip.Error();
        ASSERT_TRUE(clip.NextFrame());
        const QImage before = clip.Picture();
        EXPECT_FALSE(clip.NextFrame());
        EXPECT_NE(clip.Error().find(c.Reason), std::string::npos) << clip.Error();
    }
    // An uncompressed frame shorter than its rows.
    TClipSpec plain;
    // Rows are padded to four bytes, so 3 by 2 pixels need 4 * 2 = 8 bytes, while the frame below
    // has only 3.
    plain.Width = 3;
    plain.Height = 2;
    plain.Frames.push_back({1, 2, 3});
    TAviClip clip;
    ASSERT_TRUE(clip.LoadFromBytes(AviMaker::Make(plain)));
    EXPECT_FALSE(clip.NextFrame());
    EXPECT_NE(clip.Error().find("8 expected"), std::string::npos) << clip.Error();
}

}  // namespace
