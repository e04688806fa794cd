// Shows one window of an extension library over an owner widget on the X server it is
// given, through the library's export with the owner's handle, and writes what the server
// holds of it, one "key=value" a line: its title, whether its parent is the owner, the
// X window its WM_TRANSIENT_FOR names and the owner's, its size, and its centre's offset
// from the owner's centre and from the screen's. The window is closed as cancelled.
//
// owner_window_probe MODULE.Ext design|run setting|run|about SERVICE-GUID [PARAMS]
// With OWNER_PROBE_PROJECT set the core loads that project first; with OWNER_PROBE_SHOT
// set the window's image, as the server holds it, is written there as PNG (to look at).
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <string>

#include "core/Project.h"
#include "platform/text/Cp1251.h"
#include "platform/text/Guid.h"
#include "platform/win/WidgetWindow.h"
#include "testing/LoadedModule.h"

namespace {

bool WaitExposed(QWidget& widget)
{
    const QDeadlineTimer deadline(20000);
    while (!(widget.windowHandle() && widget.windowHandle()->isExposed()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return widget.windowHandle() && widget.windowHandle()->isExposed();
}

void Report(QWidget* window, QWidget& owner)
{
    std::printf("title=%s\n", window->windowTitle().toStdString().c_str());
    // The title the server holds, as a window manager shows it.
    QProcess name;
    name.start("xprop", {"-id", QString::number(window->winId()), "_NET_WM_NAME"});
    name.waitForFinished(10000);
    std::printf("server_title=%s\n", QString::fromUtf8(name.readAllStandardOutput()).trimmed().toStdString().c_str());
    std::printf("parent=%d\n", window->parentWidget() == &owner ? 1 : 0);
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(window->winId()), "WM_TRANSIENT_FOR"});
    xprop.waitForFinished(10000);
    // "WM_TRANSIENT_FOR(WINDOW): window id # 0x1200003"
    const QString said = QString::fromLatin1(xprop.readAllStandardOutput()).trimmed();
    const qsizetype hash = said.lastIndexOf('#');
    std::printf("transient=%s\n", hash < 0 ? "none" : said.mid(hash + 1).trimmed().toStdString().c_str());
    std::printf("owner=0x%llx\n", static_cast<unsigned long long>(owner.winId()));
    const QRect frame = window->frameGeometry();
    std::printf("size=%dx%d\n", frame.width(), frame.height());
    const QPoint fromOwner = frame.center() - owner.frameGeometry().center();
    const QPoint fromScreen = frame.center() - window->screen()->geometry().center();
    std::printf("from_owner=%d,%d\nfrom_screen=%d,%d\n", fromOwner.x(), fromOwner.y(), fromScreen.x(), fromScreen.y());
    // The window as the server holds it (not as Qt would paint it again).
    const QByteArray shot = qgetenv("OWNER_PROBE_SHOT");
    if (!shot.isEmpty())
        window->screen()->grabWindow(window->winId()).save(QString::fromLocal8Bit(shot), "PNG");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: owner_window_probe MODULE design|run setting|run|about GUID [PARAMS]\n");
        return 2;
    }
    const QByteArray project = qgetenv("OWNER_PROBE_PROJECT");
    std::string error;
    if (!project.isEmpty() && !Project::Load(project.toStdString(), &error)) {
        std::fprintf(stderr, "project: %s\n", error.c_str());
        return 2;
    }
    TExtModule library(argv[1], TExtModule::TOnClose::FreeLibrary);
    if (!library.Loaded()) {
        std::fprintf(stderr, "module: %s\n", library.Missing.c_str());
        return 2;
    }
    if (library.Init(std::string(argv[2]) == "run") != 0)
        return 2;
    const std::string kind = argv[3];
    const auto guid = Guid::FromString(argv[4]);
    if (!guid && kind != "about")
        return 2;

    // Off the screen's centre, so that centred on it and centred on the screen differ.
    QWidget owner;
    owner.setWindowTitle("Owner");
    owner.setGeometry(40, 30, 640, 720);
    owner.show();
    if (!WaitExposed(owner))
        return 3;
    const uint32_t handle = WidgetWindow::HandleOf(&owner);

    // The window is read once the server shows it, then cancelled.
    bool reported = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!window || !window->windowHandle() || !window->windowHandle()->isExposed())
            return;
        poll.stop();
        Report(window, owner);
        reported = true;
        window->reject();
    });
    poll.start(20);

    std::string params = Cp1251::FromUtf8(argc > 5 ? argv[5] : "");
    int32_t result = 0;
    if (kind == "about") {
        result = library.AboutLibrary(handle);
    } else if (kind == "run") {
        result = library.RunService(handle, *guid, params.c_str());
    } else {
        params.resize(4097, '\0');
        result = library.ServiceSetting(handle, *guid, params.data());
    }
    std::printf("result=%d\nshown=%d\n", result, reported ? 1 : 0);
    return 0;
}
