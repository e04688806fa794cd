// The extended-data editor on the agent's temporary test project: rows of a block, the
// batch import rule, the document, and the dialog driven through its controls.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "agent/MBusExtendEditor.h"
#include "agent/tests/AgentProject.h"
#include "core/MsgBoxes.h"
#include "platform/text/Cp1251.h"
#include "testing/ScriptedUi.h"
#include "testing/TempDir.h"

namespace {

using MBusExtend::TAdditionalDriverProc;
using MBusExtend::TExtendModbusDataBlock;
using MBusExtend::TExtendReqisterItem;
using MBusExtendEditor::TExtDataEditor;

// Each test gets its own project, map and configuration. Config is declared after Map, so it is
// destroyed first and never outlives the variable list it was given.
class ExtendEditorTest : public testing::Test {
protected:
    void SetUp() override
    {
        Project.Load();
        ASSERT_TRUE(Map.LoadFromProject());
        Config.SetVariableList(&Map);
        // The log of message boxes is shared between tests, and several of them count its entries
        // from zero.
        MsgBoxes::ClearLog();
    }
    TExtendReqisterItem Register(const std::string& name, const std::string& tags)
    {
        TExtendReqisterItem item;
        item.Name = name;
        item.TagList = tags;
        // Turns the text list into tag entries by looking the names up in the map, so the map must
        // be loaded already. A name that is not found keeps its place in the list, which holds the
        // numbering of the bits after it.
        item.ResolveTags(&Map);
        return item;
    }
    TExtendModbusDataBlock SampleBlock()
    {
        TExtendModbusDataBlock block;
        block.Name = "Блок 1";
        block.StartAddress = 100;
        block.Registers = {Register("Пусто", ""), Register("Уровень", "Alpha"), Register("Биты", "Alpha;Nope;Gam"),
                           Register("Расход", "Beta"), Register("Z", "Gam")};
        // Addresses come last because they depend on the width of each register. From 100 the five
        // registers start at 100, 101, 102, 103 and 105: Beta is 32 bits wide and takes 103 and
        // 104, while the empty register and the bit register take one word each.
        block.AssignAddresses();
        return block;
    }
    std::vector<MsgBoxes::TShownBox> Boxes() const { return MsgBoxes::Log(); }

    AgentTest::TTempProject Project;
    MBusVars::TAGENTVariableList Map;
    TAdditionalDriverProc Config;
};

TEST_F(ExtendEditorTest, RowsOfReserveTypedAndBitRegisters)
{
    const auto rows = MBusExtendEditor::BlockRows(SampleBlock());
    // A register with several tags becomes one row for each bit, and all of them carry the same
    // Index, so a grid row can be traced back to its register. The unknown tag still occupies
    // 102.1 as a reserve. A typed row shows the register's name and puts the tag's description
    // under Units, while a bit row shows the description as its name. Gam has no description,
    // hence the empty texts, and its divider 2.5 is written with a decimal comma.
    const MBusExtendEditor::TModbusViewItemStruct expected[] = {
        {"100", "---", "Резерв", "16U", "0", "---", 0},     {"101", "Alpha", "Уровень", "16U", "1", "Первый", 1},
        {"102.0", "Alpha", "Первый", "BIT", "1", "---", 2}, {"102.1", "---", "Резерв", "BIT", "1", "---", 2},
        {"102.2", "Gam", "", "BIT", "1", "---", 2},         {"103", "Beta", "Расход", "32U", "100", "Второй", 3},
        {"105", "Gam", "Z", "16S", "2,5", "", 4},
    };
    // A wrong row count stops the test here, before the loop could index past the end of rows.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].Address);
        EXPECT_EQ(rows[i].Address, expected[i].Address);
        EXPECT_EQ(rows[i].Tag, expected[i].Tag);
        EXPECT_EQ(rows[i].Name, expected[i].Name);
        EXPECT_EQ(rows[i].Type, expected[i].Type);
        EXPECT_EQ(rows[i].Divider, expected[i].Divider);
        EXPECT_EQ(rows[i].Units, expected[i].Units);
        EXPECT_EQ(rows[i].Index, expected[i].Index);
    }
}

