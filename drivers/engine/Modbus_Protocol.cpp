/*
 * Builds Modbus TCP requests and write commands from a device description and turns the replies
 * into tag values. LoadSpecificData fills one process-wide description; a device finds its entry
 * there by RequestType, and the index passed to the protocol picks a request or action within it.
 * For a poll, BuildRequest makes the frame and DecodeReply checks and decodes the answer. For a
 * write, CheckCommand tests the value, BuildCommand encodes it, and DecodeCommandReply checks the
 * answer and waits the action's pause. Transaction numbers, pause and alarm table live in the
 * device, so a reply must be decoded before the next frame is built for that device.
 */
#include "drivers/engine/Modbus_Protocol.h"

#include "drivers/engine/DrvConnection.h"
#include "drivers/engine/DrvConnectionBase.h"
#include "drivers/engine/DrvDevice.h"
#include "drivers/engine/DrvErrors.h"
#include "drivers/engine/DrvProperties.h"
#include "drivers/engine/DrvValues.h"
#include "kit/wire/ByteOrder.h"
#include "kit/wire/CommandRule.h"
#include "kit/wire/Mbap.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>

#include "platform/format/NumFmt.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"

namespace Modbus_Protocol {

namespace {

using DrvXmlTools::TDataBlockItem;
using DrvXmlTools::TDeviceEntry;
using DrvXmlTools::TDeviceRequest;

const char* const NoRequestList = "Список запросов к устройству не определен!";

// Sole owner of the description. LoadSpecificData replaces the object and FreeSpecificData drops
// it, so pointers to its entries must not be kept across either call.
std::unique_ptr<TEDDDeviceFile> GDescription;

void Log(TStringList* log, const std::string& line)
{
    // A null log is allowed and means the line is dropped, so callers pass their log on untested.
    if (log)
        log->Add(line);
}

// The low 16 bits of word, high byte first.
void PutWord(std::string& s, uint32_t word)
{
    // The mask drops the upper half, so 0x12345 goes out as the bytes 23 45, and a negative number
    // converted to uint32_t keeps its 16-bit two's complement form.
    ByteOrder::AppendWordBE(s, static_cast<uint16_t>(word & 0xFFFF));
}

// The configuration path with its extension replaced.
std::string ChangeFileExt(const std::string& path, const std::string& ext)
{
    // A dot counts as the start of an extension only behind the last slash. In "/etc/app.d/main"
    // the dot is at 8 and the slash at 10, so the extension is appended instead of cutting the
    // path down to "/etc/app".
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + ext;
    return path.substr(0, dot) + ext;
}

bool FileExists(const std::string& path)
{
    // The test is whether the file opens for reading, so a file that is there but unreadable
    // counts as absent.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

// Whether a value fits the command's item type and what the function puts on the wire:
// one register for function 6, two for 16 (a coil of function 5 takes any value).
bool ValueFits(uint8_t type, uint16_t function, double value)
{
    // This must come first: comparisons with NaN are false, so NaN would slip through the range
    // tests below, and neither NaN nor infinity has an integer form.
    if (!std::isfinite(value))
        return false;
    // For a Single only the float range is tested here. The register limits at the end still
    // apply, because BuildCommand sends a rounded integer and not the float's bits.
    if (type == DrvXmlTools::btSingle) {
        if (std::fabs(value) > double(std::numeric_limits<float>::max()))
            return false;
    } else {
        // Integer types take the value rounded as it will be sent.
        if (std::fabs(value) > 1e15)
            return false;
        const int64_t v = NumFmt::Round(value);
        // Unsigned types set only the upper limit and keep this zero as their lower one: -1 passes
        // as btShortInt but is refused as btWord.
        int64_t low = 0;
        int64_t high = 0;
        switch (type) {
        case DrvXmlTools::btByte:
            high = 255;
            break;
        case DrvXmlTools::btShortInt:
            low = -128;
            high = 127;
            break;
        case DrvXmlTools::btSmallInt:
            low = -32768;
            high = 32767;
            break;
        case DrvXmlTools::btWord:
            high = 65535;
            break;
        case DrvXmlTools::btLongInt:
            low = INT32_MIN;
            high = INT32_MAX;
            break;
        case DrvXmlTools::btLongWord:
            high = UINT32_MAX;
            break;
        default:
            // An item type without a case above is refused for every function, coil writes
            // included.
            return false;
        }
        if (v < low || v > high)
            return false;
    }
    // The item type may be wider than what the function can carry: 70000 passes the btLongInt test
    // above but is refused here for function 6.
    const double rounded = std::nearbyint(value);
    // One register may be read as signed or unsigned, so both ranges are accepted together; -1 and
    // 65535 give the same word FFFF. The item type has already ruled out the reading that does not
    // apply.
    if (function == 6)
        return rounded >= -32768 && rounded <= 65535;
    // The same union of signed and unsigned ranges, here for the 32 bits of two registers.
    if (function == 16)
        return rounded >= double(INT32_MIN) && rounded <= double(UINT32_MAX);
    return true;
}

// The tag's name from its record in the memory block; its id when there is none.
std::string TagName(int32_t tagId)
{
    // The block may be missing or closed; either case leads to the id text at the end.
    if (Intercom::TIntercomInterface* block = DrvShared::ServerBlock(); block && block->Opened()) {
        for (int32_t i = 0; i < block->Tags.Count(); ++i) {
            Intercom::TTagRecord record{};
            if (block->Tags.ReadRecord(i, record) && record.Info.Id == tagId) {
                // The name is a fixed-size field that need not end in a zero byte, so its length
                // is bounded by the field size.
                std::string name(record.Info.Name, strnlen(record.Info.Name, sizeof record.Info.Name));
                if (!name.empty())
                    return name;
                // The first record with this id decides. When its name is empty the search stops
                // and the id is shown.
                break;
            }
        }
    }
    return "ID " + std::to_string(tagId);
}

}  // namespace

std::string MbapFrame(uint16_t transaction, std::string_view unitAndPdu)
{
    std::string frame;
    frame.reserve(6 + unitAndPdu.size());
    PutWord(frame, transaction);
    PutWord(frame, 0);
    // The length counts the unit identifier and PDU but not the six bytes in front. Transaction 1,
    // unit 1, function 3, address 0 and size 5 give 00 01 00 00 00 06 01 03 00 00 00 05.
    PutWord(frame, static_cast<uint32_t>(unitAndPdu.size()));
    frame.append(unitAndPdu);
    return frame;
}

bool ReplyHeadValid(std::string_view reply, uint16_t transaction)
{
    // The function code is read behind the unit identifier, so a reply shorter than the
    // head plus that byte is refused here rather than read past its end.
    Mbap::THeader head;
    // A true result is what permits callers to index bytes 6 and 7 of the reply. The exact size
    // comparison refuses a truncated reply as well as one with extra bytes behind it.
    return reply.size() >= Mbap::kHeadAndUnit + 1 && Mbap::ReadHeader(reply, head) && head.Transaction == transaction &&
           head.Protocol == 0 && Mbap::FrameSize(head) == reply.size();
}

// ---------------------------------------------------------------------------------------

TAlarmTableList::~TAlarmTableList()
{
    // Must happen in this destructor: once the base destructor runs, virtual calls no longer reach
    // this class's FreeItem.
    FreeAll();
}
void TAlarmTableList::FreeItem(void* item)
{
    // The array holds untyped pointers, so the cast is needed to delete the right type. Items must
    // therefore come from new, as in Mark.
    delete static_cast<TAlarmEntry*>(item);
}

int32_t TAlarmTableList::Compare(const void* key1, const void* key2) const
{
    const int32_t a = *static_cast<const int32_t*>(key1);
    const int32_t b = *static_cast<const int32_t*>(key2);
    // Compared rather than subtracted, because the difference of two int32_t codes can overflow.
    return a < b ? -1 : (a > b ? 1 : 0);
}

const void* TAlarmTableList::KeyOf(void* item) const
{
    // The key is a pointer to an int32_t inside the entry, the same form in which Mark passes its
    // code to Search; Compare relies on both.
    return &static_cast<TAlarmEntry*>(item)->Code;
}

void TAlarmTableList::ClearMarks()
{
    // Codes stay in the table with their mark removed. That is how a code missing from the next
    // reply can still be reported as 0.
    for (int32_t i = 0; i < Count; ++i)
        Item(i)->Mark = false;
}

void TAlarmTableList::Mark(int32_t code)
{
    int32_t index;
    // When the code is absent, Search leaves in index the place where it belongs, so inserting
    // there keeps the order ascending. A code that occurs twice in a reply marks the same entry
    // twice and adds nothing.
    if (!Search(&code, index)) {
        InsertAt(index, new TAlarmEntry{code, false});
    }
    Item(index)->Mark = true;
}

void TAlarmTableList::AddValues(const std::string& prefix, int32_t deviceAddress, TReceiveVariables& values)
{
    for (int32_t i = 0; i < Count; ++i)
        values.AddValue(prefix, deviceAddress, Item(i)->Mark ? 1.0f : 0.0f, "", Item(i)->Code);
}

void TAlarmTableList::RemoveUnmarked()
{
    // Runs from the end so that removing an entry shifts only those already visited.
    for (int32_t i = Count - 1; i >= 0; --i)
        if (!Item(i)->Mark)
            FreeAt(i);
}

// ---------------------------------------------------------------------------------------

const std::vector<std::string>& DefaultDescriptionLines()
{
    // Built once, on the first call, and shared by reference afterwards. Neighbouring literals
    // without a comma join into one line, so a lost comma would merge two lines of the
    // description.
    static const std::vector<std::string> lines = {
        "; Пример конфигурационного файла протокола MODBUS",
        "<EDDV2_Kovaltrima>",
        "  <device name=\"Контроллер WAGO\">",
        "    <requestlist>",
        "      <reguest name=\"Чтение имиджа входов контроллера WAGO\" id=\"0\" address=\"0\" size=\"5\" "
        "function=\"3\" class=\"0\">",
        "        <datablock>",
        "          <item name=\"Аналоговый вход 1\" type=\"Word\" proc=\"Value\" tsaddress=\"1000\" "
        "expression=\"ShiftRight(%VALUE%, 3)\">",
        "            <subitem name=\"Состояние аналогового входа 1\" proc=\"Value\" tsaddress=\"10000\" "
        "expression=\"ShiftRight(ShiftLeft(%VALUE%, 13), 13)\"/>",
        "          </item>",
        "          <item name=\"Аналоговый вход 2\" type=\"Word\" proc=\"Value\" tsaddress=\"1001\" "
        "expression=\"ShiftRight(%VALUE%, 3)\">",
        "            <subitem name=\"Состояние аналогового входа 1\" proc=\"Value\" tsaddress=\"10000\" "
        "expression=\"ShiftRight(ShiftLeft(%VALUE%, 13), 13)\"/>",
        "          </item>",
        "          <item name=\"Дискретные входа 0-15\" type=\"Word\" proc=\"bitstring\" tsaddress=\"0\" "
        "expression=\"\"/>",
        "        </datablock>",
        "      </reguest>",
        "      <reguest name=\"Чтение имиджа выходов контроллера WAGO\" id=\"0\" address=\"$200\" size=\"1\" "
        "function=\"3\" class=\"0\">",
        "        <datablock>",
        "          <item name=\"Аналоговый выход 1\" type=\"Word\" proc=\"Value\" tsaddress=\"1000\" "
        "expression=\"\"/>",
        "        </datablock>",
        "      </reguest>",
        "    </requestlist>",
        "    <commands>",
        "      <command name=\"Старт двигателя\" id=\"0\" type=\"Word\" tsaddress=\"200\">",
        "        <action name=\"Старт\" address=\"0\" function=\"5\" size=\"1\" expression=\"\"/>",
        "      </command>",
        "    </commands>",
        "  </device>",
        "</EDDV2_Kovaltrima>",
    };
    return lines;
}

void TEDDDeviceFile::LoadDefault()
{
    TStringList lines;
    for (const std::string& line : DefaultDescriptionLines())
        lines.Add(line);
    LoadFromStrings(lines);
}

TEDDDeviceFile* Description()
{
    return GDescription.get();
}

// ---------------------------------------------------------------------------------------

std::vector<DrvShared::TPropertyKey> TModbus_Property::KeyTable() const
{
    std::vector<DrvShared::TPropertyKey> keys;
    // Takes over the base keys in their order but leaves out the serial port settings, which have
    // no use on a TCP connection.
    for (const DrvShared::TPropertyKey& key : DrvShared::TDevicePropertyList::KeyTable()) {
        const std::string name = key.Name;
        if (name == "RS232BaudRate" || name == "RS232StopBits" || name == "RS232ByteSize" || name == "RS232Parity")
            continue;
        keys.push_back(key);
    }
    keys.push_back({"RequestType", DrvShared::pkChoice});
    return keys;
}

std::string TModbus_Property::GetDefaultValue(const std::string& key) const
{
    if (key == "RoutingPrefix")
        return "MODBUS-TCP";
    if (key == "DeviceName")
        return "Modbus TCP device";
    if (key == "RequestType")
        return "default";
    return DrvShared::TDevicePropertyList::GetDefaultValue(key);
}

bool TModbus_Property::GetEditInfo(const std::string& key, TStringList& choices, int32_t& minimum, int32_t& maximum,
                                   uint8_t& kind) const
{
    // The base class runs first and settles whether the key is known and of what kind; only the
    // choices and limits of RequestType are replaced below.
    const bool found = DrvShared::TDevicePropertyList::GetEditInfo(key, choices, minimum, maximum, kind);
    if (!found || StrUtils::Trim(key) != "RequestType")
        return found;
    choices.Clear();
    if (const TEDDDeviceFile* description = Description())
        for (int32_t i = 0; i < description->Count; ++i)
            choices.Add(description->Item(i)->Name);
    // The limits are positions in the choice list: three devices give 0 to 2. Without a
    // description the list is empty and the maximum is -1.
    minimum = 0;
    maximum = choices.Count() - 1;
    return true;
}

bool TModbus_Property::GetCaption(const std::string& key, std::string& text) const
{
    if (StrUtils::UpperCase(StrUtils::Trim(key)) == "REQUESTTYPE") {
        text = "Обслуживаемое устройство:";
        return true;
    }
    return DrvShared::TDevicePropertyList::GetCaption(key, text);
}

bool TModbus_Property::GetHint(const std::string& key, std::string& text) const
{
    if (StrUtils::UpperCase(StrUtils::Trim(key)) == "REQUESTTYPE") {
        text =
            "Драйвер способен поддержать несколько различных устройств одновременно. Для каждого типа "
            "может быть создан собственный список запросов.";
        return true;
    }
    return DrvShared::TDevicePropertyList::GetHint(key, text);
}

// ---------------------------------------------------------------------------------------

DrvShared::TDevicePropertyList* TModbus_Device::CreatePropertyList()
{
    auto* list = new TModbus_Property;
    // Called on the finished object, because virtual calls made from a base constructor would not
    // reach the overrides of TModbus_Property.
    list->SetDefaults();
    return list;
}

void TModbus_Device::ApplyProperties()
{
    DrvShared::TDevice::ApplyProperties();
    const DrvShared::TDevicePropertyList& properties = Properties();
    // The loop does not stop at a match, so the last one wins. A new value changes which
    // description entry is used at the next lookup, but a protocol object that Protocol has
    // already created stays.
    for (int32_t i = 0; i < properties.Count; ++i) {
        const DrvShared::TDevicePropertyItem* item = properties.Item(i);
        if (StrUtils::UpperCase(StrUtils::Trim(item->Name)) == "REQUESTTYPE")
            RequestType = item->Value;
    }
}

DrvXmlTools::TDeviceEntry* TModbusTcpProtocol::Entry() const
{
    // Looked up afresh on each call, so a changed RequestType or a reloaded description takes
    // effect at once. The result is nullptr both without a description and for an unknown type.
    const TEDDDeviceFile* description = Description();
    return description ? description->FindDevice(FDevice.RequestType) : nullptr;
}

std::string TModbusTcpProtocol::Frame(std::string_view unitAndPdu)
{
    // The number is stored before the counter moves on: the first frame carries 0, SentTransaction
    // stays 0 for checking the reply, and the counter becomes 1.
    FDevice.SentTransaction = FDevice.TransactionCounter;
    ++FDevice.TransactionCounter;
    return MbapFrame(FDevice.SentTransaction, unitAndPdu);
}

void TModbusTcpProtocol::BuildRequest(int32_t index, std::string& frame, TStringList* log, bool& answerExpected)
{
    // An empty frame with answerExpected false is the result for "nothing to send"; the early
    // returns below leave it that way.
    frame.clear();
    answerExpected = false;
    if (index < 0 || !Description())
        return;
    TDeviceEntry* entry = Entry();
    if (!entry) {
        Log(log, NoRequestList);
        return;
    }
    // An index past the last request gives the empty result without a log line.
    if (index >= entry->Requests.Count)
        return;
    const TDeviceRequest* request = entry->Requests.Item(index);
    std::string pdu;
    // The body has six bytes: unit, function, then address and size as words. Unit 1, function 3,
    // address 512 and size 1 give 01 03 02 00 00 01.
    pdu += static_cast<char>(FDevice.DeviceAddress & 0xFF);
    pdu += static_cast<char>(request->Function & 0xFF);
    PutWord(pdu, static_cast<uint32_t>(request->Address));
    PutWord(pdu, static_cast<uint32_t>(request->Size));
    answerExpected = true;
    // Frame comes last because it uses up a transaction number; calls that return earlier leave
    // the counter and SentTransaction alone.
    frame = Frame(pdu);
}

int32_t TModbusTcpProtocol::DecodeReply(int32_t index, TStringList* log, TReceiveVariables& values,
                                        const std::string& reply)
{
    TDeviceEntry* entry = Entry();
    if (!entry) {
        Log(log, NoRequestList);
        return -1;
    }
    if (index < 0 || index >= entry->Requests.Count)
        return -1;
    TDeviceRequest* request = entry->Requests.Item(index);
    // This check has to precede the byte accesses below, as it guarantees that they exist. It also
    // refuses a late answer to an earlier frame, whose transaction number differs.
    if (!ReplyHeadValid(reply, FDevice.SentTransaction))
        return -12;
    if (static_cast<uint8_t>(reply[6]) != (FDevice.DeviceAddress & 0xFF))
        return -10;
    // A Modbus exception answer repeats the function code with 128 added: a request with function
    // 3 that the device rejects comes back with 131.
    if (static_cast<uint8_t>(reply[7]) == (request->Function & 0xFF) + 128)
        return -11;
    // Skips the six-byte head, unit, function and byte count. An answer with five registers has 19
    // bytes, of which 10 remain. A shorter reply gives an empty view, and the view is valid only
    // as long as reply is.
    const std::string_view data = reply.size() > 9 ? std::string_view(reply).substr(9) : std::string_view();
    // The block type decides who decodes: NORMAL goes to the description's decoder, ALARMCODE to
    // the alarm table, and any other text gives -31.
    const std::string& type = request->DataBlock->BlockType;
    if (type == "NORMAL")
        return Description()->DecodeDataBlock(data, FDevice.RoutingPrefix, log, values, *request,
                                              FDevice.DeviceAddress);
    if (type == "ALARMCODE")
        return DecodeAlarmBlock(data, log, values, *request);
    return -31;
}

int32_t TModbusTcpProtocol::DecodeAlarmBlock(std::string_view data, TStringList* log, TReceiveVariables& values,
                                             TDeviceRequest& request)
{
    // Each reply is compared with the one before. If the first brings codes 5 and 7, both are
    // reported as 1; if the next brings only 7, then 5 is reported as 0 once and leaves the table,
    // and later replies say nothing about it until it returns.
    FDevice.AlarmTable.ClearMarks();
    const int32_t result = DrvXmlTools::TEDDV2File::WalkDataBlock(
        data, request.DataBlock.get(), log, true, [&](TDataBlockItem& element, double value, int) {
            switch (element.Proc) {
            case DrvXmlTools::ptBitString:
                Log(log, "BitString: Proc type not supported in ALARMCODE data block.");
                break;
            case DrvXmlTools::ptValue:
                // A negative address means that the item is read but not published.
                if (element.TagAddress >= 0)
                    values.AddValue(FDevice.RoutingPrefix, FDevice.DeviceAddress, float(value), "", element.TagAddress);
                break;
            case DrvXmlTools::ptAlarmCode:
                // Zero means no alarm. Otherwise the item's TagAddress is the base of the code:
                // value 12 with base 1000 marks 1012. The sum is formed in 64 bits so that it
                // cannot overflow before the range test.
                if (value != 0) {
                    // A code from the device plus the item's base must still be an Integer.
                    const int64_t code = NumFmt::Round(value) + int64_t(element.TagAddress);
                    if (code >= INT32_MIN && code <= INT32_MAX)
                        FDevice.AlarmTable.Mark(static_cast<int32_t>(code));
                }
                break;
            default:
                break;
            }
        });
    // Values must be added before the unmarked codes are removed, or the zeros for alarms that
    // have gone would be lost.
    FDevice.AlarmTable.AddValues(FDevice.RoutingPrefix, FDevice.DeviceAddress, values);
    FDevice.AlarmTable.RemoveUnmarked();
    return result;
}

void TModbusTcpProtocol::BuildCommand(int32_t index, std::string& frame, TStringList* log, bool& answerExpected,
                                      int32_t, const TCommandEntry& command)
{
    frame.clear();
    // Cleared first so that a pause left from an earlier command cannot apply when this call ends
    // without a frame.
    FDevice.SleepAfterCommand = 0;
    // Unlike in BuildRequest this stays true on the early returns; there only the empty frame
    // shows that nothing was built.
    answerExpected = true;
    // A negative index is handled like a missing entry and logs the same message.
    TDeviceEntry* entry = index >= 0 ? Entry() : nullptr;
    if (!entry) {
        Log(log, NoRequestList);
        return;
    }
    // The command's fields are logged with its first action only, so a command of several actions
    // is listed once.
    if (index == 0) {
        Log(log, "Tag ID=" + std::to_string(command.TagId));
        Log(log, "Domen=" + FixedText::ReadShort(command.Prefix));
        Log(log, "Device=" + std::to_string(command.DeviceAddress));
        Log(log, "Tag Address=" + std::to_string(command.TagAddress));
        Log(log, "Tag String Address=" + FixedText::ReadShort(command.StrAddress));
        Log(log, "Tag Value=" + NumFmt::FloatToStrF(command.Value, NumFmt::TFloatFormat::General, 8, 0));
    }
    const DrvXmlTools::TDeviceCommand* deviceCommand = entry->Commands.FindByAddress(command.TagAddress);
    if (!deviceCommand) {
        Log(log, "ERROR:Command not supported!");
        return;
    }
    // The index counts the actions of one command; past the last one the frame stays empty and
    // nothing is logged.
    if (index >= deviceCommand->Actions.Count)
        return;
    const DrvXmlTools::TCommandActionItem* action = deviceCommand->Actions.Item(index);
    const uint16_t function = action->Function;
    // CheckCommand skips actions by this same list of functions, so a function added here must be
    // added there and in ValueFits too.
    if (function != 5 && function != 6 && function != 16) {
        Log(log, "ERROR::Unsupported MODBUS function! (" + std::to_string(function) + ")");
        return;
    }

    // Assembled apart from frame, so an exception halfway through leaves frame empty and uses no
    // transaction number.
    std::string pdu;
    try {
        double value = 0;
        std::string error;
        // The formula turns the commanded value into the one to send. Failure can arrive as false
        // with a text or as an exception; both are logged under the same prefix.
        if (!CommandRule::ActionValue(action->Expression, command.Value, value, error)) {
            Log(log, "EXPRESSION ERROR::" + error);
            return;
        }
        pdu += static_cast<char>(FDevice.DeviceAddress & 0xFF);
        pdu += static_cast<char>(function);
        PutWord(pdu, static_cast<uint32_t>(action->Address));
        // CheckCommand has made sure that the value fits what the function sends.
        if (function == 5) {
            // Modbus writes a coil as FF00 for on and 0000 for off. The value is not rounded here:
            // 0.4 switches on, zero and negative values switch off.
            PutWord(pdu, value > 0 ? 0xFF00 : 0x0000);
        } else if (function == 6) {
            // A negative value goes out in two's complement: -2 becomes FFFE.
            PutWord(pdu, static_cast<uint32_t>(NumFmt::Round(value)) & 0xFFFF);
        } else {
            const uint32_t v = static_cast<uint32_t>(NumFmt::Round(value));
            // The register count, followed by the number of data bytes, two for each register.
            PutWord(pdu, 2);
            pdu += static_cast<char>(4);
            // The low word goes into the first register and the high word into the next, although
            // each word is high byte first. 70000 is 0x00011170 and is sent as 11 70 00 01.
            PutWord(pdu, v & 0xFFFF);
            PutWord(pdu, v >> 16);
        }
    } catch (const std::exception& e) {
        // A formula result that is no number, or a value no integer can hold.
        Log(log, std::string("EXPRESSION ERROR::") + e.what());
        return;
    }
    // Set only once the body is complete; DecodeCommandReply uses it after a good answer.
    FDevice.SleepAfterCommand = action->Sleep;
    frame = Frame(pdu);
}

bool TModbusTcpProtocol::CheckCommand(const TCommandEntry& command, TStringList* log)
{
    const TDeviceEntry* entry = Entry();
    const DrvXmlTools::TDeviceCommand* deviceCommand =
        entry ? entry->Commands.FindByAddress(command.TagAddress) : nullptr;
    if (!deviceCommand)
        return true;  // BuildCommand says why nothing is sent
    // Every action is tested, and one whose value does not fit refuses the whole command, so the
    // command is not judged by its first action alone.
    for (int32_t i = 0; i < deviceCommand->Actions.Count; ++i) {
        const DrvXmlTools::TCommandActionItem* action = deviceCommand->Actions.Item(i);
        // BuildCommand rejects these functions itself and logs the reason.
        if (action->Function != 5 && action->Function != 6 && action->Function != 16)
            continue;
        double value = 0;
        std::string error;
        try {
            if (!CommandRule::ActionValue(action->Expression, command.Value, value, error))
                continue;  // BuildCommand reports the formula
        } catch (const std::exception&) {
            continue;
        }
        // The item type belongs to the command and the function to the action, so one command can
        // pass with function 16 and fail with function 6. The value tested is the formula's
        // result.
        if (ValueFits(deviceCommand->Type, action->Function, value))
            continue;
        // Sent as it stands the value would wrap (100000 as a word is 34464): nothing is sent.
        const std::string tag = TagName(command.TagId);
        // The message shows the value as commanded, before the formula, so it can differ from the
        // number that failed the test.
        const std::string shown = NumFmt::FloatToStrF(command.Value, NumFmt::TFloatFormat::General, 8, 0);
        Log(log, "ERROR::Value out of range! Tag=" + tag + " Value=" + shown);
        // There may be no reporter; the log line above is written either way.
        if (DrvShared::TDriverErrorClass* reporter = DrvShared::ErrorReporter())
            reporter->ReportText(-1, "Значение команды вне диапазона типа: тег " + tag + ", значение " + shown + ".");
        return false;
    }
    return true;
}

int32_t TModbusTcpProtocol::DecodeCommandReply(int32_t index, TStringList*, int32_t, const std::string& reply,
                                               const TCommandEntry&, const std::atomic<bool>* stop)
{
    // The tests run as one chain, so the first failure sets the result and bytes 6 and 7 are read
    // only after the head has passed. A bad head gives -1 here, where DecodeReply gives -12.
    int32_t result = 0;
    if (index != 0 && index != 1)
        result = -1;
    else if (!ReplyHeadValid(reply, FDevice.SentTransaction))
        result = -1;
    else if (static_cast<uint8_t>(reply[6]) != (FDevice.DeviceAddress & 0xFF))
        result = -10;
    else if (static_cast<uint8_t>(reply[7]) > 128)
        result = -11;
    // The pause follows only an accepted answer. The stop flag is passed along so that a shutdown
    // need not wait for its full length.
    if (result == 0 && FDevice.SleepAfterCommand > 0)
        DrvShared::SleepUnlessStopped(stop, uint32_t(FDevice.SleepAfterCommand));
    // Cleared on every outcome, so a pause serves one command only.
    FDevice.SleepAfterCommand = 0;
    return result;
}

// ---------------------------------------------------------------------------------------

DrvProtocol::TProtocol& TModbus_Device::Protocol()
{
    // Chosen once: the cycle holds the reference while it runs. A request type that no
    // protocol serves (yet) gets the Modbus-TCP protocol itself, which sends nothing and says
    // why for as long as the description names no entry of that type.
    if (!FProtocol)
        FProtocol = Protocols().Create(RequestType, *this);
    if (!FProtocol)
        FProtocol = std::make_unique<TModbusTcpProtocol>(*this);
    // The device owns the protocol and the protocol refers back to the device, so the returned
    // reference must not be used after the device is gone.
    return *FProtocol;
}

void RegisterProtocols(TModbusProtocols& registry)
{
    registry.Register(
        ModbusTcpProtocolName,
        [](const std::string& requestType) {
            // The description is read when a device asks, not at registration, so the registry may
            // be filled before any description is loaded.
            const TEDDDeviceFile* description = Description();
            return description && description->FindDevice(requestType) != nullptr;
        },
        [](TModbus_Device& device) { return std::make_unique<TModbusTcpProtocol>(device); });
}

TModbusProtocols& Protocols()
{
    // The lambda fills the registry as part of the static's one-time initialization, so no caller
    // can see it empty.
    static TModbusProtocols registry = [] {
        TModbusProtocols filled;
        RegisterProtocols(filled);
        return filled;
    }();
    return registry;
}

// ---------------------------------------------------------------------------------------

TKovaltrimaConnection* TMyDeviceList::CreateConnection(const DrvShared::TDevicePropertyList& properties)
{
    return new DrvConnection::TTCPConnection(properties);
}

// ---------------------------------------------------------------------------------------

TModbustcp_Driver::TModbustcp_Driver() = default;

TModbustcp_Driver::~TModbustcp_Driver()
{
    // The description is shared by the whole process, so destroying a driver object drops it for
    // every device. Repeating the call does no harm, since resetting an empty pointer does
    // nothing.
    FreeSpecificData();
}

std::string TModbustcp_Driver::BaseName() const
{
    return "Veltmark";
}
std::string TModbustcp_Driver::ShortName() const
{
    return "MBUSTCP";
}
std::string TModbustcp_Driver::SetupCaption() const
{
    return "Свойства драйвера MODBUS TCP...";
}

std::string TModbustcp_Driver::AboutText() const
{
    return "\r\n"
           "Драйвер обмена данными с периферийными устройствами по протоколу  MODBUS TCP (Master).\r\n"
           "\r\n"
           "Версия 4.0\r\n"
           "\r\n"
           "Kovaltrima";
}

std::string TModbustcp_Driver::DisplayName() const
{
    return "Драйвер протоколоа MODBUS TCP";
}
std::string TModbustcp_Driver::DeviceInfoDescription() const
{
    return "Драйвер протокола MODBUS TCP. Версия 4.0";
}
std::string TModbustcp_Driver::DeviceInfoGuid() const
{
    return "{43810063-0E5F-4B46-A1BE-E5A598DA61FE}";
}

DrvShared::TDevice* TModbustcp_Driver::CreateDevice()
{
    return new TModbus_Device;
}
DrvShared::TDeviceList* TModbustcp_Driver::CreateDeviceList()
{
    return new TMyDeviceList;
}

bool TModbustcp_Driver::LoadSpecificData(bool, const std::string& configPath)
{
    // A new object replaces the old one, so pointers obtained from Description before this call
    // become invalid.
    GDescription = std::make_unique<TEDDDeviceFile>();
    // Loaded first so that the driver has a description even without a file of its own.
    GDescription->LoadDefault();
    const std::string path = ChangeFileExt(configPath, ".edd");
    // For a configuration "plant.cfg" the file looked for is "plant.edd". Its absence is a normal
    // case and counts as success.
    if (!FileExists(path))
        return true;
    // Empties the description so that the example's devices do not mix with those from the file.
    // If loading then fails, the example is not brought back.
    GDescription->FreeAll();
    return GDescription->LoadFromFile(path);
}

bool TModbustcp_Driver::FreeSpecificData()
{
    GDescription.reset();
    return true;
}

TModbustcp_Driver& Driver()
{
    static TModbustcp_Driver driver;
    return driver;
}

}  // namespace Modbus_Protocol
