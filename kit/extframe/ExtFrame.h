#pragma once
// The extension-library frame that Skarnel, Morlavin, Quenfold and Palvesto share: the
// behaviour of the eleven EXT* exports, their result codes and texts, the library state
// (initialised, the stored init record, the background form) and the service table. Each
// library supplies its identity and services as data (TLibraryDescription) and puts its
// services' run and settings functions in place; KOV_EXT_LIBRARY_EXPORTS then defines the
// exports over it.
//
// Threading: the host calls every export from its GUI thread; a service runs modally
// inside the call. Errors are the result codes below; an exception never leaves an export.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ExtRecords.h"
#include "kit/base/ExportGuard.h"
#include "kit/extframe/BackgroundForm.h"
#include "platform/text/Guid.h"

namespace ExtFrame {

// Result codes of the exports.
constexpr int32_t kOk = 0;
constexpr int32_t kBadParams = -1;
constexpr int32_t kReinitialised = -2;
constexpr int32_t kNotInitialised = -3;
constexpr int32_t kWrongMode = -4;
constexpr int32_t kCancelled = -5;

// The longest parameter text that a setup dialog may hand back: the caller's buffer is
// not sized in the call, and parameter texts travel in fields of 4097 bytes.
constexpr size_t kMaxParamsLength = 4096;

extern const char* const kUnsupportedService;

// The text of a result code; codes outside the table have a text of their own.
std::string ResultText(int32_t code);

// owner: the host's window handle; params: the service's parameter text (UTF-8).
// Run answers 0 or a result code of the library.
using TRunFunction = std::function<int32_t(uint32_t owner, const std::string& params)>;
// Shows the service's setup dialog: 0 with params replaced by the new text on OK, -5
// (params untouched) on Cancel.
using TSettingFunction = std::function<int32_t(uint32_t owner, std::string& params)>;

struct TServiceDescription {
    const char* Guid;
    const char* Name;
    const char* Description;
};

// Where a library's result codes differ from the frame's: Quenfold swaps the codes of a
// library that is not initialised and one that is, and has its own texts.
struct TResultCodes {
    int32_t NotInitialised = kNotInitialised;
    int32_t Reinitialised = kReinitialised;
    // What RunService answers when the service throws.
    int32_t RunFailed = kCancelled;
    // The text of a code; empty: ResultText.
    std::function<std::string(int32_t)> Text;
};

struct TLibraryDescription {
    const char* Guid;
    const char* Description;
    const char* ShortName;
    // The third text of the library record; nullptr: the maker's line.
    const char* Notice = nullptr;
    TResultCodes Codes;
    std::vector<TServiceDescription> Services;
    // Shows the library's about box (owner: the host's window handle).
    std::function<void(uint32_t owner)> ShowAbout;
    // The library's own work at init (after the record is stored) and at release.
    std::function<void(const ExtRecords::TExtInitInfo&)> OnInit;
    std::function<void()> OnFree;
};

class TExtLibrary {
public:
    explicit TExtLibrary(TLibraryDescription description);

    const TLibraryDescription& Description() const { return FDescription; }
    int32_t ServiceCount() const { return static_cast<int32_t>(FDescription.Services.size()); }

    // The service table; name and description of an index outside it are
    // kUnsupportedService, its GUID the all-zero one.
    Guid::TGuid ServiceGuid(int32_t index) const;
    std::string ServiceName(int32_t index) const;
    std::string ServiceDescription(int32_t index) const;
    // The index of a service GUID; -1 when it names no service.
    int32_t ServiceIndex(const Guid::TGuid& guid) const;

    // Where service index is carried out; an empty function answers the cancel code.
    void SetRunner(int32_t index, TRunFunction run, TSettingFunction setting = {});
    // Back to the cancel answers (tests).
    void ResetRunners();

    bool Initialised() const { return FInitialised; }
    bool RunMode() const { return FInitialised && FInit.RunMode != 0; }
    // The stored copy of the init record (zero-filled while not initialised).
    const ExtRecords::TExtInitInfo& InitInfo() const { return FInit; }
    uint32_t HostWindow() const { return FInit.HostWindow; }
    // The background form; nullptr while not initialised or without a Qt application.
    BackgroundForm::TBackgroundForm* Form() const { return FForm.get(); }

