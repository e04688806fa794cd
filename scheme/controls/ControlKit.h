#pragma once
// Small pieces the operator control elements share: the time stamp of a write, the
// bytes a record still has, the size limit of composed looks, the value text, and the
// picture chooser of their dialogs. No state.
#include <cstdint>
#include <string>

#include "platform/canvas/Bitmap.h"
#include "platform/canvas/Canvas.h"
#include "platform/data/Stream.h"
#include "platform/time/LocalClock.h"
#include "scheme/frame/model/ElementNumbers.h"

class QWidget;

namespace ControlKit {

// The clock's now as the live-values library stamps values: ms since midnight and day number.
void Now(const LocalClock::TClock& clock, int32_t& time, int32_t& date);

// Elements that compose their look on an off-screen bitmap of their own size do so only
// up to this side: bounds from a damaged file draw nothing rather than ask for a huge
// bitmap.
constexpr int32_t kMaxComposedSide = 16384;
inline bool Composable(int64_t w, int64_t h)
{
    return w > 0 && h > 0 && w <= kMaxComposedSide && h <= kMaxComposedSide;
}

// A value with a decimal point, as the elements show it (scheme/frame/model/ElementNumbers.h).
using ElementNumbers::ValueText;

// What remains to be read from the stream's position.
int64_t Remaining(Stream::TStream* stream);

// A bitmap file chosen in an open dialog (the file must exist) and read; False when none
// was chosen. A file that is no bitmap is reported with the platform's error box and
// leaves the picture empty.
bool LoadBitmapFile(QWidget* owner, const char* title, const char* filter, Bitmap::TBitmap& picture);

}  // namespace ControlKit
