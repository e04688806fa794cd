/*
 * Reads and writes bytes, numbers and fixed-size texts through one stream interface with two
 * backings, a byte vector and a POSIX file descriptor. The typed readers and writers assemble
 * values byte by byte and go through ReadBuffer and WriteBuffer, which turn the partial counts of
 * the virtual Read and Write into exceptions. Each stream has a single position shared by reading,
 * writing and seeking, so values must be read back in the order they were written. Memory streams
 * load and save files by opening a short-lived file stream and passing the bytes through the same
 * calls.
 */
#include "platform/data/Stream.h"

#include "platform/text/Cp1251.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>

namespace Stream {

namespace {

// Takes the error number as an argument so that callers can save errno before another call changes
// it. The text is copied into a string because strerror may reuse its buffer.
std::string SysError(int err)
{
    return std::strerror(err);
}

// Builds the value from bytes, so the result does not depend on the host's byte order. ReadBuffer
// throws before anything is assembled if the stream is short.
template <typename T>
T ReadLE(TStream& s)
{
    uint8_t b[sizeof(T)];
    s.ReadBuffer(b, sizeof b);
    std::make_unsigned_t<T> v = 0;
    // Goes from the highest byte down, and the test before the decrement keeps the unsigned index
    // from running below zero. For a uint16_t with bytes 42 4D, v becomes 0x4D and then 0x4D42.
    for (size_t i = sizeof(T); i-- > 0;)
        v = static_cast<std::make_unsigned_t<T>>((v << 8) | b[i]);
    return static_cast<T>(v);
}

// T sets how many bytes go out, so a caller that lets it be deduced must pass a value of exactly
// the stored width. A uint16_t 502 is 0x01F6 and is written as F6 01.
template <typename T>
void WriteLE(TStream& s, T value)
{
    // Shifting is done on the unsigned form, so a negative value gives its two's complement bytes
    // with no sign handling.
    auto v = static_cast<std::make_unsigned_t<T>>(value);
    uint8_t b[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) {
        b[i] = static_cast<uint8_t>(v & 0xFF);
        v = static_cast<std::make_unsigned_t<T>>(v >> 8);
    }
    s.WriteBuffer(b, sizeof b);
}

}  // namespace

// ---- TStream ----

int64_t TStream::Size()
{
    // The position is saved before the seek to the end, since that seek moves the one position the
    // stream has. A subclass that can learn its size without seeking overrides this, as both
    // classes below do.
    const int64_t pos = Seek(0, TSeekOrigin::Current);
    const int64_t end = Seek(0, TSeekOrigin::End);
    Seek(pos, TSeekOrigin::Beginning);
    return end;
}

int64_t TStream::Position()
{
    return Seek(0, TSeekOrigin::Current);
}

void TStream::SetPosition(int64_t pos)
{
    Seek(pos, TSeekOrigin::Beginning);
}

void TStream::ReadBuffer(void* buffer, size_t count)
{
    // A zero count does not touch the stream or the buffer, so the null pointer an empty vector
    // may give is acceptable here.
    if (count == 0)
        return;
    // Taken before Read, which advances the position even when it comes up short; the rewind below
    // needs the old value.
    const int64_t start = Position();
    const size_t got = Read(buffer, count);
    if (got != count) {
        Seek(start, TSeekOrigin::Beginning);
        throw EReadError("Stream read error: " + std::to_string(count) + " bytes wanted at " + std::to_string(start) +
                         ", " + std::to_string(got) + " available");
    }
}

void TStream::WriteBuffer(const void* buffer, size_t count)
{
    if (count == 0)
        return;
    // There is no rewind here, unlike in ReadBuffer: after a short write the accepted bytes stay
    // in the stream and the position stays after them.
    const size_t put = Write(buffer, count);
    if (put != count)
        throw EWriteError("Stream write error: " + std::to_string(put) + " of " + std::to_string(count) +
                          " bytes written");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    // Zero stands for the whole source, so count is replaced by the real size, which is also what
    // gets returned. An empty source leaves it at 0 and the loop below does not run.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    if (count < 0)
        throw EReadError("Stream read error: negative count");
    const int64_t start = source.Position();
    // Checked before the first write, so a source that is too short adds nothing to this stream. A
    // source position past the end makes the difference negative and is refused too.
    if (source.Size() - start < count)
        throw EReadError("Stream read error: " + std::to_string(count) + " bytes wanted at " + std::to_string(start) +
                         " to copy");
    uint8_t chunk[64 * 1024];
    int64_t left = count;
    while (left > 0) {
        // The last round takes the remainder: 150000 bytes go as 65536, 65536 and 18928.
        const size_t n = static_cast<size_t>(std::min<int64_t>(left, sizeof chunk));
        source.ReadBuffer(chunk, n);
        WriteBuffer(chunk, n);
        left -= static_cast<int64_t>(n);
    }
    return count;
}

// ---- TMemoryStream ----

TMemoryStream::TMemoryStream(std::vector<uint8_t> bytes) : FData(std::move(bytes)) {}

size_t TMemoryStream::Read(void* buffer, size_t count)
{
    const int64_t size = static_cast<int64_t>(FData.size());
    // The position may lie past the end after a seek, and then the subtraction below would go
    // negative, so this test must come first.
    if (FPosition >= size || count == 0)
        return 0;
    // With 10 bytes held, position 8 and a count of 5, n is 2.
    const size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), size - FPosition));
    std::memcpy(buffer, FData.data() + FPosition, n);
    FPosition += static_cast<int64_t>(n);
    return n;
}

