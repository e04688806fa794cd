// Every class of the folder's ControlButtons against the element contract (scheme/testkit),
// with samples of their own for what the designer sample leaves out.
#include <gtest/gtest.h>

#include "scheme/controls/ControlButtons.h"
#include "scheme/controls/OBtnGroup.h"
#include "scheme/testkit/ElementContract.h"

namespace {

using ElementContract::TSample;

const ElementClasses::TRegistry& Registered()
{
    // The structure check loads through the panel, which reads the library's registry.
    static const bool registered = ControlButtons::Register(ElementClasses::Global());
    EXPECT_TRUE(registered);
    return ElementClasses::Global();
}

template <class T>
ElementContract::TSampleMaker Group(std::function<void(OBtnGroup::TButtonGroup&)> set)
{
    return [set](QWidget* owner, const Element::TElementCreateInfo& info) -> std::unique_ptr<Element::TElement> {
        const Element::TRect& r = ElementContract::kSampleRect;
        auto group =
            std::make_unique<T>(owner, info, r, Element::TPoint{r.Left, r.Top}, Element::TPoint{r.Right, r.Bottom});
        set(*group);
        return group;
    };
}

std::vector<TSample> Samples()
{
    return {
        // A background strip and an own font: both travel in the record.
        {OBtnGroup::kFixButtonType, "PictureAndOwnFont", Group<OBtnGroup::TFixButton>([](OBtnGroup::TButtonGroup& g) {
             g.Block().Picture = OBtnGroup::BuiltInPictureSet(OBtnGroup::TGroupKind::Radio);
             g.Params().PicturePresent = true;
             g.Params().Stretch = true;
             g.Params().OwnFont = true;
             g.Block().Font.Name = "Arial";
             g.Block().Lock->SetConditions("Level > 5");
         })},
        {OBtnGroup::kCheckListType, "SunkenFrameShadowedCaptions",
         Group<OBtnGroup::TCheckListView>([](OBtnGroup::TButtonGroup& g) {
             g.Params().BorderType = 5;
             g.Params().BorderWidth = 4;
             g.Params().ShadowSize = 2;
             g.Items().SetCount(3);
         })},
    };
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Controls, ElementClassContract,
                         ::testing::ValuesIn(ElementContract::CasesOf(Registered(), Samples())),
                         ElementContract::CaseName);
