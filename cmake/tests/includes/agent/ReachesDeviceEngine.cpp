#include "drivers/engine/DrvDevice.h"
