// Shows the host's console on an X server and, one at a time on request, the small windows
// that the core and the libraries open, so that a test can look at what the server shows:
//   xdisplay_probe PROJECT MODULES
// PROJECT is a project folder whose modules are Palvesto, Quenfold and Skarnel with their
// stored service texts; MODULES is where the modules are built. Pelistor, Veltmark and
// Brisvane are loaded for their own windows only, not started. The console stands at the
// screen's top left, away from its centre. Requests on standard input, one a line:
//   error             the core's error box with the value panel's refusal of a typed text
//   about FILE        the about box of an agent (.agn) or a driver (.dlm) in MODULES
//   setup FILE        the settings dialog of an agent (its configuration loaded from the
//                     project's Agent folder) or a driver, over the console
//   state FILE        the state window of an agent or a driver, over the console
//   run INSTANCE N    service N of an extension library with its stored parameter text
//   setting INSTANCE N  the settings dialog of service N of an extension library
//   tags              the box the archive viewer shows for a ninth tag (the kit's error box)
//   lens              a striped patch under the pointer, then the lens (Quenfold's service 0)
//   console           the console's place: "console X Y W H"
//   close             closes the window shown
// Answers on standard output: "ready" once the console stands on the screen; "shown X Y W
// H RRGGBB" once the requested window has painted itself and the X server has taken what
// it painted, with its place, its size and the colour that most of its own drawing has
// (for the lens: the patch's place and stripe width instead of the colour, "shown X Y W H
// patch PX PY PW STRIPE"); "closed" once it is gone; "error TEXT" for a request it could
// not carry out. A window that never paints is never said shown.
#include <unistd.h>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "core/HostRecords.h"
#include "core/HostUi.h"
#include "core/MsgBoxes.h"
#include "host/HostApp.h"
#include "host/MainWindow.h"
#include "host/ServiceStore.h"
#include "kit/dialogs/MessageBoxes.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "testing/LoadedModule.h"

namespace {

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The colour that most pixels of the window's own drawing have.
QRgb MostDrawnColour(QWidget& window)
{
    const QImage own = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> counts;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x)
            ++counts[own.pixel(x, y) & 0xFFFFFF];
    QRgb best = 0;
    int most = -1;
    for (const auto& [colour, count] : counts)
        if (count > most) {
            best = colour;
            most = count;
        }
    return best;
}

// Calls done once with the window, after the first paint of a window that matches has
// reached the X server: the paint comes when the server exposes the window, the flush
// follows it in the same event, and the round trip of sync returns once the server has
// drawn everything sent before. Watches the events of what it is installed on (a window,
// or the application for a window not made yet), from before the window shows.
class TPaintWatch : public QObject {
public:
    TPaintWatch(QObject* on, std::function<bool(QObject*)> matches, std::function<void(QWidget&)> done)
        : QObject(on), FMatches(std::move(matches)), FDone(std::move(done))
    {
        on->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !FSeen && watched->isWidgetType() && FMatches(watched)) {
            FSeen = true;
            QPointer<QWidget> window = static_cast<QWidget*>(watched);
            QMetaObject::invokeMethod(
                this,
                [this, window] {
                    QGuiApplication::sync();
                    if (window)
                        FDone(*window);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<bool(QObject*)> FMatches;
    std::function<void(QWidget&)> FDone;
    bool FSeen = false;
};

// The same for one window.
void WhenPainted(QWidget* window, std::function<void(QWidget&)> done)
{
    new TPaintWatch(
        window, [window](QObject* o) { return o == window; }, std::move(done));
}

void SayShown(QWidget& window, const std::string& rest)
{
    const QRect at = window.geometry();
    Say("shown " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " " + std::to_string(at.width()) + " " +
        std::to_string(at.height()) + " " + rest);
}

// The host's own answers (real windows), and each dialog said once it shows.
class TProbeUi : public HostUi::TUi {
public:
    bool RunDialog(QDialog& dialog) override
    {
        QDialog* previous = FShown;
        FShown = &dialog;
        WhenPainted(&dialog, [](QWidget& shown) {
            char colour[8];
            std::snprintf(colour, sizeof colour, "%06X", MostDrawnColour(shown));
            SayShown(shown, colour);
        });
        const bool confirmed = TUi::RunDialog(dialog);
        FShown = previous;
        return confirmed;
    }
    // Closes the dialog shown; false when none is.
    bool CloseShown()
    {
        if (!FShown)
            return false;
        FShown->reject();
        return true;
    }

private:
    QDialog* FShown = nullptr;
};

// Stripes of kStripe pixels across: red, green, blue and white.
class TPatch : public QWidget {
public:
    static constexpr int kStripe = 4;
    TPatch() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::white};
        for (int x = 0; x < width(); x += kStripe)
            p.fillRect(x, 0, kStripe, height(), colours[(x / kStripe) % 4]);
    }
};

class TProbe {
public:
    TProbe(HostApp::THost& host, std::string project, std::string modules)
        : FHost(host), FProject(std::move(project)), FModules(std::move(modules))
    {
    }

