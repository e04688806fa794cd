#include "scheme/tables/KVGreedData.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/CNApi.h"
#include "core/CoreRecords.h"
#include "core/LLApi.h"
#include "kit/base/HBremsolt.h"
#include "platform/format/DateTime.h"
#include "platform/format/NumFmt.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"
#include "platform/time/LocalClock.h"
#include "scheme/frame/model/Streamer.h"

namespace KVGreedData {

namespace {

// A text as a row field holds it: at most 255 characters.
std::string Cut255(std::string_view text)
{
    std::string bytes = Cp1251::FromUtf8(text);
    if (bytes.size() <= 255)
        return std::string(text);
    bytes.resize(255);
    return Cp1251::ToUtf8(bytes);
}

int32_t ReadInt(const std::string& text, int32_t def)
{
    int32_t v = 0;
    return NumFmt::TryStrToInt(StrUtils::Trim(text), v) ? v : def;
}

float ReadFloat(const std::string& text)
{
    double v = 0;
    return NumFmt::TryStrToFloat(StrUtils::Trim(text), v) ? static_cast<float>(v) : 0.0f;
}

bool ReadBool(const std::string& text, bool def)
{
    const std::string t = StrUtils::Trim(text);
    std::string upper;
    for (char c : t)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "TRUE")
        return true;
    if (upper == "FALSE")
        return false;
    int32_t v = 0;
    return NumFmt::TryStrToInt(t, v) ? v != 0 : def;
}

std::string FloatText(float v)
{
    return NumFmt::FloatToStr(static_cast<double>(v));
}

void Element(std::string& line, const char* key, const std::string& value)
{
    line += "<";
    line += key;
    line += "=";
    line += value;
    line += "/";
    line += key;
    line += ">";
}

// Takes one "<key=value/key>" off the front of the text; false when none is there.
bool ReadMarkupTag(std::string& text, std::string& key, std::string& value)
{
    text = StrUtils::Trim(text);
    if (text.empty() || text[0] != '<')
        return false;
    const size_t eq = text.find('=');
    if (eq == std::string::npos)
        return false;
    key = StrUtils::Trim(std::string_view(text).substr(1, eq - 1));
    const std::string closing = "/" + key + ">";
    const size_t end = text.find(closing, eq + 1);
    if (end == std::string::npos)
        return false;
    value = text.substr(eq + 1, end - eq - 1);
    text.erase(0, end + closing.size());
    return true;
}

// One piece of a format: the text before the "%", the "%" and its letter.
std::string FormatPiece(const std::string& piece, char letter, const std::string& t, double x)
{
    try {
        switch (letter) {
        case 'd':
        case 'x':
            return NumFmt::Format(piece, {NumFmt::Round(x)});
        case 'u':
        case 'p':
            return NumFmt::Format(piece, {std::llabs(NumFmt::Round(x))});
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm':
            return NumFmt::Format(piece, {x});
        case 's':
            return NumFmt::Format(piece, {t});
        default:
            return {};
        }
    } catch (...) {
        return {};
    }
}

}  // namespace

std::string FormatTagValue(const std::string& format, const std::string& t, double x)
{
    if (format.find('%') == std::string::npos)
        return t;
    // Done holds the formatted pieces; the rest is worked off from the left, so a "%" that
    // a formatted piece brings along is never formatted again.
    std::string done;
    std::string rest = format;
    for (;;) {
        const size_t p = rest.find('%');
        if (p == std::string::npos)
            return done + rest;
        if (p + 1 >= rest.size())
            return t;
        const std::string piece = rest.substr(0, p + 2);
        const std::string formatted = FormatPiece(piece, rest[p + 1], t, x);
        if (formatted.empty())
            return t;
        done += formatted;
        rest.erase(0, p + 2);
    }
}

TGreedItem* TGreedItemsList::Row(int32_t index) const
{
    return index >= 0 && index < Count() ? FRows[index].get() : nullptr;
}

TGreedItem& TGreedItemsList::Add(std::unique_ptr<TGreedItem> row)
{
    FRows.push_back(std::move(row));
    return *FRows.back();
}

void TGreedItemsList::Delete(int32_t index)
{
    if (index >= 0 && index < Count())
        FRows.erase(FRows.begin() + index);
}

