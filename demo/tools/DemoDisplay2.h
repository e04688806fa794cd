#pragma once
// The picture elements of the demo scheme, placed below the tag table.
#include "scheme/testkit/SchemeWriter.h"

namespace DemoDisplay2 {

void AddPictureElements(SchemeWriter::TSchemeWriter& writer);

}  // namespace DemoDisplay2
