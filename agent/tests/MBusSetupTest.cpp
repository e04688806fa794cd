/*
 * Drives the agent's settings dialog through its controls and checks what reaches the screen, the
 * settings in memory, Pelistor.ini and Pelistor.edd. The settings and the two log switches are
 * shared by the whole process, so the fixture puts defaults in place before a test and restores
 * the earlier values after it. Some tests build the dialog directly; the ones about saving and
 * cancelling go through AgentSetup, whose modal window is operated by a callback registered
 * beforehand. The extended configuration is edited as a copy, which replaces the caller's object
 * only when the dialog is confirmed.
 */
#include "agent/MBusSetup.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <cstring>
#include <filesystem>

#include "agent/MBusConf.h"
#include "core/Project.h"
#include "kit/dialogs/MessageBoxes.h"
#include "platform/text/Cp1251.h"
#include "testing/ScriptedUi.h"
#include "testing/TempDir.h"
#include "testing/TestPaths.h"

using MBusSetup::TAgentSetupDialog;

namespace {

// Keeps the module's settings and switches of one test away from the others.
class SetupDialog : public testing::Test {
protected:
    void SetUp() override
    {
        // The copies must be taken before the defaults overwrite the shared settings; otherwise
        // TearDown would put the defaults back instead of the earlier values.
        Saved = MBusConf::AgentSettings();
        SavedLog = MBusConf::LogEnabled();
        SavedLogFile = MBusConf::LogFileEnabled();
        MBusConf::SetDefaultAgentSettings(MBusConf::AgentSettings());
        MBusConf::LogEnabled() = true;
        MBusConf::LogFileEnabled() = true;
    }
    // GoogleTest calls this even when a fatal assertion has ended the test body early, so changed
    // settings do not leak into the next test.
    void TearDown() override
    {
        MBusConf::AgentSettings() = Saved;
        MBusConf::LogEnabled() = SavedLog;
        MBusConf::LogFileEnabled() = SavedLogFile;
    }

    // TagA: unsigned 16-bit; TagB: 32-bit (two registers); TagC: signed, divider 0.25.
    static void FillMap(MBusVars::TAGENTVariableList& map)
    {
        // Drops a project that another test may have left loaded; the map is filled from the three
        // records below instead.
        Project::Unload();
        // The records differ in limits and divider, and the register type follows from these: 0 to
        // 100 fits an unsigned 16-bit register, 100000 is above 65535 and needs 32 bits, and a
        // negative minimum asks for a signed type.
        struct {
            const char* Name;
            float Min, Max, Divider;
        } tags[] = {{"TagA", 0, 100, 0}, {"TagB", 0, 100000, 0}, {"TagC", -5, 5, 0.25f}};
        int32_t id = 1;
        for (const auto& t : tags) {
            CoreRecords::TVariableInfo info;
            // Clears the fields that are not set below and leaves the character arrays ending in
            // zeros. This is valid as long as the record stays a plain structure without members
            // such as std::string.
            std::memset(&info, 0, sizeof info);
            info.Id = id++;
            std::strcpy(info.Name, t.Name);
            std::strcpy(info.Address, "P:1");
            info.Min = t.Min;
            info.Max = t.Max;
            info.Divider = t.Divider;
            // A fatal assertion leaves just this function, not the calling test, and it requires
            // the function to return void.
            ASSERT_TRUE(map.AddTag(info));
        }
        // Addresses are given out once the tags are in: TagA gets 0, TagB 1 and 2, and TagC 3.
        map.AssignAddresses();
    }

    // Sets the address alone; the other rights keep the defaults of the item type.
    static void AddAccess(MBusExtend::TAdditionalDriverProc& extend, const std::string& ip)
    {
        MBusExtend::TAccessRightItem item;
        item.Ip = ip;
        extend.AccessList.Items.push_back(item);
    }

    // Replaces the text of a control the way a user would, with key events, so validators and
    // length limits apply. It takes a line edit or a spin box.
    static void Retype(QWidget* edit, const QString& text)
    {
        QLineEdit* line = qobject_cast<QLineEdit*>(edit);
        // A spin box is not a line edit itself but holds one as a child, and the keys have to go
        // to that child.
        if (!line)
            line = edit->findChild<QLineEdit*>();
        // With the old text selected, both typing and insert replace it instead of adding to it.
        line->selectAll();
        // QTest types only ASCII keys; Cyrillic text goes in as an edit would paste it.
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(line, text);
        else
            line->insert(text);
        // Tab ends the edit, as when a user moves on to the next field.
        QTest::keyClick(line, Qt::Key_Tab);
    }

