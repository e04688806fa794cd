#pragma once
// Two lists of the scheme panel. TElements owns the scheme's elements in file order (the
// index of a record is the element's number) and hit-tests, draws, numbers and hands
// values to them. TVariableLinks maps each live tag's internal id to the numbers of the
// elements bound to it, registers the panel window for change notices with the
// live-values library and hands each pushed value to the linked elements.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/CoreRecords.h"
#include "foundation/TArray.h"
#include "platform/canvas/Canvas.h"
#include "platform/win/Window.h"
#include "scheme/frame/elements/Element.h"

namespace ElemList {

struct TElementRecord {
    int32_t TypeCode = 0;
    Element::TElement* Object = nullptr;  // owned
};

class TElements : public TArray::TBaseArray {
public:
    TElements() = default;
    ~TElements() override;
    // Frees the record and its element.
    void FreeItem(void* item) override;

    // Appends {type code, element}; the list takes the element.
    void AddElement(int32_t typeCode, std::unique_ptr<Element::TElement> element);
    TElementRecord* Record(int32_t index) const { return static_cast<TElementRecord*>(GetItem(index)); }
    // The element of a number; nullptr outside the list.
    Element::TElement* ElementAt(int32_t index) const;
    int32_t TypeCodeAt(int32_t index) const;

    // The number of the topmost (last in file order) element containing the point; -1
    // when none.
    int32_t HitTest(const Canvas::TPoint& p) const;
    // Draw(canvas, False) for every element in list order but the given number (-1: all).
    void DrawAllExcept(Canvas::TCanvas& canvas, int32_t number);
    // SetNumber of each element with its index.
    void Renumber();
    // The element takes the value; drawn when draw is set, a canvas is given and the
    // value changed. An exception of the element is swallowed.
    void DispatchValue(int32_t number, const CoreRecords::TTagValueEntry& entry, bool draw, Canvas::TCanvas* canvas);
};

// A set of element numbers, ascending, each once.
class TElementLinked : public TArray::TSortedArray {
public:
    TElementLinked() = default;
    void AddNumber(int32_t n);
    int32_t Number(int32_t index) const;
    int32_t Compare(const void* key1, const void* key2) const override;
};

struct TLinkEntry {
    int32_t Id = -1;   // internal id
    std::string Name;  // the tag name, cut to 40 characters
    uint8_t Known = 1;
    TElementLinked Elements;
};

class TVariableLinks : public TArray::TSortedArray {
public:
    TVariableLinks() = default;
    // Unregisters the group first.
    ~TVariableLinks() override;
    void FreeItem(void* item) override;
    const void* KeyOf(void* item) const override;
    int32_t Compare(const void* key1, const void* key2) const override;

    TLinkEntry* Entry(int32_t index) const { return static_cast<TLinkEntry*>(GetItem(index)); }
    // The entry of an id; nullptr when none.
    TLinkEntry* Find(int32_t id) const;

    // Links the tag to the element. False when the tag has no id (nothing linked) and
    // when it opened a new entry; True when it joined an existing one.
    bool Link(std::string_view name, int32_t number);
    // Registers the ids of the known entries under the window; nothing without entries.
    // A refused registration only beeps. True.
    bool RegisterGroup(Win::HWND window, bool flag);
    // Ends the registration, when there is one. True.
    bool UnregisterGroup();
    // The linked elements take the value in ascending number order; False for an id
    // without entry.
    bool Dispatch(Canvas::TCanvas* canvas, TElements& elements, bool draw, const CoreRecords::TTagValueEntry& entry);
    // Removes every entry; a registration stays as it is.
    void ClearLinks() { FreeAll(); }

    Win::HWND Window() const { return FWindow; }
    // {count, the ids of the known entries in ascending order}.
    std::vector<int32_t> GroupBlock() const;

private:
    Win::HWND FWindow = 0;
    std::vector<int32_t> FRegistered;  // the block handed to the library
};

}  // namespace ElemList
