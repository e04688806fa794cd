#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>

#include "drivers/master/DrvInstall.h"
#include "drivers/master/tests/DialogTestKit.h"
#include "platform/text/Cp1251.h"
#include "testing/ScriptedUi.h"
#include "testing/TempDir.h"

namespace {

namespace fs = std::filesystem;
using DrvInstall::TInstallProcDialog;
using TempDir::TTempDir;
using VeltDialogTest::TTestDriver;

const char* const kFiles[] = {"Veltmark.srv", "Veltmark.cfg", "Veltmark.ini", "Veltmark.edd", "Veltmark.ico"};

QStringList MemoLines(const TInstallProcDialog& dialog)
{
    return dialog.ProcessMemo->toPlainText().split(QLatin1Char('\n'));
}

class DrvInstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Source = Dir.Path("Дистрибутив");
        Target = Dir.Path("Drivers");
        fs::create_directories(Source);
        fs::create_directories(Target);
    }
    void Provide(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            Dir.Write(std::string("Дистрибутив/") + name, std::string("content of ") + name);
    }
    TTempDir Dir;
    TTestDriver Driver;
    std::string Source;
    std::string Target;
};

TEST_F(DrvInstallTest, AllFilesPresentAreCopiedAndLoggedInOrder)
{
    Provide({"Veltmark.srv", "Veltmark.cfg", "Veltmark.ini", "Veltmark.edd", "Veltmark.ico"});
    ::chmod((Source + "/Veltmark.srv").c_str(), 0755);
    TInstallProcDialog dialog(nullptr, Driver);
    EXPECT_TRUE(dialog.Install(Source, Target));
    EXPECT_FALSE(dialog.SeriousError());
    for (const char* name : kFiles)
        EXPECT_EQ(Dir.Read(std::string("Drivers/") + name), std::string("content of ") + name) << name;
    // The server program stays a program.
    EXPECT_NE(fs::status(Target + "/Veltmark.srv").permissions() & fs::perms::owner_exec, fs::perms::none);

    const QString src = QString::fromStdString(Source);
    const QString dst = QString::fromStdString(Target);
    QStringList expected = {
        "GUID={43810063-0E5F-4B46-A1BE-E5A598DA61FE}",
        "Name=Драйвер протокола MODBUS TCP. Версия 4.0",
    };
    const char* const stages[] = {"Копируем сервер доступа к устройству...",
                                  "Копируется конфигурационный файл по умолчанию...",
                                  "Копируется конфигурационный файл по умолчанию...",
                                  "Копируется файл описания устройства...", "Копируется файл пиктограммы сервера..."};
    for (int i = 0; i < 5; ++i)
        expected << QString::fromUtf8(stages[i]) << "Исходный файл: " + src + "/" + kFiles[i]
                 << "Целевой файл: " + dst + "/" + kFiles[i] << QStringLiteral("Успешное копирование файла.");
    EXPECT_EQ(MemoLines(dialog), expected);

    // No log window: the answer alone, true.
    EXPECT_TRUE(DrvInstall::InstallDriver(Driver, Source, Target, nullptr));
}

TEST_F(DrvInstallTest, SameFolderLogsSuccessWithoutCopyingAndSkipsIniAndEdd)
{
    Provide({"Veltmark.srv", "Veltmark.cfg", "Veltmark.ini", "Veltmark.edd", "Veltmark.ico"});
    TInstallProcDialog dialog(nullptr, Driver);
    // Another spelling of the same folder still is the same folder.
    EXPECT_TRUE(dialog.Install(Source, Source + "/."));
    const QStringList lines = MemoLines(dialog);
    EXPECT_EQ(lines.count(QStringLiteral("Успешное копирование файла.")), 3);
    EXPECT_FALSE(lines.contains(QStringLiteral("Копируется файл описания устройства...")));
    EXPECT_EQ(lines.count(QStringLiteral("Копируется конфигурационный файл по умолчанию...")), 1);
    for (const char* name : kFiles)
        EXPECT_EQ(Dir.Read(std::string("Дистрибутив/") + name), std::string("content of ") + name) << name;
}

