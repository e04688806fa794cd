#pragma once
// A project folder in a fresh temporary directory, loaded as the core's project: the
// test writes project.ini and tags.csv through Load (and any other file through Write).
// At the end the core's project is unloaded when it is this folder's, and the folder is
// removed with everything in it.
#include <gtest/gtest.h>

#include <string>

#include "core/Project.h"
#include "testing/TempDir.h"

namespace TempProject {

inline constexpr const char* kIni = "[Project]\nName=Kit\n";

class TTempProject : public TempDir::TTempDir {
public:
    ~TTempProject()
    {
        const auto current = Project::Current();
        if (current && current->Folder == Root)
            Project::Unload();
    }

    // Writes the two project files and loads the folder; a refused load fails the test.
    void Load(const std::string& tags, const std::string& ini = kIni) const
    {
        Write("project.ini", ini);
        Write("tags.csv", tags);
        std::string error;
        ASSERT_TRUE(Project::Load(Root, &error)) << error;
    }
};

}  // namespace TempProject
