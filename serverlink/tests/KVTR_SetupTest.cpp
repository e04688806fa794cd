#include "core/HostUi.h"
#include "serverlink/KVTR_Setup.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>

#include "core/VLApi.h"
#include "testing/ScriptedUi.h"
#include "testing/TempDir.h"
#include "testing/TestPaths.h"

using KVTR_Settings::TLinkSettings;
using KVTR_Settings::TModuleSwitches;
using KVTR_Setup::TKVServerSetting;
using KVTR_Setup::TMapRow;

namespace {

TLinkSettings Sample()
{
    TLinkSettings s;
    s.DeviceAddress = 7;
    s.IpAddress = "10.0.0.5";
    s.IpPort = 5020;
    s.TimeOut = 350;
    s.Interval = 1500;
    s.MaxTryCounter = 4;
    s.IcmpEnabled = true;
    s.Synchronization = false;
    s.LinkStateVarName = "Link.State";
    s.CtrlStateVarName = "Ctrl.State";
    return s;
}

class SetupDialog : public testing::Test {
protected:
    TempDir::TTempDir Dir;
    std::string IniPath() const { return Dir.Root + "Brisvane.ini"; }
};

TEST_F(SetupDialog, ShowsTheSettingsAndSwitches)
{
    TLinkSettings server = Sample();
    TModuleSwitches switches{false, true, true};
    TKVServerSetting dialog(nullptr, server, switches, {}, IniPath());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Настройка драйвера связи с сервером Kovaltrima"));
    ASSERT_EQ(dialog.Pages->count(), 4);
    EXPECT_EQ(dialog.Pages->tabText(0), QStringLiteral("Связь"));
    EXPECT_EQ(dialog.Pages->tabText(1), QStringLiteral("Общие"));
    EXPECT_EQ(dialog.Pages->tabText(2), QStringLiteral("Теги"));
    EXPECT_EQ(dialog.Pages->tabText(3), QStringLiteral("Информация"));
    EXPECT_EQ(dialog.DeviceAddress->value(), 7);
    EXPECT_EQ(dialog.IpAddress->text(), QStringLiteral("10.0.0.5"));
    EXPECT_EQ(dialog.IpPort->value(), 5020);
    EXPECT_EQ(dialog.TimeOut->value(), 350);
    EXPECT_EQ(dialog.Interval->value(), 1500);
    EXPECT_EQ(dialog.MaxTryCounter->value(), 4);
    EXPECT_TRUE(dialog.IcmpEnabled->isChecked());
    EXPECT_FALSE(dialog.Synchronization->isChecked());
    EXPECT_EQ(dialog.LinkStateVarName->text(), QStringLiteral("Link.State"));
    EXPECT_EQ(dialog.CtrlStateVarName->text(), QStringLiteral("Ctrl.State"));
    EXPECT_TRUE(dialog.NoJournal->isChecked());  // journal off
    EXPECT_FALSE(dialog.NoLogFile->isChecked());
    EXPECT_TRUE(dialog.DemoMode->isChecked());
    EXPECT_EQ(dialog.OkButton->text(), QStringLiteral("Да"));
    EXPECT_EQ(dialog.CancelButton->text(), QStringLiteral("Отмена"));
}

TEST_F(SetupDialog, YesHandsTheEditedCopyToTheDriver)
{
    TLinkSettings server = Sample();
    TModuleSwitches switches;
    TKVServerSetting dialog(nullptr, server, switches, {}, IniPath());
    dialog.DeviceAddress->setValue(12);
    dialog.IpAddress->setText(QStringLiteral("192.168.1.20"));
    dialog.IpPort->setValue(1502);
    dialog.TimeOut->setValue(900);
    dialog.Interval->setValue(5000);
    dialog.MaxTryCounter->setValue(6);
    dialog.IcmpEnabled->setChecked(false);
    dialog.Synchronization->setChecked(true);
    dialog.LinkStateVarName->setText(QStringLiteral("Связь"));
    dialog.CtrlStateVarName->setText(QString());
    dialog.NoJournal->setChecked(true);
    dialog.NoLogFile->setChecked(true);
    dialog.DemoMode->setChecked(true);
    EXPECT_EQ(server, Sample());  // nothing reaches the driver before "Да"
    dialog.OkButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    TLinkSettings expected;
    expected.DeviceAddress = 12;
    expected.IpAddress = "192.168.1.20";
    expected.IpPort = 1502;
    expected.TimeOut = 900;
    expected.Interval = 5000;
    expected.MaxTryCounter = 6;
    expected.IcmpEnabled = false;
    expected.Synchronization = true;
    expected.LinkStateVarName = "Связь";
    expected.CtrlStateVarName = "";
    EXPECT_EQ(server, expected);
    EXPECT_EQ(switches, (TModuleSwitches{false, false, true}));
}

TEST_F(SetupDialog, CancelLeavesEverythingAsItWas)
{
    TLinkSettings server = Sample();
    TModuleSwitches switches;
    TKVServerSetting dialog(nullptr, server, switches, {}, IniPath());
    dialog.IpPort->setValue(1502);
    dialog.IpAddress->setText(QStringLiteral("1.2.3.4"));
    dialog.NoJournal->setChecked(true);
    dialog.CancelButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(server, Sample());
    EXPECT_EQ(switches, TModuleSwitches{});
}

TEST_F(SetupDialog, SpinEditsKeepTheirRanges)
{
    TLinkSettings server = Sample();
    TModuleSwitches switches;
    TKVServerSetting dialog(nullptr, server, switches, {}, IniPath());
    struct {
        const char* Name;
        QSpinBox* Spin;
        int Entered;
        int Shown;
    } rows[] = {
        {"station above 255", dialog.DeviceAddress, 256, 255},
        {"station 0", dialog.DeviceAddress, 0, 1},
        {"port above 32535", dialog.IpPort, 40000, 32535},
        {"port 0", dialog.IpPort, 0, 1},
        {"tries above 10000", dialog.MaxTryCounter, 20000, 10000},
        {"tries 0", dialog.MaxTryCounter, 0, 1},
        {"time-out 0", dialog.TimeOut, 0, 1},
        {"time-out above 30000", dialog.TimeOut, 600000, 30000},
        {"large interval", dialog.Interval, 3600000, 3600000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        row.Spin->setValue(row.Entered);
        EXPECT_EQ(row.Spin->value(), row.Shown);
    }
}

// A spin edit can only show a number inside its range; a number from the file outside
// it survives "Да" unless the user changed that field.
TEST_F(SetupDialog, NumbersOutsideTheRangesAreKeptUnlessChanged)
{
    TLinkSettings server = Sample();
    server.IpPort = 50200;
    server.DeviceAddress = 300;
    server.MaxTryCounter = 0;
    TModuleSwitches switches;
    {
        TKVServerSetting dialog(nullptr, server, switches, {}, IniPath());
        EXPECT_EQ(dialog.IpPort->value(), 32535);
        dialog.OkButton->click();
    }
    EXPECT_EQ(server.IpPort, 50200);
    EXPECT_EQ(server.DeviceAddress, 300);
    EXPECT_EQ(server.MaxTryCounter, 0);
    {
        TKVServerSetting dialog(nullptr, server, switches, {}, IniPath());
        dialog.IpPort->setValue(8502);
        dialog.MaxTryCounter->setValue(2);
        dialog.OkButton->click();
    }
    EXPECT_EQ(server.IpPort, 8502);
    EXPECT_EQ(server.MaxTryCounter, 2);
    EXPECT_EQ(server.DeviceAddress, 300);
}

TEST_F(SetupDialog, TagButtonsTakeThePickersChoice)
{
    ScriptedUi::TScript picks;
    picks.SetWindows(false);
    TLinkSettings server = Sample();
    TModuleSwitches switches;
    TKVServerSetting dialog(nullptr, server, switches, {}, IniPath());
    EXPECT_EQ(dialog.LinkStateButton->text(), QStringLiteral("..."));

    picks.QueuePick(HostUi::TPick::Tags, std::string("Станция2.Связь"));
    dialog.LinkStateButton->click();
    EXPECT_EQ(dialog.LinkStateVarName->text(), QStringLiteral("Станция2.Связь"));
    EXPECT_EQ(picks.LastPickOwner(), &dialog) << "the picker over the dialog";

    picks.QueuePick(HostUi::TPick::Tags, std::nullopt);  // nothing chosen
    dialog.LinkStateButton->click();
    EXPECT_EQ(dialog.LinkStateVarName->text(), QStringLiteral("Станция2.Связь"));

    picks.QueuePick(HostUi::TPick::Tags, std::string("Cmd.State"));
    dialog.CtrlStateButton->click();
    EXPECT_EQ(dialog.CtrlStateVarName->text(), QStringLiteral("Cmd.State"));
    EXPECT_EQ(dialog.LinkStateVarName->text(), QStringLiteral("Станция2.Связь"));
}

TEST_F(SetupDialog, TagsPageListsTheMap)
{
    const std::vector<TMapRow> rows = {
        {0, "Tank.Level", 0, 0},    {1, "Температура", 10, 1}, {2, "Counter", 0.125f, 2},
        {4, "Offset", 1.0f / 3, 3}, {12345, "Far", 0, 0},
    };
    TLinkSettings server = Sample();
    TModuleSwitches switches;
    TKVServerSetting dialog(nullptr, server, switches, rows, IniPath());
    ASSERT_EQ(dialog.Tags->columnCount(), 4);
    const char* headers[] = {"Адрес", "Имя переменной", "Делитель", "Тип"};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(dialog.Tags->horizontalHeaderItem(c)->text(), QString::fromUtf8(headers[c]));
    const char* expected[5][4] = {
        {"0000", "Tank.Level", "-----", "UInt16"}, {"0001", "Температура", "10", "SInt16"},
        {"0002", "Counter", "0.125", "UInt32"},    {"0004", "Offset", "0.33333334", "SInt32"},
        {"12345", "Far", "-----", "UInt16"},
    };
    ASSERT_EQ(dialog.Tags->rowCount(), 5);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
            // The scale is written with the process's decimal separator.
            QString text = dialog.Tags->item(r, c)->text();
            if (c == 2)
                text.replace(QLatin1Char(','), QLatin1Char('.'));
            EXPECT_EQ(text, QString::fromUtf8(expected[r][c]));
        }
}

TEST_F(SetupDialog, SignedRowsHaveTheirOwnColour)
{
    const std::vector<TMapRow> rows = {{0, "A", 0, 0}, {1, "B", 0, 1}, {2, "C", 0, 2}, {4, "D", 0, 3}};
    TLinkSettings server = Sample();
    TModuleSwitches switches;
    TKVServerSetting dialog(nullptr, server, switches, rows, IniPath());
    dialog.Pages->setCurrentIndex(2);
    dialog.show();
    dialog.Tags->clearSelection();
    dialog.Tags->setCurrentItem(nullptr);
    const QImage image = dialog.Tags->viewport()->grab().toImage();
    const QRgb colours[] = {qRgb(255, 233, 216), qRgb(255, 191, 141), qRgb(255, 233, 216), qRgb(255, 191, 141)};
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        const QRect cell = dialog.Tags->visualItemRect(dialog.Tags->item(r, 0));
        const QPoint at(cell.right() - 2, cell.top() + 2);  // right of the address text
        EXPECT_EQ(image.pixel(at) & 0xFFFFFF, colours[r] & 0xFFFFFF);
    }

