#include "agent/MBusAgent.h"
