#include "agent/MBusVars.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/DTAApi.h"
#include "core/VLApi.h"
#include "platform/format/NumFmt.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"

namespace MBusVars {

namespace {

// A map entry from a descriptor; nullptr when the tag has no driver address.
TAGENTVariable* NewEntry(const CoreRecords::TVariableInfo& info)
{
    const std::string address = MapRule::GetDriverAddress(info);
    if (address.empty())
        return nullptr;
    auto* entry = new TAGENTVariable;
    entry->Name = FixedText::ReadZ(info.Name);
    MapRule::CopyNameKey(entry->NameKey, info);
    entry->Prefix = MapRule::GetRoutingPrefix(address);
    entry->Id = info.Id;
    entry->DataType = MapRule::GetTagDataType(info);
    entry->Scale = MapRule::GetTagScale(info);
    return entry;
}

}  // namespace

bool TAGENTVariableList::AddTag(const CoreRecords::TVariableInfo& info)
{
    TAGENTVariable* entry = NewEntry(info);
    if (!entry)
        return false;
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
    std::vector<std::unique_ptr<TAGENTVariable>> entries;
    entries.reserve(static_cast<size_t>(std::max<int32_t>(head->Count, 0)));
    // The records are packed (alignment 1), so they are read where they lie.
    const auto* infos =
        reinterpret_cast<const CoreRecords::TVariableInfo*>(bytes + sizeof(CoreRecords::TVariableListHead));
    for (int32_t i = 0; i < head->Count; ++i)
        if (TAGENTVariable* entry = NewEntry(infos[i]))
            entries.emplace_back(entry);
    VLFreeResource(&handle);
    // In the order of adding the tags one by one in directory order (the order both
    // stations agree on).
    AppendInInsertionOrder(entries);
    return AssignAddresses();
}

bool TAGENTVariableList::AssignAddresses()
{
    AddressIndex.Clear();
    NameIndex.clear();
    NameIndex.reserve(static_cast<size_t>(Count));
    Slots.clear();
    Slots.reserve(static_cast<size_t>(Count));
    SlotIds.clear();
    SlotIds.reserve(static_cast<size_t>(Count));
    PlainBefore.clear();
    PlainBefore.reserve(static_cast<size_t>(Count) + 1);
    // The names are upper-cased in their own code page, into one block sized up front so
    // the views into it stay valid.
    size_t total = 0;
    for (int32_t i = 0; i < Count; ++i)
        total += std::strlen(Entry(i)->NameKey);
    UpperNames.assign(total, '\0');
    char* upper = UpperNames.data();
    char toUpper[256];
    for (int b = 0; b < 256; ++b)
        toUpper[b] = static_cast<char>(Cp1251::UpperByte(static_cast<unsigned char>(b)));
    int32_t counter = 0;
    int32_t plainless = 0;
    for (int32_t i = 0; i < Count; ++i) {
        TAGENTVariable* entry = Entry(i);
        entry->Address = counter;
        AddressIndex.Add(counter, i);
        char* const at = upper;
        for (const char* c = entry->NameKey; *c; ++c)
            *upper++ = toUpper[static_cast<unsigned char>(*c)];
        NameIndex.emplace_back(std::string_view(at, static_cast<size_t>(upper - at)), i);
        const bool wide = MapRule::Is32Bit(entry->DataType);
        Slots.push_back({counter, entry->Scale, wide});
        SlotIds.push_back(entry->Id);
        PlainBefore.push_back(plainless);
        plainless += (wide || entry->Scale != 0) ? 1 : 0;
        counter += MapRule::RegisterWidth(entry->DataType);
    }
    PlainBefore.push_back(plainless);
    // Sorted by name; of equal names the first in map order answers.
    std::sort(NameIndex.begin(), NameIndex.end());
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
    if (scale == 0 && value >= -2147483648.0f && value < 2147483648.0f) {
        // Most values are whole numbers already: they are their own raw value.
        const int32_t whole = static_cast<int32_t>(value);
        if (static_cast<float>(whole) == value) {
            raw = whole;
            return true;
        }
    }
    const double scaled = scale != 0 ? double(scale) * double(value) : double(value);
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
        return false;
    // Halves to even, as NumFmt::Round, without its checks: the value is finite and in
    // range here, and this runs for every register of every read. The floor comes from
    // an integer conversion (exact in this range) rather than a library call.
    int64_t whole = static_cast<int64_t>(scaled);  // toward zero
    if (static_cast<double>(whole) > scaled)
        --whole;
    const double fraction = scaled - static_cast<double>(whole);  // exact for doubles
    if (fraction > 0.5 || (fraction == 0.5 && (whole & 1) != 0))
        ++whole;
    raw = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(whole)));
    return true;
}

