#pragma once
// The skeleton of a send/receive master driver: the driver object that names the driver
// and makes its parts, the device list read from the configuration file, the device with
// its settings as a list of named text properties, the error reporter, the tag address
// parser and the list of values decoded in one poll. A concrete driver derives from these
// classes and overrides their virtual operations.
// The device server also uses the server's error reporter, which stores into the memory
// block, and the tag value index; the driver module leaves them unused.
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/HostRecords.h"
#include "drivers/engine/Intercom.h"
#include "foundation/TArray.h"
#include "kit/wire/CommandRule.h"
#include "platform/text/StringList.h"
#include "platform/win/Window.h"

namespace DrvShared {

using Intercom::TCommandEntry;
using StringList::TStringList;

class TDevice;
class TDeviceList;
class TDriver;

// ---------------------------------------------------------------------------------------
// Property list

enum TPropertyKind : uint8_t {
    pkText = 0,
    pkInteger = 1,
    pkBoolean = 2,
    pkChoice = 4,
    pkTagName = 5,
};

struct TDevicePropertyItem {
    std::string Name;
    std::string Value;
    uint8_t Kind = pkText;
};

struct TPropertyKey {
    const char* Name;
    uint8_t Kind;
};

// Ordered list of named text properties; owns its items. Keys are found by exact,
// case-sensitive comparison of the trimmed key with the item's name.
class TDevicePropertyList : public TArray::TBaseArray {
public:
    TDevicePropertyList() = default;
    ~TDevicePropertyList() override;
    void FreeItem(void* item) override;

    TDevicePropertyItem* Item(int32_t index) const { return static_cast<TDevicePropertyItem*>(GetItem(index)); }

    // The keys this list is made of, in list order, with their kinds.
    virtual std::vector<TPropertyKey> KeyTable() const;
    // Clears, then adds every key of KeyTable with its default value.
    void SetDefaults();
    // Exact key; unknown keys give an empty text.
    virtual std::string GetDefaultValue(const std::string& key) const;
    void Assign(const TDevicePropertyList& source);
    TDevicePropertyItem* Find(const std::string& key) const;
    std::string ReadString(const std::string& key, const std::string& def) const;
    int32_t ReadInteger(const std::string& key, int32_t def) const;
    bool ReadBool(const std::string& key, bool def) const;
    bool DeleteProperty(const std::string& key);
    // Empty trimmed key: false. Sets value and kind of the item, or appends one.
    bool SetProperty(const std::string& key, const std::string& value, uint8_t kind);

    // False for an absent key (choices cleared, 0..max int, kind 1); else the kind and the
    // range or the choices of the key.
    virtual bool GetEditInfo(const std::string& key, TStringList& choices, int32_t& minimum, int32_t& maximum,
                             uint8_t& kind) const;
    // The stored text for choice number index (empty when out of range).
    virtual std::string TextToValue(const std::string& key, const TStringList& choices, int32_t index) const;
    // The shown text of a stored value.
    virtual std::string ValueToText(const std::string& key, const std::string& stored) const;
    // Looked up by the upper-cased trimmed key; "???" and false for a key without one.
    virtual bool GetCaption(const std::string& key, std::string& text) const;
    virtual bool GetHint(const std::string& key, std::string& text) const;
};

// ---------------------------------------------------------------------------------------
// Values decoded in one poll

struct TReceivedValue {
    std::string Prefix;
    int32_t DeviceAddress = -1;
    int32_t TagAddress = -1;
    std::string StrAddress;
    float Value = 0;
    // A value the host wrote (a command's value, or the value before a failed write):
    // already in the host's units, so it bypasses the divider and the inversion.
    bool HostUnits = false;
};

class TReceiveVariables : public TArray::TBaseArray {
public:
    TReceiveVariables() = default;
    ~TReceiveVariables() override;
    void FreeItem(void* item) override;

    TReceivedValue* Item(int32_t index) const { return static_cast<TReceivedValue*>(GetItem(index)); }
    bool AddValue(const std::string& prefix, int32_t deviceAddress, float value, const std::string& strAddress,
                  int32_t tagAddress, bool hostUnits = false);
    // Drops entries from the front until at most n remain; true when none had to go.
    bool TrimTo(int32_t n);
};

// ---------------------------------------------------------------------------------------
// Error reporter

// The record a log window receives with message 3246, parameter 2222.
#pragma pack(push, 1)
struct TLogRecord {
    int32_t Size;  // 1048
    uint8_t Unused[4];
    double Time;
    int32_t Code;
    char Text[1028];  // at most 1024 characters, zero-terminated, zero-filled
};
#pragma pack(pop)
static_assert(sizeof(TLogRecord) == 1048);
static_assert(offsetof(TLogRecord, Time) == 8);
static_assert(offsetof(TLogRecord, Code) == 16);
static_assert(offsetof(TLogRecord, Text) == 20);

constexpr Win::UINT LogWindowMessage = 3246;
constexpr Win::WPARAM LogWindowParam = 2222;
constexpr Win::UINT ServerLogMessage = 1246;
constexpr int32_t ErrorLinesMax = 101;

class TDriverErrorClass {
public:
    TDriverErrorClass() = default;
    virtual ~TDriverErrorClass() = default;

