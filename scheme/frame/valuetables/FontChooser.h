#pragma once
// The font chooser of the element dialogs and the caption their font samples show. Without
// a display nothing opens and the answer is "nothing chosen". GUI thread only.
#include <string>

#include "platform/canvas/Canvas.h"

class QWidget;

namespace FontChooser {

// The font dialog preset with the font; True (and the font changed: name, size and style)
// when one was chosen. A chosen font without a point size keeps the size it had.
bool ChooseFont(QWidget* owner, Canvas::TFont& font);

// "name size" as the dialogs' font samples show a font.
std::string FontCaption(const Canvas::TFont& font);

}  // namespace FontChooser
