/*
 * Turns a Modbus TCP request into its answer. CheckFrame finds the end of a frame in the received
 * bytes, ParseRequest takes the frame apart into the engine's fields, and BuildResponse dispatches
 * on the function code and appends the answer behind an MBAP head. Reads are served from the
 * variable map or, past its last address, from the extension; writes become address and value
 * pairs that are handed to the host. The fields of one request live in the engine until the next
 * is parsed, so each answer must be built before that. A separate group of functions reads the
 * kernel's state from shared memory for the device identification.
 */
#include "agent/MBusData.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "core/KernelBlock.h"
#include "kit/wire/Mbap.h"
#include "platform/format/DateTime.h"
#include "platform/ipc/SharedMemory.h"
#include "platform/text/Cp1251.h"

namespace MBusData {

namespace {

// Modbus exception codes.
constexpr uint8_t kIllegalFunction = 1;
constexpr uint8_t kIllegalDataAddress = 2;
constexpr uint8_t kIllegalDataValue = 3;
constexpr uint8_t kNakNegativeAcknowledge = 7;

constexpr uint8_t kMeiReadDeviceId = 14;
constexpr size_t kMbapSize = 7;  // transaction id, protocol id, length, unit id

// A request that ends inside a field.
struct TReadError {};

// Reads the big-endian fields of a request in order. A missing byte raises TReadError, which
// ParseRequest catches, so the field code there needs no length checks of its own.
class TPduReader {
public:
    explicit TPduReader(std::string_view bytes) : Bytes(bytes) {}
    uint8_t Byte()
    {
        if (Pos >= Bytes.size())
            throw TReadError{};
        return static_cast<uint8_t>(Bytes[Pos++]);
    }
    uint16_t Word()
    {
        uint16_t value = 0;
        if (!ReadWordBE(Bytes, Pos, value)) {
            // A lone last byte is used up as well, so nothing of a broken word can be read later
            // as another field.
            Pos = Bytes.size();
            throw TReadError{};
        }
        return value;
    }
    std::string Rest()
    {
        std::string rest(Bytes.substr(Pos));
        Pos = Bytes.size();
        return rest;
    }

private:
    std::string_view Bytes;
    size_t Pos = 0;
};

SharedMemory::TSharedMemory& KernelMapping()
{
    // One mapping serves the whole process; the functions below open, close and read this same
    // object.
    static SharedMemory::TSharedMemory mapping;
    return mapping;
}

}  // namespace

bool IsSupportedFunctionCode(uint8_t functionCode)
{
    // Supported here means that the fields can be parsed, not that the function is carried out: 1,
    // 2, 5 and 15 pass this test, yet AppendPdu answers them with an illegal function exception.
    return (functionCode >= 1 && functionCode <= 8) || functionCode == 15 || functionCode == 16 || functionCode == 43;
}

TFrameCheck CheckFrame(std::string_view buffered, size_t& frameSize)
{
    frameSize = 0;
    // Skips the transaction id, which may hold any value. Text such as "GET " is thus refused
    // after four bytes, as its third and fourth bytes are not zero, instead of waiting for a whole
    // header.
    size_t pos = 2;
    uint16_t protocol = 0;
    // A wrong protocol id is known as soon as its two bytes are there.
    if (ReadWordBE(buffered, pos, protocol) && protocol != 0)
        return TFrameCheck::Invalid;
    Mbap::THeader header;
    if (!Mbap::ReadHeader(buffered, header))
        return TFrameCheck::Incomplete;
    if (!Mbap::HeaderValid(header))
        return TFrameCheck::Invalid;
    if (buffered.size() < Mbap::FrameSize(header))
        return TFrameCheck::Incomplete;
    // Set only for a complete frame, and it counts that frame alone: the buffer may already hold
    // the start of the next request behind it.
    frameSize = Mbap::FrameSize(header);
    return TFrameCheck::Complete;
}

// ---- kernel state

bool MapKernelBlock()
{
    SharedMemory::TSharedMemory& mapping = KernelMapping();
    // Makes repeated calls harmless: an open mapping is kept and not created again.
    if (mapping.IsOpen())
        return true;
    return mapping.Create(KernelBlock::kName, KernelBlock::kSize, SharedMemory::TAccess::ReadOnly);
}

void UnmapKernelBlock()
{
    KernelMapping().Close();
}

bool IsKernelBlockMapped()
{
    return KernelMapping().IsOpen();
}

int32_t GetKernelState()
{
    const SharedMemory::TSharedMemory& mapping = KernelMapping();
    // The block must reach past the state byte before it is read; otherwise the answer is 0, as it
    // is without a mapping.
    if (!mapping.IsOpen() || mapping.Size() <= KernelBlock::kStateOffset)
        return 0;
    // Volatile makes each call read the byte from the shared memory afresh, since another process
    // may change it.
    const uint8_t state = static_cast<const volatile uint8_t*>(mapping.Data())[KernelBlock::kStateOffset];
    // Stored states 0, 1 and 2 become 1, 2 and 3, which leaves 0 free to mean unknown; a stored 3
    // or more also gives 0.
    return state <= 2 ? state + 1 : 0;
}

std::string BuildKernelStatusText(int32_t state, int32_t tagCount)
{
    const DateTime::TDateTime now = DateTime::Now();
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    DateTime::DecodeDate(now, year, month, day);
    DateTime::DecodeTime(now, hour, minute, second, ms);
    char stamp[96];
    // The numbers are not padded with zeros: five past nine and seven seconds reads 9:5:7,
    // followed by the milliseconds.
    std::snprintf(stamp, sizeof stamp, "%d-%d-%d %d:%d:%d:%d", day, month, year, hour, minute, second, ms);
    return std::to_string(state) + "|" + stamp + "|" + std::to_string(tagCount);
}

// ---- the PDU engine

TMODBUSData::TMODBUSData()
{
    Reset();
}

void TMODBUSData::Attach(const MBusVars::TAGENTVariableList* map, const MBusExtend::TAdditionalDriverProc* extend,
                         TEngineHost* host)
{
    Map = map;
    Extend = extend;
    Host = host;
}

void TMODBUSData::Reset()
{
    // Unlike ClearRequest, this also drops the rights, so they have to be set again before the
    // next request is handled.
    UnitId = 255;
    ClearRequest();
    ReadOnly = false;
    FullAccess = false;
}

void TMODBUSData::ClearRequest()
{
    FunctionCode = 0;
    StartAddress = 0;
    Quantity = 0;
    MEIType = 0;
    ReadDeviceIdCode = 0;
    ObjectId = 0;
    ByteCount = 0;
    ExceptionStatus = 0;
    Data.clear();
}

const TEngineSettings& TMODBUSData::Settings() const
{
    // Static because a reference is returned; an engine without a host works with these defaults.
    static const TEngineSettings defaults;
    return Host ? Host->GetSettings() : defaults;
}

void TMODBUSData::Report(int32_t code, const std::string& text) const
{
    if (Host)
        Host->ReportError(code, text);
}

void TMODBUSData::HandOver(MBusVars::TVarBufferClass& pairs) const
{
    if (Host)
        Host->HandOverWrites(pairs);
    else
        pairs.Clear();
}

bool TMODBUSData::IsAuthorized() const
{
    // Unit id 0 is refused even when addresses are ignored. The test uses the unit id of the last
    // parsed request, so it belongs after ParseRequest. With Address 5 and IgnoreAddress off, only
    // unit 5 passes.
    if (UnitId == 0)
        return false;
    const TEngineSettings& settings = Settings();
    return settings.IgnoreAddress || UnitId == settings.Address;
}

bool TMODBUSData::ParseRequest(std::string_view pdu)
{
    // The request fields of the last request must not leak into this one; the rights
    // belong to the connection and stay.
    ClearRequest();
    // A function code alone is not a Modbus request: at least one byte must follow it.
    if (pdu.size() < 2)
        return false;
    TPduReader reader(pdu);
    try {
        FunctionCode = reader.Byte();
        if (!IsSupportedFunctionCode(FunctionCode)) {
            Report(-12, "");
            Data = reader.Rest();
            // True although the function is unknown: the request is well enough formed to be
            // answered, and AppendPdu then sends the exception for it.
            return true;
        }
        switch (FunctionCode) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
            // Functions 5 and 6 have the same layout as the reads, so their value lands in
            // Quantity; WriteSingle takes it from there.
            StartAddress = reader.Word();
            Quantity = reader.Word();
            break;
        case 15:
        case 16:
            StartAddress = reader.Word();
            Quantity = reader.Word();
            ByteCount = reader.Byte();
            break;
        case 43:
            MEIType = reader.Byte();
            ReadDeviceIdCode = reader.Byte();
            ObjectId = reader.Byte();
            break;
        default:
            break;
        }
        // What follows the fixed fields: the register values of function 16, or the bytes that
        // function 8 echoes.
        Data = reader.Rest();
    } catch (const TReadError&) {
        Report(-8, "Stream read error");
    }
    return true;
}

