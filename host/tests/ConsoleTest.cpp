// The host's window as an operator uses it, driven through its controls on the offscreen
// platform, with the test driver and extension library loaded as kovhost loads them.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CNApi.h"
#include "core/MsgBoxes.h"
#include "host/HostApp.h"
#include "host/MainWindow.h"
#include "host/ServiceStore.h"
#include "platform/format/DateTime.h"
#include "platform/text/Cp1251.h"
#include "platform/win/WidgetWindow.h"
#include "platform/win/Window.h"
#include "testing/ScriptedUi.h"
#include "testing/TempDir.h"
#include "testing/TestPaths.h"

namespace {

using MainWindow::TMainWindow;

// Level and Speed come through the test driver (prefix DRV); LinkLost is its link-state
// tag; Note is the core's own.
const char* kTags =
    "id;name;type;address;description;min;max;units;format\n"
    "1;Level;analog;DRV:1;Уровень;0;10;м;0.00\n"
    "2;Speed;analog;DRV:2;Скорость;0;0;об/мин;0\n"
    "3;LinkLost;logical;;Нет связи;0;1;;\n"
    "4;Note;analog;;Заметка;0;0;;\n";

class ConsoleTest : public ::testing::Test {
protected:
    void Start(const std::string& modules, const std::string& extra = "", const char* tags = kTags)
    {
        Dir.Write("project.ini", "[Project]\nName=Console\nDecimalSeparator=,\n[Modules]\n" + modules + "\n" + extra);
        Dir.Write("tags.csv", tags);
        Dir.Write("Drv/.keep", "");
        HostApp::TOptions options;
        options.ProjectDir = Dir.Root;
        options.ModulesDir = TestPaths::BinDir();
        Host = std::make_unique<HostApp::THost>(options);
        Host->SetOutput([](const std::string&) {});
        std::string error;
        ASSERT_TRUE(Host->Start(&error)) << error;
        Window = std::make_unique<TMainWindow>(*Host);
        // Laid out, so that rows have their places for the context menu.
        Window->show();
    }
    void TearDown() override
    {
        Window.reset();
        if (Host)
            Host->Stop();
    }

    // Lets the event loop run until the condition holds (bounded).
    static bool WaitFor(const std::function<bool()>& done) { return Win::WaitProcessing(done, 5000); }
    template <class T>
    T* Find(const char* name) const
    {
        return Window->findChild<T*>(name);
    }
    int RowOf(QTableWidget* table, const QString& first) const
    {
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 0) && table->item(row, 0)->text() == first)
                return row;
        return -1;
    }
    // Opens the module's context menu and triggers the entry with this text.
    bool TriggerMenu(int row, const QString& text)
    {
        auto* modules = Find<QTableWidget>(TMainWindow::kModules);
        const QRect cell = modules->visualItemRect(modules->item(row, 0));
        emit modules->customContextMenuRequested(cell.center());
        auto* menu = Window->findChild<QMenu*>("moduleMenu");
        if (!menu)
            return false;
        for (QAction* action : menu->actions())
            if (action->text() == text) {
                menu->close();
                action->trigger();
                return true;
            }
        return false;
    }

    TempDir::TTempDir Dir;
    std::unique_ptr<HostApp::THost> Host;
    std::unique_ptr<TMainWindow> Window;
};