    // Keeps the newest 101 lines "code: text".
    virtual void AddLine(int32_t code, const std::string& text);
    // Reports code (text from CodeText or the exception's message) when enabled and the
    // code is not 0 or an exception is given.
    virtual void Report(int32_t code, int32_t argument, const std::exception* error);
    virtual void ReportText(int32_t code, const std::string& text);
    virtual std::string CodeText(int32_t code, int32_t argument) const;

    std::vector<std::string> Lines() const;
    std::atomic<bool> Enabled{true};
    std::atomic<Win::HWND> LogWindow{0};

protected:
    void Log(int32_t code, const std::string& text);

private:
    mutable std::mutex FLock;
    std::vector<std::string> FLines;
};

// The device server's reporter: every report (code 0 included) goes into the memory
// block's error section and to the server window's log, nothing to the line list.
class TServerErrorClass : public TDriverErrorClass {
public:
    void Report(int32_t code, int32_t argument, const std::exception* error) override;
    void ReportText(int32_t code, const std::string& text) override;

    std::atomic<Win::HWND> ServerWindow{0};

private:
    void Store(int32_t code, const std::string& text);
};

// ---------------------------------------------------------------------------------------
// Stop requests

// The longest single step of a wait that a stop request must be able to cut short.
constexpr uint32_t StopPollMs = 20;

// Sleeps ms in steps of at most StopPollMs; false when stop (may be null: never) was
// set before the time was up.
bool SleepUnlessStopped(const std::atomic<bool>* stop, uint32_t ms);

// ---------------------------------------------------------------------------------------
// Connection to a device: the operations the poll and command cycles use.

class TKovaltrimaConnection {
public:
    explicit TKovaltrimaConnection(const TDevicePropertyList& properties) {}
    virtual ~TKovaltrimaConnection() = default;

    // The owning thread's stop request. Once it is set, every wait of the connection ends
    // within StopPollMs and answers as its time-out would. Null (the default): never.
    void SetStopRequest(const std::atomic<bool>* stop) { FStopRequest = stop; }
    const std::atomic<bool>* StopRequest() const { return FStopRequest; }
    bool StopRequested() const { return FStopRequest && FStopRequest->load(); }

    virtual void LogConnecting(TStringList* log) {}
    // True when the connection does not fit a device with these properties.
    virtual bool SettingsChanged(const TDevicePropertyList& properties) = 0;
    virtual bool CloseAfterCycle() { return true; }
    virtual bool CheckLink(TStringList* log) = 0;
    virtual bool Connect(TStringList* log) = 0;
    virtual bool Disconnect(TStringList* log) = 0;
    // Length of what arrived within timeoutMs (0: nothing).
    virtual int32_t Read(int32_t timeoutMs, std::string& data) = 0;
    // Bytes written, or a negative code.
    virtual int32_t Write(const std::string& data) = 0;
    virtual bool Connected() = 0;

private:
    const std::atomic<bool>* FStopRequest = nullptr;
};

// ---------------------------------------------------------------------------------------
// Device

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
    virtual bool CheckCommand(const TCommandEntry& command, TStringList* log) { return true; }
    virtual void AfterPoll(TReceiveVariables& values) {}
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

// ---------------------------------------------------------------------------------------
// Utilities

// "PREFIX: DEVICE=d; ADDRESS=a", "PREFIX: ROUTING=text" or "PREFIX: text": the form the
// host reads too, to find the command of a tag (kit/wire/CommandRule).
using CommandRule::ParseTagAddress;
using CommandRule::TTagAddress;

// Every byte as "(" + two upper-case hexadecimal digits + ")".
std::string DataToHex(const std::string& data);

// Process-wide parts the devices and threads report and write through.
void SetErrorReporter(TDriverErrorClass* reporter);
TDriverErrorClass* ErrorReporter();
void SetServerBlock(Intercom::TIntercomInterface* block);
Intercom::TIntercomInterface* ServerBlock();

// ---------------------------------------------------------------------------------------
// Tag value index: decoded device values to tag records of the memory block.

struct TIndexEntry {
    int32_t TagId = 0;
    std::string Prefix;
    int32_t DeviceAddress = -1;
    int32_t TagAddress = -1;
    std::string StrAddress;
    int32_t RecordNumber = 0;
    bool Signed = false;
    bool Inverted = false;
    std::string Key;
};

class TVariableIndex : public TArray::TSortedArray {
public:
    TVariableIndex() = default;
    ~TVariableIndex() override;
    void FreeItem(void* item) override;
    int32_t Compare(const void* key1, const void* key2) const override;
    const void* KeyOf(void* item) const override;

    TIndexEntry* Entry(int32_t index) const { return static_cast<TIndexEntry*>(GetItem(index)); }
    static std::string MakeKey(const std::string& prefix, int32_t deviceAddress, int32_t tagAddress,
                               const std::string& strAddress);

    // One entry per tag record of the block whose address text parses.
    bool Build(Intercom::TIntercomInterface& block);
    // Writes a decoded value into its tag record (divided, inverted as the tag asks);
    // values of addresses without a tag are accepted and ignored.
    bool SetValue(const std::string& prefix, int32_t deviceAddress, float value, const std::string& strAddress,
                  int32_t tagAddress, bool hostUnits = false);

private:
    Intercom::TIntercomInterface* FBlock = nullptr;
};

void SetVariableIndex(TVariableIndex* index);
TVariableIndex* VariableIndex();

// Writes the values into the block in arrival order and empties the list. Reports -20
// when the index or the block is missing, -21 for a value whose write failed.
void FlushValues(TReceiveVariables& values);

}  // namespace DrvShared
