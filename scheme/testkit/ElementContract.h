#pragma once
// What every element class promises the scheme panel and the editor, checked over every
// class of a registry: its record reads back to the same bytes, a record cut at any
// length ends the scheme's load with the structure message, its drawing stays inside what
// EraseBackground restores (on a canvas larger than the scheme; only a class that declares
// itself windowed and paints nothing is left out), it answers a hit inside
// and none outside, "Отмена" in its property dialog leaves it unchanged, and every window
// that a button of its property dialog opens (on any page or sub-page, and in the dialogs
// those open) has the window it was opened from as its parent.
//
// A test program registers the classes and instantiates the suite once:
//
//   INSTANTIATE_TEST_SUITE_P(Display, ElementClassContract,
//                            ::testing::ValuesIn(ElementContract::CasesOf(Registered(), Samples())),
//                            ElementContract::CaseName);
//
// The registry must be the library's own (ElementClasses::Global()): the structure check
// loads schemes through the scheme panel. Every class gets its designer sample (the
// designer constructor on kSampleRect); a test adds samples of its own for a type code
// (wide pens, end marks, tables), each checked the same way.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas/Bitmap.h"
#include "scheme/frame/elements/ElementClasses.h"
#include "testing/TempProject.h"

namespace ElementContract {

// Where the designer sample lies: well inside the scheme, so that anything drawn outside
// the element shows on the canvas.
inline const Element::TRect kSampleRect{100, 80, 220, 140};

// Makes an element of the class, ready to save. The create info carries the scheme's
// background; the designer constructor is the usual start.
using TSampleMaker =
    std::function<std::unique_ptr<Element::TElement>(QWidget* owner, const Element::TElementCreateInfo& info)>;

struct TSample {
    int32_t TypeCode = 0;
    std::string Name;  // letters and digits: it becomes part of the test's name
    TSampleMaker Make;
};

struct TCase {
    int32_t TypeCode = 0;
    std::string Sample;
    TSampleMaker Make;
};

// Per registered class its designer sample, then the given samples of its type code.
// A given sample of a type code without a class is a case of its own that fails.
std::vector<TCase> CasesOf(const ElementClasses::TRegistry& registry, const std::vector<TSample>& samples = {});
std::string CaseName(const ::testing::TestParamInfo<TCase>& info);
void PrintTo(const TCase& c, std::ostream* os);

}  // namespace ElementContract

// The suite; its checks are in ElementContract.cpp. Each check runs in a project of its
// own with the global colour tables.
class ElementClassContract : public ::testing::TestWithParam<ElementContract::TCase> {
protected:
    void SetUp() override;
    void TearDown() override;

    // The case's sample, made on the scheme's background.
    std::unique_ptr<Element::TElement> Sample();
    // The element as the panel would have it: the loader constructor, then the record.
    std::unique_ptr<Element::TElement> Loaded(const std::vector<uint8_t>& record);

    TempProject::TTempProject Project;
    Bitmap::TBitmap Scheme;
};
