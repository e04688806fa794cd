/*
 * Checks the keyword text of the macro language: one call announces its size, closing zero
 * included, and a second fills a buffer of that size.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/MLApi.h"

TEST(MLApi, KeyWordBufferHoldsKeywordsThenRemarks)
{
    int32_t size = MLGetLangKeyWordBufSize(MLApi::kZolmerin);
    const char expected[] = "IF;THEN;ELSE;ENDIF;AND;OR;NOT;XOR;MOD;TRUE;FALSE;CALL;EXIT;|REM;//;";
    ASSERT_EQ(size, int32_t(sizeof(expected)));
    // Four spare bytes stay 'x', so a write past the announced size shows up in buffer[size].
    std::vector<char> buffer(size + 4, 'x');
    ASSERT_EQ(MLGetKeyWordBuffer(MLApi::kZolmerin, buffer.data()), 0);
    EXPECT_STREQ(buffer.data(), expected);
    EXPECT_EQ(buffer[size], 'x') << "wrote past the size it announced";
}

TEST(MLApi, UnknownLanguageAndNilBuffer)
{
    EXPECT_EQ(MLGetLangKeyWordBufSize(0), 0);
    EXPECT_EQ(MLGetLangKeyWordBufSize(2), 0);
    char buffer[8] = "keep";
    EXPECT_NE(MLGetKeyWordBuffer(2, buffer), 0);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_NE(MLGetKeyWordBuffer(MLApi::kZolmerin, nullptr), 0);
}
