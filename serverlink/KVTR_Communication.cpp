#include "serverlink/KVTR_Communication.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>

#include "core/VLApi.h"
#include "kit/wire/ByteOrder.h"
#include "platform/format/NumFmt.h"
#include "platform/ipc/Icmp.h"
#include "platform/ipc/ThreadPolicy.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"
#include "platform/time/Clock.h"
#include "platform/time/LocalClock.h"
#include "platform/win/Window.h"
#include "serverlink/CrcTools.h"

namespace KVTR_Communication {

using KVTR_BaseClasses::AddReceivedValue;
using KVTR_BaseClasses::kOriginPoll;
using KVTR_BaseClasses::kOriginWrite;

namespace {

constexpr size_t kMbapHead = 6;  // transaction id, protocol id, length
constexpr size_t kMaxFrame = kMbapHead + 0xFFFF;

std::atomic<int32_t> gRunningThreads{0};
std::atomic<TTerminalWindowFunction> gTerminalWindow{nullptr};
std::mutex gCurrentLock;
TDriverTread* gCurrent = nullptr;

using ByteOrder::AppendWordBE;

// The word at at; the caller has checked that two bytes are there.
uint16_t WordAt(const TBytes& b, size_t at)
{
    return ByteOrder::WordBE(b.data() + at);
}

void AppendCrc(TBytes& pdu)
{
    // The CRC covers the unit id and the PDU before it; the swapped value written high
    // byte first puts the CRC's low byte first.
    AppendWordBE(pdu, CrcTools::Crc16Modbus(pdu.data(), static_cast<uint16_t>(pdu.size())));
}

// A decimal number of digits only (after trimming), within int32.
bool ParseDecimal(const std::string& text, int32_t& value)
{
    const std::string t = StrUtils::Trim(text);
    if (t.empty() || t.size() > 9)
        return false;
    int32_t v = 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

// Sleeps ms milliseconds; a stop request ends the sleep at once. True when stopped.
bool SleepUnlessStopped(const std::stop_token& stop, int ms)
{
    std::mutex lock;
    std::condition_variable_any stopped;
    std::unique_lock held(lock);
    // Nothing but the stop request wakes it: the wait is the sleep.
    stopped.wait_for(held, stop, std::chrono::milliseconds(ms), [] { return false; });
    return stop.stop_requested();
}

int64_t MsSince(uint64_t tick)
{
    return static_cast<int64_t>(Clock::TickCount64() - tick);
}

}  // namespace

// ---------------------------------------------------------------------------------
// Status object and clock

bool ParseServerStatus(const std::string& text, TKernelStatusInfo& info)
{
    const size_t first = text.find('|');
    if (first == std::string::npos || first < 1)
        return false;
    int32_t state = 0;
    if (!ParseDecimal(text.substr(0, first), state) || state > 3)
        return false;
    const std::string rest = text.substr(first + 1);
    const size_t second = rest.find('|');
    if (second == std::string::npos || second < 1)
        return false;
    int32_t count = 0;
    if (!ParseDecimal(rest.substr(second + 1), count))
        return false;
    info.KernelState = static_cast<uint8_t>(state);
    info.Time = StrUtils::Trim(rest.substr(0, second));
    info.TagCount = count;
    return true;
}

bool DecodeServerTime(const std::string& text, DateTime::TDateTime& value)
{
    // day-month-year hour:minute:second:millisecond
    const char separators[] = {'-', '-', ' ', ':', ':', ':'};
    int32_t parts[7] = {};
    std::string rest = text;
    for (int i = 0; i < 6; ++i) {
        const size_t at = rest.find(separators[i]);
        if (at == std::string::npos || at < 1 || !ParseDecimal(rest.substr(0, at), parts[i]))
            return false;
        rest = rest.substr(at + 1);
    }
    if (!ParseDecimal(rest, parts[6]))
        return false;
    DateTime::TDateTime date = 0, time = 0;
    if (!DateTime::TryEncodeDate(parts[2], parts[1], parts[0], date) ||
        !DateTime::TryEncodeTime(parts[3], parts[4], parts[5], parts[6], time))
        return false;
    value = date >= 0 ? date + time : date - time;
    return true;
}

bool EnableSystemTimePrivilege()
{
    // The right to set the clock is checked by the setting itself.
    return true;
}

bool SetLocalClock(DateTime::TDateTime value)
{
    if (!EnableSystemTimePrivilege())
        return false;
    return LocalClock::SetLocalTime(value, nullptr);
}

// ---------------------------------------------------------------------------------
// TServer

TServer::TServer() : LastPollTick(Clock::TickCount64()) {}

void TServer::Assign(const TServer& other)
{
    Settings = other.Settings;
}

void TServer::AddMbapHead(TBytes& pdu)
{
    ++TransactionId;
    if (TransactionId > kMaxTransactionId)
        TransactionId = 1;
    const uint16_t length = static_cast<uint16_t>(pdu.size());
    const uint8_t head[kMbapHead] = {
        static_cast<uint8_t>(TransactionId >> 8), static_cast<uint8_t>(TransactionId & 0xFF), 0, 0,
        static_cast<uint8_t>(length >> 8),        static_cast<uint8_t>(length & 0xFF)};
    pdu.insert(pdu.begin(), head, head + kMbapHead);
}

bool TServer::BuildReadRequest(int32_t index, TReqwestParams& params, TBytes& request)
{
    request.clear();
    const uint8_t unit = static_cast<uint8_t>(Settings.DeviceAddress & 0xFF);
    KVTR_BaseClasses::TProjectVariableList* map = Context.Map;
    if (index == 0 && map)
        map->ResetCursor();
    int32_t start = 0, count = 0;
    if (map && map->NextReadBlock(start, count) > 0) {
        request = {unit, 3};
        AppendWordBE(request, static_cast<uint16_t>(start));
        AppendWordBE(request, static_cast<uint16_t>(count));
        AppendCrc(request);
        StatusRequested = false;
        params.Count = count;
        params.Start = start;
    } else if (Settings.Synchronization && !StatusRequested) {
        request = {unit, 43, 14, 4, 128};
        AppendCrc(request);
        StatusRequested = true;
        params.Count = 1;
    } else {
        return false;
    }
    AddMbapHead(request);
    params.Request = request;
    return true;
}

int32_t TServer::CheckFrame(const TBytes& answer)
{
    if (answer.size() <= kMbapHead)
        return kErrMalformed;
    TransactionId = WordAt(answer, 0);
    if (WordAt(answer, 2) != 0 || WordAt(answer, 4) != answer.size() - kMbapHead)
        return kErrMalformed;
    return 0;
}

int32_t TServer::ParseReadResponse(int32_t sentLength, const TBytes& answer, TReceivedBuffer& received,
                                   TReqwestParams& params)
{
    if (sentLength < 0)
        return kErrNothingSent;
    params.Answer = answer;
    if (const int32_t framing = CheckFrame(answer))
        return framing;
    if (answer.size() < kMbapHead + 2)
        return kErrMalformed;
    const uint8_t unit = answer[6];
    const uint8_t function = answer[7];
    size_t dataAt = 8;
    if (function != 43 && answer.size() > 8)
        dataAt = 9;  // the byte count, checked through the data's length
    if (unit != static_cast<uint8_t>(Settings.DeviceAddress & 0xFF))
        return kErrUnit;
    if (function == 0x83 || function == 0xAB)
        return kErrException;
    if (function != 3 && function != 43)
        return kErrFunction;
    if (function == 43)
        return ProcessServerStatus(TBytes(answer.begin() + static_cast<std::ptrdiff_t>(dataAt), answer.end()));

    // The registers are decoded where they lie in the answer.
    const size_t dataSize = answer.size() - dataAt;
    if (dataSize != size_t(params.Count) * 2)
        return kErrMalformed;
    KVTR_BaseClasses::TProjectVariableList* map = Context.Map;
    if (!map)
        return 0;
    int32_t address = params.Start;
    size_t at = 0;
    int32_t index = -1;
    while (true) {
        const KVTR_BaseClasses::TProjectVariable* entry = map->FindByAddressFrom(address, index);
        if (!entry)
            break;
        if (MapRule::Is32Bit(entry->DataType)) {
            if (at + 4 > dataSize)
                break;
            // The agent sends a 32-bit tag LOW word first.
            const uint32_t raw =
                uint32_t(WordAt(answer, dataAt + at)) | (uint32_t(WordAt(answer, dataAt + at + 2)) << 16);
            const float value = entry->DataType == MapRule::kSInt32 ? float(static_cast<int32_t>(raw)) : float(raw);
            AddReceivedValue(received, Settings.DeviceAddress, address, kOriginPoll, value);
            address += 2;
            at += 4;
        } else {
            if (at + 2 > dataSize)
                break;
            const uint16_t raw = WordAt(answer, dataAt + at);
            const float value = entry->DataType == MapRule::kSInt16 ? float(static_cast<int16_t>(raw)) : float(raw);
            AddReceivedValue(received, Settings.DeviceAddress, address, kOriginPoll, value);
            address += 1;
            at += 2;
        }
        ++ValuesInCycle;
    }
    return 0;
}

int32_t TServer::ProcessServerStatus(const TBytes& data)
{
    // [14][4][conformity][more][next][count = 1][0x80][length][text]
    if (data.size() <= 5 || data[0] != 14 || data[1] != 4 || data[5] != 1)
        return kErrMalformed;
    if (data.size() < 8 || data[6] != 0x80 || data[7] == 0 || data.size() - 8 != data[7])
        return kErrMalformed;
    KVTR_BaseClasses::TFailureManagerClass* errors = Context.Errors;
    try {
        const std::string text(data.begin() + 8, data.end());
        TKernelStatusInfo info;
        if (!ParseServerStatus(text, info))
            return kErrMalformed;
        DateTime::TDateTime remote = 0;
        if (!DecodeServerTime(info.Time, remote)) {
            if (errors)
                errors->ReportMessage(0, "Ошибка декодировки времени на сервере.");
            return kErrMalformed;
        }
        const DateTime::TDateTime local = DateTime::Now();
        // Whole seconds of the difference counted from whole milliseconds, so that the
        // day fraction's rounding cannot turn 10 s into 9.999 s.
        const int64_t seconds = std::llround((remote - local) * 86400000.0) / 1000;
        if (std::llabs(seconds) >= kClockToleranceS && !SetLocalClock(remote) && errors)
            errors->ReportMessage(0, "Нет прав на изменение времени на рабочей станции.");
    } catch (...) {
        if (errors)
            errors->ReportMessage(0, "Ошибка конвертации времени сервера.");
    }
    return 0;
}

bool TServer::BuildWriteRequest(int32_t index, const TWriteCommand& command, TBytes& request, TReqwestParams& params)
{
    if (MapRule::Is32Bit(command.DataType))
        return BuildWrite32Request(index, command, request, params);
    request.clear();
    uint32_t raw = 0;
    if (index != 0 || !MapRule::RegisterValue(command.NewValue, command.Scale, raw))
        return false;
    request = {static_cast<uint8_t>(Settings.DeviceAddress & 0xFF), 6};
    AppendWordBE(request, static_cast<uint16_t>(command.Address));
    AppendWordBE(request, static_cast<uint16_t>(raw & 0xFFFF));
    AddMbapHead(request);
    params.Count = 1;
    params.Start = command.Address;
    params.Request = request;
    return true;
}

bool TServer::BuildWrite32Request(int32_t index, const TWriteCommand& command, TBytes& request, TReqwestParams& params)
{
    request.clear();
    uint32_t raw = 0;
    if (index != 0 || !MapRule::RegisterValue(command.NewValue, command.Scale, raw))
        return false;
    request = {static_cast<uint8_t>(Settings.DeviceAddress & 0xFF), 16};
    AppendWordBE(request, static_cast<uint16_t>(command.Address));
    AppendWordBE(request, 2);
    request.push_back(4);
    // Written HIGH word first, as the agent takes a 32-bit write.
    AppendWordBE(request, static_cast<uint16_t>(raw >> 16));
    AppendWordBE(request, static_cast<uint16_t>(raw & 0xFFFF));
    AddMbapHead(request);
    params.Count = 2;
    params.Start = command.Address;
    params.Request = request;
    return true;
}

int32_t TServer::ParseWriteResponse(int32_t index, const TWriteCommand& command, TReceivedBuffer& received,
                                    TReqwestParams& params, const TBytes& answer)
{
    if (index != 0)
        return kErrNothingSent;
    LastException = 0;
    params.Answer = answer;
    if (MapRule::Is32Bit(command.DataType))
        return ParseWrite32Response(index, command, received, params, answer);
    if (const int32_t framing = CheckFrame(answer))
        return framing;
    if (answer.size() < kMbapHead + 2)
        return kErrMalformed;
    if (answer[6] != static_cast<uint8_t>(Settings.DeviceAddress & 0xFF))
        return kErrUnit;
    if (answer[7] == 0x86) {
        if (answer.size() > 8)
            LastException = answer[8];
        return kErrException;
    }
    if (answer[7] != 6)
        return kErrFunction;
    if (answer.size() < 12 || WordAt(answer, 8) != static_cast<uint16_t>(command.Address))
        return kErrMalformed;
    const uint16_t raw = WordAt(answer, 10);
    const float value = command.Signed ? float(static_cast<int16_t>(raw)) : float(raw);
    AddReceivedValue(received, Settings.DeviceAddress, command.Address, kOriginWrite, value);
    return 0;
}

int32_t TServer::ParseWrite32Response(int32_t index, const TWriteCommand& command, TReceivedBuffer& received,
                                      TReqwestParams& params, const TBytes& answer)
{
    if (index != 0)
        return kErrNothingSent;
    LastException = 0;
    if (const int32_t framing = CheckFrame(answer))
        return framing;
    auto confirm = [&](float value) {
        AddReceivedValue(received, Settings.DeviceAddress, command.Address, kOriginWrite, value, true);
    };
    if (answer.size() < kMbapHead + 2)
        return kErrMalformed;
    if (answer[6] != static_cast<uint8_t>(Settings.DeviceAddress & 0xFF)) {
        confirm(command.OldValue);
        return kErrUnit;
    }
    if (answer[7] == 0x90) {
        confirm(command.OldValue);
        if (answer.size() > 8)
            LastException = answer[8];
        return kErrException;
    }
    if (answer[7] != 16) {
        confirm(command.OldValue);
        return kErrFunction;
    }
    if (answer.size() < 10 || WordAt(answer, 8) != static_cast<uint16_t>(command.Address))
        return kErrMalformed;
    confirm(command.NewValue);
    return 0;
}

void TServer::UpdateLinkState(bool success)
{
    if (success) {
        if (!Linked) {
            SetLinkStateTag(true);
            Linked = true;
        }
        FailureCount = 0;
        return;
    }
    if (FailureCount <= Settings.MaxTryCounter) {
        Linked = true;
        ++FailureCount;
        return;
    }
    if (Linked) {
        SetLinkStateTag(false);
        Linked = false;
    }
}

void TServer::SetLinkStateTag(bool linked)
{
    if (!linked && Context.Errors)
        Context.Errors->ReportError(kErrLinkLost);
    const std::string name = StrUtils::Trim(Settings.LinkStateVarName);
    if (name.empty())
        return;
    if (LinkTagId == -1) {
        CoreRecords::TVariableInfo info;
        std::memset(&info, 0, sizeof info);
        char key[sizeof info.Name + 1];
        FixedText::WriteZ(key, sizeof key, name);
        LinkTagId = VLGetVariableInfoByName(key, nullptr, &info) == 0 ? info.Id : -100;
    }
    if (LinkTagId != -100 && Context.Kernel)
        Context.Kernel->AddValue(LinkTagId, linked ? 0.0f : 1.0f);
}

std::string HexDump(const TBytes& bytes)
{
    static const char* kDigits = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 4);
    for (uint8_t b : bytes) {
        text += '(';
        text += kDigits[b >> 4];
        text += kDigits[b & 0xF];
        text += ')';
    }
    return text;
}

// ---------------------------------------------------------------------------------
// Socket connection

int PingHost(const std::string& address, int timeoutMs, const TcpClient::TStopCheck& stop)
{
    std::string reply;
    const int ms = Icmp::Ping(address, timeoutMs, reply, stop);
    return ms >= 0 ? ms : -1;
}

TTCPSocketConnection::TTCPSocketConnection() = default;

TTCPSocketConnection::~TTCPSocketConnection()
{
    Disconnect();
}

int32_t TTCPSocketConnection::Connect()
{
    const int timeout = TimeOut > 0 ? TimeOut : 1;
    if (Icmp && PingHost(Address, timeout, Stop) < 0)
        return kErrConnect;
    Disconnect();
    // Only a numeric address: a name lookup could block beyond the time-out.
    TcpClient::TOptions options;
    options.NoDelay = true;
    if (!FClient.Connect(StrUtils::Trim(Address), Port, uint32_t(timeout), options, Stop)) {
        if (Errors && !(Stop && Stop()))
            Errors->ReportMessage(kErrConnect, "Ошибка работы с удаленным сокетом.");
        Disconnect();
        return kErrConnect;
    }
    return 0;
}

int32_t TTCPSocketConnection::Disconnect()
{
    FClient.Close();
    return 0;
}

int32_t TTCPSocketConnection::Send(const TBytes& request)
{
    if (!FClient.IsOpen())
        return kErrSend;
    const int timeout = TimeOut > 0 ? TimeOut : 1;
    if (!FClient.SendAll(request.data(), request.size(), uint32_t(timeout), Stop))
        return kErrSend;
    return static_cast<int32_t>(request.size());
}

int32_t TTCPSocketConnection::Receive(TBytes& answer)
{
    answer.clear();
    if (!FClient.IsOpen())
        return kErrNoAnswer;
    const uint64_t start = Clock::TickCount64();
    const int timeout = TimeOut > 0 ? TimeOut : 1;
    // Room for any answer of the agent; the head's length field may ask for more.
    constexpr size_t kRoom = 512;
    answer.resize(kRoom);
    size_t have = 0;
    size_t wanted = 0;  // 0 until the head tells the whole length
    // TCP keeps no segment boundaries: an answer taken in one read would be cut wherever a
    // segment ends and then fail the length check, so it is read until its MBAP length is
    // whole, all within the one time-out.
    for (;;) {
        const int64_t left = timeout - MsSince(start);
        if (left <= 0 || !FClient.WaitReadable(uint32_t(left), Stop))
            break;  // the time-out ran out, or the module stops
        const int32_t n = FClient.ReceiveNow(answer.data() + have, answer.size() - have);
        if (n == TcpClient::NothingYet)
            continue;
        if (n == TcpClient::ReceiveFailed) {
            answer.resize(have);
            return have == 0 ? kErrNoAnswer : static_cast<int32_t>(have);
        }
        if (n == TcpClient::ReceiveClosed)
            break;  // the peer closed: what came is the answer
        have += static_cast<size_t>(n);
        if (wanted == 0 && have >= kMbapHead) {
            wanted = std::min(kMaxFrame, kMbapHead + WordAt(answer, 4));
            if (answer.size() < wanted)
                answer.resize(wanted);
        }
        if (wanted != 0 && have >= wanted)
            break;
    }
    answer.resize(have);
    return static_cast<int32_t>(have);
}

// ---------------------------------------------------------------------------------
// Poll thread

int32_t RunningThreadCount()
{
    return gRunningThreads.load();
}

void SetTerminalWindowFunction(TTerminalWindowFunction function)
{
    gTerminalWindow.store(function);
}

uint32_t TerminalWindow()
{
    const TTerminalWindowFunction function = gTerminalWindow.load();
    return function ? function() : 0;
}

void SetCurrentThread(TDriverTread* thread)
{
    std::lock_guard lock(gCurrentLock);
    gCurrent = thread;
}

bool GetTerminalState(TTerminalState& state)
{
    std::lock_guard lock(gCurrentLock);
    if (!gCurrent)
        return false;
    state = gCurrent->TerminalState();
    return true;
}

TDriverTread::TDriverTread(TLinkContext context)
    : FContext(context), FConnection(CreateConnection()), FServer(CreateServer())
{
}

TDriverTread::~TDriverTread()
{
    Stop();
    Join();
}

std::unique_ptr<TTCPSocketConnection> TDriverTread::CreateConnection()
{
    return std::make_unique<TTCPSocketConnection>();
}

std::unique_ptr<TServer> TDriverTread::CreateServer()
{
    return std::make_unique<TServer>();
}

int32_t TDriverTread::Setup(const TServer& server)
{
    FServer = CreateServer();
    FServer->Assign(server);
    FServer->Context = FContext;
    FConnection->Address = FServer->Settings.IpAddress;
    FConnection->Port = FServer->Settings.IpPort;
    FConnection->TimeOut = FServer->Settings.TimeOut;
    FConnection->Icmp = FServer->Settings.IcmpEnabled;
    FConnection->Errors = FContext.Errors;
    // The connection is used by the poll thread alone, which also sets FStop.
    FConnection->Stop = [this] { return FStop.stop_requested(); };
    return 0;
}

int32_t TDriverTread::Start()
{
    FCommandMarker = -1;
    if (!FThread.joinable()) {
        // Counted before the thread runs, so a stop that comes at once still waits for it.
        ++gRunningThreads;
        FThread = std::jthread([this](std::stop_token stop) { Execute(stop); });
    }
    return 0;
}

int32_t TDriverTread::Stop()
{
    FCommandMarker = -1;
    if (FThread.joinable())
        FThread.request_stop();
    return 0;
}

int32_t TDriverTread::Finish()
{
    return 0;
}

void TDriverTread::Join()
{
    if (FThread.joinable())
        FThread.join();
}

void TDriverTread::Execute(std::stop_token stop)
{
    ThreadPolicy::RunAsBackgroundWork();
    FStop = stop;
    // The thread never stops on an error: a turn that throws is journalled and the next
    // turn comes as usual.
    while (!stop.stop_requested()) {
        if (SleepUnlessStopped(stop, kTurnMs))
            break;
        try {
            TWriteCommand command;
            if (FContext.Commands && FContext.Commands->TakeFirst(command))
                WriteCommand(command);
            else
                PollCycle();
            if (FContext.Kernel)
                FContext.Kernel->Flush();
        } catch (const std::exception& error) {
            ReportCaught("poll thread", error.what());
        } catch (...) {
            ReportCaught("poll thread", nullptr);
        }
    }
    --gRunningThreads;
}

void TDriverTread::ReportCaught(const char* where, const char* what)
{
    std::string text = std::string("Исключение (") + where + "): " + (what ? what : "неизвестное исключение");
    // A fault that repeats every turn is journalled once, until another one comes.
    if (text == FLastCaught)
        return;
    FLastCaught = text;
    if (FContext.Errors)
        FContext.Errors->ReportMessage(kErrDriver, text);
}

void TDriverTread::Failure(int32_t code)
{
    // A wait the stop cut short: the link did not fail, and its state stays as it was.
    if (FStop.stop_requested())
        return;
    if (FContext.Errors)
        FContext.Errors->ReportError(code);
    FServer->UpdateLinkState(false);
}

void TDriverTread::ClearLog(TLog& log)
{
    std::lock_guard lock(FStateLock);
    log.Count = 0;
}

void TDriverTread::AddLine(TLog& log, const char* text)
{
    std::lock_guard lock(FStateLock);
    if (log.Count == log.Lines.size())
        log.Lines.emplace_back();
    TLogLine& line = log.Lines[log.Count++];
    line.Text = text;
    line.Dump = false;
}

void TDriverTread::AddExchange(TLog& log, const char* direction, const TBytes& bytes)
{
    std::lock_guard lock(FStateLock);
    if (log.Count == log.Lines.size())
        log.Lines.emplace_back();
    TLogLine& line = log.Lines[log.Count++];
    line.Text = direction;
    line.Dump = true;
    line.Bytes.assign(bytes.begin(), bytes.end());
}

std::vector<std::string> TDriverTread::TLog::Format() const
{
    std::vector<std::string> lines;
    lines.reserve(Count);
    for (size_t i = 0; i < Count; ++i)
        lines.push_back(Lines[i].Dump ? Lines[i].Text + HexDump(Lines[i].Bytes) : std::string(Lines[i].Text));
    return lines;
}

void TDriverTread::NotifyTerminal()
{
    if (const uint32_t window = TerminalWindow())
        Win::SendMessage(window, kTerminalMessage, 0, 0);
}

void TDriverTread::PollCycle()
{
    const int64_t since = MsSince(FServer->LastPollTick);
    {
        std::lock_guard lock(FStateLock);
        FMsSincePoll = static_cast<int32_t>(std::min<int64_t>(since, INT32_MAX));
    }
    if (since < FServer->Settings.Interval)
        return;
    const uint64_t started = Clock::TickCount64();
    ClearLog(FPollLines);
    FServer->LastPollTick = started;
    AddLine(FPollLines, "Открытие удаленного порта");
    try {
        if (FConnection->Connect() != 0) {
            Failure(kErrConnect);
        } else {
            TReqwestParams params;
            params.TimeOut = FServer->Settings.TimeOut;
            FServer->ValuesInCycle = 0;
            int32_t index = 0;
            TBytes& request = FRequest;
            TBytes& answer = FAnswer;
            bool more = FServer->BuildReadRequest(index, params, request);
            while (more && !FStop.stop_requested() && (!FContext.Commands || FContext.Commands->Empty())) {
                AddExchange(FPollLines, "-->SERVER: ", request);
                const int32_t sent = FConnection->Send(request);
                if (sent < static_cast<int32_t>(request.size())) {
                    Failure(kErrSend);
                    break;
                }
                if (FConnection->Receive(answer) <= 0) {
                    Failure(kErrNoAnswer);
                    break;
                }
                AddExchange(FPollLines, "SERVER-->: ", answer);
                const int32_t code = FServer->ParseReadResponse(sent, answer, FReceived, params);
                if (code != 0) {
                    FReceived.clear();
                    Failure(code);
                    break;
                }
                FServer->UpdateLinkState(true);
                if (FContext.Kernel && FContext.Map)
                    FContext.Kernel->ApplyReceivedValues(KVTR_BaseClasses::kSourceName, *FContext.Map, FReceived);
                else
                    FReceived.clear();
                more = FServer->BuildReadRequest(++index, params, request);
            }
        }
    } catch (const std::exception& error) {
        FReceived.clear();
        ReportCaught("poll cycle", error.what());
    } catch (...) {
        FReceived.clear();
        ReportCaught("poll cycle", nullptr);
    }
    FConnection->Disconnect();
    {
        std::lock_guard lock(FStateLock);
        FLastDuration = static_cast<int32_t>(MsSince(started));
        FLastValues = FServer->ValuesInCycle;
    }
    NotifyTerminal();
}

void TDriverTread::WriteCommand(const TWriteCommand& command)
{
    const uint64_t started = Clock::TickCount64();
    ClearLog(FCommandLines);
    AddLine(FCommandLines, "Открытие удаленного порта");
    // The code of the step that failed; the write is confirmed only by a good answer.
    int32_t failed = kErrBadCommand;
    bool written = false;
    // Once the whole request is on its way, only the agent's answer tells its fate: without
    // one (a station that hangs with its port open) the write may still be carried out.
    bool delivered = false;
    try {
        if (FConnection->Connect() != 0) {
            failed = kErrConnect;
            Failure(kErrConnect);
        } else {
            TReqwestParams params;
            params.TimeOut = FServer->Settings.TimeOut;
            int32_t index = 0;
            TBytes request;
            if (!FServer->BuildWriteRequest(index, command, request, params) && FContext.Errors)
                FContext.Errors->ReportError(kErrBadCommand);
            while (!request.empty()) {
                AddExchange(FCommandLines, "-->SERVER: ", request);
                const int32_t sent = FConnection->Send(request);
                if (sent < static_cast<int32_t>(request.size())) {
                    failed = kErrSend;
                    Failure(kErrSend);
                    break;
                }
                delivered = true;
                TBytes answer;
                if (FConnection->Receive(answer) <= 0) {
                    AddLine(FCommandLines, "No response from server.");
                    failed = kErrNoAnswer;
                    Failure(kErrNoAnswer);
                    break;
                }
                AddExchange(FCommandLines, "SERVER-->: ", answer);
                const int32_t code = FServer->ParseWriteResponse(index, command, FReceived, params, answer);
                if (code != 0) {
                    AddLine(FCommandLines, "Invalid data from server.");
                    // A refused 32-bit write still brings the host's previous value back.
                    if (FContext.Kernel && FContext.Map)
                        FContext.Kernel->ApplyReceivedValues(KVTR_BaseClasses::kSourceName, *FContext.Map, FReceived);
                    FReceived.clear();
                    failed = code;
                    Failure(code);
                    break;
                }
                written = true;
                FServer->UpdateLinkState(true);
                if (FContext.Kernel && FContext.Map)
                    FContext.Kernel->ApplyReceivedValues(KVTR_BaseClasses::kSourceName, *FContext.Map, FReceived);
                else
                    FReceived.clear();
                FServer->BuildWriteRequest(++index, command, request, params);
            }
        }
    } catch (const std::exception& error) {
        FReceived.clear();
        failed = kErrDriver;
        ReportCaught("write", error.what());
    } catch (...) {
        FReceived.clear();
        failed = kErrDriver;
        ReportCaught("write", nullptr);
    }
    // The host only handed the value over: the journal says which write was refused and
    // which one went out without a confirmation (an answer other than an exception does not
    // tell that the agent left the register alone).
    if (!written && FContext.Errors) {
        const bool refused = !delivered || failed == kErrException;
        FContext.Errors->ReportMessage(
            failed, "Запись в тег " + command.Name + (refused ? " не выполнена." : " не подтверждена."));
    }
    FConnection->Disconnect();
    {
        std::lock_guard lock(FStateLock);
        FLastDuration = static_cast<int32_t>(MsSince(started));
    }
    NotifyTerminal();
}

TTerminalState TDriverTread::TerminalState() const
{
    std::lock_guard lock(FStateLock);
    TTerminalState s;
    s.Linked = FServer->Linked;
    s.ResponseMs = FLastDuration;
    s.CycleMs = FMsSincePoll;
    s.Values = FLastValues;
    s.PollLines = FPollLines.Format();
    s.CommandLines = FCommandLines.Format();
    return s;
}

}  // namespace KVTR_Communication