TEST_F(ExtendEditorTest, BatchImportAsBitsAndByPrefix)
{
    MBusPaketImport::TImportVariablesList list;
    // A 16-bit register holds 16 tags, so 33 tags make registers of 16, 16 and 1. None of these
    // names is in the map, and they are imported all the same.
    for (int i = 1; i <= 33; ++i)
        list.Items.push_back({"T" + std::to_string(i), "Описание " + std::to_string(i), 0, 0});
    list.Prefix = "Bitmap ";
    list.UseTagNames = false;
    list.ImportAsBits = true;
    TExtendModbusDataBlock block;
    block.StartAddress = 10;
    MBusExtendEditor::ImportPacket(block, list, &Map);
    ASSERT_EQ(block.Registers.size(), 3u);
    const size_t sizes[] = {16, 16, 1};
    for (size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(block.Registers[r].Name, "Bitmap " + std::to_string(r + 1));
        EXPECT_EQ(block.Registers[r].Tags.size(), sizes[r]);
        // Bit registers are one word wide whatever number of tags they hold, so the addresses run
        // 10, 11, 12.
        EXPECT_EQ(block.Registers[r].Address, static_cast<int32_t>(10 + r));
        EXPECT_TRUE(block.Registers[r].ReadOnly);
    }
    EXPECT_EQ(block.Registers[2].TagList, "T33");
    EXPECT_EQ(block.Registers[0].TagList.substr(0, 9), "T1;T2;T3;");

    // One register per tag: named by the description, or by the prefix and number.
    MBusPaketImport::TImportVariablesList typed;
    // Only names are given here; the descriptions that become the register names are found through
    // the map.
    typed.AddTagNames(std::vector<std::string>{"Alpha", "Beta"});
    // The spaces around the prefix do not reach the names: it is trimmed and joined to the number
    // by a single space, giving "Слово 1".
    typed.Prefix = "  Слово ";
    TExtendModbusDataBlock named;
    named.StartAddress = 0;
    MBusExtendEditor::ImportPacket(named, typed, &Map);
    ASSERT_EQ(named.Registers.size(), 2u);
    EXPECT_EQ(named.Registers[0].Name, "Первый");
    EXPECT_EQ(named.Registers[1].Name, "Второй");
    // Alpha is 16 bits wide, so Beta starts one register after it.
    EXPECT_EQ(named.Registers[1].Address, 1);
    typed.UseTagNames = false;
    TExtendModbusDataBlock numbered;
    numbered.StartAddress = 0;
    MBusExtendEditor::ImportPacket(numbered, typed, &Map);
    EXPECT_EQ(numbered.Registers[0].Name, "Слово 1");
    EXPECT_EQ(numbered.Registers[1].Name, "Слово 2");
}

TEST_F(ExtendEditorTest, DocumentOfAllBlocks)
{
    MBusExtend::TExtendModbusDataList list;
    TExtendModbusDataBlock block;
    block.Name = "B";
    block.StartAddress = 7;
    block.Registers = {Register("Уровень", "Alpha"), Register("R", "")};
    block.AssignAddresses();
    // The second block has no registers and must still produce its name, the column heading and
    // the closing blank line.
    list.Blocks = {block, TExtendModbusDataBlock{"Пустой", 0, 0, {}}};
    // Lines end in CR LF and columns are parted by tabs. The register without a tag is printed as
    // a reserve with divider 0, and its own name "R" does not appear.
    EXPECT_EQ(MBusExtendEditor::DocumentText(list),
              "B\r\n\r\nAddress\tDescription\tTag name\tSize\tDevider\tUnits\r\n"
              "7\tУровень\tAlpha\t16U\t1\tПервый\r\n"
              "8\tРезерв\t---\t16U\t0\t---\r\n"
              "\r\n"
              "Пустой\r\n\r\nAddress\tDescription\tTag name\tSize\tDevider\tUnits\r\n"
              "\r\n");
}

