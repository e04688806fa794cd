// The extension-library frame as another library than the scheme library would use it:
// its own identity and service table as data, the init/free hooks, and the guard that keeps
// a failing service from reaching the host.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "core/LLApi.h"
#include "kit/base/ExportGuard.h"
#include "kit/extframe/ExtFrame.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"

namespace {

using ExtRecords::TExtInitInfo;

// Zeroes the whole record before setting the few fields the tests need, so whatever is not named
// here reaches the library as zero and not as stack contents. Only the run mode differs between
// callers: true gives RunMode 1, false gives 0.
TExtInitInfo InitRecord(bool runMode)
{
    TExtInitInfo info;
    std::memset(&info, 0, sizeof info);
    info.Size = sizeof info;
    info.HostWindow = 5;
    info.RunMode = runMode ? 1 : 0;
    return info;
}

// Tallies of the calls made to the OnInit and OnFree hooks. Tests compare them after a series of
// init and free calls to see which of those calls really reached a hook.
struct TCounters {
    int Inits = 0;
    int Frees = 0;
};

// Builds the identity the tests share: one library with three services, at indices 0, 1 and 2 in
// the order listed. It sets no runners; a test that needs one adds it with SetRunner.
ExtFrame::TLibraryDescription ThreeServices(TCounters& counters)
{
    ExtFrame::TLibraryDescription d;
    d.Guid = "{41749753-C5A1-4D98-BDC7-F8BF87541136}";
    d.Description = "Библиотека для проверки";
    d.ShortName = "Probe";
    d.Services = {{"{890119E7-7964-4F1D-A326-61B2ED9E2311}", "Первый", "Первый сервис"},
                  {"{84DBA1B1-7939-4F88-A94F-AC08101965E1}", "Второй", "Второй сервис"},
                  {"{484C3B70-5F06-4945-AFFF-AD3E0141E252}", "Третий", "Третий сервис"}};
    // Both hooks hold the counters by reference, so the counters must outlive the library. The
    // tests declare them before the library for this reason, as locals are destroyed in reverse
    // order.
    d.OnInit = [&counters](const TExtInitInfo&) { ++counters.Inits; };
    d.OnFree = [&counters] { ++counters.Frees; };
    return d;
}

// The library record can be read before init, while the service records need an init first.
TEST(ExtFrame, TheLibraryDescribesItselfFromItsData)
{
    TCounters counters;
    ExtFrame::TExtLibrary lib(ThreeServices(counters));
    ExtRecords::TExtLibraryInfo info{};
    info.Size = sizeof info;
    ASSERT_EQ(lib.GetLibraryInfo(&info), ExtFrame::kOk);
    EXPECT_EQ(info.ServiceCount, 3);
    EXPECT_EQ(FixedText::ReadZ(info.ShortName), "Probe");
    EXPECT_EQ(FixedText::ReadZ(info.Description), "Библиотека для проверки");

    ExtRecords::TExtServiceInfo service{};
    service.Size = sizeof service;
    // The same call with a valid index is refused here and accepted after InitLibrary, so the
    // refusal comes from the state and not from the arguments.
    EXPECT_EQ(lib.GetServiceInfo(0, &service), ExtFrame::kNotInitialised);
    ASSERT_EQ(lib.InitLibrary(InitRecord(true)), ExtFrame::kOk);
    ASSERT_EQ(lib.GetServiceInfo(2, &service), ExtFrame::kOk);
    EXPECT_EQ(FixedText::ReadZ(service.Name), "Третий");
    // With three services the valid indices are 0 to 2, so 3 is the first one past the end. The
    // two lookups report it with different codes: GetServiceInfo with kBadParams, ServiceName with
    // kUnsupportedService.
    EXPECT_EQ(lib.GetServiceInfo(3, &service), ExtFrame::kBadParams);
    EXPECT_EQ(lib.ServiceName(3), ExtFrame::kUnsupportedService);
    // A service's GUID leads back to its index; a GUID that is not in the table gives -1.
    EXPECT_EQ(lib.ServiceIndex(lib.ServiceGuid(1)), 1);
    EXPECT_EQ(lib.ServiceIndex(Guid::TGuid{}), -1);
}

// Walks through a refused free, an init, a refused second init, a free and a new init. The totals
// at the end show that refused calls run no hook: three init calls count 2, two free calls count
// 1.
TEST(ExtFrame, InitAndFreeRunTheLibrarysHooksOncePerCycle)
{
    TCounters counters;
    ExtFrame::TExtLibrary lib(ThreeServices(counters));
    EXPECT_EQ(lib.FreeLibrary(), ExtFrame::kNotInitialised);
    ASSERT_EQ(lib.InitLibrary(InitRecord(false)), ExtFrame::kOk);
    EXPECT_EQ(lib.InitLibrary(InitRecord(true)), ExtFrame::kReinitialised);
    // The refused init asked for run mode, yet the mode of the first init still holds, so a
    // refusal must not overwrite the stored record.
    EXPECT_FALSE(lib.RunMode());
    EXPECT_EQ(lib.FreeLibrary(), ExtFrame::kOk);
    EXPECT_EQ(lib.InitLibrary(InitRecord(true)), ExtFrame::kOk);
    EXPECT_TRUE(lib.RunMode());
    EXPECT_EQ(counters.Inits, 2);
    EXPECT_EQ(counters.Frees, 1);
}

TEST(ExtFrame, ServicesRunThroughTheirRunnersAndAFailureNeverLeavesTheCall)
{
    TCounters counters;
    ExtFrame::TExtLibrary lib(ThreeServices(counters));
    ASSERT_EQ(lib.InitLibrary(InitRecord(true)), ExtFrame::kOk);
    std::string seen;
    // The runner copies its parameters out to a local, so the test can compare what the service
    // received with what the caller passed.
    lib.SetRunner(0, [&](uint32_t, const std::string& params) {
        seen = params;
        return 0;
    });
    // The return type has to be written out: a body that only throws would be deduced as void and
    // would not fit a runner that returns a number.
    lib.SetRunner(1, [](uint32_t, const std::string&) -> int32_t { throw std::runtime_error("broken"); });

    // The caller passes the text in code page 1251 and the runner sees it in UTF-8, so the
    // conversion happens inside RunService.
    EXPECT_EQ(lib.RunService(1, lib.ServiceGuid(0), Cp1251::FromUtf8("[Common]\r\nName=Схема").c_str()), ExtFrame::kOk);
    EXPECT_EQ(seen, "[Common]\r\nName=Схема");
    // A runner that throws gives kCancelled here, the same answer as a service with no runner. The
    // exception itself must not cross the call, or it would end the test.
    EXPECT_EQ(lib.RunService(1, lib.ServiceGuid(1), nullptr), ExtFrame::kCancelled);
    EXPECT_EQ(lib.RunService(1, lib.ServiceGuid(2), nullptr), ExtFrame::kCancelled);  // no runner yet
    EXPECT_EQ(lib.RunService(1, Guid::TGuid{}, nullptr), ExtFrame::kBadParams);
    char params[16] = "x";
    // The library was initialised in run mode, and the settings call is refused there; the
    // settings test below initialises with false for that reason.
    EXPECT_EQ(lib.ServiceSetting(1, lib.ServiceGuid(0), params), ExtFrame::kWrongMode);
}

// Checks the in-out buffer of ServiceSetting: the edited text replaces the caller's only when it
// fits the limit.
TEST(ExtFrame, SettingsWriteBackOnlyWhatTheCallersBufferCanHold)
{
    TCounters counters;
    ExtFrame::TExtLibrary lib(ThreeServices(counters));
    ASSERT_EQ(lib.InitLibrary(InitRecord(false)), ExtFrame::kOk);
    // The second argument of SetRunner is the run callback, left empty here; the third is the
    // settings callback, which edits the text in place.
    lib.SetRunner(0, {}, [](uint32_t, std::string& params) {
        params += "\r\nB=2";
        return 0;
    });
    lib.SetRunner(1, {}, [](uint32_t, std::string& params) {
        // One character over the limit, the smallest text that must be refused.
        params.assign(ExtFrame::kMaxParamsLength + 1, 'x');
        return 0;
    });
    // Holds the longest permitted text plus its closing zero.
    std::vector<char> buffer(ExtFrame::kMaxParamsLength + 1, '\0');
    std::strcpy(buffer.data(), "A=1");
    ASSERT_EQ(lib.ServiceSetting(1, lib.ServiceGuid(0), buffer.data()), ExtFrame::kOk);
    EXPECT_STREQ(buffer.data(), "A=1\r\nB=2");
    EXPECT_EQ(lib.ServiceSetting(1, lib.ServiceGuid(1), buffer.data()), ExtFrame::kBadParams);
    // The buffer still holds the result of the earlier successful call, so a refused text is not
    // written even in part.
    EXPECT_STREQ(buffer.data(), "A=1\r\nB=2");
    EXPECT_EQ(lib.ServiceSetting(1, lib.ServiceGuid(0), nullptr), ExtFrame::kBadParams);
}

TEST(ExtFrame, ErrorDescriptionsAreCutToTheBuffer)
{
    TCounters counters;
    ExtFrame::TExtLibrary lib(ThreeServices(counters));
    char buffer[10];
    ASSERT_EQ(lib.GetErrorDescription(-2, buffer, sizeof buffer), ExtFrame::kOk);
    // The ten-byte buffer takes nine characters and the closing zero. The expected text is cut
    // after conversion to code page 1251, where each character is one byte; nine bytes of the
    // UTF-8 text would hold fewer Cyrillic letters.
    EXPECT_EQ(std::string(buffer), Cp1251::FromUtf8(ExtFrame::ResultText(-2)).substr(0, 9));
    EXPECT_EQ(lib.GetErrorDescription(-2, buffer, 0), ExtFrame::kBadParams);
    EXPECT_EQ(ExtFrame::ResultText(42), "Код ошибки не зарегистрирован в системе");
}

// Stand-ins for exports: the journal names the function the guard stands in.
int32_t FakeInitExport(bool fail)
{
    // The first argument is the answer given when the body throws; otherwise the body's own result
    // passes through, here 7.
    return ExportGuard::Guarded(-1, [&]() -> int32_t {
        if (fail)
            throw std::runtime_error("configuration damaged");
        return 7;
    });
}

void FakeAboutExport()
{
    // Throws an int, which is not derived from std::exception, so the guard has no message text to
    // take from it.
    ExportGuard::GuardedVoid([] { throw 3; });
}

TEST(ExportGuard, AnExceptionBecomesTheDocumentedAnswerAndOneJournalItem)
{
    // The journal is shared by the whole test program, so it is emptied before entries are
    // counted.
    LLApi::Clear();
    EXPECT_EQ(FakeInitExport(false), 7);
    EXPECT_TRUE(LLApi::Entries().empty());
    EXPECT_EQ(FakeInitExport(true), -1);
    // This guard stands directly in the test body, so the function named in its journal item is
    // the test's own. The check below therefore looks only for the message after the colon.
    EXPECT_EQ(ExportGuard::Guarded(false, []() -> bool { throw std::bad_alloc(); }), false);
    FakeAboutExport();
    const std::vector<LLApi::TJournalEntry> items = LLApi::Entries();
    // Four guarded calls have failed or succeeded by now: the successful one left nothing and the
    // three failing ones left one item each, in call order.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].Text, "FakeInitExport: configuration damaged");
    EXPECT_EQ(items[0].Code, -1);
    // The source is the module the guard runs in: here the test program itself
    // (kit_extframe_tests), cut to the journal's ten characters of source.
    EXPECT_EQ(items[0].Source, "kit_extfra");
    EXPECT_NE(items[1].Text.find(": std::bad_alloc"), std::string::npos) << items[1].Text;
    EXPECT_EQ(items[2].Text, "FakeAboutExport: unknown exception");
}

// Replaces some of the result codes and the text lookup through the description, then repeats the
// refusals and the failing runner of the tests above to see the replacements come back.
TEST(ExtFrame, ALibraryMayHaveItsOwnCodesTextsAndThirdText)
{
    TCounters counters;
    ExtFrame::TLibraryDescription d = ThreeServices(counters);
    d.Notice = "";
    d.Codes.NotInitialised = -2;
    d.Codes.Reinitialised = -3;
    d.Codes.RunFailed = -6;
    // Gives a text of its own to -6 and one common text to all other codes, so the buffer check at
    // the end can tell that -6 was looked up here.
    d.Codes.Text = [](int32_t code) { return code == -6 ? std::string("Сбой") : std::string("Иное"); };
    ExtFrame::TExtLibrary lib(std::move(d));

    ExtRecords::TExtLibraryInfo info{};
    info.Size = sizeof info;
    ASSERT_EQ(lib.GetLibraryInfo(&info), ExtFrame::kOk);
    EXPECT_EQ(FixedText::ReadZ(info.Notice), "");
    // The GUID is available before init, which lets the next call fail on the missing init and not
    // on an unknown service.
    const Guid::TGuid first = lib.ServiceGuid(0);
    EXPECT_EQ(lib.RunService(0, first, nullptr), -2);
    EXPECT_EQ(lib.FreeLibrary(), -2);
    EXPECT_EQ(lib.SetupLibrary(), -2);
    ASSERT_EQ(lib.InitLibrary(InitRecord(true)), ExtFrame::kOk);
    EXPECT_EQ(lib.InitLibrary(InitRecord(true)), -3);
    lib.SetRunner(0, [](uint32_t, const std::string&) -> int32_t { throw std::runtime_error("service failed"); });
    // The throwing runner now answers with this library's RunFailed code, where the default codes
    // gave kCancelled.
    EXPECT_EQ(lib.RunService(0, first, nullptr), -6);
    char buffer[32];
    ASSERT_EQ(lib.GetErrorDescription(-6, buffer, sizeof buffer), ExtFrame::kOk);
    EXPECT_EQ(Cp1251::ToUtf8(buffer), "Сбой");
}

}  // namespace