TEST_F(DrvInstallTest, MissingFilesTable)
{
    const struct {
        const char* Name;
        std::initializer_list<const char*> Present;
        bool Result;
        bool Serious;
        const char* LogLine;
    } cases[] = {
        {"server missing", {"Veltmark.cfg", "Veltmark.ini", "Veltmark.edd"}, false, true, "ERROR: Файл не найден!"},
        {"description missing",
         {"Veltmark.srv", "Veltmark.cfg", "Veltmark.ini"},
         true,
         false,
         "WARRNING: Файл описания устроства не определен."},
        {"configuration missing",
         {"Veltmark.srv", "Veltmark.edd"},
         true,
         false,
         "WARRNING: Файл конфигурации поумолчанию не определен."},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        fs::remove_all(Source);
        fs::remove_all(Target);
        fs::create_directories(Source);
        fs::create_directories(Target);
        Provide(row.Present);
        TInstallProcDialog dialog(nullptr, Driver);
        EXPECT_EQ(dialog.Install(Source, Target), row.Result);
        EXPECT_EQ(dialog.SeriousError(), row.Serious);
        EXPECT_TRUE(MemoLines(dialog).contains(QString::fromUtf8(row.LogLine)));
        // The icon step leaves no trace when there is no icon.
        EXPECT_FALSE(MemoLines(dialog).contains(QStringLiteral("Копируется файл пиктограммы сервера...")));
        EXPECT_EQ(DrvInstall::InstallDriver(Driver, Source, Target, nullptr), !row.Serious);
        if (row.Serious) {
            EXPECT_EQ(dialog.MessageLabel->text().toStdString(), DrvInstall::kSeriousErrorText);
        }
    }
}

TEST_F(DrvInstallTest, ConfigurationThatCannotBeCopiedIsAnErrorThatDoesNotAffectTheDriver)
{
    Provide({"Veltmark.srv", "Veltmark.cfg", "Veltmark.edd"});
    fs::create_directories(Target + "/Veltmark.cfg");
    TInstallProcDialog dialog(nullptr, Driver);
    EXPECT_FALSE(dialog.Install(Source, Target));
    EXPECT_FALSE(dialog.SeriousError());
    EXPECT_TRUE(MemoLines(dialog).contains(QStringLiteral("ERROR: Ошибка копирвания файла!")));
    EXPECT_EQ(dialog.MessageLabel->text().toStdString(), DrvInstall::kMinorErrorText);
    // Later steps still ran.
    EXPECT_EQ(Dir.Read("Drivers/Veltmark.edd"), "content of Veltmark.edd");
    EXPECT_TRUE(DrvInstall::InstallDriver(Driver, Source, Target, nullptr));
}

TEST_F(DrvInstallTest, ServerThatCannotBeCopiedIsSerious)
{
    Provide({"Veltmark.srv", "Veltmark.cfg"});
    fs::create_directories(Target + "/Veltmark.srv");
    TInstallProcDialog dialog(nullptr, Driver);
    EXPECT_FALSE(dialog.Install(Source, Target));
    EXPECT_TRUE(dialog.SeriousError());
    EXPECT_FALSE(DrvInstall::InstallDriver(Driver, Source, Target, nullptr));
}

TEST_F(DrvInstallTest, FilesLandInsideTheFolderUnderTheirOwnCase)
{
    Provide({"Veltmark.srv", "Veltmark.cfg"});
    // The folder given without a trailing separator and in mixed case.
    const std::string target = Dir.Path("Mixed/Case");
    fs::create_directories(target);
    EXPECT_TRUE(DrvInstall::InstallDriver(Driver, Source, target, nullptr));
    EXPECT_EQ(Dir.Read("Mixed/Case/Veltmark.srv"), "content of Veltmark.srv");
    EXPECT_FALSE(Dir.Exists("Mixed/CaseVeltmark.srv"));
    EXPECT_FALSE(Dir.Exists("MIXED"));
}

TEST_F(DrvInstallTest, ALinkInTheTargetsPlaceIsNotWrittenThrough)
{
    Provide({"Veltmark.srv", "Veltmark.cfg"});
    Dir.Write("outside.txt", "keep");
    fs::create_symlink(Dir.Path("outside.txt"), Target + "/Veltmark.cfg");
    TInstallProcDialog dialog(nullptr, Driver);
    EXPECT_FALSE(dialog.Install(Source, Target));
    EXPECT_FALSE(dialog.SeriousError());
    EXPECT_EQ(Dir.Read("outside.txt"), "keep");
}

// A driver whose name would lead out of the folder.
class TEscapingDriver : public TTestDriver {
public:
    std::string BaseName() const override { return "../Veltmark"; }
};

