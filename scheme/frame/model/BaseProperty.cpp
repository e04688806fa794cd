#include "scheme/frame/model/BaseProperty.h"

#include "platform/text/StrUtils.h"
#include "scheme/frame/model/Streamer.h"

namespace BaseProperty {

bool TBasePropertyClass::SaveToStream(Stream::TStream* stream) const
{
    if (!stream)
        return false;
    try {
        IniText::TIniText ini;
        if (!SaveToIni(ini))
            return false;
        return Streamer::WriteTextBlock(stream, StrUtils::Trim(ini.GetText()));
    } catch (const std::exception&) {
        return false;
    }
}

bool TBasePropertyClass::LoadFromStream(Stream::TStream* stream)
{
    if (!stream)
        return false;
    try {
        std::string text;
        if (!Streamer::ReadTextBlock(stream, text))
            return false;
        IniText::TIniText ini;
        ini.SetText(StrUtils::Trim(text));
        return LoadFromIni(ini);
    } catch (const std::exception&) {
        return false;
    }
}

void TBasePropertyClass::Assign(const TBasePropertyClass* source)
{
    if (!source)
        return;
    try {
        Stream::TMemoryStream m;
        source->SaveToStream(&m);
        SetDefaults();
        m.SetPosition(0);
        LoadFromStream(&m);
    } catch (const std::exception&) {
    }
}

}  // namespace BaseProperty
