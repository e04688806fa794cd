#include "drivers/engine/DrvShared.h"
