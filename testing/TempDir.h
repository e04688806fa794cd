#pragma once
// A fresh temporary folder for one test, removed with everything in it at the end.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace TempDir {

// Writes the bytes as they stand, making the folders on the way.
inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The bytes of a file as they stand; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class TTempDir {
public:
    TTempDir()
    {
        char pattern[] = "/tmp/kovtest_XXXXXX";
        if (!mkdtemp(pattern))
            throw std::runtime_error("no temporary folder");
        Root = std::string(pattern) + '/';
    }
    ~TTempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(Root, ec);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    std::string Path(const std::string& relative) const { return Root + relative; }
    // Writes the bytes as they stand, making the folders on the way.
    void Write(const std::string& relative, const std::string& bytes) const { WriteFile(Path(relative), bytes); }
    std::string Read(const std::string& relative) const { return ReadFile(Path(relative)); }
    // Every from in the file becomes to (a text edit of a copied project, a port moved).
    void ReplaceAll(const std::string& relative, const std::string& from, const std::string& to) const
    {
        std::string text = Read(relative);
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        Write(relative, text);
    }
    // A link counts even when what it points to is gone.
    bool Exists(const std::string& relative) const
    {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(Path(relative), ec));
    }
    void MakeDir(const std::string& relative) const { std::filesystem::create_directories(Path(relative)); }

    std::string Root;  // with a trailing '/'
};

}  // namespace TempDir
