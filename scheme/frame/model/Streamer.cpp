/*
 * Stores texts, fonts, raw data and pictures in streams and as text. A block is a header with two
 * marks, a kind and a length, followed by its data; WriteBlock makes them all, and the readers
 * check the marks before they take any data. Inline fonts go without a header, so their reader
 * relies on the stream position alone. The Base64 functions wrap the same stream forms in memory.
 * Stream exceptions are turned into False, a null pointer or an empty text.
 */
#include "scheme/frame/model/Streamer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/format/NumFmt.h"
#include "platform/text/Base64.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"

namespace Streamer {

namespace {

// The closing zero belongs to the mark, so all five bytes are written and compared.
const char kMark[5] = {'D', 'T', 'A', 'G', 0};

// Bytes left between the position and the end; 0 when the stream cannot tell.
int64_t Remaining(Stream::TStream& s)
{
    const int64_t left = s.Size() - s.Position();
    return left > 0 ? left : 0;
}

bool WriteBlock(Stream::TStream* stream, TBlockKind kind, const void* data, size_t size)
{
    // The limit is tested before the size is narrowed to int32_t for the header.
    if (!stream || size > static_cast<size_t>(kMaxBlockLength))
        return false;
    try {
        const TDataTagHeader header = MakeHeader(kind, static_cast<int32_t>(size));
        stream->WriteBuffer(&header, sizeof header);
        // An empty text has no data to write; its block is the header alone.
        if (size > 0)
            stream->WriteBuffer(data, size);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Reads a header; False (after consuming what was there) when it cannot be read or its
// marks are missing.
bool ReadHeader(Stream::TStream& s, TDataTagHeader& header)
{
    // An exception from a failed read passes through here; the try blocks of the three block
    // readers catch it.
    s.ReadBuffer(&header, sizeof header);
    return IsTextBlockHeader(header);
}

// A block's length is believed only when the stream holds that many bytes.
bool LengthFits(Stream::TStream& s, int32_t length)
{
    // Tested before a buffer is allocated or filled, so a damaged length cannot ask for a huge
    // allocation.
    return length <= kMaxBlockLength && length <= Remaining(s);
}

// An Integer as the class library reads one: a sign, "$" or "0x" for hexadecimal; no
// blanks in front (NumFmt would skip them).
bool ParseInt(std::string_view text, int32_t& value)
{
    return !text.empty() && text[0] != ' ' && NumFmt::TryStrToInt(text, value);
}

Canvas::TFontPitch PitchOf(uint8_t pitch)
{
    // Bytes 0..2 convert directly; a stored 7 becomes Default rather than a value outside the
    // enumeration.
    return pitch <= 2 ? static_cast<Canvas::TFontPitch>(pitch) : Canvas::TFontPitch::Default;
}

}  // namespace

TDataTagHeader MakeHeader(TBlockKind kind, int32_t length)
{
    TDataTagHeader h;
    // Clears every byte first, so whatever the assignments below leave out is written as zero.
    std::memset(&h, 0, sizeof h);
    std::memcpy(h.Mark1, kMark, 5);
    std::memcpy(h.Mark2, kMark, 5);
    h.Kind = kind;
    h.Length = length;
    return h;
}

bool IsTextBlockHeader(const TDataTagHeader& header)
{
    // Only the marks decide, so blocks of every kind pass; kind and length are left to the
    // callers.
    return std::memcmp(header.Mark1, kMark, 5) == 0 && std::memcmp(header.Mark2, kMark, 5) == 0;
}

bool WriteTextBlock(Stream::TStream* stream, std::string_view text)
{
    // The header's length counts Cp1251 bytes, not UTF-8 bytes: two Cyrillic letters take four
    // bytes in memory but give a length of 2.
    const std::string bytes = Cp1251::FromUtf8(text);
    return WriteBlock(stream, bkText, bytes.data(), bytes.size());
}

bool ReadTextBlock(Stream::TStream* stream, std::string& text)
{
    if (!stream)
        return false;
    try {
        TDataTagHeader header;
        if (!ReadHeader(*stream, header))
            return false;
        // A zero or negative length means an empty text and True, with nothing read after the
        // header. This also keeps negative values away from the size_t cast below.
        if (header.Length < 1) {
            text.clear();
            return true;
        }
        if (!LengthFits(*stream, header.Length))
            return false;
        std::string bytes(static_cast<size_t>(header.Length), '\0');
        stream->ReadBuffer(bytes.data(), bytes.size());
        // Assigned only after the whole read, so a failed read leaves the caller's text as it was.
        text = Cp1251::ToUtf8(bytes);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

TFontRecord MakeFontRecord(const Canvas::TFont& font)
{
    TFontRecord r;
    // The name rarely fills its field; clearing first keeps stray memory out of the stream.
    std::memset(&r, 0, sizeof r);
    FixedText::WriteShort(r.Name, font.Name);
    r.Size = font.Size();
    r.Pitch = static_cast<uint8_t>(font.Pitch);
    r.Style = font.Style & 0x0F;
    r.Charset = font.Charset;
    r.Color = font.Color;
    return r;
}

int32_t BoundedFontSize(int32_t points)
{
    // Sizes may be negative, so the limit holds on both sides of zero. Every path that reads a
    // font passes through it.
    return std::clamp(points, -kMaxFontPoints, kMaxFontPoints);
}

void ApplyFontRecord(const TFontRecord& record, Canvas::TFont& font)
{
    font.Name = FixedText::ReadShort(record.Name);
    font.SetSize(BoundedFontSize(record.Size));
    font.Pitch = PitchOf(record.Pitch);
    font.Style = record.Style & 0x0F;
    font.Charset = record.Charset;
    font.Color = record.Color;
}

bool WriteFontBlock(Stream::TStream* stream, const Canvas::TFont* font)
{
    if (!font)
        return false;
    const TFontRecord r = MakeFontRecord(*font);
    return WriteBlock(stream, bkFont, &r, sizeof r);
}

std::unique_ptr<Canvas::TFont> ReadFontBlock(Stream::TStream* stream)
{
    if (!stream)
        return nullptr;
    try {
        TDataTagHeader header;
        if (!ReadHeader(*stream, header))
            return nullptr;
        TFontRecord r;
        // The record has a fixed size, so that many bytes are read without consulting the header's
        // length.
        stream->ReadBuffer(&r, sizeof r);
        auto font = std::make_unique<Canvas::TFont>();
        ApplyFontRecord(r, *font);
        return font;
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool WriteRawBlock(Stream::TStream* stream, const void* buffer, int32_t n)
{
    // An empty raw block is refused, unlike an empty text block, and ReadRawBlock refuses the same
    // sizes.
    if (!buffer || n <= 0)
        return false;
    return WriteBlock(stream, bkRaw, buffer, static_cast<size_t>(n));
}

bool ReadRawBlock(Stream::TStream* stream, void* buffer, int32_t n)
{
    if (!stream || !buffer || n <= 0)
        return false;
    try {
        TDataTagHeader header;
        if (!ReadHeader(*stream, header))
            return false;
        // The length must equal n exactly, because the caller's buffer is n bytes long. On a
        // mismatch the header is already consumed and the stream stands at the data.
        if (header.Kind != bkRaw || header.Length != n || !LengthFits(*stream, n))
            return false;
        stream->ReadBuffer(buffer, static_cast<size_t>(n));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool WriteInlineFont(Stream::TStream* stream, const Canvas::TFont& font)
{
    if (!stream)
        return false;
    TInlineFontRecord r;
    std::memset(&r, 0, sizeof r);
    r.Charset = font.Charset;
    r.Color = font.Color;
    r.Height = font.Height;
    FixedText::WriteShort(r.Name, font.Name);
    r.Pitch = static_cast<uint8_t>(font.Pitch);
    r.Size = font.Size();
    r.Style = font.Style & 0x0F;
    try {
        stream->WriteBuffer(&r, sizeof r);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool ReadInlineFont(Stream::TStream* stream, Canvas::TFont& font)
{
    if (!stream)
        return false;
    TInlineFontRecord r;
    try {
        // Reads into a local record, so the caller's font is unchanged when the read fails.
        stream->ReadBuffer(&r, sizeof r);
    } catch (const std::exception&) {
        return false;
    }
    font.Charset = r.Charset;
    font.Color = r.Color;
    font.Height = r.Height;
    font.Name = FixedText::ReadShort(r.Name);
    font.Pitch = PitchOf(r.Pitch);
    font.SetSize(BoundedFontSize(r.Size));
    font.Style = r.Style & 0x0F;
    return true;
}

std::string FontToText(const Canvas::TFont& font)
{
    // The order is name, size, pitch, style, charset, colour, as in "Arial|10|0|1|204|255".
    // TextToFont splits at the bars and refuses an empty name, so the name must be non-empty and
    // hold no bar to be read back.
    return font.Name + "|" + std::to_string(font.Size()) + "|" + std::to_string(static_cast<int>(font.Pitch) & 0x7F) +
           "|" + std::to_string(font.Style & 0x0F) + "|" + std::to_string(font.Charset) + "|" +
           std::to_string(font.Color);
}

bool TextToFont(std::string_view text, Canvas::TFont* font)
{
    if (!font || text.empty())
        return false;
    std::string_view rest = text;
    // Each of the first five parts ends at a "|" and is not empty.
    auto next = [&rest](std::string_view& part) {
        const size_t bar = rest.find('|');
        if (bar == std::string_view::npos || bar == 0)
            return false;
        part = rest.substr(0, bar);
        rest.remove_prefix(bar + 1);
        return true;
    };
    std::string_view part;
    int32_t n = 0;
    if (!next(part))
        return false;
    // Parts are applied as they are parsed. "Arial|12|x" sets the name and the size and then gives
    // False, so a caller that needs all or nothing should pass a copy.
    font->Name = std::string(part);
    if (!next(part) || !ParseInt(part, n))
        return false;
    font->SetSize(BoundedFontSize(n));
    if (!next(part) || !ParseInt(part, n))
        return false;
    // The mask mirrors FontToText; 130 becomes 2, while 5 is out of range and becomes the default
    // pitch.
    font->Pitch = PitchOf(static_cast<uint8_t>(n & 0x7F));
    if (!next(part) || !ParseInt(part, n))
        return false;
    font->Style = static_cast<uint8_t>(n) & 0x0F;
    if (!next(part) || !ParseInt(part, n))
        return false;
    // Keeps the low byte only: 204 stays 204, and 460 also gives 204.
    font->Charset = static_cast<uint8_t>(n);
    // The last part runs to the end of the text and is the only one trimmed. An extra bar stays in
    // it and makes the number invalid.
    if (!ParseInt(StrUtils::Trim(rest), n))
        return false;
    font->Color = n;
    return true;
}

std::string GraphicToBase64(const Bitmap::TBitmap* picture)
{
    if (!picture)
        return {};
    try {
        Stream::TMemoryStream m;
        picture->SaveToStream(m);
        return Base64::Encode(m.Bytes());
    } catch (const std::exception&) {
        return {};
    }
}

bool Base64ToBitmap(std::string_view text, std::unique_ptr<Bitmap::TBitmap>& bitmap)
{
    // Dropped before any check, so the caller holds no old picture after a False.
    bitmap.reset();
    if (text.empty())
        return false;
    const auto bytes = Base64::Decode(text);
    if (!bytes || bytes->empty())
        return false;
    try {
        Stream::TMemoryStream m(*bytes);
        auto made = std::make_unique<Bitmap::TBitmap>();
        made->LoadFromStream(m);
        // A picture that loads but is empty counts as a failure; ownership passes to the caller
        // only after this test.
        if (made->Empty())
            return false;
        bitmap = std::move(made);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string StreamToBase64(const Stream::TMemoryStream* stream)
{
    if (!stream)
        return {};
    return Base64::Encode(stream->Bytes());
}

bool Base64ToStream(std::string_view text, Stream::TStream* stream)
{
    if (text.empty() || !stream)
        return false;
    const auto bytes = Base64::Decode(text);
    if (!bytes)
        return false;
    try {
        // Text that decodes to no bytes still succeeds and leaves the stream alone.
        if (!bytes->empty())
            stream->WriteBuffer(bytes->data(), bytes->size());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool SavedAsBase64(const TStreamAction& save, std::string& text)
{
    Stream::TMemoryStream m;
    // When the save action fails, the caller's text keeps its old value.
    if (!save(&m))
        return false;
    text = StreamToBase64(&m);
    return true;
}

bool LoadFromBase64(std::string_view text, const TStreamAction& load)
{
    // Success without calling load, so the target is not touched; a caller that wants it emptied
    // must clear it first.
    if (text.empty())
        return true;
    Stream::TMemoryStream m;
    if (!Base64ToStream(text, &m))
        return false;
    // Writing left the position at the end, where load would find nothing to read.
    m.SetPosition(0);
    return load(&m);
}

std::string QuoteText(std::string_view text)
{
    // Quotes inside the text are not doubled; UnquoteText takes off just the outer characters, so
    // the pair still matches.
    return "\"" + std::string(text) + "\"";
}

std::string UnquoteText(std::string_view text)
{
    // Characters, not bytes: the last one may be a Cyrillic letter of two bytes.
    std::vector<size_t> starts;
    size_t pos = 0;
    while (pos < text.size()) {
        starts.push_back(pos);
        char32_t cp;
        Cp1251::DecodeUtf8(text, pos, cp);  // moves past malformed bytes too
    }
    // One quote at either end is enough for both end characters to go: "АБ with only the opening
    // quote has starts 0, 1 and 3 and gives А. A lone quote is returned unchanged, and a pair of
    // quotes gives an empty text. The size test comes first because front and back need a
    // non-empty text.
    if (starts.size() < 2 || (text.front() != '"' && text.back() != '"'))
        return std::string(text);
    const size_t firstEnd = starts[1];
    const size_t lastStart = starts.back();
    return std::string(text.substr(firstEnd, lastStart - firstEnd));
}

}  // namespace Streamer
