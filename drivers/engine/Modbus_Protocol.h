#pragma once
// The Modbus-TCP master driver on the driver framework: the driver object with its names
// and identity, the device that builds Modbus-TCP requests and write commands from the
// device description and checks and decodes the replies, its property list with the key
// RequestType, the device list whose devices talk over TCP, the alarm-code table and the
// built-in example description. The frames themselves are made and checked by the
// Modbus-TCP protocol, which serves every request type the description names; a device
// picks it through the protocol registry by its request type.
//
// Frames: MBAP head (transaction identifier, protocol identifier 0, length of what
// follows; all 16-bit big-endian), then the unit identifier and the PDU.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/engine/DrvConnectionBase.h"
#include "drivers/engine/DrvDevice.h"
#include "drivers/engine/DrvProperties.h"
#include "drivers/engine/DrvProtocol.h"
#include "drivers/engine/DrvValues.h"
#include "drivers/engine/DrvXmlTools.h"
#include "foundation/TArray.h"

namespace Modbus_Protocol {

using DrvShared::TCommandEntry;
using DrvShared::TKovaltrimaConnection;
using DrvShared::TReceiveVariables;
using StringList::TStringList;

// The MBAP head with this transaction identifier in front of unit identifier + PDU.
std::string MbapFrame(uint16_t transaction, std::string_view unitAndPdu);
// At least a whole head and a function code, the transaction identifier of the frame just
// sent, protocol 0 and a length field that counts exactly the bytes after it.
bool ReplyHeadValid(std::string_view reply, uint16_t transaction);

struct TAlarmEntry {
    int32_t Code = 0;
    bool Mark = false;
};

// Alarm codes seen in ALARMCODE replies, ascending by code.
class TAlarmTableList : public TArray::TSortedArray {
public:
    TAlarmTableList() = default;
    ~TAlarmTableList() override;
    void FreeItem(void* item) override;
    int32_t Compare(const void* key1, const void* key2) const override;
    const void* KeyOf(void* item) const override;
    TAlarmEntry* Item(int32_t index) const { return static_cast<TAlarmEntry*>(GetItem(index)); }

    void ClearMarks();
    // Adds the code when absent, then marks it.
    void Mark(int32_t code);
    // One value per code: 1 when marked, else 0, under the code as tag address.
    void AddValues(const std::string& prefix, int32_t deviceAddress, TReceiveVariables& values);
    void RemoveUnmarked();
};

// The driver's description; LoadDefault parses the built-in example.
class TEDDDeviceFile : public DrvXmlTools::TEDDV2File {
public:
    void LoadDefault() override;
};

// The lines of the built-in example description.
const std::vector<std::string>& DefaultDescriptionLines();

// The process-wide description: nullptr outside LoadSpecificData .. FreeSpecificData.
TEDDDeviceFile* Description();

class TModbus_Property : public DrvShared::TDevicePropertyList {
public:
    std::vector<DrvShared::TPropertyKey> KeyTable() const override;
    std::string GetDefaultValue(const std::string& key) const override;
    // RequestType: the device names of the description in their order.
    bool GetEditInfo(const std::string& key, TStringList& choices, int32_t& minimum, int32_t& maximum,
                     uint8_t& kind) const override;
    bool GetCaption(const std::string& key, std::string& text) const override;
    bool GetHint(const std::string& key, std::string& text) const override;
};

class TModbus_Device : public DrvShared::TDevice {
public:
    DrvShared::TDevicePropertyList* CreatePropertyList() override;
    void ApplyProperties() override;
    // The protocol the registry gives for the request type at the first use, or, for a
    // request type no protocol serves, the Modbus-TCP protocol, which sends nothing and says
    // "Список запросов к устройству не определен!" while the description names no entry of
    // that type.
    DrvProtocol::TProtocol& Protocol() override;

    // Identifier of the next frame; wraps from 65535 to 0.
    uint16_t TransactionCounter = 0;
    // Identifier of the frame sent last, which its reply must carry.
    uint16_t SentTransaction = 0;
    int32_t SleepAfterCommand = 0;
    // Name of the device entry in the description.
    std::string RequestType = "defailt";
    TAlarmTableList AlarmTable;

private:
    std::unique_ptr<DrvProtocol::TProtocol> FProtocol;
};

// The Modbus-TCP protocol of one device: requests and write commands from the device's
// description entry (named by its request type), checked and decoded replies. Its state
// (transaction counter, alarm table) is the device's.
class TModbusTcpProtocol : public DrvProtocol::TProtocol {
public:
    explicit TModbusTcpProtocol(TModbus_Device& device) : FDevice(device) {}

    void BuildRequest(int32_t index, std::string& frame, TStringList* log, bool& answerExpected) override;
    int32_t DecodeReply(int32_t index, TStringList* log, TReceiveVariables& values, const std::string& reply) override;
    // Refuses a command whose value (through an action's formula) its item type or the
    // registers its function writes cannot hold, naming tag and value in the log and to
    // the error reporter.
    bool CheckCommand(const TCommandEntry& command, TStringList* log) override;
    void BuildCommand(int32_t index, std::string& frame, TStringList* log, bool& answerExpected, int32_t argument,
                      const TCommandEntry& command) override;
    int32_t DecodeCommandReply(int32_t index, TStringList* log, int32_t argument, const std::string& reply,
                               const TCommandEntry& command, const std::atomic<bool>* stop) override;

protected:
    DrvXmlTools::TDeviceEntry* Entry() const;
    TModbus_Device& FDevice;

private:
    int32_t DecodeAlarmBlock(std::string_view data, TStringList* log, TReceiveVariables& values,
                             DrvXmlTools::TDeviceRequest& request);
    std::string Frame(std::string_view unitAndPdu);
};

using TModbusProtocols = DrvProtocol::TProtocolRegistry<TModbus_Device>;

// The name the Modbus-TCP protocol is registered under.
constexpr const char* ModbusTcpProtocolName = "MODBUS-TCP";

// Registers the unit's protocols: Modbus-TCP, serving the request types that the
// description names.
void RegisterProtocols(TModbusProtocols& registry);

// The registry the Modbus devices pick their protocol from; RegisterProtocols has filled
// it on first use.
TModbusProtocols& Protocols();

class TMyDeviceList : public DrvShared::TDeviceList {
public:
    TKovaltrimaConnection* CreateConnection(const DrvShared::TDevicePropertyList& properties) override;
};

class TModbustcp_Driver : public DrvShared::TDriver {
public:
    TModbustcp_Driver();
    ~TModbustcp_Driver() override;

    std::string BaseName() const override;
    std::string ShortName() const override;
    std::string SetupCaption() const override;
    std::string AboutText() const override;
    std::string DisplayName() const override;
    std::string DeviceInfoDescription() const override;
    std::string DeviceInfoGuid() const override;
    bool SupportsRemoteAccess() const override { return false; }
    bool SingleDevice() const override { return false; }
    DrvShared::TDevice* CreateDevice() override;
    DrvShared::TDeviceList* CreateDeviceList() override;
    // The built-in example, replaced by the file named like the configuration with the
    // extension ".edd" when that file exists; false when that file does not load.
    bool LoadSpecificData(bool configurationOnly, const std::string& configPath) override;
    bool FreeSpecificData() override;
};

// The process-wide driver object.
TModbustcp_Driver& Driver();

}  // namespace Modbus_Protocol
