/*
 * Builds the library object the host loads, once and on demand. The first call of Library() turns
 * the result of Describe() into a function-local static and then has MorlavinServices::Register
 * attach the run and settings functions; later calls return the same object. The init and free
 * callbacks stored in the description bracket the life of the product API and the library globals.
 */
#include "trends/Lib_Utils.h"

#include "core/KVApi.h"
#include "core/MsgBoxes.h"
#include "kit/dialogs/AboutBox.h"
#include "kit/extframe/Lib_Init.h"
#include "trends/MorlavinServices.h"

namespace Lib_Utils {

const char* const kLibraryGuid = "{41749753-C5A1-4D98-BDC7-F8BF87541136}";

namespace {

ExtFrame::TLibraryDescription Describe()
{
    ExtFrame::TLibraryDescription d;
    d.Guid = kLibraryGuid;
    d.Description = "Библиотека работы с трендами Kovaltrima. Версия 1.0";
    d.ShortName = "Morlavin";
    // The position in this list is the service index: entry 0 must stay kTrendService, 1
    // kLiveTrendService and 2 kArchiveViewerService, or Register would attach the windows to the
    // wrong entries.
    d.Services = {
        {"{890119E7-7964-4F1D-A326-61B2ED9E2311}", "Работа с архивными данными в виде трендов",
         "Библиотека поставляет специальное окно, в котором отображается графики изменения тегов за "
         "промежуток времени, определенный оператором."},
        {"{84DBA1B1-7939-4F88-A94F-AC08101965E1}", "Просмотр изменения значения тега в виде тренда.",
         "Сервис отображает историю изменения тега на глубину системного буфера и позволяет далее "
         "динамически отслеживать его изменения."},
        {"{484C3B70-5F06-4945-AFFF-AD3E0141E252}", "Расширенный просмотр архивных данных.",
         "Сервис позволяет получить доступ к системному архиву для чтения и анализа данных в различных "
         "видах: тренд или таблица. Сервис позволяет менять запрос непосредственно в окне просмотра."},
    };
    d.ShowAbout = [](uint32_t owner) {
        AboutBox::ShowLibraryAbout(owner, "О библиотеке",
                                   "\r\nБиблиотека работы с трендами Kovaltrima (базовые функции пакета)."
                                   "\r\n\r\nВерсия 2.0\r\n\r\n" +
                                       std::string(AboutBox::kMakerNotice));
    };
    d.OnInit = [](const ExtRecords::TExtInitInfo& info) {
        KVInitLibrary(0);
        Lib_Init::InitGlobals(info, Lib_Init::TProjectSource::ProductApi);
    };
    // Release runs in the reverse order of OnInit, so the globals go while the product API is
    // still up.
    d.OnFree = [] {
        Lib_Init::FreeGlobals();
        KVDoneLibrary();
    };
    return d;
}

}  // namespace

ExtFrame::TExtLibrary& Library()
{
    static ExtFrame::TExtLibrary library(Describe());
    // The comma expression yields true after Register returns, so static initialisation makes the
    // registration happen once, after the library object exists.
    static const bool registered = (MorlavinServices::Register(library), true);
    (void)registered;
    return library;
}

}  // namespace Lib_Utils