void TMODBUSData::AppendHead(std::string& out, uint8_t function) const
{
    out += static_cast<char>(UnitId);
    out += static_cast<char>(function);
}

void TMODBUSData::Exception(TResponseState& state, uint8_t code, std::string& out, size_t base) const
{
    state.ErrorCode = code;
    // Cuts off whatever the failed function has already appended, but keeps the bytes before base,
    // such as the MBAP head.
    out.resize(base);
    // The high bit marks an exception: a failed function 3 is answered as 0x83, followed by the
    // code.
    AppendHead(out, static_cast<uint8_t>(FunctionCode | 0x80));
    out += static_cast<char>(code);
}

bool TMODBUSData::BuildResponse(TResponseState& state, std::string& response, MBusVars::TVarBufferClass& pairs)
{
    response.clear();
    return AppendPdu(state, response, pairs);
}

bool TMODBUSData::AppendPdu(TResponseState& state, std::string& out, MBusVars::TVarBufferClass& pairs)
{
    state.FunctionCode = FunctionCode;
    state.StartAddress = StartAddress;
    state.Quantity = Quantity;
    state.ErrorCode = 0;
    // The output may already hold the MBAP head, so the handlers append behind base and never
    // clear the string.
    const size_t base = out.size();
    const TEngineSettings& settings = Settings();
    switch (FunctionCode) {
    case 3:
    case 4:
        ReadRegisters(state, settings, out);
        break;
    case 6:
        if (ReadOnly)
            Exception(state, kIllegalFunction, out, base);
        else
            WriteSingle(state, pairs, out);
        break;
    case 7:
        AppendHead(out, 7);
        out += static_cast<char>(ExceptionStatus);
        break;
    case 8:
        AppendHead(out, 8);
        out += Data;
        break;
    case 16:
        if (ReadOnly)
            Exception(state, kIllegalFunction, out, base);
        else
            WriteDouble(state, pairs, out);
        break;
    case 43:
        DeviceIdentification(state, settings, out);
        break;
    default:
        Exception(state, kIllegalFunction, out, base);
        break;
    }
    // False means that nothing was appended and no answer is due, for instance for function 43
    // with another MEI type.
    return out.size() > base;
}

