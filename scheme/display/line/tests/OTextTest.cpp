// The text label: the board's text (numbers with a point whatever the project's
// separator, table texts with "$" and "%VALUE%", prefix and postfix), its stream block,
// drawing on the background (fill, transparency kinds, justification, shadows, border),
// the erase rectangle and the property dialog.
#include <gtest/gtest.h>

#include "scheme/display/DisplayElements.h"
#include "scheme/frame/elements/ElementClasses.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <functional>

#include "core/MsgBoxes.h"
#include "platform/format/Locale.h"
#include "platform/text/FixedText.h"
#include "scheme/display/line/OText.h"
#include "scheme/display/line/TxtParam.h"
#include "scheme/frame/panel/GDBPanel.h"
#include "scheme/testkit/ElementFixture.h"
#include "testing/ByteBuilder.h"
#include "testing/PaintHelpers.h"
#include "testing/ScriptedUi.h"

namespace {

using namespace FrameTest;
using Element::TElementCreateInfo;
using OText::TTextLabel;

constexpr Canvas::TColor kUnder = 0x606060;
constexpr Canvas::TColor kBoard = 0x00A000;
constexpr Canvas::TColor kInk = 0x000000;

DLinkLst::TDataToStrItem Row(float lo, float hi, const std::string& text)
{
    DLinkLst::TDataToStrItem item{lo, hi, {}};
    FixedText::WriteShort(item.Text, text);
    return item;
}

class TextLabelTest : public TElementFixture {
protected:
    void SetUp() override
    {
        TElementFixture::SetUp();
        FSeparator = Locale::DecimalSeparator();
        Locale::SetDecimalSeparator(',');
        Background = std::make_unique<Bitmap::TBitmap>(80, 40);
        Background->Canvas().Brush.Color = kUnder;
        Background->Canvas().FillRect(Canvas::Rect(0, 0, 80, 40));
    }
    void TearDown() override
    {
        Locale::SetDecimalSeparator(FSeparator);
        Element::TBaseElement::SetGlobalBlinkPhase(0);
        TElementFixture::TearDown();
    }
    // A run-time board over (10, 10, 70, 30) on the grey background, no border.
    std::unique_ptr<TTextLabel> Label(TElementCreateInfo info = {})
    {
        info.Background = Background.get();
        auto label = std::make_unique<TTextLabel>(nullptr, info);
        label->Params() = OText::DefaultParams();
        label->Params().BorderType = DisplayKit::btNone;
        label->Params().FillColor = kBoard;
        label->Params().Font.Color = kInk;
        label->SetBounds(Canvas::Rect(10, 10, 70, 30));
        return label;
    }
    TImage Painted(TTextLabel& label)
    {
        TImage img(80, 40);
        img.Canvas.Draw(0, 0, Background->Image());
        label.TimerTick();
        label.Draw(img.Canvas, false);
        return img;
    }
    // Columns of the board that hold ink.
    static std::pair<int, int> InkColumns(const TImage& img)
    {
        int first = -1, last = -1;
        for (int x = 0; x < 80; ++x)
            for (int y = 0; y < 40; ++y)
                if (img.At(x, y) == kInk) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
        return {first, last};
    }
    std::unique_ptr<Bitmap::TBitmap> Background;

private:
    char FSeparator = ',';
};

TEST_F(TextLabelTest, BoardTextForNumbersTablesAndAffixes)
{
    DLinkLst::TDataToStrList table;
    table.AddItem(Row(0, 0, "Стоп"));
    table.AddItem(Row(1, 1, "Пуск"));
    table.AddItem(Row(0, 5, "перекрыт"));
    table.AddItem(Row(10, 20, "$"));
    table.AddItem(Row(21, 22, "T=%VALUE% C, %VALUE%"));
    struct TCase {
        const char* Name;
        uint8_t DataType;
        int Precision, Decimals;
        bool Bound;
        float Value;
        const char* Prefix;
        const char* Postfix;
        std::string Text;
    };
    const std::vector<TCase> cases = {
        {"no tag: the default text", OText::dtNumber, 8, 2, false, 3, "", "", "No Data"},
        {"no tag with affixes", OText::dtNumber, 8, 2, false, 3, "P=", " бар", "P=No Data бар"},
        {"number with a point", OText::dtNumber, 8, 2, true, 3.14159f, "", "", "3.14"},
        {"negative, no decimals", OText::dtNumber, 8, 0, true, -2.5f, "", "", "-3"},
        {"integer part beyond the precision", OText::dtNumber, 5, 2, true, 123456.7f, "", "", "1.2346E5"},
        {"table: first match", OText::dtText, 8, 2, true, 1, "", "", "Пуск"},
        {"table: order decides", OText::dtText, 8, 2, true, 0, "", "", "Стоп"},
        {"table: no match", OText::dtText, 8, 2, true, 7, "[", "]", "[No Data]"},
        {"table: dollar", OText::dtText, 8, 1, true, 12.25f, "", " м", "12.3 м"},
        {"table: %VALUE%", OText::dtText, 8, 1, true, 21.5f, "", "", "T=21.5 C, 21.5"},
        {"any other type is a number", 7, 8, 2, true, 1, "", "", "1.00"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        OText::TTextLabelParams p = OText::DefaultParams();
        p.DataType = c.DataType;
        p.Precision = c.Precision;
        p.Decimals = c.Decimals;
        p.Prefix = c.Prefix;
        p.Postfix = c.Postfix;
        EXPECT_EQ(OText::BoardText(p, table, c.Bound, c.Value), c.Text);
    }
    OText::TTextLabelParams p = OText::DefaultParams();
    p.DefaultText = std::string(200, 'x');
    p.Postfix = std::string(100, 'y');
    EXPECT_EQ(OText::BoardText(p, table, false, 0), std::string(200, 'x') + std::string(55, 'y'));
    std::string cyrillic;
    for (int i = 0; i < 300; ++i)
        cyrillic += "ы";
    p.DefaultText = cyrillic;
    p.Postfix.clear();
    EXPECT_EQ(OText::BoardText(p, table, false, 0), cyrillic.substr(0, 255 * 2)) << "cut by characters";
}

TEST_F(TextLabelTest, StreamBlockAndDamagedBlocks)
{
    auto label = Label();
    label->Params().DefaultText = "нет";
    label->Params().ShadowType = 3;
    label->Params().Precision = 6;
    label->Params().Decimals = 1;
    label->Params().DataType = OText::dtText;
    label->Params().Prefix = "L=";
    label->Params().Postfix = " %";
    label->Params().Font.Name = "Arial";
    label->Params().Font.SetSize(12);
    label->TextTable().AddItem(Row(0, 1, "мало"));
    Stream::TMemoryStream common;
    label->TElement::SaveToStream(&common);
    Stream::TMemoryStream s;
    ASSERT_TRUE(label->SaveToStream(&s));
    const std::vector<uint8_t>& bytes = s.Bytes();
    const size_t at = common.Bytes().size();
    ASSERT_EQ(bytes.size(), at + 291 + 271 + 4 + 264 + 256 + 256);
    EXPECT_EQ(bytes[at], 3);  // "нет" in code page 1251
    EXPECT_EQ(bytes[at + 256], DisplayKit::btNone);
    EXPECT_EQ(bytes[at + 257], 1);
    EXPECT_EQ(bytes[at + 262], 3);
    EXPECT_EQ(bytes[at + 282], 6);
    EXPECT_EQ(bytes[at + 286], 1);
    EXPECT_EQ(bytes[at + 290], OText::dtText);
    EXPECT_EQ(bytes[at + 562], 1);        // the table's count
    EXPECT_EQ(bytes[at + 566 + 264], 2);  // the prefix's length
    EXPECT_EQ(bytes[at + 566 + 264 + 256], 2);

    s.SetPosition(0);
    TTextLabel back(nullptr, TElementCreateInfo{});
    ASSERT_TRUE(back.LoadFromStream(&s));
    EXPECT_EQ(back.Params().DefaultText, "нет");
    EXPECT_EQ(back.Params().Prefix, "L=");
    EXPECT_EQ(back.Params().Postfix, " %");
    EXPECT_EQ(back.Params().Font.Name, "Arial");
    EXPECT_EQ(back.Params().Font.Size(), 12);
    EXPECT_EQ(back.TextTable().Count, 1);
    EXPECT_FALSE(back.UseGlobalTable());

    // A table count beyond what remains, and a block cut short, are damaged records.
    std::vector<uint8_t> hugeCount = bytes;
    hugeCount[at + 562 + 3] = 0x7F;
    std::vector<uint8_t> cut = bytes;
    cut.resize(cut.size() - 10);
    for (const auto& damaged : {hugeCount, cut}) {
        Stream::TMemoryStream d(damaged);
        TTextLabel l(nullptr, TElementCreateInfo{});
        EXPECT_THROW(l.LoadFromStream(&d), Stream::EStreamError);
    }
}

TEST_F(TextLabelTest, BodyFillTransparencyAndJustification)
{
    auto label = Label();
    label->Params().DefaultText = "ab";
    TImage filled = Painted(*label);
    EXPECT_EQ(filled.At(11, 11), kBoard);
    EXPECT_EQ(filled.At(69, 29), kBoard);
    EXPECT_EQ(filled.At(70, 20), kUnder);
    const Canvas::TSize size = filled.Canvas.TextExtent("ab");
    const auto [first, last] = InkColumns(filled);
    EXPECT_GE(first, 10 + (60 - size.cx) / 2) << "centred";
    EXPECT_LE(last, 10 + (60 - size.cx) / 2 + size.cx);

    label->Params().Justification = OText::jRight;
    const auto right = InkColumns(Painted(*label));
    EXPECT_LT(right.second, 70);
    EXPECT_GE(right.second, 70 - 3) << "the text ends at the board's right edge";
    label->Params().Justification = OText::jLeft;
    EXPECT_LE(InkColumns(Painted(*label)).first, 10 + 2);

    // Transparent: the background shows through; by the fill byte or by kinds 4 and 6.
    label->Params().Fill = 0;
    EXPECT_EQ(Painted(*label).At(11, 11), kUnder);
    label->Params().Fill = 1;
    label->Tags().AddByName("Level");
    for (uint8_t kind : {Element::dkTransparent}) {
        label->ColorTable().FreeAll();
        label->ColorTable().AddEntry(0, 100, 0x0000FF, 0x00FFFF, kind);
        EXPECT_EQ(Painted(*label).At(11, 11), kUnder) << int(kind);
    }
    // Kind 5 alternates between filled and transparent; kind 3 swaps the colours.
    label->ColorTable().FreeAll();
    label->ColorTable().AddEntry(0, 100, 0x0000FF, 0x00FFFF, Element::dkTransparentBlinking);
    Element::TBaseElement::SetGlobalBlinkPhase(0);
    EXPECT_EQ(Painted(*label).At(11, 11), kUnder);
    Element::TBaseElement::SetGlobalBlinkPhase(1);
    EXPECT_EQ(Painted(*label).At(11, 11), 0x0000FF);
    label->ColorTable().Entry(0)->Kind = Element::dkBlinking;
    EXPECT_EQ(Painted(*label).At(11, 11), 0x00FFFF);
    Element::TBaseElement::SetGlobalBlinkPhase(0);
    EXPECT_EQ(Painted(*label).At(11, 11), 0x0000FF);

    // Without a background picture the body stays empty.
    TTextLabel bare(nullptr, TElementCreateInfo{});
    bare.Params() = OText::DefaultParams();
    bare.SetBounds(Canvas::Rect(10, 10, 70, 30));
    TImage img(80, 40);
    bare.Draw(img.Canvas, false);
    EXPECT_EQ(img.At(30, 20), kBackground);
}

TEST_F(TextLabelTest, ShadowBorderAndTheEraseRectangle)
{
    auto label = Label();
    label->Params().BorderType = DisplayKit::btSimple;
    label->Params().ShadowType = 3;  // down-right
    label->Params().ShadowColor = 0x202020;
    label->Params().ShadowDepth = 4;
    TImage img = Painted(*label);
    EXPECT_EQ(img.At(10, 10), Canvas::clBlack);
    EXPECT_EQ(img.At(72, 32), 0x202020);
    EXPECT_EQ(img.At(13, 31), kUnder) << "the shadow starts depth pixels in";
    EXPECT_EQ(img.At(14, 31), 0x202020);

    // Hidden: everything painted goes, the widened rectangle is restored.
    label->Tags().AddByName("Level");
    label->ColorTable().AddEntry(0, 100, kBoard, kBoard, Element::dkHidden);
    label->Draw(img.Canvas, false);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ(img.At(x, y), kUnder) << x << ", " << y;

    struct TCase {
        uint8_t Border, Shadow;
        Element::TRect Erased;
    };
    const std::vector<TCase> cases = {
        {DisplayKit::btNone, 0, Canvas::Rect(10, 10, 70, 30)}, {DisplayKit::btRaised, 0, Canvas::Rect(8, 8, 72, 32)},
        {DisplayKit::btNone, 1, Canvas::Rect(10, 6, 74, 30)},  {DisplayKit::btSunken, 2, Canvas::Rect(4, 4, 72, 32)},
        {DisplayKit::btNone, 4, Canvas::Rect(6, 10, 70, 34)},
    };
    for (const TCase& c : cases) {
        label->Params().BorderType = c.Border;
        label->Params().ShadowType = c.Shadow;
        const Element::TRect kept = label->Bounds();
        label->AdjustEraseRect();
        EXPECT_EQ(label->Bounds(), c.Erased) << int(c.Border) << " " << int(c.Shadow);
        label->SetBounds(kept);
    }
}

TEST_F(TextLabelTest, DialogStartsFromTheLabelAndWritesBackOnlyOnAccept)
{
    TElementCreateInfo info;
    info.NotifyWindow = Recorder.Handle;
    info.Number = 4;
    auto label = Label(info);
    label->Params().Prefix = "T=";
    label->Tags().AddByName("Level");
    label->TextTable().AddItem(Row(0, 1, "мало"));
    const OText::TTextLabelParams before = label->Params();

    ScriptedUi::TScript ui;
    ui.Answer<TxtParam::TTextTableParamDlg>([&](TxtParam::TTextTableParamDlg& d) {
        d.PrefixEdit->setText("X");
        QTest::mouseClick(d.CancelButton, Qt::LeftButton);
        return d.result() == QDialog::Accepted;
    });
    EXPECT_FALSE(label->EditProperties(nullptr));
    EXPECT_EQ(label->Params().Prefix, "T=");
    EXPECT_TRUE(Recorder.Messages.empty());

    ui.Answer<TxtParam::TTextTableParamDlg>([&](TxtParam::TTextTableParamDlg& d) {
        EXPECT_EQ(d.windowTitle(), "Параметры текстового табло...");
        QStringList tabs;
        for (int i = 0; i < d.Pages->count(); ++i)
            tabs << d.Pages->tabText(i);
        EXPECT_EQ(tabs, (QStringList{"Общие", "Тень", "Шрифт", "Заливка", "Формат", "Префиксы", "Переменная"}));
        EXPECT_TRUE(d.Pages->isTabVisible(6));
        EXPECT_EQ(d.DefaultTextEdit->text(), "No Data");
        EXPECT_TRUE(d.BorderButtons[0]->isChecked());
        EXPECT_TRUE(d.JustifyButtons[2]->isChecked());
        EXPECT_TRUE(d.ShadowButtons[0]->isChecked());
        EXPECT_FALSE(d.ShadowDepthEdit->isEnabled());
        EXPECT_FALSE(d.TextTableButton->isEnabled());
        EXPECT_TRUE(d.ColourTableButton->isEnabled()) << "the label decodes through its own table";
        EXPECT_EQ(d.PrecisionEdit->value(), 8);
        EXPECT_EQ(d.PrefixEdit->text(), "T=");
        EXPECT_EQ(d.PrefixEdit->maxLength(), 40);
        EXPECT_EQ(d.TagEdit->text(), "Level");
        EXPECT_EQ(d.Table.Count, 1);
        d.ShadowButtons[4]->setChecked(true);
        EXPECT_TRUE(d.ShadowDepthEdit->isEnabled());
        d.ShadowDepthEdit->setValue(6);
        d.TypeButtons[1]->setChecked(true);
        EXPECT_TRUE(d.TextTableButton->isEnabled());
        d.TransparentCheck->setChecked(true);
        d.PostfixEdit->setText(" °C");
        QTest::mouseClick(d.OkButton, Qt::LeftButton);
        return d.result() == QDialog::Accepted;
    });
    EXPECT_TRUE(label->EditProperties(nullptr));
    OText::TTextLabelParams expected = before;
    expected.ShadowType = 4;
    expected.ShadowDepth = 6;
    expected.DataType = OText::dtText;
    expected.Fill = 0;
    expected.Postfix = " °C";
    const OText::TTextLabelParams& after = label->Params();
    EXPECT_EQ(after.DefaultText, expected.DefaultText);
    EXPECT_EQ(after.ShadowType, expected.ShadowType);
    EXPECT_EQ(after.ShadowDepth, expected.ShadowDepth);
    EXPECT_EQ(after.DataType, expected.DataType);
    EXPECT_EQ(after.Fill, expected.Fill);
    EXPECT_EQ(after.Prefix, expected.Prefix);
    EXPECT_EQ(after.Postfix, expected.Postfix);
    EXPECT_EQ(after.FillColor, expected.FillColor);
    EXPECT_EQ(after.TextShadowDepth, expected.TextShadowDepth);
    EXPECT_EQ(after.Font, expected.Font);
    EXPECT_EQ(label->TextTable().Count, 1);
    EXPECT_EQ(Recorder.Messages, (std::vector<TMessage>{{Element::WM_ELEMENTNOTIFY, 11, 4, ""}}));

    // Without a tag list the tag page is hidden.
    OText::TTextLabelParams p = OText::DefaultParams();
    DLinkLst::TDataToStrList table;
    ColorIndex::TColorIndexList colours;
    TxtParam::TTextTableParamDlg d(nullptr, p, table, nullptr, false, colours);
    EXPECT_FALSE(d.Pages->isTabVisible(6));
}

// Both "Глубина тени:" labels are enabled and disabled with their spins: the drop
// shadow's by the shadow type, the text shadow's by its check box.
TEST(TextLabelDialog, ShadowDepthLabelsFollowTheirSpins)
{
    OText::TTextLabelParams p = OText::DefaultParams();
    p.ShadowType = 0;
    p.TextShadow = 0;
    DLinkLst::TDataToStrList table;
    ColorIndex::TColorIndexList colours;
    TxtParam::TTextTableParamDlg d(nullptr, p, table, nullptr, false, colours);
    const auto labelOf = [&d](QWidget* spin) -> QLabel* {
        for (QLabel* l : d.findChildren<QLabel*>())
            if (l->buddy() == spin)
                return l;
        return nullptr;
    };
    struct TCase {
        const char* Name;
        QSpinBox* Spin;
        std::function<void(bool)> Switch;
    };
    const TCase cases[] = {
        {"drop shadow", d.ShadowDepthEdit, [&d](bool on) { d.ShadowButtons[on ? 3 : 0]->setChecked(true); }},
        {"text shadow", d.TextShadowDepthEdit, [&d](bool on) { d.TextShadowCheck->setChecked(on); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QLabel* label = labelOf(c.Spin);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), "Глубина тени:");
        for (const bool on : {false, true, false}) {
            c.Switch(on);
            EXPECT_EQ(c.Spin->isEnabled(), on);
            EXPECT_EQ(label->isEnabled(), on);
        }
    }
}

TEST_F(TextLabelTest, PanelCreatesLabelsFromTypeCodeEight)
{
    ElementClasses::TRegistry registry;
    ASSERT_TRUE(DisplayElements::Register(registry));
    EXPECT_NE(registry.Find(OText::kTypeCode), nullptr);
}

TEST(TextLabelDialog, ADoubleClickOnAColourPanelOpensTheColourDialog)
{
    Element::TElementCreateInfo design;
    design.Design = 1;
    auto label = std::make_unique<OText::TTextLabel>(nullptr, design, Canvas::Rect(10, 10, 90, 40),
                                                     Element::TPoint{10, 10}, Element::TPoint{90, 40});
    int32_t chosen = -1;
    ScriptedUi::TScript ui;
    ui.Answer<TxtParam::TTextTableParamDlg>([&](TxtParam::TTextTableParamDlg& dialog) {
        ui.Drive([](QWidget* w) {
            auto* colours = qobject_cast<QColorDialog*>(w);
            ASSERT_NE(colours, nullptr);
            colours->setCurrentColor(QColor(0x12, 0x34, 0x56));
            colours->accept();
        });
        QTest::mouseDClick(dialog.FillColorButton->Panel, Qt::LeftButton);
        chosen = dialog.FillColorButton->Color();
        return false;
    });
    label->EditProperties(nullptr);
    EXPECT_EQ(chosen, 0x563412);
}

}  // namespace
