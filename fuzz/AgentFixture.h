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
    namespace fs = std::filesystem;
    static const fs::path folder = fs::temp_directory_path() / (prefix + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(folder, ec);
    });
    const auto write = [](const fs::path& file, std::string_view text) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(text.data(), std::streamsize(text.size()));
    };
    write(folder / "project.ini", "[Project]\nName=Fuzz\n");
    write(folder / "tags.csv", tags);
    std::string error;
    if (!Project::Load(folder.string(), &error))
        __builtin_trap();  // the fixed project must load
}

}  // namespace AgentFixture
