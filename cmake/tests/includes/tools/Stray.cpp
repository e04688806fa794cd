// A source in a folder that the rule does not name: caught.
#include "core/VLApi.h"
