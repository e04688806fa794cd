#pragma once
// The driver module: its state from the driver object to the module thread, and the work
// of each DLM export (initialisation, start, stop, release, writes, dialogs, removal of
// the driver's files). DlmExports.cpp holds the one instance the host drives; tests make
// their own.
//
// Result codes: 0 done, -1 no driver object, -4 already initialised, -5 not initialised,
// -6 bad arguments or a tag that is not bound, -7 not supported, -24 a write the command
// buffer stayed busy for (WriteWaitMs; nothing of it is queued), -32 a write while the
// device server that was running is gone (nobody would carry it out).
//
// Beside its own log, the module journals what the operator must see: the loss of its
// device server, its restart and its return, a block it could not create, and a write
// the busy command buffer could not take.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/HostRecords.h"
#include "drivers/engine/DrvErrors.h"
#include "drivers/engine/Intercom.h"
#include "drivers/master/DrvBuffers.h"
#include "drivers/master/DrvThread.h"
#include "drivers/master/DrvVariables.h"
#include "drivers/master/VeltDriver.h"
#include "platform/ipc/ProcessId.h"
#include "platform/win/Window.h"

namespace VeltmarkDrv {

constexpr int32_t ResultOk = 0;
constexpr int32_t NoDriver = -1;
constexpr int32_t AlreadyInitialised = -4;
constexpr int32_t NotInitialised = -5;
constexpr int32_t BadArguments = -6;
constexpr int32_t NotSupported = -7;
constexpr int32_t WriteNotTaken = -24;
constexpr int32_t ServerGone = -32;
// The text DLMGetErrorStr gives for ServerGone.
constexpr const char* ServerGoneText = "Сервер доступа к устройству не работает: запись не может быть выполнена.";
// DLMWriteDataDrv waits this long for the command buffer, then journals WriteNotTakenText
// and answers WriteNotTaken.
constexpr uint32_t WriteWaitMs = DrvBuffers::BusyWaitMs;
constexpr const char* WriteNotTakenText = "Буфер команд драйвера занят: запись не выполнена.";
// DLMStopDeviceDrv waits this long for the module thread, serving messages meanwhile.
constexpr uint32_t StopWaitMs = 10000;

// The text DLMGetErrorStr gives for a code the module's exports answer (UTF-8): the error
// class's text for it, or the module's own; empty for any other code.
std::string ResultText(int32_t code);

class TDriverModule {
public:
    // The driver object exists from here until Done.
    TDriverModule();
    ~TDriverModule();
    TDriverModule(const TDriverModule&) = delete;
    TDriverModule& operator=(const TDriverModule&) = delete;

    int32_t GetDeviceInfo(HostRecords::TDlmDeviceInfo* info);
    int32_t Init(const HostRecords::TDlmInitInfo& info);
    int32_t Done();
    int32_t Run();
    int32_t Stop();
    int32_t WriteData(const HostRecords::TTagValueBlock* block, int32_t count);
    bool Setup(Win::HWND owner);
    int32_t ShowState(Win::HWND owner);
    void About(Win::HWND owner);
    void ShowLog(Win::HWND owner);
    bool Install(Win::HWND owner, const char* source, const char* target);
    bool Remove(Win::HWND owner, const char* folder);

    bool IsInitialized() const;

    // The module's folder with a trailing '/', and the paths built on it.
    std::string Folder() const;
    std::string ServerPath() const;

    // Module state; the module thread reads it through these.
    std::unique_ptr<VeltDriver::TVeltmarkDriver> Driver;
    HostRecords::TDlmInitInfo InitInfo{};
    std::unique_ptr<DrvShared::TDriverErrorClass> Errors;
    std::unique_ptr<DrvVariables::TDRVVariableList> Tags;
    std::unique_ptr<DrvBuffers::TCommandsBuffer> Commands;
    std::unique_ptr<DrvBuffers::TReceivedBuffer> Values;
    std::unique_ptr<DrvBuffers::TDynamicTagList> Dynamic;
    std::unique_ptr<Intercom::TIntercomInterface> Block;
    std::unique_ptr<DrvThread::TDriverThread> Thread;
    std::string ConfigPath;
    std::string Prefixes;
    int32_t ServerSlot = 0;
    std::atomic<bool> StopFlag{false};
    std::atomic<int32_t> RunningThreads{0};

    // Start attempts of the device server, by the monotonic clock.
    bool Attempted = false;
    uint64_t LastAttemptTick = 0;
    int32_t AttemptCounter = 0;
    // The server as the module thread last saw it; lost: it was running and is gone,
    // until it runs again.
    bool ServerUp = false;
    std::atomic<bool> ServerLost{false};
    // The server that the module thread started last, held by its process descriptor:
    // the only process the module ever signals.
    ProcessId::TProcessWatch ServerChild;
    // A registered server that hangs and was not ended (it was not ServerChild): lost
    // until its heartbeat moves again, with the link states it had set before.
    bool ServerHung = false;
    std::vector<std::pair<std::string, float>> LinkStatesBeforeHang;
    // The server's heartbeat as last seen, and when it last moved.
    int32_t SeenHeartbeat = -1;
    uint64_t HeartbeatTick = 0;
    bool HeartbeatMoved = false;
    // Commands of the batch in the section that the server reported failed (-8).
    int32_t FailedCommands = 0;

    // An item in the host's journal (source: the driver's name) and a line in the log.
    void Journal(int32_t code, const std::string& text);
    // Every device's link-state tag to value (1 lost, 0 linked), where it has one.
    void SetLinkStates(float value);

private:
    void Release();
    void Report(int32_t code, const std::string& text);
};

// The prefix list as the device record carries it: at most 1024 characters, cut after the
// last whole prefix that fits.
std::string CutPrefixList(const std::string& prefixes, size_t limit = 1024);

}  // namespace VeltmarkDrv
