/*
 * Supplies the answers of a protocol that has nothing to say: builders empty the frame and expect
 * no answer, and decoders return 0, the code for a good reply. TProtocol has them for the connect,
 * broadcast and disconnect steps, so a concrete protocol overrides just the steps its device
 * needs. TSilentProtocol adds the same for polls and commands.
 */
#include "drivers/engine/DrvProtocol.h"
#include "drivers/engine/DrvValues.h"

namespace DrvProtocol {

void TProtocol::BuildConnectMessage(int32_t, std::string& frame, TStringList*, bool& answerExpected)
{
    // The caller's string may still hold an earlier frame, which would count as one to send.
    frame.clear();
    answerExpected = false;
}

int32_t TProtocol::DecodeConnectAnswer(int32_t, TStringList*, const std::string&)
{
    return 0;
}

void TProtocol::BuildBroadcast(std::string& frame, TStringList*)
{
    frame.clear();
}

void TProtocol::BuildDisconnectMessage(int32_t, std::string& frame, TStringList*, bool& answerExpected)
{
    frame.clear();
    answerExpected = false;
}

int32_t TProtocol::DecodeDisconnectAnswer(int32_t, TStringList*, const std::string&)
{
    return 0;
}

void TSilentProtocol::BuildRequest(int32_t, std::string& frame, TStringList*, bool& answerExpected)
{
    frame.clear();
    answerExpected = false;
}

int32_t TSilentProtocol::DecodeReply(int32_t, TStringList*, TReceiveVariables&, const std::string&)
{
    return 0;
}

bool TSilentProtocol::CheckCommand(const TCommandEntry&, TStringList*)
{
    return true;
}

void TSilentProtocol::BuildCommand(int32_t, std::string& frame, TStringList*, bool& answerExpected, int32_t,
                                   const TCommandEntry&)
{
    frame.clear();
    answerExpected = false;
}

int32_t TSilentProtocol::DecodeCommandReply(int32_t, TStringList*, int32_t, const std::string&, const TCommandEntry&,
                                            const std::atomic<bool>*)
{
    return 0;
}

}  // namespace DrvProtocol