    // A check box reacts to clicks on its box and text, which start at its left edge.
    static void Tick(QCheckBox* box)
    {
        // A click through the button itself: the indicator's pixel position depends on the style.
        box->click();
    }

    MBusConf::TAgentSettings Saved;
    bool SavedLog = true;
    bool SavedLogFile = true;
    // A folder of its own for each test, so the ini and edd files found in it can only come from
    // that test.
    TempDir::TTempDir Dir;
    // Plays the part of the module's own configuration, which the dialog is given by reference.
    MBusExtend::TAdditionalDriverProc Extend;
};

}  // namespace

TEST_F(SetupDialog, FieldsShowTheSettings)
{
    // A reference to the shared settings, so these assignments take effect directly. They must
    // come before the dialog is built, since its fields are filled from them.
    MBusConf::TAgentSettings& s = MBusConf::AgentSettings();
    s.StationAddress = 17;
    s.IgnoreAddress = false;
    s.DeviceName = "Станция 1";
    s.Manufacturer = "Завод";
    s.Port = 1502;
    s.StrictAddressCheck = true;
    s.DefaultValue = 7;
    MBusConf::LogEnabled() = false;

    TAgentSetupDialog dialog(nullptr, Dir.Root, nullptr, Extend);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Настройка агента MODBUS TCP..."));
    ASSERT_EQ(dialog.Pages->count(), 4);
    const char* pages[] = {"Общие", "Дополнительно", "Теги (Инфо)", "Информация"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dialog.Pages->tabText(i), QString::fromUtf8(pages[i]));
    EXPECT_EQ(dialog.DeviceName->text(), QStringLiteral("Станция 1"));
    EXPECT_EQ(dialog.Manufacturer->text(), QStringLiteral("Завод"));
    EXPECT_EQ(dialog.StationAddress->value(), 17);
    EXPECT_EQ(dialog.Port->value(), 1502);
    EXPECT_FALSE(dialog.IgnoreAddress->isChecked());
    EXPECT_EQ(dialog.DefaultValue->value(), 7);
    EXPECT_TRUE(dialog.StrictAddressCheck->isChecked());
    // The two boxes are worded as negatives, so they show the inverse of the switches: LogEnabled
    // false gives a checked box.
    EXPECT_TRUE(dialog.NoJournal->isChecked());   // journal off
    EXPECT_FALSE(dialog.NoLogFile->isChecked());  // log file on
    EXPECT_EQ(dialog.OkButton->text(), QStringLiteral("Да"));
    EXPECT_EQ(dialog.CancelButton->text(), QStringLiteral("Отмена"));
    // No editor of the extended configuration given: its button cannot be pressed.
    EXPECT_FALSE(dialog.ExtendButton->isEnabled());
}

TEST_F(SetupDialog, EditsAreKeptInTheirRanges)
{
    TAgentSetupDialog dialog(nullptr, Dir.Root, nullptr, Extend);
    struct {
        // The limits belong to the controls, not to the settings: the port field ends at 32656
        // although TCP ports go up to 65535. The next test covers stored values beyond these
        // limits.
        QSpinBox* Spin;
        int Min, Max;
    } spins[] = {{dialog.StationAddress, 1, 254}, {dialog.Port, 1, 32656}, {dialog.DefaultValue, 0, 254}};
    for (const auto& row : spins) {
        SCOPED_TRACE(row.Spin->objectName().toStdString());
        EXPECT_EQ(row.Spin->minimum(), row.Min);
        EXPECT_EQ(row.Spin->maximum(), row.Max);
    }
    dialog.show();
    Retype(dialog.Port, "99999");
    // The spin box refuses a digit that would take the number past its maximum, so what remains
    // depends on the keys accepted before. The test therefore checks the bound and not an exact
    // value.
    EXPECT_LE(dialog.Port->value(), 32656);
    for (QLineEdit* edit : {dialog.DeviceName, dialog.Manufacturer}) {
        // The 300 letters are not ASCII, so Retype inserts them in one go, and the length limit of
        // the field cuts them to 255.
        Retype(edit, QString(300, QChar(u'Ж')));
        EXPECT_EQ(edit->text().size(), 255);
    }
    dialog.reject();
}

