#pragma once
// The menu editor "Редактор меню": builds a pop-up menu tree with the buttons "Меню",
// "Подменю" and "Удалить", renames items in place and opens the action setup of a leaf.
// It works on a copy of the tree and hands it back only on "Да".
#include <QDialog>

#include <functional>
#include <string>

#include "scheme/frame/actions/MenuData.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace MenuClas {

// The action setup dialog for one action (caption, no-pop-up-menu flag, the item's
// condition, the action); true on OK. The action dialogs install it when they start;
// until then it does nothing and answers false.
using TActionSettingProc =
    std::function<bool(QWidget* owner, const std::string& caption, bool noPopupMenu,
                       CondCtrl::TConditionsDecoder* condition, ActnData::TActionRecord& action)>;
void SetActionSettingProc(TActionSettingProc proc);

class TMenuEditor : public QDialog {
public:
    // Works on a copy of tree.
    TMenuEditor(QWidget* parent, const MenuData::TMenuTree& tree);

    MenuData::TMenuTree& Tree() { return FTree; }
    QTreeWidget* View() const { return FView; }
    // The tree index of the selected node, or -1.
    int32_t SelectedIndex() const;
    void SelectIndex(int32_t index);

    QPushButton* MenuButton() const { return FMenuButton; }
    QPushButton* SubmenuButton() const { return FSubmenuButton; }
    QPushButton* DeleteButton() const { return FDeleteButton; }
    QPushButton* PropertiesButton() const { return FPropertiesButton; }
    QPushButton* HelpButton() const { return FHelpButton; }
    QPushButton* OkButton() const { return FOkButton; }
    QPushButton* CancelButton() const { return FCancelButton; }

private:
    void Rebuild();
    void UpdateButtons();
    QTreeWidgetItem* NodeAt(int32_t index) const;
    int32_t IndexOf(QTreeWidgetItem* node) const;
    void AddMenu(bool child);
    void Delete();
    void Properties();
    void Renamed(QTreeWidgetItem* node);

    MenuData::TMenuTree FTree;
    QTreeWidget* FView = nullptr;
    QPushButton* FMenuButton = nullptr;
    QPushButton* FSubmenuButton = nullptr;
    QPushButton* FDeleteButton = nullptr;
    QPushButton* FPropertiesButton = nullptr;
    QPushButton* FHelpButton = nullptr;
    QPushButton* FOkButton = nullptr;
    QPushButton* FCancelButton = nullptr;
    bool FRebuilding = false;
};

// Runs the editor modally on a copy of tree; on "Да" tree is emptied and takes the edited
// copy. Without an interactive display nothing is shown and the answer is false.
bool ExecuteMenuEditor(QWidget* owner, MenuData::TMenuTree& tree);

}  // namespace MenuClas
