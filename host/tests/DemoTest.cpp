// The two demo stations must build the same register map from their tags files, or the
// second station's link reads the wrong registers; and the README shows that map.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "agent/MBusVars.h"
#include "core/Project.h"
#include "testing/DemoCopy.h"
#include "testing/TestPaths.h"

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The agent's address map export of a project, as the agent builds it at its start; the
// project is loaded from a copy, which its archive goes into.
std::string RegisterMap(const std::string& source)
{
    const DemoCopy::TDemoCopy project(source);
    std::string error;
    EXPECT_TRUE(Project::Load(project.Root, &error)) << error;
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
    const std::string demo = RegisterMap(TestPaths::Source("/demo"));
    const std::string link = RegisterMap(TestPaths::Source("/demo-link"));
    ASSERT_NE(demo.find("TankLevel"), std::string::npos) << demo;
    EXPECT_EQ(link, demo) << "demo-link/tags.csv must hold the tags with driver addresses of demo/tags.csv";
}

// As the README says: the second station's tags file is the demo's, line for line, up to
// the demo's last tag with a driver address, and then only its own link-state tag.
TEST(DemoStations, LinkTagsFileIsTheDemosUpToItsLastAddressedTag)
{
    auto lines = [](const std::string& text) {
        std::vector<std::string> result;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                result.push_back(line);
        return result;
    };
    auto field = [](const std::string& line, size_t index) {
        std::istringstream in(line);
        std::string value;
        for (size_t i = 0; i <= index && std::getline(in, value, ';'); ++i) {
        }
        return value;
    };
    const std::vector<std::string> demo = lines(ReadFile(TestPaths::Source("/demo/tags.csv")));
    const std::vector<std::string> link = lines(ReadFile(TestPaths::Source("/demo-link/tags.csv")));
    size_t last = 0;
    for (size_t i = 1; i < demo.size(); ++i)
        if (!field(demo[i], 5).empty())
            last = i;
    ASSERT_GT(last, 0u);
    ASSERT_GT(link.size(), last);
    for (size_t i = 0; i <= last; ++i)
        EXPECT_EQ(link[i], demo[i]) << "line " << i + 1;
    std::vector<std::string> added;
    for (size_t i = last + 1; i < link.size(); ++i)
        added.push_back(field(link[i], 1));
    EXPECT_EQ(added, std::vector<std::string>{"LinkLost"});
}

TEST(DemoStations, ReadmeShowsTheDemoRegisterMap)
{
    const std::string table = AsMarkdownTable(RegisterMap(TestPaths::Source("/demo")));
    const std::string readme = ReadFile(TestPaths::Source("/README.md"));
    EXPECT_NE(readme.find(table), std::string::npos) << "README.md should show this map:\n" << table;
}

}  // namespace
