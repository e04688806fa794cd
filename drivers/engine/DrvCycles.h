#pragma once
// A device's dialogues with its station through the list's one connection: the connect
// and disconnect dialogues, one poll of all requests and one write command. The cycle owns
// the flow: it asks the device's protocol for every frame and for the check of every
// reply, and does all sending, reading and waiting through the connection itself; neither
// calls back into the cycle. The polling thread calls the cycle; the device's operations
// of the same names are one-line entries into it.
//
// Every blocking step is bounded by the device's time-outs; failures never raise out of
// a cycle, they end in the link supervision and in the device's logs.
#include <cstdint>

#include "drivers/engine/DrvConnectionBase.h"
#include "drivers/engine/DrvDevice.h"
#include "drivers/engine/DrvProtocol.h"
#include "drivers/engine/DrvValues.h"

namespace DrvCycles {

using DrvProtocol::TProtocol;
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
