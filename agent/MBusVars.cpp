#include "agent/MBusVars.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "core/DTAApi.h"
#include "core/VLApi.h"
#include "platform/format/NumFmt.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"

namespace MBusVars {

void TModbusAddressIndex::Clear()
{
    Pairs.clear();
}

void TModbusAddressIndex::Add(int32_t address, int32_t index)
{
    // Addresses are assigned in rising order, so this is nearly always an append.
    auto at = std::upper_bound(Pairs.begin(), Pairs.end(), address,
                               [](int32_t a, const std::pair<int32_t, int32_t>& p) { return a < p.first; });
    if (at != Pairs.begin() && std::prev(at)->first == address)
        return;
    Pairs.insert(at, {address, index});
}

int32_t TModbusAddressIndex::Find(int32_t address) const
{
    auto at = std::lower_bound(Pairs.begin(), Pairs.end(), address,
                               [](const std::pair<int32_t, int32_t>& p, int32_t a) { return p.first < a; });
    return (at != Pairs.end() && at->first == address) ? at->second : -1;
}

int32_t TModbusAddressIndex::LastAddress() const
{
    return Pairs.empty() ? -1 : Pairs.back().first;
}

TAGENTVariableList::TAGENTVariableList() : MapRule::TNameOrderedList(1000) {}

TAGENTVariableList::~TAGENTVariableList()
{
    FreeAll();
}

const void* TAGENTVariableList::KeyOf(void* item) const
{
    return static_cast<const TAGENTVariable*>(item)->NameKey;
}

void TAGENTVariableList::FreeItem(void* item)
{
    delete static_cast<TAGENTVariable*>(item);
}

TAGENTVariable* TAGENTVariableList::Entry(int32_t index) const
{
    return static_cast<TAGENTVariable*>(GetItem(index));
}

bool TAGENTVariableList::AddTag(const CoreRecords::TVariableInfo& info)
{
    const std::string address = MapRule::GetDriverAddress(info);
    if (address.empty())
        return false;
    auto* entry = new TAGENTVariable;
    entry->Name = FixedText::ReadZ(info.Name);
    // The sort key is the descriptor's own 1251 bytes, as the other station sees them.
    const void* end = std::memchr(info.Name, 0, sizeof info.Name);
    const size_t length = end ? static_cast<const char*>(end) - info.Name : sizeof info.Name;
    std::memcpy(entry->NameKey, info.Name, std::min(length, MapRule::kMaxNameLength));
    entry->Prefix = MapRule::GetRoutingPrefix(address);
    entry->Id = info.Id;
    entry->DataType = MapRule::GetTagDataType(info);
    entry->Scale = MapRule::GetTagScale(info);
    const int32_t before = Count;
    Add(entry);
    if (Count == before) {
        delete entry;
        return false;
    }
    return true;
}

bool TAGENTVariableList::LoadFromProject()
{
    FreeAll();
    AddressIndex.Clear();
    NameIndex.clear();
    void* handle = nullptr;
    if (VLGetVariablesListByType(0, nullptr, nullptr, &handle) != 0 || handle == nullptr)
        return false;
    const auto* head = static_cast<const CoreRecords::TVariableListHead*>(handle);
    const auto* bytes = static_cast<const unsigned char*>(handle);
    // One growth step for the whole list: the collection grows linearly otherwise.
    SetDelta(std::max<int32_t>(head->Count + 1, 100));
    for (int32_t i = 0; i < head->Count; ++i) {
        CoreRecords::TVariableInfo info;
        std::memcpy(&info, bytes + sizeof(CoreRecords::TVariableListHead) + size_t(i) * sizeof info, sizeof info);
        AddTag(info);
    }
    VLFreeResource(&handle);
    return AssignAddresses();
}

bool TAGENTVariableList::AssignAddresses()
{
    AddressIndex.Clear();
    NameIndex.clear();
    int32_t counter = 0;
    for (int32_t i = 0; i < Count; ++i) {
        TAGENTVariable* entry = Entry(i);
        entry->Address = counter;
        AddressIndex.Add(counter, i);
        NameIndex.emplace(StrUtils::AnsiUpperCase(entry->Name), i);
        counter += MapRule::RegisterWidth(entry->DataType);
    }
    return true;
}

int32_t TAGENTVariableList::IndexOfAddress(int32_t address) const
{
    return AddressIndex.Find(address);
}

const TAGENTVariable* TAGENTVariableList::FindByAddress(int32_t address) const
{
    const int32_t index = AddressIndex.Find(address);
    return index >= 0 ? Entry(index) : nullptr;
}

bool RawValue(float value, float scale, int32_t& raw)
{
    const double scaled = scale != 0 ? double(scale) * double(value) : double(value);
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
        return false;
    raw = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(NumFmt::Round(scaled))));
    return true;
}