    // ---- the exports' behaviour ---------------------------------------------------------
    int32_t GetErrorDescription(int32_t code, char* buffer, int32_t size) const;
    int32_t AboutLibrary(uint32_t owner) const;
    int32_t SetupLibrary() const;
    // params: code page 1251, zero-terminated, or nullptr for an empty text.
    int32_t RunService(uint32_t owner, const Guid::TGuid& guid, const char* params);
    // params: the caller's zero-terminated buffer, in and out (code page 1251).
    int32_t ServiceSetting(uint32_t owner, const Guid::TGuid& guid, char* params);
    int32_t GetServiceInfo(int32_t index, ExtRecords::TExtServiceInfo* info) const;
    int32_t GetLibraryInfo(ExtRecords::TExtLibraryInfo* info) const;
    int32_t FreeLibrary();
    int32_t InitLibrary(const ExtRecords::TExtInitInfo& info);

private:
    struct TRunner {
        TRunFunction Run;
        TSettingFunction Setting;
    };

    TLibraryDescription FDescription;
    std::vector<TRunner> FRunners;
    bool FInitialised = false;
    ExtRecords::TExtInitInfo FInit{};
    std::unique_ptr<BackgroundForm::TBackgroundForm> FForm;
};

}  // namespace ExtFrame

// The eleven exports of an extension library over the TExtLibrary that library() gives.
// The host's first call (EXTGetLibraryInfo or EXTInitLibrary) may come before anything
// else of the library ran, so library() builds it on first use.
#define KOV_EXT_LIBRARY_EXPORTS(library)                                                                          \
    extern "C" {                                                                                                  \
    KOV_EXPORT int32_t EXTGetErrorDescription(int32_t code, char* buffer, int32_t size)                           \
    {                                                                                                             \
        return ExportGuard::Guarded(ExtFrame::kBadParams,                                                         \
                                    [&] { return library().GetErrorDescription(code, buffer, size); });           \
    }                                                                                                             \
    KOV_EXPORT int32_t EXTUnInstallLibrary(void*, void*)                                                          \
    {                                                                                                             \
        return ExtFrame::kOk;                                                                                     \
    }                                                                                                             \
    KOV_EXPORT int32_t EXTInstallLibrary(void*, void*, void*)                                                     \
    {                                                                                                             \
        return ExtFrame::kOk;                                                                                     \
    }                                                                                                             \
    KOV_EXPORT int32_t EXTAboutLibrary(uint32_t owner)                                                            \
    {                                                                                                             \
        return ExportGuard::Guarded(ExtFrame::kOk, [&] { return library().AboutLibrary(owner); });                \
    }                                                                                                             \
    KOV_EXPORT int32_t EXTSetupLibrary(void*)                                                                     \
    {                                                                                                             \
        return ExportGuard::Guarded(ExtFrame::kCancelled, [&] { return library().SetupLibrary(); });              \
    }                                                                                                             \
    KOV_EXPORT int32_t EXTRunService(uint32_t owner, Guid::TGuid service, const char* params)                     \
    {                                                                                                             \
        return ExportGuard::Guarded(ExtFrame::kCancelled,                                                         \
                                    [&] { return library().RunService(owner, service, params); });                \
    }                                                                                                             \
    KOV_EXPORT int32_t EXTServiceSetting(uint32_t owner, Guid::TGuid service, char* params)                       \
    {                                                                                                             \
        return ExportGuard::Guarded(ExtFrame::kCancelled,                                                         \
                                    [&] { return library().ServiceSetting(owner, service, params); });            \
    }                                                                                                             \
    KOV_EXPORT int32_t EXTGetServiceInfo(int32_t index, ExtRecords::TExtServiceInfo* info)                        \
    {                                                                                                             \
        return ExportGuard::Guarded(ExtFrame::kBadParams, [&] { return library().GetServiceInfo(index, info); }); \
    }                                                                                                             \
    KOV_EXPORT int32_t EXTGetLibraryInfo(ExtRecords::TExtLibraryInfo* info)                                       \
    {                                                                                                             \
        return ExportGuard::Guarded(ExtFrame::kBadParams, [&] { return library().GetLibraryInfo(info); });        \
    }                                                                                                             \
    KOV_EXPORT int32_t EXTFreeLibrary()                                                                           \
    {                                                                                                             \
        return ExportGuard::Guarded(ExtFrame::kNotInitialised, [&] { return library().FreeLibrary(); });          \
    }                                                                                                             \
    KOV_EXPORT int32_t EXTInitLibrary(ExtRecords::TExtInitInfo info)                                              \
    {                                                                                                             \
        return ExportGuard::Guarded(ExtFrame::kBadParams, [&] { return library().InitLibrary(info); });           \
    }                                                                                                             \
    }
