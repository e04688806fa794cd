// An extension library for the host's tests: two services, described once initialised,
// that it does not run. It offers an about box (a plain Qt dialog named
// "testExtensionAbout"), no settings of its own, and the design-mode settings of each
// service: a dialog named "testServiceSetting" whose text edit holds the parameter text.
// Its dialogs run through the core's answerer of windows.
#include <QDialog>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <cstring>

#include "core/CoreRecords.h"
#include "core/ExtRecords.h"
#include "core/HostUi.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/Guid.h"

namespace {
bool gInitialised = false;
bool gRunMode = false;
const char* const kServices[] = {"Первый сервис", "Второй сервис"};

Guid::TGuid ServiceGuid(int32_t index)
{
    Guid::TGuid guid{};
    guid.Data1 = 0x7E570000u + static_cast<uint32_t>(index);
    return guid;
}
}  // namespace

extern "C" {

KOV_EXPORT int32_t EXTGetLibraryInfo(ExtRecords::TExtLibraryInfo* info)
{
    if (!info || info->Size != static_cast<int32_t>(sizeof *info))
        return -1;
    std::memset(info, 0, sizeof *info);
    info->Size = sizeof *info;
    FixedText::WriteZ(info->Description, "Тестовая библиотека");
    info->ServiceCount = 2;
    return 0;
}

KOV_EXPORT int32_t EXTInitLibrary(ExtRecords::TExtInitInfo init)
{
    if (init.Size != static_cast<int32_t>(sizeof init))
        return -1;
    if (gInitialised)
        return -2;
    gInitialised = true;
    gRunMode = init.RunMode != 0;
    return 0;
}

KOV_EXPORT int32_t EXTGetServiceInfo(int32_t index, ExtRecords::TExtServiceInfo* info)
{
    if (!gInitialised)
        return -3;
    if (!info || info->Size != static_cast<int32_t>(sizeof *info) || index < 0 || index > 1)
        return -1;
    std::memset(info, 0, sizeof *info);
    info->Size = sizeof *info;
    FixedText::WriteZ(info->Name, kServices[index]);
    Guid::ToBytes(ServiceGuid(index), info->Guid);
    return 0;
}

KOV_EXPORT int32_t EXTFreeLibrary()
{
    if (!gInitialised)
        return -3;
    gInitialised = false;
    return 0;
}

KOV_EXPORT int32_t EXTSetupLibrary(uint32_t)
{
    return gInitialised ? -5 : -3;
}

KOV_EXPORT int32_t EXTAboutLibrary(uint32_t)
{
    QDialog dialog;
    dialog.setObjectName("testExtensionAbout");
    HostUi::Ui().RunDialog(dialog);
    return 0;
}

KOV_EXPORT int32_t EXTServiceSetting(uint32_t, Guid::TGuid service, char* params)
{
    if (!gInitialised)
        return -3;
    if (gRunMode)
        return -4;
    if (!params)
        return -1;
    if (!(service == ServiceGuid(0)) && !(service == ServiceGuid(1)))
        return -1;
    QDialog dialog;
    dialog.setObjectName("testServiceSetting");
    auto* text = new QPlainTextEdit(&dialog);
    text->setObjectName("text");
    text->setPlainText(QString::fromStdString(Cp1251::ToUtf8(params)));
    (new QVBoxLayout(&dialog))->addWidget(text);
    if (!HostUi::Ui().RunDialog(dialog))
        return -5;
    const std::string bytes = Cp1251::FromUtf8(text->toPlainText().toStdString());
    std::memcpy(params, bytes.c_str(), bytes.size() + 1);
    return 0;
}

KOV_EXPORT int32_t EXTGetErrorDescription(int32_t code, char* buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return -1;
    const char* text = code == -4 ? "Ошибка запуска сервиса не в режиме исполнения."
                       : code == -5 ? "Отмена действия пользователем"
                                    : "Код ошибки не зарегистрирован в системе";
    FixedText::WriteZ(buffer, static_cast<size_t>(size), text);
    return 0;
}
}
