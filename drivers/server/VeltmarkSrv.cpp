// The device server program. The driver module starts it as <driver>.srv from the
// driver's folder; it takes every file from that folder under the driver's own name
// (Veltmark.cfg, .edd, .ini, .ico and the block Veltmark.dat). The configuration path the
// module passes on the command line is not read.
//
// It runs only when the configuration exists, the module's memory block opens and no live
// server is registered in it; otherwise it ends at once without touching the block.
#include <QApplication>

#include <cstdlib>
#include <filesystem>

#include "drivers/engine/DrvThreads.h"
#include "drivers/engine/Intercom.h"
#include "drivers/engine/Modbus_Protocol.h"
#include "drivers/server/DrvSrvMainWindow.h"
#include "platform/ipc/Process.h"
#include "platform/win/QtSetup.h"

namespace {

// The folder of the path the program was started by, with a trailing '/'. Not that of
// the file a link leads to: an install may well make <driver>.srv in the driver's folder
// a link to the program elsewhere.
std::string StartFolder(const char* argv0)
{
    const std::filesystem::path started = argv0 ? argv0 : "";
    std::error_code error;
    if (started.has_parent_path() && std::filesystem::exists(started, error)) {
        const std::filesystem::path folder = std::filesystem::absolute(started, error).parent_path();
        if (!error)
            return folder.string() + '/';
    }
    return Process::ProgramFolder();
}

}  // namespace

int main(int argc, char** argv)
{
    Modbus_Protocol::TModbustcp_Driver& driver = Modbus_Protocol::Driver();
    const std::string folder = StartFolder(argc > 0 ? argv[0] : nullptr);
    const std::string name = driver.BaseName();
    DrvSrvMainWindow::TServerFiles files{folder + name + ".cfg", folder + name + ".ini", folder + name + ".ico"};
    if (!std::filesystem::exists(files.Config))
        return 0;

    Intercom::TIntercomInterface block;
    if (!block.OpenBlock(driver.BlockName()))
        return 0;
    if (block.IsServerAlive())
        return 0;

    QtSetup::Prepare();
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    int code = 0;
    {
        DrvSrvMainWindow::TServerWindow window(driver, &block, files);
        window.QuitOnClose = true;
        if (!window.Create()) {
            code = DrvSrvMainWindow::NoBlockExitCode;
        } else {
            try {
                app.exec();
            } catch (...) {
                // The loop ended by an exception: the server still leaves its slot clean.
            }
        }
    }
    if (block.Opened()) {
        block.Server.SetProcessId(0);
        block.Server.SetWindow(0);
        block.Server.SetRunFlag(0);
    }
    if (DrvThreads::AbandonedThreadCount() > 0) {
        // A polling thread is still inside a call no stop reaches and may yet touch the
        // description and the block: end at once rather than free them under it (the
        // system lets go of the block with the process).
        std::_Exit(code);
    }
    driver.FreeSpecificData();
    block.Close();
    return code;
}