namespace {

// A value that is a whole number within 32 bits: its own raw value when not scaled.
inline bool WholeValue(float value, int32_t& whole)
{
#if defined(__SSE2__)
    // The processor's conversion gives INT32_MIN for what is out of range (NaN too),
    // which converts back to the value only when the value is exactly that.
    whole = _mm_cvttss_si32(_mm_set_ss(value));
    return static_cast<float>(whole) == value;
#else
    if (!(value >= -2147483648.0f && value < 2147483648.0f))
        return false;
    whole = static_cast<int32_t>(value);
    return static_cast<float>(whole) == value;
#endif
}

// RawValue, with its common case in line: a whole value that is not scaled is its own
// raw value. This runs for every register of every read.
inline bool WholeOrRawValue(float value, float scale, int32_t& raw)
{
    int32_t whole = 0;
    if (scale == 0 && WholeValue(value, whole)) {
        raw = whole;
        return true;
    }
    return RawValue(value, scale, raw);
}

// The tag's scaled value through the data-access call.
bool ReadTag(int32_t id, float scale, int32_t& value)
{
    CoreRecords::TDtaVariableInfo data;
    if (DTAGetVariableInfoByID(id, &data) != 0)
        return false;
    return RawValue(data.Value, scale, value);
}

}  // namespace

