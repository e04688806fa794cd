// The trend chart element class against the element contract (scheme/testkit).
#include <gtest/gtest.h>

#include "scheme/tables/TrendElements.h"
#include "scheme/testkit/ElementContract.h"

namespace {

const ElementClasses::TRegistry& Registered()
{
    static const bool registered = TrendElements::Register(ElementClasses::Global());
    EXPECT_TRUE(registered);
    return ElementClasses::Global();
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Trend, ElementClassContract, ::testing::ValuesIn(ElementContract::CasesOf(Registered(), {})),
                         ElementContract::CaseName);
