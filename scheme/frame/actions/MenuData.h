#pragma once
// The pop-up menu of an action: a tree whose items each carry an action and a lock
// condition. Its stream form (the menu stream) is the tail of a pop-up menu action; the
// scheme window rebuilds the tree from it, shows the menu and runs the chosen leaf.
//
// Item data in a stream: the action (header and tail), then the condition's blocks.
#include <QMenu>

#include <cstdint>
#include <functional>
#include <memory>

#include "scheme/frame/actions/ActnData.h"
#include "scheme/frame/actions/CondCtrl.h"
#include "scheme/frame/actions/TTrees.h"

namespace MenuData {

// The data size a menu item records: an action record and a condition reference.
constexpr int32_t kMenuItemDataSize = 300;

struct TMenuItemData : TTrees::TItemData {
    ActnData::TActionRecord Action;
    std::unique_ptr<CondCtrl::TConditionsDecoder> Condition;
};

class TMenuTree : public TTrees::TTreeList {
public:
    TMenuTree() = default;
    ~TMenuTree() override;

    // The data of a menu item; nullptr for an item with other data.
    TMenuItemData* ItemData(int32_t index) const;

    void CreateItemData(TTrees::TTreeItem& item) override;
    void FreeItemData(TTrees::TTreeItem& item) override;
    bool WriteItemData(const TTrees::TTreeItem& item, Stream::TStream* stream) const override;
    bool ReadItemData(TTrees::TTreeItem& item, Stream::TStream* stream) override;

    // Fills the menu: leaves call onClick with their tree index and are enabled only
    // while their condition is False; items with children open submenus. False (the menu
    // partly filled) for foreign item data or a depth the tree does not lead to.
    bool BuildMenu(QMenu* menu, const std::function<void(int32_t index)>& onClick) const;
};

}  // namespace MenuData
