#pragma once
// Binary streams over memory and files, as the persisted objects read and write them:
// scheme files, element records, pictures kept as bytes. Every number is little-endian.
//
// Read and Write move what they can and return the count. ReadBuffer and WriteBuffer
// move all or throw; a failed ReadBuffer leaves the position where it was, so an object
// that is built from a stream can give up with nothing half-read.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Stream {

// One family of stream errors; callers that read a file or a record catch EStreamError.
class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
// A file that cannot be created or opened; the message names the file and the reason.
class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

enum class TSeekOrigin { Beginning, Current, End };

class TStream {
public:
    virtual ~TStream() = default;
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Up to count bytes; fewer at the end of the stream.
    virtual size_t Read(void* buffer, size_t count) = 0;
    // Up to count bytes; fewer only when the medium refuses (a full disk).
    virtual size_t Write(const void* buffer, size_t count) = 0;
    // The new position. A position before the start is refused with EStreamError; one
    // past the end is allowed (reading there gives nothing, writing fills the gap with zeros).
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t Size();
    // Cuts or extends (with zeros); the position stays unless it lay past the new end.
    virtual void SetSize(int64_t newSize) = 0;

    int64_t Position();
    void SetPosition(int64_t pos);

    // Exactly count bytes or EReadError, the position left unchanged on failure.
    void ReadBuffer(void* buffer, size_t count);
    // Exactly count bytes or EWriteError.
    void WriteBuffer(const void* buffer, size_t count);
    // Copies count bytes from source's position; count 0 copies the whole source from
    // its start. Returns the count copied; EReadError when source holds fewer.
    int64_t CopyFrom(TStream& source, int64_t count);
};

// A growable block of memory.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> bytes);

    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    void SetSize(int64_t newSize) override;

    uint8_t* Memory() { return FData.data(); }
    const uint8_t* Memory() const { return FData.data(); }
    const std::vector<uint8_t>& Bytes() const { return FData; }
    void Clear();

    // The whole of source from its start replaces the contents; position 0 after it.
    void LoadFromStream(TStream& source);
    // The whole contents, written at target's position.
    void SaveToStream(TStream& target) const;
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;

private:
    std::vector<uint8_t> FData;
    int64_t FPosition = 0;
};

enum class TFileMode {
    Create,         // a new empty file, an existing one truncated (never through a link); read and write
    OpenRead,       // an existing file, read only
    OpenReadWrite,  // an existing file, read and write, not truncated
};

class TFileStream : public TStream {
public:
    // EFOpenError naming the file when it cannot be created or opened. Only a regular
    // file is opened; Create refuses a symbolic link at the name before it truncates anything.
    TFileStream(const std::string& fileName, TFileMode mode);
    ~TFileStream() override;

    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    void SetSize(int64_t newSize) override;

    const std::string& FileName() const { return FFileName; }

private:
    std::string FFileName;
    int FHandle = -1;
};

// Typed values, little-endian. Readers throw EReadError (position unchanged) at the end.
int8_t ReadInt8(TStream& s);
int16_t ReadInt16(TStream& s);
int32_t ReadInt32(TStream& s);
int64_t ReadInt64(TStream& s);
uint8_t ReadUInt8(TStream& s);
uint16_t ReadUInt16(TStream& s);
uint32_t ReadUInt32(TStream& s);
uint64_t ReadUInt64(TStream& s);
uint8_t ReadByte(TStream& s);
bool ReadBool(TStream& s);  // one byte, any value but 0 is true
float ReadSingle(TStream& s);
double ReadDouble(TStream& s);

void WriteInt8(TStream& s, int8_t v);
void WriteInt16(TStream& s, int16_t v);
void WriteInt32(TStream& s, int32_t v);
void WriteInt64(TStream& s, int64_t v);
void WriteUInt8(TStream& s, uint8_t v);
void WriteUInt16(TStream& s, uint16_t v);
void WriteUInt32(TStream& s, uint32_t v);
void WriteUInt64(TStream& s, uint64_t v);
void WriteByte(TStream& s, uint8_t v);
void WriteBool(TStream& s, bool v);  // 1 or 0
void WriteSingle(TStream& s, float v);
void WriteDouble(TStream& s, double v);

// A fixed-size length-prefixed text of code page 1251 (ShortString[capacity]): one
// length byte, then capacity character bytes of which the first length count. Texts are
// UTF-8 on this side. Writing cuts to capacity characters and pads with zeros; reading
// takes at most capacity characters whatever the length byte says. capacity is 1..255.
std::string ReadShortString(TStream& s, size_t capacity = 255);
void WriteShortString(TStream& s, std::string_view text, size_t capacity = 255);

}  // namespace Stream
