// The bitmap button: fill, caption or picture, the raised frame that sinks while pressed,
// clickability, a picture that cannot be read again, the stream block and the dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "core/LLApi.h"
#include "platform/text/FixedText.h"
#include "scheme/display/picture/BtnParam.h"
#include "scheme/display/picture/OBitBtn.h"
#include "scheme/testkit/ElementFixture.h"
#include "scheme/writer/SchemeWriter.h"
#include "testing/PaintHelpers.h"
#include "testing/ScriptedUi.h"

namespace {

using namespace FrameTest;
using OBitBtn::TButtonElement;

constexpr Canvas::TColor kFace = 0xC0C0C0;
constexpr Canvas::TColor kInk = 0x000000;

class BitmapButtonTest : public TElementFixture {
protected:
    void TearDown() override { TElementFixture::TearDown(); }
    std::unique_ptr<TButtonElement> Button()
    {
        auto button = std::make_unique<TButtonElement>(nullptr, Element::TElementCreateInfo{});
        button->SetBounds(Canvas::Rect(10, 10, 90, 40));
        button->Font().Color = kInk;
        FixedText::WriteShort(button->Params().Caption, "Пуск");
        return button;
    }
    TImage Painted(TButtonElement& button)
    {
        TImage img(100, 50);
        button.Draw(img.Canvas, false);
        return img;
    }
    // The leftmost column with ink inside the button, -1 when none.
    static int FirstInk(const TImage& img)
    {
        for (int x = 0; x < 100; ++x)
            for (int y = 13; y < 37; ++y)
                if (img.At(x, y) == kInk)
                    return x;
        return -1;
    }
};

TEST_F(BitmapButtonTest, RaisedFrameSinksAndTheCaptionMovesWhilePressed)
{
    auto button = Button();
    SchemeWriter::SetShowSchemeAction(button->Actions(), Element::evLeftClick, "Next");
    ASSERT_EQ(button->GetCursorKind(), Element::ckClickable);
    const TImage up = Painted(*button);
    EXPECT_EQ(up.At(10, 20), Canvas::clWhite) << "raised: light left edge";
    EXPECT_EQ(up.At(50, 10), Canvas::clWhite);
    EXPECT_EQ(up.At(50, 40), 0x808080) << "dark bottom edge";
    EXPECT_EQ(up.At(15, 15), kFace);
    const int upInk = FirstInk(up);
    ASSERT_GT(upInk, 10);

    EXPECT_FALSE(button->RunMouseDown(Element::TMouseButton::mbLeft, 0, 20, 20));
    EXPECT_TRUE(button->Pressed());
    const TImage down = Painted(*button);
    EXPECT_EQ(down.At(10, 20), 0x808080) << "sunken";
    EXPECT_EQ(down.At(50, 40), Canvas::clWhite);
    EXPECT_EQ(FirstInk(down), upInk + 1);
    EXPECT_TRUE(button->RunMouseUp(Element::TMouseButton::mbLeft, 0, 20, 20));
    EXPECT_FALSE(button->Pressed());
    EXPECT_EQ(Recorder.Commands(), std::vector<std::string>{"Next"});
}

TEST_F(BitmapButtonTest, WithoutAnActionItNeverShowsPressed)
{
    auto button = Button();
    button->RunMouseDown(Element::TMouseButton::mbLeft, 0, 20, 20);
    EXPECT_FALSE(button->Pressed());
}

TEST_F(BitmapButtonTest, CaptionJustificationAndClipping)
{
    auto button = Button();
    button->Params().Justify = 1;
    EXPECT_EQ(FirstInk(Painted(*button)), 10 + 1) << "left";  // the frame covers column 10
    // Right-justified and wider than the button: starts left of it, clipped at its edge.
    FixedText::WriteShort(button->Params().Caption, "Очень длинная надпись на кнопке");
    button->Params().Justify = 0;
    const TImage img = Painted(*button);
    EXPECT_EQ(img.At(5, 25), kBackground) << "nothing left of the button";
    EXPECT_LE(FirstInk(img), 12);
}

TEST_F(BitmapButtonTest, PictureAndAPictureThatCannotBeReadAgain)
{
    // A picture 20 x 10 in blue, kept in a "scheme file" the element reads again.
    Bitmap::TBitmap blue(20, 10);
    blue.Canvas().Brush.Color = 0xFF0000;
    blue.Canvas().FillRect(Canvas::Rect(0, 0, 20, 10));
    auto button = Button();
    button->Params().UsePicture = 1;
    button->Picture().SetPicture(std::make_unique<Bitmap::TBitmap>(blue));
    Stream::TMemoryStream file;
    ASSERT_TRUE(button->SaveToStream(&file));
    Element::TElementCreateInfo info{};
    info.Source = &file;
    TButtonElement loaded(nullptr, info);
    file.SetPosition(0);
    ASSERT_TRUE(loaded.LoadFromStream(&file));
    EXPECT_EQ(loaded.Picture().Picture(), nullptr);
    const TImage img = Painted(loaded);
    EXPECT_EQ(img.At(10 + 2, 20), 0xFF0000) << "X = Left + 2";
    EXPECT_EQ(img.At(10 + 2, 19), kFace) << "Y = Top + (30 - 10) div 2";
    EXPECT_EQ(img.At(10 + 2, 20 + 10), kFace);

    LLApi::Clear();
    file.SetSize(loaded.Picture().Position() + 30);
    const TImage bare = Painted(loaded);
    EXPECT_EQ(bare.At(12, 25), kFace) << "fill and frame only";
    EXPECT_EQ(bare.At(10, 25), Canvas::clWhite);
    EXPECT_EQ(LLApi::Entries().size(), 1u);
}

TEST_F(BitmapButtonTest, StreamIgnoresTheReferencesItCarries)
{
    auto button = Button();
    button->Params().FontRef = 0xDEADBEEF;
    button->Params().PictureRef = 0x12345678;
    button->Font().Name = "DejaVu Serif";
    Stream::TMemoryStream s;
    button->SaveToStream(&s);
    // Spoil the references in the stream: reading takes them for what they are, nothing.
    std::vector<uint8_t> bytes = s.Bytes();
    const size_t block = bytes.size() - 271 - 288;
    std::memset(&bytes[block + 264], 0x77, 4);
    std::memset(&bytes[block + 284], 0x77, 4);
    Stream::TMemoryStream spoiled(bytes);
    TButtonElement loaded(nullptr, Element::TElementCreateInfo{});
    ASSERT_TRUE(loaded.LoadFromStream(&spoiled));
    EXPECT_EQ(loaded.Font().Name, "DejaVu Serif");
    EXPECT_EQ(loaded.Picture().Picture(), nullptr);
    EXPECT_EQ(FixedText::ReadShort(loaded.Params().Caption), "Пуск");
    // Use picture without a picture writes no picture (and says so in the block).
    loaded.Params().UsePicture = 1;
    Stream::TMemoryStream again;
    loaded.SaveToStream(&again);
    again.SetPosition(0);
    TButtonElement reread(nullptr, Element::TElementCreateInfo{});
    ASSERT_TRUE(reread.LoadFromStream(&again));
    EXPECT_EQ(again.Position(), again.Size());
    EXPECT_EQ(reread.Params().UsePicture, 0);
}

TEST_F(BitmapButtonTest, DialogPictureChoiceAndCancel)
{
    auto button = Button();
    Bitmap::TBitmap glyph(16, 16);
    glyph.SaveToFile(Project.Path("glyph.bmp"));
    ScriptedUi::TScript ui;
    ui.Answer([&](QDialog& d) {
        auto& dialog = dynamic_cast<BtnParam::TButtonParamDlg&>(d);
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Параметры кнопки");
        ui.QueuePick(HostUi::TPick::OpenFile, std::nullopt);
        dialog.UsePictureCheck->setChecked(true);
        EXPECT_FALSE(dialog.UsePictureCheck->isChecked()) << "the chooser was cancelled";
        EXPECT_EQ(ui.PendingPicks(), 0u);
        EXPECT_EQ(ui.LastPickHint().Title, "Выбрать глиф");
        ui.QueuePick(HostUi::TPick::OpenFile, Project.Path("glyph.bmp"));
        dialog.UsePictureCheck->setChecked(true);
        EXPECT_TRUE(dialog.UsePictureCheck->isChecked());
        EXPECT_EQ(ui.PendingPicks(), 0u);
        EXPECT_EQ(ui.LastPickHint().Title, "Выбрать глиф");
        dialog.CaptionEdit->setText("Стоп");
        dialog.accept();
        return true;
    });
    ASSERT_TRUE(button->EditProperties(nullptr));
    EXPECT_EQ(button->Params().UsePicture, 1);
    ASSERT_NE(button->Picture().Picture(), nullptr);
    EXPECT_EQ(button->Picture().Picture()->Width(), 16);
    EXPECT_EQ(FixedText::ReadShort(button->Params().Caption), "Стоп");
}

// The font page: "Текущий шрифт:" over the font's text, and "Глубина тени:" enabled with
// its spin only while "Тень от шрифта" is checked.
TEST_F(BitmapButtonTest, FontPageCaptionsAndTheShadowDepthLabel)
{
    auto button = Button();
    ScriptedUi::TScript ui;
    QStringList captions;
    std::vector<bool> depthLabelEnabled;
    ui.Answer<BtnParam::TButtonParamDlg>([&](BtnParam::TButtonParamDlg& dialog) {
        QLabel* depth = nullptr;
        for (QLabel* l : dialog.FontRow->parentWidget()->findChildren<QLabel*>())
            captions << l->text();
        for (QLabel* l : dialog.findChildren<QLabel*>())
            if (l->buddy() == dialog.FontShadowDepthEdit)
                depth = l;
        if (!depth) {
            ADD_FAILURE() << "no label names the shadow depth";
            return false;
        }
        EXPECT_EQ(depth->text(), "Глубина тени:");
        for (const bool on : {false, true, false}) {
            dialog.FontShadowCheck->setChecked(on);
            depthLabelEnabled.push_back(depth->isEnabled());
            EXPECT_EQ(dialog.FontShadowDepthEdit->isEnabled(), on);
        }
        return false;
    });
    button->EditProperties(nullptr);
    EXPECT_TRUE(captions.contains("Текущий шрифт:")) << captions.join(", ").toStdString();
    EXPECT_EQ(depthLabelEnabled, (std::vector<bool>{false, true, false}));
}

}  // namespace
