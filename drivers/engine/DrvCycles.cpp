/*
 * Runs a device's dialogues with its station over the one connection kept in the device list. Poll
 * and command share a path: the connection is made fit for the device, the protocol's connect
 * messages go out, then its frames, then its disconnect messages, and the result goes to the link
 * supervision. In each dialogue a step index counts up from 0 and an empty frame from the protocol
 * ends it. A failed step closes the connection, and the code after it learns this from Connected()
 * or from a failing write.
 */
#include "drivers/engine/DrvCycles.h"

#include <cinttypes>
#include <cstdio>

#include "drivers/engine/DrvConnectionBase.h"
#include "drivers/engine/DrvDevice.h"
#include "drivers/engine/DrvErrors.h"
#include "drivers/engine/DrvValues.h"
#include "platform/time/Clock.h"
#include "platform/win/Window.h"

namespace DrvCycles {

namespace {

constexpr const char* TextCreateFailed = "Ошибка при создании класса доступа к устройству.";
constexpr const char* TextConnectFailed = "Ошибка установки соединения с устройством.";
constexpr const char* TextNoConnectAnswer = "No answer on connect message.";

void AddLog(TStringList* log, const std::string& line)
{
    if (log)
        log->Add(line);
}

// With no error reporter set the text goes nowhere, so the callers put it in the log as well.
void Report(const std::string& text)
{
    if (DrvShared::TDriverErrorClass* reporter = DrvShared::ErrorReporter())
        reporter->ReportText(-1, text);
}

// format must hold exactly one PRId64 conversion, because ms is passed as int64_t. A text longer
// than 159 bytes is cut.
std::string FormatMs(const char* format, uint64_t ms)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, int64_t(ms));
    return buffer;
}

// A cycle cut short because its thread is stopping says nothing about the device's link.
bool Stopped(const TDeviceList& list)
{
    return list.StopRequest && list.StopRequest->load();
}

// The list's connection made fit for this device: dropped when it belongs to another
// device's settings, re-created and connected when not connected. Null when it could
// not be made; connected tells whether it is connected afterwards.
TKovaltrimaConnection* PrepareConnection(TDevice& device, TDeviceList& list, TStringList* log, bool& created)
{
    // created only tells that a connection object exists. Whether the link is up is a separate
    // question, which the callers put to Connected().
    created = true;
    if (!list.Connection) {
        list.Connection.reset(list.CreateConnection(device.Properties()));
        if (!list.Connection) {
            created = false;
            return nullptr;
        }
        // The flag is held by the connection object, so each new object has to be given it before
        // its first wait; without it Connect and Read would run to their full time-outs while the
        // thread is stopping.
        list.Connection->SetStopRequest(list.StopRequest);
    }
    // Settings matter only for an open link that could be reused; one that is not connected is
    // replaced below in any case.
    if (list.Connection->Connected() && list.Connection->SettingsChanged(device.Properties()))
        list.Connection->Disconnect(log);
    if (!list.Connection->Connected()) {
        // A new object instead of a second Connect on the old one, because the TCP connection
        // reads host, port and time-outs from the properties in its constructor. The reset
        // destroys the previous object, so a pointer kept from an earlier cycle is no longer
        // valid.
        list.Connection.reset(list.CreateConnection(device.Properties()));
        if (!list.Connection) {
            created = false;
            return nullptr;
        }
        list.Connection->SetStopRequest(list.StopRequest);
        // The answer is not looked at here: the callers test Connected() and log the failure in
        // their own words.
        list.Connection->Connect(log);
    }
    return list.Connection.get();
}

