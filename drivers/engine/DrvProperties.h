#pragma once
// A device's settings as an ordered list of named text properties, with the kinds, ranges,
// choices, captions and hints a settings editor shows. Part of the driver framework
// (namespace DrvShared); a concrete driver derives its own list with more keys.
// Not thread-safe: a list belongs to its device.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/TArray.h"
#include "platform/text/StringList.h"

namespace DrvShared {

using StringList::TStringList;

enum TPropertyKind : uint8_t {
    pkText = 0,
    pkInteger = 1,
    pkBoolean = 2,
    pkChoice = 4,
    pkTagName = 5,
};

struct TDevicePropertyItem {
    std::string Name;
    std::string Value;
    uint8_t Kind = pkText;
};

struct TPropertyKey {
    const char* Name;
    uint8_t Kind;
};

// Ordered list of named text properties; owns its items. Keys are found by exact,
// case-sensitive comparison of the trimmed key with the item's name.
class TDevicePropertyList : public TArray::TBaseArray {
public:
    TDevicePropertyList() = default;
    ~TDevicePropertyList() override;
    void FreeItem(void* item) override;

    TDevicePropertyItem* Item(int32_t index) const { return static_cast<TDevicePropertyItem*>(GetItem(index)); }

    // The keys this list is made of, in list order, with their kinds.
    virtual std::vector<TPropertyKey> KeyTable() const;
    // Clears, then adds every key of KeyTable with its default value.
    void SetDefaults();
    // Exact key; unknown keys give an empty text.
    virtual std::string GetDefaultValue(const std::string& key) const;
    void Assign(const TDevicePropertyList& source);
    TDevicePropertyItem* Find(const std::string& key) const;
    std::string ReadString(const std::string& key, const std::string& def) const;
    int32_t ReadInteger(const std::string& key, int32_t def) const;
    bool ReadBool(const std::string& key, bool def) const;
    bool DeleteProperty(const std::string& key);
    // Empty trimmed key: false. Sets value and kind of the item, or appends one.
    bool SetProperty(const std::string& key, const std::string& value, uint8_t kind);

    // False for an absent key (choices cleared, 0..max int, kind 1); else the kind and the
    // range or the choices of the key.
    virtual bool GetEditInfo(const std::string& key, TStringList& choices, int32_t& minimum, int32_t& maximum,
                             uint8_t& kind) const;
    // The stored text for choice number index (empty when out of range).
    virtual std::string TextToValue(const std::string& key, const TStringList& choices, int32_t index) const;
    // The shown text of a stored value.
    virtual std::string ValueToText(const std::string& key, const std::string& stored) const;
    // Looked up by the upper-cased trimmed key; "???" and false for a key without one.
    virtual bool GetCaption(const std::string& key, std::string& text) const;
    virtual bool GetHint(const std::string& key, std::string& text) const;
};

}  // namespace DrvShared
