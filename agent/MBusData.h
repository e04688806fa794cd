#pragma once
// The Modbus-TCP server protocol engine: one received request in, one answer out. It
// checks the MBAP header, parses the PDU, decides whether the request is for this
// station and answers from the register map, the extended register blocks or the
// device-identification objects (object 128 carries the local core's state and clock).
// Writes are not applied here: they become (register, value) pairs that the owner's
// TEngineHost hands to the value buffer.
//
// Byte order on the wire is big-endian. A 32-bit tag is READ low word first but WRITTEN
// (function 16) high word first; the remote link driver relies on both.
//
// Runs in the GUI thread, one request at a time.
#include <cstdint>
#include <string>
#include <string_view>

#include "agent/MBusExtend.h"
#include "agent/MBusVars.h"
#include "kit/wire/ByteOrder.h"

namespace MBusData {

// The settings the engine reads at every request, so changes take effect at once.
struct TEngineSettings {
    uint8_t Address = 255;                               // station address compared with the unit id
    bool IgnoreAddress = true;                           // answer every unit id but 0
    std::string DeviceName = "Kovaltrima";               // object 5
    std::string Manufacturer = "Drevon Software House";  // object 4
    bool StrictAddressCheck = false;                     // a missing register fails the whole read
    int32_t DefaultValue = 0;                            // sent in place of a missing register
};

// What the engine needs from the agent around it; the agent module implements it.
class TEngineHost {
public:
    virtual ~TEngineHost() = default;
    // The current settings, read at every request; the reference stays valid while the
    // host lives.
    virtual const TEngineSettings& GetSettings() const = 0;
    // A failure inside the engine: -12 unsupported function code (text empty: the error
    // object's own text of the code), -8 truncated request (the reader's text).
    virtual void ReportError(int32_t code, const std::string& text) = 0;
    // The pairs of an accepted write, to the value buffer; the host takes them out.
    virtual void HandOverWrites(MBusVars::TVarBufferClass& pairs) = 0;
};

// What the state window learns of an answered request.
struct TResponseState {
    int32_t FunctionCode = 0;
    int32_t StartAddress = 0;
    int32_t Quantity = 0;   // quantity, or the written value of 5 and 6
    int32_t ErrorCode = 0;  // 0, or the Modbus exception code answered
};

constexpr int32_t kMaxReadRegisters = 120;

class TMODBUSData {
public:
    TMODBUSData();
    virtual ~TMODBUSData() = default;

    // What the engine answers from; any of them may be nullptr (no map = empty map,
    // no blocks, default settings, reports and writes dropped).
    void Attach(const MBusVars::TAGENTVariableList* map, const MBusExtend::TAdditionalDriverProc* extend,
                TEngineHost* host);

    // Back to the state of a fresh object: unit id 255, the other fields 0, no rights.
    virtual void Reset();
    // Unit id 0 is never served; else any unit id with "Ignore Address", or the station's.
    virtual bool IsAuthorized() const;
    // Parses a PDU (function code onwards). False when it is shorter than 2 bytes.
    virtual bool ParseRequest(std::string_view pdu);
    // Builds the answer (unit id onwards) into response; false when there is nothing
    // to send. Accepted writes go to the host's value buffer through pairs.
    virtual bool BuildResponse(TResponseState& state, std::string& response, MBusVars::TVarBufferClass& pairs);

    // The parsed request.
    uint8_t UnitId = 255;
    uint8_t FunctionCode = 0;
    uint16_t StartAddress = 0;
    uint16_t Quantity = 0;
    uint8_t MEIType = 0;
    uint8_t ReadDeviceIdCode = 0;
    uint8_t ObjectId = 0;
    uint8_t ByteCount = 0;
    uint8_t ExceptionStatus = 0;
    std::string Data;
    // Rights of the client connection, set before each request.
    bool ReadOnly = false;
    bool FullAccess = false;

protected:
    const TEngineSettings& Settings() const;
    void Report(int32_t code, const std::string& text) const;
    // Appends the answer (unit id onwards) to out, which keeps what it held before; false
    // when there is nothing to send (out as it was).
    bool AppendPdu(TResponseState& state, std::string& out, MBusVars::TVarBufferClass& pairs);

    const MBusVars::TAGENTVariableList* Map = nullptr;
    const MBusExtend::TAdditionalDriverProc* Extend = nullptr;
    TEngineHost* Host = nullptr;

private:
    // The request fields after the unit id back to 0, no data.
    void ClearRequest();
    // Each appends its answer at out's end; an exception answer replaces what it began.
    void ReadRegisters(TResponseState& state, const TEngineSettings& settings, std::string& out);
    void WriteSingle(TResponseState& state, MBusVars::TVarBufferClass& pairs, std::string& out);
    void WriteDouble(TResponseState& state, MBusVars::TVarBufferClass& pairs, std::string& out);
    // Where a written value goes, for function 6 and (wide) 16 alike: above the map to the
    // extension, else to the tag at the address, by its type and scale. False, with the
    // exception answered, when the write is refused.
    bool RouteWrite(TResponseState& state, uint32_t value, bool wide, MBusVars::TVarBufferClass& pairs,
                    std::string& out, size_t base);
    void DeviceIdentification(TResponseState& state, const TEngineSettings& settings, std::string& out);
    void Exception(TResponseState& state, uint8_t code, std::string& out, size_t base) const;
    void AppendHead(std::string& out, uint8_t function) const;
    void HandOver(MBusVars::TVarBufferClass& pairs) const;
};

class TMODBUS_TCP_Data : public TMODBUSData {
public:
    void Reset() override;
    // A whole MBAP frame: at least 7 bytes, protocol id 0 and a length that counts
    // exactly the bytes after it; false when it is not a Modbus frame. The PDU after the
    // unit id is parsed as the base class does.
    bool ParseRequest(std::string_view frame) override;
    // The MBAP answer around the base class's answer; false when there is nothing to send.
    bool BuildResponse(TResponseState& state, std::string& response, MBusVars::TVarBufferClass& pairs) override;

    uint16_t TransactionId = 0;
};

// Framing of a client's byte stream by the MBAP length.
enum class TFrameCheck {
    Incomplete,  // more bytes are needed
    Complete,    // frameSize bytes at the front form one request
    Invalid,     // the header cannot start a Modbus frame (protocol id not 0, length
                 // below 2 or above 254)
};
TFrameCheck CheckFrame(std::string_view buffered, size_t& frameSize);

bool IsSupportedFunctionCode(uint8_t functionCode);

// Big-endian helpers (kit/ByteOrder.h).
using ByteOrder::AppendDWordBE;
using ByteOrder::AppendWordBE;
using ByteOrder::ReadWordBE;

// The core's kernel state block, mapped read-only (made when it does not exist yet).
bool MapKernelBlock();
void UnmapKernelBlock();
bool IsKernelBlockMapped();
// The state byte mapped 0 -> 1, 1 -> 2, 2 -> 3; anything else, or no mapping, 0.
int32_t GetKernelState();
// "state|d-m-yyyy h:n:s:ms|tag count" with the local clock of now.
std::string BuildKernelStatusText(int32_t state, int32_t tagCount);

}  // namespace MBusData
