/*
 * Checks Base64 encoding and decoding in both directions on short texts and on binary bytes, then
 * checks that malformed texts are refused. Refusal is expected as an empty optional from both
 * decoding calls, so neither may return the part decoded before the error.
 */
#include "platform/text/Base64.h"

#include <gtest/gtest.h>

namespace {

TEST(Base64, Rfc4648Vectors)
{
    // Lengths 0 to 6 cover each remainder of three: one byte left over ends in "==", two in "=".
    const std::pair<std::string, std::string> rows[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : rows) {
        SCOPED_TRACE(plain);
        EXPECT_EQ(Base64::Encode(plain), encoded);
        EXPECT_EQ(Base64::DecodeToString(encoded), plain);
    }
}

TEST(Base64, BinaryBytesAndTheHighAlphabet)
{
    // 0xFB 0xFF 0xBF -> 111110 111111 111110 111111 -> "+/+/"; 4-byte count 0 -> "AAAAAA==".
    const std::vector<uint8_t> high = {0xFB, 0xFF, 0xBF};
    EXPECT_EQ(Base64::Encode(high), "+/+/");
    EXPECT_EQ(Base64::Decode("+/+/"), high);
    const std::vector<uint8_t> zeroCount = {0, 0, 0, 0};
    EXPECT_EQ(Base64::Encode(zeroCount), "AAAAAA==");
    EXPECT_EQ(Base64::Decode("AAAAAA=="), zeroCount);

    std::vector<uint8_t> all;
    for (int i = 0; i < 256; ++i)
        all.push_back(uint8_t(i));
    const std::string text = Base64::Encode(all);
    // 256 bytes are 85 groups of three and one byte over, so 86 groups of four characters: 344.
    EXPECT_EQ(text.size(), 344u);
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(Base64::Decode(text), all);
}

TEST(Base64, InvalidTextIsRefused)
{
    // "Zh==" carries the bits of "f" and then 0001 where "Zg==" has 0000. Accepting it would give
    // one byte two spellings.
    const char* rows[] = {
        "Zg",         // no padding
        "Zg=",        // short padding
        "Zm9v\r\n",   // line break
        " Zm9v",      // blank
        "Zm9v Zm9v",  // blank inside
        "Zm-v",       // URL alphabet
        "Zm_v",
        "Z===",  // three padding characters
        "====",
        "Zg==Zm9v",  // padding in the middle
        "Zm=v",      // padding before data
        "Zh==",      // non-zero bits after the last byte
        "Zm9=",      "Zm9vä===",
    };
    for (const char* text : rows) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Base64::Decode(text).has_value());
        EXPECT_FALSE(Base64::DecodeToString(text).has_value());
    }
}

}  // namespace
