#pragma once
// The project folder as the project manager reports it, and the picture folder inside it.
#include <string>

namespace ProjectFolder {

// Where elements look up the picture files they name, relative to the project folder.
inline constexpr const char* kPictureFolder = "Data\\Graphics\\";

// The project folder with its trailing separator (UTF-8); empty when the project
// manager has no project record to give.
std::string GetProjectFolder();

}  // namespace ProjectFolder
