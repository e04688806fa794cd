#pragma once
// What an extension library keeps of its host (the init record, the product folder, the
// settings path) and the helpers its service windows and dialogs share: reading keys of a
// service parameter text, a date range as text, a font as one line of text and back, and
// the core's error and information boxes.
//
// Each library links its own copy of this unit, so each loaded library has its own set of
// globals. They are written only by the library's init and free exports, on the host's
// GUI thread.
#include <string>
#include <string_view>
#include <utility>

#include "core/ExtRecords.h"
#include "platform/canvas/Canvas.h"
#include "platform/format/DateTime.h"

namespace Lib_Init {

// The library's copy of the host's init record; all zero before the first init and after
// free.
const ExtRecords::TExtInitInfo& LibInitInfo();
// The product folder of the init record, blanks trimmed, with a trailing separator when
// it is not empty; empty before the first init.
const std::string& ProductFolder();
// The folder of the project file followed by "kovaltrima.ini"; "kovaltrima.ini" alone
// before the first init or when the core has no project.
const std::string& SettingsFileName();

// Where the settings path comes from: the project manager's project folder, or the folder
// of the project file that the product API's project record names.
enum class TProjectSource { ProjectManager, ProductApi };
// EXTInitLibrary: copies the record whole and sets the two names.
void InitGlobals(const ExtRecords::TExtInitInfo& info, TProjectSource source = TProjectSource::ProjectManager);
// EXTFreeLibrary: zero-fills the record; the names keep their values.
void FreeGlobals();
// Back to the state of a freshly loaded library (tests).
void ResetGlobals();

// Keys of a parameter text (ini lines). Every failure gives the default.
std::string ReadParamString(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view def);
// 0 is false, any other integer true; a value that is not an integer gives the default.
bool ReadParamBool(std::string_view text, std::string_view section, std::string_view key, bool def);
// Decimal, or hexadecimal after "0x" or "$"; a value that is not an integer gives the default.
int32_t ReadParamInteger(std::string_view text, std::string_view section, std::string_view key, int32_t def);

using TDateRange = std::pair<DateTime::TDateTime, DateTime::TDateTime>;
// "start - end", each in the short date format, a blank and the long time format; the
// time is left out of a value that is exactly midnight.
std::string DateRangeToText(const TDateRange& range);

// "name|size|pitch|style|charset|colour" (numbers in decimal, the colour as the signed
// 32-bit colour value).
std::string FontToParamText(const Canvas::TFont& font);
// Parses that text into font, setting each field as soon as it is read: true when all six
// were applied. An empty name, a missing "|", an empty field or one that is not a number in
// its range ends the parse with false; the fields set before it stay set.
bool ParamTextToFont(std::string_view text, Canvas::TFont* font);

// The core's error and information boxes over the owner window (texts in UTF-8).
void ShowErrorMessage(uint32_t owner, const std::string& caption, const std::string& text);
void ShowInfoMessage(uint32_t owner, const std::string& caption, const std::string& text);

}  // namespace Lib_Init
