#pragma once
// The link's settings: where the remote agent is, how patient the link is, whether to
// ping first and to set the clock from the agent, which tag shows the link state; and
// the module's switches for the journal, the log file and the demo mode. They live in
// "Brisvane.ini" in the driver's folder, section "Server Kovaltrima".
#include <cstdint>
#include <string>

namespace KVTR_Settings {

constexpr const char* kSection = "Server Kovaltrima";
constexpr const char* kFileName = "Brisvane.ini";

// The longest time-out taken (ms): a station silent for half a minute is lost by any
// measure, and every write waits behind the one in flight. A larger value in the file is
// read as this bound; the settings dialog offers 1 to this bound.
constexpr int32_t kMaxTimeOut = 30000;

// The values at construction are the server object's own; a load replaces every field,
// missing keys by the file's defaults (see LoadFromIni).
struct TLinkSettings {
    int32_t DeviceAddress = 1;  // unit id of every request; answers must carry it
    std::string IpAddress = "127.0.0.1";
    int32_t IpPort = 502;
    int32_t TimeOut = 500;         // ms: socket send and receive, answer wait, ping
    int32_t MaxTryCounter = 3;     // failed requests tolerated before the link is lost
    bool IcmpEnabled = false;      // ping the agent's station before each connection
    bool Synchronization = false;  // ask for the agent's clock each cycle and follow it
    int32_t Interval = 3000;       // ms from the start of one poll cycle to the next
    std::string LinkStateVarName;  // tag that receives 0 (linked) or 1 (lost)
    std::string CtrlStateVarName;  // kept and edited only

    bool operator==(const TLinkSettings&) const = default;
};

// Module-wide switches; these are their values when the library is loaded.
struct TModuleSwitches {
    bool CommonLogEnabled = true;
    bool LogFileEnabled = true;
    bool DemoMode = false;

    bool operator==(const TModuleSwitches&) const = default;
};

// The file's defaults, given to keys that are missing or not readable as their type.
TLinkSettings FileDefaults();

// Reads every key (missing ones take the file's defaults). A missing file gives the
// defaults and true. A file that exists but cannot be read gives the defaults and
// false. A time-out below 1 ms takes the default, because sockets would take 0 as
// "wait for ever"; one above kMaxTimeOut takes kMaxTimeOut.
bool LoadFromIni(const std::string& path, TLinkSettings& settings, TModuleSwitches& switches);

// Writes every key, keeping whatever else the file holds; false when the file cannot be
// read or written, or a text cannot stand in it. The file is then left as it was.
bool SaveToIni(const std::string& path, const TLinkSettings& settings, const TModuleSwitches& switches);

}  // namespace KVTR_Settings
