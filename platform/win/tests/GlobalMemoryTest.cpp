// Movable memory blocks: handles that are not addresses, lock counts, release.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/win/GlobalMemory.h"

TEST(GlobalMemory, LockGivesTheBlockAndFreeEndsTheHandle)
{
    const Win::HGLOBAL block = Win::GlobalAlloc(Win::GMEM_MOVEABLE | Win::GMEM_ZEROINIT, 64);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(Win::GlobalSize(block), 64u);
    auto* bytes = static_cast<unsigned char*>(Win::GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    const unsigned char zero[64] = {};
    EXPECT_EQ(std::memcmp(bytes, zero, 64), 0);
    std::memset(bytes, 7, 64);
    // A second lock gives the same bytes; the block stays locked until both are undone.
    EXPECT_EQ(Win::GlobalLock(block), bytes);
    EXPECT_TRUE(Win::GlobalUnlock(block));
    EXPECT_FALSE(Win::GlobalUnlock(block));
    EXPECT_EQ(static_cast<unsigned char*>(Win::GlobalLock(block))[63], 7);
    Win::GlobalUnlock(block);

    EXPECT_EQ(Win::GlobalFree(block), 0u);
    // The handle is dead and never handed out again.
    EXPECT_EQ(Win::GlobalLock(block), nullptr);
    EXPECT_EQ(Win::GlobalSize(block), 0u);
    EXPECT_EQ(Win::GlobalFree(block), block);
    const Win::HGLOBAL next = Win::GlobalAlloc(Win::GMEM_MOVEABLE, 0);
    EXPECT_NE(next, block);
    EXPECT_NE(Win::GlobalLock(next), nullptr);
    EXPECT_EQ(Win::GlobalFree(next), 0u);
}
