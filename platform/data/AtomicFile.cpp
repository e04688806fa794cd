#include "platform/data/AtomicFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/data/Stream.h"

namespace AtomicFile {

namespace {

uint64_t RandomBits()
{
    uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, 0) == ssize_t(sizeof bits))
        return bits;
    std::random_device device;
    return (uint64_t(device()) << 32) ^ device();
}

[[noreturn]] void Refuse(const std::string& path, int err)
{
    throw Stream::EWriteError("Cannot write file \"" + path + "\". " + std::strerror(err));
}

// Writes everything or answers the error number.
int WriteAll(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        done += size_t(n);
    }
    return 0;
}

}  // namespace

std::string TemporaryName(const std::string& path)
{
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(RandomBits()));
    return path + suffix;
}

void Replace(const std::string& path, std::string_view bytes)
{
    Replace(path, bytes, [&path] { return TemporaryName(path); });
}

void Replace(const std::string& path, std::string_view bytes, const std::function<std::string()>& names)
{
    std::string temporary;
    int fd = -1;
    int err = EEXIST;
    for (int attempt = 0; attempt < kAttempts && fd < 0 && err == EEXIST; ++attempt) {
        temporary = names();
        do
            fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        while (fd < 0 && errno == EINTR);
        err = fd < 0 ? errno : 0;
    }
    if (fd < 0)
        Refuse(path, err);
    err = WriteAll(fd, bytes);
    if (::close(fd) != 0 && err == 0 && errno != EINTR)
        err = errno;
    if (err == 0 && std::rename(temporary.c_str(), path.c_str()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(temporary.c_str());
        Refuse(path, err);
    }
}

}  // namespace AtomicFile
