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

#include <string>

#include "core/Project.h"
#include "testing/TempProject.h"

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

class TTempProject : public TempProject::TTempProject {
public:
    void Load(const std::string& tags = kTags, const std::string& ini = kIni) const
    {
        TempProject::TTempProject::Load(tags, ini);
    }
    void Set(const std::string& tag, float value) const
    {
        std::string error;
        ASSERT_TRUE(Project::SetValue(tag, value, &error)) << error;
    }
};

}  // namespace AgentTest