// Sends the protocol's connect messages in order and checks the expected answers. A protocol whose
// first message is empty succeeds at once with nothing sent. Each failure after the null check
// closes the connection before false is returned, so the caller has only to report it.
bool Connect(TDevice& device, TProtocol& protocol, int32_t mode, TKovaltrimaConnection* connection, TStringList* log)
{
    if (!connection)
        return false;
    AddLog(log, "Start connection procedure...");
    int32_t index = 0;
    std::string message;
    bool answerExpected = false;
    protocol.BuildConnectMessage(index, message, log, answerExpected);
    while (!message.empty()) {
        device.LogData(DirectionWrite, mode, log, message, "Data writing: ");
        const int32_t written = connection->Write(message);
        // The size is cast so that the comparison stays signed. A failed write of 12 bytes gives
        // -15, and -15 < 12 is caught; against an unsigned size -15 would turn into a huge number
        // and pass as success.
        if (written < int32_t(message.size())) {
            connection->Disconnect(log);
            AddLog(log, "Ошибка записи в физический порт. " + std::to_string(written));
            return false;
        }
        if (answerExpected) {
            std::string reply;
            // A silent device gets a second full time-out: with TimeOut at 1000 it has about 2000
            // ms to answer. Whether reply is still empty then decides, not the second return
            // value.
            if (connection->Read(device.TimeOut, reply) <= 0)
                connection->Read(device.TimeOut, reply);
            if (reply.empty()) {
                connection->Disconnect(log);
                AddLog(log, device.Name + ": " + TextNoConnectAnswer);
                Report(TextNoConnectAnswer);
                return false;
            }
            device.LogData(DirectionRead, mode, log, reply, "Data readed: ");
            if (protocol.DecodeConnectAnswer(index, log, reply) < 0) {
                connection->Disconnect(log);
                AddLog(log, "Ошибка длины блока данных.");
                return false;
            }
        }
        ++index;
        // message still holds the frame just sent when it is passed in, so the protocol has to
        // empty it to end the loop.
        protocol.BuildConnectMessage(index, message, log, answerExpected);
    }
    AddLog(log, "End connection procedure...");
    return true;
}

// Sends the protocol's closing messages; on success the connection stays open and closing it is
// left to the caller. Unlike the connect dialogue, it gives each answer a single time-out. A null
// connection or a failed step gives false, which the cycles ignore because their own result is
// already settled.
bool Disconnect(TDevice& device, TProtocol& protocol, TKovaltrimaConnection* connection, TStringList* log)
{
    if (!connection)
        return false;
    int32_t index = 0;
    std::string message;
    bool answerExpected = false;
    protocol.BuildDisconnectMessage(index, message, log, answerExpected);
    while (!message.empty()) {
        if (connection->Write(message) < int32_t(message.size())) {
            connection->Disconnect(log);
            return false;
        }
        if (answerExpected) {
            std::string reply;
            if (connection->Read(device.TimeOut, reply) <= 0 ||
                protocol.DecodeDisconnectAnswer(index, log, reply) < 0) {
                connection->Disconnect(log);
                return false;
            }
        }
        ++index;
        protocol.BuildDisconnectMessage(index, message, log, answerExpected);
    }
    return true;
}

}  // namespace

// Entry for callers outside the cycles: it takes the protocol from the device and runs the same
// dialogue as they do.
bool ConnectProcedure(TDevice& device, int32_t mode, TKovaltrimaConnection* connection, TStringList* log,
                      int32_t argument)
{
    return Connect(device, device.Protocol(), mode, connection, log);
}

bool DisconnectProcedure(TDevice& device, int32_t mode, TKovaltrimaConnection* connection, TStringList* log,
                         int32_t argument)
{
    return Disconnect(device, device.Protocol(), connection, log);
}