void TMODBUSData::ReadRegisters(TResponseState& state, const TEngineSettings& settings, std::string& out)
{
    const size_t base = out.size();
    // This check must stay ahead of the rest: it keeps Quantity within the size of the present
    // array below.
    if (Quantity > kMaxReadRegisters)
        return Exception(state, kIllegalDataValue, out, base);
    const int32_t last = Map ? Map->GetLastAddress() : -1;
    if (last < 0)
        return Exception(state, kIllegalFunction, out, base);
    AppendHead(out, FunctionCode);
    // The byte count is two per register: 10 registers give 20.
    out += static_cast<char>((Quantity * 2) & 0xFF);
    // Only the start address decides who serves the read. The map is asked for a read that starts
    // at or below its last address, even when its end lies beyond.
    if (StartAddress > last) {
        std::string bytes;
        if (!Extend || !Extend->ReadRegisters(StartAddress, Quantity, bytes))
            return Exception(state, kIllegalDataAddress, out, base);
        out += bytes;
        return;
    }
    if (!FullAccess)
        return Exception(state, kIllegalDataAddress, out, base);
    // The registers are written where they go in the answer; only a read with missing
    // registers is looked at again.
    bool present[kMaxReadRegisters];
    const size_t head = out.size();
    out.resize(head + 2u * Quantity);
    // Taken after the resize, which may move the buffer; nothing may be appended to the string
    // while this pointer is in use.
    char* const at = out.data() + head;
    if (Map->ReadRegistersBE(StartAddress, Quantity, at, present)) {
        state.ErrorCode = 0;
        return;
    }
    const bool* const end = present + Quantity;
    for (const bool* missing = std::find(static_cast<const bool*>(present), end, false); missing != end;
         missing = std::find(missing + 1, end, false)) {
        const auto i = missing - present;
        // A missing first register fails the read even without the strict check; only gaps after
        // it are filled with the default value.
        if (settings.StrictAddressCheck || i == 0)
            return Exception(state, kIllegalDataAddress, out, base);
        // The low 16 bits are sent, high byte first: a default of -1 goes out as FF FF, and 70000
        // as 4464.
        const auto value = static_cast<uint16_t>(settings.DefaultValue & 0xFFFF);
        at[2 * i] = static_cast<char>(value >> 8);
        at[2 * i + 1] = static_cast<char>(value & 0xFF);
    }
    state.ErrorCode = 0;
}

