#pragma once
// A tree kept as a flat list in display order: an item's depth is the number of tab
// characters that lead its text; children follow their parent directly and an item's
// subtree ends before the next item whose depth is not greater. Each item may own data
// of a descendant's kind (the pop-up menu's action and condition).
//
// Stream form: Integer count, then per item the 268-byte TTreeItemRecord followed by the
// item's data as the descendant writes it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/TArray.h"
#include "platform/data/Stream.h"

namespace TTrees {

#pragma pack(push, 1)
struct TTreeItemRecord {
    uint8_t Text[256];  // ShortString: one tab per depth level, then the caption
    uint32_t DataRef;   // written as 0
    int32_t DataSize;
    uint8_t Expanded;  // in the editor: 1 expanded
    uint8_t Zero[3];
};
#pragma pack(pop)
static_assert(sizeof(TTreeItemRecord) == 268);
static_assert(offsetof(TTreeItemRecord, DataRef) == 256);
static_assert(offsetof(TTreeItemRecord, DataSize) == 260);
static_assert(offsetof(TTreeItemRecord, Expanded) == 264);

// What an item owns besides its text.
struct TItemData {
    virtual ~TItemData() = default;
};

struct TTreeItem {
    std::string Text;  // UTF-8, tabs included, at most 255 characters
    std::unique_ptr<TItemData> Data;
    int32_t DataSize = 0;
    uint8_t Expanded = 0;
};

class TTreeList : public TArray::TBaseArray {
public:
    TTreeList() = default;
    ~TTreeList() override;
    void FreeItem(void* item) override;

    TTreeItem* GetItemRecord(int32_t index) const { return static_cast<TTreeItem*>(GetItem(index)); }
    int32_t GetLevel(int32_t index) const;
    // The caption without its tabs.
    std::string GetCaption(int32_t index) const;
    int32_t FirstChild(int32_t index) const;
    // The first index after the item's subtree.
    int32_t SubtreeEnd(int32_t index) const;

    int32_t AddItem(int32_t index, const std::string& caption);
    int32_t AddChild(int32_t index, const std::string& caption);
    bool DeleteItem(int32_t index);
    bool SetText(int32_t index, const std::string& caption);
    bool CopyTo(TTreeList* other) const;
    // Each item's text (tabs included, code page 1251) and CR LF.
    bool SaveAsText(Stream::TMemoryStream* stream) const;

    virtual void CreateItemData(TTreeItem& item);
    virtual void FreeItemData(TTreeItem& item);
    virtual bool WriteItemData(const TTreeItem& item, Stream::TStream* stream) const;
    virtual bool ReadItemData(TTreeItem& item, Stream::TStream* stream);
    virtual bool SaveToStream(Stream::TStream* stream) const;
    // Appends the stream's items; a failure drops the item being read.
    virtual bool LoadFromStream(Stream::TStream* stream);

private:
    int32_t Insert(int32_t position, int32_t depth, const std::string& caption);
};

}  // namespace TTrees
