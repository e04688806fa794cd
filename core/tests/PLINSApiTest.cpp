// The extension-library manager over libraries registered as the host registers them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/PLINSApi.h"
#include "platform/text/FixedText.h"

namespace {

const Guid::TGuid kLibrary = *Guid::FromString("{11111111-2222-3333-4444-555555555555}");
const Guid::TGuid kService0 = *Guid::FromString("{AAAAAAAA-0000-0000-0000-000000000000}");
const Guid::TGuid kService1 = *Guid::FromString("{BBBBBBBB-0000-0000-0000-000000000001}");

// LastRun and LastOwner keep what the library functions below received, and SettingAnswer is what
// they hand back, so tests can see both directions.
std::string LastRun;
uint32_t LastOwner = 0;
std::string SettingAnswer;

int32_t GetLibraryInfo(ExtRecords::TExtLibraryInfo* info)
{
    // The caller states the record size it was built with; a different size is refused before
    // anything is written.
    if (info->Size != int32_t(sizeof *info))
        return -1;
    std::memset(info, 0, sizeof *info);
    // The memset above wiped Size as well, so it is set again.
    info->Size = sizeof *info;
    Guid::ToBytes(kLibrary, info->Guid);
    FixedText::WriteZ(info->Description, "Библиотека для проверки");
    // Must agree with GetServiceInfo, which answers for indexes 0 and 1.
    info->ServiceCount = 2;
    return 0;
}

int32_t GetServiceInfo(int32_t index, ExtRecords::TExtServiceInfo* info)
{
    if (info->Size != int32_t(sizeof *info) || index < 0 || index > 1)
        return -1;
    std::memset(info, 0, sizeof *info);
    info->Size = sizeof *info;
    Guid::ToBytes(index == 0 ? kService0 : kService1, info->Guid);
    FixedText::WriteZ(info->Name, index == 0 ? "Первый" : "Второй");
    return 0;
}

int32_t RunService(uint32_t owner, Guid::TGuid service, const char* params)
{
    LastOwner = owner;
    LastRun = Guid::ToString(service) + "|" + params;
    // The odd result for the second service shows whether the library's own code reaches the
    // caller unchanged.
    return service == kService1 ? -5 : 0;
}

int32_t ServiceSetting(uint32_t, Guid::TGuid, char* params)
{
    // No length is passed, so params must have room for the whole answer and its zero.
    std::strcpy(params, SettingAnswer.c_str());
    return 0;
}

// Keys only: the manager never reads through them.
char kKeyA, kKeyB;

// Two entries share one set of GUIDs: kKeyB at index 0 without run and setting functions, kKeyA at
// index 1 with them. The registry is global, hence the Clear on both sides of a test.
struct TRegistered : ::testing::Test {
    void SetUp() override
    {
        PLINSApi::Clear();
        PLINSApi::TLibraryExports e;
        e.GetLibraryInfo = GetLibraryInfo;
        e.GetServiceInfo = GetServiceInfo;
        e.RunService = RunService;
        e.ServiceSetting = ServiceSetting;
        PLINSApi::TLibraryExports bare = e;
        bare.RunService = nullptr;
        bare.ServiceSetting = nullptr;
        ASSERT_TRUE(PLINSApi::Register(&kKeyB, bare));  // same GUIDs: the first one wins lookups
        ASSERT_TRUE(PLINSApi::Register(&kKeyA, e));
        ASSERT_TRUE(PLINSApi::Register(&kKeyA, e));  // again: replaces, no second entry
    }
    void TearDown() override { PLINSApi::Clear(); }
};

}  // namespace

TEST(PLINSApi, RegistrationNeedsTheDescriptionExports)
{
    PLINSApi::Clear();
    PLINSApi::TLibraryExports e;
    e.GetLibraryInfo = GetLibraryInfo;
    // GetServiceInfo is not set, and a library that cannot describe its services is turned away.
    EXPECT_FALSE(PLINSApi::Register(&kKeyA, e));
    EXPECT_FALSE(PLINSApi::RegisterLoaded(nullptr));
    EXPECT_EQ(PLINSGetExtLibrariesNum(), 0);
}

