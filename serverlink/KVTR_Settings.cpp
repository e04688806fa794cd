#include "serverlink/KVTR_Settings.h"

#include <exception>

#include "platform/data/IniText.h"

namespace KVTR_Settings {

TLinkSettings FileDefaults()
{
    TLinkSettings s;
    s.TimeOut = 200;
    s.Interval = 2000;
    return s;
}

bool LoadFromIni(const std::string& path, TLinkSettings& settings, TModuleSwitches& switches)
{
    const TLinkSettings def = FileDefaults();
    const TModuleSwitches defSwitches;
    try {
        const IniText::TIniText ini(path);
        TLinkSettings s;
        s.DeviceAddress = ini.ReadInteger(kSection, "Device Address", def.DeviceAddress);
        s.IpAddress = ini.ReadString(kSection, "IP Address", def.IpAddress);
        s.IpPort = ini.ReadInteger(kSection, "IP Port", def.IpPort);
        s.TimeOut = ini.ReadInteger(kSection, "TimeOut", def.TimeOut);
        if (s.TimeOut < 1)
            s.TimeOut = def.TimeOut;
        else if (s.TimeOut > kMaxTimeOut)
            s.TimeOut = kMaxTimeOut;
        s.MaxTryCounter = ini.ReadInteger(kSection, "Max Try Counter", def.MaxTryCounter);
        s.IcmpEnabled = ini.ReadBool(kSection, "ICMP Enabled", def.IcmpEnabled);
        s.Synchronization = ini.ReadBool(kSection, "Sinhronization", def.Synchronization);
        s.Interval = ini.ReadInteger(kSection, "Interval", def.Interval);
        s.LinkStateVarName = ini.ReadString(kSection, "Link State Var Name", def.LinkStateVarName);
        s.CtrlStateVarName = ini.ReadString(kSection, "Ctrl State Var Name", def.CtrlStateVarName);
        TModuleSwitches w;
        w.CommonLogEnabled = ini.ReadBool(kSection, "Common Log Enabled", defSwitches.CommonLogEnabled);
        w.LogFileEnabled = ini.ReadBool(kSection, "Log File Enabled", defSwitches.LogFileEnabled);
        w.DemoMode = ini.ReadBool(kSection, "Demo Mode", defSwitches.DemoMode);
        settings = s;
        switches = w;
        return true;
    } catch (const std::exception&) {
        settings = def;
        switches = defSwitches;
        return false;
    }
}

bool SaveToIni(const std::string& path, const TLinkSettings& s, const TModuleSwitches& w)
{
    try {
        IniText::TIniText ini(path);
        ini.WriteInteger(kSection, "Device Address", s.DeviceAddress);
        ini.WriteString(kSection, "IP Address", s.IpAddress);
        ini.WriteInteger(kSection, "IP Port", s.IpPort);
        ini.WriteInteger(kSection, "TimeOut", s.TimeOut);
        ini.WriteInteger(kSection, "Max Try Counter", s.MaxTryCounter);
        ini.WriteBool(kSection, "ICMP Enabled", s.IcmpEnabled);
        ini.WriteBool(kSection, "Sinhronization", s.Synchronization);
        ini.WriteInteger(kSection, "Interval", s.Interval);
        ini.WriteString(kSection, "Link State Var Name", s.LinkStateVarName);
        ini.WriteString(kSection, "Ctrl State Var Name", s.CtrlStateVarName);
        ini.WriteBool(kSection, "Common Log Enabled", w.CommonLogEnabled);
        ini.WriteBool(kSection, "Log File Enabled", w.LogFileEnabled);
        ini.WriteBool(kSection, "Demo Mode", w.DemoMode);
        ini.UpdateFile();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace KVTR_Settings
