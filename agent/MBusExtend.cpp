/*
 * Holds the configurable part of the Modbus server: client access rights and blocks of extra
 * registers whose values come from tags. XML text is parsed into entries and blocks, each
 * register's tag names are resolved against the variable map, and only then are addresses
 * assigned, because a register's width depends on the type of its resolved tag. Reads and writes
 * find a block by address, then a register in it, and go through the stored map indexes. Writes
 * only queue pairs for the caller. The map must therefore be set before loading and stay the one
 * the indexes were taken from.
 */
#include "agent/MBusExtend.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <sstream>

#include "foundation/XMLData.h"
#include "kit/wire/ByteOrder.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"

namespace MBusExtend {

namespace {

constexpr const char* kEol = "\r\n";
// One bit per tag in a 16-bit register; tags past the sixteenth are neither read nor written.
constexpr size_t kMaxBitTags = 16;

std::string Flag(bool value)
{
    return value ? "1" : "0";
}

// Takes the elements of an inner text one by one; false when text is left that is not
// an element, or an element does not parse.
template <typename Each>
bool ForEachChild(const std::string& innerText, Each each)
{
    // CutNextElement shortens the text it is given, so the loop works on a copy. Elements handled
    // before a failure keep their effect: nothing is rolled back here.
    std::string rest = innerText;
    std::string element;
    for (;;) {
        XMLData::CutNextElement(rest, element);
        if (element.empty())
            return rest.empty();
        XMLData::TXMLDataItem item;
        if (!item.Parse(element) || !each(item))
            return false;
    }
}

bool IsElement(const XMLData::TXMLDataItem& item, const char* name)
{
    return StrUtils::SameText(item.Name, name);
}

// One octet of an address or mask: its number, or -1 (a wildcard) for a part that is
// absent or not a decimal number.
int32_t Octet(const std::string& part)
{
    const std::string t = StrUtils::Trim(part);
    // At most 9 digits are let through, so stoi cannot overflow an int32_t; a longer number counts
    // as a wildcard like other unreadable parts.
    if (t.empty() || t.size() > 9 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return std::stoi(t);
}

// Parts 1 to 3 are the first three texts between the dots; part 4 is the text after
// the last dot (the whole text when there is none).
std::array<int32_t, 4> SplitOctets(const std::string& text)
{
    // The two rules overlap when there are fewer than four parts: "10.5" gives 10, 5, -1, 5, while
    // "10.*" gives 10, -1, -1, -1. The loop stores at least one part, even for empty text.
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t dot = text.find('.', from);
        parts.push_back(text.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
        if (dot == std::string::npos)
            break;
        from = dot + 1;
    }
    std::array<int32_t, 4> octets{};
    for (size_t i = 0; i < 3; ++i)
        octets[i] = i < parts.size() ? Octet(parts[i]) : -1;
    const size_t last = text.rfind('.');
    octets[3] = Octet(last == std::string::npos ? text : text.substr(last + 1));
    return octets;
}

}  // namespace

// ---- access list

bool TAccessRightsList::LoadFromXML(const std::string& innerText)
{
    // Entries are added to those already held, so a caller that wants to replace the list clears
    // it first. Any element other than access_right fails the load.
    return ForEachChild(innerText, [this](const XMLData::TXMLDataItem& item) {
        if (!IsElement(item, "access_right"))
            return false;
        TAccessRightItem entry;
        entry.Ip = item.GetAttr("ip", "");
        entry.Enabled = item.GetAttrBool("enabled", true);
        // An entry that leaves out the rights attributes gets the narrowest rights: read-only and
        // no full access.
        entry.ReadOnly = item.GetAttrBool("readonly", true);
        entry.FullAccess = item.GetAttrBool("fullaccess", false);
        Items.push_back(entry);
        return true;
    });
}

std::string TAccessRightsList::SaveToXML() const
{
    std::string text = std::string("   <access_list>") + kEol;
    for (const TAccessRightItem& entry : Items)
        text += "      <access_right ip=\"" + entry.Ip + "\" readonly=\"" + Flag(entry.ReadOnly) + "\" fullaccess=\"" +
                Flag(entry.FullAccess) + "\" enabled=\"" + Flag(entry.Enabled) + "\" />" + kEol;
    text += std::string("   </access_list>") + kEol;
    return text;
}

// ---- registers

void TExtendReqisterItem::ResolveTags(const MBusVars::TAGENTVariableList* map)
{
    // Rebuilds the resolved tags from TagList, so it can be repeated after the map changes;
    // addresses need assigning again afterwards, since widths may differ.
    Tags.clear();
    std::string rest = StrUtils::Trim(TagList);
    size_t from = 0;
    while (from <= rest.size()) {
        const size_t semicolon = rest.find(';', from);
        const std::string name =
            StrUtils::Trim(rest.substr(from, semicolon == std::string::npos ? std::string::npos : semicolon - from));
        // Without a further semicolon, from moves past the end and stops the loop. The test uses
        // <= so that an empty tail after a last semicolon is still handled, and then skipped as an
        // empty name.
        from = semicolon == std::string::npos ? rest.size() + 1 : semicolon + 1;
        if (name.empty())
            continue;
        TResolvedTag tag;
        MBusVars::TAGENTVariable entry;
        int32_t index = -1;
        if (map && map->FindByName(name, entry, index)) {
            tag.Name = entry.Name;
            tag.Id = entry.Id;
            tag.MapIndex = index;
            tag.DataType = entry.DataType;
            tag.Scale = entry.Scale;
            CoreRecords::TVariableInfo info;
            if (MBusVars::TAGENTVariableList::GetTagInfo(entry.Id, info))
                tag.Description = FixedText::ReadZ(info.Description);
        } else {
            // An unknown name keeps its place in the list, because a tag's position is its bit
            // number. Empty names take no place: in "a;;b" the tag b is bit 1.
            tag.Name = "---";
        }
        Tags.push_back(tag);
    }
}

int32_t TExtendReqisterItem::Width() const
{
    return MapRule::RegisterWidth(ExtendRegisterType(*this));
}

// A register that is not typed packs tag states into bits and counts as one unsigned 16-bit word.
// Tags[0] is read without a size check, so IsTyped must imply at least one tag.
uint8_t ExtendRegisterType(const TExtendReqisterItem& item)
{
    return item.IsTyped() ? item.Tags[0].DataType : MapRule::kUInt16;
}

namespace {

// Gives 0 for a tag that was not resolved, without a map or when the map cannot read the index, so
// one bad tag does not fail the whole read.
int32_t TagValue(const TResolvedTag& tag, const MBusVars::TAGENTVariableList* map)
{
    int32_t value = 0;
    if (tag.MapIndex < 0 || !map || !map->ReadByIndex(tag.MapIndex, value))
        return 0;
    return value;
}

}  // namespace

int32_t ExtendRegisterValue(const TExtendReqisterItem& item, const MBusVars::TAGENTVariableList* map)
{
    if (item.IsTyped())
        return TagValue(item.Tags[0], map);
    // Any non-zero tag sets its bit: values 7, 0, 1 give binary 101, that is 5.
    int32_t word = 0;
    const size_t count = std::min(item.Tags.size(), kMaxBitTags);
    for (size_t j = 0; j < count; ++j)
        if (TagValue(item.Tags[j], map) != 0)
            word |= 1 << j;
    return word;
}

// ---- blocks

void TExtendModbusDataBlock::AssignAddresses()
{
    // A negative start means the block has no place in the address space; with its registers
    // dropped and size 0 it cannot match a request.
    if (StartAddress < 0) {
        Registers.clear();
        Size = 0;
        return;
    }
    // Registers follow each other without gaps. With start 1000 and widths 1, 2, 1 they get 1000,
    // 1001 and 1003, and Size is 4.
    int32_t address = StartAddress;
    for (TExtendReqisterItem& item : Registers) {
        item.Address = address;
        address += item.Width();
    }
    Size = address - StartAddress;
}

bool TExtendModbusDataList::LoadFromXML(const std::string& innerText, const MBusVars::TAGENTVariableList* map)
{
    return ForEachChild(innerText, [this, map](const XMLData::TXMLDataItem& item) {
        if (!IsElement(item, "modbus_data_block"))
            return false;
        TExtendModbusDataBlock block;
        // A missing start address becomes -1, which makes AssignAddresses empty the block.
        block.StartAddress = item.GetAttrInt("start_address", -1);
        block.Name = item.GetAttr("name", "");
        const bool read = ForEachChild(item.InnerText, [&block, map](const XMLData::TXMLDataItem& child) {
            if (!IsElement(child, "register"))
                return false;
            TExtendReqisterItem reg;
            reg.Name = StrUtils::Trim(child.GetAttr("name", ""));
            reg.ReadOnly = child.GetAttrBool("readonly", true);
            reg.TagList = StrUtils::Trim(child.GetAttr("tag_list", ""));
            reg.ResolveTags(map);
            block.Registers.push_back(std::move(reg));
            return true;
        });
        if (!read)
            return false;
        // Must come after the last register is resolved, as the widths are taken from the tags'
        // types. The block is stored only when all its registers parsed.
        block.AssignAddresses();
        Blocks.push_back(std::move(block));
        return true;
    });
}

std::string TExtendModbusDataList::SaveToXML() const
{
    // Writes only the configured fields. Register addresses and resolved tags are left out because
    // loading derives them again.
    std::string text = std::string("   <extend_modbus_registers>") + kEol;
    for (size_t b = 0; b < Blocks.size(); ++b) {
        const TExtendModbusDataBlock& block = Blocks[b];
        if (b > 0)
            text += kEol;
        text += "   <modbus_data_block start_address=\"" + std::to_string(block.StartAddress) + "\" name=\"" +
                block.Name + "\" >" + kEol;
        for (const TExtendReqisterItem& reg : block.Registers)
            text += "      <register name=\"" + reg.Name + "\" readonly=\"" + Flag(reg.ReadOnly) + "\" tag_list=\"" +
                    reg.TagList + "\" />" + kEol;
        text += std::string("   </modbus_data_block>") + kEol;
    }
    text += std::string("   </extend_modbus_registers>") + kEol;
    return text;
}

// ---- the configuration

bool ReadFileText(const std::string& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    // An empty file is not an error: copying no bytes marks the string stream as failed, not the
    // file as bad, so the result is empty text.
    if (file.bad())
        return false;
    text = Cp1251::ToUtf8(bytes.str());
    return true;
}

bool TAdditionalDriverProc::LoadFromFile(const std::string& path)
{
    if (StrUtils::Trim(path).empty())
        return false;
    std::string text;
    return ReadFileText(path, text) && LoadFromText(text);
}

bool TAdditionalDriverProc::SaveToFile(const std::string& path) const
{
    if (path.empty())
        return false;
    const std::string bytes = Cp1251::FromUtf8(SaveToText());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so the check after it also catches a write that fails
    // only at that point.
    file.close();
    return !file.fail();
}

// Adds to what is already held and may leave part of it loaded when it returns false.
bool TAdditionalDriverProc::LoadFromText(const std::string& text)
{
    std::string rest = text;
    std::string element;
    XMLData::CutNextElement(rest, element);
    XMLData::TXMLDataItem root;
    if (element.empty() || !root.Parse(element) || !IsElement(root, "extend_proc_params"))
        return false;
    const bool read = ForEachChild(root.InnerText, [this](const XMLData::TXMLDataItem& item) {
        if (IsElement(item, "access_list"))
            return AccessList.LoadFromXML(item.InnerText);
        if (IsElement(item, "extend_modbus_registers"))
            return DataList.LoadFromXML(item.InnerText, Map);
        // Unknown sections under the root are skipped, whereas an unknown element inside either
        // known section fails the load.
        return true;
    });
    // Text left after the root element makes the load fail, even though the sections have been
    // read by then.
    return read && rest.empty();
}

std::string TAdditionalDriverProc::SaveToText() const
{
    return std::string("<extend_proc_params>") + kEol + AccessList.SaveToXML() + kEol + DataList.SaveToXML() +
           "</extend_proc_params>";
}

void TAdditionalDriverProc::Assign(const TAdditionalDriverProc& other)
{
    // Clearing would wipe the source if an object were assigned to itself.
    if (&other == this)
        return;
    Clear();
    // Set before loading, since the tags are resolved against this map while the text is read. The
    // copy goes through the saved text, so a new configuration field has to be both saved and
    // loaded or it is lost here.
    Map = other.Map;
    LoadFromText(other.SaveToText());
}

void TAdditionalDriverProc::Clear()
{
    AccessList.Clear();
    DataList.Clear();
}

bool TAdditionalDriverProc::GetRights(const std::string& clientAddress, bool& readOnly, bool& fullAccess) const
{
    // An empty list means no restrictions. A list holding only disabled entries is not empty and
    // refuses every client.
    if (AccessList.Items.empty()) {
        readOnly = false;
        fullAccess = true;
        return true;
    }
    // The narrowest rights are set first, so a caller is left with them whenever false is
    // returned.
    readOnly = true;
    fullAccess = false;
    const std::string client = StrUtils::Trim(clientAddress);
    if (client.empty())
        return false;
    const std::array<int32_t, 4> clientOctets = SplitOctets(client);
    // The first enabled entry that matches decides, so the order matters: a narrow entry must
    // stand before a broad one that also covers the client.
    for (const TAccessRightItem& entry : AccessList.Items) {
        if (!entry.Enabled)
            continue;
        bool allowed = StrUtils::SameText(entry.Ip, client);
        if (!allowed) {
            const std::array<int32_t, 4> mask = SplitOctets(entry.Ip);
            allowed = true;
            for (size_t i = 0; i < 4 && allowed; ++i)
                allowed = mask[i] == clientOctets[i] || mask[i] < 0 || clientOctets[i] < 0;
        }
        if (allowed) {
            readOnly = entry.ReadOnly;
            fullAccess = entry.FullAccess;
            return true;
        }
    }
    return false;
}

int32_t TAdditionalDriverProc::FindBlock(int32_t address, int32_t count) const
{
    for (size_t b = 0; b < DataList.Blocks.size(); ++b) {
        const TExtendModbusDataBlock& block = DataList.Blocks[b];
        // The whole range must lie in one block, and the first such block wins. For start 100 and
        // size 10, address 108 with count 2 fits (110 >= 110), but count 3 does not. The 64-bit
        // sums cannot overflow.
        if (block.StartAddress <= address && int64_t(block.StartAddress) + block.Size >= int64_t(address) + count)
            return static_cast<int32_t>(b);
    }
    return -1;
}

bool TAdditionalDriverProc::ReadRegisters(int32_t address, int32_t count, std::string& bytes) const
{
    bytes.clear();
    const int32_t found = FindBlock(address, count);
    if (found < 0)
        return false;
    const TExtendModbusDataBlock& block = DataList.Blocks[size_t(found)];
    size_t i = 0;
    int32_t at = block.StartAddress;
    // Walks the widths up to the requested address. With widths 1, 2, 1 from 1000, a read at 1002
    // steps from 1001 to 1003 and is refused, because it would start inside a two-word value.
    while (i < block.Registers.size() && at < address)
        at += block.Registers[i++].Width();
    if (at != address || i >= block.Registers.size())
        return false;
    for (int32_t left = count; left > 0; ++i) {
        if (i >= block.Registers.size())
            return false;
        const TExtendReqisterItem& reg = block.Registers[i];
        const int32_t width = reg.Width();
        // A read may not end in the middle of a two-word value either. Bytes may already hold
        // earlier registers at this point, so they count only when true is returned.
        if (width > left)
            return false;
        // Made unsigned so that the shift yields the plain upper word. The high word goes first:
        // -2 is sent as FFFF, then FFFE.
        const auto value = static_cast<uint32_t>(ExtendRegisterValue(reg, Map));
        if (width == 2)
            ByteOrder::AppendWordBE(bytes, static_cast<uint16_t>(value >> 16));
        ByteOrder::AppendWordBE(bytes, static_cast<uint16_t>(value & 0xFFFF));
        left -= width;
    }
    return true;
}

bool TAdditionalDriverProc::WriteRegister(int32_t address, uint32_t value, MBusVars::TVarBufferClass& pairs) const
{
    const int32_t found = FindBlock(address, 1);
    if (found < 0)
        return false;
    const TExtendModbusDataBlock& block = DataList.Blocks[size_t(found)];
    // Only a register's first address can be written; the second word of a wide one finds no match
    // and is refused.
    auto reg = std::find_if(block.Registers.begin(), block.Registers.end(),
                            [address](const TExtendReqisterItem& r) { return r.Address == address; });
    if (reg == block.Registers.end() || reg->ReadOnly)
        return false;
    // A writable register without tags accepts the write and queues nothing.
    if (reg->Tags.empty())
        return true;
    // Remembers how many pairs the caller already had, so that a refusal removes only those added
    // here and a bit register is written completely or not at all.
    const size_t mark = pairs.Pairs.size();
    auto refuse = [&pairs, mark]() {
        pairs.Pairs.resize(mark);
        return false;
    };
    MBusVars::TAGENTVariable entry;
    if (reg->IsTyped()) {
        if (reg->Tags[0].MapIndex < 0 || !Map || !Map->CopyByIndex(reg->Tags[0].MapIndex, entry))
            return refuse();
        double converted = 0;
        switch (entry.DataType) {
        case MapRule::kSInt16:
            // The sign is restored from the lower 16 bits: FFF6 becomes -10, and a scale of 10
            // then makes it -1. A scale of 0 means the value is taken unscaled.
            converted = static_cast<int16_t>(value & 0xFFFF);
            break;
        case MapRule::kSInt32:
            converted = static_cast<int32_t>(value);
            break;
        default:
            converted = value;
            break;
        }
        if (entry.Scale != 0)
            converted /= entry.Scale;
        pairs.Add(entry.Address, static_cast<float>(converted));
        return true;
    }
    const uint32_t word = value & 0xFFFF;
    const size_t count = std::min(reg->Tags.size(), kMaxBitTags);
    // Each tag gets its own bit as 0 or 1: writing 5 to three tags queues 1, 0, 1. Unlike in a
    // read, one unresolved tag refuses the whole write.
    for (size_t j = 0; j < count; ++j) {
        if (reg->Tags[j].MapIndex < 0 || !Map || !Map->CopyByIndex(reg->Tags[j].MapIndex, entry))
            return refuse();
        pairs.Add(entry.Address, static_cast<float>((word >> j) & 1));
    }
    return true;
}

}  // namespace MBusExtend
