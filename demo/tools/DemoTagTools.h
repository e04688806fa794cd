#pragma once
// The demo's tag tools: on the scheme, buttons for the value dialogs of Setpoint and
// ValveOpen, the signal generator and the lens, each a board whose click runs the
// library's service; in the project, the same parameter texts as the services' settings
// that the host's services page runs.
#include <string>

#include "scheme/writer/SchemeWriter.h"

namespace DemoTagTools {

// The parameter texts of the demo's tag-tool services (UTF-8), as the buttons and the
// project's service settings hold them.
extern const char* const kSetpointDialog;
extern const char* const kValveDialog;
extern const char* const kGenerator;
extern const char* const kLens;

// Adds the buttons to the scheme and writes the services' settings into
// projectFolder/Services (UTF-8). False when a settings file could not be written.
bool Add(SchemeWriter::TSchemeWriter& writer, const std::string& projectFolder);

}  // namespace DemoTagTools
