// The test scheme writer lays out the scheme file as the reader walks it: signature,
// version, background picture, head fields, element count, hot areas (only above
// version 1.0), panel actions, then each element's type code and record.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/text/FixedText.h"
#include "scheme/frame/elements/HotArea.h"
#include "scheme/testkit/ElementFixture.h"
#include "scheme/writer/SchemeWriter.h"

namespace {

using namespace FrameTest;
using namespace SchemeWriter;
using Element::TElement;
using Element::TElementCreateInfo;

class SchemeWriterTest : public TElementFixture {};

TEST_F(SchemeWriterTest, FileIsWalkedInTheReadersOrder)
{
    for (float version : {2.0f, 1.0f}) {
        SCOPED_TRACE(version);
        TSchemeWriter writer;
        writer.Version = version;
        writer.Title = "Котельная";
        SetShowSchemeAction(writer.PanelActions, 4, "Activated");
        THotAreaDef area;
        area.Rect = Canvas::Rect(1, 2, 3, 4);
        writer.HotAreas.push_back(area);
        TElement first(nullptr, TElementCreateInfo{}, Canvas::Rect(0, 0, 10, 10), {0, 0}, {10, 10});
        first.SetName("first");
        TElement second(nullptr, TElementCreateInfo{});
        second.SetName("second");
        second.Tags().AddByName("Level");
        writer.AddElement(1, first);
        writer.AddElement(11, second);

        Stream::TMemoryStream s(writer.Bytes());
        const uint8_t* bytes = s.Memory();
        EXPECT_EQ(FixedText::ReadShort(bytes, 256), "GDB");
        float stored = 0;
        std::memcpy(&stored, bytes + 256, 4);
        EXPECT_EQ(stored, version);
        EXPECT_EQ(bytes[540], 'B');
        EXPECT_EQ(bytes[541], 'M');
        const int64_t countAt = writer.CountOffset();
        EXPECT_EQ(FixedText::ReadShort(bytes + countAt - 768 - 256, 256), "Котельная");

        s.SetPosition(countAt);
        int32_t count = 0;
        s.ReadBuffer(&count, 4);
        EXPECT_EQ(count, 2);
        HotArea::THotAreaList areas;
        if (version > 1.0f) {
            ASSERT_TRUE(areas.LoadFromStream(&s));
            EXPECT_EQ(areas.Count, 1);
        }
        ActnData::TActionsList panel;
        ASSERT_TRUE(panel.LoadFromStream(&s));
        ASSERT_NE(panel.FindEvent(4), nullptr);
        const char* names[] = {"first", "second"};
        const int32_t codes[] = {1, 11};
        for (int i = 0; i < 2; ++i) {
            int32_t code = 0;
            s.ReadBuffer(&code, 4);
            EXPECT_EQ(code, codes[i]);
            TElement e(nullptr, TElementCreateInfo{});
            ASSERT_TRUE(e.LoadFromStream(&s));
            EXPECT_EQ(e.Name(), names[i]);
        }
        EXPECT_EQ(s.Position(), s.Size());
    }
}

}  // namespace
