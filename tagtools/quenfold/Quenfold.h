#pragma once
// Quenfold.Ext: the extension library of the magnifying lens. Its eleven exports come
// from the kit's extension frame over Library(), with Quenfold's own result codes (the
// codes of a library not yet and one already initialised are the other way round from
// the frame's). The support form with the lens lives from a run-mode init to the free.
#include "kit/extframe/ExtFrame.h"
#include "tagtools/quenfold/LibSupportForm.h"

namespace Quenfold {

ExtFrame::TExtLibrary& Library();
// The support form; nullptr while the library is not initialised in run mode.
LibSupportForm::TWidgetSupportForm* SupportForm();
std::string ResultText(int32_t code);

}  // namespace Quenfold
