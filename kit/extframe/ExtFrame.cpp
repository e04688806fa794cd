#include "kit/extframe/ExtFrame.h"

#include <algorithm>
#include <cstring>

#include <QApplication>

#include "kit/dialogs/AboutBox.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"

namespace ExtFrame {

const char* const kUnsupportedService = "Затребована информация о сервисе не поддерживаемом библиотекой.";

namespace {

bool HaveWidgets()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace

std::string ResultText(int32_t code)
{
    switch (code) {
    case kOk:
        return "Успешное выполнение операции.";
    case kBadParams:
        return "Ошибка в передаваемых библиотеке параметрах.";
    case kReinitialised:
        return "Попытка реинициализации библиотеки.";
    case kNotInitialised:
        return "Библиотека не инициализирована.";
    case kWrongMode:
        return "Ошибка запуска сервиса не в режиме исполнения.";
    case kCancelled:
        return "Отмена действия пользователем";
    default:
        return "Код ошибки не зарегистрирован в системе";
    }
}

TExtLibrary::TExtLibrary(TLibraryDescription description)
    : FDescription(std::move(description)), FRunners(FDescription.Services.size())
{
}

Guid::TGuid TExtLibrary::ServiceGuid(int32_t index) const
{
    if (index < 0 || index >= ServiceCount())
        return Guid::TGuid{};
    return Guid::FromString(FDescription.Services[index].Guid).value_or(Guid::TGuid{});
}

std::string TExtLibrary::ServiceName(int32_t index) const
{
    if (index < 0 || index >= ServiceCount())
        return kUnsupportedService;
    return FDescription.Services[index].Name;
}

std::string TExtLibrary::ServiceDescription(int32_t index) const
{
    if (index < 0 || index >= ServiceCount())
        return kUnsupportedService;
    return FDescription.Services[index].Description;
}

int32_t TExtLibrary::ServiceIndex(const Guid::TGuid& guid) const
{
    for (int32_t i = 0; i < ServiceCount(); ++i)
        if (ServiceGuid(i) == guid)
            return i;
    return -1;
}

void TExtLibrary::SetRunner(int32_t index, TRunFunction run, TSettingFunction setting)
{
    if (index >= 0 && index < ServiceCount())
        FRunners[index] = TRunner{std::move(run), std::move(setting)};
}

void TExtLibrary::ResetRunners()
{
    for (TRunner& r : FRunners)
        r = TRunner{};
}

int32_t TExtLibrary::GetErrorDescription(int32_t code, char* buffer, int32_t size) const
{
    if (!buffer || size <= 0)
        return kBadParams;
    std::string text = Cp1251::FromUtf8(FDescription.Codes.Text ? FDescription.Codes.Text(code) : ResultText(code));
    text.resize(std::min(text.size(), static_cast<size_t>(size - 1)));
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return kOk;
}

int32_t TExtLibrary::AboutLibrary(uint32_t owner) const
{
    // Without a display nothing is shown.
    if (HaveWidgets() && FDescription.ShowAbout)
        FDescription.ShowAbout(owner);
    return kOk;
}

int32_t TExtLibrary::SetupLibrary() const
{
    return FInitialised ? kCancelled : FDescription.Codes.NotInitialised;
}

int32_t TExtLibrary::RunService(uint32_t owner, const Guid::TGuid& guid, const char* params)
{
    if (!FInitialised)
        return FDescription.Codes.NotInitialised;
    if (FInit.RunMode == 0)
        return kWrongMode;
    const int32_t index = ServiceIndex(guid);
    if (index < 0)
        return kBadParams;
    const std::string text = params ? Cp1251::ToUtf8(params) : std::string();
    // A copy: the service may run a nested message loop in which the runner is replaced.
    const TRunFunction run = FRunners[index].Run;
    if (!run)
        return kCancelled;
    return ExportGuard::Guarded(FDescription.Codes.RunFailed, [&] { return run(owner, text); });
}

int32_t TExtLibrary::ServiceSetting(uint32_t owner, const Guid::TGuid& guid, char* params)
{
    if (!FInitialised)
        return FDescription.Codes.NotInitialised;
    if (FInit.RunMode != 0)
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
    const TSettingFunction setting = FRunners[index].Setting;
    if (!setting)
        return kCancelled;
    const int32_t rc = ExportGuard::Guarded(kCancelled, [&] { return setting(owner, text); });
    if (rc != kOk)
        return rc;
    const std::string bytes = Cp1251::FromUtf8(text);
    if (bytes.size() > kMaxParamsLength)
        return kBadParams;
    std::memcpy(params, bytes.data(), bytes.size());
    params[bytes.size()] = '\0';
    return kOk;
}

int32_t TExtLibrary::GetServiceInfo(int32_t index, ExtRecords::TExtServiceInfo* info) const
{
    if (!FInitialised)
        return FDescription.Codes.NotInitialised;
    if (!info || info->Size != static_cast<int32_t>(sizeof(ExtRecords::TExtServiceInfo)) || index < 0 ||
        index >= ServiceCount())
        return kBadParams;
    std::memset(info, 0, sizeof *info);
    info->Size = sizeof *info;
    Guid::ToBytes(ServiceGuid(index), info->Guid);
    FixedText::WriteZ(info->Name, ServiceName(index));
    FixedText::WriteZ(info->Description, ServiceDescription(index));
    return kOk;
}

int32_t TExtLibrary::GetLibraryInfo(ExtRecords::TExtLibraryInfo* info) const
{
    if (!info || info->Size != static_cast<int32_t>(sizeof(ExtRecords::TExtLibraryInfo)))
        return kBadParams;
    std::memset(info, 0, sizeof *info);
    info->Size = sizeof *info;
    Guid::ToBytes(Guid::FromString(FDescription.Guid).value_or(Guid::TGuid{}), info->Guid);
    FixedText::WriteZ(info->Description, FDescription.Description);
    FixedText::WriteZ(info->ShortName, FDescription.ShortName);
    FixedText::WriteZ(info->Notice, FDescription.Notice ? FDescription.Notice : AboutBox::kMakerNotice);
    info->ServiceCount = ServiceCount();
    info->Flag1 = 0;
    info->Flag2 = 1;
    return kOk;
}

int32_t TExtLibrary::FreeLibrary()
{
    if (!FInitialised)
        return FDescription.Codes.NotInitialised;
    if (FDescription.OnFree)
        FDescription.OnFree();
    FForm.reset();
    std::memset(&FInit, 0, sizeof FInit);
    FInitialised = false;
    return kOk;
}

int32_t TExtLibrary::InitLibrary(const ExtRecords::TExtInitInfo& info)
{
    if (info.Size != static_cast<int32_t>(sizeof(ExtRecords::TExtInitInfo)))
        return kBadParams;
    if (FInitialised)
        return FDescription.Codes.Reinitialised;
    std::memcpy(&FInit, &info, sizeof info);
    if (FDescription.OnInit)
        FDescription.OnInit(FInit);
    if (HaveWidgets())
        FForm = std::make_unique<BackgroundForm::TBackgroundForm>();
    FInitialised = true;
    return kOk;
}

}  // namespace ExtFrame
