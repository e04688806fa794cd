/*
 * Lets the user edit a pop-up menu tree in a modal dialog that shows the flat item list as a tree
 * view. The buttons and in-place renames change the dialog's own tree; adding and deleting then
 * rebuild the view from it, while a rename touches a single record. Node and record are matched by
 * position alone: the nth node in display order belongs to the nth record, so both must change
 * together. FRebuilding marks changes the code itself makes to the view, so that handlers do not
 * write them back. ExecuteMenuEditor replaces the caller's tree only after the dialog is accepted.
 */
#include "scheme/frame/actions/MenuClas.h"
#include "platform/win/WidgetWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <vector>

#include "core/HostUi.h"
#include "core/MsgBoxes.h"
#include "kit/base/HBremsolt.h"
#include "platform/text/Cp1251.h"
#include "platform/text/StrUtils.h"

namespace MenuClas {

namespace {

// One hook shared by all editors. Properties tests it before the call, since calling an empty
// std::function throws.
TActionSettingProc SettingProc;

const char* const kNewItem = "New menu item";

}  // namespace

void SetActionSettingProc(TActionSettingProc proc)
{
    SettingProc = std::move(proc);
}

TMenuEditor::TMenuEditor(QWidget* parent, const MenuData::TMenuTree& tree) : QDialog(parent)
{
    // The copy goes through the tree's stream form, so actions and conditions are duplicated and
    // edits here leave the caller's items alone.
    tree.CopyTo(&FTree);
    setWindowTitle(QString::fromUtf8("Редактор меню"));
    auto* layout = new QVBoxLayout(this);
    auto* header = new QLabel(
        QString::fromUtf8(
            "Используя кнопки \"Меню\" и \"Подменю\" Вы можете построить систему меню любой степени сложности. "
            "Знак \"-\" вместо названия элемента меню означает разделитель между двумя элементами."),
        this);
    header->setWordWrap(true);
    layout->addWidget(header);

    auto* middle = new QHBoxLayout;
    FView = new QTreeWidget(this);
    FView->setHeaderHidden(true);
    FView->setColumnCount(1);
    middle->addWidget(FView, 1);
    auto* side = new QVBoxLayout;
    FMenuButton = new QPushButton(QString::fromUtf8("Меню"), this);
    FSubmenuButton = new QPushButton(QString::fromUtf8("Подменю"), this);
    FDeleteButton = new QPushButton(QString::fromUtf8("Удалить"), this);
    FPropertiesButton = new QPushButton(QString::fromUtf8("Свойства..."), this);
    for (QPushButton* b : {FMenuButton, FSubmenuButton, FDeleteButton, FPropertiesButton})
        side->addWidget(b);
    side->addStretch(1);
    middle->addLayout(side);
    layout->addLayout(middle, 1);

    auto* bottom = new QHBoxLayout;
    FHelpButton = new QPushButton(QString::fromUtf8("Помощь"), this);
    FOkButton = new QPushButton(QString::fromUtf8("Да"), this);
    FCancelButton = new QPushButton(QString::fromUtf8("Отмена"), this);
    bottom->addWidget(FHelpButton);
    bottom->addStretch(1);
    bottom->addWidget(FOkButton);
    bottom->addWidget(FCancelButton);
    layout->addLayout(bottom);

    connect(FMenuButton, &QPushButton::clicked, this, [this] { AddMenu(false); });
    connect(FSubmenuButton, &QPushButton::clicked, this, [this] { AddMenu(true); });
    connect(FDeleteButton, &QPushButton::clicked, this, [this] { Delete(); });
    connect(FPropertiesButton, &QPushButton::clicked, this, [this] { Properties(); });
    connect(FHelpButton, &QPushButton::clicked, this, [this] {
        const std::string caption = Cp1251::FromUtf8(HBremsolt::TranslateText("Информация"));
        const std::string text =
            Cp1251::FromUtf8(HBremsolt::TranslateText("Здесь будет происходить вызов справочной системы."));
        InfoMessageExt(WidgetWindow::HandleOf(this), caption.c_str(), text.c_str(), 0);
    });
    connect(FOkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(FView, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    // Opening or closing a branch is stored in the item's record, which lets the next Rebuild
    // restore it.
    connect(FView, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) {
        if (auto* item = FTree.GetItemRecord(IndexOf(node)); item && !FRebuilding)
            item->Expanded = 1;
    });
    connect(FView, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* node) {
        if (auto* item = FTree.GetItemRecord(IndexOf(node)); item && !FRebuilding)
            item->Expanded = 0;
    });
    connect(FView, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* node, int) { Renamed(node); });
    // Comes last because it ends in UpdateButtons, which needs the view and the buttons to exist.
    Rebuild();
}

