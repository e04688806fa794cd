#include "kit/extframe/Lib_Init.h"

#include <cstring>

#include "core/CoreRecords.h"
#include "core/KVApi.h"
#include "core/MsgBoxes.h"
#include "core/PRGApi.h"
#include "platform/data/IniText.h"
#include "platform/format/NumFmt.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"

namespace Lib_Init {

namespace {

const char kSettingsName[] = "kovaltrima.ini";

struct TGlobals {
    ExtRecords::TExtInitInfo Info{};
    std::string ProductFolder;
    std::string SettingsFileName = kSettingsName;
};

TGlobals& Globals()
{
    static TGlobals globals;
    return globals;
}

std::string WithSeparator(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// The parameter text in an ini object that lives only for this call.
IniText::TIniText ParamIni(std::string_view text)
{
    IniText::TIniText ini;
    ini.SetText(text);
    return ini;
}

}  // namespace

const ExtRecords::TExtInitInfo& LibInitInfo()
{
    return Globals().Info;
}
const std::string& ProductFolder()
{
    return Globals().ProductFolder;
}
const std::string& SettingsFileName()
{
    return Globals().SettingsFileName;
}

void InitGlobals(const ExtRecords::TExtInitInfo& info, TProjectSource source)
{
    TGlobals& g = Globals();
    g.Info = info;
    const std::string folder = Cp1251::ToUtf8(FixedText::ReadZ(info.ProductFolder, sizeof(info.ProductFolder)));
    g.ProductFolder = WithSeparator(StrUtils::Trim(folder));
    if (source == TProjectSource::ProductApi) {
        KVRecords::TKVProjectInfo project{};
        project.Size = sizeof project;
        if (KVGetProjectInfo(&project) == 0) {
            const std::string file = FixedText::ReadZ(project.ProjectFile, sizeof(project.ProjectFile));
            const size_t slash = file.find_last_of("/\\");
            g.SettingsFileName =
                (slash == std::string::npos ? std::string() : WithSeparator(file.substr(0, slash))) + kSettingsName;
        }
        return;
    }
    CoreRecords::TProjectInfo project{};
    if (PRGGetProjectInfo(&project) == 0) {
        const std::string projectFolder = Cp1251::ToUtf8(FixedText::ReadZ(project.Folder, sizeof(project.Folder)));
        g.SettingsFileName = WithSeparator(projectFolder) + kSettingsName;
    }
}

void FreeGlobals()
{
    Globals().Info = ExtRecords::TExtInitInfo{};
}

void ResetGlobals()
{
    Globals() = TGlobals{};
}

std::string ReadParamString(std::string_view text, std::string_view section, std::string_view key, std::string_view def)
{
    try {
        return ParamIni(text).ReadString(section, key, def);
    } catch (const std::exception&) {
        return std::string(def);
    }
}

bool ReadParamBool(std::string_view text, std::string_view section, std::string_view key, bool def)
{
    try {
        return ParamIni(text).ReadBool(section, key, def);
    } catch (const std::exception&) {
        return def;
    }
}

int32_t ReadParamInteger(std::string_view text, std::string_view section, std::string_view key, int32_t def)
{
    try {
        return ParamIni(text).ReadInteger(section, key, def);
    } catch (const std::exception&) {
        return def;
    }
}

std::string DateRangeToText(const TDateRange& range)
{
    const auto one = [](DateTime::TDateTime value) {
        const bool midnight = value == static_cast<double>(static_cast<int64_t>(value));
        return DateTime::FormatDateTime(midnight ? "ddddd" : "ddddd tt", value);
    };
    return one(range.first) + " - " + one(range.second);
}

std::string FontToParamText(const Canvas::TFont& font)
{
    return font.Name + "|" + std::to_string(font.Size()) + "|" + std::to_string(static_cast<int>(font.Pitch)) + "|" +
           std::to_string(font.Style) + "|" + std::to_string(font.Charset) + "|" + std::to_string(font.Color);
}

bool ParamTextToFont(std::string_view text, Canvas::TFont* font)
{
    if (font == nullptr || text.empty())
        return false;
    size_t bar = text.find('|');
    if (bar == std::string_view::npos || bar == 0)
        return false;
    font->Name = std::string(text.substr(0, bar));
    text.remove_prefix(bar + 1);

    // Size, pitch, style and charset, each applied as soon as it is read.
    const auto nextField = [&text](int32_t lo, int32_t hi, int32_t& value) {
        const size_t end = text.find('|');
        if (end == std::string_view::npos || end == 0)
            return false;
        if (!NumFmt::TryStrToInt(text.substr(0, end), value) || value < lo || value > hi)
            return false;
        text.remove_prefix(end + 1);
        return true;
    };
    int32_t value = 0;
    if (!nextField(-1000, 1000, value))
        return false;
    font->SetSize(value);
    if (!nextField(0, 2, value))
        return false;
    font->Pitch = static_cast<Canvas::TFontPitch>(value);
    if (!nextField(0, 15, value))
        return false;
    font->Style = static_cast<uint8_t>(value);
    if (!nextField(0, 255, value))
        return false;
    font->Charset = static_cast<uint8_t>(value);

    if (!NumFmt::TryStrToInt(StrUtils::Trim(text), value))
        return false;
    font->Color = value;
    return true;
}

void ShowErrorMessage(uint32_t owner, const std::string& caption, const std::string& text)
{
    ErrorMessageExt(owner, Cp1251::FromUtf8(caption).c_str(), Cp1251::FromUtf8(text).c_str(), 0);
}

void ShowInfoMessage(uint32_t owner, const std::string& caption, const std::string& text)
{
    InfoMessageExt(owner, Cp1251::FromUtf8(caption).c_str(), Cp1251::FromUtf8(text).c_str(), 0);
}

}  // namespace Lib_Init
