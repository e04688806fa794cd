#include "scheme/frame/model/Streamer.h"