void TMODBUSData::WriteSingle(TResponseState& state, MBusVars::TVarBufferClass& pairs, std::string& out)
{
    const size_t base = out.size();
    // Function 6 carries the value where the reads carry the quantity.
    const uint16_t value = Quantity;
    // On failure RouteWrite has already put the exception into the answer, so nothing may be added
    // to it.
    if (!RouteWrite(state, value, false, pairs, out, base))
        return;
    HandOver(pairs);
    AppendHead(out, 6);
    // The normal answer repeats the address and the value of the request.
    AppendWordBE(out, StartAddress);
    AppendWordBE(out, value);
}

void TMODBUSData::WriteDouble(TResponseState& state, MBusVars::TVarBufferClass& pairs, std::string& out)
{
    const size_t base = out.size();
    try {
        // Accepts exactly one 32-bit value, that is two registers. The four bytes are checked here
        // because the results of the two word reads below are not tested.
        if (Quantity != 2 || Data.size() < ByteCount || Data.size() < 4)
            return Exception(state, kIllegalDataValue, out, base);
        size_t pos = 0;
        uint16_t high = 0, low = 0;
        ReadWordBE(Data, pos, high);
        ReadWordBE(Data, pos, low);
        // The first register is the high word: 0x0001 followed by 0x0002 gives 65538.
        const uint32_t value = (uint32_t(high) << 16) | low;
        if (!RouteWrite(state, value, true, pairs, out, base))
            return;
        HandOver(pairs);
        AppendHead(out, 16);
        AppendWordBE(out, StartAddress);
        AppendWordBE(out, Quantity);
    } catch (const std::exception&) {
        // After an exception no pair may stay behind for a later hand-over, and the answer shrinks
        // back to base, so AppendPdu reports that there is none.
        pairs.Clear();
        out.resize(base);
    }
}

// Decides where a write goes and checks it. True means that it was accepted and the caller still
// has to hand over the pairs; false means that the exception answer is already in out.
bool TMODBUSData::RouteWrite(TResponseState& state, uint32_t value, bool wide, MBusVars::TVarBufferClass& pairs,
                             std::string& out, size_t base)
{
    const int32_t last = Map ? Map->GetLastAddress() : -1;
    if (last < 0) {
        Exception(state, kIllegalDataAddress, out, base);
        return false;
    }
    if (StartAddress > last) {
        if (!Extend || !Extend->WriteRegister(StartAddress, value, pairs)) {
            Exception(state, kIllegalDataAddress, out, base);
            return false;
        }
        return true;
    }
    const MBusVars::TAGENTVariable* entry = Map->FindByAddress(StartAddress);
    // Writing inside the map needs full access, an entry at exactly this address, and both halves
    // of a 32-bit variable in one request. A single register write to such a variable would set
    // only half of it.
    if (!FullAccess || !entry || (!wide && MapRule::Is32Bit(entry->DataType))) {
        Exception(state, kIllegalDataAddress, out, base);
        return false;
    }
    // The opposite mismatch, two registers for a 16-bit variable, gets its own exception code.
    if (wide && !MapRule::Is32Bit(entry->DataType)) {
        Exception(state, kNakNegativeAcknowledge, out, base);
        return false;
    }
    double converted = 0;
    if (wide)
        converted = entry->DataType == MapRule::kSInt32 ? double(static_cast<int32_t>(value)) : double(value);
    else
        converted = entry->DataType == MapRule::kSInt16 ? double(static_cast<int16_t>(value)) : double(value);
    // The client sends the scaled number: 235 with a scale of 10 is stored as 23.5. A scale of 0
    // means no scaling and also avoids the division by zero.
    if (entry->Scale != 0)
        converted /= entry->Scale;
    MBusVars::AddVarBufferValue(pairs, StartAddress, static_cast<float>(converted));
    return true;
}

