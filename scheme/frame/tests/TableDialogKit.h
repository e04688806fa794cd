#pragma once
// Driving the table editors offscreen: the next modal window handed to a check, file
// contents of a temporary folder, the message boxes shown.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/MsgBoxes.h"

namespace TableTest {

// Hands the next modal window other than notThis to the action (polled on a timer,
// bounded: after about five seconds the action gets nullptr). The action closes it.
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

// Types the path into the next modal file dialog and accepts it, or cancels it when the
// path is empty. Typing rather than selecting does not wait for the folder's listing.
inline void ChooseFile(const std::string& path, const QString& title)
{
    WhenModal([path, title](QWidget* modal) {
        auto* files = As<QFileDialog>(modal);
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(files->windowTitle(), title);
        if (path.empty()) {
            files->reject();
            return;
        }
        auto* name = files->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(path));
        QMetaObject::invokeMethod(files, "accept");
        EXPECT_FALSE(files->isVisible()) << "the file dialog took no " << path;
        if (files->isVisible())
            files->reject();
    });
}

class TTempDir {
public:
    TTempDir()
    {
        char pattern[] = "/tmp/kovtables_XXXXXX";
        if (const char* made = mkdtemp(pattern))
            Root = made;
    }
    ~TTempDir()
    {
        std::error_code ec;
        if (!Root.empty())
            std::filesystem::remove_all(Root, ec);
    }
    std::string Path(const std::string& name) const { return Root + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        Write(name, std::string(bytes.begin(), bytes.end()));
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string Root;
};

// The boxes shown since the last Clear.
struct TBoxes {
    TBoxes() { MsgBoxes::ClearLog(); }
    ~TBoxes() { MsgBoxes::ClearLog(); }
    std::vector<MsgBoxes::TShownBox> Shown() const { return MsgBoxes::Log(); }
};

}  // namespace TableTest
