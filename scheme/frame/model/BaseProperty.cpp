/*
 * Carries a property set to and from a stream as ini text in one text block, turning exceptions
 * derived from std::exception into a false result. The two free functions do the stream work and
 * take the ini step as a callback; the class methods pass their virtual SaveToIni and LoadFromIni
 * to them. Assign copies by running both in turn through memory.
 */
#include "scheme/frame/model/BaseProperty.h"

#include "platform/text/StrUtils.h"
#include "scheme/frame/model/Streamer.h"

namespace BaseProperty {

bool SaveIniToStream(Stream::TStream* stream, const std::function<bool(IniText::TIniText&)>& save)
{
    if (!stream)
        return false;
    try {
        IniText::TIniText ini;
        // The ini is filled before anything is written, so a refused save leaves the stream
        // untouched.
        if (!save(ini))
            return false;
        return Streamer::WriteTextBlock(stream, StrUtils::Trim(ini.GetText()));
    } catch (const std::exception&) {
        return false;
    }
}

bool LoadIniFromStream(Stream::TStream* stream, const std::function<bool(const IniText::TIniText&)>& load)
{
    if (!stream)
        return false;
    try {
        std::string text;
        if (!Streamer::ReadTextBlock(stream, text))
            return false;
        IniText::TIniText ini;
        ini.SetText(StrUtils::Trim(text));
        return load(ini);
    } catch (const std::exception&) {
        return false;
    }
}

bool TBasePropertyClass::SaveToStream(Stream::TStream* stream) const
{
    return SaveIniToStream(stream, [this](IniText::TIniText& ini) { return SaveToIni(ini); });
}

bool TBasePropertyClass::LoadFromStream(Stream::TStream* stream)
{
    return LoadIniFromStream(stream, [this](const IniText::TIniText& ini) { return LoadFromIni(ini); });
}

void TBasePropertyClass::Assign(const TBasePropertyClass* source)
{
    if (!source)
        return;
    try {
        Stream::TMemoryStream m;
        source->SaveToStream(&m);
        // The source is already in the memory stream, so resetting here does no harm even when a
        // set is assigned to itself.
        SetDefaults();
        m.SetPosition(0);
        LoadFromStream(&m);
    } catch (const std::exception&) {
    }
}

}  // namespace BaseProperty
