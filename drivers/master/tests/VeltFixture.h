#pragma once
// A project in a temporary folder for the module's tests: tags.csv with tags of the
// routing prefix VELT, the driver's folder Drv/ and the files a test puts there.
#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "core/HostRecords.h"
#include "core/Project.h"
#include "platform/win/Window.h"

namespace VeltFixture {

inline const char* kTagsHeader =
    "id;name;group;source;type;address;description;value;min;max;wmin;wmax;deadband;scale;units;format;"
    "inversion;divider\n";

// Level and Speed on device 1, Other on device 2, two dynamic tags, and a tag of another
// routing prefix that the driver must not bind.
inline const char* kTags =
    "1;Level;T;tag;analog;\"VELT: DEVICE=1; ADDRESS=100\";;5;0;100;0;100;0.5;1;;0;0;0\n"
    "2;Speed;T;tag;analog;\"VELT: DEVICE=1; ADDRESS=101\";;0;0;100;0;100;0;1;;0;0;0\n"
    "3;Other;T;tag;analog;\"VELT: DEVICE=2; ADDRESS=100\";;0;0;100;0;100;0;1;;0;0;0\n"
    "4;Link;T;variable;discrete;;;0;0;1;0;1;0;1;;0;0;0\n"
    "5;CmdState;T;variable;analog;;;0;0;10;0;10;0;1;;0;0;0\n"
    "6;Foreign;T;tag;analog;\"AGENT:40001\";;0;0;100;0;100;0;1;;0;0;0\n";

constexpr Win::UINT kMessage = Win::WM_USER + 1000;

// A host window that takes or refuses value blocks and keeps the entries it took.
class THostWindow {
public:
    THostWindow()
    {
        Handle = Win::CreateWindowHandle([this](Win::UINT msg, Win::WPARAM w, Win::LPARAM l) -> Win::LRESULT {
            if (msg != kMessage || w != 2002)
                return 0;
            ++Offers;
            if (!Accept)
                return 0;
            const auto* block = reinterpret_cast<const HostRecords::TTagValueBlock*>(l);
            ModuleId = block->ModuleId;
            for (int32_t i = 0; i < block->Count; ++i)
                Taken.push_back(block->Entries[i]);
            return 2002;
        });
    }
    ~THostWindow() { Win::DestroyWindowHandle(Handle); }

    // The last value taken for the tag, or nullptr.
    const CoreRecords::TTagValueEntry* Last(int32_t id) const
    {
        for (auto it = Taken.rbegin(); it != Taken.rend(); ++it)
            if (it->Id == id)
                return &*it;
        return nullptr;
    }

    Win::HWND Handle = 0;
    bool Accept = true;
    int Offers = 0;
    int32_t ModuleId = 0;
    std::vector<CoreRecords::TTagValueEntry> Taken;
};

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// One device line of a configuration file.
inline std::string Session(const std::string& attributes)
{
    return "   <device>\r\n      <session " + attributes + " />\r\n   </device>\r\n";
}

inline std::string Config(const std::string& options, const std::string& devices)
{
    return "<MBUSTCP " + options + " >\r\n" + devices + "</MBUSTCP>\r\n";
}

class TProjectDir {
public:
    explicit TProjectDir(const std::string& tags = kTags, const std::string& modules = "")
    {
        EXPECT_TRUE(FDir.isValid());
        FDir.setAutoRemove(true);
        QDir(FDir.path()).mkpath("Drv");
        WriteText(Path("tags.csv"), std::string(kTagsHeader) + tags);
        WriteText(Path("project.ini"), "[Project]\nName=Test\n\n[Modules]\n" + modules + "\n");
    }
    ~TProjectDir() { Project::Unload(); }

    bool Load()
    {
        std::string error;
        const bool ok = Project::Load(Root(), &error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }
    std::string Root() const { return FDir.path().toStdString(); }
    std::string Path(const std::string& relative) const { return Root() + "/" + relative; }
    std::string DriverFolder() const { return Root() + "/Drv/"; }

private:
    QTemporaryDir FDir;
};

}  // namespace VeltFixture
