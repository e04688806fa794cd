#include "scheme/tables/PKVGreed.h"

#include "platform/format/NumFmt.h"
#include "platform/text/StrUtils.h"
#include "scheme/frame/model/Streamer.h"

namespace PKVGreed {

namespace {

int32_t ReadInt(const IniText::TIniText& ini, const char* key, int32_t def)
{
    int32_t v = 0;
    return NumFmt::TryStrToInt(StrUtils::Trim(ini.ReadString(kSection, key, "")), v) ? v : def;
}

bool ReadBool(const IniText::TIniText& ini, const char* key, bool def)
{
    return ReadInt(ini, key, def ? 1 : 0) != 0;
}

uint8_t ReadByte(const IniText::TIniText& ini, const char* key, uint8_t def)
{
    return static_cast<uint8_t>(ReadInt(ini, key, def));
}

}  // namespace

void TKVGreedProperties::SetDefaults()
{
    *this = TKVGreedProperties{};
}

void TKVGreedProperties::ResetForFont(const Canvas::TFont& font)
{
    SetDefaults();
    Font = font;
    CaptionFont = font;
    NormalColor = Color;
}

bool TKVGreedProperties::SaveToIni(IniText::TIniText& ini) const
{
    try {
        ini.WriteBool(kSection, "Caption Enabled", CaptionEnabled);
        ini.WriteString(kSection, "TagColCaption", TagColCaption);
        ini.WriteString(kSection, "ValueCaption", ValueCaption);
        ini.WriteString(kSection, "InvalidDataStr", InvalidDataStr);
        ini.WriteInteger(kSection, "Caption Alignment", CaptionAlignment);
        ini.WriteInteger(kSection, "Caption Margine", CaptionMargine);
        ini.WriteInteger(kSection, "BorderStyle", BorderStyle);
        ini.WriteInteger(kSection, "ValueCellBorder", ValueCellBorder);
        ini.WriteString(kSection, "Hint", Hint);
        ini.WriteBool(kSection, "Hint Disabled", HintDisabled);
        ini.WriteBool(kSection, "UseFixedCol", UseFixedCol);
        ini.WriteInteger(kSection, "FirstColonWidth", FirstColonWidth);
        ini.WriteInteger(kSection, "DefRowHeight", DefRowHeight);
        ini.WriteInteger(kSection, "GridLineWidth", GridLineWidth);
        ini.WriteInteger(kSection, "Margine", Margine);
        ini.WriteInteger(kSection, "ScrollStyle", ScrollStyle);
        ini.WriteInteger(kSection, "TagNameAlignment", TagNameAlignment);
        ini.WriteInteger(kSection, "TagValueAlignment", TagValueAlignment);
        ini.WriteBool(kSection, "ColSizing", ColSizing);
        ini.WriteBool(kSection, "FixedVertLine", FixedVertLine);
        ini.WriteBool(kSection, "FixedHorzLine", FixedHorzLine);
        ini.WriteBool(kSection, "VertLine", VertLine);
        ini.WriteBool(kSection, "HorzLine", HorzLine);
        ini.WriteInteger(kSection, "Color", Color);
        ini.WriteInteger(kSection, "CaptionBkGndColor", CaptionBkGndColor);
        ini.WriteInteger(kSection, "FixedColor", FixedColor);
        ini.WriteInteger(kSection, "SelectedColor", SelectedColor);
        ini.WriteInteger(kSection, "NormalColor", NormalColor);
        ini.WriteString(kSection, "Font", Streamer::FontToText(Font));
        ini.WriteString(kSection, "CaptionFont", Streamer::FontToText(CaptionFont));
        ini.WriteBool(kSection, "Invert Link State", InvertLinkState);
        ini.WriteBool(kSection, "Use Defdata Str", UseDefdataStr);
        ini.WriteBool(kSection, "UseDynamicColColor", UseDynamicColColor);
        ini.WriteBool(kSection, "UseDynamicCaptionColor", UseDynamicCaptionColor);
        ini.WriteInteger(kSection, "DynamicColColor", DynamicColColor);
        ini.WriteInteger(kSection, "DynamicColFontColor", DynamicColFontColor);
        ini.WriteInteger(kSection, "DynamicCaptionColor", DynamicCaptionColor);
        ini.WriteInteger(kSection, "DynamicCaptionFontColor", DynamicCaptionFontColor);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TKVGreedProperties::LoadFromIni(const IniText::TIniText& ini)
{
    try {
        CaptionEnabled = ReadBool(ini, "Caption Enabled", true);
        TagColCaption = ini.ReadString(kSection, "TagColCaption", kTagColCaption);
        ValueCaption = ini.ReadString(kSection, "ValueCaption", kValueCaption);
        InvalidDataStr = ini.ReadString(kSection, "InvalidDataStr", "####");
        CaptionAlignment = ReadByte(ini, "Caption Alignment", 0);
        CaptionMargine = ReadInt(ini, "Caption Margine", 0);
        BorderStyle = ReadByte(ini, "BorderStyle", 1);
        ValueCellBorder = ReadByte(ini, "ValueCellBorder", 0);
        Hint = ini.ReadString(kSection, "Hint", "");
        HintDisabled = ReadBool(ini, "Hint Disabled", true);
        UseFixedCol = ReadBool(ini, "UseFixedCol", true);
        FirstColonWidth = ReadInt(ini, "FirstColonWidth", 1);
        DefRowHeight = ReadInt(ini, "DefRowHeight", 18);
        GridLineWidth = ReadInt(ini, "GridLineWidth", 1);
        Margine = ReadInt(ini, "Margine", 0);
        ScrollStyle = ReadByte(ini, "ScrollStyle", 0);
        TagNameAlignment = ReadByte(ini, "TagNameAlignment", 3);
        TagValueAlignment = ReadByte(ini, "TagValueAlignment", 2);
        ColSizing = ReadBool(ini, "ColSizing", true);
        FixedVertLine = ReadBool(ini, "FixedVertLine", true);
        FixedHorzLine = ReadBool(ini, "FixedHorzLine", true);
        VertLine = ReadBool(ini, "VertLine", true);
        HorzLine = ReadBool(ini, "HorzLine", true);
        Color = ReadInt(ini, "Color", 0xD7FFFF);
        CaptionBkGndColor = ReadInt(ini, "CaptionBkGndColor", 0xC0C0C0);
        FixedColor = ReadInt(ini, "FixedColor", 0xC0C0C0);
        SelectedColor = ReadInt(ini, "SelectedColor", 0xC0C0C0);
        NormalColor = ReadInt(ini, "NormalColor", 0xD7FFFF);
        Streamer::TextToFont(ini.ReadString(kSection, "Font", ""), &Font);
        Streamer::TextToFont(ini.ReadString(kSection, "CaptionFont", ""), &CaptionFont);
        InvertLinkState = ReadBool(ini, "Invert Link State", false);
        UseDefdataStr = ReadBool(ini, "Use Defdata Str", true);
        UseDynamicColColor = ReadBool(ini, "UseDynamicColColor", false);
        UseDynamicCaptionColor = ReadBool(ini, "UseDynamicCaptionColor", false);
        DynamicColColor = ReadInt(ini, "DynamicColColor", 0x000080);
        DynamicColFontColor = ReadInt(ini, "DynamicColFontColor", 0xFFFFFF);
        DynamicCaptionColor = ReadInt(ini, "DynamicCaptionColor", 0x000080);
        DynamicCaptionFontColor = ReadInt(ini, "DynamicCaptionFontColor", 0);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string TKVGreedProperties::ToIniText() const
{
    IniText::TIniText ini;
    if (!SaveToIni(ini))
        return {};
    return StrUtils::Trim(ini.GetText());
}

bool TKVGreedProperties::SaveToStream(Stream::TStream* stream) const
{
    IniText::TIniText ini;
    if (!SaveToIni(ini))
        return false;
    return Streamer::WriteTextBlock(stream, StrUtils::Trim(ini.GetText()));
}

bool TKVGreedProperties::LoadFromStream(Stream::TStream* stream)
{
    std::string text;
    if (!Streamer::ReadTextBlock(stream, text))
        return false;
    IniText::TIniText ini;
    ini.SetText(StrUtils::Trim(text));
    return LoadFromIni(ini);
}

void DrawCellText(Bitmap::TBitmap& cell, const std::string& text, int32_t margin, uint8_t alignment)
{
    Canvas::TCanvas& canvas = cell.Canvas();
    const int32_t y = (cell.Height() - canvas.TextHeight(text)) / 2;
    const int32_t w = canvas.TextWidth(text);
    int32_t x = 0;
    if (alignment == 0)
        x = margin;
    else if (alignment == 1)
        x = cell.Width() - w - margin;
    else if (alignment == 2)
        x = (cell.Width() - w) / 2;
    canvas.TextOut(x, y, text);
}

}  // namespace PKVGreed
