/*
 * Fills lists of tag groups, tag kinds and tags from the product API and links them so that a
 * selection in one loads the next. Selecting a group reloads the kinds, and selecting a kind loads
 * the tags of that group and kind. The link runs through the lists' selection callbacks, so a
 * group must be selected before a kind. A separate list holds the tags picked for a request and
 * makes no API calls.
 */
#include "trends/archive/KVVariableAdapter.h"

#include <cstring>

#include "core/KVApi.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/win/GlobalMemory.h"

namespace KVVariableAdapter {

namespace {

// Fills both texts and always answers false, so a caller can return it directly. The outputs are
// overwritten even on failure, so only the result tells a placeholder from a real item.
bool Placeholder(std::string& title, std::string& description, const char* t, const char* d)
{
    title = t;
    description = d;
    return false;
}

int32_t ArchivableCount(const std::string& group, const uint8_t* type)
{
    // The API takes the group name in code page 1251, while the lists hold UTF-8; the converted
    // copy must outlive the call.
    const std::string cp = Cp1251::FromUtf8(group);
    return KVGetArchivableTagsNumByType(cp.c_str(), type);
}

}  // namespace

bool TDataListAdapter::GetItem(int32_t, std::string& title, std::string& description) const
{
    title.clear();
    description.clear();
    return true;
}

void TDataListAdapter::SetSelectedIndex(int32_t index)
{
    // Stored before the callback runs, because the handlers read SelectedIndex. The index is not
    // checked, and setting the same one again still notifies, which reloads the dependent list.
    FSelected = index;
    if (OnSelectionChanged)
        OnSelectionChanged(*this);
}

// ---- groups ---------------------------------------------------------------------------

bool TProjectGroupsAdapter::Refresh()
{
    const int32_t count = KVGetTagGroupsNum();
    for (int32_t i = 0; i < count; ++i) {
        TTagGroupInfo group;
        std::memset(&group, 0, sizeof group);
        // Must follow the memset, which would zero it.
        group.Size = sizeof group;
        // Skipped groups leave no gap, so a list index is not the API's order number: with the
        // second of three groups hidden, the third lands at index 1.
        if (KVGetTagGroupInfoByOrder(i, &group) != KVApi::kOk || group.Hidden != 0)
            continue;
        if (ArchivableCount(FixedText::ReadZ(group.Name), nullptr) <= 0)
            continue;
        FGroups.push_back(group);
    }
    // Runs even when no group was found; index 0 is then invalid and GetItem answers false. The
    // notification is what loads the kinds.
    SetSelectedIndex(0);
    return true;
}

bool TProjectGroupsAdapter::GetItem(int32_t index, std::string& title, std::string& description) const
{
    if (!Valid(index))
        return Placeholder(title, description, "-------", "-----------------------");
    // The title doubles as the group's key: GroupChanged passes it on to the API calls, so it must
    // stay the bare name.
    title = FixedText::ReadZ(FGroups[index].Name);
    description = FixedText::ReadZ(FGroups[index].Description);
    return true;
}

bool TProjectGroupsAdapter::GetGroup(int32_t index, TTagGroupInfo& group) const
{
    if (!Valid(index))
        return false;
    group = FGroups[index];
    return true;
}

// ---- kinds ----------------------------------------------------------------------------

bool TProjectTagTypeAdapter::GetItem(int32_t index, std::string& title, std::string& description) const
{
    if (!Valid(index))
        return Placeholder(title, description, "-----------", "----------------");
    switch (FTypes[index]) {
    case KVRecords::st_Measurements:
        title = "Измерения";
        description = "Параметры типа: температура, давление, напряжение, сила тока и т.д";
        break;
    case KVRecords::st_States:
        title = "Состояния";
        description = "Флаги текущего состояние установки: включено, выключено, сработало и т.д";
        break;
    default:
        title = "Аварии";
        description = "Состояние флагов аварий и предупреждений.";
        break;
    }
    return true;
}

void TProjectTagTypeAdapter::Clear()
{
    FTypes.clear();
    FGroup.clear();
}

// Appends to the kinds, so Clear must come first, as in GroupChanged. An index is a position, not
// a kind: when only measurements and alarms have tags, index 1 is alarms.
void TProjectTagTypeAdapter::LoadGroup(const std::string& group)
{
    FGroup = group;
    for (uint8_t type : {KVRecords::st_Measurements, KVRecords::st_States, KVRecords::st_Alarms})
        if (ArchivableCount(group, &type) > 0)
            FTypes.push_back(static_cast<TKVSupportedTagTypes>(type));
}

bool TProjectTagTypeAdapter::GetType(int32_t index, TKVSupportedTagTypes& type) const
{
    if (!Valid(index))
        return false;
    type = FTypes[index];
    return true;
}

// ---- tags -----------------------------------------------------------------------------

bool TProjectVariablesAdapter::GetItem(int32_t index, std::string& title, std::string& description) const
{
    if (!Valid(index))
        return Placeholder(title, description, "------------------", "--------------------");
    title = FixedText::ReadZ(FTags[index].Name);
    description = FixedText::ReadZ(FTags[index].Description);
    return true;
}

bool TProjectVariablesAdapter::LoadList(const std::string& group, TKVSupportedTagTypes type)
{
    const std::string cp = Cp1251::FromUtf8(group);
    const uint8_t kind = type;
    Win::HGLOBAL handle = 0;
    if (KVGetArchivableTagsListByType(cp.c_str(), &kind, &handle) != KVApi::kOk)
        return false;
    // Built apart from FTags, which is replaced only at the end. If the block cannot be locked or
    // is shorter than its head, the list becomes empty and the result is still true.
    std::vector<TTagInfo> tags;
    if (const auto* block = static_cast<const uint8_t*>(Win::GlobalLock(handle))) {
        const size_t size = Win::GlobalSize(handle);
        KVRecords::TTagListHead head{};
        if (size >= sizeof head) {
            std::memcpy(&head, block, sizeof head);
            // The count is the library's word: no record beyond the block is read.
            const size_t fits = (size - sizeof head) / sizeof(TTagInfo);
            // With room for 3 records, a count of 5 gives 3 and a count of -1 gives 0; the sign is
            // tested before the cast, which would turn -1 into a huge number.
            const size_t count = head.Count > 0 ? std::min<size_t>(size_t(head.Count), fits) : 0;
            tags.resize(count);
            if (count > 0)
                std::memcpy(tags.data(), block + sizeof head, count * sizeof(TTagInfo));
        }
        Win::GlobalUnlock(handle);
    }
    // The block is ours to free once the call has succeeded, after unlocking and after the records
    // are copied out.
    KVFreeResource(&handle);
    FTags = std::move(tags);
    return true;
}

bool TProjectVariablesAdapter::GetTag(int32_t index, TTagInfo& tag) const
{
    if (!Valid(index))
        return false;
    tag = FTags[index];
    return true;
}

// ---- the selection --------------------------------------------------------------------

bool TSelectedItemsAdapter::Refresh()
{
    FItems.clear();
    return true;
}

bool TSelectedItemsAdapter::GetItem(int32_t index, std::string& title, std::string& description) const
{
    if (!Valid(index))
        return Placeholder(title, description, "----------------", "--------------------");
    title = FixedText::ReadZ(FItems[index].Name);
    description = FixedText::ReadZ(FItems[index].Description);
    return true;
}

bool TSelectedItemsAdapter::Add(const TTagInfo& tag)
{
    FItems.push_back(tag);
    return true;
}

// Later items move down by one: after deleting index 1 of three, the old item 2 is at 1. The
// selected index stays as it was and nobody is notified.
bool TSelectedItemsAdapter::Delete(int32_t index)
{
    if (!Valid(index))
        return false;
    FItems.erase(FItems.begin() + index);
    return true;
}

bool TSelectedItemsAdapter::Find(int32_t id, int32_t& index) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (FItems[i].Id == static_cast<int64_t>(id)) {
            index = i;
            return true;
        }
    index = -1;
    return false;
}

