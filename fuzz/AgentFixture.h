#pragma once
// What the agent's fuzz targets share: an engine host that drops what it is handed, and a
// small project written into a temporary folder of the process and loaded into the core.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "agent/MBusData.h"
#include "core/Project.h"
#include "fuzz/FuzzFolder.h"

namespace AgentFixture {

// Takes the pairs of accepted writes and drops them; reports are dropped too.
class THost : public MBusData::TEngineHost {
public:
    const MBusData::TEngineSettings& GetSettings() const override { return Settings; }
    void ReportError(int32_t, const std::string&) override {}
    void HandOverWrites(MBusVars::TVarBufferClass& pairs) override { pairs.Clear(); }
    MBusData::TEngineSettings Settings;
};

// Writes project.ini and tags.csv into a folder named after prefix and the process (removed
// at exit) and loads it; a project that does not load stops the target.
inline void LoadProject(const std::string& prefix, std::string_view tags)
{
    static const FuzzFolder::TFolder folder(prefix);
    FuzzFolder::Write(folder.Path() / "project.ini", "[Project]\nName=Fuzz\n");
    FuzzFolder::Write(folder.Path() / "tags.csv", tags);
    std::string error;
    if (!Project::Load(folder.Path().string(), &error))
        __builtin_trap();  // the fixed project must load
}

}  // namespace AgentFixture
