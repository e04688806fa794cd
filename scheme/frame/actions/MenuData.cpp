/*
 * Gives each tree item an action and a lock condition, stores both in the tree's stream and turns
 * the flat list into a QMenu. The base tree calls the four item data overrides when it creates,
 * frees, saves or loads an item. BuildMenu walks the list once, relying on parents coming before
 * their children.
 */
#include "scheme/frame/actions/MenuData.h"

#include <vector>

namespace MenuData {

namespace {

// An item placed in the menu and the items placed under it.
struct TPlaced {
    // Stays null for leaves and separators, which makes BuildMenu refuse anything placed below
    // them.
    QMenu* Submenu = nullptr;
    // Not owned; the nodes belong to the placed list in BuildMenu.
    std::vector<TPlaced*> Children;
};

}  // namespace

TMenuTree::~TMenuTree()
{
    // Must happen here: in the base destructor the virtual FreeItemData would no longer reach this
    // class.
    FreeAll();
}

TMenuItemData* TMenuTree::ItemData(int32_t index) const
{
    const TTrees::TTreeItem* item = GetItemRecord(index);
    if (!item || item->DataSize != kMenuItemDataSize)
        return nullptr;
    return dynamic_cast<TMenuItemData*>(item->Data.get());
}

void TMenuTree::CreateItemData(TTrees::TTreeItem& item)
{
    auto data = std::make_unique<TMenuItemData>();
    data->Condition = std::make_unique<CondCtrl::TConditionsDecoder>();
    data->Condition->SetDefaultRetValue(false);
    item.Data = std::move(data);
    item.DataSize = kMenuItemDataSize;
}

void TMenuTree::FreeItemData(TTrees::TTreeItem& item)
{
    item.Data.reset();
    item.DataSize = 0;
}

bool TMenuTree::WriteItemData(const TTrees::TTreeItem& item, Stream::TStream* stream) const
{
    const auto* data = dynamic_cast<const TMenuItemData*>(item.Data.get());
    if (item.DataSize != kMenuItemDataSize || !data)
        return false;
    return ActnData::WriteAction(stream, data->Action) && data->Condition->SaveToStream(stream);
}

bool TMenuTree::ReadItemData(TTrees::TTreeItem& item, Stream::TStream* stream)
{
    // Fresh data replaces whatever size the record gave, so the cast below matches. If reading
    // fails, the caller frees the item.
    CreateItemData(item);
    auto* data = static_cast<TMenuItemData*>(item.Data.get());
    return ActnData::ReadAction(stream, data->Action) && data->Condition->LoadFromStream(stream);
}

bool TMenuTree::BuildMenu(QMenu* menu, const std::function<void(int32_t index)>& onClick) const
{
    if (!menu)
        return false;
    menu->clear();
    std::vector<std::unique_ptr<TPlaced>> placed;
    TPlaced* lastTop = nullptr;
    for (int32_t i = 0; i < Count; ++i) {
        TMenuItemData* data = ItemData(i);
        if (!data)
            return false;
        std::string caption = GetCaption(i);
        if (caption.empty())
            caption = " ";
        else if (caption[0] == '-')
            caption = "-";
        const int32_t depth = GetLevel(i);

        QMenu* parent = menu;
        if (depth > 0) {
            TPlaced* at = lastTop;
            // Follows the last child at each level down to the parent. For depth 2 that is one
            // step, from the last top item to its last child.
            for (int32_t d = 1; d < depth && at; ++d)
                at = at->Children.empty() ? nullptr : at->Children.back();
            if (!at || !at->Submenu)
                return false;
            parent = at->Submenu;
        }
        auto node = std::make_unique<TPlaced>();
        const QString text = QString::fromStdString(caption);
        QAction* action = nullptr;
        // Children are tested before the dash, so a "-" item with children becomes a submenu, not
        // a separator.
        if (FirstChild(i) >= 0) {
            node->Submenu = parent->addMenu(text);
            action = node->Submenu->menuAction();
        } else if (caption == "-") {
            action = parent->addSeparator();
        } else {
            action = parent->addAction(text);
            // Evaluated once, while building; a later change of the condition shows only after the
            // menu is built again.
            action->setEnabled(!data->Condition->Result());
            if (onClick)
                QObject::connect(action, &QAction::triggered, [onClick, i] { onClick(i); });
        }
        action->setData(i);
        if (depth == 0) {
            lastTop = node.get();
        } else {
            TPlaced* at = lastTop;
            for (int32_t d = 1; d < depth; ++d)
                at = at->Children.back();
            at->Children.push_back(node.get());
        }
        // Moving the pointer leaves the node where it is, so lastTop and the Children entries stay
        // valid as the list grows.
        placed.push_back(std::move(node));
    }
    return true;
}

}  // namespace MenuData
