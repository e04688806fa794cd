#pragma once
// The modules of the project: each is loaded from its library file, checked for the
// exports its kind needs, given an id (1..n in the project's order) and driven through
// those exports in the order the modules expect:
//   agent      OUTGetAgentInfo, OUTInitAgent, OUTRunAgent ... OUTStopAgent, OUTDoneAgent
//   driver     DLMGetDeviceInfo, DLMInitDeviceDrv, DLMRunDeviceDrv ... DLMStopDeviceDrv,
//              DLMDoneDeviceDrv
//   extension  EXTGetLibraryInfo, EXTInitLibrary (run mode) ... EXTFreeLibrary
// Modules are stopped in the reverse order of their start.
//
// Besides, each module offers the dialogs its exports have (see TDialog): set-up, state,
// log and about; an extension library also the design-mode settings of each service.
// The host remembers each module's last failure code with the module's own text for it.
// Everything runs in the GUI thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/ExtRecords.h"
#include "core/HostRecords.h"
#include "core/Project.h"
#include "platform/text/Guid.h"

namespace ModuleHost {

using HostRecords::TDlmInitInfo;
using HostRecords::TTagValueBlock;

// Exports after the required ones may be missing; the host offers what is there.
struct TAgentExports {
    int32_t (*GetAgentInfo)(HostRecords::TAgentInfo*);
    int32_t (*InitAgent)(TDlmInitInfo);
    int32_t (*RunAgent)();
    int32_t (*StopAgent)();
    int32_t (*DoneAgent)();
    int32_t (*Setup)(uint32_t);
    int32_t (*ShowState)(uint32_t);
    int32_t (*About)(uint32_t);
    int32_t (*ErrorDescription)(int32_t, char*, int32_t);
};

struct TDriverExports {
    int32_t (*GetDeviceInfo)(HostRecords::TDlmDeviceInfo*);
    int32_t (*InitDeviceDrv)(TDlmInitInfo);
    int32_t (*RunDeviceDrv)();
    int32_t (*StopDeviceDrv)();
    int32_t (*DoneDeviceDrv)();
    int32_t (*WriteDataDrv)(TTagValueBlock*, int32_t);
    int32_t (*Setup)(uint32_t);  // a Boolean: not 0 when the operator confirmed
    int32_t (*ShowState)(uint32_t);
    void (*About)(uint32_t);
    void (*ShowLog)(uint32_t);
    int32_t (*ErrorText)(int32_t, char*, int32_t);
};

struct TExtensionExports {
    int32_t (*GetLibraryInfo)(ExtRecords::TExtLibraryInfo*);
    int32_t (*GetServiceInfo)(int32_t, ExtRecords::TExtServiceInfo*);
    int32_t (*InitLibrary)(ExtRecords::TExtInitInfo);
    int32_t (*FreeLibrary)();
    int32_t (*RunService)(uint32_t, Guid::TGuid, const char*);  // may be missing
    int32_t (*ServiceSetting)(uint32_t, Guid::TGuid, char*);
    int32_t (*Setup)(uint32_t);
    int32_t (*About)(uint32_t);
    int32_t (*ErrorDescription)(int32_t, char*, int32_t);
};

// What an extension library's export answers when the operator cancelled its dialog
// (EXTSetupLibrary: the library has no settings of its own).
inline constexpr int32_t kExtCancelled = -5;

// The journal source of the host's own items, and adding one (UTF-8 text, cut to the
// journal record's 100 bytes).
inline constexpr const char* kHostJournalSource = "KOVHOST";
void JournalHostItem(int32_t code, const std::string& text);

// The module dialogs the host can open.
enum class TDialog { Setup, State, Log, About };

struct TModuleInstance {
    Project::TModule Module;
    int32_t Id = 0;
    std::string LibraryPath;
    std::string Description;                // from the module's own info record (UTF-8)
    std::string State;                      // "loaded", "running", "running with errors", "failed: ...", "stopped"
    std::string LastError;                  // the last failure: export, code and the module's text for it
    std::string Prefixes;                   // a driver's routing prefixes after its init ("P1:P2:")
    Guid::TGuid DeviceGuid{};               // a driver's identifier from its device record
    std::vector<std::string> Services;      // an extension library's service names (UTF-8)
    std::vector<Guid::TGuid> ServiceGuids;  // in the same order
    void* Handle = nullptr;
    TAgentExports Agent{};
    TDriverExports Driver{};
    TExtensionExports Extension{};
    bool Initialised = false;
    bool Running = false;
};

class TModuleHost {
public:
    TModuleHost() = default;
    ~TModuleHost();
    TModuleHost(const TModuleHost&) = delete;
    TModuleHost& operator=(const TModuleHost&) = delete;

