// Stream blocks, font records and texts, Base64 forms and quoting, checked against bytes
// built by hand from the record layouts.
#include <gtest/gtest.h>

#include "scheme/frame/model/Streamer.h"
#include "testing/ByteBuilder.h"

namespace {

using FrameTest::TBytes;
using Stream::TMemoryStream;

// The block, inline and text tests share this font, so a change here alters the expected bytes or
// text in each of them.
Canvas::TFont BoldSans()
{
    Canvas::TFont f;
    f.Name = "MS Sans Serif";
    f.SetSize(8);
    f.Pitch = Canvas::TFontPitch::Default;
    f.Style = Canvas::fsBold;
    f.Charset = 1;
    f.Color = 0;
    return f;
}

TEST(StreamerTextBlock, WritesHeaderAndCp1251BytesAndReadsThemBack)
{
    struct TCase {
        const char* Name;
        std::string Text;
        std::vector<uint8_t> Expected;
    };
    // The length in the header counts Windows-1251 bytes: the Cyrillic text has 11 characters and
    // so 11 bytes, where UTF-8 would need 21.
    const TCase cases[] = {
        {"latin", "Abc", TBytes().Header(0, 3).Chars("Abc").Get()},
        {"cyrillic", "Тег;Уровень", TBytes().Header(0, 11).Text("Тег;Уровень").Get()},
        {"empty text is a bare header", "", TBytes().Header(0, 0).Get()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryStream m;
        ASSERT_TRUE(Streamer::WriteTextBlock(&m, c.Text));
        EXPECT_EQ(m.Bytes(), c.Expected);

        TMemoryStream in(c.Expected);
        // The old content shows that the reader replaces the string, even when the block holds an
        // empty text.
        std::string read = "left over";
        ASSERT_TRUE(Streamer::ReadTextBlock(&in, read));
        EXPECT_EQ(read, c.Text);
        EXPECT_EQ(in.Position(), static_cast<int64_t>(c.Expected.size()));
    }
    EXPECT_FALSE(Streamer::WriteTextBlock(nullptr, "x"));
}

TEST(StreamerTextBlock, AcceptsAnyKindAndTakesLengthsBelowOneAsEmpty)
{
    TMemoryStream raw(TBytes().Header(2, 2).Chars("hi").Get());
    std::string text;
    ASSERT_TRUE(Streamer::ReadTextBlock(&raw, text));
    EXPECT_EQ(text, "hi");

    // With a length of -5 the reader stops right after the 20 bytes of the header and leaves
    // "rest" in the stream for whoever reads next.
    TMemoryStream negative(TBytes().Header(0, -5).Chars("rest").Get());
    ASSERT_TRUE(Streamer::ReadTextBlock(&negative, text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(negative.Position(), 20);
}

TEST(StreamerTextBlock, DamagedBlocksAreRefusedAfterTheHeader)
{
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
    };
    std::vector<uint8_t> firstMark = TBytes().Header(0, 1).Chars("x").Get();
    // Index 2 lies inside the first "DTAG", so a single wrong letter is enough for the block to be
    // refused.
    firstMark[2] = 'X';
    std::vector<uint8_t> secondMark = TBytes().Header(0, 1).Chars("x").Get();
    secondMark[16] = 1;  // the zero after the second "DTAG"
    // A length has to be compared with the bytes that are left before anything is allocated or
    // read. Adding just the 20 header bytes to 0x7FFFFFF0 would already overflow a signed 32-bit
    // number. The cut header is built with an explicit length of 7 because the literal contains
    // zeros.
    const TCase cases[] = {
        {"first mark wrong", firstMark},
        {"second mark wrong", secondMark},
        {"length past the end", TBytes().Header(0, 10).Chars("short").Get()},
        {"huge length", TBytes().Header(0, 0x7FFFFFF0).Chars("x").Get()},
        {"header cut short", TBytes().Chars(std::string_view("DTAG\0\0\0", 7)).Get()},
        {"nothing at all", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryStream m(c.Bytes);
        // A refused block must leave the caller's string alone, so it starts with a text that can
        // be recognised.
        std::string text = "unchanged";
        EXPECT_FALSE(Streamer::ReadTextBlock(&m, text));
        EXPECT_EQ(text, "unchanged");
    }
    std::string text;
    EXPECT_FALSE(Streamer::ReadTextBlock(nullptr, text));
}

TEST(StreamerFontBlock, RecordBytesAndRoundTrip)
{
    // The fields are name, size, pitch, style, character set, one filler byte and colour.
    // Everything after the name takes 12 bytes, which leaves 256 of the 268 for the name at its
    // full fixed width, however short the text is.
    const std::vector<uint8_t> expected =
        TBytes().Header(1, 268).Short("MS Sans Serif").I32(8).U8(0).U8(1).U8(1).U8(0).I32(0).Get();
    const Canvas::TFont font = BoldSans();
    TMemoryStream m;
    ASSERT_TRUE(Streamer::WriteFontBlock(&m, &font));
    EXPECT_EQ(m.Bytes(), expected);

    // A record with every field set differently, read into a new font.
    TMemoryStream in(TBytes().Header(1, 268).Short("Arial").I32(14).U8(2).U8(0x0A).U8(204).U8(0).I32(0x0000FF).Get());
    auto read = Streamer::ReadFontBlock(&in);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Name, "Arial");
    EXPECT_EQ(read->Size(), 14);
    EXPECT_EQ(read->Pitch, Canvas::TFontPitch::Fixed);
    // 0x0A in the record is the italic and the strike-out bit together.
    EXPECT_EQ(read->Style, Canvas::fsItalic | Canvas::fsStrikeOut);
    EXPECT_EQ(read->Charset, 204);
    EXPECT_EQ(read->Color, 0x0000FF);

    // Writing the font again must give the very bytes it was read from, so no field is lost or
    // changed on the way.
    TMemoryStream again;
    ASSERT_TRUE(Streamer::WriteFontBlock(&again, read.get()));
    EXPECT_EQ(again.Bytes(), in.Bytes());
}

TEST(StreamerFontBlock, ReaderNeedsMarksAndAWholeRecord)
{
    // The eight zeros stand for pitch, style, character set, filler and colour, so this record is
    // whole and only the broken mark can make it fail.
    std::vector<uint8_t> noMark = TBytes().Header(1, 268).Short("Arial").I32(8).Zeros(8).Get();
    noMark[0] = 'X';
    TMemoryStream bad(noMark);
    EXPECT_EQ(Streamer::ReadFontBlock(&bad), nullptr);

    // The record ends after the name, 12 bytes short. The reader returns null and not a font with
    // some fields left at their defaults.
    TMemoryStream cut(TBytes().Header(1, 268).Short("Arial").Get());
    EXPECT_EQ(Streamer::ReadFontBlock(&cut), nullptr);

    // Kind and length are not looked at.
    TMemoryStream otherKind(TBytes().Header(0, 0).Short("Arial").I32(9).Zeros(8).Get());
    auto font = Streamer::ReadFontBlock(&otherKind);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->Size(), 9);
    EXPECT_EQ(Streamer::ReadFontBlock(nullptr), nullptr);
}

TEST(StreamerRawBlock, ReadsOnlyAKindTwoBlockOfTheExpectedSize)
{
    const uint8_t data[4] = {1, 2, 3, 4};
    TMemoryStream m;
    ASSERT_TRUE(Streamer::WriteRawBlock(&m, data, 4));
    EXPECT_EQ(m.Bytes(), TBytes().Header(2, 4).U8(1).U8(2).U8(3).U8(4).Get());
    // An empty block is refused just like a missing buffer or stream, while an empty text is
    // written as a bare header.
    EXPECT_FALSE(Streamer::WriteRawBlock(&m, data, 0));
    EXPECT_FALSE(Streamer::WriteRawBlock(&m, nullptr, 4));
    EXPECT_FALSE(Streamer::WriteRawBlock(nullptr, data, 4));

    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        int32_t Expect;
        bool Ok;
    };
    // The stored length must equal the expected one exactly: a block of 4 is refused when 3 are
    // asked for, although enough data is there. In the last case the header fits, but only one of
    // the four bytes follows.
    const TCase cases[] = {
        {"matching", TBytes().Header(2, 4).U8(9).U8(8).U8(7).U8(6).Get(), 4, true},
        {"other size", TBytes().Header(2, 4).U8(9).U8(8).U8(7).U8(6).Get(), 3, false},
        {"text kind", TBytes().Header(0, 4).U8(9).U8(8).U8(7).U8(6).Get(), 4, false},
        {"data cut short", TBytes().Header(2, 4).U8(9).Get(), 4, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryStream in(c.Bytes);
        uint8_t out[4] = {0, 0, 0, 0};
        // On a refusal the stream stands behind the header and not at the start of the block, so a
        // caller who wants to try another reader has to move back first.
        EXPECT_EQ(Streamer::ReadRawBlock(&in, out, c.Expect), c.Ok);
        if (c.Ok) {
            EXPECT_EQ(out[0], 9);
            EXPECT_EQ(out[3], 6);
        } else {
            EXPECT_EQ(in.Position(), 20) << "the header is consumed, nothing more";
        }
    }
}

TEST(StreamerInlineFont, BytesAndTheSizeReadLastDecides)
{
    const Canvas::TFont font = BoldSans();
    TMemoryStream m;
    ASSERT_TRUE(Streamer::WriteInlineFont(&m, font));
    // This form has no header and another order: character set, colour, height, name, pitch, size,
    // style. Height is in pixels and negative: 8 points at 96 dots per inch are 8 * 96 / 72 =
    // 10.67, rounded to -11.
    EXPECT_EQ(m.Bytes(), TBytes().U8(1).I32(0).I32(-11).Short("MS Sans Serif").U8(0).I32(8).U8(1).Get());

    // Height says 30 pixels, size says 12 points: the size wins.
    TMemoryStream in(TBytes().U8(204).I32(0x00FF00).I32(-30).Short("Тахома").U8(1).I32(12).U8(4).Get());
    Canvas::TFont read;
    ASSERT_TRUE(Streamer::ReadInlineFont(&in, read));
    EXPECT_EQ(read.Charset, 204);
    EXPECT_EQ(read.Color, 0x00FF00);
    EXPECT_EQ(read.Name, "Тахома");
    EXPECT_EQ(read.Pitch, Canvas::TFontPitch::Variable);
    EXPECT_EQ(read.Size(), 12);
    // The height of -30 was overwritten when the size was read: 12 * 96 / 72 = 16, stored as -16.
    EXPECT_EQ(read.Height, -16);
    EXPECT_EQ(read.Style, Canvas::fsUnderline);

    TMemoryStream cut(TBytes().U8(1).I32(0).Get());
    EXPECT_FALSE(Streamer::ReadInlineFont(&cut, read));
}

// A size from a record or a text is held to the font bound, whichever reader takes it:
// a font of thousands of points costs seconds and gigabytes per drawn text.
TEST(StreamerFontBound, EveryReaderHoldsTheSizeToTheBound)
{
    // Sizes from -1000 to 1000 pass unchanged and the rest stop at the nearer end, with the sign
    // kept. INT32_MIN has no positive counterpart in 32 bits, so a limit built on the absolute
    // value would fail there.
    const struct {
        int32_t Stored;
        int32_t Read;
    } cases[] = {
        {8, 8},       {1000, 1000},   {-1000, -1000},    {2560, 1000},
        {8000, 1000}, {-5000, -1000}, {INT32_MAX, 1000}, {INT32_MIN, -1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        TMemoryStream block(TBytes().Header(1, 268).Short("Arial").I32(c.Stored).Zeros(8).Get());
        const auto font = Streamer::ReadFontBlock(&block);
        ASSERT_TRUE(font);
        EXPECT_EQ(font->Size(), c.Read);

        // The stored number goes in both as height and as size, so neither field can bring in a
        // larger font.
        TMemoryStream inline_(TBytes().U8(1).I32(0).I32(c.Stored).Short("Arial").U8(0).I32(c.Stored).U8(0).Get());
        Canvas::TFont inlineFont;
        ASSERT_TRUE(Streamer::ReadInlineFont(&inline_, inlineFont));
        EXPECT_EQ(inlineFont.Size(), c.Read);

        Canvas::TFont textFont;
        ASSERT_TRUE(Streamer::TextToFont("Arial|" + std::to_string(c.Stored) + "|0|0|1|0", &textFont));
        EXPECT_EQ(textFont.Size(), c.Read);
    }
}

TEST(StreamerFontText, TextOfAFontAndBack)
{
    // The parts are name, size, pitch, style, character set and colour, the enumerations as plain
    // numbers.
    EXPECT_EQ(Streamer::FontToText(BoldSans()), "MS Sans Serif|8|0|1|1|0");

    Canvas::TFont f;
    f.Name = "Courier New";
    f.SetSize(10);
    f.Pitch = Canvas::TFontPitch::Fixed;
    f.Style = Canvas::fsBold | Canvas::fsUnderline;
    f.Charset = 204;
    // The top byte makes the colour negative as a signed number: 0xFF000008 is 8 - 16777216 =
    // -16777208. The text carries that sign, and reading it back must give the same bits.
    f.Color = static_cast<int32_t>(0xFF000008);  // a system colour
    const std::string text = Streamer::FontToText(f);
    EXPECT_EQ(text, "Courier New|10|2|5|204|-16777208");
    Canvas::TFont back;
    ASSERT_TRUE(Streamer::TextToFont(text, &back));
    EXPECT_EQ(back.Name, f.Name);
    EXPECT_EQ(back.Size(), 10);
    EXPECT_EQ(back.Pitch, f.Pitch);
    EXPECT_EQ(back.Style, f.Style);
    EXPECT_EQ(back.Charset, f.Charset);
    EXPECT_EQ(back.Color, f.Color);

    // The colour is the trimmed rest.
    ASSERT_TRUE(Streamer::TextToFont("Arial|9|1|2|0| 255 ", &back));
    EXPECT_EQ(back.Color, 255);
}

TEST(StreamerFontText, FaultyTextsStopAtTheFirstBadPart)
{
    // The font starts with values that differ from those in the text, so the checks show which
    // parts were taken over before the failure. A caller therefore can't count on an unchanged
    // font after false.
    Canvas::TFont f;
    f.Name = "Old";
    f.SetSize(20);
    f.Charset = 7;
    // Four separators: name, size, pitch and style are set, the character set is not.
    EXPECT_FALSE(Streamer::TextToFont("Arial|12|2|3|204", &f));
    EXPECT_EQ(f.Name, "Arial");
    EXPECT_EQ(f.Size(), 12);
    EXPECT_EQ(f.Pitch, Canvas::TFontPitch::Fixed);
    EXPECT_EQ(f.Style, 3);
    // The 204 is in the text, but no separator follows it, so it doesn't count as a finished part
    // and the old 7 stays.
    EXPECT_EQ(f.Charset, 7);

    struct TCase {
        const char* Name;
        const char* Text;
    };
    // An empty part is as bad as one that is no number, and this holds for the name too. The
    // colour comes after the fifth separator and must not be missing.
    const TCase cases[] = {
        {"size not a number", "Arial|big|0|0|1|0"},   {"empty pitch", "Arial|8||0|1|0"}, {"empty name", "|8|0|0|1|0"},
        {"colour not a number", "Arial|8|0|0|1|red"}, {"no colour", "Arial|8|0|0|1|"},   {"empty text", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Canvas::TFont g;
        EXPECT_FALSE(Streamer::TextToFont(c.Text, &g));
    }
    EXPECT_FALSE(Streamer::TextToFont("Arial|8|0|0|1|0", nullptr));
}

TEST(StreamerBase64, StreamsAndPicturesAsText)
{
    TMemoryStream m(std::vector<uint8_t>{'M', 'a', 'n'});
    // The position is moved on purpose: the result still covers all three bytes, so the encoder
    // doesn't start from where the stream happens to stand.
    m.SetPosition(2);
    EXPECT_EQ(Streamer::StreamToBase64(&m), "TWFu");
    EXPECT_EQ(Streamer::StreamToBase64(nullptr), "");

    TMemoryStream out;
    // Decoded bytes go in at the current position, here after "ab", and what was written before is
    // kept.
    out.WriteBuffer("ab", 2);
    ASSERT_TRUE(Streamer::Base64ToStream("TWFu", &out));
    EXPECT_EQ(out.Bytes(), (std::vector<uint8_t>{'a', 'b', 'M', 'a', 'n'}));
    EXPECT_FALSE(Streamer::Base64ToStream("", &out));
    // Base64 comes in groups of four characters, so a text of three is refused.
    EXPECT_FALSE(Streamer::Base64ToStream("TWF", &out));
    EXPECT_FALSE(Streamer::Base64ToStream("TWFu", nullptr));

    Bitmap::TBitmap picture(3, 2);
    picture.Canvas().Brush.Color = 0x0000FF;
    picture.Canvas().FillRect(Canvas::Rect(0, 0, 3, 2));
    // One green pixel in the lower row of a red picture would reveal rows in the wrong order, and
    // pure red would reveal swapped colour bytes.
    picture.Canvas().SetPixel(1, 1, 0x00FF00);
    const std::string text = Streamer::GraphicToBase64(&picture);
    ASSERT_FALSE(text.empty());
    std::unique_ptr<Bitmap::TBitmap> back;
    ASSERT_TRUE(Streamer::Base64ToBitmap(text, back));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Width(), 3);
    EXPECT_EQ(back->Height(), 2);
    EXPECT_EQ(back->PixelColor(0, 0), 0x0000FF);
    EXPECT_EQ(back->PixelColor(1, 1), 0x00FF00);

    EXPECT_EQ(Streamer::GraphicToBase64(nullptr), "");
    // The pointer still holds the picture decoded above, so this shows that a failed call clears
    // it and leaves no old picture behind.
    EXPECT_FALSE(Streamer::Base64ToBitmap("", back));
    EXPECT_EQ(back, nullptr);
    EXPECT_FALSE(Streamer::Base64ToBitmap("TWFu", back));  // decodes, but is no picture
    EXPECT_EQ(back, nullptr);
}

TEST(StreamerQuoting, QuoteAndUnquote)
{
    EXPECT_EQ(Streamer::QuoteText("a b"), "\"a b\"");
    EXPECT_EQ(Streamer::QuoteText(""), "\"\"");
    struct TCase {
        const char* In;
        const char* Out;
    };
    // A quote at either end is enough for the first and the last character to go, provided there
    // are at least two. So a lone quote stays, and two quotes give an empty text. Cyrillic letters
    // take two bytes in UTF-8, so cutting a single byte would leave half a letter at the end.
    const TCase cases[] = {
        {"\"abc\"", "abc"}, {"\"abc", "ab"},                    // only the first is a quote: both ends go
        {"abc\"", "bc"},    {"abc", "abc"},      {"\"", "\""},  // one character stays
        {"\"\"", ""},       {"\"Насос", "Насо"},                // characters, not bytes
        {"", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.In);
        EXPECT_EQ(Streamer::UnquoteText(c.In), c.Out);
    }
}

}  // namespace
