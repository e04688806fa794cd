#pragma once
// The device station check that precedes a connection: one ICMP echo with a time-out.
// Keeps no state, so any polling thread may call it at any time.
#include <string>

namespace PingHost {

// Round-trip time in ms, or -1 when no echo came back within timeoutMs from exactly
// this address. The reply's source is compared as dotted decimal without leading zeros,
// so an address written with leading zeros in an octet never passes.
int PingHost(const std::string& address, int timeoutMs);

}  // namespace PingHost
