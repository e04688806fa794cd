// A property set kept as ini text inside one DTAG text block.
#include <gtest/gtest.h>

#include "scheme/frame/model/BaseProperty.h"
#include "scheme/frame/model/ColorIndex.h"
#include "scheme/frame/model/Streamer.h"
#include "testing/ByteBuilder.h"

namespace {

using FrameTest::TBytes;

// A set of the kind elements keep: a quoted caption, numbers, a flag, a colour table as
// Base64, and a field that it does not save.
class TTestSet : public BaseProperty::TBasePropertyClass {
public:
    TTestSet() { SetDefaults(); }

    void SetDefaults() override
    {
        Caption = "Кнопка";
        Count = 1;
        Flag = false;
        Colors.SetDefaults();
        Unsaved = 42;
    }
    bool SaveToIni(IniText::TIniText& ini) const override
    {
        if (Refuse)
            return false;
        ini.WriteString("Test", "Caption", Streamer::QuoteText(Caption));
        ini.WriteInteger("Test", "Count", Count);
        ini.WriteBool("Test", "Flag", Flag);
        std::string colours;
        Colors.ToBase64Text(colours);
        ini.WriteString("Таблица", "Цвета", colours);
        return true;
    }
    bool LoadFromIni(const IniText::TIniText& ini) override
    {
        Caption = Streamer::UnquoteText(ini.ReadString("Test", "Caption", Streamer::QuoteText(Caption)));
        Count = ini.ReadInteger("Test", "Count", Count);
        Flag = ini.ReadBool("Test", "Flag", Flag);
        return Colors.FromBase64Text(ini.ReadString("Таблица", "Цвета", ""));
    }

    std::string Caption;
    int32_t Count = 0;
    bool Flag = false;
    ColorIndex::TColorIndexList Colors;
    int32_t Unsaved = 0;
    bool Refuse = false;
};

std::string OneRowBase64()
{
    // Count 1, the row 0..1 -> $0000FF / $00FF00, kind 3.
    const auto row = TBytes().I32(1).F32(0).F32(1).I32(0x0000FF).I32(0x00FF00).U8(3).Zeros(3).Get();
    Stream::TMemoryStream m(row);
    return Streamer::StreamToBase64(&m);
}

TEST(BaseProperty, SavesItsIniTextTrimmedAsOneTextBlock)
{
    TTestSet set;
    set.Caption = "Насос 1; пуск";
    set.Count = 5;
    set.Flag = true;
    set.Colors.FreeAll();
    set.Colors.AddEntry(0, 1, 0x0000FF, 0x00FF00, 3);

    const std::string ini =
        "[Test]\r\nCaption=\"Насос 1; пуск\"\r\nCount=5\r\nFlag=1\r\n\r\n[Таблица]\r\nЦвета=" + OneRowBase64();
    Stream::TMemoryStream m;
    ASSERT_TRUE(set.SaveToStream(&m));
    const std::string bytes = Cp1251::FromUtf8(ini);
    EXPECT_EQ(m.Bytes(), TBytes().Header(0, static_cast<int32_t>(bytes.size())).Chars(bytes).Get());

    set.Refuse = true;
    Stream::TMemoryStream refused;
    EXPECT_FALSE(set.SaveToStream(&refused));
    EXPECT_EQ(refused.Size(), 0);
    EXPECT_FALSE(set.SaveToStream(nullptr));
}

TEST(BaseProperty, LoadsAHandMadeBlockWithBlanksAndRussianNames)
{
    const std::string ini =
        "  \r\n[TEST]\r\ncaption=\"Задвижка 2\"\r\nCOUNT=7\r\n[таблица]\r\nцвета=" + OneRowBase64() + "\r\n\r\n";
    const std::string bytes = Cp1251::FromUtf8(ini);
    Stream::TMemoryStream m(TBytes().Header(0, static_cast<int32_t>(bytes.size())).Chars(bytes).Get());
    TTestSet set;
    ASSERT_TRUE(set.LoadFromStream(&m));
    EXPECT_EQ(set.Caption, "Задвижка 2");
    EXPECT_EQ(set.Count, 7);
    EXPECT_FALSE(set.Flag) << "a missing key keeps its value";
    ASSERT_EQ(set.Colors.Count, 1);
    EXPECT_EQ(set.Colors.Entry(0)->Color2, 0x00FF00);
    EXPECT_EQ(set.Colors.Entry(0)->Kind, 3);

    Stream::TMemoryStream damaged(TBytes().Header(0, 500).Text("[Test]").Get());
    EXPECT_FALSE(set.LoadFromStream(&damaged));
    EXPECT_FALSE(set.LoadFromStream(nullptr));
    // LoadFromIni's own answer comes through.
    const std::string badTable = Cp1251::FromUtf8("[Таблица]\r\nЦвета=!!");
    Stream::TMemoryStream bad(TBytes().Header(0, static_cast<int32_t>(badTable.size())).Chars(badTable).Get());
    EXPECT_FALSE(set.LoadFromStream(&bad));
}

TEST(BaseProperty, AssignKeepsSavedValuesAndResetsTheRest)
{
    TTestSet source;
    source.Caption = "Вентиль";
    source.Count = 9;
    source.Flag = true;
    source.Unsaved = 7;
    TTestSet target;
    target.Unsaved = 99;
    target.Colors.FreeAll();
    target.Assign(&source);
    EXPECT_EQ(target.Caption, "Вентиль");
    EXPECT_EQ(target.Count, 9);
    EXPECT_TRUE(target.Flag);
    EXPECT_EQ(target.Colors.Count, 4);
    EXPECT_EQ(target.Unsaved, 42) << "not saved: back to its default";

    target.Assign(nullptr);
    EXPECT_EQ(target.Count, 9);
}

}  // namespace
