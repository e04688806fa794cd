// The animation's clip reader over any bytes: a clip whose frames decode or are refused
// one by one, or a clear refusal of the whole clip.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "scheme/display/flow/AviClip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AviClip::TAviClip clip;
    if (!clip.LoadFromBytes(std::vector<uint8_t>(data, data + size)))
        return 0;
    // Twice round, so that the loop back to the first frame runs too.
    for (int32_t i = 0; i < 2 * clip.FrameCount() && i < 64; ++i)
        clip.NextFrame();
    return 0;
}
