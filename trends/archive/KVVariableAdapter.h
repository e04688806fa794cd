#pragma once
// Uniform lists over the product API's tag groups and archivable tags, for the archive
// viewer's request builder: each list answers its count and, per item, a title and a
// description, keeps one selected index and tells its owner when the selection changes.
// TArchivableTagsAdapter chains three of them (groups, the tag kinds of the selected
// group, the archivable tags of that group and kind); TSelectedItemsAdapter holds the tags
// chosen for a request. GUI thread; failed API calls leave a list as it was (or empty).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/KVRecords.h"

namespace KVVariableAdapter {

using KVRecords::TKVSupportedTagTypes;
using KVRecords::TTagGroupInfo;
using KVRecords::TTagInfo;

class TDataListAdapter {
public:
    explicit TDataListAdapter(int32_t listTag = 0) : ListTag(listTag) {}
    virtual ~TDataListAdapter() = default;

    virtual int32_t Count() const { return 0; }
    virtual bool Refresh() { return true; }
    // A bad index gives the list's placeholder texts and false.
    virtual bool GetItem(int32_t index, std::string& title, std::string& description) const;

    int32_t SelectedIndex() const { return FSelected; }
    void SetSelectedIndex(int32_t index);

    int32_t ListTag;
    std::function<void(TDataListAdapter&)> OnSelectionChanged;

protected:
    bool Valid(int32_t index) const { return index >= 0 && index < Count(); }

private:
    int32_t FSelected = -1;
};

class TProjectGroupsAdapter : public TDataListAdapter {
public:
    using TDataListAdapter::TDataListAdapter;
    int32_t Count() const override { return static_cast<int32_t>(FGroups.size()); }
    // Appends every offered group with archivable tags (the list is not emptied first),
    // then selects item 0.
    bool Refresh() override;
    bool GetItem(int32_t index, std::string& title, std::string& description) const override;
    bool GetGroup(int32_t index, TTagGroupInfo& group) const;

private:
    std::vector<TTagGroupInfo> FGroups;
};

class TProjectTagTypeAdapter : public TDataListAdapter {
public:
    using TDataListAdapter::TDataListAdapter;
    int32_t Count() const override { return static_cast<int32_t>(FTypes.size()); }
    bool GetItem(int32_t index, std::string& title, std::string& description) const override;
    void Clear();
    // The kinds 0, 1, 2 of the group that have archivable tags.
    void LoadGroup(const std::string& group);
    bool GetType(int32_t index, TKVSupportedTagTypes& type) const;
    const std::string& Group() const { return FGroup; }

private:
    std::string FGroup;
    std::vector<TKVSupportedTagTypes> FTypes;
};

class TProjectVariablesAdapter : public TDataListAdapter {
public:
    using TDataListAdapter::TDataListAdapter;
    int32_t Count() const override { return static_cast<int32_t>(FTags.size()); }
    bool GetItem(int32_t index, std::string& title, std::string& description) const override;
    // The archivable tags of a group and kind; false (list unchanged) when the API fails.
    bool LoadList(const std::string& group, TKVSupportedTagTypes type);
    bool GetTag(int32_t index, TTagInfo& tag) const;

private:
    std::vector<TTagInfo> FTags;
};

class TSelectedItemsAdapter : public TDataListAdapter {
public:
    using TDataListAdapter::TDataListAdapter;
    int32_t Count() const override { return static_cast<int32_t>(FItems.size()); }
    bool Refresh() override;
    bool GetItem(int32_t index, std::string& title, std::string& description) const override;
    void Clear() { FItems.clear(); }
    bool Add(const TTagInfo& tag);
    bool Delete(int32_t index);
    std::vector<TTagInfo> GetAll() const { return FItems; }
    void SetAll(std::vector<TTagInfo> items) { FItems = std::move(items); }
    // The first item whose id equals id widened with its sign; index -1 when none.
    bool Find(int32_t id, int32_t& index) const;

private:
    std::vector<TTagInfo> FItems;
};

class TArchivableTagsAdapter {
public:
    enum : int32_t { kGroupsTag = 1, kTypesTag = 2, kTagsTag = 3 };

    TArchivableTagsAdapter();
    void RefreshAll();

    TProjectGroupsAdapter& Groups() { return *FGroups; }
    TProjectTagTypeAdapter& Types() { return *FTypes; }
    TProjectVariablesAdapter& Tags() { return *FTags; }

    int32_t GroupCount() const { return FGroups->Count(); }
    bool GetGroup(int32_t index, TTagGroupInfo& group) const { return FGroups->GetGroup(index, group); }
    int32_t SelectedGroup() const { return FGroups->SelectedIndex(); }
    int32_t SelectGroup(int32_t index) { return Select(*FGroups, index); }
    int32_t TypeCount() const { return FTypes->Count(); }
    bool GetType(int32_t index, TKVSupportedTagTypes& type) const { return FTypes->GetType(index, type); }
    int32_t SelectType(int32_t index) { return Select(*FTypes, index); }
    int32_t TagCount() const { return FTags->Count(); }
    bool GetTag(int32_t index, TTagInfo& tag) const { return FTags->GetTag(index, tag); }
    int32_t SelectedTag() const { return FTags->SelectedIndex(); }
    int32_t SelectTag(int32_t index) { return Select(*FTags, index); }

private:
    static int32_t Select(TDataListAdapter& list, int32_t index);
    void SelectionChanged(TDataListAdapter& sender);
    void GroupChanged();
    void TypeChanged();

    std::unique_ptr<TProjectGroupsAdapter> FGroups;
    std::unique_ptr<TProjectTagTypeAdapter> FTypes;
    std::unique_ptr<TProjectVariablesAdapter> FTags;
};

}  // namespace KVVariableAdapter
