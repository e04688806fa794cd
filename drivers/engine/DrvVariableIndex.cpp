/*
 * Turns decoded device values into writes to the tag records of the memory block. Build reads the
 * records once and sorts them under a text key made from the parsed address; SetValue makes the
 * same key, finds the record number, scales the value and writes it. FlushValues drives SetValue
 * for a whole list, using the process-wide index pointer set through SetVariableIndex. The index
 * must therefore be built before it is published, and must not be rebuilt while values are being
 * flushed.
 */
#include "drivers/engine/DrvVariableIndex.h"

#include <atomic>

#include "drivers/engine/DrvErrors.h"
#include "drivers/engine/DrvSettingsText.h"
#include "drivers/engine/DrvValues.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"

namespace DrvShared {

using namespace DrvSettingsText;

// ---------------------------------------------------------------------------------------
// Tag value index

namespace {
// Holds no ownership: whoever sets the index keeps it alive while a thread may still flush. The
// atomic store also makes everything built before it visible to a thread that loads the pointer.
std::atomic<TVariableIndex*> GIndex{nullptr};
}

void SetVariableIndex(TVariableIndex* index)
{
    GIndex.store(index);
}

TVariableIndex* VariableIndex()
{
    return GIndex.load();
}

TVariableIndex::~TVariableIndex()
{
    FreeAll();
}

void TVariableIndex::FreeItem(void* item)
{
    delete static_cast<TIndexEntry*>(item);
}

const void* TVariableIndex::KeyOf(void* item) const
{
    // The list sorts by a string inside the entry itself, so Key must be filled before Search or
    // InsertAt and stay unchanged afterwards.
    return &static_cast<TIndexEntry*>(item)->Key;
}

int32_t TVariableIndex::Compare(const void* key1, const void* key2) const
{
    const int result = static_cast<const std::string*>(key1)->compare(*static_cast<const std::string*>(key2));
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

std::string TVariableIndex::MakeKey(const std::string& prefix, int32_t deviceAddress, int32_t tagAddress,
                                    const std::string& strAddress)
{
    // Build and SetValue both come through here, so the two sides of a lookup are converted alike.
    // Prefix "plc", device 2, tag 100 and text "A7" give "PREFIX=PLC DEVICE=2 ADDRESS=100
    // STRADDRESS=A7". The text address keeps its case, unlike the prefix.
    return "PREFIX=" + Cp1251::FromUtf8(Upper(prefix)) + " DEVICE=" + std::to_string(deviceAddress) +
           " ADDRESS=" + std::to_string(tagAddress) + " STRADDRESS=" + Cp1251::FromUtf8(strAddress);
}

bool TVariableIndex::Build(Intercom::TIntercomInterface& block)
{
    FreeAll();
    // Kept for SetValue's later reads and writes, so the block must outlive the index.
    FBlock = &block;
    const int32_t count = block.Tags.Count();
    for (int32_t i = 0; i < count; ++i) {
        Intercom::TTagRecord record;
        // A skipped record leaves a gap only in the index; the record number stored below is still
        // the position in the block.
        if (!block.Tags.ReadRecord(i, record))
            continue;
        TTagAddress address;
        if (!ParseTagAddress(StrUtils::Trim(FixedText::ReadZ(record.Info.Address)), address))
            continue;
        auto* entry = new TIndexEntry;
        entry->TagId = record.Info.Id;
        entry->Prefix = address.Prefix;
        entry->DeviceAddress = address.DeviceAddress;
        entry->TagAddress = address.TagAddress;
        // Passed through Short255 as TReceiveVariables::AddValue does, so a long text address
        // still matches its tag.
        entry->StrAddress = Short255(StrUtils::Trim(address.StrAddress));
        entry->RecordNumber = i;
        entry->Signed = record.Info.Min < 0 || record.Info.Max < 0;
        entry->Inverted = record.Info.Inversion != 0;
        entry->Key = MakeKey(entry->Prefix, entry->DeviceAddress, entry->TagAddress, entry->StrAddress);
        int32_t at;
        // The first record with an address keeps it. A later duplicate is dropped and gets no
        // values through this index.
        if (Search(&entry->Key, at))
            delete entry;
        else
            InsertAt(at, entry);
    }
    // Tells whether the block is open, not whether any tag was indexed; an empty index over an
    // open block counts as success.
    return block.Opened();
}

bool TVariableIndex::SetValue(const std::string& prefix, int32_t deviceAddress, float value,
                              const std::string& strAddress, int32_t tagAddress, bool hostUnits)
{
    const std::string key = MakeKey(prefix, deviceAddress, tagAddress, strAddress);
    int32_t at;
    if (!Search(&key, at))
        return true;
    const TIndexEntry* entry = Entry(at);
    // The scale is read afresh for each value, while the inversion flag is the one Build stored.
    Intercom::TTagRecord record;
    if (!FBlock || !FBlock->Tags.ReadRecord(entry->RecordNumber, record)) {
        if (TDriverErrorClass* reporter = ErrorReporter())
            reporter->ReportText(-22, "Ошибка при получении информации об обрабатываемом теге.");
        return false;
    }
    if (!hostUnits) {
        // The descriptor's scale is the divider of device values.
        const float divider = record.Info.Scale;
        // Division comes before inversion: 250 with scale 10 becomes 25, and an inverted tag then
        // stores 0. A scale of zero means no division.
        if (divider != 0)
            value /= divider;
        if (entry->Inverted)
            value = value == 0 ? 1.0f : 0.0f;
    }
    return FBlock->Tags.WriteValue(entry->RecordNumber, value, Intercom::Now());
}

void FlushValues(TReceiveVariables& values)
{
    TVariableIndex* index = VariableIndex();
    Intercom::TIntercomInterface* block = ServerBlock();
    TDriverErrorClass* reporter = ErrorReporter();
    if (!index || !block || !block->Opened()) {
        if (reporter)
            reporter->ReportText(-20, "Ошибка при инициализации данных сервера доступа к устройству.");
        // The values are dropped rather than kept for a later flush, so the list cannot grow and
        // no stale value is written afterwards.
        values.FreeAll();
        return;
    }
    for (int32_t i = 0; i < values.Count; ++i) {
        const TReceivedValue* value = values.Item(i);
        // A failed value is reported and the rest are still written. When the record could not be
        // read, SetValue has already reported -22, so -21 follows it.
        if (!index->SetValue(value->Prefix, value->DeviceAddress, value->Value, value->StrAddress, value->TagAddress,
                             value->HostUnits) &&
            reporter)
            reporter->ReportText(-21, "Ошибка при записи нового значения тега: " + value->Prefix +
                                          ": DEVICE=" + std::to_string(value->DeviceAddress) +
                                          " ADDRESS=" + std::to_string(value->TagAddress));
    }
    values.FreeAll();
}

}  // namespace DrvShared
