#pragma once
// The picture elements of the demo scheme, placed below the tag table.
#include "scheme/writer/SchemeWriter.h"

namespace DemoPictures {

void AddPictureElements(SchemeWriter::TSchemeWriter& writer);

}  // namespace DemoPictures
