// The demo project's scheme, as kept in the repository: it loads without a message, its
// lines are bound to the simulated tags, and they change colour as the tags move.
#include <gtest/gtest.h>

#include "core/LLApi.h"
#include "core/MsgBoxes.h"
#include "core/Project.h"
#include "scheme/display/DisplayElements.h"
#include "scheme/display/OLine.h"
#include "scheme/display/OText.h"
#include "scheme/frame/model/ColorIndex.h"
#include "scheme/frame/model/Streamer.h"
#include "scheme/frame/elements/ElementClasses.h"
#include "scheme/frame/panel/GDBPanel.h"

namespace {

// The demo's tag table (type 25) belongs to another element folder; this test steps over
// its record: the common part, then its look and its rows, one text block each.
class TSteppedOverTable : public Element::TElement {
public:
    using TElement::TElement;
    bool LoadFromStream(Stream::TStream* stream) override
    {
        std::string text;
        return TElement::LoadFromStream(stream) && Streamer::ReadTextBlock(stream, text) &&
               Streamer::ReadTextBlock(stream, text);
    }
};

// The alarm manager (type 28) too: the common part, the settings record, the font block,
// then the tag groups with their definitions.
class TSteppedOverAlarms : public Element::TElement {
public:
    using TElement::TElement;
    bool LoadFromStream(Stream::TStream* stream) override
    {
        std::string text;
        if (!TElement::LoadFromStream(stream))
            return false;
        std::vector<uint8_t> skip(2284);
        stream->ReadBuffer(skip.data(), skip.size());
        if (!Streamer::ReadTextBlock(stream, text))
            return false;
        int32_t groups = 0;
        stream->ReadBuffer(&groups, 4);
        for (int32_t g = 0; g < groups; ++g) {
            int32_t count = 0;
            stream->Seek(264, Stream::TSeekOrigin::Current);
            stream->ReadBuffer(&count, 4);
            stream->Seek(int64_t(count) * 1336, Stream::TSeekOrigin::Current);
        }
        return stream->Position() <= stream->Size();
    }
};

TEST(DemoScheme, LoadsBoundToTheSimulatedTagsAndFollowsThem)
{
    std::string error;
    ASSERT_TRUE(Project::Load(KOV_SOURCE_DIR "/demo", &error)) << error;
    MsgBoxes::ClearLog();
    LLApi::Clear();
    ColorIndex::CreateGlobalTables();
    ASSERT_TRUE(DisplayElements::Register(ElementClasses::Global()));
    ElementClasses::Global().Register(ElementClasses::ClassOf<TSteppedOverTable>(25, "Таблица"));
    ElementClasses::Global().Register(ElementClasses::ClassOf<TSteppedOverAlarms>(28, "Менеджер тревог"));
    {
        GDBPanel::TGDBPanel panel(nullptr);
        panel.SetShemeName("Demo.gdb");
        ASSERT_TRUE(panel.LoadScheme());
        EXPECT_TRUE(MsgBoxes::Log().empty());
        EXPECT_TRUE(LLApi::Entries().empty()) << "every tag name is known";
        ASSERT_EQ(panel.Elements().Count, 20);  // with the tag tools' buttons and the generator's board
        EXPECT_EQ(panel.Links().Count, 4);  // GenSignal on the generator's board
        panel.SetActive(true);

        // The tank line: green at 10, red at 95.
        ASSERT_TRUE(Project::SetValue("TankLevel", 10, &error));
        EXPECT_EQ(panel.WorkBitmap().PixelColor(90, 150), 0x00A000);
        ASSERT_TRUE(Project::SetValue("TankLevel", 95, &error));
        EXPECT_EQ(panel.WorkBitmap().PixelColor(90, 150), 0x0000FF);
        // The valve: red closed, green open.
        ASSERT_TRUE(Project::SetValue("ValveOpen", 1, &error));
        EXPECT_EQ(panel.WorkBitmap().PixelColor(145, 230), 0x00C000);
        // The tank gauge fills its lower half at 50 and turns red from 90.
        ASSERT_TRUE(Project::SetValue("TankLevel", 50, &error));
        EXPECT_EQ(panel.WorkBitmap().PixelColor(117, 200), 0xC08040);
        EXPECT_EQ(panel.WorkBitmap().PixelColor(117, 100), 0xFFFFFF);
        ASSERT_TRUE(Project::SetValue("TankLevel", 95, &error));
        EXPECT_EQ(panel.WorkBitmap().PixelColor(117, 100), 0x0000E0);
        // The pump's needle turns from left to right over the dial.
        ASSERT_TRUE(Project::SetValue("PumpSpeed", 0, &error));
        EXPECT_EQ(panel.WorkBitmap().PixelColor(210, 181), 0x0000C0);
        ASSERT_TRUE(Project::SetValue("PumpSpeed", 1500, &error));
        EXPECT_NE(panel.WorkBitmap().PixelColor(210, 181), 0x0000C0);
        EXPECT_EQ(panel.WorkBitmap().PixelColor(250, 181), 0x0000C0);
        // The valve symbol follows the valve, the pipe run the pump.
        ASSERT_TRUE(Project::SetValue("ValveOpen", 0, &error));
        EXPECT_EQ(panel.WorkBitmap().PixelColor(304, 230), 0x0000C0);
        ASSERT_TRUE(Project::SetValue("ValveOpen", 1, &error));
        EXPECT_EQ(panel.WorkBitmap().PixelColor(304, 230), 0x00C000);
        EXPECT_EQ(panel.WorkBitmap().PixelColor(170, 200), 0xFF8000);
        EXPECT_EQ(panel.WorkBitmap().PixelColor(300, 280), 0xFF8000);
        ASSERT_TRUE(Project::SetValue("PumpSpeed", 0, &error));
        EXPECT_EQ(panel.WorkBitmap().PixelColor(170, 200), 0x808080);
        // The 3D gauge's bar reaches the upper rows only when the tank is nearly full.
        ASSERT_TRUE(Project::SetValue("TankLevel", 10, &error));
        const Canvas::TColor low = panel.WorkBitmap().PixelColor(410, 245);
        ASSERT_TRUE(Project::SetValue("TankLevel", 95, &error));
        EXPECT_NE(panel.WorkBitmap().PixelColor(410, 245), low);
        // The boards sit on their dark fill.
        EXPECT_EQ(panel.WorkBitmap().PixelColor(203, 43), 0x303030);
    }
    for (int32_t code : ElementClasses::Global().TypeCodes())
        ElementClasses::Global().Unregister(code);
    ColorIndex::FreeGlobalTables();
    Project::Unload();
}

}  // namespace