    void Handle(const std::string& line)
    {
        std::istringstream in(line);
        std::string request, what;
        int index = -1;
        in >> request >> what >> index;
        if (request == "error") {
            ErrorMessageExt(
                0, Cp1251::FromUtf8("Ошибка").c_str(),
                Cp1251::FromUtf8("Введённый текст \"12,5 м\" не является числом. Значение не записано.").c_str(), 0);
            Say("closed");
        } else if (request == "about") {
            About(what);
        } else if (request == "setup" || request == "state") {
            ModuleWindow(request, what);
        } else if (request == "setting") {
            if (EditSetting(what, index))
                Say("closed");
        } else if (request == "console") {
            const QRect at = FConsole ? FConsole->geometry() : QRect();
            Say("console " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " " + std::to_string(at.width()) +
                " " + std::to_string(at.height()));
        } else if (request == "run") {
            if (RunService(what, index))
                Say("closed");
        } else if (request == "tags") {
            MessageBoxes::ShowErrorMessageBox(QApplication::activeWindow(), "Ошибка",
                                              "Выбрано слишком много запрашиваемых параметров. Максимальное число "
                                              "параметров не должно превышать 8",
                                              false);
            Say("closed");
        } else if (request == "lens") {
            Lens();
        } else if (request == "close") {
            if (FLens)
                CloseLens();
            else if (!FUi.CloseShown())
                Say("error nothing is shown");
        } else {
            Say("error unknown request " + request);
        }
    }

    TProbeUi& Ui() { return FUi; }
    void SetConsole(QWidget* console) { FConsole = console; }

private:
    void About(const std::string& file)
    {
        const std::string path = FModules + "/" + file;
        TLoadedModule module(path.c_str());
        if (file.ends_with(".agn")) {
            int32_t (*about)(uint32_t) = nullptr;
            module.Load(about, "OUTAboutAgent");
            if (about)
                about(FHost.Window());
        } else {
            void (*about)(uint32_t) = nullptr;
            module.Load(about, "DLMAbout");
            if (about)
                about(FHost.Window());
        }
        Say(module.Missing.empty() ? "closed" : "error " + path + " lacks " + module.Missing);
    }

    // The settings or state window of an agent or a driver over the console's handle. The
    // agent reads its configuration first (init with ConfigOnly) and lets it go after.
    void ModuleWindow(const std::string& request, const std::string& file)
    {
        const std::string path = FModules + "/" + file;
        TLoadedModule module(path.c_str());
        const bool setup = request == "setup";
        if (file.ends_with(".agn")) {
            int32_t (*init)(HostRecords::TDlmInitInfo) = nullptr;
            int32_t (*done)() = nullptr;
            int32_t (*show)(uint32_t) = nullptr;
            module.Load(init, "OUTInitAgent");
            module.Load(done, "OUTDoneAgent");
            module.Load(show, setup ? "OUTAgentSetup" : "OUTAgentShowState");
            if (init && done && show) {
                HostRecords::TDlmInitInfo info{};
                FixedText::WriteZ(info.Folder, FProject + "/Agent/");
                info.ConfigOnly = 1;
                const bool initialised = init(info) == 0;
                show(FHost.Window());
                if (initialised)
                    done();
            }
        } else {
            int32_t (*show)(uint32_t) = nullptr;
            module.Load(show, setup ? "DLMSetupDeviceDrv" : "DLMShowState");
            if (show)
                show(FHost.Window());
        }
        Say(module.Missing.empty() ? "closed" : "error " + path + " lacks " + module.Missing);
    }

