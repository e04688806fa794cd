#pragma once
// The agent's settings: which unit ids it answers, its port, how missing registers are
// read, the identification texts, how its connections are bounded in number and time,
// and the two switches of its journal and log file.
// They live in "Pelistor.ini", section "MODBUS TCP Agent".
#include <cstdint>
#include <string>

namespace MBusConf {

constexpr const char* kSection = "MODBUS TCP Agent";

constexpr int32_t kDefaultFrameGapMs = 500;
constexpr int32_t kMaxFrameGapMs = 60000;
constexpr int32_t kDefaultMaxClients = 256;
constexpr int32_t kMaxMaxClients = 10000;
constexpr int32_t kDefaultIdleTimeoutMs = 60000;
constexpr int32_t kMinIdleTimeoutMs = 1000;
constexpr int32_t kMaxIdleTimeoutMs = 86400000;

struct TAgentSettings {
    uint8_t StationAddress = 255;
    bool IgnoreAddress = true;  // answer every unit id other than 0
    std::string DeviceName = "Kovaltrima";
    std::string Manufacturer = "Drevon Software House";
    int32_t Port = 502;
    bool StrictAddressCheck = false;  // a missing register fails the whole read
    int32_t DefaultValue = 0;         // sent in place of a missing register
    // Milliseconds a client has to complete a request it has begun ("Frame Gap"): a
    // partial request that gets no further bytes for this long is discarded and reported,
    // so a wrong MBAP length cannot swallow the client's next request. 1..60000.
    int32_t FrameGapMs = kDefaultFrameGapMs;
    // Clients served at once ("Max Clients"): a connection beyond them is closed at once,
    // so a peer cannot take every descriptor of the host. 1..10000.
    int32_t MaxClients = kDefaultMaxClients;
    // Milliseconds a client may go without a whole request and without taking any of its
    // answers ("Idle Timeout") before it is closed. 1000..86400000.
    int32_t IdleTimeoutMs = kDefaultIdleTimeoutMs;
};

// The module's settings and switches. The switches start on when the library is loaded
// and the defaults below do not reset them.
TAgentSettings& AgentSettings();
bool& LogEnabled();
bool& LogFileEnabled();

// Zero-fills the record and sets the defaults; the two switches stay as they are.
void SetDefaultAgentSettings(TAgentSettings& settings);

// Reads every key with its default into the module's settings and switches. A file that
// cannot be read gives the defaults and false; a missing file gives the defaults and true.
bool LoadAgentSettings(const std::string& path);
// Writes every key; false when the file cannot be written.
bool SaveAgentSettings(const std::string& path);

// The same on explicit records, for the setup dialog's copies and the tests.
bool LoadAgentSettings(const std::string& path, TAgentSettings& settings, bool& logEnabled, bool& logFileEnabled);
bool SaveAgentSettings(const std::string& path, const TAgentSettings& settings, bool logEnabled, bool logFileEnabled);

}  // namespace MBusConf
