#pragma once
// The demo scheme's trend chart: TankLevel, PumpSpeed and Setpoint over the last minutes.
#include "scheme/testkit/SchemeWriter.h"

namespace DemoTrend {

// Widens the background below the scheme and adds the trend chart there.
void AddTrend(SchemeWriter::TSchemeWriter& writer);

}  // namespace DemoTrend
