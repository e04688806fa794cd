#include "serverlink/KVTR_BaseClasses.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <set>

#include "core/VLApi.h"
#include "platform/format/DateTime.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"
#include "platform/win/Window.h"

namespace KVTR_BaseClasses {

// ---------------------------------------------------------------------------------
// TFailureManagerClass

TFailureManagerClass::TFailureManagerClass(std::string logFilePath, int32_t)
    : TBasicErrorClass(std::move(logFilePath), false)
{
}

std::string TFailureManagerClass::GetSourceName() const
{
    return "KVSERVER";
}

std::string TFailureManagerClass::GetErrorText(int32_t code, int32_t) const
{
    switch (code) {
    case 0:
        return "Успешное выполнение операции.";
    case -1:
        return "Ошибка соединения с сервером.";
    case -2:
        return "Ошибка записи в порт.";
    case -3:
        return "Сервер не отвечает.";
    case -4:
        return "Общая ошибка драйвера.";
    case -5:
        return "Ошибка в принятом блоке данных.";
    case -6:
        return "Ошибка в адресе пакета данных.";
    case -7:
        return "Сервер отвечает кодом ошибки.";
    case -8:
        return "Использована не поддерживаемая функция.";
    case -9:
        return "Попытка реинициализации драйвера.";
    case -10:
        return "Драйвер не инициализирован.";
    case -11:
        return "Попытка перезапуска драйвера.";
    case -12:
        return "Драйвер не запущен.";
    case -13:
        return "Не верные параметры запроса или команды.";
    case -14:
        return "Запрос не поддерживается.";
    case -15:
        return "Потеря связи с сервером Kovaltrima.";
    }
    return "Незарегистрированная ошибка. Код=" + std::to_string(code);
}

// ---------------------------------------------------------------------------------
// TProjectVariableList

uint8_t GetServerTagDataType(const CoreRecords::TVariableInfo& info)
{
    return MapRule::GetTagDataType(info);
}

void TProjectVariableList::ClearAll()
{
    FreeAll();
    FAddressIndex.Clear();
    FIdIndex.clear();
    FCursor = 0;
}

namespace {

// A map entry from a descriptor; nullptr when the tag has no driver address.
std::unique_ptr<TProjectVariable> NewEntry(const CoreRecords::TVariableInfo& info)
{
    if (MapRule::GetDriverAddress(info).empty())
        return nullptr;
    auto entry = std::make_unique<TProjectVariable>();
    entry->Id = info.Id;
    entry->Name = FixedText::ReadZ(info.Name);
    MapRule::CopyNameKey(entry->NameKey, info);
    entry->Signed = info.Min < 0 || info.Max < 0 || info.Value < 0;
    entry->DataType = GetServerTagDataType(info);
    entry->LoadValue = info.Value;
    entry->LastSent = info.Value;
    entry->DeadBand = info.DeadBand;
    entry->Scale = MapRule::GetTagScale(info);
    return entry;
}

}  // namespace

bool TProjectVariableList::AddTag(const CoreRecords::TVariableInfo& info)
{
    std::unique_ptr<TProjectVariable> entry = NewEntry(info);
    if (!entry)
        return false;
    const int32_t before = Count;
    Add(entry.get());
    if (Count == before)
        return false;
    entry.release();
    return true;
}

bool TProjectVariableList::LoadFromProject(std::string& prefixes)
{
    ClearAll();
    prefixes.clear();
    void* handle = nullptr;
    if (VLGetVariablesListByType(0, nullptr, nullptr, &handle) != 0 || handle == nullptr)
        return false;
    const auto* head = static_cast<const CoreRecords::TVariableListHead*>(handle);
    const auto* bytes = static_cast<const unsigned char*>(handle);
    // The records are packed (alignment 1), so they are read where they lie.
    const auto* infos =
        reinterpret_cast<const CoreRecords::TVariableInfo*>(bytes + sizeof(CoreRecords::TVariableListHead));
    std::vector<std::unique_ptr<TProjectVariable>> entries;
    entries.reserve(static_cast<size_t>(std::max<int32_t>(head->Count, 0)));
    std::set<std::string> seen;
    for (int32_t i = 0; i < head->Count; ++i) {
        std::unique_ptr<TProjectVariable> entry = NewEntry(infos[i]);
        if (!entry)
            continue;
        const std::string prefix =
            StrUtils::AnsiUpperCase(MapRule::GetRoutingPrefix(MapRule::GetDriverAddress(infos[i])));
        if (seen.insert(prefix).second)
            prefixes += prefix + ":";
        entries.push_back(std::move(entry));
    }
    VLFreeResource(&handle);
    // In the order of adding the tags one by one in directory order (the order both
    // stations agree on).
    AppendInInsertionOrder(entries);
    AssignAddresses();
    BuildIdIndex();
    return true;
}

bool TProjectVariableList::AssignAddresses()
{
    FAddressIndex.Clear();
    int32_t counter = 0;
    for (int32_t i = 0; i < Count; ++i) {
        TProjectVariable* entry = Entry(i);
        entry->Address = counter;
        FAddressIndex.Add(counter, i);
        counter += MapRule::RegisterWidth(entry->DataType);
    }
    FCursor = 0;
    return true;
}

void TProjectVariableList::BuildIdIndex()
{
    FIdIndex.clear();
    for (int32_t i = 0; i < Count; ++i)
        FIdIndex.emplace_back(Entry(i)->Id, i);
    std::stable_sort(FIdIndex.begin(), FIdIndex.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

TProjectVariable* TProjectVariableList::FindByAddress(int32_t address) const
{
    const int32_t index = FAddressIndex.Find(address);
    return index >= 0 ? Entry(index) : nullptr;
}

TProjectVariable* TProjectVariableList::FindByAddressFrom(int32_t address, int32_t& index) const
{
    // The address index holds every entry in list order.
    if (index >= -1 && FAddressIndex.StartsAt(index + 1, address)) {
        ++index;
        return Entry(index);
    }
    const int32_t found = FAddressIndex.Find(address);
    if (found < 0)
        return nullptr;
    index = found;
    return Entry(index);
}

TProjectVariable* TProjectVariableList::FindByAddress(const std::string& sourceName, const std::string& device,
                                                      int32_t address) const
{
    TProjectVariable* entry = FindByAddress(address);
    if (!entry || entry->SourceName != sourceName)
        return nullptr;
    if (!device.empty() && device != std::to_string(entry->DeviceNumber))
        return nullptr;
    return entry;
}

TProjectVariable* TProjectVariableList::FindById(int32_t tagId) const
{
    auto at = std::lower_bound(FIdIndex.begin(), FIdIndex.end(), tagId,
                               [](const std::pair<int32_t, int32_t>& p, int32_t id) { return p.first < id; });
    return (at != FIdIndex.end() && at->first == tagId) ? Entry(at->second) : nullptr;
}

int32_t TProjectVariableList::NextReadBlock(int32_t& start, int32_t& count)
{
    start = 0;
    count = 0;
    if (FCursor >= Count)
        return 0;
    start = Entry(FCursor)->Address;
    int32_t tags = 0;
    while (FCursor < Count && count <= kBlockRegisters) {
        count += MapRule::RegisterWidth(Entry(FCursor)->DataType);
        ++FCursor;
        ++tags;
    }
    return tags;
}

// ---------------------------------------------------------------------------------
// Received values and commands

void AddReceivedValue(TReceivedBuffer& list, int32_t deviceNumber, int32_t address, int32_t origin, float value,
                      bool hostValue)
{
    TReceivedValue v;
    v.DeviceNumber = deviceNumber;
    v.Address = address;
    v.Value = value;
    v.Origin = origin;
    v.HostValue = hostValue;
    list.push_back(v);
}

bool TCommandsBuffer::AddCommands(const HostRecords::TTagValueBlock& block, const TProjectVariableList& map,
                                  TFailureManagerClass* errors)
{
    std::vector<int32_t> dropped;
    bool allKnown = true;
    {
        std::lock_guard lock(FLock);
        if (FQueue.size() > kMaxPending) {
            for (const TWriteCommand& c : FQueue)
                dropped.push_back(c.TagId);
            FQueue.clear();
        }
        const int32_t count = std::clamp(block.Count, 0, HostRecords::kValueBlockCapacity);
        for (int32_t i = 0; i < count; ++i) {
            const CoreRecords::TTagValueEntry& e = block.Entries[i];
            const TProjectVariable* entry = map.FindById(e.Id);
            if (!entry) {
                allKnown = false;
                continue;
            }
            TWriteCommand c;
            c.TagId = e.Id;
            c.SourceName = entry->SourceName;
            c.DeviceNumber = entry->DeviceNumber;
            c.Address = entry->Address;
            c.Signed = entry->Signed;
            c.DataType = entry->DataType;
            c.Scale = entry->Scale;
            c.Name = entry->Name;
            c.NewValue = e.Value;
            c.OldValue = e.OldValue;
            c.Time = e.Time;
            c.Date = e.Date;
            FQueue.push_back(std::move(c));
        }
    }
    // Reported outside the lock: the journal may take its time.
    if (errors)
        for (int32_t id : dropped)
            errors->ReportMessage(-13, "Очередь команд переполнена: запись тега отброшена. ID=" + std::to_string(id));
    return allKnown;
}

bool TCommandsBuffer::TakeFirst(TWriteCommand& command)
{
    std::lock_guard lock(FLock);
    if (FQueue.empty())
        return false;
    command = std::move(FQueue.front());
    FQueue.pop_front();
    return true;
}

size_t TCommandsBuffer::Count() const
{
    std::lock_guard lock(FLock);
    return FQueue.size();
}

void TCommandsBuffer::Clear()
{
    std::lock_guard lock(FLock);
    FQueue.clear();
}

// ---------------------------------------------------------------------------------
// TKernelBuffer

TKernelBuffer::TKernelBuffer(uint32_t hostWindow, int32_t messageNumber, int32_t driverId, TFailureManagerClass* errors)
    : FHostWindow(hostWindow), FMessageNumber(messageNumber), FErrors(errors)
{
    std::memset(&FBlock, 0, sizeof FBlock);
    FBlock.ModuleId = driverId;
}

int32_t TKernelBuffer::Count() const
{
    std::lock_guard lock(FBusy);
    return FBlock.Count;
}

bool TKernelBuffer::Send()
{
    const Win::LRESULT answer = Win::SendMessage(FHostWindow, static_cast<Win::UINT>(FMessageNumber),
                                                 static_cast<Win::WPARAM>(HostRecords::kValueBlockParam),
                                                 reinterpret_cast<Win::LPARAM>(&FBlock));
    if (answer != HostRecords::kValueBlockParam)
        return false;
    FBlock.Count = 0;
    return true;
}

void TKernelBuffer::MakeRoom()
{
    if (FErrors)
        FErrors->ReportMessage(0, "Critical section proc");
    if (FHostWindow != 0 && FMessageNumber > 0 && Send())
        return;
    if (kDropCount >= kCapacity) {
        if (FErrors)
            FErrors->ReportMessage(0, "Buffer overflow");
        DropOldest(FBlock.Count);
        return;
    }
    DropOldest(std::min(FBlock.Count, kDropCount));
}

void TKernelBuffer::DropOldest(int32_t count)
{
    // The map already counts these values as sent: their tags are owed to the host, or a
    // value that does not change again would never reach it.
    for (int32_t i = 0; i < count; ++i)
        FOwed.insert(FBlock.Entries[i].Id);
    std::memmove(FBlock.Entries, FBlock.Entries + count, size_t(FBlock.Count - count) * sizeof FBlock.Entries[0]);
    FBlock.Count -= count;
    if (FErrors && count > 0)
        FErrors->ReportMessage(0, "Блок значений не принят: отброшено значений: " + std::to_string(count) +
                                      ", их теги будут переданы снова");
}

bool TKernelBuffer::AddValue(int32_t tagId, float value)
{
    std::unique_lock lock(FBusy, std::defer_lock);
    if (!lock.try_lock_for(std::chrono::milliseconds(kBusyWaitMs)))
        return false;
    if (FBlock.Count >= kCapacity)
        MakeRoom();
    const DateTime::TTimeStamp stamp = DateTime::DateTimeToTimeStamp(DateTime::Now());
    FBlock.Entries[FBlock.Count] = CoreRecords::TTagValueEntry{tagId, value, value, stamp.Time, stamp.Date};
    ++FBlock.Count;
    return true;
}

bool TKernelBuffer::ApplyReceivedValues(const std::string& sourceName, TProjectVariableList& map,
                                        TReceivedBuffer& received)
{
    // Values come in register order: each is looked for after the previous one's tag.
    int32_t index = -1;
    for (const TReceivedValue& r : received) {
        TProjectVariable* entry = map.FindByAddressFrom(r.Address, index);
        if (!entry || entry->SourceName != sourceName)
            continue;
        float value = r.Value;
        if (entry->Scale != 0 && !r.HostValue)
            value /= entry->Scale;
        const bool owed = !FOwed.empty() && FOwed.count(entry->Id) != 0;
        if ((owed || std::fabs(entry->LastSent - value) > entry->DeadBand) && AddValue(entry->Id, value)) {
            entry->LastSent = value;
            if (owed)
                FOwed.erase(entry->Id);
        }
    }
    received.clear();
    return true;
}

bool TKernelBuffer::Flush()
{
    std::unique_lock lock(FBusy, std::defer_lock);
    if (!lock.try_lock_for(std::chrono::milliseconds(kBusyWaitMs)))
        return false;
    if (FHostWindow == 0 || FMessageNumber <= 0) {
        if (FBlock.Count > 0 && FErrors)
            FErrors->ReportMessage(0, "Invalid message ID or HostWindow");
        FBlock.Count = 0;
        return false;
    }
    if (FBlock.Count == 0)
        return true;
    return Send();
}

}  // namespace KVTR_BaseClasses
