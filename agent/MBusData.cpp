#include "agent/MBusData.h"
