#include "scheme/frame/elements/ElementClasses.h"

namespace ElementClasses {

bool TRegistry::Register(TElementClass elementClass)
{
    if (!elementClass.Create || !elementClass.CreateByPoints)
        return false;
    const int32_t typeCode = elementClass.TypeCode;
    return FClasses.emplace(typeCode, std::move(elementClass)).second;
}

bool TRegistry::Unregister(int32_t typeCode)
{
    return FClasses.erase(typeCode) != 0;
}

const TElementClass* TRegistry::Find(int32_t typeCode) const
{
    const auto found = FClasses.find(typeCode);
    return found == FClasses.end() ? nullptr : &found->second;
}

std::vector<int32_t> TRegistry::TypeCodes() const
{
    std::vector<int32_t> codes;
    codes.reserve(FClasses.size());
    for (const auto& entry : FClasses)
        codes.push_back(entry.first);
    return codes;
}

std::unique_ptr<Element::TElement> TRegistry::Create(int32_t typeCode, QWidget* owner,
                                                     const Element::TElementCreateInfo& info) const
{
    const TElementClass* found = Find(typeCode);
    return found ? found->Create(owner, info) : nullptr;
}

std::unique_ptr<Element::TElement> TRegistry::CreateByPoints(int32_t typeCode, QWidget* owner,
                                                             const Element::TElementCreateInfo& info,
                                                             const Element::TRect& r, const Element::TPoint& a,
                                                             const Element::TPoint& b) const
{
    const TElementClass* found = Find(typeCode);
    return found ? found->CreateByPoints(owner, info, r, a, b) : nullptr;
}

TRegistry& Global()
{
    static TRegistry registry;
    return registry;
}

}  // namespace ElementClasses
