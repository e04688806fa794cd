#pragma once
// The demo scheme's operator controls below the tag table: a drawn start button that
// raises the PumpStart event and looks pressed while the pump turns, a radio group for
// the pump's mode (PumpCommand) and a reference panel that shows and sets Setpoint.
#include "scheme/writer/SchemeWriter.h"

namespace DemoButtons {

void AddButtons(SchemeWriter::TSchemeWriter& writer);

}  // namespace DemoButtons
