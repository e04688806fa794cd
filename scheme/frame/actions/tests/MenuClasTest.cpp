// The menu editor, offscreen, driven through its buttons and its tree view.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>

#include "core/MsgBoxes.h"
#include "scheme/frame/actions/MenuClas.h"

using MenuClas::TMenuEditor;

namespace {

// Each text still carries its leading tabs, so comparing the whole vector checks order and depth
// at once.
std::vector<std::string> Texts(const MenuData::TMenuTree& tree)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < tree.Count; ++i)
        out.push_back(tree.GetItemRecord(i)->Text);
    return out;
}

}  // namespace

TEST(MenuEditor, ButtonsBuildTheTreeOnACopy)
{
    MenuData::TMenuTree original;
    original.AddItem(-1, "Файл");
    TMenuEditor editor(nullptr, original);
    EXPECT_EQ(editor.windowTitle(), QString::fromUtf8("Редактор меню"));
    ASSERT_EQ(editor.View()->topLevelItemCount(), 1);
    EXPECT_EQ(editor.SelectedIndex(), -1);
    EXPECT_FALSE(editor.SubmenuButton()->isEnabled());
    EXPECT_FALSE(editor.DeleteButton()->isEnabled());
    EXPECT_FALSE(editor.PropertiesButton()->isEnabled());

    // The first click works without a selection, and its item lands at index 1 here because the
    // first item has no children yet.
    editor.MenuButton()->click();  // nothing selected: after the first item's subtree
    EXPECT_EQ(Texts(editor.Tree()), (std::vector<std::string>{"Файл", "New menu item"}));
    editor.SelectIndex(0);
    EXPECT_TRUE(editor.PropertiesButton()->isEnabled());
    editor.SubmenuButton()->click();
    // The tab marks the new item as a child of item 0. It goes in at index 1 and pushes the
    // earlier top-level item to index 2.
    EXPECT_EQ(Texts(editor.Tree()), (std::vector<std::string>{"Файл", "\tNew menu item", "New menu item"}));
    EXPECT_EQ(editor.SelectedIndex(), 1) << "the node after the one that was selected";
    EXPECT_TRUE(editor.View()->topLevelItem(0)->isExpanded());
    EXPECT_TRUE(editor.PropertiesButton()->isEnabled());
    editor.SelectIndex(0);
    EXPECT_FALSE(editor.PropertiesButton()->isEnabled()) << "an item with children has no action";

    // Renaming in place goes into the tree, depth kept.
    editor.View()->topLevelItem(0)->child(0)->setText(0, QString::fromUtf8("Открыть"));
    // The view shows the text without its tab while the tree record keeps it, so an edit in the
    // view must not change the depth.
    EXPECT_EQ(editor.Tree().GetItemRecord(1)->Text, "\tОткрыть");
    // Top-level row 1 of the view is tree index 2, because the child of the first row takes index
    // 1. That is why the next line selects 2.
    editor.View()->topLevelItem(1)->setText(0, "-");
    editor.SelectIndex(2);
    EXPECT_FALSE(editor.PropertiesButton()->isEnabled()) << "a separator has no action";

    // Collapsing and expanding set the item's byte.
    editor.View()->topLevelItem(0)->setExpanded(false);
    EXPECT_EQ(editor.Tree().GetItemRecord(0)->Expanded, 0);
    editor.View()->topLevelItem(0)->setExpanded(true);
    EXPECT_EQ(editor.Tree().GetItemRecord(0)->Expanded, 1);

    editor.SelectIndex(0);
    // Deleting item 0 takes its child along, so of the three items only the renamed separator
    // remains.
    editor.DeleteButton()->click();
    EXPECT_EQ(Texts(editor.Tree()), (std::vector<std::string>{"-"}));
    EXPECT_EQ(Texts(original), (std::vector<std::string>{"Файл"})) << "the given tree is untouched";
}

TEST(MenuEditor, PropertiesOpenTheActionSetupOfALeaf)
{
    MenuData::TMenuTree original;
    // The spaces around the text are deliberate: the caption expected below holds the name
    // trimmed.
    original.AddItem(-1, "  Пуск  ");
    TMenuEditor editor(nullptr, original);
    editor.SelectIndex(0);
    editor.PropertiesButton()->click();  // no action setup installed yet: nothing happens

    std::string caption;
    bool noPopup = false;
    // The callback stands in for the action setup dialog. It edits the condition and the action it
    // is given and returns true, and the checks below expect both edits in the editor's tree.
    MenuClas::SetActionSettingProc([&](QWidget*, const std::string& c, bool noMenu, CondCtrl::TConditionsDecoder* cond,
                                       ActnData::TActionRecord& action) {
        caption = c;
        noPopup = noMenu;
        cond->SetConditions("1 = 1");
        action.Enabled = 1;
        action.Type = ActnData::atShowScheme;
        return true;
    });
    editor.PropertiesButton()->click();
    // The installed callback refers to this test's local variables, so it has to be removed before
    // they go out of scope.
    MenuClas::SetActionSettingProc(nullptr);
    EXPECT_EQ(caption, "Действие для элемента меню (Пуск)");
    EXPECT_TRUE(noPopup);
    EXPECT_EQ(editor.Tree().ItemData(0)->Action.Type, ActnData::atShowScheme);
    EXPECT_EQ(editor.Tree().ItemData(0)->Condition->Conditions(), "1 = 1");
    // The editor works on its own copy, so the action of the source tree still has type 0.
    EXPECT_EQ(original.ItemData(0)->Action.Type, 0);
}

TEST(MenuEditor, HelpShowsItsNoteAndHeadlessRunsShowNothing)
{
    MenuData::TMenuTree tree;
    tree.AddItem(-1, "A");
    TMenuEditor editor(nullptr, tree);
    // The message log outlives a single test, so it is emptied first to make the count of one
    // below meaningful.
    MsgBoxes::ClearLog();
    editor.HelpButton()->click();
    ASSERT_EQ(MsgBoxes::Log().size(), 1u);
    EXPECT_EQ(MsgBoxes::Log()[0].Caption, "Информация");
    EXPECT_EQ(MsgBoxes::Log()[0].Text, "Здесь будет происходить вызов справочной системы.");
    editor.OkButton()->click();
    EXPECT_EQ(editor.result(), QDialog::Accepted);

    // Without a screen the call reports false, as for a dialog that was not accepted, and the tree
    // passed in keeps its single item.
    EXPECT_FALSE(MenuClas::ExecuteMenuEditor(nullptr, tree));
    EXPECT_EQ(Texts(tree), (std::vector<std::string>{"A"}));
}
