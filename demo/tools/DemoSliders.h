#pragma once
// The demo scheme's operator controls, in a strip below the scheme: a slider on the level
// setpoint, a MAN/AUTO switch slider on the pump's mode, a knob on the pump's speed
// setpoint and a check button that opens and closes the valve.
#include "scheme/writer/SchemeWriter.h"

namespace DemoSliders {

void AddSliders(SchemeWriter::TSchemeWriter& writer);

}  // namespace DemoSliders