TEST_F(ConsoleTest, ModuleDialogsOpenFromTheContextMenuAndTheButtons)
{
    Start("Drv=driver;TestDriver.dlm;Drv\nExt=extension;TestExtension.Ext;");
    Window->Refresh();
    auto* modules = Find<QTableWidget>(TMainWindow::kModules);
    auto* result = Find<QLabel>(TMainWindow::kDialogResult);
    const int drv = RowOf(modules, "Drv");
    const int ext = RowOf(modules, "Ext");
    ASSERT_GE(drv, 0);
    EXPECT_EQ(modules->item(drv, 4)->text(), "работает");

    // The state window: the export runs and its dialog comes up; closed, the outcome shows.
    ScriptedUi::TScript ui;
    QString seen = "nothing";
    ui.Drive([&](QWidget* w) {
        seen = w->objectName();
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
    });
    ASSERT_TRUE(TriggerMenu(drv, "Состояние…"));
    EXPECT_EQ(seen, "testDriverState");
    EXPECT_EQ(result->text(), "Drv — Состояние…: готово");

    // Set-up confirmed and cancelled, from the button below the list.
    modules->selectRow(drv);
    QPushButton* setup = nullptr;
    QPushButton* log = nullptr;
    for (auto* button : Window->findChildren<QPushButton*>()) {
        if (button->text() == "Настройка…")
            setup = button;
        if (button->text() == "Журнал модуля…")
            log = button;
    }
    ASSERT_TRUE(setup && log);
    EXPECT_TRUE(setup->isEnabled());
    EXPECT_FALSE(log->isEnabled()) << "the test driver has no log window";
    for (bool accept : {true, false}) {
        seen = "nothing";
        ui.Drive([&](QWidget* w) {
            seen = w->objectName();
            if (auto* dialog = qobject_cast<QDialog*>(w))
                accept ? dialog->accept() : dialog->reject();
        });
        setup->click();
        EXPECT_EQ(seen, "testDriverSetup");
        EXPECT_EQ(result->text(), accept ? "Drv — Настройка…: настройки подтверждены" : "Drv — Настройка…: отменено");
    }

    // The extension library's about box, and its set-up, which it does not have.
    seen = "nothing";
    ui.Drive([&](QWidget* w) {
        seen = w->objectName();
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
    });
    ASSERT_TRUE(TriggerMenu(ext, "О модуле…"));
    EXPECT_EQ(seen, "testExtensionAbout");
    ASSERT_TRUE(TriggerMenu(ext, "Настройка…"));
    EXPECT_TRUE(result->text().startsWith("Ext — Настройка…: у библиотеки нет собственных настроек (код -5)"))
        << result->text().toStdString();
    EXPECT_EQ(Host->Modules().ByName("Ext")->LastError, "") << "no settings of its own is no failure";
}

// The host's window is the owner the modules are given: while the console shows, it stands
// for the console, so what a module opens with it shows over the console.
TEST_F(ConsoleTest, TheHostsWindowStandsForTheConsoleWhileItShows)
{
    Start("");
    EXPECT_EQ(WidgetWindow::WidgetOf(Host->Window()), Window.get());
    ScriptedUi::TScript ui;
    ui.AnswerBoxes({MsgBoxes::kYes});
    const std::string caption = Cp1251::FromUtf8("Ошибка");
    const std::string text = Cp1251::FromUtf8("Нет связи");
    ErrorMessage(Host->Window(), caption.c_str(), text.c_str(), 0);
    EXPECT_EQ(ui.LastBoxOwner(), Window.get());
    Window.reset();
    EXPECT_EQ(WidgetWindow::WidgetOf(Host->Window()), nullptr) << "no console, no widget";
}

