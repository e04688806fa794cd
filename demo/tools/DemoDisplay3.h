#pragma once
// The demo scheme's pipes and trends: a strip below the scheme with a pipe network on
// PumpSpeed and ValveOpen, and a micro-trend of TankLevel below the tag table.
#include "scheme/testkit/SchemeWriter.h"

namespace DemoDisplay3 {

void AddDisplay3Elements(SchemeWriter::TSchemeWriter& writer);

}  // namespace DemoDisplay3
