// The device engine inside its own deliverable: allowed.
#include "drivers/engine/DrvDevice.h"
#include "foundation/XMLData.h"
