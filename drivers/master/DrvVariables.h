#pragma once
// The bound tag list: the project's tags that belong to the driver's devices, found by the
// routing prefix of their address text. One record per tag with its physical address,
// kept in the order of the physical-address text, with an index by tag id. It sizes the
// tag section of the memory block, resolves the tag ids of write commands and yields the
// prefix list the driver reports.
#include <cstdint>
#include <string>

#include "core/CoreRecords.h"
#include "drivers/engine/DrvDevice.h"
#include "drivers/engine/DrvErrors.h"
#include "foundation/TArray.h"

namespace DrvVariables {

using CoreRecords::TVariableInfo;

struct TDrvVariable {
    int32_t Id = 0;
    std::string Prefix;  // upper case
    int32_t DeviceAddress = -1;
    int32_t TagAddress = -1;
    std::string StrAddress;
    std::string Name;
    std::string Key;  // physical-address text: prefix, device, tag and string address joined by ":"
};

std::string MakeKey(const std::string& prefix, int32_t deviceAddress, int32_t tagAddress,
                    const std::string& strAddress);

struct TIdIndexEntry {
    int32_t Id;
    int32_t Position;
};

// Tag id -> position in the bound tag list; a second entry for an id is dropped.
class TIdIndexList : public TArray::TSortedArray {
public:
    TIdIndexList() = default;
    ~TIdIndexList() override;
    void FreeItem(void* item) override;
    int32_t Compare(const void* key1, const void* key2) const override;
    const void* KeyOf(void* item) const override;
    TIdIndexEntry* Entry(int32_t index) const { return static_cast<TIdIndexEntry*>(GetItem(index)); }
};

class TDRVVariableList : public TArray::TSortedArray {
public:
    TDRVVariableList() = default;
    ~TDRVVariableList() override;
    void FreeItem(void* item) override;
    int32_t Compare(const void* key1, const void* key2) const override;
    const void* KeyOf(void* item) const override;

    TDrvVariable* Item(int32_t index) const { return static_cast<TDrvVariable*>(GetItem(index)); }
    // Binds every tag of the routing domain named exactly like the upper-cased prefix.
    // Duplicate physical addresses (-2) and unreadable address texts (-25) are logged per
    // tag. False for an empty prefix, an unknown domain or a descriptor that cannot be read.
    bool BindPrefix(const std::string& prefix);
    // A tag of a single-device driver, addressed by its id.
    bool AddUnrouted(const TVariableInfo& info);
    TDrvVariable* FindById(int32_t id) const;
    void RebuildIndex();
    // Empties the list and its index.
    void Empty();

    // Where binding reports; may be nullptr.
    DrvShared::TDriverErrorClass* Log = nullptr;

private:
    TIdIndexList FIndex;
};

// The Modbus driver's binding: each device's routing prefix once, in device order.
// prefixes gets "A::B:" for the prefixes A and B. False when a prefix could not be bound;
// a device without a prefix is logged (-3) but does not make the answer false.
bool BindTagsByPrefix(TDRVVariableList& list, const DrvShared::TDeviceList& devices, std::string& prefixes);
// Single-device drivers: every tag whose address text has a prefix.
bool BindAllTags(TDRVVariableList& list, std::string& prefixes);

}  // namespace DrvVariables
