// An include written with a space after the hash: caught.
// clang-format off
# include "scheme/frame/model/Streamer.h"
// clang-format on