TEST_F(ExtendEditorTest, AccessListThroughTheControls)
{
    TExtDataEditor editor(nullptr, Config);
    EXPECT_FALSE(editor.AccessAddButton->isEnabled());
    // An address made of blanks counts as empty, so Add stays disabled.
    editor.IpEdit->setText("  ");
    EXPECT_FALSE(editor.AccessAddButton->isEnabled());
    editor.IpEdit->setText("192.168.1.*");
    editor.ReadOnlyAccessCheck->setChecked(true);
    EXPECT_TRUE(editor.AccessAddButton->isEnabled());
    // Update needs a selected entry and the list is still empty, so a valid address alone does not
    // enable it.
    EXPECT_FALSE(editor.AccessUpdateButton->isEnabled());
    // A click on a disabled button does nothing in Qt, so these clicks also depend on the enabled
    // state checked above.
    editor.AccessAddButton->click();
    editor.IpEdit->setText("10.0.0.1");
    editor.ReadOnlyAccessCheck->setChecked(false);
    editor.FullAccessCheck->setChecked(true);
    editor.AccessAddButton->click();
    editor.IpEdit->setText("10.0.0.2");
    editor.BlockedCheck->setChecked(true);
    editor.AccessAddButton->click();
    // Each added entry becomes the current one, here the third.
    EXPECT_EQ(editor.AccessList->currentRow(), 2);

    // Selecting a row loads its entry into the controls, replacing what was typed for the last
    // one. Update then writes the controls back to that same row.
    editor.AccessList->setCurrentRow(0);
    EXPECT_EQ(editor.IpEdit->text().toStdString(), "192.168.1.*");
    EXPECT_TRUE(editor.ReadOnlyAccessCheck->isChecked());
    EXPECT_FALSE(editor.BlockedCheck->isChecked());
    editor.IpEdit->setText("192.168.2.*");
    editor.AccessUpdateButton->click();

    editor.AccessList->setCurrentRow(2);
    // Removes the blocked entry 10.0.0.2. The selection falls back to the row that is now last,
    // and the controls follow it, so a further Update would apply to 10.0.0.1.
    editor.AccessDeleteButton->click();
    EXPECT_EQ(editor.AccessList->currentRow(), 1);  // the last entry
    EXPECT_EQ(editor.IpEdit->text().toStdString(), "10.0.0.1");

    const auto& items = editor.Config().AccessList.Items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Ip, "192.168.2.*");
    // Enabled is the reverse of the Blocked box, which was clear for this entry.
    EXPECT_TRUE(items[0].Enabled);
    EXPECT_TRUE(items[0].ReadOnly);
    EXPECT_FALSE(items[0].FullAccess);
    EXPECT_EQ(items[1].Ip, "10.0.0.1");
    EXPECT_FALSE(items[1].ReadOnly);
    EXPECT_TRUE(items[1].FullAccess);
    EXPECT_TRUE(Config.AccessList.Items.empty());  // the editor works on a copy
}

