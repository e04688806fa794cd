/*
 * Base behaviour of a device, of the list that owns devices and of the driver that makes them.
 * LoadFromFile reads the configuration: it sets the driver options and hands each device element
 * to LoadXML, which puts the text values into the device's property list, and ApplyProperties
 * copies them into the typed fields. Saving starts from the property list again. Polls, commands
 * and connect dialogues are run by DrvCycles, while the frame operations go to the virtual
 * Protocol(). Lists and devices are made through the driver's virtual makers, so a derived driver
 * gets its own classes.
 */
#include "drivers/engine/DrvDevice.h"

#include "drivers/engine/DrvConnectionBase.h"
#include "drivers/engine/DrvProperties.h"
#include "drivers/engine/DrvProtocol.h"
#include "drivers/engine/DrvValues.h"

#include <cstring>
#include <filesystem>

#include "drivers/engine/DrvCycles.h"
#include "drivers/engine/DrvErrors.h"
#include "drivers/engine/DrvSettingsText.h"
#include "foundation/XMLData.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/Guid.h"
#include "platform/text/StrUtils.h"
#include "platform/time/Clock.h"

namespace DrvShared {

using namespace DrvSettingsText;

// ---------------------------------------------------------------------------------------
// Device

TDevice::TDevice() = default;

TDevice::~TDevice() = default;

// The list cannot be made in the constructor, where the virtual CreatePropertyList would not reach
// a derived override. Even a read may create it, so a source device has to be non-const.
TDevicePropertyList& TDevice::Properties()
{
    if (!FProperties)
        FProperties.reset(CreatePropertyList());
    return *FProperties;
}

TDevicePropertyList* TDevice::CreatePropertyList()
{
    auto* list = new TDevicePropertyList;
    list->SetDefaults();
    return list;
}

// Only the index and the settings travel. Link state, failure count, logs and fields without a
// property, such as ReadDelay, keep the target's values.
void TDevice::Assign(TDevice& source)
{
    DeviceIndex = source.DeviceIndex;
    Properties().Assign(source.Properties());
    ApplyProperties();
}

void TDevice::ClearRequestLog()
{
    RequestLog.Clear();
}

void TDevice::ClearCommandLog()
{
    CommandLog.Clear();
}

void TDevice::LogData(int32_t direction, int32_t kind, TStringList* log, const std::string& data,
                      const std::string& caption)
{
    if (log)
        log->Add(caption + DataToHex(data));
}

void TDevice::SetLinkTagOk()
{
    Intercom::TIntercomInterface* block = ServerBlock();
    // A name of blanks only means there is no link tag to write. The value is 0 here, against 1 in
    // SetLinkTagLost.
    if (block && !StrUtils::Trim(LinkStateName).empty())
        block->Dynamic.SetDynamicTagValue(LinkStateName, true, 0);
}

void TDevice::SetLinkTagLost()
{
    Intercom::TIntercomInterface* block = ServerBlock();
    if (block && !StrUtils::Trim(LinkStateName).empty())
        block->Dynamic.SetDynamicTagValue(LinkStateName, true, 1);
}

// Works from the property list, so a setting changed only in a typed field is not saved. The line
// is added once complete: on false, lines is left as it was.
bool TDevice::SaveXML(int32_t indent, TStringList& lines)
{
    TDevicePropertyList& properties = Properties();
    std::string line(size_t(indent > 0 ? indent : 0), ' ');
    line += "<session ";
    for (int32_t i = 0; i < properties.Count; ++i) {
        const TDevicePropertyItem* item = properties.Item(i);
        // The reader has no escapes: a quote would end the value early and lose the rest.
        if (item->Value.find('"') != std::string::npos)
            return false;
        line += item->Name + "=\"" + item->Value + "\" ";
    }
    line += "/>";
    lines.Add(line);
    return true;
}

// Starts from the defaults, so a property the text does not mention loses its former value. Blank
// text gives false with the list already reset but the typed fields untouched; other text gives
// true even when it holds no session element.
bool TDevice::LoadXML(const std::string& text)
{
    TDevicePropertyList& properties = Properties();
    properties.SetDefaults();
    std::string rest = StrUtils::Trim(text);
    if (rest.empty())
        return false;
    for (;;) {
        std::string element;
        XMLData::CutNextElement(rest, element);
        if (element.empty())
            break;
        XMLData::TXMLDataItem item;
        if (!item.Parse(element) || StrUtils::LowerCase(item.Name) != "session")
            continue;
        for (int32_t i = 0; i < properties.Count; ++i) {
            TDevicePropertyItem* property = properties.Item(i);
            // The current value is the fallback, so with two session elements the later one
            // overrides only the attributes it carries.
            property->Value = item.GetAttr(property->Name, property->Value);
        }
    }
    ApplyProperties();
    return true;
}

// Turns the text settings into typed fields. A property without a branch here is passed over, so a
// derived device with extra properties has to pick them up in its own override. The second
// argument of the conversions is the fallback: an unreadable timeout becomes 1000.
void TDevice::ApplyProperties()
{
    TDevicePropertyList& properties = Properties();
    for (int32_t i = 0; i < properties.Count; ++i) {
        const TDevicePropertyItem* item = properties.Item(i);
        // The literals below must match the property names in all but case, REQWESTINTERVAL
        // included; respelling one side alone would leave PollInterval at its old value.
        const std::string key = Upper(item->Name);
        const std::string& value = item->Value;
        if (key == "DEVICENAME")
            Name = Short255(value);
        else if (key == "DEVICEIPADDRESS")
            IPAddress = Short255(value);
        else if (key == "DEVICEADDRESS")
            DeviceAddress = TextToInt(value, -1);
        else if (key == "IPPORT")
            IPPort = TextToInt(value, 0);
        else if (key == "RS232PORT")
            LogicalPort = value;
        else if (key == "RS232BAUDRATE")
            BaudRate = TextToInt(value, 9600);
        else if (key == "RS232STOPBITS")
            StopBits = uint8_t(TextToInt(value, 0));
        else if (key == "RS232BYTESIZE")
            ByteSize = uint8_t(TextToInt(value, 8));
        else if (key == "RS232PARITY")
            Parity = uint8_t(TextToInt(value, 0));
        else if (key == "TIMEOUT")
            TimeOut = TextToInt(value, 1000);
        else if (key == "RETRYCOUNT")
            RetryCount = TextToInt(value, 3);
        else if (key == "ENABLED")
            Enabled = TextToBool(value, false);
        else if (key == "ROUTINGPREFIX")
            RoutingPrefix = value;
        else if (key == "REQWESTINTERVAL")
            PollInterval = TextToInt(value, 1000);
        else if (key == "VARCONNECTSTATENAME")
            LinkStateName = value;
        else if (key == "COMMANDSTATENAME")
            CommandStateName = value;
    }
}

bool TDevice::ConnectProcedure(int32_t mode, TKovaltrimaConnection* connection, TStringList* log, int32_t argument)
{
    return DrvCycles::ConnectProcedure(*this, mode, connection, log, argument);
}

bool TDevice::DisconnectProcedure(int32_t mode, TKovaltrimaConnection* connection, TStringList* log, int32_t argument)
{
    return DrvCycles::DisconnectProcedure(*this, mode, connection, log, argument);
}

DrvProtocol::TProtocol& TDevice::Protocol()
{
    // It keeps no state, so every device without a protocol of its own may share it.
    static DrvProtocol::TSilentProtocol silent;
    return silent;
}

// The device's dialogue operations answer what its protocol answers; the connection a
// caller names is not the protocol's business.
void TDevice::BuildConnectMessage(TKovaltrimaConnection*, int32_t index, std::string& frame, TStringList* log,
                                  bool& answerExpected)
{
    Protocol().BuildConnectMessage(index, frame, log, answerExpected);
}

int32_t TDevice::DecodeConnectAnswer(TKovaltrimaConnection*, int32_t index, TStringList* log, const std::string& reply)
{
    return Protocol().DecodeConnectAnswer(index, log, reply);
}

void TDevice::BuildBroadcast(TKovaltrimaConnection*, std::string& frame, TStringList* log)
{
    Protocol().BuildBroadcast(frame, log);
}

void TDevice::BuildRequest(TKovaltrimaConnection*, int32_t index, std::string& frame, TStringList* log,
                           bool& answerExpected)
{
    Protocol().BuildRequest(index, frame, log, answerExpected);
}

int32_t TDevice::DecodeReply(TKovaltrimaConnection*, int32_t index, TStringList* log, TReceiveVariables& values,
                             const std::string& reply)
{
    return Protocol().DecodeReply(index, log, values, reply);
}

void TDevice::BuildDisconnectMessage(TKovaltrimaConnection*, int32_t index, std::string& frame, TStringList* log,
                                     bool& answerExpected)
{
    Protocol().BuildDisconnectMessage(index, frame, log, answerExpected);
}

int32_t TDevice::DecodeDisconnectAnswer(TKovaltrimaConnection*, int32_t index, TStringList* log,
                                        const std::string& reply)
{
    return Protocol().DecodeDisconnectAnswer(index, log, reply);
}

bool TDevice::CheckCommand(const TCommandEntry& command, TStringList* log)
{
    return Protocol().CheckCommand(command, log);
}

void TDevice::BuildCommand(TKovaltrimaConnection*, int32_t index, std::string& frame, TStringList* log,
                           bool& answerExpected, int32_t argument, const TCommandEntry& command)
{
    Protocol().BuildCommand(index, frame, log, answerExpected, argument, command);
}

// The one frame operation here that uses the connection: the protocol gets its stop request, or
// null when there is no connection.
int32_t TDevice::DecodeCommandReply(TKovaltrimaConnection* connection, int32_t index, TStringList* log,
                                    int32_t argument, const std::string& reply, const TCommandEntry& command)
{
    return Protocol().DecodeCommandReply(index, log, argument, reply, command,
                                         connection ? connection->StopRequest() : nullptr);
}

bool TDevice::RequestCycle(TDeviceList& list, TReceiveVariables& values)
{
    return DrvCycles::RequestCycle(*this, list, values);
}

bool TDevice::ExecuteCommand(TDeviceList& list, const TCommandEntry& command, uint8_t& state, TReceiveVariables& values)
{
    return DrvCycles::ExecuteCommand(*this, list, command, state, values);
}

std::string TDevice::DoExternalRequest(const std::string& request)
{
    return "Внешний запрос не поддерживается драйвером.";
}

// RetryCount is the number of failures in a row that are tolerated. With 3, the first three only
// raise FailureCount, and the fourth writes the lost tag and reports. Later ones find LinkFlag
// false and stay silent until a success resets the count.
void TDevice::UpdateLinkState(bool success)
{
    if (success) {
        if (!LinkFlag) {
            SetLinkTagOk();
            LinkFlag = true;
        }
        FailureCount = 0;
        return;
    }
    if (FailureCount < RetryCount) {
        // Set even if the link was never up, so that a device silent from the start still has its
        // loss written and reported when the count runs out.
        LinkFlag = true;
        ++FailureCount;
        return;
    }
    if (LinkFlag) {
        SetLinkTagLost();
        if (TDriverErrorClass* reporter = ErrorReporter())
            reporter->ReportText(-1, Name + ": Потеря связи с устройством.");
    }
    LinkFlag = false;
}

// ---------------------------------------------------------------------------------------
// Device list

TDeviceList::~TDeviceList()
{
    // Both steps belong in this destructor: once the base class destructor runs, FreeItem no
    // longer resolves to the override below. The connection goes first, while the devices still
    // exist.
    FreeConnection();
    FreeAll();
}

void TDeviceList::FreeItem(void* item)
{
    auto* record = static_cast<TDeviceRecord*>(item);
    delete record->Device;
    delete record;
}

TDevice* TDeviceList::Device(int32_t index) const
{
    const TDeviceRecord* record = Record(index);
    return record ? record->Device : nullptr;
}

// Lists with the same Owner share one set of options, so loading a file into one of them changes
// the options seen by the others.
TDriverOptions& TDeviceList::Options()
{
    return Owner ? Owner->Options : FOwnOptions;
}

TDevice* TDeviceList::NewDevice()
{
    return Owner ? Owner->CreateDevice() : new TDevice;
}

// Takes ownership of the device. LastPollTick starts at the present tick, not 0, so time since the
// last poll counts from the moment of adding.
void TDeviceList::Append(TDevice* device)
{
    Add(new TDeviceRecord{device, Clock::TickCount64(), 0, 0});
}

// The source must be another list, because this one is emptied before copying begins. The devices
// are made by this list's Owner, and neither connection nor options are copied.
void TDeviceList::Assign(TDeviceList& source)
{
    FreeAll();
    for (int32_t i = 0; i < source.Count; ++i) {
        TDevice* device = NewDevice();
        device->Assign(*source.Device(i));
        Append(device);
    }
}

void TDeviceList::AddDefault()
{
    TDevice* device = NewDevice();
    device->ApplyProperties();
    Append(device);
}

void TDeviceList::FreeConnection()
{
    Connection.reset();
}

bool TDeviceList::DisconnectConnection()
{
    return Connection ? Connection->Disconnect(nullptr) : true;
}

// With duplicates the device earlier in the list wins. Enabled is not looked at, so disabled
// devices are found too.
TDevice* TDeviceList::FindDevice(const std::string& prefix, int32_t deviceAddress) const
{
    const std::string wanted = Upper(prefix);
    for (int32_t i = 0; i < Count; ++i) {
        TDevice* device = Device(i);
        if (device && device->DeviceAddress == deviceAddress && Upper(device->RoutingPrefix) == wanted)
            return device;
    }
    return nullptr;
}

// The text is built in memory and written by one call at the end, so a device that refuses to be
// saved leaves an existing file untouched. Exceptions come back as false.
bool TDeviceList::SaveToFile(const std::string& path)
{
    try {
        const TDriverOptions& options = Options();
        const std::string shortName = Owner ? Owner->ShortName() : "KVTRIM";
        auto boolText = [](bool value) { return std::string(value ? "True" : "False"); };
        TStringList lines;
        lines.Add("<" + shortName + " ThreadOnPort=\"" + boolText(options.ThreadOnPort) + "\"" +
                  " ErrorMngrDisabled=\"" + boolText(options.ErrorMngrDisabled) + "\"" + " GeneralCommandInterval=\"" +
                  std::to_string(options.GeneralCommandInterval) + "\"" + " AutoRunServer=\"" +
                  (options.AutoRunServer ? "-1" : "0") + "\"" + " CheckServerInterval=\"" +
                  std::to_string(options.CheckServerInterval) + "\"" + " RAPEnabled=\"" + boolText(options.RAPEnabled) +
                  "\"" + " RAPPort=\"" + std::to_string(options.RAPPort) + "\" >");
        for (int32_t i = 0; i < Count; ++i) {
            lines.Add("   <device>");
            if (!Device(i)->SaveXML(6, lines))
                return false;
            lines.Add("   </device>");
        }
        lines.Add("</" + shortName + ">");
        return lines.SaveToFile(path);
    } catch (...) {
        return false;
    }
}

// Empties the list before looking at the file, so the former devices are gone even when the file
// is missing. A root without devices is valid and gives an empty list.
bool TDeviceList::LoadFromFile(const std::string& path)
{
    FreeAll();
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    TStringList file;
    if (!file.LoadFromFile(path))
        return false;
    std::string text = StrUtils::Trim(file.Text());
    std::string element;
    XMLData::CutNextElement(text, element);
    XMLData::TXMLDataItem root;
    if (element.empty() || !StrUtils::Trim(text).empty() || !root.Parse(element))
        return false;
    const std::string shortName = Owner ? Owner->ShortName() : "KVTRIM";
    // Case matters here, unlike for the device and session names. A file with another root name is
    // refused before an option is changed.
    if (root.Name != shortName)
        return false;

    // A missing attribute resets its option to the fixed default, while the two RAP options below
    // keep their present values. All this happens before the devices are read, so the options stay
    // changed if a device is refused later.
    TDriverOptions& options = Options();
    options.ThreadOnPort = root.GetAttrBool("ThreadOnPort", false);
    options.ErrorMngrDisabled = root.GetAttrBool("ErrorMngrDisabled", false);
    options.GeneralCommandInterval = root.GetAttrInt("GeneralCommandInterval", 6000);
    options.AutoRunServer = root.GetAttrBool("AutoRunServer", true);
    options.CheckServerInterval = root.GetAttrInt("CheckServerInterval", 60);
    if (Owner && Owner->SupportsRemoteAccess()) {
        options.RAPEnabled = root.GetAttrBool("RAPEnabled", options.RAPEnabled);
        options.RAPPort = uint16_t(root.GetAttrInt("RAPPort", options.RAPPort));
    }

    std::string children = root.InnerText;
    for (;;) {
        children = StrUtils::Trim(children);
        if (children.empty())
            return true;
        std::string child;
        XMLData::CutNextElement(children, child);
        XMLData::TXMLDataItem item;
        if (child.empty() || !item.Parse(child) || StrUtils::LowerCase(item.Name) != "device")
            return false;
        TDevice* device = NewDevice();
        if (!device->LoadXML(StrUtils::Trim(item.InnerText))) {
            // This device is not in the list yet, so FreeAll would miss it.
            delete device;
            FreeAll();
            return false;
        }
        // Count before Append is the position the device is about to take, so the first one gets
        // 0.
        device->DeviceIndex = Count;
        Append(device);
    }
}

// ---------------------------------------------------------------------------------------
// Driver

TDriver::~TDriver()
{
    // The list goes first, while the options its Owner pointer leads to still exist. The next call
    // runs the base version; a derived driver's FreeSpecificData is not reached from this
    // destructor.
    FDevices.reset();
    TDriver::FreeSpecificData();
}

TDeviceList& TDriver::Devices()
{
    if (!FDevices)
        FDevices = MakeDeviceList();
    return *FDevices;
}

// Owner is set here, so an override of CreateDeviceList only has to choose the class. Without an
// Owner the list would make base devices and use its own options.
std::unique_ptr<TDeviceList> TDriver::MakeDeviceList()
{
    std::unique_ptr<TDeviceList> list(CreateDeviceList());
    list->Owner = this;
    return list;
}

bool TDriver::SaveConfig(const std::string& path)
{
    return Devices().SaveToFile(path);
}

bool TDriver::LoadConfig(const std::string& path)
{
    return Devices().LoadFromFile(path);
}

void TDriver::GetDeviceInfo(HostRecords::TDlmDeviceInfo& record)
{
    std::memset(&record, 0, sizeof(record));
    // A GUID text that cannot be parsed leaves the identifier bytes at the zeros set above.
    if (const auto guid = Guid::FromString(DeviceInfoGuid()))
        Guid::ToBytes(*guid, record.Guid);
    FixedText::WriteZ(record.Description, DeviceInfoDescription());
    const int32_t hostValues[6] = {-1, -1, -1, -1, 100, 100};
    std::memcpy(record.HostValues, hostValues, sizeof(hostValues));
    FixedText::WriteZ(record.Prefixes, RoutingPrefixes);
}

std::string TDriver::DeviceInfoDescription() const
{
    return "Abstract device driver. Версия 1.0";
}

std::string TDriver::DeviceInfoGuid() const
{
    return "{6C1F0D52-3A47-4E08-9B1D-2F5E7A90C413}";
}

std::string TDriver::BaseName() const
{
    return "KVDriver";
}

// Also the name of the configuration file's root element: after a change here, LoadFromFile
// refuses files saved under the former name.
std::string TDriver::ShortName() const
{
    return "KVTRIM";
}

std::string TDriver::SetupCaption() const
{
    return "Свойства драйвера...";
}

std::string TDriver::AboutText() const
{
    return "\r\nАбстрактный драйвер обмена данными с периферийными устройствами (Send/Receive Master).\r\n"
           "\r\nВерсия 1.0\r\n";
}

std::string TDriver::DisplayName() const
{
    return "Abstract device driver";
}

TDevice* TDriver::CreateDevice()
{
    return new TDevice;
}

TDeviceList* TDriver::CreateDeviceList()
{
    return new TDeviceList;
}

std::string DataToHex(const std::string& data)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(data.size() * 4);
    // Taking the bytes as unsigned matters: a negative char would give a negative index into
    // digits. Byte A5 splits into 10 and 5 and comes out as (A5).
    for (unsigned char byte : data) {
        text += '(';
        text += digits[byte >> 4];
        text += digits[byte & 15];
        text += ')';
    }
    return text;
}

}  // namespace DrvShared
