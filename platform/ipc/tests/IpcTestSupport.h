#pragma once
// Shared pieces of the ipc tests: a name prefix of this test process (set before any
// test runs, and inherited by the helper processes), the helper program's path and a
// temporary folder that removes itself.
#include <string>

namespace IpcTestSupport {

std::string HelperPath();

class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::string& Path() const { return Folder; }

private:
    std::string Folder;
};

}  // namespace IpcTestSupport
