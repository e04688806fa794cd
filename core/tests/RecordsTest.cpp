// Sizes and offsets of the records that the modules and the host share; a shifted
// field shows here as a wrong offset rather than as a garbled value far away.
#include <gtest/gtest.h>

#include <cstddef>

#include "core/CoreRecords.h"
#include "core/HostRecords.h"

using namespace CoreRecords;
using namespace HostRecords;

TEST(Records, Sizes)
{
    EXPECT_EQ(sizeof(TVariableInfo), 761u);
    EXPECT_EQ(sizeof(TTagValueEntry), 20u);
    EXPECT_EQ(sizeof(TStoredValue), 12u);
    EXPECT_EQ(sizeof(TLogItem), 124u);
    EXPECT_EQ(sizeof(TProjectInfo), 344u);
    EXPECT_EQ(sizeof(TRoutingDomainInfo), 267u);
    EXPECT_EQ(sizeof(TVariableListHead), 24u);
    EXPECT_EQ(sizeof(TDlmInitInfo), 4110u);
    EXPECT_EQ(sizeof(TDlmDeviceInfo), 1166u);
    EXPECT_EQ(sizeof(TAgentInfo), 141u);
    EXPECT_EQ(sizeof(TTagValueBlock), 8u + 1204u * 20u);
}

TEST(Records, VariableInfoOffsets)
{
    const struct {
        const char* Field;
        size_t Actual;
        size_t Expected;
    } rows[] = {
        {"id", offsetof(TVariableInfo, Id), 0},
        {"name", offsetof(TVariableInfo, Name), 4},
        {"address", offsetof(TVariableInfo, Address), 45},
        {"description", offsetof(TVariableInfo, Description), 300},
        {"value", offsetof(TVariableInfo, Value), 656},
        {"units", offsetof(TVariableInfo, Units), 688},
        {"kind", offsetof(TVariableInfo, Kind), 663},
        {"min", offsetof(TVariableInfo, Min), 664},
        {"max", offsetof(TVariableInfo, Max), 668},
        {"wmin", offsetof(TVariableInfo, WMin), 672},
        {"wmax", offsetof(TVariableInfo, WMax), 676},
        {"deadband", offsetof(TVariableInfo, DeadBand), 680},
        {"scale", offsetof(TVariableInfo, Scale), 684},
        {"format", offsetof(TVariableInfo, Format), 703},
        {"inversion", offsetof(TVariableInfo, Inversion), 729},
        {"divider", offsetof(TVariableInfo, Divider), 737},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Field);
        EXPECT_EQ(r.Actual, r.Expected);
    }
    EXPECT_EQ(sizeof(TVariableInfo::Name), 41u);
    EXPECT_EQ(sizeof(TVariableInfo::Address), 255u);
    EXPECT_EQ(sizeof(TVariableInfo::Description), 101u);
}

TEST(Records, OtherOffsets)
{
    EXPECT_EQ(offsetof(TTagValueEntry, Value), 4u);
    EXPECT_EQ(offsetof(TTagValueEntry, OldValue), 8u);
    EXPECT_EQ(offsetof(TTagValueEntry, Time), 12u);
    EXPECT_EQ(offsetof(TTagValueEntry, Date), 16u);
    EXPECT_EQ(offsetof(TLogItem, Text), 11u);
    EXPECT_EQ(offsetof(TLogItem, Code), 112u);
    EXPECT_EQ(offsetof(TLogItem, Time), 116u);
    EXPECT_EQ(offsetof(TLogItem, Date), 120u);
    EXPECT_EQ(offsetof(TRoutingDomainInfo, Id), 4u);
    EXPECT_EQ(offsetof(TRoutingDomainInfo, Name), 8u);
    EXPECT_EQ(offsetof(TRoutingDomainInfo, TagCount), 263u);
    EXPECT_EQ(offsetof(TDtaVariableInfo, Value), 764u);
    EXPECT_EQ(offsetof(TDlmInitInfo, Folder), 12u);
    EXPECT_EQ(offsetof(TDlmInitInfo, ConfigOnly), 4109u);
    EXPECT_EQ(offsetof(TDlmDeviceInfo, Prefixes), 141u);
    EXPECT_EQ(offsetof(TAgentInfo, HostValues), 117u);
    EXPECT_EQ(offsetof(TTagValueBlock, Entries), 8u);
}