TEST_F(DrvInstallTest, NamesThatLeaveTheFolderAreRefused)
{
    const struct {
        const char* Folder;
        const char* Name;
        bool Joined;
    } cases[] = {
        {"/opt/drivers", "Veltmark.srv", true},
        {"/opt/drivers/", "Veltmark.srv", true},
        {"", "Veltmark.srv", false},
        {"/opt/drivers", "../Veltmark.srv", false},
        {"/opt/drivers", "sub/Veltmark.srv", false},
        {"/opt/drivers", "..\\Veltmark.srv", false},
        {"/opt/drivers", "..", false},
        {"/opt/drivers", "", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.Folder) + " + " + row.Name);
        const auto joined = DrvInstall::JoinInFolder(row.Folder, row.Name);
        ASSERT_EQ(joined.has_value(), row.Joined);
        if (joined) {
            EXPECT_EQ(*joined, "/opt/drivers/Veltmark.srv");
        }
    }

    TEscapingDriver escaping;
    Dir.Write("Veltmark.srv", "outside");
    Dir.Write("Veltmark.cfg", "outside");
    Provide({"Veltmark.srv"});
    TInstallProcDialog dialog(nullptr, escaping);
    EXPECT_FALSE(dialog.Install(Source, Target));
    EXPECT_TRUE(dialog.SeriousError());
    EXPECT_TRUE(fs::is_empty(Target));
    EXPECT_FALSE(DrvInstall::RemoveDriver(escaping, Target));
    EXPECT_EQ(Dir.Read("Veltmark.srv"), "outside");
    EXPECT_EQ(Dir.Read("Veltmark.cfg"), "outside");
}

TEST_F(DrvInstallTest, LogIsSavedInCodePage1251WithCrLf)
{
    TInstallProcDialog dialog(nullptr, Driver);
    EXPECT_FALSE(dialog.Install(Source, Target));
    ASSERT_TRUE(dialog.SaveLog(Dir.Path("log.txt")));
    const std::string bytes = Dir.Read("log.txt");
    EXPECT_EQ(bytes.substr(0, 46), "GUID={43810063-0E5F-4B46-A1BE-E5A598DA61FE}\r\nN");
    EXPECT_NE(bytes.find(Cp1251::FromUtf8("ERROR: Файл не найден!\r\n")), std::string::npos);

    // "Сохранить..." asks for the file, saves, and closes the dialog.
    const std::string chosen = Dir.Path("chosen.txt");
    ScriptedUi::TScript ui;
    ui.QueuePick(HostUi::TPick::SaveFile, chosen);
    dialog.open();
    dialog.SaveButton->click();
    EXPECT_EQ(ui.PendingPicks(), 0u);
    EXPECT_EQ(ui.LastPickHint().Title, "Сохранить журнал как...");
    EXPECT_EQ(Dir.Read("chosen.txt"), bytes);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(DrvInstallTest, RemovalDeletesItsFilesInOrderAndStopsAtTheFirstFailure)
{
    for (const char* name : kFiles)
        Dir.Write(std::string("Drivers/") + name, "x");
    EXPECT_TRUE(DrvInstall::RemoveDriver(Driver, Target));
    EXPECT_FALSE(Dir.Exists("Drivers/Veltmark.srv"));
    EXPECT_FALSE(Dir.Exists("Drivers/Veltmark.cfg"));
    EXPECT_FALSE(Dir.Exists("Drivers/Veltmark.ico"));
    EXPECT_FALSE(Dir.Exists("Drivers/Veltmark.edd"));
    // Not one of the removed kinds.
    EXPECT_TRUE(Dir.Exists("Drivers/Veltmark.ini"));
    // Nothing left to delete is no failure.
    EXPECT_TRUE(DrvInstall::RemoveDriver(Driver, Target));

    // A server file that cannot be deleted: nothing else is.
    fs::create_directories(Target + "/Veltmark.srv/in");
    Dir.Write("Drivers/Veltmark.cfg", "x");
    Dir.Write("Drivers/Veltmark.edd", "x");
    EXPECT_FALSE(DrvInstall::RemoveDriver(Driver, Target));
    EXPECT_TRUE(Dir.Exists("Drivers/Veltmark.cfg"));
    EXPECT_TRUE(Dir.Exists("Drivers/Veltmark.edd"));

    // A link in a file's place goes, what it points to stays.
    fs::remove_all(Target + "/Veltmark.srv");
    Dir.Write("outside.txt", "keep");
    fs::remove(Target + "/Veltmark.cfg");
    fs::create_symlink(Dir.Path("outside.txt"), Target + "/Veltmark.cfg");
    EXPECT_TRUE(DrvInstall::RemoveDriver(Driver, Target));
    EXPECT_FALSE(Dir.Exists("Drivers/Veltmark.cfg"));
    EXPECT_EQ(Dir.Read("outside.txt"), "keep");
}

}  // namespace
