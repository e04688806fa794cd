#include "scheme/frame/elements/ElemList.h"

#include <QApplication>

#include "core/CNApi.h"
#include "platform/text/Cp1251.h"

namespace ElemList {

namespace {

void* ToItem(int32_t n)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(n));
}

int32_t FromItem(const void* item)
{
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(item));
}

std::string CutName(std::string_view name)
{
    std::string bytes = Cp1251::FromUtf8(name);
    if (bytes.size() > 40)
        bytes.resize(40);
    return Cp1251::ToUtf8(bytes);
}

}  // namespace

// ---- TElements --------------------------------------------------------------------------

TElements::~TElements()
{
    FreeAll();
}

void TElements::FreeItem(void* item)
{
    auto* record = static_cast<TElementRecord*>(item);
    if (!record)
        return;
    delete record->Object;
    delete record;
}

void TElements::AddElement(int32_t typeCode, std::unique_ptr<Element::TElement> element)
{
    Add(new TElementRecord{typeCode, element.release()});
}

Element::TElement* TElements::ElementAt(int32_t index) const
{
    const TElementRecord* record = Record(index);
    return record ? record->Object : nullptr;
}

int32_t TElements::TypeCodeAt(int32_t index) const
{
    const TElementRecord* record = Record(index);
    return record ? record->TypeCode : 0;
}

int32_t TElements::HitTest(const Canvas::TPoint& p) const
{
    for (int32_t i = Count - 1; i >= 0; --i) {
        const Element::TElement* e = ElementAt(i);
        if (e && e->ContainsPoint(p))
            return i;
    }
    return -1;
}

void TElements::DrawAllExcept(Canvas::TCanvas& canvas, int32_t number)
{
    for (int32_t i = 0; i < Count; ++i)
        if (i != number)
            if (Element::TElement* e = ElementAt(i))
                e->Draw(canvas, false);
}

void TElements::Renumber()
{
    for (int32_t i = 0; i < Count; ++i)
        if (Element::TElement* e = ElementAt(i))
            e->SetNumber(i);
}

void TElements::DispatchValue(int32_t number, const CoreRecords::TTagValueEntry& entry, bool draw,
                              Canvas::TCanvas* canvas)
{
    Element::TElement* e = ElementAt(number);
    if (!e)
        return;
    try {
        if (e->TagValueChanged(entry) && draw && canvas)
            e->Draw(*canvas, false);
    } catch (...) {
        // One faulty element must not stop the others from taking the value.
    }
}

// ---- TElementLinked ---------------------------------------------------------------------

void TElementLinked::AddNumber(int32_t n)
{
    Add(ToItem(n));
}

int32_t TElementLinked::Number(int32_t index) const
{
    return FromItem(GetItem(index));
}

int32_t TElementLinked::Compare(const void* key1, const void* key2) const
{
    const int32_t a = FromItem(key1);
    const int32_t b = FromItem(key2);
    return a < b ? -1 : (a > b ? 1 : 0);
}

// ---- TVariableLinks ---------------------------------------------------------------------

TVariableLinks::~TVariableLinks()
{
    UnregisterGroup();
    FreeAll();
}

void TVariableLinks::FreeItem(void* item)
{
    delete static_cast<TLinkEntry*>(item);
}

const void* TVariableLinks::KeyOf(void* item) const
{
    return &static_cast<TLinkEntry*>(item)->Id;
}

int32_t TVariableLinks::Compare(const void* key1, const void* key2) const
{
    const int32_t a = *static_cast<const int32_t*>(key1);
    const int32_t b = *static_cast<const int32_t*>(key2);
    return a < b ? -1 : (a > b ? 1 : 0);
}

TLinkEntry* TVariableLinks::Find(int32_t id) const
{
    int32_t index = 0;
    return Search(&id, index) ? Entry(index) : nullptr;
}

bool TVariableLinks::Link(std::string_view name, int32_t number)
{
    const int32_t id = CNGetVariableInternalId(Cp1251::FromUtf8(name).c_str(), 0, 0);
    if (id < 0)
        return false;
    if (TLinkEntry* entry = Find(id)) {
        entry->Elements.AddNumber(number);
        return true;
    }
    auto* entry = new TLinkEntry;
    entry->Id = id;
    entry->Name = CutName(name);
    entry->Elements.AddNumber(number);
    Add(entry);
    return false;
}

std::vector<int32_t> TVariableLinks::GroupBlock() const
{
    std::vector<int32_t> block{0};
    for (int32_t i = 0; i < Count; ++i)
        if (Entry(i)->Known)
            block.push_back(Entry(i)->Id);
    block[0] = static_cast<int32_t>(block.size() - 1);
    return block;
}

bool TVariableLinks::RegisterGroup(Win::HWND window, bool flag)
{
    std::vector<int32_t> block = GroupBlock();
    if (block[0] == 0)
        return true;
    FWindow = window;
    FRegistered = std::move(block);
    if (CNRegisterGroupOfVariables(window, FRegistered.data(), flag ? 1 : 0) != 0)
        QApplication::beep();
    return true;
}

bool TVariableLinks::UnregisterGroup()
{
    // The block that was registered, so a registration made before the links were
    // cleared still ends.
    if (FWindow != 0 && !FRegistered.empty())
        CNUnregisterGroupOfVariables(FWindow, FRegistered.data());
    FWindow = 0;
    FRegistered.clear();
    return true;
}

bool TVariableLinks::Dispatch(Canvas::TCanvas* canvas, TElements& elements, bool draw,
                              const CoreRecords::TTagValueEntry& entry)
{
    const TLinkEntry* link = Find(entry.Id);
    if (!link)
        return false;
    for (int32_t i = 0; i < link->Elements.Count; ++i)
        elements.DispatchValue(link->Elements.Number(i), entry, draw, canvas);
    return true;
}

}  // namespace ElemList
