#pragma once
// The demo's value board: a tag's value (or its text from a table) in green on dark grey,
// as the scheme and the virtual screen's forms show it.
#include <initializer_list>
#include <string>
#include <utility>

#include "scheme/writer/SchemeWriter.h"

namespace DemoLabel {

// texts: value → text pairs; when there are any, the label shows the text for the value.
void AddLabel(SchemeWriter::TSchemeWriter& writer, const Canvas::TRect& r, const std::string& tag,
              const std::string& prefix, const std::string& postfix, int32_t decimals,
              std::initializer_list<std::pair<float, const char*>> texts = {});

}  // namespace DemoLabel