TEST_F(ExtendEditorTest, AccessListImportRefusesAnotherRootAndExportRoundTrips)
{
    TempDir::TTempDir dir;
    Config.AccessList.Items = {{"10.1.1.1", true, false, true}};
    TExtDataEditor editor(nullptr, Config);

    // This is well-formed XML, so it is the root element that makes the import fail. A missing
    // file fails with the same message, and in both cases the existing entry is kept.
    dir.Write("other.xml", "<extend_modbus_registers></extend_modbus_registers>");
    EXPECT_FALSE(editor.ImportAccessList(dir.Root + "other.xml"));
    EXPECT_FALSE(editor.ImportAccessList(dir.Root + "missing.xml"));
    ASSERT_EQ(editor.Config().AccessList.Items.size(), 1u);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[0].Kind, MsgBoxes::TKind::Error);
    EXPECT_EQ(Boxes()[0].Caption, "Ошибка");
    EXPECT_EQ(Boxes()[0].Text,
              "Ошибка загрузки данных из внешнего файла. Возможно формат файла не соответствует требуемому.");

    EXPECT_TRUE(editor.ExportAccessList(dir.Root + "access.xml"));
    EXPECT_EQ(Boxes().back().Text, "Данные успешно сохранены на диск вашего компьютера.");
    EXPECT_EQ(Boxes().back().Caption, "Информация");
    // Export does not create missing folders; it reports the failure in a box and returns false.
    EXPECT_FALSE(editor.ExportAccessList(dir.Root + "no/such/folder/access.xml"));
    EXPECT_EQ(Boxes().back().Text,
              "Ошибка сохранения файла на диск. Диск защищен от записи или на нем недостаточно свободного места.");

    // An editor with an empty configuration shows that the entry really comes from the file. The
    // import must also refill the visible list, not just the data behind it.
    TExtDataEditor other(nullptr, TAdditionalDriverProc{});
    EXPECT_TRUE(other.ImportAccessList(dir.Root + "access.xml"));
    EXPECT_EQ(Boxes().back().Text, "Успешная загрузка данных из внешнего файла.");
    ASSERT_EQ(other.Config().AccessList.Items.size(), 1u);
    EXPECT_EQ(other.Config().AccessList.Items[0].Ip, "10.1.1.1");
    EXPECT_TRUE(other.Config().AccessList.Items[0].FullAccess);
    EXPECT_EQ(other.AccessList->count(), 1);
}

TEST_F(ExtendEditorTest, AccessListButtonsTakeTheFileChosenInTheFileDialogs)
{
    TempDir::TTempDir dir;
    const QString file = QString::fromStdString(dir.Root + "access.xml");
    Config.AccessList.Items = {{"10.1.1.1", true, false, true}};
    TExtDataEditor editor(nullptr, Config);
    TExtDataEditor other(nullptr, TAdditionalDriverProc{});
    // Answers the file picks from a queue, so no real dialog opens and waits for a user.
    ScriptedUi::TScript ui;
    // Clicks button with the file pick it opens answered by name (empty: cancelled); the
    // pick must be titled title and of kind (a save or an open).
    const auto choose = [&ui](QPushButton* button, const std::string& title, HostUi::TPick kind, const QString& name) {
        // The answer is queued before the click because the pick is opened and resolved while the
        // click is being handled. An empty name becomes nullopt, which stands for a cancelled
        // pick.
        ui.QueuePick(kind, name.isEmpty() ? std::nullopt : std::optional<std::string>(name.toStdString()));
        button->click();
        // An empty queue proves that the click did open a pick; a button that did nothing would
        // leave the answer waiting.
        EXPECT_EQ(ui.PendingPicks(), 0u) << title;
        EXPECT_EQ(ui.LastPickKind(), kind) << title;
        EXPECT_EQ(ui.LastPickHint().Title, title);
    };
    const std::string save = "Сохранить в XML файл...";
    const std::string load = "Загрузить из XML файла...";
    using HostUi::TPick;

    // Cancelled choices write, read and say nothing.
    choose(editor.AccessExportButton, save, TPick::SaveFile, {});
    // This editor begins with an empty list, so the later import through the same button can be
    // told from entries it already had.
    choose(other.AccessImportButton, load, TPick::OpenFile, {});
    EXPECT_FALSE(dir.Exists("access.xml"));
    EXPECT_TRUE(other.Config().AccessList.Items.empty());
    EXPECT_TRUE(Boxes().empty());

    choose(editor.AccessExportButton, save, TPick::SaveFile, file);
    ASSERT_TRUE(dir.Exists("access.xml"));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes().back().Text, "Данные успешно сохранены на диск вашего компьютера.");

    choose(other.AccessImportButton, load, TPick::OpenFile, file);
    ASSERT_EQ(other.Config().AccessList.Items.size(), 1u);
    EXPECT_EQ(other.Config().AccessList.Items[0].Ip, "10.1.1.1");
    EXPECT_EQ(Boxes().back().Text, "Успешная загрузка данных из внешнего файла.");
}

