// The BMP reader over any bytes: a picture or a clear refusal, within the pixel limit.
#include <cstddef>
#include <cstdint>

#include "platform/canvas/BmpCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        BmpCodec::Decode(data, size);
    } catch (const BmpCodec::EInvalidGraphic&) {
    }
    return 0;
}
