// The pop-up menu tree: tree operations, the menu stream against hand-built bytes,
// damaged streams, and menus built from trees.
#include <gtest/gtest.h>

#include <QMenu>

#include "platform/data/Stream.h"
#include "scheme/frame/actions/MenuData.h"
#include "testing/ByteBuilder.h"

using MenuData::TMenuTree;

namespace {

// The leading tabs stay in the texts, so one vector comparison covers both order and nesting.
std::vector<std::string> Texts(const TMenuTree& tree)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < tree.Count; ++i)
        out.push_back(tree.GetItemRecord(i)->Text);
    return out;
}

// File
//   Open
//   Save
// Exit
void MakeSample(TMenuTree& tree)
{
    // A failed ASSERT leaves only this helper, not the test that called it. The resulting indexes
    // are File 0, Open 1, Save 2 and Exit 3; Exit is added next to File but lands after its whole
    // subtree.
    ASSERT_EQ(tree.AddItem(-1, "File"), 1);
    ASSERT_EQ(tree.AddChild(0, "Open"), 1);
    ASSERT_EQ(tree.AddChild(0, "Save"), 1);
    ASSERT_EQ(tree.AddItem(0, "Exit"), 1);
}

}  // namespace

TEST(MenuTree, AddInsertsAfterSubtreesAndDeleteTakesTheSubtree)
{
    TMenuTree tree;
    // On an empty tree neither -1 nor 0 names a parent, so no child can be added.
    EXPECT_EQ(tree.AddChild(-1, "x"), 0);
    EXPECT_EQ(tree.AddChild(0, "x"), 0);
    MakeSample(tree);
    EXPECT_EQ(Texts(tree), (std::vector<std::string>{"File", "\tOpen", "\tSave", "Exit"}));
    EXPECT_EQ(tree.GetLevel(2), 1);
    // The sample has four items, so index 4 is one past the end and gives -1, as a negative index
    // does.
    EXPECT_EQ(tree.GetLevel(4), -1);
    EXPECT_EQ(tree.GetLevel(-1), -1);
    EXPECT_EQ(tree.FirstChild(0), 1);
    // Open is followed by Save at the same depth, so it has no child; Exit is the last item and
    // has nothing after it.
    EXPECT_EQ(tree.FirstChild(1), -1);
    EXPECT_EQ(tree.FirstChild(3), -1);

    ASSERT_EQ(tree.AddItem(1, "Close"), 1);  // a sibling of Open, after Open
    // Recent goes in at index 2 and moves Close to 3. Edit then lands at 5, after Save, and Print
    // takes 5 in turn, which moves Edit to 6 and Exit to 7.
    ASSERT_EQ(tree.AddChild(1, "Recent"), 1);
    ASSERT_EQ(tree.AddItem(0, "Edit"), 1);    // after the whole File subtree
    ASSERT_EQ(tree.AddChild(0, "Print"), 1);  // after File's last descendant
    EXPECT_EQ(Texts(tree), (std::vector<std::string>{"File", "\tOpen", "\t\tRecent", "\tClose", "\tSave", "\tPrint",
                                                     "Edit", "Exit"}));
    // The tree now holds eight items, 0 to 7, so index 8 is refused.
    EXPECT_EQ(tree.AddItem(8, "x"), 0);

    // The new text is given without tabs; the two that mark the depth of item 2 are kept.
    ASSERT_TRUE(tree.SetText(2, "Недавние"));
    EXPECT_EQ(tree.GetItemRecord(2)->Text, "\t\tНедавние");
    EXPECT_FALSE(tree.SetText(9, "x"));

    // Open goes together with its child Recent, which takes the count from eight to six.
    ASSERT_TRUE(tree.DeleteItem(1));
    EXPECT_EQ(Texts(tree), (std::vector<std::string>{"File", "\tClose", "\tSave", "\tPrint", "Edit", "Exit"}));
    ASSERT_TRUE(tree.DeleteItem(0));
    EXPECT_EQ(Texts(tree), (std::vector<std::string>{"Edit", "Exit"}));
    EXPECT_FALSE(tree.DeleteItem(2));
    EXPECT_FALSE(tree.DeleteItem(-1));
}