// The design-mode settings of a service: the library edits the stored text in design
// mode, the host stores the new text in the project and puts the library back in run mode.
TEST_F(ConsoleTest, ServiceSettingsEditTheTextStoredInTheProject)
{
    Start("Ext=extension;TestExtension.Ext;");
    const ModuleHost::TModuleInstance* ext = Host->Modules().ByName("Ext");
    ASSERT_TRUE(ext);
    ASSERT_EQ(ext->ServiceGuids.size(), 2u);
    std::string error;
    ASSERT_TRUE(ServiceStore::Save(Dir.Root, "Ext", ext->ServiceGuids[1], "[Common]\nName=Старое\n", &error)) << error;

    ScriptedUi::TScript ui;
    QString before;
    ui.Drive([&](QWidget* w) {
        auto* text = w->findChild<QPlainTextEdit*>("text");
        if (!text) {
            if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->reject();
            return;
        }
        before = text->toPlainText();
        text->setPlainText("[Common]\nName=Новое\n");
        qobject_cast<QDialog*>(w)->accept();
    });
    ASSERT_TRUE(TriggerMenu(0, "Настройка сервиса «Второй сервис»…"));
    EXPECT_EQ(before, "[Common]\nName=Старое\n");
    EXPECT_EQ(Dir.Read("Services/Ext." + Guid::ToString(ext->ServiceGuids[1]) + ".ini"), "[Common]\nName=Новое\n");
    EXPECT_TRUE(ext->Running);
    EXPECT_TRUE(ext->Initialised);

    // The services page shows the stored text of the selected service.
    auto* services = Find<QListWidget>(TMainWindow::kServices);
    services->setCurrentRow(1);
    EXPECT_EQ(Find<QPlainTextEdit>(TMainWindow::kServiceParams)->toPlainText(), "[Common]\nName=Новое\n");

    // Cancelled: the stored text stays.
    ui.Drive([&](QWidget* w) {
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
    });
    ASSERT_TRUE(TriggerMenu(0, "Настройка сервиса «Второй сервис»…"));
    EXPECT_EQ(Dir.Read("Services/Ext." + Guid::ToString(ext->ServiceGuids[1]) + ".ini"), "[Common]\nName=Новое\n");
    EXPECT_TRUE(Find<QLabel>(TMainWindow::kDialogResult)->text().endsWith(": отменено, параметры не изменены"))
        << Find<QLabel>(TMainWindow::kDialogResult)->text().toStdString();
    EXPECT_EQ(ext->LastError, "") << "a cancel is no failure of the library";
}

