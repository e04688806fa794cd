#include "agent/MapRule.h"
