#pragma once
// The agent's extended configuration, kept in its XML file "Pelistor.edd": the access
// list (which client addresses may connect, with which rights) and the extended
// register blocks (registers above the register map, each made of one typed tag, of up
// to 16 tags as bits, or of none as a reserve).
//
// All use is in the GUI thread. Texts are UTF-8 here and code page 1251 in the file.
#include <cstdint>
#include <string>
#include <vector>

#include "agent/MBusVars.h"

namespace MBusExtend {

struct TAccessRightItem {
    std::string Ip;  // an address, or a mask whose non-numeric octets match anything
    bool Enabled = true;
    bool ReadOnly = true;
    bool FullAccess = false;
};

class TAccessRightsList {
public:
    // Reads the children of an access_list element's inner text; false on anything that
    // is not an access_right element. Entries are added in file order.
    bool LoadFromXML(const std::string& innerText);
    // The access_list element with its entries, lines ending CR LF.
    std::string SaveToXML() const;
    void Clear() { Items.clear(); }
    std::vector<TAccessRightItem> Items;
};

// One tag of an extended register.
struct TResolvedTag {
    std::string Name;  // "---" when not resolved
    int32_t Id = -1;
    int32_t MapIndex = -1;
    uint8_t DataType = MapRule::kUInt16;
    float Scale = 0;
    std::string Description = "---";
};

class TExtendReqisterItem {
public:
    int32_t Address = -1;
    std::string Name;
    std::string TagList;  // tag names separated by ";"
    bool ReadOnly = true;
    std::vector<TResolvedTag> Tags;

    // Looks every name of the tag list up in the register map (map may be nullptr: then
    // nothing resolves).
    void ResolveTags(const MBusVars::TAGENTVariableList* map);
    bool IsTyped() const { return Tags.size() == 1; }
    bool IsBits() const { return Tags.size() > 1; }
    // Number of register addresses it takes: 2 for a typed 32-bit register, else 1.
    int32_t Width() const;
};

// Register data type: the tag's for a typed register, else 0.
uint8_t ExtendRegisterType(const TExtendReqisterItem& item);
// Typed: the tag's scaled value (0 when unreadable or unresolved). Bits: bit j set when
// tag j's scaled value is not 0, for the first 16 tags.
int32_t ExtendRegisterValue(const TExtendReqisterItem& item, const MBusVars::TAGENTVariableList* map);

// A description file (in 1251) as UTF-8 text; false when it cannot be read.
bool ReadFileText(const std::string& path, std::string& text);

class TExtendModbusDataBlock {
public:
    std::string Name;
    int32_t StartAddress = -1;
    int32_t Size = 0;
    std::vector<TExtendReqisterItem> Registers;

    // A negative start drops every register (size 0); otherwise numbers them from the
    // start, 32-bit typed registers taking two addresses.
    void AssignAddresses();
};

class TExtendModbusDataList {
public:
    // Reads the modbus_data_block children of an extend_modbus_registers element's
    // inner text; the tags of each register are resolved in map.
    bool LoadFromXML(const std::string& innerText, const MBusVars::TAGENTVariableList* map);
    std::string SaveToXML() const;
    void Clear() { Blocks.clear(); }
    std::vector<TExtendModbusDataBlock> Blocks;
};

class TAdditionalDriverProc {
public:
    // The register map that tags resolve in and values are read from (may be nullptr).
    void SetVariableList(const MBusVars::TAGENTVariableList* map) { Map = map; }
    const MBusVars::TAGENTVariableList* VariableList() const { return Map; }

    // False for an empty path, a missing or unreadable file, or a text that does not
    // parse; what was read before the fault stays loaded.
    bool LoadFromFile(const std::string& path);
    // Creates the file anew (code page 1251); false when it cannot be written.
    bool SaveToFile(const std::string& path) const;
    // Adds what the text holds (callers that replace the configuration Clear first).
    bool LoadFromText(const std::string& text);
    std::string SaveToText() const;
    // Copies the other configuration through the text form (and its map).
    void Assign(const TAdditionalDriverProc& other);
    void Clear();

    // Whether a client at the address may connect, and its rights.
    bool GetRights(const std::string& clientAddress, bool& readOnly, bool& fullAccess) const;
    // Index of the first block holding [address, address + count), -1 when none.
    int32_t FindBlock(int32_t address, int32_t count) const;
    // Register bytes (big-endian words; a 32-bit register HIGH word first).
    bool ReadRegisters(int32_t address, int32_t count, std::string& bytes) const;
    // Adds the (map register, value) pairs of one register write; false when refused
    // (then no pair of this write is left in the buffer).
    bool WriteRegister(int32_t address, uint32_t value, MBusVars::TVarBufferClass& pairs) const;

    TAccessRightsList AccessList;
    TExtendModbusDataList DataList;

private:
    const MBusVars::TAGENTVariableList* Map = nullptr;
};

}  // namespace MBusExtend