// With a window the host speaks no protocol: a start fault and a service run that would
// give "error start" and "error run" lines leave standard output empty.
TEST(ConsoleOutput, WithAWindowStandardOutputStaysQuiet)
{
    TempDir::TTempDir dir;
    dir.Write("project.ini", "[Project]\nName=Quiet\n[Modules]\nGone=driver;NoSuchDriver.dlm;Drv\n");
    dir.Write("tags.csv", kTags);
    dir.Write("Drv/.keep", "");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    {
        HostApp::TOptions options;
        options.ProjectDir = dir.Root;
        options.ModulesDir = TestPaths::BinDir();
        HostApp::THost host(options);
        std::string error;
        host.Start(&error);
        host.RunService("Nobody", 0, "");
        host.HandleLine("get Note");
        host.Stop();
    }
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(fds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    EXPECT_EQ(out, "");
}

// Running a service from the services page: a value dialog answers 0 whether the operator
// confirmed it or cancelled it, and the page tells the two apart; the buttons keep their
// places when the result line fills.
TEST_F(ConsoleTest, ServiceRunReportsACancelAsACancel)
{
    Start("Palvesto=extension;Palvesto.Ext;");
    // The library shows its dialog only where someone can answer it: here, the test.
    ScriptedUi::TScript ui;
    auto* tabs = Window->findChild<QTabWidget*>();
    ASSERT_TRUE(tabs);
    tabs->setCurrentIndex(3);
    auto* services = Find<QListWidget>(TMainWindow::kServices);
    ASSERT_GT(services->count(), 0);
    services->setCurrentRow(0);  // the analog value dialog
    Find<QPlainTextEdit>(TMainWindow::kServiceParams)->setPlainText("[Common]\nTag=Note\n");
    auto* run = Window->findChild<QPushButton*>("runService");
    auto* result = Window->findChild<QLabel*>("serviceResult");
    ASSERT_TRUE(run && result);
    QApplication::processEvents();
    const QPoint runAt = run->mapTo(Window.get(), QPoint(0, 0));

    struct TCase {
        const char* Name;
        bool Accept;
        QString Expected;
    };
    const TCase cases[] = {
        {"cancelled", false, "Сервис отменён: его окно закрыто без подтверждения."},
        {"confirmed", true, "Сервис ответил кодом 0: Успешное выполнение операции."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        result->clear();
        QString seen = "nothing";
        ui.Drive([&](QWidget* w) {
            seen = w->metaObject()->className();
            if (auto* dialog = qobject_cast<QDialog*>(w))
                c.Accept ? dialog->accept() : dialog->reject();
        });
        run->click();
        EXPECT_NE(seen, "nothing");
        EXPECT_EQ(result->text(), c.Expected);
        QApplication::processEvents();
        EXPECT_EQ(run->mapTo(Window.get(), QPoint(0, 0)), runAt) << "the buttons stay where they were";
    }
    EXPECT_EQ(Host->Modules().ByName("Palvesto")->LastError, "");
}

TEST_F(ConsoleTest, ValuesShowFormatUnitsSeparatorAndTimeAndAreWrittenFromThePage)
{
    Start("Drv=driver;TestDriver.dlm;Drv");
    ASSERT_TRUE(WaitFor([] {
        float v = 0;
        CoreRecords::TTimeStamp s{};
        return CNApi::GetByName("Speed", &v, &s) && v == 12.5f;
    }));
    Window->Refresh();
    auto* values = Find<QTableWidget>(TMainWindow::kValues);
    const int speed = RowOf(values, "Speed");
    const int level = RowOf(values, "Level");
    EXPECT_EQ(values->item(speed, 1)->text(), "12 об/мин");  // format "0": no decimals (halves to even)
    EXPECT_EQ(values->item(speed, 3)->text(), "Drv");
    EXPECT_EQ(values->item(speed, 4)->text(), "Скорость");
    const std::string today = DateTime::FormatDateTime("dd.mm.yyyy", DateTime::Now());
    EXPECT_EQ(values->item(speed, 2)->text().toStdString().rfind(today, 0), 0u)
        << values->item(speed, 2)->text().toStdString();

    // A double-click takes the tag into the write box, without a value while the tag waits
    // for its driver's first; the write is handed to the driver (which only queues it, so
    // the box does not claim it written), and the driver echoes the value doubled.
    emit values->cellDoubleClicked(level, 1);
    EXPECT_EQ(Find<QComboBox>(TMainWindow::kWriteTag)->currentText(), "Level");
    EXPECT_EQ(Find<QLineEdit>(TMainWindow::kWriteValue)->text(), "");
    Find<QLineEdit>(TMainWindow::kWriteValue)->setText("2,25");
    Find<QPushButton>(TMainWindow::kWriteButton)->click();
    EXPECT_EQ(Find<QLabel>(TMainWindow::kWriteResult)->text(), "Передано драйверу Drv: Level = 2,25");
    EXPECT_EQ(values->item(level, 1)->text(), "4,50 м");

    // Refused, in the window's language: outside the tag's range (numbers with the
    // project's separator), not a number; nothing reaches the driver.
    const struct {
        const char* Tag;
        const char* Text;
        const char* Result;
    } refused[] = {
        {"Level", "50", "Не записано: значение 50 вне диапазона тега Level (от 0 до 10)"},
        {"Level", "-0,5", "Не записано: значение -0,5 вне диапазона тега Level (от 0 до 10)"},
        {"Level", "много", "Не записано: не число: «много»"},
        // A long text is named by its first 40 bytes, cut between letters.
        {"Level", "ооооооооооооооооооооо", "Не записано: не число: «оооооооооооооооооооо…»"},
        // Speed has no range; the driver refuses the value itself.
        {"Speed", "5000", "Не записано: драйвер Drv отказал в записи: код -6 (Ошибка в параметрах функции.)"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.Text);
        Find<QComboBox>(TMainWindow::kWriteTag)->setCurrentText(r.Tag);
        Find<QLineEdit>(TMainWindow::kWriteValue)->setText(QString::fromUtf8(r.Text));
        Find<QPushButton>(TMainWindow::kWriteButton)->click();
        EXPECT_EQ(Find<QLabel>(TMainWindow::kWriteResult)->text(), QString::fromUtf8(r.Result));
        EXPECT_EQ(values->item(level, 1)->text(), "4,50 м");
    }

    // A tag no driver serves is written into the core's live value.
    Find<QComboBox>(TMainWindow::kWriteTag)->setCurrentText("Note");
    Find<QLineEdit>(TMainWindow::kWriteValue)->setText("-1,5");
    Find<QPushButton>(TMainWindow::kWriteButton)->click();
    EXPECT_EQ(Find<QLabel>(TMainWindow::kWriteResult)->text(), "Записано: Note = -1,5");
    EXPECT_EQ(values->item(RowOf(values, "Note"), 1)->text(), "-1,5");
}

// Through the device driver the box says what the device's register will hold: the
// value rounded as the tag's command writes it (one register, halves to even). The only
// test of this program that loads the device driver: its done export frees it for good.
TEST_F(ConsoleTest, AWriteThroughTheDeviceDriverShowsWhatTheRegisterWillHold)
{
    Dir.Write("Velt/Veltmark.cfg",
              "<MBUSTCP AutoRunServer=\"0\">\r\n   <device>\r\n      <session DeviceName=\"Pump\" "
              "DeviceAddress=\"1\" RoutingPrefix=\"VELT\" RequestType=\"Pump\" />\r\n   </device>\r\n"
              "</MBUSTCP>\r\n");
    Dir.Write("Velt/Veltmark.edd",
              "<EDDV2_Kovaltrima>\r\n  <device name=\"Pump\">\r\n    <commands>\r\n"
              "      <command name=\"Setpoint\" type=\"Word\" tsaddress=\"3\">\r\n"
              "        <action name=\"w\" address=\"1\" function=\"6\" size=\"1\" expression=\"\"/>\r\n"
              "      </command>\r\n    </commands>\r\n  </device>\r\n</EDDV2_Kovaltrima>\r\n");
    Start("Velt=driver;Veltmark.dlm;Velt", "",
          "id;name;type;address;description;min;max;units;format\n"
          "1;Setpoint;analog;\"VELT: DEVICE=1; ADDRESS=3\";Уставка;0;100;%;0.0\n");
    const struct {
        const char* Text;
        const char* Result;
    } rows[] = {
        {"33,5", "Передано драйверу Velt: Setpoint = 34,0"},
        {"32,5", "Передано драйверу Velt: Setpoint = 32,0"},
        {"40", "Передано драйверу Velt: Setpoint = 40,0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Text);
        Find<QComboBox>(TMainWindow::kWriteTag)->setCurrentText("Setpoint");
        Find<QLineEdit>(TMainWindow::kWriteValue)->setText(row.Text);
        Find<QPushButton>(TMainWindow::kWriteButton)->click();
        EXPECT_EQ(Find<QLabel>(TMainWindow::kWriteResult)->text(), QString::fromUtf8(row.Result));
    }
}

// A value of a driver whose link-state tag reports the link lost is greyed with the reason
// until a new value comes; the others stay as they are.
TEST_F(ConsoleTest, ValuesOfALostLinkAreMarkedStaleUntilUpdated)
{
    Start("Drv=driver;TestDriver.dlm;Drv", "[Links]\nDrv=LinkLost\n");
    CoreRecords::TTimeStamp speedStamp{};
    ASSERT_TRUE(WaitFor([&] {
        float v = 0;
        return CNApi::GetByName("Speed", &v, &speedStamp) && v == 12.5f;
    }));
    // The loss must come after the value, by the clock's milliseconds.
    ASSERT_TRUE(WaitFor([&] {
        const DateTime::TTimeStamp now = DateTime::DateTimeToTimeStamp(DateTime::Now());
        return now.Date > speedStamp.Date || now.Time > speedStamp.Time;
    }));
    auto* values = Find<QTableWidget>(TMainWindow::kValues);
    const int speed = RowOf(values, "Speed");
    const int note = RowOf(values, "Note");
    Window->Refresh();
    const QColor live = values->item(speed, 1)->foreground().color();
    EXPECT_FALSE(values->item(speed, 1)->font().italic());

    std::string message;
    ASSERT_TRUE(Host->SetTag("LinkLost", "1", &message)) << message;
    Window->Refresh();
    EXPECT_NE(values->item(speed, 1)->foreground().color(), live);
    EXPECT_TRUE(values->item(speed, 1)->font().italic());
    EXPECT_EQ(values->item(speed, 3)->text().toStdString().rfind("нет связи (Drv) с ", 0), 0u)
        << values->item(speed, 3)->text().toStdString();
    EXPECT_EQ(values->item(note, 1)->foreground().color(), live) << "a value of the core has no link to lose";

    // A write meanwhile is handed over with a warning; the value it brings back through
    // the driver is live again.
    auto* result = Find<QLabel>(TMainWindow::kWriteResult);
    const QColor plain = result->palette().color(QPalette::WindowText);
    Find<QComboBox>(TMainWindow::kWriteTag)->setCurrentText("Speed");
    Find<QLineEdit>(TMainWindow::kWriteValue)->setText("4");
    Find<QPushButton>(TMainWindow::kWriteButton)->click();
    const std::string text = result->text().toStdString();
    EXPECT_EQ(text.rfind("Передано драйверу Drv: Speed = 4; нет связи с ", 0), 0u) << text;
    EXPECT_NE(text.find(", запись может не выполниться"), std::string::npos) << text;
    EXPECT_NE(result->palette().color(QPalette::WindowText), plain);
    Window->Refresh();
    EXPECT_EQ(values->item(speed, 1)->text(), "8 об/мин");
    EXPECT_EQ(values->item(speed, 1)->foreground().color(), live);
    EXPECT_EQ(values->item(speed, 3)->text(), "Drv");
    EXPECT_EQ(values->item(note, 3)->text(), "ядро");
}

// A tag its driver feeds has no value from the load until the driver's first: its tags.csv
// value is only a placeholder. The row shows neither value nor time, greyed and in
// italics, with the reason in place of the driver and the link's loss beside it; the
// driver's first value makes it live, even while the link counts as lost.
TEST_F(ConsoleTest, ATagThatWaitsForItsDriverShowsWhyInsteadOfAValue)
{
    Start("Drv=driver;TestDriver.dlm;Drv", "[Links]\nDrv=LinkLost\n");
    auto* values = Find<QTableWidget>(TMainWindow::kValues);
    const int level = RowOf(values, "Level");
    const int note = RowOf(values, "Note");
    Window->Refresh();
    const QColor live = values->item(note, 1)->foreground().color();
    EXPECT_EQ(values->item(level, 1)->text(), "");
    EXPECT_EQ(values->item(level, 2)->text(), "");
    EXPECT_EQ(values->item(level, 3)->text(), "ждёт первого значения от драйвера Drv");
    EXPECT_TRUE(values->item(level, 1)->font().italic());
    EXPECT_NE(values->item(level, 1)->foreground().color(), live);
    EXPECT_EQ(values->item(note, 3)->text(), "ядро");
    EXPECT_FALSE(values->item(note, 1)->font().italic());

    std::string message;
    ASSERT_TRUE(Host->SetTag("LinkLost", "1", &message)) << message;
    Window->Refresh();
    const std::string why = values->item(level, 3)->text().toStdString();
    EXPECT_EQ(why.rfind("ждёт первого значения от драйвера Drv; нет связи (Drv) с ", 0), 0u) << why;

    // The driver echoes a write doubled: its first value of Level.
    Find<QComboBox>(TMainWindow::kWriteTag)->setCurrentText("Level");
    Find<QLineEdit>(TMainWindow::kWriteValue)->setText("2");
    Find<QPushButton>(TMainWindow::kWriteButton)->click();
    Window->Refresh();
    EXPECT_EQ(values->item(level, 1)->text(), "4,00 м");
    EXPECT_NE(values->item(level, 2)->text(), "");
    EXPECT_EQ(values->item(level, 3)->text(), "Drv");
    EXPECT_FALSE(values->item(level, 1)->font().italic());
    EXPECT_EQ(values->item(level, 1)->foreground().color(), live);
}

// The host journals each loss and each return of a driver's link as its link-state tag
// reports them, once each, whoever writes the tag; the journal folds the second loss into
// the first one's row, which then stands newest.
TEST_F(ConsoleTest, ALinksLossAndReturnAreJournalledOnceEach)
{
    Start("Drv=driver;TestDriver.dlm;Drv", "[Links]\nDrv=LinkLost\n");
    const auto linkItems = [this] {
        std::vector<std::string> items;
        for (const HostApp::TJournalItem& item : Host->JournalSince(0))
            if (item.Source == "KOVHOST" && item.Text.find("связь") != std::string::npos)
                items.push_back(std::to_string(item.Code) + " " + item.Text + " x" + std::to_string(item.Count));
        return items;
    };
    std::string message;
    for (const char* value : {"0", "1", "1", "2", "0", "0", "1"})
        ASSERT_TRUE(Host->SetTag("LinkLost", value, &message)) << message;
    EXPECT_EQ(linkItems(), (std::vector<std::string>{
                               "0 драйвер Drv: связь восстановлена (LinkLost = 0) x1",
                               "-1 драйвер Drv: связь потеряна (LinkLost = 1) x2",
                           }));
}

// Journal items from the first module call on, those of the start-up too (before the
// window existed), with date and time, in the order the operator chooses.
// An agent whose port is taken initialises but serves nobody: the module's row says it
// runs with an error and shows that error, not "работает".
TEST_F(ConsoleTest, AnAgentThatCannotListenShowsItsFailureInItsRow)
{
    const int taken = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(taken, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(taken, 1), 0);
    ASSERT_EQ(getsockname(taken, reinterpret_cast<sockaddr*>(&addr), &length), 0);
    const int port = ntohs(addr.sin_port);
    Dir.Write("Agent/Pelistor.ini",
              "[MODBUS TCP Agent]\nPort=" + std::to_string(port) + "\nLOG Enabled=1\nLOG File Enabled=0\n");
    Dir.Write("Debugger/.keep", "");
    Start("Agent=agent;Pelistor.agn;Agent\nDrv=driver;TestDriver.dlm;Drv");
    Window->Refresh();
    auto* modules = Find<QTableWidget>(TMainWindow::kModules);
    const int agent = RowOf(modules, "Agent");
    ASSERT_GE(agent, 0);
    EXPECT_EQ(modules->item(agent, 4)->text(), "работает с ошибкой");
    const std::string error = modules->item(agent, 5)->text().toStdString();
    EXPECT_NE(error.find("OUTInitAgent: код -1 (Ошибка инициализации агента: порт " + std::to_string(port)),
              std::string::npos)
        << error;
    EXPECT_NE(modules->item(agent, 4)->foreground().color(),
              modules->item(RowOf(modules, "Drv"), 4)->foreground().color());
    // The other module is not blamed for it.
    EXPECT_EQ(modules->item(RowOf(modules, "Drv"), 4)->text(), "работает");
    EXPECT_EQ(modules->item(RowOf(modules, "Drv"), 5)->text(), "—");
    // The column is narrower than the failure: the whole text is its cell's tooltip and,
    // for the selected module, the line under the list.
    auto* failure = Find<QLabel>(TMainWindow::kModuleFailure);
    modules->selectRow(agent);
    EXPECT_EQ(modules->item(agent, 5)->toolTip().toStdString(), error);
    EXPECT_EQ(failure->text().toStdString(), "Последняя ошибка модуля Agent: " + error);
    EXPECT_TRUE(failure->wordWrap());
    modules->selectRow(RowOf(modules, "Drv"));
    EXPECT_EQ(failure->text(), "");
    close(taken);
}

TEST_F(ConsoleTest, JournalHoldsStartUpItemsWithTheirTimes)
{
    Start("Drv=driver;TestDriver.dlm;Drv");
    ASSERT_TRUE(WaitFor([&] { return Host->JournalSince(0).size() >= 2; }));
    Window->Refresh();
    auto* journal = Find<QTableWidget>(TMainWindow::kJournal);
    ASSERT_GE(journal->rowCount(), 2);
    const std::string today = DateTime::FormatDateTime("dd.mm.yyyy ", DateTime::Now());
    // Newest first: the init item, the first one, is the last row.
    const int last = journal->rowCount() - 1;
    EXPECT_EQ(journal->item(last, 0)->text().toStdString().rfind(today, 0), 0u)
        << journal->item(last, 0)->text().toStdString();
    EXPECT_EQ(journal->item(last, 1)->text(), "TESTDRV");
    EXPECT_EQ(journal->item(last, 2)->text(), "3");
    EXPECT_EQ(journal->item(last, 3)->text(), "инициализирован");

    Find<QCheckBox>(TMainWindow::kNewestFirst)->setChecked(false);
    EXPECT_EQ(journal->item(0, 3)->text(), "инициализирован");
    // The host notes what it did beside what the modules report.
    bool started = false;
    for (int row = 1; row < journal->rowCount(); ++row)
        started = started ||
                  (journal->item(row, 1)->text() == "KOVHOST" && journal->item(row, 3)->text() == "модуль Drv запущен");
    EXPECT_TRUE(started);
}

// An item that comes again folds into its row: one row with the count and the time of the
// last, moved to the newest place; the other rows stay as they were.
TEST_F(ConsoleTest, JournalFoldsARepeatedItemIntoOneRowWithItsCount)
{
    Start("Drv=driver;TestDriver.dlm;Drv");
    auto* journal = Find<QTableWidget>(TMainWindow::kJournal);
    auto rowsWith = [&](const QString& text) {
        std::vector<int> rows;
        for (int row = 0; row < journal->rowCount(); ++row)
            if (journal->item(row, 3)->text() == text)
                rows.push_back(row);
        return rows;
    };
    HostApp::THost::Journal(-1, "связь потеряна");
    HostApp::THost::Journal(0, "связь есть");
    Window->Refresh();
    HostApp::THost::Journal(-1, "связь потеряна");
    HostApp::THost::Journal(-1, "связь потеряна");
    Window->Refresh();
    ASSERT_EQ(rowsWith("связь потеряна"), std::vector<int>{0});  // newest first
    EXPECT_EQ(rowsWith("связь есть"), std::vector<int>{1});
    EXPECT_EQ(journal->item(0, 4)->text(), "3");
    EXPECT_EQ(
        journal->item(0, 5)->text().toStdString().rfind(DateTime::FormatDateTime("dd.mm.yyyy ", DateTime::Now()), 0),
        0u);
    EXPECT_EQ(journal->item(1, 4)->text(), "1");
    EXPECT_EQ(journal->item(1, 5)->text(), "");
    // Oldest first shows the same rows the other way round.
    Find<QCheckBox>(TMainWindow::kNewestFirst)->setChecked(false);
    EXPECT_EQ(rowsWith("связь потеряна"), std::vector<int>{journal->rowCount() - 1});
    EXPECT_EQ(journal->item(journal->rowCount() - 1, 4)->text(), "3");
}

TEST_F(ConsoleTest, ModuleLogFilesAreReadInTheirCodePage)
{
    Dir.Write("Debugger/Link.log", Cp1251::FromUtf8("KVSERVER\t-15\tПотеря связи с сервером Kovaltrima.\r\n"));
    Dir.Write("Debugger/notes.txt", "not a log");
    Start("Drv=driver;TestDriver.dlm;Drv");
    auto* files = Find<QComboBox>(TMainWindow::kLogFiles);
    ASSERT_EQ(files->count(), 1);
    EXPECT_EQ(files->itemText(0), "Link.log");
    for (auto* button : Window->findChildren<QPushButton*>())
        if (button->text() == "Обновить")
            button->click();
    EXPECT_NE(Find<QPlainTextEdit>(TMainWindow::kLogText)->toPlainText().indexOf("Потеря связи с сервером"), -1)
        << Find<QPlainTextEdit>(TMainWindow::kLogText)->toPlainText().toStdString();
}

}  // namespace
