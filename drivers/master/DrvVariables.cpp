#include "drivers/master/DrvVariables.h"

#include <cstring>

#include "core/VLApi.h"
#include "kit/wire/CommandRule.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"

namespace DrvVariables {

namespace {

void Report(DrvShared::TDriverErrorClass* log, int32_t code, const std::string& text)
{
    if (log)
        log->ReportText(code, text);
}

}  // namespace

std::string MakeKey(const std::string& prefix, int32_t deviceAddress, int32_t tagAddress, const std::string& strAddress)
{
    return prefix + ":" + std::to_string(deviceAddress) + ":" + std::to_string(tagAddress) + ":" + strAddress;
}

// ---------------------------------------------------------------------------------------

TIdIndexList::~TIdIndexList()
{
    FreeAll();
}

void TIdIndexList::FreeItem(void* item)
{
    delete static_cast<TIdIndexEntry*>(item);
}

int32_t TIdIndexList::Compare(const void* key1, const void* key2) const
{
    const int32_t a = *static_cast<const int32_t*>(key1);
    const int32_t b = *static_cast<const int32_t*>(key2);
    return a < b ? -1 : (a > b ? 1 : 0);
}

const void* TIdIndexList::KeyOf(void* item) const
{
    return &static_cast<TIdIndexEntry*>(item)->Id;
}

// ---------------------------------------------------------------------------------------

TDRVVariableList::~TDRVVariableList()
{
    FreeAll();
}

void TDRVVariableList::FreeItem(void* item)
{
    delete static_cast<TDrvVariable*>(item);
}

int32_t TDRVVariableList::Compare(const void* key1, const void* key2) const
{
    // Zero-terminated comparison of the texts, as bytes.
    return std::strcmp(static_cast<const std::string*>(key1)->c_str(), static_cast<const std::string*>(key2)->c_str());
}

const void* TDRVVariableList::KeyOf(void* item) const
{
    return &static_cast<TDrvVariable*>(item)->Key;
}

void TDRVVariableList::Empty()
{
    FreeAll();
    FIndex.FreeAll();
}

bool TDRVVariableList::BindPrefix(const std::string& prefixText)
{
    const std::string prefix = StrUtils::AnsiUpperCase(StrUtils::Trim(prefixText));
    if (prefix.empty())
        return false;

    CoreRecords::TRoutingDomainInfo domain{};
    bool found = false;
    const int32_t domains = VLGetRoutingDomainNum();
    for (int32_t i = 0; i < domains && !found; ++i) {
        std::memset(&domain, 0, sizeof domain);
        domain.Size = sizeof domain;
        if (VLGetRoutingDomainInfo(i, &domain) != 0)
            continue;
        found = FixedText::ReadZ(domain.Name) == prefix;
    }
    if (!found)
        return false;

    for (int32_t index = 0; index < domain.TagCount; ++index) {
        TVariableInfo info{};
        if (VLGetVariableInfoByDomainId(domain.Id, index, &info) < 0)
            return false;
        const std::string name = FixedText::ReadZ(info.Name);
        CommandRule::TTagAddress address;
        const bool parsed = CommandRule::ParseTagAddress(FixedText::ReadZ(info.Address), address);
        if (address.Prefix != prefix)
            continue;
        if (!parsed) {
            Report(Log, -25, "DLM::Тег " + name + " содержит ошибку в строке роутинга.");
            continue;
        }
        auto* tag = new TDrvVariable;
        tag->Id = info.Id;
        tag->Prefix = address.Prefix;
        tag->DeviceAddress = address.DeviceAddress;
        tag->TagAddress = address.TagAddress;
        tag->StrAddress = address.StrAddress;
        tag->Name = name;
        tag->Key = MakeKey(tag->Prefix, tag->DeviceAddress, tag->TagAddress, tag->StrAddress);
        int32_t at = 0;
        if (Search(&tag->Key, at)) {
            const std::string text = Log ? Log->CodeText(-2, 0) : std::string();
            Report(Log, -2, text + " ( " + name + "/" + Item(at)->Name + " )");
            delete tag;
            continue;
        }
        InsertAt(at, tag);
    }
    return true;
}

bool TDRVVariableList::AddUnrouted(const TVariableInfo& info)
{
    auto* tag = new TDrvVariable;
    tag->Id = info.Id;
    tag->Prefix = "KOVALTRIMA";
    tag->DeviceAddress = 1;
    tag->TagAddress = info.Id;
    tag->Name = FixedText::ReadZ(info.Name);
    tag->Key = MakeKey(tag->Prefix, tag->DeviceAddress, tag->TagAddress, tag->StrAddress);
    int32_t at = 0;
    if (Search(&tag->Key, at)) {
        delete tag;
        return false;
    }
    InsertAt(at, tag);
    return true;
}

void TDRVVariableList::RebuildIndex()
{
    FIndex.FreeAll();
    for (int32_t i = 0; i < Count; ++i) {
        auto* entry = new TIdIndexEntry{Item(i)->Id, i};
        const int32_t before = FIndex.Count;
        FIndex.Add(entry);
        if (FIndex.Count == before)
            delete entry;
    }
}

TDrvVariable* TDRVVariableList::FindById(int32_t id) const
{
    int32_t at = 0;
    if (!FIndex.Search(&id, at))
        return nullptr;
    const int32_t position = FIndex.Entry(at)->Position;
    return position >= 0 && position < Count ? Item(position) : nullptr;
}

// ---------------------------------------------------------------------------------------

bool BindTagsByPrefix(TDRVVariableList& list, const DrvShared::TDeviceList& devices, std::string& prefixes)
{
    prefixes.clear();
    bool result = true;
    for (int32_t i = 0; i < devices.Count; ++i) {
        const DrvShared::TDevice* device = devices.Device(i);
        if (!device)
            continue;
        const std::string prefix = StrUtils::AnsiUpperCase(StrUtils::Trim(device->RoutingPrefix));
        if (prefix.empty()) {
            if (list.Log)
                list.Log->ReportText(-3, list.Log->CodeText(-3, 0));
            continue;
        }
        const std::string item = ":" + prefix + ":";
        if (prefixes.find(item) != std::string::npos)
            continue;
        if (!list.BindPrefix(prefix))
            result = false;
        prefixes += item;
    }
    list.RebuildIndex();
    if (!prefixes.empty() && prefixes[0] == ':')
        prefixes.erase(0, 1);
    return result;
}

bool BindAllTags(TDRVVariableList& list, std::string& prefixes)
{
    prefixes.clear();
    void* handle = nullptr;
    if (VLGetVariablesListByType(0, nullptr, nullptr, &handle) != 0 || !handle)
        return false;
    const auto* head = static_cast<const CoreRecords::TVariableListHead*>(handle);
    const auto* bytes = static_cast<const uint8_t*>(handle);
    for (int32_t i = 0; i < head->Count; ++i) {
        TVariableInfo info;
        std::memcpy(&info, bytes + sizeof(CoreRecords::TVariableListHead) + sizeof(TVariableInfo) * size_t(i),
                    sizeof info);
        const std::string address = StrUtils::Trim(FixedText::ReadZ(info.Address));
        const size_t colon = address.find(':');
        if (colon == std::string::npos || colon == 0)
            continue;
        const std::string prefix = StrUtils::Trim(address.substr(0, colon));
        if (prefix.empty())
            continue;
        const std::string item = ":" + prefix + ":";
        if (prefixes.find(item) == std::string::npos)
            prefixes += item;
        list.AddUnrouted(info);
    }
    VLFreeResource(&handle);
    list.RebuildIndex();
    if (!prefixes.empty() && prefixes[0] == ':')
        prefixes.erase(0, 1);
    return true;
}

}  // namespace DrvVariables
