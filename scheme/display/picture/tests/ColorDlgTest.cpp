#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

#include "scheme/display/picture/ColorDlg.h"
#include "testing/ByteBuilder.h"
#include "testing/ScriptedUi.h"

namespace {

using ColorDlg::StandardColorTable;
using ColorDlg::TColorList;
using ColorDlg::TColorListDlg;
using FrameTest::TBytes;

QStringList Items(const QListWidget* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->item(i)->text();
    return texts;
}

std::vector<int32_t> Colours(const TColorList& list)
{
    std::vector<int32_t> colours;
    for (int32_t i = 0; i < list.Count; ++i)
        colours.push_back(list.Item(i)->Color);
    return colours;
}

TEST(StandardColors, AreTheSixteenNamedColoursInNumberOrder)
{
    const std::pair<const char*, int32_t> expected[16] = {{"Черный", 0x000000},         {"Темно-красный", 0x000080},
                                                          {"Зеленый", 0x008000},        {"Коричнево зеленый", 0x008080},
                                                          {"Темно синий", 0x800000},    {"Фиолетовый", 0x800080},
                                                          {"Сине зеленый", 0x808000},   {"Светло серый", 0xC0C0C0},
                                                          {"Темно серый", 0x808080},    {"Светло красный", 0x0000FF},
                                                          {"Светло зеленый", 0x00FF00}, {"Светло желтый", 0x00FFFF},
                                                          {"Светло синий", 0xFF0000},   {"Лиловый", 0xFF00FF},
                                                          {"Бирюзовый", 0xFFFF00},      {"Белый", 0xFFFFFF}};
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        const auto& item = StandardColorTable()[static_cast<size_t>(i)];
        EXPECT_EQ(ColorDlg::ItemName(item), expected[i].first);
        EXPECT_EQ(item.Color, expected[i].second);
        EXPECT_EQ(item.Index, i);
    }
}

TEST(ColorList, StreamFormIsTheCountAndThe40ByteRecords)
{
    TColorList list;
    list.AddItem(StandardColorTable()[9]);
    list.AddItem(StandardColorTable()[0]);
    const auto expected =
        TBytes().I32(2).Short("Светло красный", 31).I32(0x0000FF).I32(9).Short("Черный", 31).I32(0).I32(0).Get();
    Stream::TMemoryStream out;
    ASSERT_TRUE(list.SaveToStream(&out));
    EXPECT_EQ(out.Bytes(), expected);

    // Read back byte for byte, the bytes past a name included; loading appends.
    TBytes odd;
    odd.I32(1).U8(2).Chars("ab").Chars("tail bytes").Zeros(31 - 2 - 10).I32(0x123456).I32(77);
    TColorList back;
    back.AddItem(StandardColorTable()[15]);
    Stream::TMemoryStream in(odd.Get());
    ASSERT_TRUE(back.LoadFromStream(&in));
    ASSERT_EQ(back.Count, 2);
    EXPECT_EQ(ColorDlg::ItemName(*back.Item(1)), "ab");
    back.FreeAt(0);
    Stream::TMemoryStream again;
    ASSERT_TRUE(back.SaveToStream(&again));
    EXPECT_EQ(again.Bytes(), odd.Get());
}

TEST(ColorList, DamagedStreamsAreRefused)
{
    const auto record = TBytes().Short("x", 31).I32(1).I32(2).Get();
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        int32_t Kept;
    };
    const TCase cases[] = {
        {"no count", TBytes().U8(1).Get(), 0},
        {"count beyond the data", TBytes().I32(2).Append(record).Zeros(39).Get(), 1},
        {"negative count", TBytes().I32(-3).Get(), 0},
        {"count beyond any sane list", TBytes().I32(0x7FFFFFFF).Append(record).Get(), 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TColorList list;
        Stream::TMemoryStream in(c.Bytes);
        EXPECT_FALSE(list.LoadFromStream(&in));
        EXPECT_EQ(list.Count, c.Kept);
    }
    TColorList list;
    EXPECT_FALSE(list.LoadFromStream(nullptr));
    EXPECT_FALSE(list.SaveToStream(nullptr));
}

TEST(ColorList, ContainsComparesColoursAndAssignReplaces)
{
    TColorList list;
    list.AddItem(StandardColorTable()[9]);
    ColorDlg::TColorListItem other = StandardColorTable()[0];
    EXPECT_FALSE(list.Contains(other));
    other.Color = 0x0000FF;  // another name and index, the same colour
    EXPECT_TRUE(list.Contains(other));

    TColorList source;
    source.AddItem(StandardColorTable()[1]);
    source.AddItem(StandardColorTable()[2]);
    list.Assign(&source);
    EXPECT_EQ(Colours(list), (std::vector<int32_t>{0x000080, 0x008000}));
    list.Assign(nullptr);
    EXPECT_EQ(list.Count, 2);
}

