#pragma once
// Files that are not regular files, planted where a reader expects a regular file: a FIFO with no writer (an
// open for reading blocks on it), a listening-free UNIX socket, a folder, and a symbolic
// link to the endless character device /dev/zero. Readers must refuse each at once.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace NonRegularFiles {

enum class TKind { Fifo, Socket, Folder, DeviceLink };

struct TFile {
    const char* Name;
    TKind Kind;
};

inline const std::vector<TFile>& All()
{
    static const std::vector<TFile> kinds = {
        {"FIFO", TKind::Fifo},
        {"socket", TKind::Socket},
        {"folder", TKind::Folder},
        {"link to /dev/zero", TKind::DeviceLink},
    };
    return kinds;
}

// Replaces whatever is at path with the special file; false when it cannot be made.
inline bool Make(TKind kind, const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    switch (kind) {
    case TKind::Fifo:
        return ::mkfifo(path.c_str(), 0600) == 0;
    case TKind::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0)
            return false;
        const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return bound;
    }
    case TKind::Folder:
        return std::filesystem::create_directory(path, ec);
    case TKind::DeviceLink:
        return ::symlink("/dev/zero", path.c_str()) == 0;
    }
    return false;
}

}  // namespace NonRegularFiles
