#pragma once
// The skeleton of a send/receive master driver: the driver object that names the driver
// and makes its parts, the device list read from the configuration file, and the device
// with its settings and its protocol. A concrete driver derives from these classes and
// overrides their virtual operations. Part of the driver framework (namespace DrvShared).
// A device list and its devices belong to one polling thread; the driver object is made
// once per process.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/HostRecords.h"
#include "drivers/engine/Intercom.h"
#include "foundation/TArray.h"
#include "platform/text/StringList.h"

namespace DrvProtocol {
class TProtocol;
}

namespace DrvShared {

using Intercom::TCommandEntry;
using StringList::TStringList;

class TDevice;
class TDeviceList;
class TDriver;
// Used here by reference only; their own headers declare them.
class TDevicePropertyList;
class TKovaltrimaConnection;
class TReceiveVariables;

// Frames are byte strings; an empty frame means no further frame follows.
class TDevice {
public:
    TDevice();
    virtual ~TDevice();
    TDevice(const TDevice&) = delete;
    TDevice& operator=(const TDevice&) = delete;

    // The property list, made by CreatePropertyList on first use.
    TDevicePropertyList& Properties();

    // Index and property list, then ApplyProperties.
    virtual void Assign(TDevice& source);
    virtual void ClearRequestLog();
    virtual void ClearCommandLog();
    // Appends caption + DataToHex(data) to the log when one is given.
    virtual void LogData(int32_t direction, int32_t kind, TStringList* log, const std::string& data,
                         const std::string& caption);
    virtual void SetLinkTagOk();
    virtual void SetLinkTagLost();
    // A new property list set to its defaults.
    virtual TDevicePropertyList* CreatePropertyList();
    // Appends the session line with indent leading blanks. False when a value holds a
    // double quote, which the line could not carry.
    virtual bool SaveXML(int32_t indent, TStringList& lines);
    virtual bool LoadXML(const std::string& text);
    virtual void ApplyProperties();
    virtual void BeforePoll(TReceiveVariables& values) {}
    virtual bool HandleCommandItself(const TCommandEntry& command, int32_t argument) { return false; }
    // False when the command cannot be carried out as it stands (a value its target cannot
    // hold); it is then refused before anything is sent, and the device has said why.
    virtual bool CheckCommand(const TCommandEntry& command, TStringList* log);
    virtual void AfterPoll(TReceiveVariables& values) {}
    // The protocol the cycles build and decode this device's frames with (a device without
    // one of its own: the silent protocol). The Build and Decode operations below answer
    // what it answers.
    virtual DrvProtocol::TProtocol& Protocol();
    // Connect and disconnect dialogues; mode 1 for a poll, 0 for a command.
    virtual bool ConnectProcedure(int32_t mode, TKovaltrimaConnection* connection, TStringList* log, int32_t argument);
    virtual bool DisconnectProcedure(int32_t mode, TKovaltrimaConnection* connection, TStringList* log,
                                     int32_t argument);
    virtual void BuildConnectMessage(TKovaltrimaConnection* connection, int32_t index, std::string& frame,
                                     TStringList* log, bool& answerExpected);
    virtual int32_t DecodeConnectAnswer(TKovaltrimaConnection* connection, int32_t index, TStringList* log,
                                        const std::string& reply);
    virtual void BuildBroadcast(TKovaltrimaConnection* connection, std::string& frame, TStringList* log);
    virtual void BuildRequest(TKovaltrimaConnection* connection, int32_t index, std::string& frame, TStringList* log,
                              bool& answerExpected);
    virtual int32_t DecodeReply(TKovaltrimaConnection* connection, int32_t index, TStringList* log,
                                TReceiveVariables& values, const std::string& reply);
    virtual void BuildDisconnectMessage(TKovaltrimaConnection* connection, int32_t index, std::string& frame,
                                        TStringList* log, bool& answerExpected);
    virtual int32_t DecodeDisconnectAnswer(TKovaltrimaConnection* connection, int32_t index, TStringList* log,
                                           const std::string& reply);
    virtual void BuildCommand(TKovaltrimaConnection* connection, int32_t index, std::string& frame, TStringList* log,
                              bool& answerExpected, int32_t argument, const TCommandEntry& command);
    virtual int32_t DecodeCommandReply(TKovaltrimaConnection* connection, int32_t index, TStringList* log,
                                       int32_t argument, const std::string& reply, const TCommandEntry& command);
    // One poll of all requests and one write command through the list's connection.
    virtual bool RequestCycle(TDeviceList& list, TReceiveVariables& values);
    virtual bool ExecuteCommand(TDeviceList& list, const TCommandEntry& command, uint8_t& state,
                                TReceiveVariables& values);
    virtual std::string DoExternalRequest(const std::string& request);

    // Link-state supervision, once per poll and once per command.
    void UpdateLinkState(bool success);

