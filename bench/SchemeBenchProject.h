#pragma once
// The temporary project that the scheme benchmarks draw and poll in: count tags with
// values in 0..100, loaded into the core, with the scheme library's tables and element
// classes in place.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/LLApi.h"
#include "core/MsgBoxes.h"
#include "core/Project.h"
#include "scheme/display/DisplayElements.h"
#include "scheme/frame/elements/ElementClasses.h"
#include "scheme/frame/model/ColorIndex.h"
#include "scheme/writer/SchemeWriter.h"

namespace SchemeBenchProject {

// The project's folder with its trailing '/', FORMS made; empty (error set) when the
// folder cannot be made or the project cannot be loaded.
inline std::string Load(const std::string& name, int32_t count, const std::function<std::string(int32_t)>& tagName,
                        const std::function<int32_t(int32_t)>& value, std::string* error)
{
    std::string pattern = "/tmp/kov" + name + "_XXXXXX";
    const char* made = mkdtemp(pattern.data());
    if (!made) {
        *error = "no temporary folder";
        return {};
    }
    const std::string root = std::string(made) + '/';
    std::filesystem::create_directories(root + "FORMS");
    std::ofstream(root + "project.ini", std::ios::binary) << "[Project]\nName=" << name << "\n";
    {
        std::ofstream tags(root + "tags.csv", std::ios::binary);
        tags << "id;name;value;min;max\n";
        for (int32_t i = 0; i < count; ++i)
            tags << (i + 1) << ';' << tagName(i) << ';' << value(i) << ";0;100\n";
    }
    if (!Project::Load(root, error))
        return root;
    LLApi::Clear();
    MsgBoxes::ClearLog();
    ColorIndex::CreateGlobalTables();
    DisplayElements::Register(ElementClasses::Global());
    return root;
}

// Undoes Load: the colour tables freed, the project unloaded and its folder (when one was
// made) removed.
inline void Unload(const std::string& root)
{
    ColorIndex::FreeGlobalTables();
    Project::Unload();
    std::error_code ec;
    if (!root.empty())
        std::filesystem::remove_all(root, ec);
}

// A scheme's title and its plain background of width x height.
inline void SetUpScheme(SchemeWriter::TSchemeWriter& writer, const char* title, int32_t width, int32_t height,
                        Canvas::TColor colour)
{
    writer.Title = title;
    writer.Background = Bitmap::TBitmap(width, height);
    writer.Background.Canvas().Brush.Color = colour;
    writer.Background.Canvas().FillRect(Canvas::Rect(0, 0, width, height));
}

}  // namespace SchemeBenchProject
