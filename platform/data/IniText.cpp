#include "platform/data/IniText.h"

#include "platform/data/AtomicFile.h"
#include "platform/data/Stream.h"
#include "platform/format/NumFmt.h"
#include "platform/text/Cp1251.h"
#include "platform/text/HexDigit.h"
#include "platform/text/StrUtils.h"

#include <unistd.h>
#include <cstdio>
#include <cstring>

namespace IniText {

namespace {

bool HasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

TIniText::TIniText(std::string fileName) : FFileName(std::move(fileName))
{
    if (::access(FFileName.c_str(), F_OK) == 0)
        LoadFromFile(FFileName);
}

const TIniText::TSection* TIniText::FindSection(std::string_view section) const
{
    for (const TSection& s : FSections)
        if (StrUtils::AnsiSameText(s.Name, section))
            return &s;
    return nullptr;
}

TIniText::TSection* TIniText::FindSection(std::string_view section)
{
    return const_cast<TSection*>(static_cast<const TIniText*>(this)->FindSection(section));
}

const TIniText::TLine* TIniText::FindKey(const TSection& sec, std::string_view key)
{
    for (const TLine& l : sec.Lines)
        if (l.IsKey && StrUtils::AnsiSameText(l.Key, key))
            return &l;
    return nullptr;
}

const std::string* TIniText::Find(std::string_view section, std::string_view key) const
{
    const TSection* sec = FindSection(section);
    if (!sec)
        return nullptr;
    const TLine* line = FindKey(*sec, key);
    return line ? &line->Value : nullptr;
}

std::string TIniText::ReadString(std::string_view section, std::string_view key, std::string_view def) const
{
    const std::string* v = Find(section, key);
    return v ? *v : std::string(def);
}

void TIniText::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    // Anything that would read back as another line, another key or a section is refused
    // here rather than written into a text that no longer says what was stored.
    if (HasLineBreak(section))
        throw EIniError("Ini section name holds a line break");
    if (key.empty() || HasLineBreak(key) || key.find('=') != std::string_view::npos || key.front() == ';' ||
        key.front() == '[')
        throw EIniError("Ini key name \"" + std::string(key) + "\" cannot be written");
    if (HasLineBreak(value))
        throw EIniError("Ini value of key \"" + std::string(key) + "\" holds a line break");

