/*
 * Keeps one process-wide record of the agent's settings and two journal switches, and moves them
 * between memory and an ini file. The overloads that take only a path work on that shared state
 * and pass it by reference to the overloads that do the reading and writing. Loading fills local
 * copies first and hands them over together at the end; errors thrown on the way become a false
 * result.
 */
#include "agent/MBusConf.h"

#include <exception>

#include "platform/data/IniText.h"

namespace MBusConf {

namespace {

// A number of the file outside its range takes the default.
int32_t ReadInRange(const IniText::TIniText& ini, const char* key, int32_t def, int32_t low, int32_t high)
{
    const int32_t value = ini.ReadInteger(kSection, key, def);
    // An outside value is not clamped to the nearer limit: a Frame Gap of 60001 gives 500, not
    // 60000, while 60000 itself is kept.
    return value < low || value > high ? def : value;
}

}  // namespace

TAgentSettings& AgentSettings()
{
    // Built at the first call, so it can be used during the start-up of other static objects too.
    static TAgentSettings settings;
    return settings;
}

bool& LogEnabled()
{
    static bool enabled = true;
    return enabled;
}

bool& LogFileEnabled()
{
    static bool enabled = true;
    return enabled;
}

void SetDefaultAgentSettings(TAgentSettings& settings)
{
    settings = TAgentSettings{};
}

bool LoadAgentSettings(const std::string& path, TAgentSettings& settings, bool& logEnabled, bool& logFileEnabled)
{
    try {
        const IniText::TIniText ini(path);
        const TAgentSettings def;
        TAgentSettings s;
        // Only the low byte counts: 256 is stored as 0 and 257 as 1.
        s.StationAddress = static_cast<uint8_t>(ini.ReadInteger(kSection, "Address", def.StationAddress) & 0xFF);
        s.IgnoreAddress = ini.ReadBool(kSection, "Ignore Address", def.IgnoreAddress);
        s.Port = ini.ReadInteger(kSection, "Port", def.Port);
        s.DeviceName = ini.ReadString(kSection, "DeviceName", def.DeviceName);
        s.Manufacturer = ini.ReadString(kSection, "Manufacturer", def.Manufacturer);
        s.StrictAddressCheck = ini.ReadBool(kSection, "Strict Address Check", def.StrictAddressCheck);
        s.DefaultValue = ini.ReadInteger(kSection, "Default Value", def.DefaultValue);
        s.FrameGapMs = ReadInRange(ini, "Frame Gap", def.FrameGapMs, 1, kMaxFrameGapMs);
        s.MaxClients = ReadInRange(ini, "Max Clients", def.MaxClients, 1, kMaxMaxClients);
        s.IdleTimeoutMs = ReadInRange(ini, "Idle Timeout", def.IdleTimeoutMs, kMinIdleTimeoutMs, kMaxIdleTimeoutMs);
        const bool log = ini.ReadBool(kSection, "LOG Enabled", true);
        const bool logFile = ini.ReadBool(kSection, "LOG File Enabled", true);
        // Nothing of the caller's is touched before this point, so an exception while reading
        // cannot leave a mix of old and new values.
        settings = s;
        logEnabled = log;
        logFileEnabled = logFile;
        return true;
    } catch (const std::exception&) {
        // The two switches keep their earlier values here, unlike the settings.
        SetDefaultAgentSettings(settings);
        return false;
    }
}

bool SaveAgentSettings(const std::string& path, const TAgentSettings& s, bool logEnabled, bool logFileEnabled)
{
    try {
        IniText::TIniText ini(path);
        // The key names must match those in LoadAgentSettings, or a saved value comes back as its
        // default. Ranges are not checked here: a Max Clients of 0 is written as it is and read
        // back as 256.
        ini.WriteInteger(kSection, "Address", s.StationAddress);
        ini.WriteBool(kSection, "Ignore Address", s.IgnoreAddress);
        ini.WriteInteger(kSection, "Port", s.Port);
        ini.WriteString(kSection, "DeviceName", s.DeviceName);
        ini.WriteString(kSection, "Manufacturer", s.Manufacturer);
        ini.WriteBool(kSection, "Strict Address Check", s.StrictAddressCheck);
        ini.WriteInteger(kSection, "Default Value", s.DefaultValue);
        ini.WriteInteger(kSection, "Frame Gap", s.FrameGapMs);
        ini.WriteInteger(kSection, "Max Clients", s.MaxClients);
        ini.WriteInteger(kSection, "Idle Timeout", s.IdleTimeoutMs);
        ini.WriteBool(kSection, "LOG Enabled", logEnabled);
        ini.WriteBool(kSection, "LOG File Enabled", logFileEnabled);
        ini.UpdateFile();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool LoadAgentSettings(const std::string& path)
{
    return LoadAgentSettings(path, AgentSettings(), LogEnabled(), LogFileEnabled());
}

bool SaveAgentSettings(const std::string& path)
{
    return SaveAgentSettings(path, AgentSettings(), LogEnabled(), LogFileEnabled());
}

}  // namespace MBusConf