    dialog.Tags->setCurrentCell(1, 0);
    const QImage selected = dialog.Tags->viewport()->grab().toImage();
    const QRect cell = dialog.Tags->visualItemRect(dialog.Tags->item(1, 0));
    EXPECT_EQ(selected.pixel(cell.right() - 2, cell.top() + 2) & 0xFFFFFF, qRgb(0, 0, 128) & 0xFFFFFF);
}

TEST_F(SetupDialog, InformationPageShowsTheNoteOrSaysItIsMissing)
{
    TLinkSettings server = Sample();
    TModuleSwitches switches;
    {
        TKVServerSetting dialog(nullptr, server, switches, {}, IniPath());
        EXPECT_EQ(dialog.Help->toPlainText(),
                  QStringLiteral("Файл документации %1Brisvane.rtf не найден.").arg(QString::fromStdString(Dir.Root)));
    }
    Dir.Write("Brisvane.rtf", "{\\rtf1\\ansi {\\b \\'cd\\'e0\\'f1\\'f2\\'f0\\'ee\\'e9\\'ea\\'e0} link\\par}");
    TKVServerSetting dialog(nullptr, server, switches, {}, IniPath());
    EXPECT_EQ(dialog.Help->toPlainText().trimmed(), QStringLiteral("Настройка link"));
    EXPECT_TRUE(dialog.Help->isReadOnly());
}

TEST_F(SetupDialog, ShippedNoteReads)
{
    TLinkSettings server = Sample();
    TModuleSwitches switches;
    TKVServerSetting dialog(nullptr, server, switches, {}, TestPaths::Source("/serverlink/Brisvane.ini"));
    const QString text = dialog.Help->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Драйвер связи с сервером Kovaltrima"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Debugger\\Brisvane.log"))) << text.toStdString();
}

// Offscreen nobody can answer a modal window: the setup answers "cancelled" at once and
// writes nothing.
TEST_F(SetupDialog, HeadlessSetupShowsNothingAndWritesNothing)
{
    TLinkSettings server = Sample();
    TModuleSwitches switches;
    EXPECT_FALSE(KVTR_Setup::CanShowDialogs());
    EXPECT_EQ(KVTR_Setup::ServerSetup(nullptr, server, switches, {}, IniPath()), 0);
    EXPECT_EQ(server, Sample());
    EXPECT_FALSE(std::filesystem::exists(IniPath()));
}

}  // namespace
