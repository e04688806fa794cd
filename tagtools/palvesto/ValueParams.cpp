#include "tagtools/palvesto/ValueParams.h"

#include <cstddef>
#include <cstring>

#include "platform/data/IniText.h"
#include "platform/text/Cp1251.h"
#include "platform/text/StrUtils.h"

namespace ValueParams {

const char* const kDefaultAnalogComment =
    "Установите необходимое значение базовой нагрузки. Значение может находиться в диапазоне от 100 kW до 1000 kW";
const char* const kDefaultAnalogLabel = "Текущее значение параметра:";
const char* const kDefaultLabels = "Выключено,Включено";
const char* const kDefaultErrorMessage = " Ошибка приема-передачи данных или ошибка логики на устройстве.";

namespace {

#pragma pack(push, 1)
// The stream routines' block header and font record, as the font keys carry them in hex.
struct TBlockHeader {
    char Mark1[5];
    uint8_t Kind;  // 1: font
    uint8_t Zero1[2];
    int32_t Length;
    char Mark2[5];
    uint8_t Zero2[3];
};
static_assert(sizeof(TBlockHeader) == 20);
static_assert(offsetof(TBlockHeader, Length) == 8);
static_assert(offsetof(TBlockHeader, Mark2) == 12);

struct TFontRecord {
    uint8_t Name[256];  // ShortString[255], code page 1251
    int32_t Size;
    uint8_t Pitch;
    uint8_t Style;
    uint8_t Charset;
    uint8_t Zero;
    int32_t Color;
};
static_assert(sizeof(TFontRecord) == 268);
static_assert(offsetof(TFontRecord, Size) == 256);
static_assert(offsetof(TFontRecord, Color) == 264);
#pragma pack(pop)

std::optional<Canvas::TFont> ReadFont(const IniText::TIniText& ini, const char* key)
{
    try {
        return FontFromBlock(ini.ReadBinary(kSection, key));
    } catch (const IniText::EIniError&) {
        return std::nullopt;
    }
}

}  // namespace

std::vector<uint8_t> FontBlock(const Canvas::TFont& font)
{
    TBlockHeader header{};
    std::memcpy(header.Mark1, "DTAG", 5);
    std::memcpy(header.Mark2, "DTAG", 5);
    header.Kind = 1;
    header.Length = sizeof(TFontRecord);
    TFontRecord record{};
    const std::string name = Cp1251::FromUtf8(font.Name).substr(0, 255);
    record.Name[0] = static_cast<uint8_t>(name.size());
    std::memcpy(record.Name + 1, name.data(), name.size());
    record.Size = font.Size();
    record.Pitch = static_cast<uint8_t>(font.Pitch);
    record.Style = font.Style;
    record.Charset = font.Charset;
    record.Color = font.Color;
    std::vector<uint8_t> bytes(sizeof header + sizeof record);
    std::memcpy(bytes.data(), &header, sizeof header);
    std::memcpy(bytes.data() + sizeof header, &record, sizeof record);
    return bytes;
}

std::optional<Canvas::TFont> FontFromBlock(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < sizeof(TBlockHeader) + sizeof(TFontRecord))
        return std::nullopt;
    TBlockHeader header;
    std::memcpy(&header, bytes.data(), sizeof header);
    if (std::memcmp(header.Mark1, "DTAG", 5) != 0 || std::memcmp(header.Mark2, "DTAG", 5) != 0)
        return std::nullopt;
    TFontRecord record;
    std::memcpy(&record, bytes.data() + sizeof header, sizeof record);
    Canvas::TFont font;
    font.Name = Cp1251::ToUtf8(std::string(reinterpret_cast<const char*>(record.Name + 1), record.Name[0]));
    font.SetSize(record.Size);
    font.Pitch = record.Pitch <= 2 ? static_cast<Canvas::TFontPitch>(record.Pitch) : Canvas::TFontPitch::Default;
    font.Style = record.Style & 0x0F;
    font.Charset = record.Charset;
    font.Color = record.Color;
    return font;
}

std::vector<std::string> SplitLabels(const std::string& list)
{
    std::vector<std::string> labels;
    if (StrUtils::Trim(list).empty())
        return labels;
    std::string current;
    for (const char c : list) {
        if (c == ',') {
            labels.push_back(StrUtils::Trim(current));
            current.clear();
        } else {
            current += c;
        }
    }
    labels.push_back(StrUtils::Trim(current));
    return labels;
}