    std::string Name;
    std::string IPAddress;
    int32_t DeviceAddress = -1;
    int32_t IPPort = 0;
    std::string LogicalPort;
    int32_t BaudRate = 9600;
    uint8_t StopBits = 0;
    uint8_t ByteSize = 8;
    uint8_t Parity = 0;
    int32_t TimeOut = 1000;
    int32_t RetryCount = 3;
    bool Enabled = false;
    std::string RoutingPrefix;
    int32_t PollInterval = 1000;
    std::string LinkStateName;
    std::string CommandStateName;
    int32_t ReadDelay = 0;
    int32_t ReReadCount = 1;
    int32_t DeviceIndex = -1;
    bool LinkFlag = false;
    int32_t FailureCount = 0;
    bool LastCycleResult = false;
    uint64_t CycleStartTick = 0;
    uint64_t CycleDuration = 0;
    TStringList RequestLog;
    TStringList CommandLog;

private:
    std::unique_ptr<TDevicePropertyList> FProperties;
};

// ---------------------------------------------------------------------------------------
// Device list

struct TDeviceRecord {
    TDevice* Device = nullptr;  // owned
    uint64_t LastPollTick = 0;  // monotonic ms of the last poll start
    int32_t Interval = 0;       // ms between the last two polls
    int32_t Duration = 0;       // ms of the last poll (selected device only)
};

// The driver's options read from and written to the configuration file's root line.
struct TDriverOptions {
    bool ThreadOnPort = false;
    bool ErrorMngrDisabled = false;
    int32_t GeneralCommandInterval = 6000;
    bool AutoRunServer = true;
    int32_t CheckServerInterval = 60;
    bool RAPEnabled = false;
    uint16_t RAPPort = 6042;
};

class TDeviceList : public TArray::TBaseArray {
public:
    TDeviceList() = default;
    ~TDeviceList() override;
    void FreeItem(void* item) override;

    TDeviceRecord* Record(int32_t index) const { return static_cast<TDeviceRecord*>(GetItem(index)); }
    TDevice* Device(int32_t index) const;

    // Devices of the driver's kind: each source device re-created and copied.
    virtual void Assign(TDeviceList& source);
    virtual void AddDefault();
    virtual bool SaveToFile(const std::string& path);
    virtual bool LoadFromFile(const std::string& path);
    // The base list has no connection kind of its own.
    virtual TKovaltrimaConnection* CreateConnection(const TDevicePropertyList& properties) { return nullptr; }
    virtual void FreeConnection();
    virtual bool DisconnectConnection();

    // First device whose prefix (upper-cased, trimmed) and address match.
    TDevice* FindDevice(const std::string& prefix, int32_t deviceAddress) const;

    // The driver that makes this list's devices and holds the options; without one the
    // list makes base devices and keeps its own options.
    TDriver* Owner = nullptr;
    // The one connection of the list; nullptr until a device needs it.
    std::unique_ptr<TKovaltrimaConnection> Connection;
    // The stop request of the thread that owns the list, handed to every connection the
    // cycles make for it (null: never stopped).
    const std::atomic<bool>* StopRequest = nullptr;
    TDriverOptions& Options();

private:
    TDevice* NewDevice();
    void Append(TDevice* device);
    TDriverOptions FOwnOptions;
};

// ---------------------------------------------------------------------------------------
// Driver

class TDriver {
public:
    TDriver() = default;
    virtual ~TDriver();
    TDriver(const TDriver&) = delete;
    TDriver& operator=(const TDriver&) = delete;

    // The driver's device list, made by CreateDeviceList on first use.
    TDeviceList& Devices();
    // A new empty list of the driver's kind that belongs to this driver.
    std::unique_ptr<TDeviceList> MakeDeviceList();

    virtual bool SaveConfig(const std::string& path);
    virtual bool LoadConfig(const std::string& path);
    virtual void InitHook() {}
    virtual void BeforeSetupHook() {}
    virtual void SetupCancelledHook() {}
    // Zero-fills the record, then identifier, description, the host values -1, -1, -1,
    // -1, 100, 100 and the routing prefixes text.
    virtual void GetDeviceInfo(HostRecords::TDlmDeviceInfo& record);
    virtual std::string BaseName() const;
    virtual std::string ShortName() const;
    virtual std::string SetupCaption() const;
    virtual std::string AboutText() const;
    virtual std::string DisplayName() const;
    virtual bool SupportsRemoteAccess() const { return false; }
    virtual bool SingleDevice() const { return false; }
    virtual TDevice* CreateDevice();
    virtual TDeviceList* CreateDeviceList();
    virtual bool LoadSpecificData(bool configurationOnly, const std::string& configPath) { return true; }
    virtual bool FreeSpecificData() { return true; }

    // Identity written by GetDeviceInfo; the GUID in its braced text form.
    virtual std::string DeviceInfoDescription() const;
    virtual std::string DeviceInfoGuid() const;
    // Routing prefixes text of GetDeviceInfo (empty in the server).
    std::string RoutingPrefixes;

    std::string ConfigFileName() const { return BaseName() + ".cfg"; }
    std::string BlockName() const { return BaseName() + ".dat"; }

    TDriverOptions Options;

private:
    std::unique_ptr<TDeviceList> FDevices;
};

// Every byte as "(" + two upper-case hexadecimal digits + ")".
std::string DataToHex(const std::string& data);

}  // namespace DrvShared
