// Network-order words and the MBAP header check, as named rows of bytes.
#include <gtest/gtest.h>

#include <string>

#include "kit/wire/ByteOrder.h"
#include "kit/wire/Mbap.h"
#include "testing/HexBytes.h"

namespace {

using HexBytes::Bytes;

TEST(ByteOrder, WordsGoHighByteFirstAndReadsStopAtTheEnd)
{
    std::string out;
    ByteOrder::AppendWordBE(out, 0x1234);
    ByteOrder::AppendDWordBE(out, 0xA1B2C3D4);
    EXPECT_EQ(out, Bytes({0x12, 0x34, 0xA1, 0xB2, 0xC3, 0xD4}));

    size_t pos = 4;
    uint16_t value = 0;
    ASSERT_TRUE(ByteOrder::ReadWordBE(out, pos, value));
    EXPECT_EQ(value, 0xC3D4);
    EXPECT_EQ(pos, 6u);
    EXPECT_FALSE(ByteOrder::ReadWordBE(out, pos, value));
    pos = 5;
    EXPECT_FALSE(ByteOrder::ReadWordBE(out, pos, value));
    EXPECT_EQ(pos, 5u);
    pos = 99;
    EXPECT_FALSE(ByteOrder::ReadWordBE(out, pos, value));
}

TEST(Mbap, HeadersAreCheckedBeforeTheirLengthIsBelieved)
{
    struct TRow {
        const char* Name;
        std::string Bytes;
        bool Readable;
        bool Valid;
        size_t FrameSize;
    };
    const TRow rows[] = {
        {"read of one register", Bytes({0x00, 0x01, 0x00, 0x00, 0x00, 0x06}), true, true, 12},
        {"function code alone", Bytes({0x00, 0x28, 0x00, 0x00, 0x00, 0x02}), true, true, 8},
        {"unit id without a function", Bytes({0x00, 0x28, 0x00, 0x00, 0x00, 0x01}), true, false, 7},
        {"other protocol", Bytes({0x00, 0x01, 0x00, 0x01, 0x00, 0x06}), true, false, 12},
        {"longest frame", Bytes({0x00, 0x01, 0x00, 0x00, 0x00, 0xFE}), true, true, 260},
        {"longer than a frame", Bytes({0x00, 0x01, 0x00, 0x00, 0x00, 0xFF}), true, false, 261},
        {"header cut short", Bytes({0x00, 0x01, 0x00, 0x00, 0x00}), false, false, 0},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        Mbap::THeader header;
        ASSERT_EQ(Mbap::ReadHeader(row.Bytes, header), row.Readable);
        if (!row.Readable)
            continue;
        EXPECT_EQ(Mbap::HeaderValid(header), row.Valid);
        EXPECT_EQ(Mbap::FrameSize(header), row.FrameSize);
    }
}

}  // namespace