TEST_F(ExtendEditorTest, BlocksAndRegistersThroughTheControls)
{
    TExtDataEditor editor(nullptr, Config);
    EXPECT_EQ(editor.Grid->rowCount(), 1);  // no block: one empty row
    editor.BlockNameEdit->setText("Насосы");
    editor.StartSpin->setValue(200);
    editor.BlockAddButton->click();
    ASSERT_EQ(editor.BlockCombo->currentIndex(), 0);

    // A block alone is not enough to add a register; the controls for its tags are still empty.
    EXPECT_FALSE(editor.RegAddButton->isEnabled());
    editor.TagsEdit->setText("Beta");
    editor.RegNameEdit->setText("Расход");
    editor.RegAddButton->click();
    editor.TagsEdit->setText("Alpha;Gam");
    editor.RegNameEdit->setText("Биты");
    editor.RegAddButton->click();
    // Beta gives one row and the two tags of the bit register give two. Beta fills 200 and 201, so
    // the bits start at 202.
    ASSERT_EQ(editor.Grid->rowCount(), 3);
    EXPECT_EQ(editor.Grid->item(0, 0)->text().toStdString(), "200");
    EXPECT_EQ(editor.Grid->item(0, 2)->text().toStdString(), "32U");
    EXPECT_EQ(editor.Grid->item(2, 0)->text().toStdString(), "202.1");
    EXPECT_EQ(editor.Grid->item(2, 1)->text().toStdString(), "");  // Gam has no description
    // This is the register's index, not the grid row: the new register is number 1 although its
    // rows are 1 and 2.
    EXPECT_EQ(editor.SelectedRegister(), 1);
    EXPECT_TRUE(Boxes().empty());

    // Seventeen tags, then none: each says so.
    std::string many = "Alpha";
    // One more tag than a 16-bit register has bits: the first Alpha and sixteen repeats.
    for (int i = 0; i < 16; ++i)
        many += ";Alpha";
    editor.TagsEdit->setText(QString::fromStdString(many));
    // The box is a warning and not a refusal. The selected register takes all 17 tags, as the
    // check after the deletion confirms.
    editor.RegUpdateButton->click();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].Text, "Количество тегов, составляющих регистр слишком велико.");
    // A lone separator enables the button but names no tag. The register is added after the
    // warning, which brings the block to three.
    editor.TagsEdit->setText(";");
    editor.RegAddButton->click();
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].Text, "С регистром не связан ни один тег. Регистр будет выдавать значение по умолчанию.");

    editor.Grid->selectRow(0);
    EXPECT_EQ(editor.TagsEdit->text().toStdString(), "Beta");
    editor.RegDeleteButton->click();
    const TExtendModbusDataBlock& block = editor.Config().DataList.Blocks.at(0);
    ASSERT_EQ(block.Registers.size(), 2u);
    // Deleting Beta assigns the addresses again, so the next register moves from 202 down to the
    // block's start.
    EXPECT_EQ(block.Registers[0].Address, 200);
    EXPECT_EQ(block.Registers[0].Tags.size(), 17u);

    editor.BlockNameEdit->setText("Клапаны");
    editor.StartSpin->setValue(-5);
    editor.BlockUpdateButton->click();
    EXPECT_EQ(editor.BlockCombo->currentText().toStdString(), "Клапаны");
    EXPECT_EQ(editor.Config().DataList.Blocks.at(0).Size, 0);  // a negative start drops the addresses
    editor.BlockDeleteButton->click();
    EXPECT_TRUE(editor.Config().DataList.Blocks.empty());
}

