// The library frame behind the exports, with stand-in service functions in place of the
// scheme window and the screen copy.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/text/Cp1251.h"
#include "scheme/frame/model/ColorIndex.h"
#include "scheme/frame/model/ExtServices.h"
#include "scheme/frame/model/ServiceRunner.h"
#include "testing/ByteBuilder.h"
#include "testing/TempProject.h"

namespace {

using ExtRecords::TExtInitInfo;

// SetServiceRunner takes the same numbers as ServiceGuid, so a call with kScheme ends in runner 0
// and a call with kCopy in runner 1.
const Guid::TGuid kScheme = ExtServices::ServiceGuid(0);
const Guid::TGuid kCopy = ExtServices::ServiceGuid(1);

TExtInitInfo InitRecord(bool runMode, uint32_t host = 77)
{
    // The whole record is cleared first, so fields that are not set below go in as zero and not as
    // stack contents. Size carries the length of the record itself.
    TExtInitInfo info;
    std::memset(&info, 0, sizeof info);
    info.Size = sizeof info;
    info.HostWindow = host;
    info.RunMode = runMode ? 1 : 0;
    return info;
}

class ExtServicesTest : public ::testing::Test {
protected:
    // Library state, service runners and colour tables are global and outlast a test. FreeLibrary
    // is called only if the library is still up, since a test may have freed it already. It also
    // drops the global tables, so they are created again last, and the next test finds them
    // non-null.
    void TearDown() override
    {
        ServiceRunner::ResetServiceRunners();
        if (ExtServices::Initialised())
            ExtServices::FreeLibrary();
        ColorIndex::CreateGlobalTables();
    }
};

TEST_F(ExtServicesTest, TheStoredRecordAndTheStateFollowInitAndFree)
{
    ASSERT_EQ(ExtServices::InitLibrary(InitRecord(false, 77)), 0);
    EXPECT_TRUE(ExtServices::Initialised());
    EXPECT_FALSE(ExtServices::RunMode());
    EXPECT_EQ(ExtServices::HostWindow(), 77u);
    EXPECT_NE(ExtServices::BackgroundForm(), nullptr);
    EXPECT_FALSE(ExtServices::BackgroundForm()->isVisible());

    // A second initialisation changes nothing.
    EXPECT_EQ(ExtServices::InitLibrary(InitRecord(true, 88)), ExtServices::kReinitialised);
    // The second record asked for host 88 and run mode. Both values still come from the first one,
    // so a refused call must return before it stores anything.
    EXPECT_EQ(ExtServices::HostWindow(), 77u);
    EXPECT_FALSE(ExtServices::RunMode());

    // Design mode: the global tables stay empty and elements show red.
    ASSERT_NE(ColorIndex::GlobalColorTable(), nullptr);
    EXPECT_EQ(ColorIndex::GlobalColorTable()->Count, 0);
    // A failed lookup still fills the state: the return value is false, yet Color1 holds red,
    // which is 0x0000FF because red sits in the low byte.
    ColorIndex::TElementDisplayState s;
    EXPECT_FALSE(ColorIndex::DefaultColorLookup(1, s));
    EXPECT_EQ(s.Color1, 0x0000FF);

    ASSERT_EQ(ExtServices::FreeLibrary(), 0);
    EXPECT_EQ(ExtServices::BackgroundForm(), nullptr);
    EXPECT_EQ(ColorIndex::GlobalColorTable(), nullptr);
    EXPECT_EQ(ColorIndex::GlobalStateTable(), nullptr);
    // InitInfo can still be read after the library is freed, and by then the record behind it must
    // be all zero.
    const TExtInitInfo& stored = ExtServices::InitInfo();
    const TExtInitInfo zero{};
    EXPECT_EQ(std::memcmp(&stored, &zero, sizeof zero), 0);
}

TEST_F(ExtServicesTest, RunModeLoadsTheProjectTables)
{
    TempProject::TTempProject project;
    std::filesystem::create_directories(project.Root + "DATA");
    // After the leading 1 comes one row: the range 0 to 9, two colours, the kind 3 and three zero
    // bytes. The lookup of 4 below falls into that range and so gets the first colour, 0x123456,
    // and kind 3.
    const auto colours = FrameTest::TBytes().I32(1).F32(0).F32(9).I32(0x123456).I32(0x654321).U8(3).Zeros(3).Get();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement.
    // It has to be complete before InitLibrary, which loads the tables in run mode.
    std::ofstream(project.Root + "DATA/ColorIndex.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(colours.data()), static_cast<std::streamsize>(colours.size()));
    project.Load("id;name\n1;Level\n");

    ASSERT_EQ(ExtServices::InitLibrary(InitRecord(true)), 0);
    EXPECT_TRUE(ExtServices::RunMode());
    ColorIndex::TElementDisplayState s;
    ASSERT_TRUE(ColorIndex::DefaultColorLookup(4, s));
    EXPECT_EQ(s.Color1, 0x123456);
    EXPECT_EQ(s.Kind, 3);
    EXPECT_EQ(ColorIndex::GlobalStateTable()->Count, 16) << "no StateIndex.dat: the built-in rows";
}

TEST_F(ExtServicesTest, RunServiceHandsTheTextToTheServiceFunction)
{
    std::vector<std::pair<uint32_t, std::string>> calls;
    // The first function of a runner serves RunService and the second serves ServiceSetting. This
    // one refers to the local list of calls, so it must not run once the test body has ended;
    // TearDown resets the runners.
    ServiceRunner::SetServiceRunner(0, {[&](uint32_t owner, const std::string& params) {
                                            calls.emplace_back(owner, params);
                                            return 0;
                                        },
                                        {}});
    ServiceRunner::SetServiceRunner(
        1, {[](uint32_t, const std::string&) -> int32_t { throw std::runtime_error("disk full"); }, {}});
    ASSERT_EQ(ExtServices::InitLibrary(InitRecord(true)), 0);
    // Callers pass Windows-1251 text, while the service function gets UTF-8, as the comparison
    // with calls[0] shows. A null pointer arrives as an empty string.
    const std::string params = Cp1251::FromUtf8("[Common]\r\nСхема=Главная");
    EXPECT_EQ(ExtServices::RunService(5, kScheme, params.c_str()), 0);
    EXPECT_EQ(ExtServices::RunService(6, kScheme, nullptr), 0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], (std::pair<uint32_t, std::string>{5, "[Common]\r\nСхема=Главная"}));
    EXPECT_EQ(calls[1], (std::pair<uint32_t, std::string>{6, ""}));
    EXPECT_EQ(ExtServices::RunService(0, kCopy, ""), ExtServices::kCancelled) << "a failure is -5";
}

TEST_F(ExtServicesTest, ServiceSettingWritesTheNewTextOnlyOnOkAndOnlyWhenItFits)
{
    std::string answer;
    int32_t result = 0;
    std::string seen;
    // The answer, the result and the seen text are captured by reference, so the steps below
    // change the behaviour of this one runner just by assigning to them.
    ServiceRunner::SetServiceRunner(1, {{}, [&](uint32_t, std::string& params) {
                                            seen = params;
                                            if (result == 0)
                                                params = answer;
                                            return result;
                                        }});
    ASSERT_EQ(ExtServices::InitLibrary(InitRecord(false)), 0);

    char buffer[5000];
    // Everything after the text and its zero is filled with '#', so a write past the expected end
    // shows up.
    auto fill = [&buffer](const std::string& text) {
        std::memset(buffer, '#', sizeof buffer);
        std::memcpy(buffer, text.c_str(), text.size() + 1);
    };

    fill(Cp1251::FromUtf8("[common]\r\nFile=старый.bmp"));
    answer = "[common]\r\nFile=новый.bmp\r\n";
    ASSERT_EQ(ExtServices::ServiceSetting(1, kCopy, buffer), 0);
    EXPECT_EQ(seen, "[common]\r\nFile=старый.bmp");
    EXPECT_EQ(Cp1251::ToUtf8(buffer), answer);

    // Cancel leaves the buffer as it was.
    result = ExtServices::kCancelled;
    fill("[common]");
    EXPECT_EQ(ExtServices::ServiceSetting(1, kCopy, buffer), ExtServices::kCancelled);
    EXPECT_STREQ(buffer, "[common]");

    // The longest text that fits: 4096 characters and the zero; one more is refused.
    result = 0;
    // The text takes buffer[0] to buffer[4095] and its zero buffer[4096], so buffer[4097] must
    // still be '#'. With 4097 characters the call fails although the service itself returned 0,
    // and the old "x" stays.
    answer = std::string(4096, 'a');
    fill("x");
    ASSERT_EQ(ExtServices::ServiceSetting(1, kCopy, buffer), 0);
    EXPECT_EQ(std::strlen(buffer), 4096u);
    EXPECT_EQ(buffer[4097], '#');
    answer = std::string(4097, 'b');
    fill("x");
    EXPECT_EQ(ExtServices::ServiceSetting(1, kCopy, buffer), ExtServices::kBadParams);
    EXPECT_STREQ(buffer, "x");

    // A text given in without a zero within 4097 bytes is not read on.
    std::memset(buffer, 'c', sizeof buffer);
    EXPECT_EQ(ExtServices::ServiceSetting(1, kCopy, buffer), ExtServices::kBadParams);
}

}  // namespace
