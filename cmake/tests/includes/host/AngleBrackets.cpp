// An include in angle brackets: caught.
#include <scheme/frame/model/Streamer.h>