TEST(ColorList, ItemPictureIsAFramedSquareOnTheSelectionColour)
{
    const std::vector<std::string> rows = {
        "....................", "....................", "....................", "..kkkkkkkkkkkkkk....",
        "..kcccccccccccck....", "..kcccccccccccck....", "..kcccccccccccck....", "..kcccccccccccck....",
        "..kcccccccccccck....", "..kcccccccccccck....", "..kcccccccccccck....", "..kkkkkkkkkkkkkk....",
        "....................", "....................", "....................",
    };
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected);
        const auto picture = ColorDlg::MakeColorItemPicture(0x00FF00, selected);
        ASSERT_EQ(picture->Width(), 20);
        ASSERT_EQ(picture->Height(), 15);
        const std::map<char, Canvas::TColor> legend = {
            {'.', selected ? 0x800000 : 0xFFFFFF}, {'k', 0x000000}, {'c', 0x00FF00}};
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(picture->PixelColor(x, y), legend.at(rows[static_cast<size_t>(y)][static_cast<size_t>(x)]))
                    << "pixel (" << x << ", " << y << ")";
    }
}

// ---- the dialog ---------------------------------------------------------------------------

class ColorRestriction : public testing::Test {
protected:
    void SetUp() override
    {
        List.AddItem(StandardColorTable()[9]);
        List.AddItem(StandardColorTable()[9]);
        List.AddItem(StandardColorTable()[0]);
    }
    TColorList List;
};

TEST_F(ColorRestriction, ForbiddenColoursShowOnceInNumberOrder)
{
    TColorListDlg dialog(nullptr, &List);
    EXPECT_EQ(dialog.windowTitle(), "Ограничения на цвет");
    EXPECT_EQ(Items(dialog.DisabledColorListBox), (QStringList{"0", "9"}));
    EXPECT_EQ(Items(dialog.EnabledColorListBox),
              (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "10", "11", "12", "13", "14", "15"}));
    EXPECT_EQ(dialog.EnabledColorListBox->currentRow(), 0);
    EXPECT_EQ(dialog.DisabledColorListBox->currentRow(), 0);
    dialog.OkBitBtn->click();
    EXPECT_EQ(Colours(dialog.List()), (std::vector<int32_t>{0x000000, 0x0000FF}));
}

TEST_F(ColorRestriction, ColoursMoveBetweenTheBoxes)
{
    TColorListDlg dialog(nullptr, &List);
    dialog.EnabledColorListBox->setCurrentRow(2);  // "3"
    dialog.AddButton->click();
    EXPECT_EQ(Items(dialog.DisabledColorListBox), (QStringList{"0", "9", "3"}));
    dialog.DisabledColorListBox->setCurrentRow(0);
    dialog.DelButton->click();
    EXPECT_EQ(Items(dialog.DisabledColorListBox), (QStringList{"9", "3"}));
    EXPECT_EQ(Items(dialog.EnabledColorListBox).back(), "0");

    // Nothing happens without a selection.
    dialog.DisabledColorListBox->clearSelection();
    dialog.DisabledColorListBox->setCurrentRow(-1);
    dialog.DelButton->click();
    EXPECT_EQ(dialog.DisabledColorListBox->count(), 2);

    dialog.DelAllButton->click();
    EXPECT_EQ(dialog.DisabledColorListBox->count(), 0);
    EXPECT_EQ(Items(dialog.EnabledColorListBox).mid(13), (QStringList{"0", "9", "3"}));
    EXPECT_FALSE(dialog.DisabledColorListBox->isEnabled());
    EXPECT_FALSE(dialog.DelButton->isEnabled());
    EXPECT_FALSE(dialog.DelAllButton->isEnabled());
    EXPECT_TRUE(dialog.AddButton->isEnabled());

    // A double click on the allowed box adds.
    for (int i = 0; i < 16; ++i) {
        dialog.EnabledColorListBox->setCurrentRow(0);
        emit dialog.EnabledColorListBox->itemDoubleClicked(dialog.EnabledColorListBox->currentItem());
    }
    EXPECT_EQ(dialog.EnabledColorListBox->count(), 0);
    EXPECT_FALSE(dialog.AddButton->isEnabled());
    EXPECT_FALSE(dialog.EnabledColorListBox->isEnabled());
    EXPECT_TRUE(dialog.DelAllButton->isEnabled());
}

TEST_F(ColorRestriction, DoneStoresTheForbiddenColoursInBoxOrderAndCancelNothing)
{
    ScriptedUi::TScript ui;
    ui.Drive([](QWidget* modal) {
        auto* dialog = dynamic_cast<TColorListDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->DelAllButton->click();
        dialog->CancelBitBtn->click();
    });
    EXPECT_FALSE(ColorDlg::ExecuteColorRestrictionDialog(nullptr, &List));
    EXPECT_EQ(List.Count, 3);

    ui.Drive([](QWidget* modal) {
        auto* dialog = dynamic_cast<TColorListDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->EnabledColorListBox->setCurrentRow(13);  // "15"
        dialog->AddButton->click();
        dialog->EnabledColorListBox->setCurrentRow(0);  // "1"
        dialog->AddButton->click();
        dialog->OkBitBtn->click();
    });
    EXPECT_TRUE(ColorDlg::ExecuteColorRestrictionDialog(nullptr, &List));
    EXPECT_EQ(Colours(List), (std::vector<int32_t>{0x000000, 0x0000FF, 0xFFFFFF, 0x000080}));
    EXPECT_EQ(ColorDlg::ItemName(*List.Item(3)), "Темно-красный");
    EXPECT_EQ(List.Item(3)->Index, 1);

    ui.Drive([](QWidget* modal) {
        auto* dialog = dynamic_cast<TColorListDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->OkBitBtn->click();
    });
    EXPECT_FALSE(ColorDlg::ExecuteColorRestrictionDialog(nullptr, nullptr));
}

}  // namespace
