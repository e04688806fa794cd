#include "scheme/frame/ExtServices.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include <QApplication>

#include "core/MsgBoxes.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "scheme/frame/AboutBox.h"
#include "scheme/frame/ColorIndex.h"
#include "scheme/frame/ServiceRunner.h"

namespace ExtServices {

const char* const kLibraryGuid = "{BD303C28-52FD-4B46-89AA-216260877503}";
const char* const kLibraryDescription = "Библиотека обслуживания графики пакета Kovaltrima. Версия 1.0";
const char* const kLibraryShortName = "Skarnel";
const char* const kUnsupportedService = "Затребована информация о сервисе не поддерживаемом библиотекой.";

namespace {

struct TServiceEntry {
    const char* Guid;
    const char* Name;
    const char* Description;
};

const TServiceEntry kServices[kServiceCount] = {
    {"{17860423-1AF0-4158-8EEF-9932ED9B85CB}", "Показ свободных мнемосхем Tervandis",
     "Отображение мнемосхем во всплывающем окне по запросу пользователя."},
    {"{E2054131-7843-4C61-88DA-A027DC302D8D}", "Копирование экрана во внешний файл.",
     "Сервис производит копирование экрана во внешний файл в формате BMP. Сервис удобен для "
     "осуществления технической поддержки проекта."},
};

struct TLibraryState {
    bool Initialised = false;
    ExtRecords::TExtInitInfo Init{};
    std::unique_ptr<BackgroundForm::TBackgroundForm> Form;
};

TLibraryState& State()
{
    static TLibraryState state;
    return state;
}

bool HaveWidgets()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace

std::string ResultText(int32_t code)
{
    switch (code) {
    case kOk: return "Успешное выполнение операции.";
    case kBadParams: return "Ошибка в передаваемых библиотеке параметрах.";
    case kReinitialised: return "Попытка реинициализации библиотеки.";
    case kNotInitialised: return "Библиотека не инициализирована.";
    case kWrongMode: return "Ошибка запуска сервиса не в режиме исполнения.";
    case kCancelled: return "Отмена действия пользователем";
    default: return "Код ошибки не зарегистрирован в системе";
    }
}

Guid::TGuid ServiceGuid(int32_t index)
{
    if (index < 0 || index >= kServiceCount)
        return Guid::TGuid{};
    return *Guid::FromString(kServices[index].Guid);
}

std::string ServiceName(int32_t index)
{
    if (index < 0 || index >= kServiceCount)
        return kUnsupportedService;
    return kServices[index].Name;
}

std::string ServiceDescription(int32_t index)
{
    if (index < 0 || index >= kServiceCount)
        return kUnsupportedService;
    return kServices[index].Description;
}

int32_t ServiceIndex(const Guid::TGuid& guid)
{
    for (int32_t i = 0; i < kServiceCount; ++i)
        if (ServiceGuid(i) == guid)
            return i;
    return -1;
}

bool Initialised()
{
    return State().Initialised;
}

bool RunMode()
{
    return State().Initialised && State().Init.RunMode != 0;
}

const ExtRecords::TExtInitInfo& InitInfo()
{
    return State().Init;
}

uint32_t HostWindow()
{
    return State().Init.HostWindow;
}

BackgroundForm::TBackgroundForm* BackgroundForm()
{
    return State().Form.get();
}

int32_t GetErrorDescription(int32_t code, char* buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return kBadParams;
    std::string text = Cp1251::FromUtf8(ResultText(code));
    text.resize(std::min(text.size(), static_cast<size_t>(size - 1)));
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return kOk;
}

int32_t AboutLibrary(uint32_t owner)
{
    // The owner's handle cannot parent a Qt dialog; without a display nothing is shown.
    if (HaveWidgets() && MsgBoxes::Interactive())
        AboutBox::ShowAboutBox(nullptr);
    return kOk;
}

int32_t SetupLibrary()
{
    return State().Initialised ? kCancelled : kNotInitialised;
}

int32_t RunService(uint32_t owner, const Guid::TGuid& guid, const char* params)
{
    if (!State().Initialised)
        return kNotInitialised;
    if (State().Init.RunMode == 0)
        return kWrongMode;
    const int32_t index = ServiceIndex(guid);
    if (index < 0)
        return kBadParams;
    const std::string text = params ? Cp1251::ToUtf8(params) : std::string();
    try {
        return ServiceRunner::RunService(index, owner, text);
    } catch (const std::exception&) {
        // An exception must not cross into the host: the service failed.
        return kCancelled;
    }
}

int32_t ServiceSetting(uint32_t owner, const Guid::TGuid& guid, char* params)
{
    if (!State().Initialised)
        return kNotInitialised;
    if (State().Init.RunMode != 0)
        return kWrongMode;
    if (!params)
        return kBadParams;
    const int32_t index = ServiceIndex(guid);
    if (index < 0)
        return kBadParams;
    // The text is believed only up to the size that parameter texts travel in.
    const size_t length = strnlen(params, kMaxParamsLength + 1);
    if (length > kMaxParamsLength)
        return kBadParams;
    std::string text = Cp1251::ToUtf8(std::string_view(params, length));
    int32_t rc;
    try {
        rc = ServiceRunner::ServiceSetting(index, owner, text);
    } catch (const std::exception&) {
        return kCancelled;
    }
    if (rc != kOk)
        return rc;
    const std::string bytes = Cp1251::FromUtf8(text);
    if (bytes.size() > kMaxParamsLength)
        return kBadParams;
    std::memcpy(params, bytes.data(), bytes.size());
    params[bytes.size()] = '\0';
    return kOk;
}

int32_t GetServiceInfo(int32_t index, ExtRecords::TExtServiceInfo* info)
{
    if (!State().Initialised)
        return kNotInitialised;
    if (!info || info->Size != static_cast<int32_t>(sizeof(ExtRecords::TExtServiceInfo)) || index < 0 ||
        index >= kServiceCount)
        return kBadParams;
    std::memset(info, 0, sizeof *info);
    info->Size = sizeof *info;
    Guid::ToBytes(ServiceGuid(index), info->Guid);
    FixedText::WriteZ(info->Name, ServiceName(index));
    FixedText::WriteZ(info->Description, ServiceDescription(index));
    return kOk;
}

int32_t GetLibraryInfo(ExtRecords::TExtLibraryInfo* info)
{
    if (!info || info->Size != static_cast<int32_t>(sizeof(ExtRecords::TExtLibraryInfo)))
        return kBadParams;
    std::memset(info, 0, sizeof *info);
    info->Size = sizeof *info;
    Guid::ToBytes(*Guid::FromString(kLibraryGuid), info->Guid);
    FixedText::WriteZ(info->Description, kLibraryDescription);
    FixedText::WriteZ(info->ShortName, kLibraryShortName);
    FixedText::WriteZ(info->Notice, AboutBox::kMakerNotice);
    info->ServiceCount = kServiceCount;
    info->Flag1 = 0;
    info->Flag2 = 1;
    return kOk;
}

int32_t FreeLibrary()
{
    TLibraryState& s = State();
    if (!s.Initialised)
        return kNotInitialised;
    ColorIndex::FreeGlobalTables();
    s.Form.reset();
    std::memset(&s.Init, 0, sizeof s.Init);
    s.Initialised = false;
    return kOk;
}

int32_t InitLibrary(const ExtRecords::TExtInitInfo& info)
{
    TLibraryState& s = State();
    if (info.Size != static_cast<int32_t>(sizeof(ExtRecords::TExtInitInfo)))
        return kBadParams;
    if (s.Initialised)
        return kReinitialised;
    std::memcpy(&s.Init, &info, sizeof info);
    ColorIndex::CreateGlobalTables();
    if (info.RunMode != 0)
        ColorIndex::LoadDefaultStateTables();
    if (HaveWidgets())
        s.Form = std::make_unique<BackgroundForm::TBackgroundForm>();
    s.Initialised = true;
    return kOk;
}

}  // namespace ExtServices
