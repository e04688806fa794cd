// The project files: the input is a tags.csv text, then a NUL byte, then a project.ini
// text. Both go into a temporary project folder of this process, which the core then
// loads (and unloads again when the load succeeded).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/Project.h"
#include "fuzz/FuzzFolder.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Folder()
{
    static const FuzzFolder::TFolder folder("kov-fuzz-project-");
    return folder.Path();
}

using FuzzFolder::Write;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\0');
    Write(Folder() / "tags.csv", input.substr(0, cut));
    Write(Folder() / "project.ini", cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1));
    std::string error;
    if (Project::Load(Folder().string(), &error))
        Project::Unload();
    return 0;
}
