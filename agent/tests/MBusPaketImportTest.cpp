// The batch import list and its dialog, on the agent's temporary test project.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <fstream>
#include <sstream>

#include "agent/MBusPaketImport.h"
#include "agent/tests/AgentProject.h"
#include "testing/ScriptedUi.h"
#include "testing/TestPaths.h"

namespace {

using MBusPaketImport::TImportVariablesList;

// Read in binary mode so that the line ends reach the name parser unchanged. A missing file gives
// an empty text, which then shows up as a wrong count of added names.
std::string Fixture(const std::string& name)
{
    std::ifstream file(TestPaths::Source("/agent/tests/fixtures/") + name, std::ios::binary);
    std::stringstream s;
    s << file.rdbuf();
    return s.str();
}

// The import list is given no project or map by the tests; it looks names up in the project loaded
// here, so loading has to come first.
class PaketImportTest : public testing::Test {
protected:
    void SetUp() override { Project.Load(); }
    AgentTest::TTempProject Project;
};

// AddTagNames returns how many names it added and takes either a text or a vector. Both forms stop
// at the first unknown name and keep what was added before it.
TEST_F(PaketImportTest, NamesFromATextUpToTheFirstUnknownOne)
{
    TImportVariablesList list;
    // Blank lines are skipped; NoSuchTag ends the processing, so Zeta is dropped.
    EXPECT_EQ(list.AddTagNames(Fixture("import_names.txt")), 3);
    ASSERT_EQ(list.Items.size(), 3u);
    // The type codes agree with the texts of the grid test below: 0 is 16U, 1 is 16S and 2 is 32U.
    const struct {
        const char* Name;
        const char* Description;
        float Divider;
        uint8_t Type;
    } expected[] = {{"Alpha", "Первый", 1, 0}, {"Beta", "Второй", 100, 2}, {"Gam", "", 2.5f, 1}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].Name);
        EXPECT_EQ(list.Items[i].Name, expected[i].Name);
        EXPECT_EQ(list.Items[i].Description, expected[i].Description);
        EXPECT_FLOAT_EQ(list.Items[i].Divider, expected[i].Divider);
        EXPECT_EQ(list.Items[i].DataType, expected[i].Type);
    }

    TImportVariablesList second;
    // Alpha exists in the project but stands after the unknown name, so the count is 1 and not 2.
    EXPECT_EQ(second.AddTagNames(std::vector<std::string>{"Gam", "Nope", "Alpha"}), 1);
    ASSERT_EQ(second.Items.size(), 1u);
    EXPECT_EQ(second.Items[0].Name, "Gam");
}

TEST_F(PaketImportTest, GridShowsTheListAndDeletesRows)
{
    TImportVariablesList list;
    list.Prefix = "Bitmap ";
    {
        // With an empty list there is nothing to select or delete, so the grid and the delete
        // button are disabled. The switches show the list's defaults: tag names on, bits off.
        MBusPaketImport::TPacketImportDialog dialog(nullptr, list);
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Импорт в пакетном режиме...");
        EXPECT_EQ(dialog.PrefixEdit->text().toStdString(), "Bitmap ");
        EXPECT_TRUE(dialog.UseTagNamesCheck->isChecked());
        EXPECT_FALSE(dialog.AsBitsCheck->isChecked());
        EXPECT_FALSE(dialog.Grid->isEnabled());
        EXPECT_FALSE(dialog.DeleteButton->isEnabled());
    }
    list.AddTagNames(std::vector<std::string>{"Alpha", "Beta", "Gam", "Ab", "Zeta"});
    MBusPaketImport::TPacketImportDialog dialog(nullptr, list);
    ASSERT_EQ(dialog.Grid->rowCount(), 5);
    // Dividers are shown with a decimal comma, and a tag that has none to show gets dashes.
    const char* rows[][4] = {{"Alpha", "Первый", "1", "16U"},
                             {"Beta", "Второй", "100", "32U"},
                             {"Gam", "", "2,5", "16S"},
                             {"Ab", "", "-----", "32S"},
                             {"Zeta", "", "-----", "32U"}};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(dialog.Grid->item(r, c)->text().toStdString(), rows[r][c]) << r << "," << c;
    // The decimal numbers are Windows colours with red in the lowest byte: 0xD9B3FF is blue D9,
    // green B3, red FF. Signed 16-bit Gam gets this one, unsigned Alpha the other.
    EXPECT_EQ(dialog.Grid->item(2, 0)->background().color(), QColor(0xFF, 0xB3, 0xD9));  // 14267391 = 0xD9B3FF
    EXPECT_EQ(dialog.Grid->item(0, 0)->background().color(), QColor(0xFF, 0xD2, 0xE9));  // 15323903 = 0xE9D2FF

    // Removing Beta at row 1 moves Gam up to index 1, in the dialog's list and not just in the
    // grid.
    dialog.Grid->selectRow(1);
    dialog.DeleteButton->click();
    ASSERT_EQ(dialog.List().Items.size(), 4u);
    EXPECT_EQ(dialog.List().Items[1].Name, "Gam");
}

TEST_F(PaketImportTest, ExecuteCopiesTheSwitchesBackOnDa)
{
    TImportVariablesList list;
    list.Prefix = "Bitmap ";
    list.AddTagNames(std::vector<std::string>{"Alpha"});
    ScriptedUi::TScript ui;
    // The script is set before the dialog is opened, because the modal call returns only after the
    // window has been closed.
    ui.Drive([](QWidget* window) {
        auto* dialog = dynamic_cast<MBusPaketImport::TPacketImportDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        dialog->PrefixEdit->setText("Слово");
        dialog->UseTagNamesCheck->setChecked(false);
        dialog->AsBitsCheck->setChecked(true);
        // The names are added to those already in the list: Alpha from before plus Beta and Gam
        // make the 3 expected after the confirmation.
        dialog->AddNames("Beta\r\nGam");
        dialog->OkButton->click();
    });
    ASSERT_TRUE(MBusPaketImport::ExecutePacketImportDialog(nullptr, list));
    EXPECT_EQ(list.Prefix, "Слово");
    EXPECT_FALSE(list.UseTagNames);
    EXPECT_TRUE(list.ImportAsBits);
    EXPECT_EQ(list.Items.size(), 3u);

    ui.Drive([](QWidget* window) {
        auto* dialog = dynamic_cast<MBusPaketImport::TPacketImportDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        dialog->AddNames("Zeta");
        dialog->CancelButton->click();
    });
    // Zeta was added inside the dialog but cancelling leaves the caller's list as it was, still
    // with 3 items.
    EXPECT_FALSE(MBusPaketImport::ExecutePacketImportDialog(nullptr, list));
    EXPECT_EQ(list.Items.size(), 3u);
}

}  // namespace
