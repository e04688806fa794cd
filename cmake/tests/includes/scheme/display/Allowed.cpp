// Own folders and the shared layers: allowed.
#include "core/VLApi.h"
#include "kit/extframe/Lib_Init.h"
#include "scheme/frame/model/Streamer.h"
