/*
 * Turns one echo into a round-trip time, discarding any reply whose reported source differs
 * textually from the requested address.
 */
#include "drivers/engine/PingHost.h"

#include "platform/ipc/Icmp.h"

namespace PingHost {

int PingHost(const std::string& address, int timeoutMs)
{
    std::string replyAddress;
    const int rtt = Icmp::Ping(address, timeoutMs, replyAddress);
    if (rtt < 0 || replyAddress != address)
        return -1;
    return rtt;
}

}  // namespace PingHost
