#pragma once
// A fresh temporary folder for one test, removed at its end.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace LinkTest {

class TTempDir {
public:
    TTempDir()
    {
        char pattern[] = "/tmp/kovlink_XXXXXX";
        Root = mkdtemp(pattern);
        Root += '/';
    }
    ~TTempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(Root, ec);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    void Write(const std::string& relative, const std::string& bytes) const
    {
        std::filesystem::create_directories(std::filesystem::path(Root + relative).parent_path());
        std::ofstream(Root + relative, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& relative) const
    {
        std::ifstream in(Root + relative, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string Root;  // with a trailing '/'
};

}  // namespace LinkTest