TValueParams Read(const std::string& text, TKind kind, TSide side)
{
    IniText::TIniText ini;
    try {
        ini.SetText(text);
    } catch (const std::exception&) {
        ini.Clear();
    }
    const bool analog = kind == TKind::Analog;
    const bool settings = side == TSide::Settings;
    TValueParams p;
    p.Caption = ini.ReadString(kSection, "Caption", "");
    p.Comment = ini.ReadString(kSection, "Comment", !settings && analog ? kDefaultAnalogComment : "");
    p.Label = ini.ReadString(kSection, "Label", settings ? "" : kDefaultAnalogLabel);
    p.ListOfLabels = ini.ReadString(kSection, "List of Labels", settings ? kDefaultLabels : "");
    p.Color = ini.ReadInteger(kSection, "Color", analog ? 0xFCE0BA : Canvas::clInfoBk);
    p.ControlColor = ini.ReadInteger(kSection, "Control Color", settings ? 0x808080 : 0xC0C0C0);
    p.MarkColor = ini.ReadInteger(kSection, "Mark Color", 0x0000FF);
    p.BorderEnabled = ini.ReadBool(kSection, "Border Enabled", true);
    p.LabelSize = ini.ReadInteger(kSection, "Label Size", 3);
    p.CommentFont = ReadFont(ini, "Comment Font");
    p.ActiveFont = ReadFont(ini, "Active Font");
    p.UnactiveFont = ReadFont(ini, "Unactive Font");
    p.AccessType = static_cast<uint8_t>(ini.ReadInteger(kSection, "Access Type", 0));
    p.Password = ini.ReadString(kSection, "Password", "");
    p.Tag = ini.ReadString(kSection, "Tag", "");
    p.Range = ini.ReadBool(kSection, "Range", false);
    p.DialogType = static_cast<uint8_t>(ini.ReadInteger(kSection, "Dialog Type", 0));
    p.PointX = ini.ReadInteger(kSection, "Point X", -1);
    p.PointY = ini.ReadInteger(kSection, "Point Y", -1);
    p.FragmentName = ini.ReadString(kSection, "Fragment Name", "");
    p.PointIfVisible = ini.ReadBool(kSection, "Point if visible", true);
    p.Step = settings ? ini.ReadInteger(kSection, "Step", 100) : ini.ReadFloat(kSection, "Step", 1.0);
    p.Digits = ini.ReadInteger(kSection, "Digits", 0);
    p.CheckProcess = ini.ReadBool(kSection, "Check Process", false);
    p.ControlTagName = ini.ReadString(kSection, "Control Tag Name", "");
    p.TimeOut = ini.ReadInteger(kSection, "Time Out", 5000);
    p.ErrorMessage = ini.ReadString(kSection, "Error Message", kDefaultErrorMessage);
    p.TypeOfControl = ini.ReadInteger(kSection, "Type of control", 0);
    p.Minimum = settings ? ini.ReadInteger(kSection, "Minimum", 0) : ini.ReadFloat(kSection, "Minimum", 0);
    p.Maximum = settings ? ini.ReadInteger(kSection, "Maximum", 0) : ini.ReadFloat(kSection, "Maximum", 0);
    p.InitCtrlTag = ini.ReadBool(kSection, "Init Ctrl Tag", false);
    p.InitCtrlTagValue = ini.ReadInteger(kSection, "Init Ctrl Tag Value", 0);
    p.Representation = StrUtils::Trim(ini.ReadString(kSection, "Representation", ""));
    return p;
}

std::string Write(const TValueParams& p, TKind kind)
{
    IniText::TIniText ini;
    // A value that the text form cannot carry (a line break) is written without it.
    auto text = [&](const char* key, const std::string& value) {
        std::string line = value;
        for (char& c : line)
            if (c == '\r' || c == '\n')
                c = ' ';
        ini.WriteString(kSection, key, line);
    };
    auto font = [&](const char* key, const std::optional<Canvas::TFont>& f) {
        if (f)
            ini.WriteBinary(kSection, key, FontBlock(*f));
    };
    const bool analog = kind == TKind::Analog;
    text("Caption", p.Caption);
    text("Comment", p.Comment);
    if (analog) {
        text("Label", p.Label);
        ini.WriteInteger(kSection, "Color", p.Color);
        font("Comment Font", p.CommentFont);
    } else {
        text("List of Labels", p.ListOfLabels);
        ini.WriteInteger(kSection, "Color", p.Color);
        ini.WriteInteger(kSection, "Control Color", p.ControlColor);
        ini.WriteInteger(kSection, "Mark Color", p.MarkColor);
        ini.WriteBool(kSection, "Border Enabled", p.BorderEnabled);
        ini.WriteInteger(kSection, "Label Size", p.LabelSize);
        font("Comment Font", p.CommentFont);
        font("Active Font", p.ActiveFont);
        font("Unactive Font", p.UnactiveFont);
    }
    ini.WriteInteger(kSection, "Access Type", p.AccessType);
    text("Password", analog ? StrUtils::Trim(p.Password) : p.Password);
    text("Tag", analog ? StrUtils::Trim(p.Tag) : p.Tag);
    if (analog)
        ini.WriteBool(kSection, "Range", p.Range);
    ini.WriteInteger(kSection, "Dialog Type", p.DialogType);
    ini.WriteInteger(kSection, "Point X", p.PointX);
    ini.WriteInteger(kSection, "Point Y", p.PointY);
    text("Fragment Name", p.FragmentName);
    ini.WriteBool(kSection, "Point if visible", p.PointIfVisible);
    if (analog) {
        ini.WriteInteger(kSection, "Step", static_cast<int32_t>(p.Step));
        ini.WriteInteger(kSection, "Digits", p.Digits);
        ini.WriteBool(kSection, "Check Process", p.CheckProcess);
        ini.WriteInteger(kSection, "Time Out", p.TimeOut);
        text("Error Message", p.ErrorMessage);
        text("Control Tag Name", p.ControlTagName);
    } else {
        ini.WriteBool(kSection, "Check Process", p.CheckProcess);
        text("Control Tag Name", p.ControlTagName);
        ini.WriteInteger(kSection, "Time Out", p.TimeOut);
        text("Error Message", p.ErrorMessage);
    }
    ini.WriteInteger(kSection, "Type of control", p.TypeOfControl);
    ini.WriteInteger(kSection, "Minimum", static_cast<int32_t>(p.Minimum));
    ini.WriteInteger(kSection, "Maximum", static_cast<int32_t>(p.Maximum));
    ini.WriteBool(kSection, "Init Ctrl Tag", p.InitCtrlTag);
    ini.WriteInteger(kSection, "Init Ctrl Tag Value", p.InitCtrlTagValue);
    text("Representation", StrUtils::Trim(p.Representation));
    return ini.GetText();
}

}  // namespace ValueParams
