#pragma once
// A project folder in a fresh temporary directory, loaded as the core's project and
// removed at the end of the test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/Project.h"

namespace FrameTest {

class TTempProject {
public:
    TTempProject() {
        char pattern[] = "/tmp/kovframe_XXXXXX";
        if (const char* made = mkdtemp(pattern)) Root = std::string(made) + '/';
    }
    ~TTempProject() {
        Project::Unload();
        std::error_code ec;
        if (!Root.empty()) std::filesystem::remove_all(Root, ec);
    }
    void Load(const std::string& tags) const {
        ASSERT_FALSE(Root.empty());
        std::ofstream(Root + "project.ini", std::ios::binary) << "[Project]\nName=Kit\n";
        std::ofstream(Root + "tags.csv", std::ios::binary) << tags;
        std::string error;
        ASSERT_TRUE(Project::Load(Root, &error)) << error;
    }
    std::string Root;  // with a trailing '/'
};

}  // namespace FrameTest