    TSection* sec = FindSection(section);
    if (!sec) {
        FSections.push_back(TSection{std::string(section), {}});
        sec = &FSections.back();
    }
    for (TLine& l : sec->Lines)
        if (l.IsKey && StrUtils::AnsiSameText(l.Key, key)) {
            // The line is rewritten whole, so the key takes the spelling of this write.
            l.Key = std::string(key);
            l.Value = std::string(value);
            return;
        }
    sec->Lines.push_back(TLine{true, std::string(key), std::string(value)});
}

int32_t TIniText::ReadInteger(std::string_view section, std::string_view key, int32_t def) const
{
    const std::string* v = Find(section, key);
    int32_t result;
    if (v && NumFmt::TryStrToInt(*v, result))
        return result;
    return def;
}

void TIniText::WriteInteger(std::string_view section, std::string_view key, int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

bool TIniText::ReadBool(std::string_view section, std::string_view key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniText::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

double TIniText::ReadFloat(std::string_view section, std::string_view key, double def) const
{
    const std::string* v = Find(section, key);
    return v ? NumFmt::StrToFloatDef(*v, def) : def;
}

void TIniText::WriteFloat(std::string_view section, std::string_view key, double value)
{
    WriteString(section, key, NumFmt::FloatToStr(value));
}

std::vector<uint8_t> TIniText::ReadBinary(std::string_view section, std::string_view key) const
{
    const std::string* v = Find(section, key);
    std::vector<uint8_t> bytes;
    if (!v || v->empty())
        return bytes;
    if (v->size() % 2 != 0)
        throw EIniError("Ini binary value of key \"" + std::string(key) + "\" has an odd number of digits");
    bytes.reserve(v->size() / 2);
    for (size_t i = 0; i < v->size(); i += 2) {
        const int hi = HexDigit::Value((*v)[i]);
        const int lo = HexDigit::Value((*v)[i + 1]);
        if (hi < 0 || lo < 0)
            throw EIniError("Ini binary value of key \"" + std::string(key) + "\" is not hexadecimal");
        bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return bytes;
}

void TIniText::WriteBinary(std::string_view section, std::string_view key, const void* data, size_t size)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(size * 2);
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        text.push_back(digits[p[i] >> 4]);
        text.push_back(digits[p[i] & 0x0F]);
    }
    WriteString(section, key, text);
}

void TIniText::WriteBinary(std::string_view section, std::string_view key, const std::vector<uint8_t>& data)
{
    WriteBinary(section, key, data.data(), data.size());
}

size_t TIniText::ReadBinaryStream(std::string_view section, std::string_view key, Stream::TStream& target) const
{
    const std::vector<uint8_t> bytes = ReadBinary(section, key);
    const int64_t start = target.Position();
    target.WriteBuffer(bytes.data(), bytes.size());
    target.SetPosition(start);
    return bytes.size();
}

void TIniText::WriteBinaryStream(std::string_view section, std::string_view key, Stream::TStream& source)
{
    Stream::TMemoryStream copy;
    copy.LoadFromStream(source);
    WriteBinary(section, key, copy.Bytes());
}

bool TIniText::SectionExists(std::string_view section) const
{
    return FindSection(section) != nullptr;
}

bool TIniText::ValueExists(std::string_view section, std::string_view key) const
{
    return Find(section, key) != nullptr;
}

std::vector<std::string> TIniText::ReadSections() const
{
    std::vector<std::string> names;
    names.reserve(FSections.size());
    for (const TSection& s : FSections)
        names.push_back(s.Name);
    return names;
}

std::vector<std::string> TIniText::ReadSection(std::string_view section) const
{
    std::vector<std::string> keys;
    if (const TSection* sec = FindSection(section))
        for (const TLine& l : sec->Lines)
            if (l.IsKey && FindKey(*sec, l.Key) == &l)
                keys.push_back(l.Key);
    return keys;
}

std::vector<std::string> TIniText::ReadSectionValues(std::string_view section) const
{
    std::vector<std::string> lines;
    if (const TSection* sec = FindSection(section))
        for (const TLine& l : sec->Lines)
            if (l.IsKey && FindKey(*sec, l.Key) == &l)
                lines.push_back(l.Key + "=" + l.Value);
    return lines;
}

void TIniText::EraseSection(std::string_view section)
{
    std::erase_if(FSections, [&](const TSection& s) { return StrUtils::AnsiSameText(s.Name, section); });
}

void TIniText::DeleteKey(std::string_view section, std::string_view key)
{
    // Every line of that key goes, so a repeated key in a hand-edited file does not come
    // back after it was deleted.
    if (TSection* sec = FindSection(section))
        std::erase_if(sec->Lines, [&](const TLine& l) { return l.IsKey && StrUtils::AnsiSameText(l.Key, key); });
}

void TIniText::Clear()
{
    FPreamble.clear();
    FSections.clear();
}

std::string TIniText::GetText() const
{
    std::string text;
    for (const std::string& line : FPreamble)
        text += line + "\r\n";
    for (const TSection& s : FSections) {
        text += "[" + s.Name + "]\r\n";
        for (const TLine& l : s.Lines)
            text += (l.IsKey ? l.Key + "=" + l.Value : l.Value) + "\r\n";
        text += "\r\n";
    }
    return text;
}

void TIniText::SetText(std::string_view text)
{
    Clear();
    TSection* current = nullptr;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string line = StrUtils::Trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n')
            ++pos;

        if (line.empty())
            continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            const std::string name = StrUtils::Trim(std::string_view(line).substr(1, line.size() - 2));
            // A section named twice is one section: its later keys join the first.
            current = FindSection(name);
            if (!current) {
                FSections.push_back(TSection{name, {}});
                current = &FSections.back();
            }
            continue;
        }
        const size_t eq = line.find('=');
        const bool isKey = line.front() != ';' && eq != std::string::npos;
        TLine entry;
        entry.IsKey = isKey;
        if (isKey) {
            entry.Key = StrUtils::Trim(std::string_view(line).substr(0, eq));
            entry.Value = StrUtils::Trim(std::string_view(line).substr(eq + 1));
        } else {
            entry.Value = line;
        }
        if (current)
            current->Lines.push_back(std::move(entry));
        else
            FPreamble.push_back(line);
    }
}

void TIniText::LoadFromFile(const std::string& fileName)
{
    Stream::TMemoryStream file;
    file.LoadFromFile(fileName);
    SetText(Cp1251::ToUtf8(
        std::string_view(reinterpret_cast<const char*>(file.Memory()), static_cast<size_t>(file.Size()))));
}

void TIniText::SaveToFile(const std::string& fileName) const
{
    AtomicFile::Replace(fileName, Cp1251::FromUtf8(GetText()));
}

void TIniText::UpdateFile() const
{
    if (FFileName.empty())
        throw EIniError("Ini text has no file to update");
    SaveToFile(FFileName);
}

}  // namespace IniText