void TGreedItemsList::InitRow(TGreedItem& row)
{
    row = TGreedItem{};
}

std::string TGreedItemsList::FormatRow(int32_t index) const
{
    const TGreedItem* r = Row(index);
    if (!r)
        return {};
    std::string line;
    Element(line, "TagName", r->TagName);
    Element(line, "comment", r->comment);
    Element(line, "Format", r->Format);
    Element(line, "Digital", std::to_string(r->Digital));
    Element(line, "Delimiter", FloatText(r->Delimiter));
    Element(line, "TagNameTextColor", std::to_string(r->TagNameTextColor));
    Element(line, "TagNameFontStyle", std::to_string(r->TagNameFontStyle));
    Element(line, "TagValueTextColor", std::to_string(r->TagValueTextColor));
    Element(line, "TagValueFontStyle", std::to_string(r->TagValueFontStyle));
    Element(line, "LoRange", FloatText(r->LoRange));
    Element(line, "HiRange", FloatText(r->HiRange));
    Element(line, "LoRangeBkGndColor", std::to_string(r->LoRangeBkGndColor));
    Element(line, "HiRangeBkGndColor", std::to_string(r->HiRangeBkGndColor));
    Element(line, "LoRangeFontColor", std::to_string(r->LoRangeFontColor));
    Element(line, "HiRangeFontColor", std::to_string(r->HiRangeFontColor));
    Element(line, "OnlyForDataColumn", r->OnlyForDataColumn ? "True" : "False");
    Element(line, "RangeCheckEnabled", r->RangeCheckEnabled ? "-1" : "0");
    Element(line, "ActionEnabled", r->ActionEnabled ? "-1" : "0");
    Stream::TMemoryStream action;
    ActnData::WriteAction(&action, r->Action);
    Element(line, "Action", Streamer::StreamToBase64(&action));
    return line;
}

bool TGreedItemsList::ParseRow(const std::string& source)
{
    std::string text = StrUtils::Trim(source);
    if (text.empty())
        return false;
    auto row = std::make_unique<TGreedItem>();
    std::string key, value;
    while (ReadMarkupTag(text, key, value)) {
        if (key == "TagName")
            row->TagName = Cut255(value);
        else if (key == "comment")
            row->comment = Cut255(value);
        else if (key == "Format")
            row->Format = Cut255(value);
        else if (key == "Digital")
            row->Digital = ReadInt(value, 0);
        else if (key == "Delimiter")
            row->Delimiter = ReadFloat(value);
        else if (key == "TagNameTextColor")
            row->TagNameTextColor = ReadInt(value, 0);
        else if (key == "TagNameFontStyle")
            row->TagNameFontStyle = static_cast<uint8_t>(ReadInt(value, 0) & 0x0F);
        else if (key == "TagValueTextColor")
            row->TagValueTextColor = ReadInt(value, 0);
        else if (key == "TagValueFontStyle")
            row->TagValueFontStyle = static_cast<uint8_t>(ReadInt(value, 0) & 0x0F);
        else if (key == "LoRange")
            row->LoRange = ReadFloat(value);
        else if (key == "HiRange")
            row->HiRange = ReadFloat(value);
        else if (key == "LoRangeBkGndColor")
            row->LoRangeBkGndColor = ReadInt(value, 0xFFFFFF);
        else if (key == "HiRangeBkGndColor")
            row->HiRangeBkGndColor = ReadInt(value, 0xFFFFFF);
        else if (key == "LoRangeFontColor")
            row->LoRangeFontColor = ReadInt(value, 0);
        else if (key == "HiRangeFontColor")
            row->HiRangeFontColor = ReadInt(value, 0);
        else if (key == "OnlyForDataColumn")
            row->OnlyForDataColumn = ReadBool(value, true);
        else if (key == "RangeCheckEnabled")
            row->RangeCheckEnabled = ReadBool(value, false);
        else if (key == "ActionEnabled")
            row->ActionEnabled = ReadBool(value, false);
        else if (key == "Action") {
            // An action that does not decode or read makes the line malformed.
            Stream::TMemoryStream stream;
            if (!Streamer::Base64ToStream(value, &stream))
                return false;
            stream.Seek(0, Stream::TSeekOrigin::Beginning);
            ActnData::FreeAction(row->Action);
            try {
                if (!ActnData::ReadAction(&stream, row->Action))
                    return false;
            } catch (const std::exception&) {
                return false;
            }
        }
    }
    if (!text.empty())
        return false;
    row->TagId = -1;
    FRows.push_back(std::move(row));
    return true;
}