TEST(MenuTree, TextFormAndStreamFormAreByteExact)
{
    TMenuTree tree;
    MakeSample(tree);
    ASSERT_TRUE(tree.SetText(0, "Файл"));
    tree.GetItemRecord(0)->Expanded = 1;
    // The same index is deleted twice on purpose: once Save is gone, Exit has moved up to index 2.
    // File and Open remain.
    ASSERT_TRUE(tree.DeleteItem(2));
    ASSERT_TRUE(tree.DeleteItem(2));
    auto* open = tree.ItemData(1);
    ASSERT_NE(open, nullptr);
    open->Action.Enabled = 1;
    open->Action.Type = ActnData::atShowScheme;
    open->Action.Tail = ActnData::MakeNameBlock(3, "Main");
    open->Condition->SetConditions("1 = 0");

    Stream::TMemoryStream text;
    ASSERT_TRUE(tree.SaveAsText(&text));
    FrameTest::TBytes lines;
    // The text form keeps the tab as the depth mark and ends each line with CR LF, the last one
    // included.
    lines.Text("Файл\r\n\tOpen\r\n");
    EXPECT_EQ(text.Bytes(), lines.Get());

    FrameTest::TBytes expected;
    // The stream starts with the item count. For each item follow its record, its action, the
    // action's tail if there is one, and two condition blocks.
    expected.I32(2);
    expected.Short("Файл").I32(0).I32(300).U8(1).Zeros(3);
    expected.U8(0).Zeros(7).Short("").U8(0).Zeros(3).I32(0).I32(0).Zeros(20);
    expected.Header(0, 0).Header(2, 4).I32(0);
    expected.Short("\tOpen").I32(0).I32(300).U8(0).Zeros(3);
    // The 1044 announced here is the length of the tail on the next line: 1 byte, 256 for the
    // short string and 787 zeros.
    expected.U8(1).Zeros(7).Short("").U8(3).Zeros(3).I32(1044).I32(0).Zeros(20);
    expected.U8(3).Short("Main").Zeros(256 + 256 + 259 + 4 + 12);
    expected.Header(0, 5).Text("1 = 0").Header(2, 4).I32(0);
    Stream::TMemoryStream stream;
    ASSERT_TRUE(tree.SaveToStream(&stream));
    EXPECT_EQ(stream.Bytes(), expected.Get());

    // Loading from the hand-built bytes ties the reader to the written layout, not just to what
    // the writer produces.
    Stream::TMemoryStream input(expected.Get());
    TMenuTree loaded;
    ASSERT_TRUE(loaded.LoadFromStream(&input));
    EXPECT_EQ(Texts(loaded), Texts(tree));
    EXPECT_EQ(loaded.GetItemRecord(0)->Expanded, 1);
    ASSERT_NE(loaded.ItemData(1), nullptr);
    EXPECT_EQ(loaded.ItemData(1)->Action.Tail, open->Action.Tail);
    EXPECT_EQ(loaded.ItemData(1)->Action.Enabled, 1);
    EXPECT_EQ(loaded.ItemData(1)->Condition->Conditions(), "1 = 0");

    // CopyTo appends to what the other tree holds.
    TMenuTree other;
    other.AddItem(-1, "Before");
    ASSERT_TRUE(tree.CopyTo(&other));
    EXPECT_EQ(Texts(other), (std::vector<std::string>{"Before", "Файл", "\tOpen"}));
}

TEST(MenuTree, DamagedStreamsKeepTheItemsReadBefore)
{
    TMenuTree tree;
    MakeSample(tree);
    Stream::TMemoryStream stream;
    ASSERT_TRUE(tree.SaveToStream(&stream));
    const std::vector<uint8_t> good = stream.Bytes();
    // The size of an item without a tail or condition text: a 268-byte record, a 296-byte action,
    // an empty 20-byte block and a 24-byte block, 608 in all. The offsets below hold only while
    // the sample items stay that plain.
    const size_t itemBytes = 268 + 296 + 20 + 24;

    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        int32_t Kept;
    };
    std::vector<TCase> cases;
    auto cut = good;
    // The cut falls at 4 + 1216 + 100 = 1320, which is 100 bytes into the third item, so two whole
    // items come before it.
    cut.resize(4 + 2 * itemBytes + 100);
    cases.push_back({"cut in the third item", cut, 2});
    auto tail = good;
    const size_t sizeAt = 4 + itemBytes + 268 + 268;  // the second item's tail size
    // Read in little-endian order these bytes give 0x0FFFFFFF, a positive size far larger than the
    // stream. This exercises the check against the remaining bytes, not the one for negative
    // values.
    tail[sizeAt] = 0xFF, tail[sizeAt + 1] = 0xFF, tail[sizeAt + 2] = 0xFF, tail[sizeAt + 3] = 0x0F;
    cases.push_back({"tail beyond the stream", tail, 1});
    auto mark = good;
    mark[4 + 268 + 296] = 'X';  // the first condition's block mark
    cases.push_back({"broken condition block", mark, 0});
    auto count = good;
    // Byte 3 is the highest of the little-endian count, so 0x80 sets the sign bit and turns 4 into
    // a negative number.
    count[3] = 0x80;
    cases.push_back({"negative count", count, 0});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Stream::TMemoryStream input(c.Bytes);
        TMenuTree loaded;
        // A failed load still leaves the items completed before the damage in the tree; the item
        // being read is not counted.
        EXPECT_FALSE(loaded.LoadFromStream(&input));
        EXPECT_EQ(loaded.Count, c.Kept);
    }
}

