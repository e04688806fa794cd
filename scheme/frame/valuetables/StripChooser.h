#pragma once
// The picture chooser of the element dialogs: a file chooser for pictures and, for a strip
// of frames, the chooser that asks the number of states (the count dialog of CountDlg)
// before it closes. Both are picks of the host's answerer (core/HostUi.h): without a
// display nothing opens and the answer is "cancelled"; a file the answerer gives without
// the chooser gets the count question after it. GUI thread only.
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/canvas/Bitmap.h"

namespace StripChooser {

// The picture filter of the element dialogs that pass none of their own.
inline constexpr const char* kBitmapFilter = "Bitmaps (*.bmp)";

// The name of an existing picture file picked by the operator; empty when cancelled (and
// always without a display).
std::string ChoosePictureFile(QWidget* owner, const char* title, const char* filter = kBitmapFilter);

// A BMP, JPEG or PNG file (by its first bytes) into the bitmap. False with the reason when
// it cannot be read or holds an empty picture; the bitmap is then unchanged.
bool LoadPictureFile(const std::string& fileName, Bitmap::TBitmap& bitmap, std::string* error = nullptr);

// A picture strip picked for loading: its file, the picture as read when the question was
// asked, and the number of states the operator gave.
struct TChosenStrip {
    std::string File;
    Bitmap::TBitmap Picture;
    int32_t Count = 0;
};
// The picture chooser of a strip: confirming a file shows its picture in the number-of-
// states question, and the chooser closes only when the question ends with OK (cancel
// leaves the chooser open for another file; a file that is not a picture gets the error
// box and the chooser stays). False when the chooser was cancelled. The question accepts
// at least minCount states. A file the answerer gives without the chooser gets the
// question after it.
bool ChooseStrip(QWidget* owner, const char* title, TChosenStrip& chosen, int minCount = 2,
                 const char* filter = kBitmapFilter);

// An error box with the text (UTF-8), over the window of owner.
void ErrorBox(QWidget* owner, const std::string& text);

}  // namespace StripChooser