bool TAGENTVariableList::ReadByIndex(int32_t index, int32_t& value) const
{
    const TAGENTVariable* entry = Entry(index);
    if (!entry)
        return false;
    CoreRecords::TDtaVariableInfo data;
    if (DTAGetVariableInfoByID(entry->Id, &data) != 0)
        return false;
    return RawValue(data.Value, entry->Scale, value);
}

bool TAGENTVariableList::ReadRegister(int32_t address, uint16_t& value) const
{
    int32_t raw = 0;
    int32_t index = AddressIndex.Find(address);
    if (index >= 0) {
        if (!ReadByIndex(index, raw))
            return false;
        value = static_cast<uint16_t>(static_cast<uint32_t>(raw) & 0xFFFF);
        return true;
    }
    index = AddressIndex.Find(address - 1);
    if (index >= 0 && MapRule::Is32Bit(Entry(index)->DataType)) {
        if (!ReadByIndex(index, raw))
            return false;
        value = static_cast<uint16_t>(static_cast<uint32_t>(raw) >> 16);
        return true;
    }
    return false;
}

bool TAGENTVariableList::CopyByIndex(int32_t index, TAGENTVariable& entry) const
{
    const TAGENTVariable* found = Entry(index);
    if (!found)
        return false;
    entry = *found;
    return true;
}

bool TAGENTVariableList::FindByName(const std::string& name, TAGENTVariable& entry, int32_t& index) const
{
    index = -1;
    const std::string key = StrUtils::AnsiUpperCase(StrUtils::Trim(name));
    if (key.empty())
        return false;
    auto found = NameIndex.find(key);
    if (found == NameIndex.end())
        return false;
    index = found->second;
    entry = *Entry(index);
    return true;
}

bool TAGENTVariableList::GetTagInfo(int32_t tagId, CoreRecords::TVariableInfo& info)
{
    int32_t reserved = 0;
    return VLGetVariableInfoById(tagId, &reserved, &info) == 0;
}

std::string TAGENTVariableList::AddressMapText() const
{
    std::string text = "MODBUS Address Map\r\nAddress\tId\tName\tDescription\tDevider\tType\tUnits\r\n";
    for (int32_t i = 0; i < Count; ++i) {
        const TAGENTVariable* entry = Entry(i);
        char address[64];
        std::snprintf(address, sizeof address, "%04d (%s)", entry->Address,
                      NumFmt::IntToHex(entry->Address, 4).c_str());
        std::string id = "??????";
        std::string description;
        std::string units;
        CoreRecords::TVariableInfo info;
        if (GetTagInfo(entry->Id, info)) {
            const uint32_t raw = static_cast<uint32_t>(info.Id);
            id = std::to_string(raw >> 16) + "/" + std::to_string(raw & 0xFFFF);
            description = FixedText::ReadZ(info.Description);
            units = FixedText::ReadZ(info.Units);
            if (units.empty())
                units = "-----";
        }
        const std::string scale =
            entry->Scale == 0 ? "-----" : NumFmt::FloatToStrF(entry->Scale, NumFmt::TFloatFormat::General, 8, 0);
        text += std::string(address) + "\t" + id + "\t" + entry->Name + "\t" + description + "\t" + scale + "\t" +
                MapRule::GetTagDataTypeText(entry->DataType) + "\t" + units + "\r\n";
    }
    return text;
}

bool TAGENTVariableList::ExportAddressMap(const std::string& fileName) const
{
    try {
        const std::string bytes = Cp1251::FromUtf8(AddressMapText());
        std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
        if (!file)
            return false;
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        file.close();
        return !file.fail();
    } catch (...) {
        return false;
    }
}

int32_t TAGENTVariableList::GetLastAddress() const
{
    return AddressIndex.LastAddress();
}

void AddVarBufferValue(TVarBufferClass& buffer, int32_t address, float value)
{
    buffer.Add(address, value);
}

}  // namespace MBusVars
