#pragma once
// Driving the table editors offscreen: file dialogs answered by typing, temporary folders
// that take byte vectors, the message boxes shown.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <cstdint>
#include <string>
#include <vector>

#include "core/MsgBoxes.h"
#include "testing/ScriptedUi.h"
#include "testing/TempDir.h"

namespace TableTest {

// Types the path into the next file dialog of the script and accepts it, or cancels it
// when the path is empty. Typing rather than selecting does not wait for the folder's
// listing.
inline void ChooseFile(ScriptedUi::TScript& ui, const std::string& path, const QString& title)
{
    ui.Drive([path, title](QWidget* modal) {
        auto* files = qobject_cast<QFileDialog*>(modal);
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

// A temporary folder that also takes byte vectors as file contents.
class TTempDir : public TempDir::TTempDir {
public:
    using TempDir::TTempDir::Write;
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        Write(name, std::string(bytes.begin(), bytes.end()));
    }
};

// The boxes shown since the last Clear.
struct TBoxes {
    TBoxes() { MsgBoxes::ClearLog(); }
    ~TBoxes() { MsgBoxes::ClearLog(); }
    std::vector<MsgBoxes::TShownBox> Shown() const { return MsgBoxes::Log(); }
};

}  // namespace TableTest
