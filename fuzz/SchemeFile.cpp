// Scheme files and the element records in them: the input is written as a scheme file of
// a small temporary project, which the scheme panel then reads with every element class
// of the library (registered as Skarnel's entry registers them, the virtual screen's form
// panels with them), runs for two ticks and draws, windowed elements included. On the
// offscreen platform the error boxes of a damaged file answer by themselves.
//
// The input is also the project's forms "Inner1" to "Inner3", so that virtual screens of
// an input can embed forms that embed forms (each refused where it would embed itself).
#include <unistd.h>

#include <QApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <QPainter>

#include "core/Project.h"
#include "fuzz/FuzzFolder.h"
#include "scheme/SchemeElements.h"
#include "scheme/frame/elements/ElementClasses.h"
#include "scheme/frame/model/ColorIndex.h"
#include "scheme/frame/panel/GDBPanel.h"

namespace {

namespace fs = std::filesystem;

using FuzzFolder::Write;

const fs::path& Folder()
{
    static const FuzzFolder::TFolder folder("kov-fuzz-scheme-");
    return folder.Path();
}

// The application, the project (two tags for the elements to bind) and the element
// classes, once for the process.
bool Prepare()
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "fuzz_scheme_file";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's own globals go first at exit, and the application must not
    // outlive them.
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    fs::create_directories(Folder() / "FORMS");
    Write(Folder() / "tags.csv",
          "id;name;group;source;type;address;description;value;min;max\n"
          "1;Level;Tank;tag;analog;AGENT:40001;Level;50;0;100\n"
          "2;Valve;Tank;tag;discrete;AGENT:40002;Valve;0;0;1\n");
    Write(Folder() / "project.ini", "[Project]\nName=Fuzz\n");
    std::string error;
    if (!Project::Load(Folder().string(), &error))
        return false;
    if (!SchemeElements::Register(ElementClasses::Global()))
        return false;
    SchemeElements::InstallCoreHooks();
    ColorIndex::CreateGlobalTables();
    ColorIndex::LoadDefaultStateTables();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = Prepare();
    if (!ready)
        __builtin_trap();  // the fixed project must load
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    for (const char* form : {"Fuzz.gdb", "Inner1.gdb", "Inner2.gdb", "Inner3.gdb"})
        Write(Folder() / "FORMS" / form, input);
    GDBPanel::TGDBPanel panel(nullptr);
    panel.SetShemeName("Fuzz.gdb");
    panel.LoadScheme();
    panel.SetActive(true);
    panel.Tick();
    panel.Tick();
    panel.RedrawAll();
    // The windowed elements (tables, trends, alarm lists, virtual screens) paint
    // themselves, as the scheme window shows them.
    QImage picture = panel.WorkBitmap().Image().copy();
    {
        QPainter painter(&picture);
        for (QWidget* child : panel.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!child->isHidden())
                child->render(&painter, child->pos());
    }
    panel.SetActive(false);
    QCoreApplication::processEvents();
    return 0;
}
