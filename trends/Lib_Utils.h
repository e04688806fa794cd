#pragma once
// Morlavin's place in the extension-library frame (kit/ExtFrame): its identity, its three
// services (0 the archive trend window, 1 the live trend, 2 the archive viewer) and its
// own work at init and release (the library globals, the product API). The services' run
// and settings functions are put in place by RegisterServices.
#include <cstdint>

#include "kit/extframe/ExtFrame.h"

namespace Lib_Utils {

constexpr int32_t kServiceCount = 3;
constexpr int32_t kTrendService = 0;
constexpr int32_t kLiveTrendService = 1;
constexpr int32_t kArchiveViewerService = 2;

extern const char* const kLibraryGuid;

// The library, built on first use with its services in place.
ExtFrame::TExtLibrary& Library();

}  // namespace Lib_Utils
