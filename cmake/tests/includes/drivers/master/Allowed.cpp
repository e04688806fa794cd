// The device engine inside its own deliverable: allowed.
#include "drivers/engine/DrvShared.h"
#include "foundation/XMLData.h"
