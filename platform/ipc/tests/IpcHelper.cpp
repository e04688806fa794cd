// Second process for the ipc tests. Modes:
//   hold <name> <size> <text> <fifo>  create the block exclusively, put text at offset 0,
//                                     write "ready" (or "failed") to the fifo, then wait
//                                     until killed
//   expect <name> <size> <text>       exit 0 when the block opens and starts with text,
//                                     1 when it does not open, 2 when the text differs
//   write <name> <size> <text>        open the block and put text at offset 0
//   report <file> <args...>           write what this process was started with to file
//   exit <code>                       exit with code
//   wait                              wait until killed
#include "platform/ipc/SharedMemory.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

int Hold(const char* name, size_t size, const std::string& text, const char* fifo)
{
    SharedMemory::TSharedMemory block;
    const bool created = block.CreateExclusive(name, size) && text.size() < block.Size();
    if (created)
        std::memcpy(block.Data(), text.c_str(), text.size() + 1);
    const int out = open(fifo, O_WRONLY | O_CLOEXEC);
    const char* answer = created ? "ready\n" : "failed\n";
    if (out >= 0) {
        [[maybe_unused]] ssize_t n = write(out, answer, std::strlen(answer));
        close(out);
    }
    if (!created)
        return 1;
    for (;;)
        pause();
}

int Expect(const char* name, size_t size, const std::string& text)
{
    SharedMemory::TSharedMemory block;
    if (!block.Open(name, size, SharedMemory::TAccess::ReadOnly))
        return 1;
    return std::strncmp(static_cast<const char*>(block.Data()), text.c_str(), text.size() + 1) == 0 ? 0 : 2;
}

int Write(const char* name, size_t size, const std::string& text)
{
    SharedMemory::TSharedMemory block;
    if (!block.Open(name, size) || text.size() >= block.Size())
        return 1;
    std::memcpy(block.Data(), text.c_str(), text.size() + 1);
    return 0;
}

// Descriptors open in this process besides 0, 1, 2 and the one reading the list.
int ExtraDescriptors()
{
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return -1;
    int count = 0;
    while (dirent* entry = readdir(folder)) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] != '.' && fd > 2 && fd != dirfd(folder))
            ++count;
    }
    closedir(folder);
    return count;
}

// One field per line would break on arguments holding line breaks: NUL ends each field.
int Report(const char* file, int argc, char** argv)
{
    const int extra = ExtraDescriptors();
    std::ofstream out(file, std::ios::binary);
    char cwd[4096] = {};
    if (!getcwd(cwd, sizeof cwd))
        return 1;
    const char* prefix = std::getenv("KOV_IPC_PREFIX");
    out << cwd << '\0' << (getsid(0) == getpid() ? "session-leader" : "in-caller-session") << '\0'
        << (prefix ? prefix : "") << '\0' << extra << '\0' << argv[0] << '\0';
    for (int i = 3; i < argc; ++i)
        out << argv[i] << '\0';
    return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "hold" && argc == 6)
        return Hold(argv[2], std::strtoul(argv[3], nullptr, 10), argv[4], argv[5]);
    if (mode == "expect" && argc == 5)
        return Expect(argv[2], std::strtoul(argv[3], nullptr, 10), argv[4]);
    if (mode == "write" && argc == 5)
        return Write(argv[2], std::strtoul(argv[3], nullptr, 10), argv[4]);
    if (mode == "report" && argc >= 3)
        return Report(argv[2], argc, argv);
    if (mode == "exit" && argc == 3)
        return std::atoi(argv[2]);
    if (mode == "wait") {
        for (;;)
            pause();
    }
    return 100;
}
