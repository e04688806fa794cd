#pragma once
// A copy of a demo project (the repository's demo/ or demo-link/) in a fresh temporary
// folder, for tests that load or run it: whatever the run writes (its archive, the alarm
// history, logs, the driver's copy of its device server) goes into the copy, and the
// source tree stays as it was. What a run of the demo left in the source folder is not
// copied. The folder is removed with everything in it at the end.
#include <filesystem>
#include <stdexcept>
#include <string>

#include "testing/TempDir.h"

namespace DemoCopy {

// True for the files that a run of a project makes in its folder.
inline bool MadeByARun(const std::filesystem::path& relative)
{
    const std::string name = relative.filename().string();
    const std::string folder = relative.parent_path().filename().string();
    return name.rfind("archive.sqlite", 0) == 0 || (folder == "ALARMS" && relative.extension() == ".dat") ||
           (folder == "Debugger" && relative.extension() == ".log") || name == "Veltmark.srv";
}

// Copies the project folder from (e.g. TestPaths::Source("/demo")) into the folder to, made
// when missing, leaving out what a run made.
inline void Copy(const std::string& from, const std::string& to)
{
    namespace fs = std::filesystem;
    const fs::path root(from);
    if (!fs::is_regular_file(root / "project.ini"))
        throw std::runtime_error("no project in " + from);
    fs::create_directories(to);
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        const fs::path relative = fs::relative(e.path(), root);
        if (MadeByARun(relative))
            continue;
        if (e.is_directory())
            fs::create_directories(fs::path(to) / relative);
        else
            fs::copy_file(e.path(), fs::path(to) / relative, fs::copy_options::overwrite_existing);
    }
}

class TDemoCopy : public TempDir::TTempDir {
public:
    explicit TDemoCopy(const std::string& from) { Copy(from, Root); }
};

}  // namespace DemoCopy
