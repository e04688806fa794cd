#pragma once
// A project folder in a fresh temporary directory, loaded into the core and removed at
// the end of the test, with the tags most agent tests use.
//
// Map order (inserting in file order with the name rule): Ab, Alpha, Beta, Gam, Zeta.
//   Ab     id 5      registers 0-1  SInt32  range -40000..0
//   Alpha  id 1      register  2    UInt16  scale 1 (the +684 field; divider 0)
//   Beta   id 65538  registers 3-4  UInt32  divider 100, range 0..1000 (100000 scaled)
//   Gam    id 4      register  5    SInt16  scale 2,5, range -10..10
//   Zeta   id 6      registers 6-7  UInt32  range 0..70000, no scale
//   NoAddr id 3      not mapped (no driver address)
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/Project.h"

namespace AgentTest {

inline const char* kIni =
    "[Project]\n"
    "Name=AgentTest\n"
    "DecimalSeparator=,\n";

inline const char* kTags =
    "id;name;address;description;value;min;max;scale;units;divider\n"
    "1;Alpha;\"P1:DEVICE=1;ADDRESS=1\";Первый;0;0;100;1;м;0\n"
    "65538;Beta;P2:x;Второй;0;0;1000;0;;100\n"
    "3;NoAddr;;Без адреса;0;0;10;0;;0\n"
    "4;Gam; P1 :y;;0;-10;10;2,5;;0\n"
    "5;Ab;P3;;0;-40000;0;0;;0\n"
    "6;Zeta;P3:z;;0;0;70000;0;;0\n";

class TTempProject {
public:
    TTempProject()
    {
        char pattern[] = "/tmp/kovagent_XXXXXX";
        Root = mkdtemp(pattern);
        Root += '/';
    }
    ~TTempProject()
    {
        Project::Unload();
        std::error_code ec;
        std::filesystem::remove_all(Root, ec);
    }
    void Write(const std::string& relative, const std::string& text) const
    {
        std::filesystem::create_directories(std::filesystem::path(Root + relative).parent_path());
        std::ofstream(Root + relative, std::ios::binary) << text;
    }
    std::string Read(const std::string& relative) const
    {
        std::ifstream file(Root + relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    void Load(const std::string& tags = kTags, const std::string& ini = kIni) const
    {
        Write("project.ini", ini);
        Write("tags.csv", tags);
        std::string error;
        ASSERT_TRUE(Project::Load(Root, &error)) << error;
    }
    void Set(const std::string& tag, float value) const
    {
        std::string error;
        ASSERT_TRUE(Project::SetValue(tag, value, &error)) << error;
    }

    std::string Root;
};

}  // namespace AgentTest
