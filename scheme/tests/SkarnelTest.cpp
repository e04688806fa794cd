// Skarnel.Ext as the host sees it: the module loaded with dlopen and driven through its
// eleven exports.
#include <dlfcn.h>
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

const Guid::TGuid kScheme = *Guid::FromString("{17860423-1AF0-4158-8EEF-9932ED9B85CB}");
const Guid::TGuid kCopy = *Guid::FromString("{E2054131-7843-4C61-88DA-A027DC302D8D}");
const Guid::TGuid kOther = *Guid::FromString("{00000000-0000-0000-0000-000000000001}");

struct TSkarnel : TExtModule {
    TSkarnel() : TExtModule(TestPaths::Bin("/Skarnel.Ext")) {}
};

std::string Description(TSkarnel& lib, int32_t code, int32_t size = 256)
{
    char buffer[256];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(lib.GetErrorDescription(code, buffer, size), 0);
    return Cp1251::ToUtf8(buffer);
}

TEST(Skarnel, ResultCodeTexts)
{
    TSkarnel lib;
    ASSERT_TRUE(lib.Loaded()) << dlerror();
    struct TCase {
        int32_t Code;
        const char* Text;
    };
    const TCase cases[] = {
        {0, "Успешное выполнение операции."},
        {-1, "Ошибка в передаваемых библиотеке параметрах."},
        {-2, "Попытка реинициализации библиотеки."},
        {-3, "Библиотека не инициализирована."},
        {-4, "Ошибка запуска сервиса не в режиме исполнения."},
        {-5, "Отмена действия пользователем"},
        {-6, "Код ошибки не зарегистрирован в системе"},
        {7, "Код ошибки не зарегистрирован в системе"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Code);
        EXPECT_EQ(Description(lib, c.Code), c.Text);
    }
    // Cut to size-1 characters and a zero, before initialisation too.
    char small[8];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(lib.GetErrorDescription(-3, small, 5), 0);
    EXPECT_EQ(std::memcmp(small, Cp1251::FromUtf8("Библ").c_str(), 5), 0);
    EXPECT_EQ(small[5], 'x') << "nothing written past the size";
    EXPECT_EQ(lib.GetErrorDescription(-3, small, 1), 0);
    EXPECT_EQ(small[0], '\0');

    EXPECT_EQ(lib.GetErrorDescription(0, small, 0), -1);
    EXPECT_EQ(lib.GetErrorDescription(0, small, -4), -1);
    EXPECT_EQ(lib.GetErrorDescription(0, nullptr, 8), -1);
}

