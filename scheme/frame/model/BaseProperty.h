#pragma once
// The base of the property sets that several element types keep: a set saves itself as
// ini text, and that text is stored in the element's scheme record as one DTAG text block.
// No operation raises: failures answer False.
#include <functional>

#include "platform/data/IniText.h"
#include "platform/data/Stream.h"

namespace BaseProperty {

// The ini that save fills, trimmed, as one DTAG text block; false when save or the stream
// fails.
bool SaveIniToStream(Stream::TStream* stream, const std::function<bool(IniText::TIniText&)>& save);
// A DTAG text block, trimmed, read as ini text and given to load; false when the stream
// fails, else what load answers.
bool LoadIniFromStream(Stream::TStream* stream, const std::function<bool(const IniText::TIniText&)>& load);

class TBasePropertyClass {
public:
    // A set's own constructor calls SetDefaults first: a base constructor cannot reach
    // the set's own defaults.
    TBasePropertyClass() = default;
    virtual ~TBasePropertyClass() = default;
    TBasePropertyClass(const TBasePropertyClass&) = delete;
    TBasePropertyClass& operator=(const TBasePropertyClass&) = delete;

    virtual void SetDefaults() = 0;
    virtual bool SaveToIni(IniText::TIniText& ini) const = 0;
    virtual bool LoadFromIni(const IniText::TIniText& ini) = 0;

    // SaveToIni into an empty ini, its trimmed text as a DTAG text block.
    virtual bool SaveToStream(Stream::TStream* stream) const;
    // A DTAG text block, trimmed, read as ini text and given to LoadFromIni.
    virtual bool LoadFromStream(Stream::TStream* stream);
    // The source's stream form, loaded over this set's defaults; nothing for no source.
    virtual void Assign(const TBasePropertyClass* source);
};

}  // namespace BaseProperty