TEST_F(ExtendEditorTest, PacketGoesIntoTheSelectedBlockAndTheLastRegisterIsSelected)
{
    // The editor copies the configuration when it is built, so the block has to be in place before
    // that.
    Config.DataList.Blocks.push_back(SampleBlock());
    TExtDataEditor editor(nullptr, Config);
    MBusPaketImport::TImportVariablesList list;
    list.AddTagNames(std::vector<std::string>{"Zeta", "Ab"});
    // The packet is appended to the selected block, which is the first one when the editor opens.
    // The five registers already there end at 105.
    editor.ImportPacketList(list);
    const TExtendModbusDataBlock& block = editor.Config().DataList.Blocks.at(0);
    ASSERT_EQ(block.Registers.size(), 7u);
    EXPECT_EQ(block.Registers[5].TagList, "Zeta");
    EXPECT_EQ(block.Registers[6].Address, 108);  // Zeta takes 106 and 107
    EXPECT_EQ(editor.SelectedRegister(), 6);
}

TEST_F(ExtendEditorTest, ExecuteSavesOnDaAndLeavesTheConfigurationOnCancel)
{
    TempDir::TTempDir dir;
    Config.AccessList.Items = {{"10.1.1.1", true, true, false}};
    ScriptedUi::TScript ui;
    // The script is set up before the editor is run, since the call does not return until the
    // dialog is closed. The inner lambda takes ok by value because it runs after the outer one has
    // returned.
    const auto driveEditor = [&ui](bool ok) {
        ui.Drive([ok](QWidget* window) {
            auto* editor = dynamic_cast<TExtDataEditor*>(window);
            ASSERT_NE(editor, nullptr);
            editor->IpEdit->setText("127.0.0.1");
            editor->AccessAddButton->click();
            editor->BlockNameEdit->setText("Б");
            editor->StartSpin->setValue(50);
            editor->BlockAddButton->click();
            editor->TagsEdit->setText("Alpha");
            editor->RegNameEdit->setText("Уровень");
            editor->RegAddButton->click();
            (ok ? editor->OkButton : editor->CancelButton)->click();
        });
    };
    const std::string before = Config.SaveToText();
    // Cancel is tried after the same edits that are later saved, so the unchanged text shows that
    // they were discarded and not merely absent.
    driveEditor(false);
    EXPECT_FALSE(MBusExtendEditor::ExecuteExtDataEditor(nullptr, Config));
    EXPECT_EQ(Config.SaveToText(), before);

    driveEditor(true);
    ASSERT_TRUE(MBusExtendEditor::ExecuteExtDataEditor(nullptr, Config));
    ASSERT_TRUE(Config.SaveToFile(dir.Root + "Pelistor.edd"));

    // Reading into a separate object checks the file itself. The variable list is set first so
    // that the tags of the loaded registers can be resolved.
    TAdditionalDriverProc loaded;
    loaded.SetVariableList(&Map);
    ASSERT_TRUE(loaded.LoadFromFile(dir.Root + "Pelistor.edd"));
    // One entry was there before and one was added. A third would mean that the cancelled run had
    // left its own behind.
    ASSERT_EQ(loaded.AccessList.Items.size(), 2u);
    EXPECT_EQ(loaded.AccessList.Items[1].Ip, "127.0.0.1");
    ASSERT_EQ(loaded.DataList.Blocks.size(), 1u);
    EXPECT_EQ(loaded.DataList.Blocks[0].Name, "Б");
    ASSERT_EQ(loaded.DataList.Blocks[0].Registers.size(), 1u);
    EXPECT_EQ(loaded.DataList.Blocks[0].Registers[0].Address, 50);
    EXPECT_EQ(loaded.DataList.Blocks[0].Registers[0].Tags.at(0).Name, "Alpha");
    // The file holds Windows-1251 text, so the name is converted before it is searched for in the
    // raw bytes.
    EXPECT_NE(dir.Read("Pelistor.edd").find(Cp1251::FromUtf8("Уровень")), std::string::npos);
}

}  // namespace
