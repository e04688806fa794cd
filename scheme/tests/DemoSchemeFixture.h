#pragma once
// The demo scheme's tests: a project folder loaded into the core with every element class
// of the library registered and the global colour tables made, as the scheme window has
// them; the test's end undoes it all.
#include <gtest/gtest.h>

#include <string>

#include "core/LLApi.h"
#include "core/MsgBoxes.h"
#include "core/Project.h"
#include "scheme/SchemeElements.h"
#include "scheme/frame/elements/ElementClasses.h"
#include "scheme/frame/model/ColorIndex.h"

namespace DemoSchemeFixture {

inline void UnregisterAll()
{
    for (int32_t code : ElementClasses::Global().TypeCodes())
        ElementClasses::Global().Unregister(code);
}

class TDemoSchemeTest : public ::testing::Test {
protected:
    // Loads the project of folder (the repository's demo by default); the journal and the
    // message-box log start empty.
    void LoadDemo(const std::string& folder = KOV_SOURCE_DIR "/demo")
    {
        std::string error;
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
};

}  // namespace DemoSchemeFixture
