#include "agent/MBusExtend.h"
