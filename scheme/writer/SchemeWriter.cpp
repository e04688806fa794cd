#include "scheme/writer/SchemeWriter.h"

#include <algorithm>

#include <cstring>

#include "platform/data/AtomicFile.h"
#include "platform/text/FixedText.h"
#include "scheme/frame/actions/CondCtrl.h"
#include "scheme/frame/elements/HotArea.h"

namespace SchemeWriter {

namespace {

void WriteShortField(Stream::TStream& stream, const std::string& utf8)
{
    uint8_t field[256];
    std::memset(field, 0, sizeof field);
    FixedText::WriteShort(field, utf8);
    stream.WriteBuffer(field, sizeof field);
}

void WriteZeros(Stream::TStream& stream, size_t n)
{
    const std::vector<uint8_t> zeros(n, 0);
    stream.WriteBuffer(zeros.data(), n);
}

}  // namespace

void SetShowSchemeAction(ActnData::TActionsList& actions, uint8_t event, const std::string& scheme, bool enabled)
{
    actions.AddEvent(event);
    ActnData::TActionEntry* entry = actions.FindEvent(event);
    entry->Action.Enabled = enabled ? 1 : 0;
    entry->Action.Type = ActnData::atShowScheme;
    entry->Action.Tail = ActnData::MakeNameBlock(ActnData::atShowScheme, scheme);
}

void WriteHotAreas(Stream::TStream& stream, const std::vector<THotAreaDef>& areas)
{
    const int32_t n = static_cast<int32_t>(areas.size());
    stream.WriteBuffer(&n, 4);
    for (const THotAreaDef& area : areas) {
        HotArea::THotAreaRecord record;
        std::memset(&record, 0, sizeof record);
        record.Left = area.Rect.Left;
        record.Top = area.Rect.Top;
        record.Right = area.Rect.Right;
        record.Bottom = area.Rect.Bottom;
        stream.WriteBuffer(&record, sizeof record);
        area.Actions->SaveToStream(&stream);
        CondCtrl::TConditionsDecoder condition;
        condition.SetConditions(area.Condition);
        condition.SaveToStream(&stream);
    }
}

TSchemeWriter::TSchemeWriter() : Background(32, 24)
{
    Background.Canvas().Brush.Color = 0x808000;
    Background.Canvas().FillRect(Canvas::Rect(0, 0, 32, 24));
}

void TSchemeWriter::AddElement(int32_t typeCode, Element::TElement& element)
{
    Stream::TMemoryStream record;
    // An element that could not write its record would leave a file that cannot be read.
    if (!element.SaveToStream(&record))
        throw Stream::EWriteError("the element of type " + std::to_string(typeCode) + " could not write its record");
    AddRaw(typeCode, record.Bytes());
}

void TSchemeWriter::AddRaw(int32_t typeCode, const std::vector<uint8_t>& record)
{
    const auto* code = reinterpret_cast<const uint8_t*>(&typeCode);
    FRecords.insert(FRecords.end(), code, code + 4);
    FRecords.insert(FRecords.end(), record.begin(), record.end());
    ++FCount;
}

int64_t TSchemeWriter::CountOffset() const
{
    Stream::TMemoryStream picture;
    Background.SaveToStream(picture);
    return 540 + picture.Size() + 4 + 256 + 256 + 768;
}

std::vector<uint8_t> TSchemeWriter::Bytes() const
{
    Stream::TMemoryStream s;
    WriteShortField(s, Signature);
    s.WriteBuffer(&Version, 4);
    WriteZeros(s, 280);
    Background.SaveToStream(s);
    WriteZeros(s, 4 + 256);
    WriteShortField(s, Title);
    WriteZeros(s, 768);
    const int32_t count = FDeclaredCount >= 0 ? FDeclaredCount : FCount;
    s.WriteBuffer(&count, 4);
    if (Version > 1.0f)
        WriteHotAreas(s, HotAreas);
    PanelActions.SaveToStream(&s);
    if (!FRecords.empty())
        s.WriteBuffer(FRecords.data(), FRecords.size());
    return s.Bytes();
}

void TSchemeWriter::SaveToFile(const std::string& fileName) const
{
    // Whole or not at all: a failed write leaves the file that was there.
    const std::vector<uint8_t> bytes = Bytes();
    AtomicFile::Replace(fileName, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void TSchemeWriter::GrowBackground(const Canvas::TRect& r, Canvas::TColor fill)
{
    const int32_t width = std::max(Background.Width(), r.Right + 10);
    const int32_t height = std::max(Background.Height(), r.Bottom + 10);
    if (width == Background.Width() && height == Background.Height())
        return;
    Bitmap::TBitmap grown(width, height);
    grown.Canvas().Brush.Color = fill;
    grown.Canvas().FillRect(Canvas::Rect(0, 0, width, height));
    grown.Canvas().Draw(0, 0, Background.Image());
    Background = grown;
}

}  // namespace SchemeWriter