    // The settings of a service over the console; false (said) when they cannot be edited.
    bool EditSetting(const std::string& instance, int index)
    {
        const ModuleHost::TModuleInstance* m = FHost.Modules().ByName(instance);
        if (!m || index < 0 || static_cast<size_t>(index) >= m->ServiceGuids.size()) {
            Say("error no service " + instance + " " + std::to_string(index));
            return false;
        }
        std::string params = ServiceStore::Load(FProject, instance, m->ServiceGuids[index]);
        int32_t result = 0;
        std::string error;
        if (!FHost.Modules().EditServiceSetting(instance, index, FHost.Window(), &params, &result, &error)) {
            Say("error " + error);
            return false;
        }
        return true;
    }

    // Runs the service with its stored text; false (said) when there is no such service.
    bool RunService(const std::string& instance, int index)
    {
        const ModuleHost::TModuleInstance* m = FHost.Modules().ByName(instance);
        if (!m || index < 0 || static_cast<size_t>(index) >= m->ServiceGuids.size()) {
            Say("error no service " + instance + " " + std::to_string(index));
            return false;
        }
        FHost.RunService(instance, index, ServiceStore::Load(FProject, instance, m->ServiceGuids[index]));
        return true;
    }

    // The lens magnifies the patch under the pointer; it is run once the patch stands on
    // the screen, where the lens grabs it.
    void Lens()
    {
        FPatch = std::make_unique<TPatch>();
        FPatch->setGeometry(200, 700, 64, 64);
        WhenPainted(FPatch.get(), [this](QWidget&) { RunLens(); });
        FPatch->show();
    }

    void RunLens()
    {
        const QRect at = FPatch->geometry();
        QCursor::setPos(at.center());
        // The lens is made by the library: its first paint is watched for among all.
        auto* watch = new TPaintWatch(
            qApp,
            [](QObject* o) {
                auto* w = static_cast<QWidget*>(o);
                return w->isWindow() && w->windowTitle() == QStringLiteral("Линза");
            },
            [this, at](QWidget& lens) {
                FLens = &lens;
                SayShown(lens, "patch " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " " +
                                   std::to_string(at.width()) + " " + std::to_string(TPatch::kStripe));
            });
        FLensWatch = watch;
        RunService("Quenfold", 0);
    }

    void CloseLens()
    {
        // A second run of the service hides the lens.
        RunService("Quenfold", 0);
        FLens = nullptr;
        delete FLensWatch;
        FPatch.reset();
        Say("closed");
    }

    HostApp::THost& FHost;
    std::string FProject;
    std::string FModules;
    TProbeUi FUi;
    std::unique_ptr<TPatch> FPatch;
    QWidget* FLens = nullptr;
    QPointer<TPaintWatch> FLensWatch;
    QWidget* FConsole = nullptr;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3 || QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "usage: xdisplay_probe PROJECT MODULES (on an X server)\n");
        return 2;
    }
    HostApp::TOptions options;
    options.ProjectDir = argv[1];
    options.ModulesDir = argv[2];
    HostApp::THost host(options);
    // Standard output carries the answers alone.
    host.SetOutput([](const std::string&) {});
    std::string error;
    if (!host.Start(&error)) {
        Say("error " + error);
        return 1;
    }
    TProbe probe(host, options.ProjectDir, options.ModulesDir);
    HostUi::Install(&probe.Ui());
    auto window = std::make_unique<MainWindow::TMainWindow>(host);
    probe.SetConsole(window.get());
    WhenPainted(window.get(), [](QWidget&) { Say("ready"); });
    // Away from the screen's centre, so that a window centred on it is not centred on the
    // screen too.
    window->move(0, 0);
    window->show();
    // The pointer waits in the screen's far corner, off the windows (Xvfb draws it into its
    // screen).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        QCursor::setPos(screen->geometry().bottomRight());

    // Requests are taken from the event loop, so that a request that arrives while a
    // dialog runs (close) is served inside the dialog's own loop.
    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char bytes[4096];
        const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
        if (n <= 0) {
            input.setEnabled(false);
            QApplication::quit();
            return;
        }
        pending.append(bytes, static_cast<size_t>(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            QMetaObject::invokeMethod(
                &app, [&probe, line] { probe.Handle(line); }, Qt::QueuedConnection);
        }
    });
    const int code = app.exec();
    HostUi::Install(nullptr);
    window.reset();
    host.Stop();
    return code;
}
