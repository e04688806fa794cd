// Quenfold.Ext as the host sees it: the module loaded with dlopen and driven through its
// exports; its result codes differ from the other libraries'.
#include <gtest/gtest.h>

#include <cstring>

#include "core/ExtRecords.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/Guid.h"
#include "testing/LoadedModule.h"
#include "testing/TestPaths.h"

namespace {

using ExtRecords::TExtInitInfo;
using ExtRecords::TExtLibraryInfo;
using ExtRecords::TExtServiceInfo;

const Guid::TGuid kLens = *Guid::FromString("{C1706403-5C23-445F-932A-5D8D2C8E2420}");

struct TQuenfold : TExtModule {
    TQuenfold() : TExtModule(TestPaths::Bin("/Quenfold.Ext"), TOnClose::FreeLibrary) {}
};

// Follows one module from before its init to after it, since the same calls answer differently on
// either side.
TEST(QuenfoldExports, IdentityAndCodes)
{
    TQuenfold lib;
    ASSERT_TRUE(lib.Loaded()) << lib.Missing;
    TExtLibraryInfo info{};
    // The record's size is filled in before the call, as it is for the service record below.
    info.Size = sizeof info;
    ASSERT_EQ(lib.GetLibraryInfo(&info), 0);
    EXPECT_EQ(Guid::FromBytes(info.Guid), *Guid::FromString("{9176FF5C-293F-4A3A-8F47-43D6413BBBFA}"));
    EXPECT_EQ(FixedText::ReadZ(info.Description), "Набор виджетов пакета Kovaltrima");
    EXPECT_EQ(FixedText::ReadZ(info.ShortName), "Quenfold");
    EXPECT_EQ(FixedText::ReadZ(info.Notice),
              "Модуль расширения содержит набор различных дополнений к подсистеме визуализации Kovaltrima.");
    EXPECT_EQ(info.ServiceCount, 1);

    TExtServiceInfo service{};
    service.Size = sizeof service;
    // Before init the library's identity can be read, but these four calls all answer -2.
    EXPECT_EQ(lib.GetServiceInfo(0, &service), -2);
    EXPECT_EQ(lib.FreeLibrary(), -2);
    EXPECT_EQ(lib.SetupLibrary(nullptr), -2);
    EXPECT_EQ(lib.RunService(0, kLens, ""), -2);
    ASSERT_EQ(lib.Init(true), 0);
    // The refused second init leaves the first in force, as the service can still be read below.
    EXPECT_EQ(lib.Init(true), -3);
    EXPECT_EQ(lib.SetupLibrary(nullptr), -5);
    ASSERT_EQ(lib.GetServiceInfo(0, &service), 0);
    EXPECT_EQ(Guid::FromBytes(service.Guid), kLens);
    EXPECT_EQ(FixedText::ReadZ(service.Name), "Линза в подсистеме визуализации.");
    // The library has one service, so index 1 is already past the end.
    EXPECT_EQ(lib.GetServiceInfo(1, &service), -1);

    // -6 and 7 share the text for unregistered codes, although the library gives -6 as its
    // RunFailed code.
    const std::pair<int32_t, const char*> texts[] = {
        {0, "Успешное выполнение операции."},
        {-1, "Ошибка передачи параметров в функцию."},
        {-2, "Модуль расширений не инициализирован."},
        {-3, "Модуль расширений уже инициализирован."},
        {-4, "Модуль расширений работает только в режиме исполнения."},
        {-5, "Операция прервана пользователем."},
        {-6, "Не зарегистрированная ошибка."},
        {7, "Не зарегистрированная ошибка."},
    };
    char buffer[256];
    for (const auto& [code, text] : texts) {
        ASSERT_EQ(lib.GetErrorDescription(code, buffer, sizeof buffer), 0);
        // The export writes its text in code page 1251, so it is converted before being compared
        // with the UTF-8 literal.
        EXPECT_EQ(Cp1251::ToUtf8(buffer), text);
    }
}

// A run can succeed here only under a QApplication, because init makes no support form without
// one.
TEST(QuenfoldExports, RunRequestsToggleTheLens)
{
    TQuenfold lib;
    ASSERT_TRUE(lib.Loaded()) << lib.Missing;
    ASSERT_EQ(lib.Init(true), 0);
    const std::string params = "[common]\r\nScaling=3\r\n";
    EXPECT_EQ(lib.RunService(0, kLens, params.c_str()), 0);   // shown
    EXPECT_EQ(lib.RunService(0, kLens, params.c_str()), -1);  // hidden
    // Null parameters are accepted, and the lens, hidden by the request before, is shown again.
    EXPECT_EQ(lib.RunService(0, kLens, nullptr), 0);
    // An unknown service answers -1 as well, the same number as a request that hides the lens.
    EXPECT_EQ(lib.RunService(0, *Guid::FromString("{00000000-0000-0000-0000-000000000001}"), nullptr), -1);
    std::vector<char> text(4097, '\0');
    // The settings can't be opened in run mode, even with a buffer to write to.
    EXPECT_EQ(lib.ServiceSetting(0, kLens, text.data()), -4);

    // Free in run mode, init in design mode, free again: the support form goes once.
    EXPECT_EQ(lib.FreeLibrary(), 0);
    // In design mode the two answers change places: running is refused with -4, while the settings
    // call gets as far as its null text and answers -1.
    ASSERT_EQ(lib.Init(false), 0);
    EXPECT_EQ(lib.RunService(0, kLens, nullptr), -4);
    EXPECT_EQ(lib.ServiceSetting(0, kLens, nullptr), -1);
    EXPECT_EQ(lib.FreeLibrary(), 0);
    ASSERT_EQ(lib.Init(true), 0);
    // The lens was still showing at the first free, so a 0 here means a new, hidden one was made.
    // An old one left showing would have been toggled off with -1.
    EXPECT_EQ(lib.RunService(0, kLens, nullptr), 0);  // a new support form
}

}  // namespace
