#pragma once
// The element classes of a build as data: per type code the loader constructor (the panel
// creates an element with it before the element reads its record), the designer
// constructor (a scheme editor creates a new element on two points with the type's
// defaults) and the name the element palette shows. Each element folder registers its
// classes through one function of its own; the module entry calls those functions, and
// the scheme panel creates elements only through the registry.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "scheme/frame/elements/Element.h"

class QWidget;

namespace ElementClasses {

// The loader constructor: an empty element that LoadFromStream fills.
using TLoader =
    std::function<std::unique_ptr<Element::TElement>(QWidget* owner, const Element::TElementCreateInfo& info)>;
// The designer constructor: bounds r, point 0 at a and point 1 at b, the type's defaults.
using TDesigner = std::function<std::unique_ptr<Element::TElement>(
    QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r, const Element::TPoint& a,
    const Element::TPoint& b)>;

struct TElementClass {
    int32_t TypeCode = 0;
    std::string PaletteName;  // UTF-8
    TLoader Create;
    TDesigner CreateByPoints;
    // The elements show a window of their own at run time and paint nothing on the
    // panel's picture there.
    bool Windowed = false;
};

// Whether the type declares itself windowed: `static constexpr bool kWindowed = true;`
// in the class or a base (every element with a child window of its own does).
template <class T>
constexpr bool DeclaredWindowed()
{
    if constexpr (requires { T::kWindowed; })
        return T::kWindowed;
    else
        return false;
}

// Makes a class entry from an element type with both constructors.
template <class T>
TElementClass ClassOf(int32_t typeCode, std::string paletteName)
{
    return TElementClass{
        typeCode, std::move(paletteName),
        [](QWidget* owner, const Element::TElementCreateInfo& info) { return std::make_unique<T>(owner, info); },
        [](QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r, const Element::TPoint& a,
           const Element::TPoint& b) { return std::make_unique<T>(owner, info, r, a, b); },
        DeclaredWindowed<T>()};
}

class TRegistry {
public:
    // False, and nothing registered, for a type code that already has a class or an entry
    // without both constructors.
    bool Register(TElementClass elementClass);
    // False when the type code has no class.
    bool Unregister(int32_t typeCode);
    // nullptr when the type code has no class.
    const TElementClass* Find(int32_t typeCode) const;
    // The registered type codes, ascending.
    std::vector<int32_t> TypeCodes() const;

    // nullptr when the type code has no class.
    std::unique_ptr<Element::TElement> Create(int32_t typeCode, QWidget* owner,
                                              const Element::TElementCreateInfo& info) const;
    std::unique_ptr<Element::TElement> CreateByPoints(int32_t typeCode, QWidget* owner,
                                                      const Element::TElementCreateInfo& info, const Element::TRect& r,
                                                      const Element::TPoint& a, const Element::TPoint& b) const;

private:
    std::map<int32_t, TElementClass> FClasses;
};

// The registry of this library: the module entry fills it, the scheme panel reads it.
TRegistry& Global();

}  // namespace ElementClasses
