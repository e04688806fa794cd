#include <gtest/gtest.h>

#include "scheme/frame/model/TimerLst.h"

namespace {

TEST(TimerList, NumbersAscendingEachOnce)
{
    TimerLst::TTimerList list;
    for (int32_t n : {5, 0, 3, 3, 12, 5})
        list.AddNumber(n);
    ASSERT_EQ(list.Count, 4);
    const int32_t expected[] = {0, 3, 5, 12};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(list.Number(i), expected[i]);

    list.RemoveNumber(3);
    list.RemoveNumber(7);  // absent: nothing
    list.RemoveNumber(0);
    ASSERT_EQ(list.Count, 2);
    EXPECT_EQ(list.Number(0), 5);
    EXPECT_TRUE(list.Contains(12));
    EXPECT_FALSE(list.Contains(3));
}

}  // namespace