bool RequestCycle(TDevice& device, TDeviceList& list, TReceiveVariables& values)
{
    TStringList* log = &device.RequestLog;
    TProtocol& protocol = device.Protocol();
    device.ClearRequestLog();
    const uint64_t start = Clock::TickCount64();
    device.CycleStartTick = start;
    log->Add("---- START DATA READING.... ----");
    log->Add("Опрашивается устройство: " + device.Name);

    // ok turns true in one place, where the protocol has no further request; every break out of
    // the loop leaves it false. dialogueRan notes that the connect dialogue passed, which is the
    // condition for sending the closing messages.
    bool ok = false;
    bool dialogueRan = false;
    bool created = false;
    TKovaltrimaConnection* connection = PrepareConnection(device, list, log, created);
    if (!created) {
        log->Add(TextCreateFailed);
        Report(TextCreateFailed);
    } else if (!connection->Connected()) {
        log->Add(TextConnectFailed);
        Report(TextConnectFailed);
    } else {
        connection->LogConnecting(log);
        log->Add("");
        log->Add("CONNECTION ----------------");
        if (!Connect(device, protocol, 1, connection, log)) {
            log->Add(TextConnectFailed);
            Report(device.Name + ": " + TextConnectFailed);
        } else {
            log->Add("CONNECTION OK --------------");
            log->Add("");
            // Asked again because the peer may have closed the link after the last connect
            // message; the poll then counts as failed without a request being sent.
            if (connection->Connected()) {
                dialogueRan = true;
                std::string broadcast;
                // The broadcast is optional and no answer is read for it. A failed write is only
                // logged and the requests still follow.
                protocol.BuildBroadcast(broadcast, log);
                if (!broadcast.empty()) {
                    device.LogData(DirectionWrite, KindPoll, log, broadcast, "Broadcast request: ");
                    log->Add(connection->Write(broadcast) == int32_t(broadcast.size()) ? "Broadcast request OK!"
                                                                                       : "Broadcast failure!");
                }
                log->Add("");
                log->Add("READING DATA --------------");

                // The protocol alone sets the number of requests. If it builds none, the first
                // frame is empty and the poll succeeds.
                for (int32_t index = 0;; ++index) {
                    std::string frame;
                    bool answerExpected = false;
                    protocol.BuildRequest(index, frame, log, answerExpected);
                    if (frame.empty()) {
                        log->Add("READING OK --------------");
                        log->Add("");
                        ok = true;
                        break;
                    }
                    device.LogData(DirectionWrite, KindPoll, log, frame,
                                   "Write to device: Index=" + std::to_string(index) + " ");
                    const int32_t written = connection->Write(frame);
                    if (written < int32_t(frame.size())) {
                        log->Add("Data write failure: " + std::to_string(written));
                        connection->Disconnect(log);
                        break;
                    }
                    log->Add("Data write OK");
                    if (!answerExpected)
                        continue;

                    // The pause comes on top of the read time-out: with ReadDelay 50 and TimeOut
                    // 1000 the device has about 1050 ms. A stop request cuts it short.
                    if (device.ReadDelay > 0)
                        DrvShared::SleepUnlessStopped(list.StopRequest, uint32_t(device.ReadDelay));
                    Win::ProcessMessages();
                    std::string reply;
                    // A stop request also makes Read answer 0, so it leaves the loop here just as
                    // a silent device does; Stopped() tells the two apart at the end.
                    if (connection->Read(device.TimeOut, reply) <= 0) {
                        connection->Disconnect(log);
                        log->Add("Device not responded.");
                        break;
                    }
                    device.LogData(DirectionRead, KindPoll, log, reply,
                                   "Read from device: Length=" + std::to_string(reply.size()) + " ");
                    int32_t result = protocol.DecodeReply(index, log, values, reply);
                    if (result < 0) {
                        // The reply may have come in parts: read on and decode the whole.
                        for (int32_t retry = 0; retry < device.ReReadCount; ++retry) {
                            if (device.ReadDelay > 0)
                                DrvShared::SleepUnlessStopped(list.StopRequest, uint32_t(device.ReadDelay));
                            std::string more;
                            if (connection->Read(device.TimeOut, more) > 0) {
                                // Decoding starts over from the first byte each time. If a 20-byte
                                // reply comes as 8 and then 12 bytes, DecodeReply sees 8 bytes,
                                // refuses them, and then gets all 20 with the same index and
                                // values, so it must bear being called twice for one request.
                                reply += more;
                                device.LogData(DirectionRead, KindPoll, log, reply,
                                               "Read from device: Length=" + std::to_string(reply.size()) + " ");
                                result = protocol.DecodeReply(index, log, values, reply);
                                if (result == 0)
                                    break;
                            } else {
                                // The decoder's code gives way to -12 when nothing more arrives,
                                // but the remaining retries still run, so a late rest can complete
                                // the reply. With ReReadCount 3 and TimeOut 1000 a device that
                                // falls silent holds the poll up to about 3000 ms longer, plus the
                                // delays.
                                result = -12;
                            }
                        }
                        log->Add("----- End of rereading data. -----");
                    }
                    if (result < 0) {
                        connection->Disconnect(log);
                        log->Add("!!!Invalid received data!. Index = " + std::to_string(index) +
                                 " Code = " + std::to_string(result) + " Length = " + std::to_string(reply.size()));
                        break;
                    }
                }
            }
        }
    }

    // This also runs after a failed request, when the connection is already closed. The first
    // closing message then fails to go out and the dialogue ends there.
    if (dialogueRan && list.Connection) {
        log->Add("");
        log->Add("DICSONNECTING -----------");
        Disconnect(device, protocol, list.Connection.get(), log);
    }
    // A connection class that answers false to CloseAfterCycle keeps its link open, and the next
    // PrepareConnection reuses it if the settings still match.
    if (list.Connection && list.Connection->Connected() && list.Connection->CloseAfterCycle())
        list.Connection->Disconnect(log);
    device.CycleDuration = Clock::TickCount64() - start;

    device.LastCycleResult = ok;
    // A success counts even while the thread is stopping. A failure during a stop leaves the link
    // state as it was, although LastCycleResult is already false.
    if (ok || !Stopped(list))
        device.UpdateLinkState(ok);
    log->Add(FormatMs(
        ok ? "Запрос обработан. Время обработки: %" PRId64 : "Ошибка доступа к устройству. Время обработки: %" PRId64,
        device.CycleDuration));
    log->Add("---- END DATA READING.... ----");
    return ok;
}

