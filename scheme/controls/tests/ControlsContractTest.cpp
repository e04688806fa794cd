// The slider, switch slider, knob and speed button classes against the element contract
// (scheme/testkit), with samples of their own for pictures and tables in their records.
#include <gtest/gtest.h>

#include <QImage>

#include "scheme/controls/ControlElements.h"
#include "scheme/controls/OKnob.h"
#include "scheme/controls/OSlider.h"
#include "scheme/controls/OSpeedButton.h"
#include "scheme/controls/OSwitchSlider.h"
#include "scheme/testkit/ElementContract.h"

namespace {

using ElementContract::TSample;

const ElementClasses::TRegistry& Registered()
{
    // The structure check loads through the panel, which reads the library's registry.
    static const bool registered = ControlElements::Register(ElementClasses::Global());
    EXPECT_TRUE(registered);
    return ElementClasses::Global();
}

QImage Strip(int frames)
{
    QImage strip(10 * frames, 8, QImage::Format_RGB32);
    for (int i = 0; i < frames; ++i)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x)
                strip.setPixel(10 * i + x, y, qRgb(40 * i, 200 - 40 * i, 90));
    return strip;
}

template <class T>
ElementContract::TSampleMaker Make(std::function<void(T&)> set)
{
    return [set](QWidget* owner, const Element::TElementCreateInfo& info) -> std::unique_ptr<Element::TElement> {
        const Element::TRect& r = ElementContract::kSampleRect;
        auto e =
            std::make_unique<T>(owner, info, r, Element::TPoint{r.Left, r.Top}, Element::TPoint{r.Right, r.Bottom});
        set(*e);
        return e;
    };
}

std::vector<TSample> Samples()
{
    return {
        {OSlider::kTypeCode, "GlyphFramesAndPointerPicture", Make<OSlider::TSliderElement>([](auto& e) {
             OSlider::TSliderProperty& p = e.SliderProperties();
             p.BackGroundPicture = Strip(3);
             p.GliphNums = 3;
             p.PointerBitmap = Strip(1);
             p.PointerStyle = 5;
             p.BkGndStateList.AddEntry(0, 50, 1, 0, 0);
             p.DisabledCondition = "Level > 90";
             p.Orientation = 1;
             e.ApplyProperties();
         })},
        {OSwitchSlider::kTypeCode, "FourLabelsHorizontal", Make<OSwitchSlider::TSwitchSliderElement>([](auto& e) {
             e.SwitchProperties().PositionLabels = "0,1,2,3";
             e.SwitchProperties().Orientation = 1;
             e.SwitchProperties().BackGroundPicture = Strip(2);
             e.ApplyProperties();
         })},
        {OKnob::kTypeCode, "QuotedTexts", Make<OKnob::TKnobElement>([](auto& e) {
             e.KnobProperties().Hint = "\"Уставка\"";
             e.KnobProperties().PositionDisplayUnits = "об/мин";
             e.ApplyProperties();
         })},
        {OSpeedButton::kTypeCode, "CheckButtonWithGlyphAndTables", Make<OSpeedButton::TSpeedButtonElement>([](auto& e) {
             OSpeedButton::TWinBtnPropertyClass& p = e.Properties();
             p.ButtonStyle = OSpeedButton::bsChecked;
             p.UseGliph = true;
             p.Gliph = Strip(4);
             p.NumGliphs = 4;
             p.StateList.AddEntry(1, 1, 2, 0, 0);
             p.ColorList.AddEntry(1, 1, 0x00FF00, 0, 0);
             p.OnOffStateList.AddEntry({1, 1, 1, 1, {0, 0}});
             e.ApplyProperties();
         })},
    };
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Controls, ElementClassContract,
                         ::testing::ValuesIn(ElementContract::CasesOf(Registered(), Samples())),
                         ElementContract::CaseName);
