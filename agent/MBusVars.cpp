#include "agent/MBusVars.h"