TEST(MenuTree, BuildMenuFollowsTheTree)
{
    TMenuTree tree;
    tree.AddItem(-1, "Файл");      // 0
    tree.AddChild(0, "Открыть");   // 1: locked
    tree.AddItem(1, "-");          // 2
    tree.AddItem(2, "-линия");     // 3
    tree.AddItem(3, "Вложенное");  // 4
    tree.AddChild(4, "Глубже");    // 5
    tree.AddItem(0, "Выход");      // 6
    tree.AddItem(6, "");           // 7
    // A condition that holds locks its item, and one that does not hold leaves it enabled, so
    // items 1 and 6 cover both outcomes.
    tree.ItemData(1)->Condition->SetConditions("1 = 1");
    tree.ItemData(6)->Condition->SetConditions("1 = 0");

    QMenu menu;
    // This action must be gone after BuildMenu; the count of three top-level actions below would
    // be four if the menu were not cleared first.
    menu.addAction("stale");
    std::vector<int32_t> clicked;
    ASSERT_TRUE(tree.BuildMenu(&menu, [&](int32_t i) { clicked.push_back(i); }));
    const auto top = menu.actions();
    // Only items 0, 6 and 7 are at depth 0; the others hang in submenus.
    ASSERT_EQ(top.size(), 3);
    EXPECT_EQ(top[0]->text(), QString::fromUtf8("Файл"));
    ASSERT_NE(top[0]->menu(), nullptr);
    EXPECT_EQ(top[0]->data().toInt(), 0);
    EXPECT_EQ(top[1]->text(), QString::fromUtf8("Выход"));
    EXPECT_TRUE(top[1]->isEnabled());
    // An item with empty text is shown as a single space.
    EXPECT_EQ(top[2]->text(), " ");
    const auto file = top[0]->menu()->actions();
    ASSERT_EQ(file.size(), 4);
    EXPECT_EQ(file[0]->text(), QString::fromUtf8("Открыть"));
    EXPECT_FALSE(file[0]->isEnabled()) << "a leaf whose condition is True is locked";
    EXPECT_TRUE(file[1]->isSeparator());
    // A leading dash is enough to make a separator, even with text after it, and the action still
    // carries its tree index.
    EXPECT_TRUE(file[2]->isSeparator());
    EXPECT_EQ(file[2]->data().toInt(), 3);
    ASSERT_NE(file[3]->menu(), nullptr);
    const auto deeper = file[3]->menu()->actions();
    ASSERT_EQ(deeper.size(), 1);
    EXPECT_EQ(deeper[0]->data().toInt(), 5);

    top[1]->trigger();
    deeper[0]->trigger();
    top[0]->trigger();  // a submenu's own item has no click handler
    // The handler receives tree indexes, not menu positions, in the order of the triggers.
    EXPECT_EQ(clicked, (std::vector<int32_t>{6, 5}));
}

TEST(MenuTree, BrokenChainsAndForeignDataBuildNoMenu)
{
    TMenuTree skip;
    skip.AddItem(-1, "A");
    skip.AddItem(0, "B");
    // Writing the record directly gets round AddChild, which goes one level down at a time. A step
    // from depth 0 to 2 leaves the item without a parent.
    skip.GetItemRecord(1)->Text = "\t\tB";  // two levels below A
    QMenu menu;
    EXPECT_FALSE(skip.BuildMenu(&menu, nullptr));

    TMenuTree first;
    first.AddItem(-1, "A");
    first.GetItemRecord(0)->Text = "\tA";  // the first item is not at the top
    EXPECT_FALSE(first.BuildMenu(&menu, nullptr));

    TMenuTree foreign;
    foreign.AddItem(-1, "A");
    // A record whose data size is not the expected one is refused both when building a menu and
    // when saving.
    foreign.GetItemRecord(0)->DataSize = 4;
    EXPECT_FALSE(foreign.BuildMenu(&menu, nullptr));
    Stream::TMemoryStream stream;
    EXPECT_FALSE(foreign.SaveToStream(&stream));
}
