#pragma once
// The blocks in which every persisted object of the scheme library writes texts, fonts
// and raw buffers into a scheme stream, and the one-line texts that ini-text property
// sets hold for fonts, pictures and streams.
//
// A block is a 20-byte header marked twice with "DTAG", then its data. Readers never
// search for the marks: the caller stands at a header. A reader that meets a bad header
// or a length that the stream cannot hold answers False (the header has been consumed)
// and the caller takes the record for damaged. Texts are UTF-8 here and code page 1251
// in the stream. No function here raises.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/canvas/Bitmap.h"
#include "platform/canvas/Canvas.h"
#include "platform/data/Stream.h"

namespace Streamer {

enum TBlockKind : uint8_t { bkText = 0, bkFont = 1, bkRaw = 2 };

#pragma pack(push, 1)

struct TDataTagHeader {
    char Mark1[5];  // "DTAG" and a zero byte
    uint8_t Kind;   // TBlockKind
    uint8_t Zero1[2];
    int32_t Length;  // bytes of data after the header
    char Mark2[5];   // "DTAG" and a zero byte
    uint8_t Zero2[3];
};
static_assert(sizeof(TDataTagHeader) == 20);
static_assert(offsetof(TDataTagHeader, Kind) == 5);
static_assert(offsetof(TDataTagHeader, Length) == 8);
static_assert(offsetof(TDataTagHeader, Mark2) == 12);

struct TFontRecord {
    uint8_t Name[256];  // ShortString[255]
    int32_t Size;       // points
    uint8_t Pitch;      // 0 default, 1 variable, 2 fixed
    uint8_t Style;      // bit 0 bold, 1 italic, 2 underline, 3 strike-out
    uint8_t Charset;
    uint8_t Zero;
    int32_t Color;
};
static_assert(sizeof(TFontRecord) == 268);
static_assert(offsetof(TFontRecord, Size) == 256);
static_assert(offsetof(TFontRecord, Pitch) == 260);
static_assert(offsetof(TFontRecord, Style) == 261);
static_assert(offsetof(TFontRecord, Charset) == 262);
static_assert(offsetof(TFontRecord, Color) == 264);

// The font as some element blocks carry it inline, outside any DTAG block.
struct TInlineFontRecord {
    uint8_t Charset;
    int32_t Color;
    int32_t Height;     // negative: character height in pixels
    uint8_t Name[256];  // ShortString[255]
    uint8_t Pitch;
    int32_t Size;  // points
    uint8_t Style;
};
static_assert(sizeof(TInlineFontRecord) == 271);
static_assert(offsetof(TInlineFontRecord, Color) == 1);
static_assert(offsetof(TInlineFontRecord, Height) == 5);
static_assert(offsetof(TInlineFontRecord, Name) == 9);
static_assert(offsetof(TInlineFontRecord, Pitch) == 265);
static_assert(offsetof(TInlineFontRecord, Size) == 266);
static_assert(offsetof(TInlineFontRecord, Style) == 270);

#pragma pack(pop)

// The largest block a reader accepts, whatever the stream holds: a damaged length is
// never taken as an allocation size.
constexpr int32_t kMaxBlockLength = 256 * 1024 * 1024;

// A header of the kind with the length, marks set.
TDataTagHeader MakeHeader(TBlockKind kind, int32_t length);
// True when both "DTAG" marks are present; the kind is not looked at.
bool IsTextBlockHeader(const TDataTagHeader& header);

// Kind 0 with the text's length in code page 1251, then its bytes (no terminating zero).
bool WriteTextBlock(Stream::TStream* stream, std::string_view text);
// Any kind whose marks are present: a length below 1 gives an empty text.
bool ReadTextBlock(Stream::TStream* stream, std::string& text);

// Kind 1 with length 268, then the font's record.
bool WriteFontBlock(Stream::TStream* stream, const Canvas::TFont* font);
// A new font from a block whose marks are present (kind and length are not looked at);
// nullptr on any failure.
std::unique_ptr<Canvas::TFont> ReadFontBlock(Stream::TStream* stream);

// Kind 2 with length n, then n bytes; False for no buffer or n = 0.
bool WriteRawBlock(Stream::TStream* stream, const void* buffer, int32_t n);
// Fills the buffer only from a kind-2 block of exactly n bytes.
bool ReadRawBlock(Stream::TStream* stream, void* buffer, int32_t n);

// Font sizes read from a record or a text are held to this many points either way: a
// damaged or hostile size would otherwise cost seconds and gigabytes per drawn text.
constexpr int32_t kMaxFontPoints = 1000;
int32_t BoundedFontSize(int32_t points);

// The font record of a font and back; a name longer than 255 characters is cut; the size
// read is bounded (BoundedFontSize).
TFontRecord MakeFontRecord(const Canvas::TFont& font);
void ApplyFontRecord(const TFontRecord& record, Canvas::TFont& font);

// The inline record: written from the font's height and size; read in the order
// character set, colour, height, name, pitch, size, style, so the size (bounded) decides.
bool WriteInlineFont(Stream::TStream* stream, const Canvas::TFont& font);
bool ReadInlineFont(Stream::TStream* stream, Canvas::TFont& font);

// "name|size|pitch|style|charset|colour", numbers in decimal, pitch masked to 7 bits.
std::string FontToText(const Canvas::TFont& font);
// Sets the parts one after the other (the size bounded); False when a part is missing or
// not a number, with the parts before it already set.
bool TextToFont(std::string_view text, Canvas::TFont* font);

// The picture's BMP form as Base64; empty for no picture or on failure.
std::string GraphicToBase64(const Bitmap::TBitmap* picture);
// A new bitmap from Base64 text; False and nullptr for an empty text or on failure.
bool Base64ToBitmap(std::string_view text, std::unique_ptr<Bitmap::TBitmap>& bitmap);
// The whole stream from position 0 as Base64; empty for no stream.
std::string StreamToBase64(const Stream::TMemoryStream* stream);
// Decoded bytes written at the stream's position; False for an empty text, no stream or
// a text that is not Base64.
bool Base64ToStream(std::string_view text, Stream::TStream* stream);

// How a table writes or reads its stream form.
using TStreamAction = std::function<bool(Stream::TStream* stream)>;
// What save writes into a memory stream, as Base64; False when saving fails, the text
// then left as it was.
bool SavedAsBase64(const TStreamAction& save, std::string& text);
// Decodes text into a memory stream and lets load read it from its start; an empty text
// loads nothing and gives True, a text that is not Base64 False.
bool LoadFromBase64(std::string_view text, const TStreamAction& load);

// The text between two double quotes.
std::string QuoteText(std::string_view text);
// A text of more than one character that begins or ends with a double quote loses its
// first and its last character, whatever they are; others are returned unchanged.
std::string UnquoteText(std::string_view text);

}  // namespace Streamer