bool TGreedItemsList::SaveToStream(Stream::TStream* stream) const
{
    std::string text;
    for (int32_t i = 0; i < Count(); ++i) {
        const std::string line = FormatRow(i);
        if (!line.empty())
            text += line + "\r\n";
    }
    return Streamer::WriteTextBlock(stream, text);
}

bool TGreedItemsList::LoadFromStream(Stream::TStream* stream)
{
    Clear();
    std::string text;
    if (!Streamer::ReadTextBlock(stream, text))
        return false;
    return LoadFromText(text);
}

bool TGreedItemsList::LoadFromText(const std::string& text)
{
    Clear();
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find_first_of("\r\n", from);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(from, end - from);
        from = end;
        if (from < text.size() && text[from] == '\r')
            ++from;
        if (from < text.size() && text[from] == '\n')
            ++from;
        if (StrUtils::Trim(line).empty())
            continue;
        if (!ParseRow(line))
            return false;
    }
    return true;
}

void TGreedItemsList::Assign(const TGreedItemsList* source)
{
    Clear();
    if (!source || source == this)
        return;
    Stream::TMemoryStream stream;
    if (!source->SaveToStream(&stream))
        return;
    stream.Seek(0, Stream::TSeekOrigin::Beginning);
    LoadFromStream(&stream);
}

std::string TGreedItemsList::ValidateRow(const TGreedItem& row)
{
    return StrUtils::Trim(row.TagName).empty() ? std::string(kEmptyTagNameText) : std::string();
}

bool TGreedItemsList::BindRows(VarBase::TBaseVarList* tags, const std::string& invalidText)
{
    if (!tags)
        return false;
    tags->SetMaxCount(tags->GetCount() + Count());
    for (auto& row : FRows) {
        if (row->TagName.empty())
            continue;
        const int32_t id = tags->AddByName(row->TagName);
        row->TagId = id;
        float value = 0;
        CoreRecords::TTimeStamp stamp{};
        if (id >= 0 && CNGetVariableValue(id, &value, &stamp) == 0) {
            UpdateValue(value, id);
        } else {
            row->LastValue = 0;
            row->ValueText = Cut255(invalidText);
            if (id < 0)
                VarBase::JournalUnknownTag(row->TagName);
        }
    }
    return true;
}

bool TGreedItemsList::UpdateValue(float value, int64_t id)
{
    if (id < 0)
        return false;
    bool changed = false;
    for (auto& row : FRows) {
        if (row->TagId != id)
            continue;
        const float previous = row->LastValue;
        row->LastValue = value;
        const float x = row->Delimiter != 0 ? value / row->Delimiter : value;
        const int digits = std::clamp(row->Digital, 0, 18);
        std::string t;
        if (std::isfinite(x))
            t = NumFmt::FloatToStrF(x, NumFmt::TFloatFormat::Fixed, 8, digits);
        else
            t = NumFmt::FloatToStr(x);
        row->ValueText = Cut255(row->Format.empty() ? t : FormatTagValue(row->Format, t, x));
        changed = value != previous;
    }
    return changed;
}

Canvas::TColor TGreedItemsList::RangeBkColor(int32_t index, Canvas::TColor def) const
{
    const TGreedItem* r = Row(index);
    if (!r || !r->RangeCheckEnabled)
        return def;
    Canvas::TColor c = def;
    if (!(r->LastValue >= r->LoRange))
        c = r->LoRangeBkGndColor;
    if (r->LastValue > r->HiRange)
        c = r->HiRangeBkGndColor;
    return c;
}

Canvas::TColor TGreedItemsList::RangeFontColor(int32_t index, Canvas::TColor def) const
{
    const TGreedItem* r = Row(index);
    if (!r || !r->RangeCheckEnabled)
        return def;
    Canvas::TColor c = def;
    if (!(r->LastValue >= r->LoRange))
        c = r->LoRangeFontColor;
    if (r->LastValue > r->HiRange)
        c = r->HiRangeFontColor;
    return c;
}

}  // namespace KVGreedData
