#pragma once
// A device's dialogues with its station through the list's one connection: the connect
// and disconnect dialogues, one poll of all requests and one write command. They are
// protocol-neutral: the device's Build and Decode operations make and check the frames.
// The device class's own operations of the same names call these.
//
// Every blocking step is bounded by the device's time-outs; failures never raise out of
// a cycle, they end in the link supervision and in the device's logs.
#include <cstdint>

#include "drivers/engine/DrvShared.h"

namespace DrvCycles {

using DrvShared::TCommandEntry;
using DrvShared::TDevice;
using DrvShared::TDeviceList;
using DrvShared::TKovaltrimaConnection;
using DrvShared::TReceiveVariables;
using StringList::TStringList;

// Directions and kinds that the cycles pass to the device's LogData.
constexpr int32_t DirectionWrite = 0;
constexpr int32_t DirectionRead = 1;
constexpr int32_t KindPoll = 1;
constexpr int32_t KindCommand = 0;

// mode: 1 for a poll, 0 for a command.
bool ConnectProcedure(TDevice& device, int32_t mode, TKovaltrimaConnection* connection, TStringList* log,
                      int32_t argument);
bool DisconnectProcedure(TDevice& device, int32_t mode, TKovaltrimaConnection* connection, TStringList* log,
                         int32_t argument);
// One poll: connects, sends every request frame, decodes the replies into values, and
// always ends with the connection closed. True when every reply decoded.
bool RequestCycle(TDevice& device, TDeviceList& list, TReceiveVariables& values);
// One write command. state becomes 1 at the start and 2 when the device rejected the
// command's reply or refused the command before sending (CheckCommand); the polling
// thread turns a true answer into 3.
bool ExecuteCommand(TDevice& device, TDeviceList& list, const TCommandEntry& command, uint8_t& state,
                    TReceiveVariables& values);

}  // namespace DrvCycles
