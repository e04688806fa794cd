/*
 * Pins down the on-disk and in-memory byte format of the stream helpers and how the streams behave
 * at their limits. The typed reads and writes are checked against literal bytes on memory streams,
 * then the same calls are repeated on real files. Tests that need files work inside a temporary
 * directory that lives as long as the test, so they share no state and can run in any order. The
 * last tests cover what may be opened at all: failed opens, entries that are not regular files,
 * and symbolic links.
 */
#include "platform/data/Stream.h"

#include <gtest/gtest.h>

#include "testing/NonRegularFiles.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace Stream;
using Bytes = std::vector<uint8_t>;

namespace {

// Owns one fresh directory: made in the constructor, removed with everything in it by the
// destructor.
class TempDir {
public:
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kovstreamXXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the string's own writable
        // buffer, and the real name can be taken from tmpl only after the call.
        if (!::mkdtemp(tmpl.data()))
            throw std::runtime_error("mkdtemp failed");
        FPath = tmpl;
    }
    ~TempDir() { std::filesystem::remove_all(FPath); }
    // Only joins the names and creates nothing, so a test may also use it for paths that must not
    // exist. An empty name gives the directory itself with a trailing separator.
    std::string File(const std::string& name) const { return (FPath / name).string(); }

private:
    std::filesystem::path FPath;
};

}  // namespace

