// An indented include under a condition: caught.
#if 1
    #include "scheme/frame/model/Streamer.h"
#endif
