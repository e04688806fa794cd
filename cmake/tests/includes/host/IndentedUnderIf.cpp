// An indented include under a condition: caught.
// clang-format off
#if 1
    #include "scheme/frame/model/Streamer.h"
#endif
// clang-format on
