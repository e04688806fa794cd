#pragma once
// The tag value index: decoded device values to the tag records of the memory block, and
// the flush that writes one poll's values through it. Part of the driver framework
// (namespace DrvShared); the device server uses it, the driver module leaves it unused.
// Built once before the polling threads start; SetValue is called from them.
#include <cstdint>
#include <string>

#include "drivers/engine/DrvValues.h"
#include "drivers/engine/Intercom.h"
#include "foundation/TArray.h"
#include "kit/wire/CommandRule.h"

namespace DrvShared {

// "PREFIX: DEVICE=d; ADDRESS=a", "PREFIX: ROUTING=text" or "PREFIX: text": the form the
// host reads too, to find the command of a tag (kit/wire/CommandRule).
using CommandRule::ParseTagAddress;
using CommandRule::TTagAddress;

struct TIndexEntry {
    int32_t TagId = 0;
    std::string Prefix;
    int32_t DeviceAddress = -1;
    int32_t TagAddress = -1;
    std::string StrAddress;
    int32_t RecordNumber = 0;
    bool Signed = false;
    bool Inverted = false;
    std::string Key;
};

class TVariableIndex : public TArray::TSortedArray {
public:
    TVariableIndex() = default;
    ~TVariableIndex() override;
    void FreeItem(void* item) override;
    int32_t Compare(const void* key1, const void* key2) const override;
    const void* KeyOf(void* item) const override;

    TIndexEntry* Entry(int32_t index) const { return static_cast<TIndexEntry*>(GetItem(index)); }
    static std::string MakeKey(const std::string& prefix, int32_t deviceAddress, int32_t tagAddress,
                               const std::string& strAddress);

    // One entry per tag record of the block whose address text parses.
    bool Build(Intercom::TIntercomInterface& block);
    // Writes a decoded value into its tag record (divided, inverted as the tag asks);
    // values of addresses without a tag are accepted and ignored.
    bool SetValue(const std::string& prefix, int32_t deviceAddress, float value, const std::string& strAddress,
                  int32_t tagAddress, bool hostUnits = false);

private:
    Intercom::TIntercomInterface* FBlock = nullptr;
};

void SetVariableIndex(TVariableIndex* index);
TVariableIndex* VariableIndex();

// Writes the values into the block in arrival order and empties the list. Reports -20
// when the index or the block is missing, -21 for a value whose write failed.
void FlushValues(TReceiveVariables& values);

}  // namespace DrvShared
