#pragma once
// The demo scheme's tests: a project folder loaded into the core with every element class
// of the library registered and the global colour tables made, as the scheme window has
// them; the test's end undoes it all.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/LLApi.h"
#include "core/MsgBoxes.h"
#include "core/Project.h"
#include "scheme/SchemeElements.h"
#include "scheme/frame/elements/ElementClasses.h"
#include "scheme/frame/model/ColorIndex.h"
#include "testing/DemoCopy.h"

namespace DemoSchemeFixture {

inline void UnregisterAll()
{
    for (int32_t code : ElementClasses::Global().TypeCodes())
        ElementClasses::Global().Unregister(code);
}

class TDemoSchemeTest : public ::testing::Test {
protected:
    // Loads the project of folder (by default a copy of the repository's demo, so that
    // nothing is written into the source tree); the journal and the message-box log
    // start empty.
    void LoadDemo(const std::string& folder = "")
    {
        std::string from = folder;
        if (from.empty()) {
            FDemoCopy = std::make_unique<DemoCopy::TDemoCopy>(KOV_SOURCE_DIR "/demo");
            from = FDemoCopy->Root;
        }
        std::string error;
        ASSERT_TRUE(Project::Load(from, &error)) << error;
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

private:
    std::unique_ptr<DemoCopy::TDemoCopy> FDemoCopy;
};

}  // namespace DemoSchemeFixture