    // Loads every module library of the project from modulesDir and checks its
    // exports. All or nothing: on the first fault nothing stays loaded and error names
    // the instance, the file and what is missing.
    bool Load(const Project::TProjectData& project, const std::string& modulesDir, std::string* error);

    // Initialises and runs each module in order. A module whose init fails is reported
    // through report and left out; the others run. A module that answers success but
    // journals a failure (a negative code) from inside its init or run call, as an agent
    // that cannot listen does, runs "with errors", that item being its last error.
    void Start(uint32_t hostWindow, int32_t valueMessage, void (*report)(const std::string&));

    // Every journal item as it arrives, from any thread: the items a module adds from
    // inside its start calls (in the thread that makes them) are noted against it.
    void NoteJournalItem(const std::string& source, int32_t code, const std::string& text);

    // Stops and releases the started modules in reverse order, then unloads them.
    void Stop();

    // DLMWriteDataDrv with one entry on the driver instance: the new value and the tag's
    // value before the write, which the driver restores when the write fails. The result
    // code, or an error text when the instance is not a running driver.
    bool WriteToDriver(const std::string& instance, int32_t tagId, float value, float oldValue, int32_t* result,
                       std::string* error);

    // EXTRunService of service index on the extension instance with the parameter text
    // (UTF-8); the library's result code, or an error text when the instance is not a
    // running extension library, has no such service or does not run services.
    bool RunService(const std::string& instance, int32_t index, const std::string& params, uint32_t owner,
                    int32_t* result, std::string* error);

    // The dialogs a module's exports offer, in menu order.
    static std::vector<TDialog> Dialogs(const TModuleInstance& m);
    static const char* DialogName(TDialog dialog);
    // Opens one of those dialogs as a child of owner (modal: returns when it is closed).
    // False with an error (Russian: the window's call) when the module has no such dialog.
    // outcome tells the operator what came of it ("подтверждено", "отменено", a failure code and its text).
    bool ShowDialog(const std::string& instance, TDialog dialog, uint32_t owner, std::string* outcome,
                    std::string* error);

    // The design-mode settings of service index of an extension library: the library is
    // initialised in design mode for EXTServiceSetting and in run mode again afterwards.
    // params (UTF-8) is the text to edit and, when the operator confirmed (result 0), the
    // new text. False with an error (Russian: the window's call) when the call could not
    // be made.
    bool EditServiceSetting(const std::string& instance, int32_t index, uint32_t owner, std::string* params,
                            int32_t* result, std::string* error);

    // The module's own text for a result code ("" when it has none).
    static std::string ErrorText(const TModuleInstance& m, int32_t code);

    const std::vector<std::unique_ptr<TModuleInstance>>& Modules() const { return FModules; }
    const TModuleInstance* ById(int32_t id) const;
    TModuleInstance* ByName(const std::string& instance);
    // The running driver whose routing prefixes hold the prefix of this tag address, or
    // nullptr.
    const TModuleInstance* DriverOfAddress(const std::string& address) const;

private:
    void Unload();
    // Notes a failure code of an export as the module's last error.
    static void NoteResult(TModuleInstance& m, const char* exportName, int32_t code);
    int32_t InitExtension(TModuleInstance& m, bool runMode);
    // The module named instance; null with the reason in error when there is none.
    TModuleInstance* Named(const std::string& instance, std::string* error);
    // The extension library named instance when it runs; null with the reason in error.
    TModuleInstance* RunningExtension(const std::string& instance, std::string* error);

    std::vector<std::unique_ptr<TModuleInstance>> FModules;
    std::vector<TModuleInstance*> FStarted;
    uint32_t FHostWindow = 0;
    // The module whose init or run call is under way, and the thread that makes it.
    std::atomic<TModuleInstance*> FStarting{nullptr};
    std::thread::id FStartThread;
    const char* FStartExport = "";  // the export being called
    std::string FStartFailure;      // its last negative journal item: "EXPORT: код N (text)"
};

}  // namespace ModuleHost
