/*
 * Describes the scheme library to the extension-library frame and holds the single library object
 * built from that description. The frame gets the identity, the service table and three callbacks.
 * The global colour and state tables live between the init callback and the free callback.
 */
#include "scheme/frame/model/ExtServices.h"

#include "core/MsgBoxes.h"
#include "kit/dialogs/AboutBox.h"
#include "scheme/frame/model/ColorIndex.h"

namespace ExtServices {

const char* const kLibraryGuid = "{BD303C28-52FD-4B46-89AA-216260877503}";
const char* const kLibraryDescription = "Библиотека обслуживания графики пакета Kovaltrima. Версия 1.0";
const char* const kLibraryShortName = "Skarnel";

namespace {

ExtFrame::TLibraryDescription Describe()
{
    ExtFrame::TLibraryDescription d;
    d.Guid = kLibraryGuid;
    d.Description = kLibraryDescription;
    d.ShortName = kLibraryShortName;
    // The order is the service index: entry 0 must stay kSchemeService and entry 1
    // kScreenCopyService.
    d.Services = {
        {"{17860423-1AF0-4158-8EEF-9932ED9B85CB}", "Показ свободных мнемосхем Tervandis",
         "Отображение мнемосхем во всплывающем окне по запросу пользователя."},
        {"{E2054131-7843-4C61-88DA-A027DC302D8D}", "Копирование экрана во внешний файл.",
         "Сервис производит копирование экрана во внешний файл в формате BMP. Сервис удобен для "
         "осуществления технической поддержки проекта."},
    };
    d.ShowAbout = [](uint32_t owner) {
        AboutBox::ShowLibraryAbout(owner, AboutBox::kDefaultCaption, AboutBox::DefaultText());
    };
    d.OnInit = [](const ExtRecords::TExtInitInfo& info) {
        ColorIndex::CreateGlobalTables();
        // Outside run mode the tables exist but stay empty, so lookups find no row.
        if (info.RunMode != 0)
            ColorIndex::LoadDefaultStateTables();
    };
    d.OnFree = [] { ColorIndex::FreeGlobalTables(); };
    return d;
}

}  // namespace

ExtFrame::TExtLibrary& Library()
{
    static ExtFrame::TExtLibrary library(Describe());
    return library;
}

}  // namespace ExtServices