bool TAGENTVariableList::ReadByIndex(int32_t index, int32_t& value) const
{
    const TAGENTVariable* entry = Entry(index);
    return entry && ReadTag(entry->Id, entry->Scale, value);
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

void TAGENTVariableList::ReadRegisters(int32_t start, int32_t count, uint16_t* values, bool* present) const
{
    ReadRegistersWith(start, count, present, [values](int32_t at, uint16_t value) { values[at] = value; });
}

bool TAGENTVariableList::ReadRegistersBE(int32_t start, int32_t count, char* out, bool* present) const
{
    return ReadRegistersWith(start, count, present, [out](int32_t at, uint16_t value) {
        out[2 * at] = static_cast<char>(value >> 8);
        out[2 * at + 1] = static_cast<char>(value & 0xFF);
    });
}

template <class TPut>
bool TAGENTVariableList::ReadRegistersWith(int32_t start, int32_t count, bool* present, TPut put) const
{
    bool all = true;
    constexpr int32_t kPiece = 128;  // tags read from the core in one call
    const int32_t slots = static_cast<int32_t>(Slots.size());
    const int32_t end = start + count;
    int32_t pos = 0;
    while (pos < count) {
        const int32_t address = start + pos;
        int32_t index = AddressIndex.Find(address);
        if (index < 0 || index >= slots || Slots[static_cast<size_t>(index)].Address != address) {
            // The high word of a 32-bit tag, or a register no tag covers.
            uint16_t value = 0;
            present[pos] = ReadRegister(address, value);
            all = all && present[pos];
            put(pos, value);
            ++pos;
            continue;
        }
        // Addresses are given in list order, so the slots from here on cover the registers
        // one after the other: the tags that start inside the request are the next ones in
        // the list, and their values come from the core in one call per piece.
        while (pos < count && index < slots) {
            const TRegisterSlot* const run = Slots.data() + index;
            const int32_t limit = std::min(kPiece, slots - index);
            // The slots' addresses rise: the tags that start before the request's end lead.
            const int32_t n = static_cast<int32_t>(
                std::partition_point(run, run + limit, [end](const TRegisterSlot& s) { return s.Address < end; }) -
                run);
            if (n == 0)
                break;
            float tagValues[kPiece];
            uint8_t found[kPiece];
            if (DTAGetVariableValues(SlotIds.data() + index, n, tagValues, found) != 0) {
                std::fill_n(tagValues, n, 0.0f);
                std::fill_n(found, n, uint8_t(0));
            }
            int32_t at = pos;
            if (PlainBefore[static_cast<size_t>(index + n)] == PlainBefore[static_cast<size_t>(index)]) {
                // Only unscaled 16-bit tags: one register each, mostly whole values.
                auto one = [&](int32_t k) {
                    int32_t raw = 0;
                    bool ok = found[k] && WholeValue(tagValues[k], raw);
                    if (!ok) {
                        raw = 0;
                        ok = found[k] && RawValue(tagValues[k], 0, raw);
                        all = all && ok;
                    }
                    put(at + k, static_cast<uint16_t>(static_cast<uint32_t>(raw) & 0xFFFF));
                    present[at + k] = ok;
                };
                int32_t k = 0;
#if defined(__SSE2__)
                // Four at a time while all four are known whole numbers within 32 bits
                // (see WholeValue); any other four go one by one.
                for (; k + 4 <= n; k += 4) {
                    const __m128 v = _mm_loadu_ps(tagValues + k);
                    const __m128i whole = _mm_cvttps_epi32(v);
                    uint32_t known = 0;
                    std::memcpy(&known, found + k, sizeof known);
                    if (known != 0x01010101u || _mm_movemask_ps(_mm_cmpeq_ps(_mm_cvtepi32_ps(whole), v)) != 0xF) {
                        for (int32_t j = k; j < k + 4; ++j)
                            one(j);
                        continue;
                    }
                    alignas(16) int32_t raw[4];
                    _mm_store_si128(reinterpret_cast<__m128i*>(raw), whole);
                    for (int32_t j = 0; j < 4; ++j) {
                        put(at + k + j, static_cast<uint16_t>(static_cast<uint32_t>(raw[j]) & 0xFFFF));
                        present[at + k + j] = true;
                    }
                }
#endif
                for (; k < n; ++k)
                    one(k);
                at += n;
            } else {
                for (int32_t k = 0; k < n; ++k) {
                    int32_t raw = 0;
                    const bool ok = found[k] && WholeOrRawValue(tagValues[k], run[k].Scale, raw);
                    all = all && ok;
                    put(at, static_cast<uint16_t>(static_cast<uint32_t>(raw) & 0xFFFF));
                    present[at] = ok;
                    ++at;
                    if (run[k].Wide && at < count) {
                        put(at, static_cast<uint16_t>(static_cast<uint32_t>(raw) >> 16));
                        present[at] = ok;
                        ++at;
                    }
                }
            }
            pos = at;
            index += n;
            if (n < limit)
                break;
        }
    }
    return all;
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
    const std::string trimmed = StrUtils::Trim(name);
    const std::string bytes = Cp1251::FromUtf8(trimmed);
    // A name the code page cannot hold names no tag.
    if (bytes.empty() || Cp1251::ToUtf8(bytes) != trimmed)
        return false;
    const std::string key = Cp1251::UpperBytes(bytes);
    auto found =
        std::lower_bound(NameIndex.begin(), NameIndex.end(), std::string_view(key),
                         [](const std::pair<std::string_view, int32_t>& p, std::string_view k) { return p.first < k; });
    if (found == NameIndex.end() || found->first != key)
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