void TMenuEditor::Rebuild()
{
    FRebuilding = true;
    // Deletes every node, so node pointers from before a rebuild are invalid afterwards; callers
    // keep indexes instead.
    FView->clear();
    // The view is built from the tree's text form: one line per item, depth by its tabs.
    Stream::TMemoryStream text;
    FTree.SaveAsText(&text);
    const std::string all = Cp1251::ToUtf8(std::string(text.Bytes().begin(), text.Bytes().end()));
    std::vector<QTreeWidgetItem*> parents;
    size_t start = 0;
    for (int32_t i = 0; start < all.size(); ++i) {
        size_t end = all.find("\r\n", start);
        if (end == std::string::npos)
            end = all.size();
        const std::string line = all.substr(start, end - start);
        start = end + 2;
        size_t depth = 0;
        while (depth < line.size() && line[depth] == '\t')
            ++depth;
        // A line can be at most one level deeper than the line before it. With one entry in
        // parents, a line with three tabs is attached at depth 1 and its other two tabs stay in
        // the node's text. Without the limit, the resize below would pad parents with null
        // pointers.
        if (depth > parents.size())
            depth = parents.size();
        // Drops the nodes that are not ancestors of this line, leaving the direct parent last. For
        // A, tab B, C: B finds A in the list and goes under it, then C cuts the list to nothing
        // and becomes a top node.
        parents.resize(depth);
        auto* node = depth == 0 ? new QTreeWidgetItem(FView) : new QTreeWidgetItem(parents.back());
        node->setText(0, QString::fromStdString(line.substr(depth)));
        node->setFlags(node->flags() | Qt::ItemIsEditable);
        parents.push_back(node);
    }
    // The text form carries no expansion state, so it is taken from the records by index.
    for (int32_t i = 0; i < FTree.Count; ++i)
        if (QTreeWidgetItem* node = NodeAt(i))
            node->setExpanded(FTree.GetItemRecord(i)->Expanded != 0);
    FRebuilding = false;
    UpdateButtons();
}

// Counts nodes with parents before children and collapsed branches included, which is the order of
// the flat list.
QTreeWidgetItem* TMenuEditor::NodeAt(int32_t index) const
{
    if (index < 0)
        return nullptr;
    int32_t i = 0;
    for (QTreeWidgetItemIterator it(FView); *it; ++it, ++i)
        if (i == index)
            return *it;
    return nullptr;
}

int32_t TMenuEditor::IndexOf(QTreeWidgetItem* node) const
{
    int32_t i = 0;
    for (QTreeWidgetItemIterator it(FView); *it; ++it, ++i)
        if (*it == node)
            return i;
    return -1;
}

int32_t TMenuEditor::SelectedIndex() const
{
    const auto selected = FView->selectedItems();
    return selected.isEmpty() ? -1 : IndexOf(selected.first());
}

// An index without a node leaves nothing selected. Parents opened here pass through the
// itemExpanded handler, so their records become expanded too.
void TMenuEditor::SelectIndex(int32_t index)
{
    FView->clearSelection();
    if (QTreeWidgetItem* node = NodeAt(index)) {
        // The selected node is shown: its parents open.
        for (QTreeWidgetItem* up = node->parent(); up; up = up->parent())
            up->setExpanded(true);
        FView->setCurrentItem(node);
        node->setSelected(true);
    }
    UpdateButtons();
}

void TMenuEditor::UpdateButtons()
{
    const int32_t index = SelectedIndex();
    FSubmenuButton->setEnabled(index >= 0);
    FDeleteButton->setEnabled(index >= 0);
    const std::string caption = FTree.GetCaption(index);
    // Only a leaf that is not a separator can be set up. Any caption starting with a dash counts
    // as a separator, so "-5" disables the button just as "-" does.
    FPropertiesButton->setEnabled(index >= 0 && FTree.FirstChild(index) < 0 && (caption.empty() || caption[0] != '-'));
}

void TMenuEditor::AddMenu(bool child)
{
    const int32_t p = SelectedIndex();
    // A child needs a selected parent, but a sibling does not: AddItem takes -1 as the first item,
    // or starts an empty tree. A result of 0 means nothing was inserted, so the view stays as it
    // is.
    if (child) {
        if (p < 0 || FTree.AddChild(p, kNewItem) == 0)
            return;
    } else if (FTree.AddItem(p, kNewItem) == 0) {
        return;
    }
    Rebuild();
    const int32_t next = p >= 0 ? p + 1 : -1;
    if (QTreeWidgetItem* node = NodeAt(next)) {
        node->setExpanded(true);
        SelectIndex(next);
    }
}

void TMenuEditor::Delete()
{
    const int32_t p = SelectedIndex();
    if (p < 0)
        return;
    // Takes the whole subtree with it. The rebuild then leaves nothing selected, which disables
    // the buttons that need an item.
    FTree.DeleteItem(p);
    Rebuild();
}

void TMenuEditor::Properties()
{
    const int32_t p = SelectedIndex();
    MenuData::TMenuItemData* data = FTree.ItemData(p);
    // The button's state carries the leaf and separator rule of UpdateButtons, so it is tested
    // here instead of repeating the rule.
    if (!data || !FPropertiesButton->isEnabled() || !SettingProc)
        return;
    const std::string caption = "Действие для элемента меню (" + StrUtils::Trim(FTree.GetItemRecord(p)->Text) + ")";
    // The callback gets the condition and action of the editor's copy, so changes it makes there
    // are dropped if the editor is cancelled.
    SettingProc(this, caption, true, data->Condition.get(), data->Action);
}

void TMenuEditor::Renamed(QTreeWidgetItem* node)
{
    if (FRebuilding)
        return;
    const int32_t index = IndexOf(node);
    if (!FTree.SetText(index, node->text(0).toStdString())) {
        // setText raises itemChanged, which would lead straight back into this method without the
        // flag.
        FRebuilding = true;
        node->setText(0, QString::fromStdString(FTree.GetCaption(index)));
        FRebuilding = false;
    }
    // A rename to or from a dash changes whether Properties applies.
    UpdateButtons();
}

bool ExecuteMenuEditor(QWidget* owner, MenuData::TMenuTree& tree)
{
    if (!HostUi::Ui().MayShowWindows())
        return false;
    TMenuEditor editor(owner, tree);
    if (!HostUi::Ui().RunDialog(editor))
        return false;
    // CopyTo appends, so the old items must go first or the menu would hold both sets.
    tree.FreeAll();
    editor.Tree().CopyTo(&tree);
    return true;
}

}  // namespace MenuClas
