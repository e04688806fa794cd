#pragma once
// The demo scheme's tests: a copy of the demo project in a temporary folder, loaded into
// the core with every element class of the library registered and the global colour
// tables made, as the scheme window has them; the test's end undoes it all and removes the
// copy, so nothing a test does (archive, alarm history) reaches the source tree.
#include <gtest/gtest.h>

#include <string>

#include "core/LLApi.h"
#include "core/MsgBoxes.h"
#include "core/Project.h"
#include "scheme/SchemeElements.h"
#include "scheme/frame/elements/ElementClasses.h"
#include "scheme/frame/model/ColorIndex.h"
#include "scheme/frame/panel/GDBPanel.h"
#include "testing/DemoCopy.h"
#include "testing/TempDir.h"
#include "testing/TestPaths.h"

namespace DemoSchemeFixture {

inline void UnregisterAll()
{
    for (int32_t code : ElementClasses::Global().TypeCodes())
        ElementClasses::Global().Unregister(code);
}

class TDemoSchemeTest : public ::testing::Test {
protected:
    // Loads a copy of the demo project made in Copy; the journal and the message-box log
    // start empty.
    void LoadDemo()
    {
        DemoCopy::Copy(TestPaths::Source("/demo"), Copy.Root);
        std::string error;
        const std::string folder = Copy.Root;
        ASSERT_TRUE(Project::Load(folder, &error)) << error;
        MsgBoxes::ClearLog();
        LLApi::Clear();
        ColorIndex::CreateGlobalTables();
        UnregisterAll();
        ASSERT_TRUE(SchemeElements::Register(ElementClasses::Global()));
        SchemeElements::InstallCoreHooks();
    }

    // Opens the demo scheme in panel: it loads without a message, every tag name known,
    // with all its 40 elements.
    void OpenDemo(GDBPanel::TGDBPanel& panel)
    {
        panel.SetShemeName("Demo.gdb");
        ASSERT_TRUE(panel.LoadScheme());
        EXPECT_TRUE(MsgBoxes::Log().empty());
        EXPECT_TRUE(LLApi::Entries().empty()) << "every tag name is known";
        ASSERT_EQ(panel.Elements().Count, 40);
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
