// A program that loads a project with its archive, changes a value and returns from main,
// as the fuzz targets and the tools end. A static object made before the load stands for
// what such a program removes at its end (the folder of the project): it writes whether the
// archive was still open when it went ("open": its log still beside the file) or "closed".
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/CNApi.h"
#include "core/Project.h"

namespace {

struct TFolderEnd {
    std::string File;
    ~TFolderEnd()
    {
        if (!File.empty())
            std::printf("%s\n", std::filesystem::exists(File + "-wal") ? "open" : "closed");
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: core_archive_at_exit PROJECT_FOLDER\n");
        return 2;
    }
    static TFolderEnd folder;
    std::string error;
    if (!Project::Load(argv[1], &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    folder.File = Project::Current()->Archive.File;
    const int32_t id = CNGetVariableInternalId("Level", 0, 0);
    return CNSetVariableValue(id, 42.5f, 0, 0) == 0 ? 0 : 1;
}
