// Morlavin.Ext's entry: the eleven extension-library exports over the trends library.
#include "kit/extframe/ExtFrame.h"
#include "trends/Lib_Utils.h"

KOV_EXT_LIBRARY_EXPORTS(Lib_Utils::Library)
