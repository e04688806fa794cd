#pragma once
// A folder of the fuzz process's own for the files a target writes, and the writing of
// such a file: the folder is named after the target and the process, made when it is
// first asked for and removed at exit.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace FuzzFolder {

class TFolder {
public:
    // prefix + the process id, in base (the system's temporary folder by default).
    explicit TFolder(const std::string& prefix,
                     const std::filesystem::path& base = std::filesystem::temp_directory_path())
        : FPath(base / (prefix + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(FPath);
    }
    ~TFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    TFolder(const TFolder&) = delete;
    TFolder& operator=(const TFolder&) = delete;

    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

// The file holds exactly text afterwards.
inline void Write(const std::filesystem::path& file, std::string_view text)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
}

}  // namespace FuzzFolder