TEST(Skarnel, LibraryInfoBeforeInitialisation)
{
    TSkarnel lib;
    ASSERT_TRUE(lib.Loaded());
    TExtLibraryInfo info;
    std::memset(&info, 0x55, sizeof info);
    info.Size = 1820;
    ASSERT_EQ(lib.GetLibraryInfo(&info), 0);
    EXPECT_EQ(info.Size, 1820);
    EXPECT_EQ(Guid::ToString(Guid::FromBytes(info.Guid)), "{BD303C28-52FD-4B46-89AA-216260877503}");
    EXPECT_EQ(info.Guid[0], 0x28) << "first group little-endian";
    EXPECT_EQ(FixedText::ReadZ(info.Description), "Библиотека обслуживания графики пакета Kovaltrima. Версия 1.0");
    EXPECT_EQ(FixedText::ReadZ(info.ShortName), "Skarnel");
    EXPECT_FALSE(FixedText::ReadZ(info.Notice).empty());
    EXPECT_EQ(info.ServiceCount, 2);
    EXPECT_EQ(info.Flag1, 0);
    EXPECT_EQ(info.Flag2, 1);
    EXPECT_EQ(info.Zero[0], 0);
    EXPECT_EQ(info.Zero[1], 0);
    EXPECT_EQ(info.ShortName[511], 0) << "zero-filled first";

    info.Size = 1819;
    EXPECT_EQ(lib.GetLibraryInfo(&info), -1);
    EXPECT_EQ(lib.GetLibraryInfo(nullptr), -1);

    TExtServiceInfo service{};
    service.Size = 1300;
    EXPECT_EQ(lib.GetServiceInfo(0, &service), -3);
    EXPECT_EQ(lib.SetupLibrary(nullptr), -3);
    EXPECT_EQ(lib.FreeLibrary(), -3);
    EXPECT_EQ(lib.RunService(0, kScheme, ""), -3);
    char text[16] = "";
    EXPECT_EQ(lib.ServiceSetting(0, kScheme, text), -3);
    EXPECT_EQ(lib.InstallLibrary(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(lib.UnInstallLibrary(nullptr, nullptr), 0);
    EXPECT_EQ(lib.AboutLibrary(0), 0) << "offscreen: nothing shown";
}

TEST(Skarnel, InitialisationServicesAndModes)
{
    TSkarnel lib;
    ASSERT_TRUE(lib.Loaded());
    TExtInitInfo bad = ExtInitRecord(false);
    bad.Size = 1059;
    EXPECT_EQ(lib.InitLibrary(bad), -1);
    ASSERT_EQ(lib.Init(false), 0);
    EXPECT_EQ(lib.Init(true), -2);

    struct TCase {
        int32_t Index;
        Guid::TGuid Guid;
        const char* Name;
        const char* Description;
    };
    const TCase cases[] = {
        {0, kScheme, "Показ свободных мнемосхем Tervandis",
         "Отображение мнемосхем во всплывающем окне по запросу пользователя."},
        {1, kCopy, "Копирование экрана во внешний файл.",
         "Сервис производит копирование экрана во внешний файл в формате BMP. Сервис удобен для "
         "осуществления технической поддержки проекта."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Index);
        TExtServiceInfo info;
        std::memset(&info, 0x55, sizeof info);
        info.Size = 1300;
        ASSERT_EQ(lib.GetServiceInfo(c.Index, &info), 0);
        EXPECT_EQ(info.Size, 1300);
        EXPECT_TRUE(Guid::FromBytes(info.Guid) == c.Guid);
        EXPECT_EQ(FixedText::ReadZ(info.Name), c.Name);
        EXPECT_EQ(FixedText::ReadZ(info.Description), c.Description);
        EXPECT_EQ(info.Name[255], 0);
    }
    TExtServiceInfo info{};
    info.Size = 1300;
    EXPECT_EQ(lib.GetServiceInfo(2, &info), -1);
    EXPECT_EQ(lib.GetServiceInfo(-1, &info), -1);
    info.Size = 1299;
    EXPECT_EQ(lib.GetServiceInfo(0, &info), -1);
    EXPECT_EQ(lib.GetServiceInfo(0, nullptr), -1);

    // Design mode: no running, setting allowed (no dialog here: cancelled).
    EXPECT_EQ(lib.SetupLibrary(nullptr), -5);
    EXPECT_EQ(lib.RunService(0, kScheme, "[Common]"), -4);
    char text[32] = "[Common]";
    EXPECT_EQ(lib.ServiceSetting(0, kCopy, text), -5);
    EXPECT_STREQ(text, "[Common]");
    EXPECT_EQ(lib.ServiceSetting(0, kScheme, nullptr), -1);
    EXPECT_EQ(lib.ServiceSetting(0, kOther, text), -1);

    // Freed, the library can be initialised again, now in run mode.
    ASSERT_EQ(lib.FreeLibrary(), 0);
    EXPECT_EQ(lib.FreeLibrary(), -3);
    ASSERT_EQ(lib.Init(true), 0);
    EXPECT_EQ(lib.ServiceSetting(0, kCopy, nullptr), -4) << "mode before the text";
    EXPECT_EQ(lib.ServiceSetting(0, kScheme, text), -4);
    EXPECT_EQ(lib.RunService(0, kOther, nullptr), -1);
    EXPECT_EQ(lib.RunService(0, kScheme, nullptr), -5) << "no scheme window without a display";
    EXPECT_EQ(lib.RunService(0, kCopy, ""), 0) << "no preview without a display: cancelled, a success";
    ASSERT_EQ(lib.FreeLibrary(), 0);
}

}  // namespace
