#pragma once
// A project folder in a fresh temporary directory, removed at the end of the test.
#include <gtest/gtest.h>

#include <string>

#include "core/Project.h"
#include "testing/TempProject.h"

namespace CoreTest {

// The tags most tests use, in file order. Ids are not in name order on purpose, and the
// internal ids differ from them.
inline const char* kTags =
    "id;name;group;source;type;address;description;value;min;max;wmin;wmax;deadband;scale;units;format;inversion;"
    "divider\n"
    "17;Pump1;Насосы;tag;discrete;\"MB1:DEVICE=1;ADDRESS=1\";Насос 1;0;0;1;0;1;0;1;;0;0;0\n"
    "5;Level;Ёмкости;tag;analog;\"MB2:DEVICE=2;ADDRESS=7\";Уровень;12,5;0;100;10;90;0,5;1;м;2;0;0\n"
    "9;Pump2;Насосы;tag;discrete;\"MB1:DEVICE=1;ADDRESS=2\";Насос 2;1;0;1;0;1;0;1;;0;1;0\n"
    "3;Уставка;Ёмкости;tag;analog;;Уставка уровня;50;0;100;0;100;0;1;м;1;0;10\n"
    "40;Mode;;variable;logical;;Режим;0;0;1;0;1;0;1;;0;0;0\n"
    "41;Temp;Ёмкости;tag;analog;mb1:5;Температура;20;-50;150;0;100;0;1;°C;1;0;0\n";

inline const char* kIni =
    "[Project]\n"
    "Name=Demo\n"
    "DecimalSeparator=,\n";

// The core's tests load the project themselves (LoadStandard or their own files) and may
// leave it loaded: the shared fixture unloads it at the end.
class TTempProject : public TempProject::TTempProject {
public:
    // Writes the standard files and loads them.
    void LoadStandard(const std::string& ini = kIni, const std::string& tags = kTags) const { Load(tags, ini); }
};

}  // namespace CoreTest