// ---- the chain ------------------------------------------------------------------------

TArchivableTagsAdapter::TArchivableTagsAdapter()
    : FGroups(std::make_unique<TProjectGroupsAdapter>(kGroupsTag)),
      FTypes(std::make_unique<TProjectTagTypeAdapter>(kTypesTag)),
      FTags(std::make_unique<TProjectVariablesAdapter>(kTagsTag))
{
    // Must be set before RefreshAll, whose group selection loads the first kinds. Each list has
    // one callback slot, so assigning another handler there cuts the link.
    auto handler = [this](TDataListAdapter& sender) { SelectionChanged(sender); };
    FGroups->OnSelectionChanged = handler;
    FTypes->OnSelectionChanged = handler;
    FTags->OnSelectionChanged = handler;
    RefreshAll();
}

void TArchivableTagsAdapter::RefreshAll()
{
    FGroups->Refresh();
    FTypes->Refresh();
    FTags->Refresh();
}

// Answers the selection in force, so a refused index shows in the result: with three items and 1
// selected, 5 answers 1, 2 answers 2, and -1 answers -1 without changing anything.
int32_t TArchivableTagsAdapter::Select(TDataListAdapter& list, int32_t index)
{
    if (index < 0)
        return -1;
    if (index < list.Count())
        list.SetSelectedIndex(index);
    return list.SelectedIndex();
}

void TArchivableTagsAdapter::SelectionChanged(TDataListAdapter& sender)
{
    if (sender.ListTag == FGroups->ListTag)
        GroupChanged();
    if (sender.ListTag == FTypes->ListTag)
        TypeChanged();
}

void TArchivableTagsAdapter::GroupChanged()
{
    // Cleared first, so that without a valid group both the kinds and the remembered name stay
    // empty, which stops TypeChanged.
    FTypes->Clear();
    std::string title, description;
    if (FGroups->GetItem(FGroups->SelectedIndex(), title, description))
        FTypes->LoadGroup(title);
}

void TArchivableTagsAdapter::TypeChanged()
{
    TKVSupportedTagTypes type;
    // GetType comes last and sets type only when it answers true, so type is never read unset.
    if (FGroups->SelectedIndex() < 0 || FTypes->Group().empty() || !FTypes->GetType(FTypes->SelectedIndex(), type))
        return;
    FTags->LoadList(FTypes->Group(), type);
}

}  // namespace KVVariableAdapter
