#pragma once
// Ini text in memory: the settings files of the modules, the service parameter texts the
// host keeps, and the property sets that elements store in their scheme records.
//
// Sections and keys keep the order in which they were first read or written and are
// found without regard to case (Cyrillic included). The text form is, for each section,
// a "[name]" line, its "key=value" lines and one empty line, lines ending in CR LF.
// Texts are UTF-8 here; files are code page 1251.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Stream {
class TStream;
}

namespace IniText {

// A name or value that the text form cannot carry, or a binary value that is not hex.
class EIniError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TIniText {
public:
    TIniText() = default;
    // Remembers the file for UpdateFile and reads it when it exists; a missing file gives
    // an empty ini. A file that exists but cannot be read throws Stream::EFOpenError.
    explicit TIniText(std::string fileName);

    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    // Section, key and value must fit on one line; a key cannot hold "=" nor begin with
    // ";" or "[". Otherwise EIniError and nothing changes.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    // Decimal, or hexadecimal after "$" or "0x"; def when missing or not a 32-bit number.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);

    // An integer: 0 is false, any other number true; def when missing or not a number.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    void WriteBool(std::string_view section, std::string_view key, bool value);  // 1 or 0

    // The process decimal separator, as FloatToStr writes and StrToFloat reads; def when
    // missing or not a number.
    double ReadFloat(std::string_view section, std::string_view key, double def) const;
    void WriteFloat(std::string_view section, std::string_view key, double value);

    // Two hex digits per byte. A missing or empty value gives no bytes; a value that is
    // not an even number of hex digits throws EIniError.
    std::vector<uint8_t> ReadBinary(std::string_view section, std::string_view key) const;
    void WriteBinary(std::string_view section, std::string_view key, const void* data, size_t size);
    void WriteBinary(std::string_view section, std::string_view key, const std::vector<uint8_t>& data);
    // The bytes are written at the stream's position, which is then set back to their
    // start so the caller can read them at once. Returns the number of bytes.
    size_t ReadBinaryStream(std::string_view section, std::string_view key, Stream::TStream& target) const;
    // The whole stream from its start.
    void WriteBinaryStream(std::string_view section, std::string_view key, Stream::TStream& source);

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> ReadSections() const;
    // The key names of the section, in order.
    std::vector<std::string> ReadSection(std::string_view section) const;
    // "key=value" for each key of the section, in order.
    std::vector<std::string> ReadSectionValues(std::string_view section) const;
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);
    void Clear();

    std::string GetText() const;
    // Replaces the contents with the parsed text (lines end in CR LF, LF or CR).
    void SetText(std::string_view text);

    // Throws Stream::EFOpenError when the file cannot be opened.
    void LoadFromFile(const std::string& fileName);
    // Writes a new file beside the old one and puts it in its place, so a failed write
    // never leaves a cut settings file. Throws a Stream::EStreamError on failure.
    void SaveToFile(const std::string& fileName) const;
    // Saves to the file given at construction.
    void UpdateFile() const;
    const std::string& FileName() const { return FFileName; }

private:
    struct TLine {
        bool IsKey = false;  // false: a comment or other line kept only to be written back
        std::string Key;
        std::string Value;  // the whole line when IsKey is false
    };
    struct TSection {
        std::string Name;
        std::vector<TLine> Lines;
    };

    const TSection* FindSection(std::string_view section) const;
    TSection* FindSection(std::string_view section);
    static const TLine* FindKey(const TSection& sec, std::string_view key);
    const std::string* Find(std::string_view section, std::string_view key) const;

    std::string FFileName;
    std::vector<std::string> FPreamble;  // lines before the first section
    std::vector<TSection> FSections;
};

}  // namespace IniText
