// The two demo stations must build the same register map from their tags files, or the
// second station's link reads the wrong registers; and the README shows that map.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "agent/MBusVars.h"
#include "core/Project.h"

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The agent's address map export of a project, as the agent builds it at its start.
std::string RegisterMap(const std::string& project)
{
    std::string error;
    EXPECT_TRUE(Project::Load(project, &error)) << error;
    MBusVars::TAGENTVariableList map;
    EXPECT_TRUE(map.LoadFromProject());
    std::string text = map.AddressMapText();
    Project::Unload();
    return text;
}

// The export as a Markdown table: its title line dropped, each line a row.
std::string AsMarkdownTable(const std::string& map)
{
    std::istringstream lines(map);
    std::string line, table;
    std::getline(lines, line);  // "MODBUS Address Map"
    bool header = true;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::string row = "|";
        size_t columns = 0;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t')) {
            row += " " + cell + " |";
            ++columns;
        }
        table += row + "\n";
        if (header) {
            std::string rule = "|";
            for (size_t i = 0; i < columns; ++i)
                rule += "---|";
            table += rule + "\n";
            header = false;
        }
    }
    return table;
}

TEST(DemoStations, BuildTheSameRegisterMap)
{
    const std::string demo = RegisterMap(KOV_SOURCE_DIR "/demo");
    const std::string link = RegisterMap(KOV_SOURCE_DIR "/demo-link");
    ASSERT_NE(demo.find("TankLevel"), std::string::npos) << demo;
    EXPECT_EQ(link, demo) << "demo-link/tags.csv must hold the tags with driver addresses of demo/tags.csv";
}

TEST(DemoStations, ReadmeShowsTheDemoRegisterMap)
{
    const std::string table = AsMarkdownTable(RegisterMap(KOV_SOURCE_DIR "/demo"));
    const std::string readme = ReadFile(KOV_SOURCE_DIR "/README.md");
    EXPECT_NE(readme.find(table), std::string::npos) << "README.md should show this map:\n" << table;
}

}  // namespace
