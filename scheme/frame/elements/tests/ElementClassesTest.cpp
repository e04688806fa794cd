// Element classes by type code: both constructors and the palette name per type code, a
// second class for a type code refused, and the windowed flag as the class declares it.
#include <gtest/gtest.h>

#include "scheme/frame/elements/ElementClasses.h"
#include "scheme/frame/elements/WinElement.h"

namespace {

using Element::TElement;
using Element::TElementCreateInfo;

class TSquare : public TElement {
public:
    using TElement::TElement;
};

class TOther : public TElement {
public:
    using TElement::TElement;
};

// Draws nothing (as a windowed element at run time), but says nothing of a window.
class TBlank : public TElement {
public:
    using TElement::TElement;
    void Draw(Canvas::TCanvas&, bool) override {}
};

class TWindowed : public WinElement::TWinElement {
public:
    using TWinElement::TWinElement;
};

class TOwnWindow : public TElement {
public:
    static constexpr bool kWindowed = true;
    using TElement::TElement;
};

TEST(ElementClasses, WindowedIsWhatTheClassDeclaresNotWhatItDraws)
{
    EXPECT_FALSE(ElementClasses::ClassOf<TSquare>(1, "").Windowed);
    EXPECT_FALSE(ElementClasses::ClassOf<TBlank>(1, "").Windowed);
    EXPECT_TRUE(ElementClasses::ClassOf<TWindowed>(1, "").Windowed) << "every element with a child window";
    EXPECT_TRUE(ElementClasses::ClassOf<TOwnWindow>(1, "").Windowed);
}

TEST(ElementClasses, EachTypeCodeHasOneClassWithBothConstructors)
{
    ElementClasses::TRegistry registry;
    EXPECT_TRUE(registry.Register(ElementClasses::ClassOf<TSquare>(4, "Квадрат")));
    EXPECT_TRUE(registry.Register(ElementClasses::ClassOf<TOther>(2, "Другой")));
    EXPECT_FALSE(registry.Register(ElementClasses::ClassOf<TOther>(4, "Второй квадрат")))
        << "a type code takes one class";
    ElementClasses::TElementClass noDesigner = ElementClasses::ClassOf<TOther>(7, "Без конструктора");
    noDesigner.CreateByPoints = nullptr;
    EXPECT_FALSE(registry.Register(noDesigner));
    EXPECT_EQ(registry.TypeCodes(), (std::vector<int32_t>{2, 4}));
    ASSERT_NE(registry.Find(4), nullptr);
    EXPECT_EQ(registry.Find(4)->PaletteName, "Квадрат");
    EXPECT_EQ(registry.Find(7), nullptr);

    // The loader constructor: an empty element for LoadFromStream.
    auto loaded = registry.Create(4, nullptr, TElementCreateInfo{});
    ASSERT_NE(dynamic_cast<TSquare*>(loaded.get()), nullptr);
    EXPECT_FALSE(loaded->Design());
    EXPECT_EQ(loaded->Points().Count, 0);
    // The designer constructor: on two points, design on.
    auto made = registry.CreateByPoints(4, nullptr, TElementCreateInfo{}, Canvas::Rect(1, 2, 30, 40), {1, 2}, {30, 40});
    ASSERT_NE(dynamic_cast<TSquare*>(made.get()), nullptr);
    EXPECT_TRUE(made->Design());
    EXPECT_EQ(made->Bounds(), Canvas::Rect(1, 2, 30, 40));
    ASSERT_EQ(made->Points().Count, 2);
    EXPECT_EQ(made->Points().Point(1)->X, 30);

    EXPECT_EQ(registry.Create(9, nullptr, TElementCreateInfo{}), nullptr);
    EXPECT_TRUE(registry.Unregister(4));
    EXPECT_FALSE(registry.Unregister(4));
    EXPECT_EQ(registry.Create(4, nullptr, TElementCreateInfo{}), nullptr);
    EXPECT_TRUE(registry.Register(ElementClasses::ClassOf<TOther>(4, "Новый"))) << "free again";
}

}  // namespace
