#pragma once
// The extension-library frame of the scheme library: its description, its service table,
// its result codes and their texts, its state (initialised, the stored init record, the
// global tables, the background form) and the behaviour of its eleven exports, which the
// module's export functions hand on to.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/ExtRecords.h"
#include "scheme/frame/BackgroundForm.h"
#include "platform/text/Guid.h"

namespace ExtServices {

// Result codes of the exports.
constexpr int32_t kOk = 0;
constexpr int32_t kBadParams = -1;
constexpr int32_t kReinitialised = -2;
constexpr int32_t kNotInitialised = -3;
constexpr int32_t kWrongMode = -4;
constexpr int32_t kCancelled = -5;

constexpr int32_t kServiceCount = 2;
constexpr int32_t kSchemeService = 0;
constexpr int32_t kScreenCopyService = 1;

// The longest parameter text that a setup dialog may hand back: the caller's buffer is
// not sized in the call, and parameter texts travel in fields of 4097 bytes.
constexpr size_t kMaxParamsLength = 4096;

extern const char* const kLibraryGuid;
extern const char* const kLibraryDescription;
extern const char* const kLibraryShortName;
extern const char* const kUnsupportedService;

// The text of a result code; codes outside the table have a text of their own.
std::string ResultText(int32_t code);

// The service table; name and description of an index outside it are kUnsupportedService.
Guid::TGuid ServiceGuid(int32_t index);
std::string ServiceName(int32_t index);
std::string ServiceDescription(int32_t index);
// The index of a service GUID; -1 when it names no service.
int32_t ServiceIndex(const Guid::TGuid& guid);

// ---- library state ---------------------------------------------------------------------

bool Initialised();
bool RunMode();
// The stored copy of the init record (zero-filled while not initialised).
const ExtRecords::TExtInitInfo& InitInfo();
// The host window of the init record: the target of the scheme window's commands.
uint32_t HostWindow();
// The background form; nullptr while not initialised or without a Qt application.
BackgroundForm::TBackgroundForm* BackgroundForm();

// ---- the exports' behaviour -------------------------------------------------------------

int32_t GetErrorDescription(int32_t code, char* buffer, int32_t size);
int32_t AboutLibrary(uint32_t owner);
int32_t SetupLibrary();
// params: code page 1251, zero-terminated, or nullptr for an empty text.
int32_t RunService(uint32_t owner, const Guid::TGuid& guid, const char* params);
// params: the caller's zero-terminated buffer, in and out (code page 1251).
int32_t ServiceSetting(uint32_t owner, const Guid::TGuid& guid, char* params);
int32_t GetServiceInfo(int32_t index, ExtRecords::TExtServiceInfo* info);
int32_t GetLibraryInfo(ExtRecords::TExtLibraryInfo* info);
int32_t FreeLibrary();
int32_t InitLibrary(const ExtRecords::TExtInitInfo& info);

}  // namespace ExtServices
