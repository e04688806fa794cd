#pragma once
// Helpers of the dialog tests: answering a modal window from inside its own event loop,
// a fresh temporary folder, and a Modbus driver with its built-in device description.
#include <stdlib.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "drivers/server/Modbus_Protocol.h"

namespace VeltDialogTest {

// Waits (bounded) for the next active modal widget and hands it to the action, which
// checks it and closes it. Only the first modal window reached counts: a window that is
// already open is skipped until another one comes.
inline void WhenModal(std::function<void(QWidget*)> action, QWidget* notThis = nullptr, int attempts = 500)
{
    QTimer::singleShot(10, [action, notThis, attempts] {
        QWidget* modal = QApplication::activeModalWidget();
        if ((!modal || modal == notThis) && attempts > 1) {
            WhenModal(action, notThis, attempts - 1);
            return;
        }
        action(modal == notThis ? nullptr : modal);
    });
}

template <class T>
T* As(QWidget* widget)
{
    return dynamic_cast<T*>(widget);
}

class TTempDir {
public:
    TTempDir()
    {
        char pattern[] = "/tmp/veltdlg_XXXXXX";
        Root = mkdtemp(pattern);
    }
    ~TTempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(Root, ec);
    }
    std::string Path(const std::string& relative) const { return Root + "/" + relative; }
    void Write(const std::string& relative, const std::string& bytes) const
    {
        std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
        std::ofstream(Path(relative), std::ios::binary) << bytes;
    }
    std::string Read(const std::string& relative) const
    {
        std::ifstream in(Path(relative), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Exists(const std::string& relative) const
    {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(Path(relative), ec));
    }
    std::string Root;
};

// The Modbus driver with its built-in description loaded (device types for RequestType).
class TTestDriver : public Modbus_Protocol::TModbustcp_Driver {
public:
    TTestDriver() { LoadSpecificData(true, "/nonexistent/Veltmark.cfg"); }
    ~TTestDriver() override { FreeSpecificData(); }
};

}  // namespace VeltDialogTest