bool ExecuteCommand(TDevice& device, TDeviceList& list, const TCommandEntry& command, uint8_t& state,
                    TReceiveVariables& values)
{
    // 1 remains the state unless the command is refused, so a failed write or a missing answer
    // ends with false and 1, while a refusal ends with false and 2.
    state = 1;
    // A command the device handles itself needs no connection: it returns true with state 1, and
    // the link state is left alone.
    if (device.HandleCommandItself(command, 0))
        return true;

    TStringList* log = &device.CommandLog;
    TProtocol& protocol = device.Protocol();
    if (!protocol.CheckCommand(command, log)) {
        // Refused before a connection is made: nothing reaches the device, and the link
        // says nothing about it.
        state = 2;
        device.LastCycleResult = false;
        log->Add("Команда устройством не обработана.");
        return false;
    }
    bool created = false;
    TKovaltrimaConnection* connection = PrepareConnection(device, list, log, created);
    if (!created) {
        log->Add(TextCreateFailed);
        return false;
    }

    bool ok = false;
    bool dialogueRan = false;
    if (!connection->Connected()) {
        // The order matters: the connect dialogue runs first, then the link is checked once more,
        // since the peer may have closed it in the meantime.
        log->Add(TextConnectFailed);
    } else if (Connect(device, protocol, 0, connection, &device.RequestLog) && connection->Connected()) {
        dialogueRan = true;
        for (int32_t index = 0;; ++index) {
            std::string frame;
            bool answerExpected = false;
            protocol.BuildCommand(index, frame, log, answerExpected, 0, command);
            if (frame.empty()) {
                // Reached when all the command's frames are out and each expected reply was
                // accepted; only this makes the command succeed.
                ok = true;
                break;
            }
            device.LogData(DirectionWrite, KindCommand, log, frame, "Write to device: ");
            if (connection->Write(frame) < int32_t(frame.size())) {
                connection->Disconnect(log);
                break;
            }
            if (!answerExpected)
                continue;
            std::string reply;
            // Each step has one Read and no re-reading as in the poll, so DecodeCommandReply gets
            // just what arrived first.
            if (connection->Read(device.TimeOut, reply) <= 0) {
                connection->Disconnect(log);
                break;
            }
            device.LogData(DirectionRead, KindCommand, log, reply,
                           "Reread from device: " + std::to_string(reply.size()) + " ");
            if (protocol.DecodeCommandReply(index, log, 0, reply, command, connection->StopRequest()) < 0) {
                connection->Disconnect(log);
                state = 2;
                break;
            }
        }
    }

    if (dialogueRan && list.Connection)
        Disconnect(device, protocol, list.Connection.get(), log);
    // CloseAfterCycle is not asked here: after a command the link is closed in any case, and the
    // next cycle builds a new connection.
    if (list.Connection && list.Connection->Connected())
        list.Connection->Disconnect(log);

    device.LastCycleResult = ok;
    if (ok || !Stopped(list))
        device.UpdateLinkState(ok);
    log->Add(ok ? "Команда успешно обработана." : "Команда устройством не обработана.");
    return ok;
}

}  // namespace DrvCycles