size_t TMemoryStream::Write(const void* buffer, size_t count)
{
    if (count == 0)
        return 0;
    // Growth is measured from the position, not from the old size. With 3 bytes held and position
    // 5, writing 2 bytes gives end 7, and bytes 3 and 4 become zeros. A write that ends inside the
    // data leaves the size alone.
    const int64_t end = FPosition + static_cast<int64_t>(count);
    if (end > static_cast<int64_t>(FData.size()))
        FData.resize(static_cast<size_t>(end), 0);
    // The data pointer is taken after the resize because growing may move the block; for the same
    // reason a pointer from Memory() must not be kept across writes.
    std::memcpy(FData.data() + FPosition, buffer, count);
    FPosition = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = 0;
    switch (origin) {
    case TSeekOrigin::Beginning:
        base = 0;
        break;
    case TSeekOrigin::Current:
        base = FPosition;
        break;
    case TSeekOrigin::End:
        base = static_cast<int64_t>(FData.size());
        break;
    }
    // With 10 bytes held, offset -4 from End gives 6. The stored position changes only after the
    // check, so a refused seek leaves it as it was.
    const int64_t pos = base + offset;
    if (pos < 0)
        throw EStreamError("Stream seek error: position " + std::to_string(pos) + " before the start");
    FPosition = pos;
    return FPosition;
}

int64_t TMemoryStream::Size()
{
    return static_cast<int64_t>(FData.size());
}

void TMemoryStream::SetSize(int64_t newSize)
{
    if (newSize < 0)
        throw EStreamError("Stream size error: negative size");
    FData.resize(static_cast<size_t>(newSize), 0);
    FPosition = std::min(FPosition, newSize);
}

void TMemoryStream::Clear()
{
    FData.clear();
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& source)
{
    // Rewinds the source, whose earlier position is lost; after a successful load it stands at its
    // end.
    source.SetPosition(0);
    const int64_t size = source.Size();
    // Reads into a separate vector and swaps it in last, so a failed read leaves the present
    // contents and position unchanged.
    std::vector<uint8_t> data(static_cast<size_t>(size));
    source.ReadBuffer(data.data(), data.size());
    FData = std::move(data);
    FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream& target) const
{
    // This stream's own position is neither used nor moved. An empty stream writes nothing.
    target.WriteBuffer(FData.data(), FData.size());
}

void TMemoryStream::LoadFromFile(const std::string& fileName)
{
    TFileStream file(fileName, TFileMode::OpenRead);
    LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const std::string& fileName) const
{
    // Create empties an existing file on opening, so the saved bytes are its whole contents.
    TFileStream file(fileName, TFileMode::Create);
    SaveToStream(file);
}

