#pragma once
// Skarnel's render tool (kovrender, which `kovhost render` runs): one scheme of a project
// drawn as the scheme panel shows it, written as a PNG picture. The project is loaded as
// the core's, the form's scheme file is read by the scheme panel with the element classes
// of this build, the given values are set through the core, the panel runs the given
// number of periods of the scheme window's timer (each toggles the blink phase and ticks
// the panel), and the panel's work bitmap with its windowed elements over it is the
// picture. The panel and its elements read a clock of the render's own that starts at the
// real time and moves on with the periods and the elements' timers, so every time an
// element measures or shows is the render's moment.
//
// A render is a look and leaves the project as it was: the panel runs on a temporary copy
// of what it reads of the project folder (the project's two files, the forms, and the
// colour tables, clips, pictures and alarm files of its data folder), so whatever its
// elements write (an alarm history, a log) goes into the copy, which is removed at the
// end; the recorded history is read from the project's own archive, read-only. Links are
// taken as the project's reader takes them: only a link to a regular file inside the
// project is followed.
#include <string>
#include <utility>
#include <vector>

namespace SchemeRender {

struct TOptions {
    std::string ProjectDir;
    std::string Form;     // scheme name in the forms folder; ".gdb" added when it has no extension
    std::string OutFile;  // the PNG file
    std::vector<std::pair<std::string, float>> Values;
    int Ticks = 0;
};

// What a render answers, the render tool's exit status.
inline constexpr int kWritten = 0;
inline constexpr int kNotDrawn = 1;     // no project, a scheme that cannot be read, no picture written
inline constexpr int kBadArgument = 2;  // a value for a tag the project does not have
inline constexpr int kTooBig = 3;       // what the render would copy passes ProjectCopy::kCopyBound

// Needs a QApplication. kWritten when the picture was written; otherwise one of the others
// with the reason (the panel's own message for a scheme it could not read).
int Render(const TOptions& options, std::string* error);

}  // namespace SchemeRender
