#pragma once
// The demo scheme's pipes, trend, virtual screen and animation, in two strips below the
// scheme: a pipe network on PumpSpeed and ValveOpen with a micro-trend of TankLevel, then
// a virtual screen over two small forms of its own (page in ScreenPage) and a pump
// animation (an RLE8 clip made here, in the project's DATA folder) running with the pump.
#include <string>

#include "scheme/writer/SchemeWriter.h"

namespace DemoPipesAndScreens {

// projectFolder: where the clip goes (its Data folder); formsFile: the scheme being
// written, beside which the two forms go.
void AddPipesAndScreens(SchemeWriter::TSchemeWriter& writer, const std::string& projectFolder,
                        const std::string& formsFile);

}  // namespace DemoPipesAndScreens
