#pragma once
// The demo scheme's alarm manager, with its sound, help pages and catalogue files.
#include <string>

#include "scheme/writer/SchemeWriter.h"

namespace DemoAlarms {

// Adds the manager at r (the background grows for it) and writes the sound, the help pages
// and the catalogues into the project folder.
void AddAlarmManager(SchemeWriter::TSchemeWriter& writer, const std::string& projectFolder, const Canvas::TRect& r);

}  // namespace DemoAlarms