void TMODBUSData::DeviceIdentification(TResponseState& state, const TEngineSettings& settings, std::string& out)
{
    // Leaves the answer empty, so no response is sent for other MEI types.
    if (MEIType != kMeiReadDeviceId)
        return;
    const size_t base = out.size();
    // Exceptions of this function carry the MEI type between the function byte and the code, which
    // the general Exception does not write: after the unit id come 0xAB, 14 and the code.
    auto meiException = [&](uint8_t code) {
        state.ErrorCode = code;
        out.resize(base);
        AppendHead(out, 43 | 0x80);
        out += static_cast<char>(kMeiReadDeviceId);
        out += static_cast<char>(code);
    };
    try {
        const uint8_t r = ObjectId;
        uint8_t conformity = 0;
        std::vector<uint8_t> objects;
        switch (ReadDeviceIdCode) {
        case 1:
            conformity = 0x81;
            // The requested object id is where the list starts: 1 gives objects 1 and 2. An id
            // above 2 gives an empty list, which is still a normal answer with a count of 0.
            for (uint8_t id = 0; id <= 2; ++id)
                if (id >= r)
                    objects.push_back(id);
            break;
        case 2:
            conformity = 0x82;
            for (uint8_t id = 3; id <= 5; ++id)
                if (id >= r)
                    objects.push_back(id);
            break;
        case 3:
            conformity = 0x83;
            if (r <= 128)
                objects.push_back(128);
            break;
        case 4:
            // Code 4 asks for one single object, and the conformity byte follows the range its id
            // lies in. An id without an object here, such as 50, gives a count of 0.
            conformity = r <= 2 ? 0x81 : (r <= 127 ? 0x82 : 0x83);
            if (r <= 5 || r == 128)
                objects.push_back(r);
            break;
        default:
            return meiException(kIllegalDataValue);
        }
        AppendHead(out, 43);
        out += static_cast<char>(kMeiReadDeviceId);
        out += static_cast<char>(ReadDeviceIdCode);
        out += static_cast<char>(conformity);
        out += '\0';  // no more follows
        out += '\0';  // next object id
        out += static_cast<char>(objects.size());
        for (uint8_t id : objects) {
            std::string text;
            switch (id) {
            case 0:
                text = "Drevon Software House";
                break;
            case 1:
                text = "Kovaltrima";
                break;
            case 2:
                text = "4.1";
                break;
            case 3:
                text = "unknown";
                break;
            case 4:
                text = settings.Manufacturer;
                break;
            case 5:
                text = settings.DeviceName;
                break;
            case 128:
                // The block is mapped when first needed and tried again at each such read until
                // that succeeds. Without it the text still goes out, with state 0.
                if (!IsKernelBlockMapped())
                    MapKernelBlock();
                text = BuildKernelStatusText(GetKernelState(), Map ? Map->Count : 0);
                break;
            }
            // Converted before the length is taken, because the length counts the bytes sent: a
            // Cyrillic letter has two bytes in UTF-8 but one in code page 1251.
            const std::string bytes = Cp1251::FromUtf8(text);
            out += static_cast<char>(id);
            out += static_cast<char>(bytes.size() & 0xFF);
            out += bytes;
        }
    } catch (const std::exception&) {
        // Drops the objects already written, so the client never gets a list cut off in the
        // middle.
        meiException(kIllegalDataAddress);
    }
}

// ---- MBAP

void TMODBUS_TCP_Data::Reset()
{
    TMODBUSData::Reset();
    TransactionId = 0;
}

bool TMODBUS_TCP_Data::ParseRequest(std::string_view frame)
{
    TransactionId = 0;
    UnitId = 255;
    if (frame.size() < kMbapSize) {
        // An empty PDU clears the fields of the previous request, so they cannot be taken for
        // those of this refused frame.
        TMODBUSData::ParseRequest({});
        return false;
    }
    size_t pos = 0;
    uint16_t protocol = 0, length = 0;
    ReadWordBE(frame, pos, TransactionId);
    ReadWordBE(frame, pos, protocol);
    ReadWordBE(frame, pos, length);
    // The length counts the bytes behind its own field, unit id included: a 12-byte read request
    // must say 6. The frame has to be passed alone, without bytes of the next request.
    if (protocol != 0 || length != frame.size() - pos) {
        TMODBUSData::ParseRequest({});
        return false;
    }
    UnitId = static_cast<uint8_t>(frame[pos++]);
    return TMODBUSData::ParseRequest(frame.substr(pos));
}

bool TMODBUS_TCP_Data::BuildResponse(TResponseState& state, std::string& response, MBusVars::TVarBufferClass& pairs)
{
    // The PDU goes straight behind the head, whose length is filled in once it is known.
    response.clear();
    // The client's transaction id is sent back so that it can match the answer to its request.
    AppendWordBE(response, TransactionId);
    AppendWordBE(response, 0);
    AppendWordBE(response, 0);
    constexpr size_t kHead = 6;
    if (!AppendPdu(state, response, pairs)) {
        // Removes the head as well; a head without a PDU must not be sent.
        response.clear();
        return false;
    }
    // The unit id written by AppendHead belongs to the counted part: a read of two registers gives
    // unit id, function, byte count and four data bytes, so the length is 7 and the whole answer
    // 13 bytes.
    const size_t length = response.size() - kHead;
    response[4] = static_cast<char>((length >> 8) & 0xFF);
    response[5] = static_cast<char>(length & 0xFF);
    return true;
}

}  // namespace MBusData