// ---- TFileStream ----

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : FFileName(fileName)
{
    // Opened without blocking, so a FIFO or a device in a file's place cannot hold the
    // open; only a regular file is then kept.
    int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    // Each mode adds only its access flags to the common ones. Truncation is left out of them and
    // done by ftruncate further down.
    switch (mode) {
    case TFileMode::Create:
        // Truncating at the open would empty whatever a link planted at the name points
        // to: a link is refused, and the file is cut only once it is known to be regular.
        flags |= O_RDWR | O_CREAT | O_NOFOLLOW;
        break;
    case TFileMode::OpenRead:
        flags |= O_RDONLY;
        break;
    case TFileMode::OpenReadWrite:
        flags |= O_RDWR;
        break;
    }
    // A signal can interrupt the open, which is then simply repeated. The 0666 permissions matter
    // only when a file is created and are reduced by the process umask.
    do
        FHandle = ::open(fileName.c_str(), flags, 0666);
    while (FHandle < 0 && errno == EINTR);
    if (FHandle < 0) {
        // Saved first because the lstat below may overwrite errno.
        const int err = errno;
        struct stat link {};
        // ELOOP can also come from too many links earlier in the path, so lstat confirms that the
        // last name itself is a link before the message says so.
        if (mode == TFileMode::Create && err == ELOOP && ::lstat(fileName.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            throw EFOpenError("Cannot create file \"" + fileName + "\". It is a symbolic link");
        const char* what = mode == TFileMode::Create ? "Cannot create file \"" : "Cannot open file \"";
        throw EFOpenError(what + fileName + "\". " + SysError(err));
    }
    // A folder opens read-only on Linux but is no file to read; a FIFO, socket or device
    // would block or never end.
    struct stat st {};
    // Holds the first failure of the chain below, or 0. The order matters: the file type is
    // checked before blocking mode is restored, and truncation comes last, so a refused object is
    // not cut.
    int refused = 0;
    if (::fstat(FHandle, &st) != 0)
        refused = errno;
    else if (S_ISDIR(st.st_mode))
        refused = EISDIR;
    else if (!S_ISREG(st.st_mode))
        refused = EINVAL;
    else if (const int fl = ::fcntl(FHandle, F_GETFL); fl < 0 || ::fcntl(FHandle, F_SETFL, fl & ~O_NONBLOCK) < 0)
        refused = errno;
    else if (mode == TFileMode::Create && ::ftruncate(FHandle, 0) != 0)
        refused = errno;
    // The destructor does not run for an object whose constructor throws, so the descriptor has to
    // be closed here. The reason is already in refused, out of reach of a change to errno by
    // close.
    if (refused != 0) {
        ::close(FHandle);
        FHandle = -1;
        const char* what = mode == TFileMode::Create ? "Cannot create file \"" : "Cannot open file \"";
        throw EFOpenError(what + fileName + "\". " + (refused == EINVAL ? "Not a regular file" : SysError(refused)));
    }
}

TFileStream::~TFileStream()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

size_t TFileStream::Read(void* buffer, size_t count)
{
    size_t done = 0;
    auto* p = static_cast<uint8_t*>(buffer);
    // One read call may return fewer bytes than asked, so it repeats until count is reached. End
    // of file and an error both end the loop with the bytes so far, and ReadBuffer reports either
    // as a short read.
    while (done < count) {
        const ssize_t n = ::read(FHandle, p + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

size_t TFileStream::Write(const void* buffer, size_t count)
{
    size_t done = 0;
    const auto* p = static_cast<const uint8_t*>(buffer);
    // Continues after partial writes. An error such as a full disk ends the loop, and the short
    // count is what WriteBuffer turns into EWriteError.
    while (done < count) {
        const ssize_t n = ::write(FHandle, p + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int whence = SEEK_SET;
    switch (origin) {
    case TSeekOrigin::Beginning:
        whence = SEEK_SET;
        break;
    case TSeekOrigin::Current:
        whence = SEEK_CUR;
        break;
    case TSeekOrigin::End:
        whence = SEEK_END;
        break;
    }
    // The kernel holds the position, so there is no copy of it in the object. It rejects a result
    // before the start, which becomes EStreamError here.
    const off_t pos = ::lseek(FHandle, static_cast<off_t>(offset), whence);
    if (pos < 0)
        throw EStreamError("Stream seek error in \"" + FFileName + "\". " + SysError(errno));
    return static_cast<int64_t>(pos);
}

int64_t TFileStream::Size()
{
    // Asks the file system instead of seeking, so the position is not disturbed.
    struct stat st {};
    if (::fstat(FHandle, &st) != 0)
        throw EStreamError("Stream size error in \"" + FFileName + "\". " + SysError(errno));
    return static_cast<int64_t>(st.st_size);
}

void TFileStream::SetSize(int64_t newSize)
{
    if (newSize < 0)
        throw EStreamError("Stream size error: negative size");
    // Truncating a file does not move its position, so it is pulled back by hand: position 100
    // with a new size of 40 becomes 40, while position 10 stays.
    const int64_t pos = Position();
    if (::ftruncate(FHandle, static_cast<off_t>(newSize)) != 0)
        throw EWriteError("Stream size error in \"" + FFileName + "\". " + SysError(errno));
    if (pos > newSize)
        Seek(newSize, TSeekOrigin::Beginning);
}

// ---- typed values ----

int8_t ReadInt8(TStream& s)
{
    return ReadLE<int8_t>(s);
}
int16_t ReadInt16(TStream& s)
{
    return ReadLE<int16_t>(s);
}
int32_t ReadInt32(TStream& s)
{
    return ReadLE<int32_t>(s);
}
int64_t ReadInt64(TStream& s)
{
    return ReadLE<int64_t>(s);
}
uint8_t ReadUInt8(TStream& s)
{
    return ReadLE<uint8_t>(s);
}
uint16_t ReadUInt16(TStream& s)
{
    return ReadLE<uint16_t>(s);
}
uint32_t ReadUInt32(TStream& s)
{
    return ReadLE<uint32_t>(s);
}
uint64_t ReadUInt64(TStream& s)
{
    return ReadLE<uint64_t>(s);
}
uint8_t ReadByte(TStream& s)
{
    return ReadLE<uint8_t>(s);
}
bool ReadBool(TStream& s)
{
    return ReadLE<uint8_t>(s) != 0;
}
float ReadSingle(TStream& s)
{
    // Reinterprets the bits instead of converting the number: bytes 00 00 80 3F give 0x3F800000,
    // which is 1.0.
    return std::bit_cast<float>(ReadLE<uint32_t>(s));
}
double ReadDouble(TStream& s)
{
    return std::bit_cast<double>(ReadLE<uint64_t>(s));
}

// In this and the following integer writers the parameter type fixes the number of bytes stored,
// so changing it changes the stored format.
void WriteInt8(TStream& s, int8_t v)
{
    WriteLE(s, v);
}
void WriteInt16(TStream& s, int16_t v)
{
    WriteLE(s, v);
}
void WriteInt32(TStream& s, int32_t v)
{
    WriteLE(s, v);
}
void WriteInt64(TStream& s, int64_t v)
{
    WriteLE(s, v);
}
void WriteUInt8(TStream& s, uint8_t v)
{
    WriteLE(s, v);
}
void WriteUInt16(TStream& s, uint16_t v)
{
    WriteLE(s, v);
}
void WriteUInt32(TStream& s, uint32_t v)
{
    WriteLE(s, v);
}
void WriteUInt64(TStream& s, uint64_t v)
{
    WriteLE(s, v);
}
void WriteByte(TStream& s, uint8_t v)
{
    WriteLE(s, v);
}
void WriteBool(TStream& s, bool v)
{
    // The type is given explicitly because the conditional expression is an int, and deduction
    // would write four bytes instead of one.
    WriteLE<uint8_t>(s, v ? 1 : 0);
}
void WriteSingle(TStream& s, float v)
{
    // Goes through the bit pattern, so 1.5 is stored as 00 00 C0 3F and infinities keep their
    // form.
    WriteLE(s, std::bit_cast<uint32_t>(v));
}
void WriteDouble(TStream& s, double v)
{
    WriteLE(s, std::bit_cast<uint64_t>(v));
}

std::string ReadShortString(TStream& s, size_t capacity)
{
    if (capacity < 1 || capacity > 255)
        throw EStreamError("ShortString capacity " + std::to_string(capacity) + " outside 1..255");
    uint8_t field[256];
    // The whole field is consumed whatever the text length, so the next value starts at a fixed
    // distance. The largest capacity, 255, plus the length byte just fills the 256-byte array.
    s.ReadBuffer(field, capacity + 1);
    // A length byte of 200 in a field of capacity 20 is taken as 20.
    const size_t len = std::min<size_t>(field[0], capacity);
    return Cp1251::ToUtf8(std::string_view(reinterpret_cast<const char*>(field + 1), len));
}

void WriteShortString(TStream& s, std::string_view text, size_t capacity)
{
    if (capacity < 1 || capacity > 255)
        throw EStreamError("ShortString capacity " + std::to_string(capacity) + " outside 1..255");
    // Converted before cutting, so the cut counts single-byte characters and cannot split a UTF-8
    // sequence. "Насос" with capacity 3 is stored as 03 CD E0 F1.
    const std::string bytes = Cp1251::FromUtf8(text);
    // Zeroed so that the unused tail goes out as zeros and not as leftover stack bytes.
    uint8_t field[256] = {};
    const size_t len = std::min(bytes.size(), capacity);
    field[0] = static_cast<uint8_t>(len);
    std::memcpy(field + 1, bytes.data(), len);
    s.WriteBuffer(field, capacity + 1);
}

}  // namespace Stream
