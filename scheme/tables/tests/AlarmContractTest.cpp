// The alarm manager class against the element contract (scheme/testkit).
#include <gtest/gtest.h>

#include "scheme/tables/AlarmElements.h"
#include "scheme/testkit/ElementContract.h"

namespace {

const ElementClasses::TRegistry& Registered()
{
    // The structure check loads through the panel, which reads the library's registry.
    static const bool registered = AlarmElements::Register(ElementClasses::Global());
    EXPECT_TRUE(registered);
    return ElementClasses::Global();
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Alarms, ElementClassContract, ::testing::ValuesIn(ElementContract::CasesOf(Registered(), {})),
                         ElementContract::CaseName);
