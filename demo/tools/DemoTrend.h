#pragma once
// The demo scheme's trend chart: TankLevel, PumpSpeed and Setpoint over the last minutes.
#include "scheme/writer/SchemeWriter.h"

namespace DemoTrend {

// Adds the trend chart at r, the background growing to hold it.
void AddTrend(SchemeWriter::TSchemeWriter& writer, const Canvas::TRect& r);

}  // namespace DemoTrend