TEST(Stream, TypedValuesAreLittleEndianBothWays)
{
    // One value with its writer, its exact bytes and a reader that checks the value.
    struct Row {
        const char* name;
        std::function<void(TStream&)> write;
        Bytes bytes;
        std::function<void(TStream&)> checkRead;
    };
    // The bytes are written out by hand, lowest first. Single -2.5, for example, is -1.25 * 2,
    // which is 0xC0200000 in IEEE 754 and so 00 00 20 C0 in the stream.
    const std::vector<Row> rows = {
        {"Int8 -1", [](TStream& s) { WriteInt8(s, -1); }, {0xFF}, [](TStream& s) { EXPECT_EQ(ReadInt8(s), -1); }},
        {"Int16 -2",
         [](TStream& s) { WriteInt16(s, -2); },
         {0xFE, 0xFF},
         [](TStream& s) { EXPECT_EQ(ReadInt16(s), -2); }},
        {"UInt16 0x1234",
         [](TStream& s) { WriteUInt16(s, 0x1234); },
         {0x34, 0x12},
         [](TStream& s) { EXPECT_EQ(ReadUInt16(s), 0x1234); }},
        {"Int32 0x12345678",
         [](TStream& s) { WriteInt32(s, 0x12345678); },
         {0x78, 0x56, 0x34, 0x12},
         [](TStream& s) { EXPECT_EQ(ReadInt32(s), 0x12345678); }},
        {"Int32 min",
         [](TStream& s) { WriteInt32(s, INT32_MIN); },
         {0x00, 0x00, 0x00, 0x80},
         [](TStream& s) { EXPECT_EQ(ReadInt32(s), INT32_MIN); }},
        {"UInt32 0xDEADBEEF",
         [](TStream& s) { WriteUInt32(s, 0xDEADBEEFu); },
         {0xEF, 0xBE, 0xAD, 0xDE},
         [](TStream& s) { EXPECT_EQ(ReadUInt32(s), 0xDEADBEEFu); }},
        {"Int64 -2",
         [](TStream& s) { WriteInt64(s, -2); },
         {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         [](TStream& s) { EXPECT_EQ(ReadInt64(s), -2); }},
        {"UInt64",
         [](TStream& s) { WriteUInt64(s, 0x0102030405060708ull); },
         {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01},
         [](TStream& s) { EXPECT_EQ(ReadUInt64(s), 0x0102030405060708ull); }},
        {"Byte", [](TStream& s) { WriteByte(s, 0xA5); }, {0xA5}, [](TStream& s) { EXPECT_EQ(ReadByte(s), 0xA5); }},
        {"Bool true", [](TStream& s) { WriteBool(s, true); }, {0x01}, [](TStream& s) { EXPECT_TRUE(ReadBool(s)); }},
        {"Bool false", [](TStream& s) { WriteBool(s, false); }, {0x00}, [](TStream& s) { EXPECT_FALSE(ReadBool(s)); }},
        {"Single 1.0",
         [](TStream& s) { WriteSingle(s, 1.0f); },
         {0x00, 0x00, 0x80, 0x3F},
         [](TStream& s) { EXPECT_EQ(ReadSingle(s), 1.0f); }},
        {"Single -2.5",
         [](TStream& s) { WriteSingle(s, -2.5f); },
         {0x00, 0x00, 0x20, 0xC0},
         [](TStream& s) { EXPECT_EQ(ReadSingle(s), -2.5f); }},
        {"Double 1.0",
         [](TStream& s) { WriteDouble(s, 1.0); },
         {0, 0, 0, 0, 0, 0, 0xF0, 0x3F},
         [](TStream& s) { EXPECT_EQ(ReadDouble(s), 1.0); }},
        {"Double 0.1",
         [](TStream& s) { WriteDouble(s, 0.1); },
         {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F},
         [](TStream& s) { EXPECT_EQ(ReadDouble(s), 0.1); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TMemoryStream out;
        row.write(out);
        EXPECT_EQ(out.Bytes(), row.bytes);
        // The reader gets the literal bytes and not the writer's output, so the same mistake made
        // in both directions can't cancel itself out.
        TMemoryStream in(row.bytes);
        row.checkRead(in);
        // Shows that the reader took the full width of the value and nothing beyond it.
        EXPECT_EQ(in.Position(), static_cast<int64_t>(row.bytes.size()));
    }
}

TEST(Stream, ReadBoolTakesAnyNonZeroByteAsTrue)
{
    // Neither byte is the 0x01 that WriteBool produces, yet both must read as true.
    TMemoryStream s(Bytes{0x02, 0xFF});
    EXPECT_TRUE(ReadBool(s));
    EXPECT_TRUE(ReadBool(s));
}

TEST(Stream, ReadPastEndThrowsAndLeavesPositionWhereItWas)
{
    TMemoryStream s(Bytes{0x01, 0x02, 0x03});
    // Four bytes are wanted and three are there. The read must fail as a whole, without consuming
    // the three.
    EXPECT_THROW(ReadInt32(s), EReadError);
    EXPECT_EQ(s.Position(), 0);
    // Reads the first two bytes, which proves that the failed read left them in place.
    EXPECT_EQ(ReadUInt16(s), 0x0201);
    // EXPECT_THROW would not show that a handler for the base class is enough, so the error is
    // caught as EStreamError and its real type checked afterwards.
    try {
        ReadInt16(s);
        FAIL() << "no EReadError";
    } catch (const EStreamError& e) {  // one family: the base catches it
        EXPECT_NE(dynamic_cast<const EReadError*>(&e), nullptr);
    }
    EXPECT_EQ(s.Position(), 2);
    EXPECT_EQ(ReadByte(s), 0x03);

    uint8_t buf[4] = {};
    // From position 1 two of the three bytes remain, so a request for four returns 2 and stops at
    // the end. The next call returns 0 and does not throw.
    s.SetPosition(1);
    EXPECT_EQ(s.Read(buf, 4), 2u);  // plain Read gives what there is
    EXPECT_EQ(buf[0], 0x02);
    EXPECT_EQ(buf[1], 0x03);
    EXPECT_EQ(s.Position(), 3);
    EXPECT_EQ(s.Read(buf, 4), 0u);
}

TEST(Stream, MemoryStreamSeekWriteAndSize)
{
    TMemoryStream s;
    // A position past the end is allowed. The size becomes 4 only with the write at offset 3.
    s.SetPosition(3);
    WriteByte(s, 0x7F);  // the gap is filled with zeros
    EXPECT_EQ(s.Bytes(), (Bytes{0, 0, 0, 0x7F}));
    // With four bytes, one back from the end is 3, and two back from there is 1. Another two back
    // would be -1, which is refused and leaves the position at 1.
    EXPECT_EQ(s.Seek(-1, TSeekOrigin::End), 3);
    EXPECT_EQ(s.Seek(-2, TSeekOrigin::Current), 1);
    EXPECT_THROW(s.Seek(-2, TSeekOrigin::Current), EStreamError);
    EXPECT_EQ(s.Position(), 1);
    // Shrinking below the current position pulls the position back to the new end, here from 4 to
    // 2.
    s.SetPosition(4);
    s.SetSize(2);
    EXPECT_EQ(s.Size(), 2);
    EXPECT_EQ(s.Position(), 2);
    s.SetPosition(0);
    // Four bytes written over a stream of two: the first two are replaced and the stream grows for
    // the rest.
    WriteUInt32(s, 0x04030201);
    EXPECT_EQ(s.Bytes(), (Bytes{1, 2, 3, 4}));
    s.Clear();
    EXPECT_EQ(s.Size(), 0);
    EXPECT_EQ(s.Position(), 0);
}

TEST(Stream, CopyFromWholeSourceOrCount)
{
    TMemoryStream src(Bytes{1, 2, 3, 4, 5});
    // Placed near the end to show that a count of 0 ignores the source's position.
    src.SetPosition(4);
    TMemoryStream dst;
    EXPECT_EQ(dst.CopyFrom(src, 0), 5);  // 0: the whole source from its start
    EXPECT_EQ(dst.Bytes(), (Bytes{1, 2, 3, 4, 5}));

    src.SetPosition(3);
    TMemoryStream part;
    // Only 4 and 5 remain, so asking for three fails before anything reaches the target. The
    // source stays at 3 too, or the copy of two below would not find both bytes.
    EXPECT_THROW(part.CopyFrom(src, 3), EReadError);
    EXPECT_EQ(part.Size(), 0);
    EXPECT_EQ(part.CopyFrom(src, 2), 2);
    EXPECT_EQ(part.Bytes(), (Bytes{4, 5}));
}

TEST(Stream, ShortStringIsCp1251WithLengthByteAndPadding)
{
    TMemoryStream s;
    // The six letters take twelve bytes in UTF-8 but six in CP1251, and the length byte counts the
    // latter. Four zeros fill the field of 10, so the record is always 1 + 10 bytes.
    WriteShortString(s, "Привет", 10);
    EXPECT_EQ(s.Bytes(), (Bytes{6, 0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2, 0, 0, 0, 0}));
    s.SetPosition(0);
    EXPECT_EQ(ReadShortString(s, 10), "Привет");
    EXPECT_EQ(s.Position(), 11);

    TMemoryStream cut;
    // Text longer than the field is cut to fit, and the length byte holds the cut length.
    WriteShortString(cut, "abcdef", 3);
    EXPECT_EQ(cut.Bytes(), (Bytes{3, 'a', 'b', 'c'}));

    // A damaged length byte never reaches past the field.
    TMemoryStream damaged(Bytes{200, 'x', 'y', 'z', 'N'});
    // The length 200 is limited to the field's 3, and exactly 1 + 3 bytes are consumed, so the
    // next value still starts at 'N'.
    EXPECT_EQ(ReadShortString(damaged, 3), "xyz");
    EXPECT_EQ(ReadByte(damaged), 'N');

    TMemoryStream shortField(Bytes{2, 'a', 'b'});
    // The length byte and the text are there, but not the whole field of 255. The position goes
    // back to before the length byte.
    EXPECT_THROW(ReadShortString(shortField, 255), EReadError);
    EXPECT_EQ(shortField.Position(), 0);

    TMemoryStream full;
    // Without a width the field is 255, the largest length one byte can hold: 300 characters
    // become 255, plus the length byte.
    WriteShortString(full, std::string(300, 'q'));
    EXPECT_EQ(full.Size(), 256);
    EXPECT_EQ(full.Bytes()[0], 255);
}

TEST(Stream, FileStreamWritesReadsAndKeepsPositionOnShortRead)
{
    TempDir dir;
    const std::string path = dir.File("data.bin");
    {
        // Each stream has its own block, so it is closed before the file is opened again in
        // another mode.
        TFileStream f(path, TFileMode::Create);
        WriteInt32(f, 0x11223344);
        WriteDouble(f, 2.0);
        WriteShortString(f, "Дым", 5);
        EXPECT_EQ(f.Size(), 4 + 8 + 6);
    }
    {
        TFileStream f(path, TFileMode::OpenRead);
        EXPECT_EQ(ReadInt32(f), 0x11223344);
        EXPECT_EQ(ReadDouble(f), 2.0);
        EXPECT_EQ(ReadShortString(f, 5), "Дым");
        // All 18 bytes are read by now, so even two more are too many, and the position must stay
        // at the end.
        EXPECT_THROW(ReadInt16(f), EReadError);
        EXPECT_EQ(f.Position(), 18);
        EXPECT_THROW(WriteByte(f, 1), EWriteError);  // opened for reading only
    }
    {
        TFileStream f(path, TFileMode::OpenReadWrite);  // not truncated
        EXPECT_EQ(f.Size(), 18);
        f.Seek(0, TSeekOrigin::End);
        WriteByte(f, 0xEE);
        // The position is 19 after the extra byte, and cutting the file to 5 moves it back to 5.
        f.SetSize(5);
        EXPECT_EQ(f.Position(), 5);
    }
    TMemoryStream m;
    m.LoadFromFile(path);
    // What is left is the Int32 and the first byte of the double 2.0, whose low bytes are zero.
    EXPECT_EQ(m.Bytes(), (Bytes{0x44, 0x33, 0x22, 0x11, 0x00}));
    EXPECT_EQ(m.Position(), 0);

    const std::string copy = dir.File("copy.bin");
    m.SaveToFile(copy);
    TMemoryStream back;
    back.LoadFromFile(copy);
    EXPECT_EQ(back.Bytes(), m.Bytes());
}

TEST(Stream, FileOpenErrorsNameTheFile)
{
    TempDir dir;
    struct Row {
        const char* name;
        std::string path;
        TFileMode mode;
    };
    // The missing file is tried in both opening modes, as OpenReadWrite must not create it. The
    // last path is the temporary directory itself.
    const std::vector<Row> rows = {
        {"missing file read", dir.File("missing.bin"), TFileMode::OpenRead},
        {"missing file read-write", dir.File("missing.bin"), TFileMode::OpenReadWrite},
        {"create in missing folder", dir.File("no/such/folder.bin"), TFileMode::Create},
        {"a folder is no file", dir.File(""), TFileMode::OpenRead},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            TFileStream f(row.path, row.mode);
            // Reached only if the open succeeded. FAIL ends the whole test, so later rows are not
            // tried.
            FAIL() << "opened";
        } catch (const EFOpenError& e) {
            EXPECT_NE(std::string(e.what()).find(row.path), std::string::npos) << e.what();
        }
    }
    TMemoryStream m;
    EXPECT_THROW(m.LoadFromFile(dir.File("missing.bin")), EStreamError);
}

// A FIFO, socket, folder or device where a file is expected is refused at once, in every
// mode: an open for reading would otherwise wait for a writer, and a device never ends.
TEST(Stream, OnlyRegularFilesOpenAndNoneBlocks)
{
    TempDir dir;
    for (const NonRegularFiles::TFile& special : NonRegularFiles::All())
        for (const TFileMode mode : {TFileMode::OpenRead, TFileMode::OpenReadWrite, TFileMode::Create}) {
            SCOPED_TRACE(std::string(special.Name) + " mode " + std::to_string(static_cast<int>(mode)));
            const std::string path = dir.File("special");
            // Stops the test if the entry can't be made: with nothing at the path, opening for
            // reading would fail as well and prove nothing about the entry's kind.
            ASSERT_TRUE(NonRegularFiles::Make(special.Kind, path));
            EXPECT_THROW(TFileStream(path, mode), EFOpenError);
            TMemoryStream m;
            EXPECT_THROW(m.LoadFromFile(path), EFOpenError);
        }
    // A link to a regular file is a regular file.
    const std::string target = dir.File("target.bin");
    // Reading through a link stays allowed, unlike creating through one.
    TMemoryStream(Bytes{1, 2, 3}).SaveToFile(target);
    std::filesystem::create_symlink(target, dir.File("link.bin"));
    TMemoryStream m;
    m.LoadFromFile(dir.File("link.bin"));
    EXPECT_EQ(m.Bytes(), (Bytes{1, 2, 3}));
}

// A link planted where a file is to be created must not truncate or write the file it
// points to: the create fails naming the link, and the target outside keeps its bytes.
TEST(Stream, CreateRefusesALinkAndLeavesItsTargetWhole)
{
    // The links lie in one directory and their targets in another, so any change in the second
    // came through a link.
    TempDir dir, outside;
    const std::string target = outside.File("precious.bin");
    TMemoryStream(Bytes{7, 8, 9, 10}).SaveToFile(target);
    const std::string link = dir.File("save.txt");
    std::filesystem::create_symlink(target, link);
    // A dangling link has no target to damage, but creating through it would make a new file
    // outside.
    const std::string dangling = dir.File("dangling.txt");
    std::filesystem::create_symlink(outside.File("not-yet.bin"), dangling);

    for (const std::string& path : {link, dangling}) {
        SCOPED_TRACE(path);
        try {
            TFileStream f(path, TFileMode::Create);
            FAIL() << "created through a link";
        } catch (const EFOpenError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(path), std::string::npos) << message;
            EXPECT_NE(message.find("symbolic link"), std::string::npos) << message;
        }
        // SaveToFile has to refuse the link in the same way as a stream opened directly.
        EXPECT_THROW(TMemoryStream(Bytes{1}).SaveToFile(path), EFOpenError);
    }
    TMemoryStream kept;
    kept.LoadFromFile(target);
    EXPECT_EQ(kept.Bytes(), (Bytes{7, 8, 9, 10}));
    EXPECT_FALSE(std::filesystem::exists(outside.File("not-yet.bin"))) << "nothing created through a dangling link";

    // A regular file at the name is still emptied and rewritten.
    const std::string plain = dir.File("plain.bin");
    TMemoryStream(Bytes{1, 2, 3, 4, 5}).SaveToFile(plain);
    // One byte saved over five must leave one byte, which shows that the old content was dropped.
    TMemoryStream(Bytes{6}).SaveToFile(plain);
    TMemoryStream back;
    back.LoadFromFile(plain);
    EXPECT_EQ(back.Bytes(), (Bytes{6}));
}
