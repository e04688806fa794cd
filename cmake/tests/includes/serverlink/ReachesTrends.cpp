// A module next to another: caught.
#include "trends/Morlavin.h"
