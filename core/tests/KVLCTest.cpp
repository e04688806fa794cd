/*
 * Checks the localization tables reached through numbered handles: a table is assigned to an
 * index, a handle is opened for that index, texts are looked up by section and key, and the handle
 * is closed. Tables and open handles are state shared by the whole process, so the fixture clears
 * them before and after each test. A handle must be open for a look-up to work.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/KVLCApi.h"
#include "platform/text/Cp1251.h"

namespace {

class KVLCTest : public testing::Test {
protected:
    void SetUp() override { KVLCApi::Clear(); }
    void TearDown() override { KVLCApi::Clear(); }
};

TEST_F(KVLCTest, NoTableMeansNoHandle)
{
    // Having no table is no error: the call returns 0 and overwrites the 99 with a zero handle.
    for (int32_t index : {-1, 0, 6, 7}) {
        SCOPED_TRACE(index);
        int32_t handle = 99;
        EXPECT_EQ(KVLCGetAssignedHandle(index, &handle), 0);
        EXPECT_EQ(handle, 0);
    }
    EXPECT_EQ(KVLCGetAssignedHandle(0, nullptr), KVLCApi::kBadArgument);
}

TEST_F(KVLCTest, LooksUpByHandleSectionAndKey)
{
    ASSERT_TRUE(KVLCApi::AssignTable(2, {{{"resourcestring", "key Привет"}, "Hello"}}));
    int32_t h = 0;
    ASSERT_EQ(KVLCGetAssignedHandle(2, &h), 0);
    ASSERT_GE(h, 1);
    int32_t again = 0;
    KVLCGetAssignedHandle(2, &again);
    EXPECT_EQ(again, h) << "an open handle stays the same";

    auto data = std::make_unique<KVLCApi::TLocalizeData>();
    const std::string key = Cp1251::FromUtf8("key Привет");
    ASSERT_EQ(KVLCGetLocalizeData(h, "resourcestring", key.c_str(), 0, data.get()), 0);
    EXPECT_EQ(data->Found, 1);
    EXPECT_STREQ(data->Text, "Hello");
    // The record as the callers read it: the flag at byte 12292, the text at 4098.
    const auto* raw = reinterpret_cast<const unsigned char*>(data.get());
    EXPECT_EQ(raw[12292], 1);
    // Six bytes are compared, so the terminating zero counts too.
    EXPECT_EQ(std::memcmp(raw + 4098, "Hello", 6), 0);

    // A missing text is also a successful call. The same record is reused, so this shows that the
    // earlier flag and text are cleared.
    ASSERT_EQ(KVLCGetLocalizeData(h, "other", key.c_str(), 0, data.get()), 0);
    EXPECT_EQ(data->Found, 0);
    EXPECT_EQ(data->Text[0], 0);
}

TEST_F(KVLCTest, CloseEndsTheHandleAndIgnoresOthers)
{
    ASSERT_TRUE(KVLCApi::AssignTable(0, {{{"s", "k"}, "v"}}));
    int32_t h = 0;
    KVLCGetAssignedHandle(0, &h);
    ASSERT_TRUE(KVLCApi::IsOpen(h));

    EXPECT_EQ(KVLCCloseLocalizeData(h + 100), KVLCApi::kNoHandle);
    EXPECT_EQ(KVLCCloseLocalizeData(0), KVLCApi::kNoHandle);
    EXPECT_TRUE(KVLCApi::IsOpen(h)) << "closing an unknown handle touches nothing";

    EXPECT_EQ(KVLCCloseLocalizeData(h), 0);
    EXPECT_FALSE(KVLCApi::IsOpen(h));
    EXPECT_EQ(KVLCCloseLocalizeData(h), KVLCApi::kNoHandle) << "a second close does nothing";
    auto data = std::make_unique<KVLCApi::TLocalizeData>();
    EXPECT_EQ(KVLCGetLocalizeData(h, "s", "k", 0, data.get()), KVLCApi::kNoHandle);

    int32_t reopened = 0;
    KVLCGetAssignedHandle(0, &reopened);
    EXPECT_GE(reopened, 1);
    EXPECT_NE(reopened, h) << "handle numbers are not reused";
}

}  // namespace
