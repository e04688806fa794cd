// The device server program. The driver module starts it as <driver>.srv from the
// driver's folder; it takes its driver name from its own file name and every file from its
// own folder (the configuration path the module passes on the command line is not read).
//
// It runs only when the configuration exists, the module's memory block opens and no live
// server is registered in it; otherwise it ends at once without touching the block.
#include <QApplication>
#include <QFileInfo>

#include <filesystem>

#include "drivers/server/DrvSrvMainWindow.h"
#include "drivers/engine/Intercom.h"
#include "drivers/engine/Modbus_Protocol.h"
#include "platform/ipc/Process.h"

namespace {

// The program's own file name without its extension (Veltmark.srv gives Veltmark).
std::string DriverName()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("Veltmark") : self.stem().string();
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string folder = Process::ProgramFolder();
    const std::string name = DriverName();
    DrvSrvMainWindow::TServerFiles files{folder + name + ".cfg", folder + name + ".ini", folder + name + ".ico"};
    if (!std::filesystem::exists(files.Config))
        return 0;

    Intercom::TIntercomInterface block;
    if (!block.OpenBlock(name + ".dat"))
        return 0;
    if (block.IsServerAlive())
        return 0;

    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    Modbus_Protocol::TModbustcp_Driver& driver = Modbus_Protocol::Driver();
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
    driver.FreeSpecificData();
    if (block.Opened()) {
        block.Server.SetProcessId(0);
        block.Server.SetWindow(0);
        block.Server.SetRunFlag(0);
    }
    block.Close();
    return code;
}