// A control can show no more than its maximum, so a stored 255 appears as 254. Confirming must not
// write that 254 back: fields the user has not edited leave their setting alone.
TEST_F(SetupDialog, ValuesOutsideTheControlsRangesSurviveAConfirmedDialog)
{
    MBusConf::AgentSettings().StationAddress = 255;  // the file's default
    MBusConf::AgentSettings().Port = 50200;
    MBusConf::AgentSettings().DefaultValue = 1000;
    {
        TAgentSetupDialog dialog(nullptr, Dir.Root, nullptr, Extend);
        EXPECT_EQ(dialog.StationAddress->value(), 254);
        dialog.show();
        QTest::mouseClick(dialog.OkButton, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(MBusConf::AgentSettings().StationAddress, 255);
    EXPECT_EQ(MBusConf::AgentSettings().Port, 50200);
    EXPECT_EQ(MBusConf::AgentSettings().DefaultValue, 1000);
    {
        TAgentSetupDialog dialog(nullptr, Dir.Root, nullptr, Extend);
        dialog.show();
        // Now one field is edited. The port is taken from its control, while the station address
        // keeps 255 although its control still shows 254.
        Retype(dialog.Port, "1502");
        QTest::mouseClick(dialog.OkButton, Qt::LeftButton);
    }
    EXPECT_EQ(MBusConf::AgentSettings().Port, 1502);
    EXPECT_EQ(MBusConf::AgentSettings().StationAddress, 255);
}

TEST_F(SetupDialog, ConfirmedSavesTheSettingsAndTheExtendedConfiguration)
{
    // With the journal off its box starts checked, so the single tick further down unchecks it and
    // switches the journal on.
    MBusConf::LogEnabled() = false;
    AddAccess(Extend, "10.0.0.1");
    // Stands in for the editor window. It changes the object it is handed, which is the dialog's
    // copy and not Extend itself.
    auto editor = [](QWidget*, MBusExtend::TAdditionalDriverProc& copy) { AddAccess(copy, "127.0.0.*"); };
    bool driven = false;
    ScriptedUi::TScript ui;
    // Registered before AgentSetup is called, because that call blocks until the window closes. An
    // ASSERT inside the lambda ends the lambda alone, so the flag is checked afterwards to prove
    // that the script reached the dialog.
    ui.Drive([&](QWidget* w) {
        auto* dialog = dynamic_cast<TAgentSetupDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        driven = true;
        Retype(dialog->DeviceName, "Агент 2");
        Retype(dialog->StationAddress, "12");
        Tick(dialog->IgnoreAddress);
        dialog->Pages->setCurrentIndex(1);
        Tick(dialog->NoJournal);
        dialog->Pages->setCurrentIndex(0);
        QTest::mouseClick(dialog->ExtendButton, Qt::LeftButton);
        QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
    });
    // AgentSetup returns 0 for a confirmed dialog; the cancelled one below returns -6.
    EXPECT_EQ(MBusSetup::AgentSetup(nullptr, Dir.Root, nullptr, Extend, editor), 0);
    ASSERT_TRUE(driven);

    EXPECT_EQ(MBusConf::AgentSettings().DeviceName, "Агент 2");
    EXPECT_EQ(MBusConf::AgentSettings().StationAddress, 12);
    // The default is on, so one tick turned it off.
    EXPECT_FALSE(MBusConf::AgentSettings().IgnoreAddress);
    EXPECT_TRUE(MBusConf::LogEnabled());

    const std::string ini = Dir.Read("Pelistor.ini");
    EXPECT_NE(ini.find("[MODBUS TCP Agent]"), std::string::npos);
    EXPECT_NE(ini.find("LOG Enabled=1"), std::string::npos);
    EXPECT_NE(ini.find("Address=12"), std::string::npos);
    EXPECT_NE(ini.find("Ignore Address=0"), std::string::npos);
    // The port was not edited; it is written all the same, with its default of 502.
    EXPECT_NE(ini.find("Port=502"), std::string::npos);
    // The ini file is in Windows-1251, so the expected name is converted from UTF-8 before the
    // search.
    EXPECT_NE(ini.find("DeviceName=" + Cp1251::FromUtf8("Агент 2")), std::string::npos);

    // The module's configuration is now the dialog's copy, and so is the file.
    ASSERT_EQ(Extend.AccessList.Items.size(), 2u);
    EXPECT_EQ(Extend.AccessList.Items[1].Ip, "127.0.0.*");
    // Reading the file into a fresh object shows that the changed copy was really saved, apart
    // from what Extend holds in memory.
    MBusExtend::TAdditionalDriverProc saved;
    ASSERT_TRUE(saved.LoadFromFile(Dir.Root + "Pelistor.edd"));
    ASSERT_EQ(saved.AccessList.Items.size(), 2u);
    EXPECT_EQ(saved.AccessList.Items[0].Ip, "10.0.0.1");
    EXPECT_EQ(saved.AccessList.Items[1].Ip, "127.0.0.*");
}

TEST_F(SetupDialog, CancelledChangesAndSavesNothing)
{
    AddAccess(Extend, "10.0.0.1");
    // Emptying the list makes a leak easy to see: if the editor worked on Extend itself, its size
    // would drop from 1 to 0.
    auto editor = [](QWidget*, MBusExtend::TAdditionalDriverProc& copy) { copy.AccessList.Clear(); };
    ScriptedUi::TScript ui;
    // The cancel button and the Escape key must have the same effect. Both rounds share Extend and
    // the folder, so the second also relies on the first having left them unchanged.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "escape" : "Отмена");
        bool driven = false;
        ui.Drive([&](QWidget* w) {
            auto* dialog = dynamic_cast<TAgentSetupDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            driven = true;
            Retype(dialog->DeviceName, "Другое имя");
            // The box is clicked through its own click method, so it does not matter whether its
            // page is in front.
            Tick(dialog->NoLogFile);
            QTest::mouseClick(dialog->ExtendButton, Qt::LeftButton);
            if (escape)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(dialog->CancelButton, Qt::LeftButton);
        });
        EXPECT_EQ(MBusSetup::AgentSetup(nullptr, Dir.Root, nullptr, Extend, editor), -6);
        ASSERT_TRUE(driven);
        // Still the default name that SetUp put in place, not the one typed in the dialog.
        EXPECT_EQ(MBusConf::AgentSettings().DeviceName, "Kovaltrima");
        EXPECT_TRUE(MBusConf::LogFileEnabled());
        EXPECT_EQ(Extend.AccessList.Items.size(), 1u);
        // Neither file may exist after a cancel, not even with unchanged contents.
        EXPECT_FALSE(Dir.Exists("Pelistor.ini"));
        EXPECT_FALSE(Dir.Exists("Pelistor.edd"));
    }
}

TEST_F(SetupDialog, TagGridShowsTheRegisterMap)
{
    MBusVars::TAGENTVariableList map;
    FillMap(map);
    TAgentSetupDialog dialog(nullptr, Dir.Root, &map, Extend);
    QTableWidget* grid = dialog.Tags;
    ASSERT_EQ(grid->columnCount(), 4);
    const char* headers[] = {"Адрес", "Имя", "Делитель", "Тип"};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(grid->horizontalHeaderItem(c)->text(), QString::fromUtf8(headers[c]));
    // TagB takes two registers, so TagC is at 0003 and not at 0002. A divider of 0 is shown as
    // dashes, and 0.25 with a decimal comma.
    const char* expected[3][4] = {
        {"0000", "TagA", "-----", "UInt16"},
        {"0001", "TagB", "-----", "UInt32"},
        {"0003", "TagC", "0,25", "SInt16"},
    };
    ASSERT_EQ(grid->rowCount(), 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(grid->item(r, c)->text(), QString::fromUtf8(expected[r][c])) << r << "," << c;

    // Signed rows on 14267391, the others on 15323903 (Windows colours, blue in the high byte),
    // the selected cell navy.
    dialog.resize(600, 400);
    // The colours are read from a rendered picture, so the dialog has to be visible, the tag page
    // in front and the pending events handled before the grab.
    dialog.show();
    dialog.Pages->setCurrentIndex(2);
    grid->setCurrentCell(0, 1);
    QApplication::processEvents();
    const QImage image = grid->viewport()->grab().toImage();
    auto colourAt = [&](int r, int c) {
        const QRect cell = grid->visualRect(grid->model()->index(r, c));
        // One pixel in from the corner of the cell hits the background and stays clear of the text
        // and the border.
        return image.pixelColor(cell.left() + 1, cell.top() + 1);
    };
    EXPECT_EQ(colourAt(0, 1), QColor(0, 0, 128));
    // This cell is in the same row as the selected one and keeps the row's colour, so the
    // selection covers a single cell.
    EXPECT_EQ(colourAt(0, 2), QColor(0xFF, 0xD2, 0xE9));
    EXPECT_EQ(colourAt(1, 0), QColor(0xFF, 0xD2, 0xE9));
    EXPECT_EQ(colourAt(2, 3), QColor(0xFF, 0xB3, 0xD9));
    dialog.reject();
}

TEST_F(SetupDialog, EmptyMapShowsOneEmptyRow)
{
    MBusVars::TAGENTVariableList map;
    // Covers both an empty map and no map at all. The cast is needed because a braced list in a
    // for loop must have elements of one type, and a bare nullptr has a type of its own.
    for (const MBusVars::TAGENTVariableList* m : {&map, static_cast<MBusVars::TAGENTVariableList*>(nullptr)}) {
        TAgentSetupDialog dialog(nullptr, Dir.Root, m, Extend);
        ASSERT_EQ(dialog.Tags->rowCount(), 1);
        // A cell may have no item or an item with empty text; both look the same to the user.
        for (int c = 0; c < 4; ++c)
            EXPECT_TRUE(!dialog.Tags->item(0, c) || dialog.Tags->item(0, c)->text().isEmpty());
    }
}

TEST_F(SetupDialog, ExportReportsSuccessAndFailure)
{
    MBusVars::TAGENTVariableList map;
    FillMap(map);
    TAgentSetupDialog dialog(nullptr, Dir.Root, &map, Extend);
    dialog.show();
    ScriptedUi::TScript ui;
    struct {
        const char* Name;
        // The second path lies in a folder that does not exist, which makes the write fail without
        // needing a full disk.
        std::string File;
        const char* Caption;
        const char* Text;
    } rows[] = {
        {"written", Dir.Root + "map.txt", "Информация",
         "Карта адресов успешно сохранена. Вы можете загрузить ее в Microsoft Excel."},
        {"folder missing", Dir.Root + "no/such/map.txt", "Ошибка",
         "Ошибка при сохранении карты адресов. Возможно на диске недостаточно места."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // The answer to the file choice and the script for the message box are both set up before
        // the click, because the click returns only after the box has been closed.
        ui.QueuePick(HostUi::TPick::SaveFile, row.File);
        QString caption, text;
        ui.Drive([&](QWidget* w) {
            auto* box = dynamic_cast<MessageBoxes::TMessageBoxDialog*>(w);
            ASSERT_NE(box, nullptr);
            caption = box->windowTitle();
            text = box->Message->text();
            QTest::mouseClick(box->YesButton, Qt::LeftButton);
        });
        QTest::mouseClick(dialog.ExportButton, Qt::LeftButton);
        EXPECT_EQ(ui.LastPickHint().Title, "Сохранить как...");
        EXPECT_EQ(ui.LastPickHint().Filter, "Текстовый файл CVS (*.txt)");
        EXPECT_EQ(caption, QString::fromUtf8(row.Caption));
        EXPECT_EQ(text, QString::fromUtf8(row.Text));
        // No override cursor may remain after the export, whether it succeeded or failed.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    const std::string written = Dir.Read("map.txt");
    EXPECT_NE(written.find("TagB"), std::string::npos);

    // A cancelled file choice writes nothing and shows no box.
    ui.QueuePick(HostUi::TPick::SaveFile, std::nullopt);
    // No script is registered for this click, since a cancelled choice must not open a message
    // box.
    QTest::mouseClick(dialog.ExportButton, Qt::LeftButton);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    dialog.reject();
}

TEST_F(SetupDialog, HelpPageShowsTheNoteOrTheMissingLine)
{
    {
        // The folder is still empty, so the page names the full path of the file it looked for.
        // The dialog is gone before the file is copied in.
        TAgentSetupDialog dialog(nullptr, Dir.Root, nullptr, Extend);
        EXPECT_EQ(dialog.Help->toPlainText().toStdString(), "Справочный файл " + Dir.Root + "Pelistor.rtf не найден.");
        EXPECT_TRUE(dialog.Help->isReadOnly());
    }
    std::filesystem::copy_file(TestPaths::Source("/agent/Pelistor.rtf"), Dir.Root + "Pelistor.rtf");
    // A new dialog is built after the copy, because the page gets its text when the dialog is
    // created.
    TAgentSetupDialog dialog(nullptr, Dir.Root, nullptr, Extend);
    // Comparing the plain text shows that the RTF was interpreted: the page begins with the
    // heading and not with RTF control words.
    EXPECT_TRUE(dialog.Help->toPlainText().startsWith(QStringLiteral("Агент MODBUS-TCP\n")));
}

// The tests above can still open dialogs, because they either build them directly or have a script
// that answers the modal window.
TEST(SetupExports, NoDialogsWithoutADisplay)
{
    // The offscreen platform has nobody to answer a modal window.
    EXPECT_FALSE(MBusSetup::CanShowDialogs());
}
