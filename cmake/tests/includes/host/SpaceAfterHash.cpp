// An include written with a space after the hash: caught.
# include "scheme/frame/model/Streamer.h"