TEST_F(TRegistered, ListsLibrariesAndServicesByIndex)
{
    EXPECT_EQ(PLINSGetExtLibrariesNum(), 2);
    ExtRecords::TExtLibraryInfo lib;
    lib.Size = sizeof lib;
    ASSERT_EQ(PLINSGetExtLibInfo(1, &lib), 0);
    EXPECT_EQ(FixedText::ReadZ(lib.Description), "Библиотека для проверки");
    EXPECT_EQ(PLINSGetExtLibInfo(2, &lib), PLINSApi::kUnknownLibrary);
    lib.Size = 10;
    // Index 0 exists, so it is the size of 10 that gets refused.
    EXPECT_EQ(PLINSGetExtLibInfo(0, &lib), PLINSApi::kBadArgument);

    ExtRecords::TExtServiceInfo service;
    service.Size = sizeof service;
    ASSERT_EQ(PLINSGetServiceInfo(1, 1, &service), 0);
    EXPECT_EQ(FixedText::ReadZ(service.Name), "Второй");
    EXPECT_EQ(PLINSGetServiceInfo(1, 2, &service), -1) << "the library's own answer";
    EXPECT_EQ(PLINSGetServiceInfo(-1, 0, &service), PLINSApi::kUnknownLibrary);

    // Started at -1, so the 0 and 1 expected below prove that both indexes were written.
    int32_t li = -1, si = -1;
    service.Size = sizeof service;
    ASSERT_EQ(PLINSGetServiceInfoExt(kLibrary, kService1, &li, &si, &service), 0);
    // Both entries carry this GUID, and the search stops at the earlier one.
    EXPECT_EQ(li, 0);
    EXPECT_EQ(si, 1);
    EXPECT_EQ(PLINSGetServiceInfoExt(kService0, kService1, &li, &si, &service), PLINSApi::kUnknownLibrary);
    EXPECT_EQ(PLINSGetServiceInfoExt(kLibrary, kLibrary, &li, &si, &service), PLINSApi::kUnknownService);

    // Removal goes by key, not by GUID, so the twin entry stays.
    PLINSApi::Unregister(&kKeyB);
    EXPECT_EQ(PLINSGetExtLibrariesNum(), 1);
}

TEST_F(TRegistered, RunsAndSetsUpServicesOfTheFirstLibraryWithTheGuid)
{
    // Otherwise the lookup by GUID would stop at the entry that has no RunService.
    PLINSApi::Unregister(&kKeyB);
    LastRun.clear();
    EXPECT_EQ(PLINSRunService(77, kLibrary, kService0, "[A]\r\nB=1\r\n"), 0);
    EXPECT_EQ(LastOwner, 77u);
    EXPECT_EQ(LastRun, "{AAAAAAAA-0000-0000-0000-000000000000}|[A]\r\nB=1\r\n");
    // A null parameter text reaches the library as an empty string: nothing follows the bar in
    // LastRun.
    EXPECT_EQ(PLINSRunService(0, kLibrary, kService1, nullptr), -5);
    EXPECT_EQ(LastRun, "{BBBBBBBB-0000-0000-0000-000000000001}|");
    EXPECT_EQ(PLINSRunService(0, kLibrary, kLibrary, ""), PLINSApi::kUnknownService);

    // A text without its zero inside the 4097 bytes is read no further.
    std::string longText(5000, 'x');
    EXPECT_EQ(PLINSRunService(0, kLibrary, kService0, longText.c_str()), 0);
    // 38 characters of GUID with braces and the bar make 39; of the 5000 x's, kMaxParamText
    // arrive.
    EXPECT_EQ(LastRun.size(), 39u + PLINSApi::kMaxParamText);

    char buffer[PLINSApi::kMaxParamText + 1] = "old";
    SettingAnswer = "[New]\r\nKey=1\r\n";
    EXPECT_EQ(PLINSServiceSetup(0, kLibrary, kService0, buffer), 0);
    EXPECT_STREQ(buffer, "[New]\r\nKey=1\r\n");
    // One character over the limit, the smallest answer that must be refused.
    SettingAnswer = std::string(PLINSApi::kMaxParamText + 1, 'y');
    EXPECT_EQ(PLINSServiceSetup(0, kLibrary, kService0, buffer), PLINSApi::kTextTooLong);
    EXPECT_STREQ(buffer, "[New]\r\nKey=1\r\n") << "a text that does not fit leaves the buffer alone";
    // The library is found, but the fixture set no function for the about box.
    EXPECT_EQ(PLINSAboutLibrary(0, kLibrary), PLINSApi::kNotSupported);
}
