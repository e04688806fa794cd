#pragma once
// The demo scheme's tests: a copy of the demo project in a temporary folder, loaded into
// the core with every element class of the library registered and the global colour
// tables made, as the scheme window has them; the test's end undoes it all and removes the
// copy, so nothing a test does (archive, alarm history) reaches the source tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/LLApi.h"
#include "core/MsgBoxes.h"
#include "core/Project.h"
#include "scheme/SchemeElements.h"
#include "scheme/frame/elements/ElementClasses.h"
#include "scheme/frame/model/ColorIndex.h"
#include "testing/TempDir.h"

namespace DemoSchemeFixture {

inline void UnregisterAll()
{
    for (int32_t code : ElementClasses::Global().TypeCodes())
        ElementClasses::Global().Unregister(code);
}

// The repository's demo project without what a run leaves in it (its archive and alarm
// history), copied into the folder to.
inline void CopyDemo(const std::string& to)
{
    namespace fs = std::filesystem;
    const fs::path from(KOV_SOURCE_DIR "/demo");
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(from)) {
        const fs::path relative = fs::relative(e.path(), from);
        if (relative.string().find("archive.sqlite") != std::string::npos || relative.extension() == ".dat")
            continue;
        if (e.is_directory())
            fs::create_directories(fs::path(to) / relative);
        else
            fs::copy_file(e.path(), fs::path(to) / relative, fs::copy_options::overwrite_existing);
    }
}

class TDemoSchemeTest : public ::testing::Test {
protected:
    // Loads a copy of the demo project made in Copy; the journal and the message-box log
    // start empty.
    void LoadDemo()
    {
        CopyDemo(Copy.Root);
        std::string error;
        const std::string folder = Copy.Root;
        ASSERT_TRUE(Project::Load(folder, &error)) << error;
        MsgBoxes::ClearLog();
        LLApi::Clear();
        ColorIndex::CreateGlobalTables();
        UnregisterAll();
        ASSERT_TRUE(SchemeElements::Register(ElementClasses::Global()));
    }

    void TearDown() override
    {
        UnregisterAll();
        ColorIndex::FreeGlobalTables();
        Project::Unload();
    }

    // The copy of the demo; it outlives the test's body, so what the scheme writes when it
    // closes can still be looked at.
    TempDir::TTempDir Copy;
};

}  // namespace DemoSchemeFixture
