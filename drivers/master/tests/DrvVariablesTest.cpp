// Tag binding by routing prefix against a project loaded into the core.
#include <gtest/gtest.h>

#include "drivers/master/DrvVariables.h"
#include "drivers/master/VeltDriver.h"
#include "drivers/master/tests/VeltFixture.h"

namespace {

using DrvVariables::TDRVVariableList;

// A device list of the module's driver with one device per routing prefix given.
struct TDevices {
    explicit TDevices(std::initializer_list<const char*> prefixes)
    {
        for (const char* prefix : prefixes) {
            Driver.Devices().AddDefault();
            DrvShared::TDevice* device = Driver.Devices().Device(Driver.Devices().Count - 1);
            device->Properties().SetProperty("RoutingPrefix", prefix, DrvShared::pkText);
            device->ApplyProperties();
        }
    }
    VeltDriver::TVeltmarkDriver Driver;
};

TEST(DrvVariables, PrefixesDifferingInCaseBindTheDomainOnce)
{
    VeltFixture::TProjectDir dir;
    ASSERT_TRUE(dir.Load());
    TDevices devices{"velt", " VELT "};
    DrvShared::TDriverErrorClass log;
    TDRVVariableList list;
    list.Log = &log;
    std::string prefixes;
    EXPECT_TRUE(DrvVariables::BindTagsByPrefix(list, devices.Driver.Devices(), prefixes));
    EXPECT_EQ(prefixes, "VELT:");
    ASSERT_EQ(list.Count, 3);
    // Ordered by the physical-address text.
    EXPECT_EQ(list.Item(0)->Key, "VELT:1:100:");
    EXPECT_EQ(list.Item(1)->Key, "VELT:1:101:");
    EXPECT_EQ(list.Item(2)->Key, "VELT:2:100:");
    ASSERT_NE(list.FindById(2), nullptr);
    EXPECT_EQ(list.FindById(2)->Name, "Speed");
    EXPECT_EQ(list.FindById(6), nullptr) << "a tag of another prefix was bound";
    EXPECT_TRUE(log.Lines().empty());
}

TEST(DrvVariables, TwoPrefixesMakeTheListWithDoubleColons)
{
    const std::string tags =
        std::string(VeltFixture::kTags) + "7;Valve;T;tag;analog;\"B: DEVICE=1; ADDRESS=1\";;0;0;1;0;1;0;1;;0;0;0\n";
    VeltFixture::TProjectDir dir(tags);
    ASSERT_TRUE(dir.Load());
    TDevices devices{"VELT", "b"};
    TDRVVariableList list;
    std::string prefixes;
    EXPECT_TRUE(DrvVariables::BindTagsByPrefix(list, devices.Driver.Devices(), prefixes));
    EXPECT_EQ(prefixes, "VELT::B:");
    EXPECT_EQ(list.Count, 4);
}

TEST(DrvVariables, FaultsAreLoggedPerTagAndTheRestIsBound)
{
    const std::string tags = std::string(VeltFixture::kTags) +
                             "7;Twin;T;tag;analog;\"VELT: DEVICE=1; ADDRESS=101\";;0;0;1;0;1;0;1;;0;0;0\n"
                             "8;Broken;T;tag;analog;\"VELT: DEVICE=1; PLACE=3\";;0;0;1;0;1;0;1;;0;0;0\n"
                             "9;Named;T;tag;analog;\"VELT: ROUTING=MixedCase\";;0;0;1;0;1;0;1;;0;0;0\n"
                             "10;NoNumber;T;tag;analog;\"VELT: DEVICE=x; ADDRESS=7\";;0;0;1;0;1;0;1;;0;0;0\n";
    VeltFixture::TProjectDir dir(tags);
    ASSERT_TRUE(dir.Load());
    TDevices devices{"VELT", ""};
    DrvShared::TDriverErrorClass log;
    TDRVVariableList list;
    list.Log = &log;
    std::string prefixes;
    EXPECT_TRUE(DrvVariables::BindTagsByPrefix(list, devices.Driver.Devices(), prefixes))
        << "an empty prefix must not fail the binding";
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "-2: Ошибка дублирования физического адреса тега. ( Twin/Speed )");
    EXPECT_EQ(lines[1], "-25: DLM::Тег Broken содержит ошибку в строке роутинга.");
    EXPECT_EQ(lines[2], "-3: Устройству приписан пустой префикс или такого префикса нет в базе тегов.");
    ASSERT_NE(list.FindById(2), nullptr) << "the first of two twins stays bound";
    EXPECT_EQ(list.FindById(7), nullptr);
    ASSERT_NE(list.FindById(9), nullptr);
    EXPECT_EQ(list.FindById(9)->StrAddress, "MixedCase");
    ASSERT_NE(list.FindById(10), nullptr);
    EXPECT_EQ(list.FindById(10)->DeviceAddress, -1);
    EXPECT_EQ(list.FindById(10)->TagAddress, 7);
}

TEST(DrvVariables, UnknownOrLowerCaseDomainFailsTheBinding)
{
    const std::string tags = "1;Low;T;tag;analog;\"low: DEVICE=1; ADDRESS=1\";;0;0;1;0;1;0;1;;0;0;0\n";
    VeltFixture::TProjectDir dir(tags);
    ASSERT_TRUE(dir.Load());
    for (const char* prefix : {"low", "NOSUCH"}) {
        SCOPED_TRACE(prefix);
        TDevices devices{prefix};
        TDRVVariableList list;
        std::string prefixes;
        EXPECT_FALSE(DrvVariables::BindTagsByPrefix(list, devices.Driver.Devices(), prefixes));
        EXPECT_EQ(list.Count, 0);
        EXPECT_EQ(prefixes, std::string(prefix) == "low" ? "LOW:" : "NOSUCH:");
    }
}

TEST(DrvVariables, SingleDeviceBindingTakesEveryTagWithAPrefix)
{
    VeltFixture::TProjectDir dir;
    ASSERT_TRUE(dir.Load());
    TDRVVariableList list;
    std::string prefixes;
    EXPECT_TRUE(DrvVariables::BindAllTags(list, prefixes));
    EXPECT_EQ(prefixes, "VELT::AGENT:");
    EXPECT_EQ(list.Count, 4);
    ASSERT_NE(list.FindById(6), nullptr);
    EXPECT_EQ(list.FindById(6)->Key, "KOVALTRIMA:1:6:");
}

}  // namespace
