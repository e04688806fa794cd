#pragma once
// ICMP echo, as the driver modules use it to see whether a device's station answers
// before they connect to it. One echo request with 32 data bytes goes to an IPv4
// address given as text; the answer counts only when an echo reply comes back within
// the time-out from exactly that address, compared as dotted-decimal text (so an
// address written with leading zeros in an octet never passes).
//
// The echo goes through a raw ICMP socket where the process may open one, otherwise
// through an ICMP datagram socket where the system permits them
// (net.ipv4.ping_group_range); with neither, every ping answers "no answer".
#include <functional>
#include <string>

namespace Icmp {

// Round-trip time in ms (0 and up) when the address answered; -1 for no answer, for an
// answer from another address, for an empty or unreadable address and on any failure.
// replyAddress receives the dotted-decimal source of an echo reply, or stays empty.
// stop, when given, is asked while the reply is awaited (at least every 20 ms); when it
// answers true the wait ends with -1.
int Ping(const std::string& address, int timeoutMs, std::string& replyAddress, const std::function<bool()>& stop = {});

// Tests put their own answers in place of the network.
using TPingFunction = std::function<int(const std::string& address, int timeoutMs, std::string& replyAddress)>;
void SetPingFunction(TPingFunction function);
void ResetPingFunction();

// The network echo itself, over one socket kind; Ping uses Raw, then Datagram. It
// answers like Ping but does not compare the reply's address with the address asked
// for, and answers kUnavailable when this kind of socket may not be opened here.
enum class TSocketKind { Raw, Datagram };
constexpr int kUnavailable = -2;
int PingVia(TSocketKind kind, const std::string& address, int timeoutMs, std::string& replyAddress,
            const std::function<bool()>& stop = {});

}  // namespace Icmp
