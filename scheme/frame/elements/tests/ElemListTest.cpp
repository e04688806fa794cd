// The element list and the tag links against the stand-in core: hit testing over
// overlapping elements, drawing and numbering, binding loaded elements by tag name (the
// unknown names journalled and left out), registration for value notices and the
// dispatch of a pushed value to the right elements in number order.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/Project.h"
#include "scheme/frame/elements/ElemList.h"
#include "scheme/testkit/ElementFixture.h"
#include "testing/PaintHelpers.h"

namespace {

using namespace FrameTest;
using Element::TElement;
using Element::TElementCreateInfo;
using ElemList::TElements;
using ElemList::TVariableLinks;

// Writes what happens to it into a shared log: "v<number>" for a value, "d<number>" for
// a draw (with "t" when drawn from the tick).
class TLoggingElement : public TElement {
public:
    // The log is borrowed, not owned. Several elements write into the same vector, so the order of
    // its entries shows the order in which the list called them.
    TLoggingElement(std::vector<std::string>* log, bool throws = false)
        : TElement(nullptr, TElementCreateInfo{}), FLog(log), FThrows(throws)
    {
    }
    bool TagValueChanged(const CoreRecords::TTagValueEntry& entry) override
    {
        // The entry is written before the throw, so a faulty element still shows in the log that
        // the value reached it.
        FLog->push_back("v" + std::to_string(Number()));
        if (FThrows)
            throw std::runtime_error("faulty element");
        return TElement::TagValueChanged(entry);
    }
    void Draw(Canvas::TCanvas& canvas, bool fromTick) override
    {
        FLog->push_back((fromTick ? "dt" : "d") + std::to_string(Number()));
        TElement::Draw(canvas, fromTick);
    }

private:
    std::vector<std::string>* FLog;
    bool FThrows;
};

class ElemListTest : public TElementFixture {
protected:
    // An element loaded from a record that names the tags, as the scheme reader makes it.
    std::unique_ptr<TElement> Loaded(const std::vector<std::string>& names, bool throws = false)
    {
        // A plain element serves as the writer: the names go through a saved record and back, so
        // the tags are bound by loading and not by a direct call on the returned element.
        TElement source(nullptr, TElementCreateInfo{});
        // The base allows one tag. With a maximum of 0 a source takes several names, as {"Level",
        // "Missing", "Level"} needs.
        source.Tags().SetMaxCount(0);
        for (const std::string& n : names)
            source.Tags().AddByName(n);
        Stream::TMemoryStream s;
        source.SaveToStream(&s);
        // Saving leaves the position at the end of the record, so it has to go back to 0 before
        // the load.
        s.SetPosition(0);
        auto e = std::make_unique<TLoggingElement>(&Log, throws);
        e->LoadFromStream(&s);
        return e;
    }
    // Links every bound name of every element, as the panel binds a scheme.
    void Bind()
    {
        // Bind starts from empty links, so entries made by earlier Link calls in a test do not add
        // to the counts checked afterwards.
        Links.ClearLinks();
        for (int32_t i = 0; i < Elements.Count; ++i) {
            TElement* e = Elements.ElementAt(i);
            for (int32_t t = 0; t < e->Tags().GetCount(); ++t)
                Links.Link(e->Tags().Item(t)->Name, i);
        }
    }
    std::vector<CoreRecords::TTagValueEntry> Notices() const
    {
        // Picks the value notices out of the recorded panel messages: the id travels in WParam and
        // the value as text. The old value, time and date are filled with zeros, so tests must not
        // compare them.
        std::vector<CoreRecords::TTagValueEntry> out;
        for (const TMessage& m : Panel.Messages)
            if (m.Msg == CoreRecords::WM_TAGVALUE)
                out.push_back({static_cast<int32_t>(m.WParam), std::stof(m.Text), 0, 0, 0});
        return out;
    }

    std::vector<std::string> Log;
    TMessageRecorder Panel;
    TElements Elements;
    TVariableLinks Links;
};

TEST_F(ElemListTest, HitTestTakesTheElementLaterInTheFile)
{
    EXPECT_EQ(Elements.HitTest({5, 5}), -1);
    Elements.AddElement(1, std::make_unique<TElement>(nullptr, TElementCreateInfo{}, Canvas::Rect(0, 0, 50, 50),
                                                      Canvas::TPoint{0, 0}, Canvas::TPoint{50, 50}));
    Elements.AddElement(1, std::make_unique<TElement>(nullptr, TElementCreateInfo{}, Canvas::Rect(20, 20, 80, 80),
                                                      Canvas::TPoint{20, 20}, Canvas::TPoint{80, 80}));
    Elements.AddElement(8, std::make_unique<TElement>(nullptr, TElementCreateInfo{}, Canvas::Rect(70, 0, 90, 10),
                                                      Canvas::TPoint{70, 0}, Canvas::TPoint{90, 10}));
    struct TCase {
        Canvas::TPoint P;
        int32_t Expected;
    };
    // The corners count as inside: (50, 50) lies on both of the first two elements and goes to the
    // later one, 1, and (80, 80) still hits, while (81, 81) is one pixel out and gives -1.
    const TCase cases[] = {{{5, 5}, 0},  {{30, 30}, 1},  {{50, 50}, 1}, {{80, 80}, 1},
                           {{75, 5}, 2}, {{81, 81}, -1}, {{60, 10}, -1}};
    for (const TCase& c : cases)
        EXPECT_EQ(Elements.HitTest(c.P), c.Expected) << c.P.X << ", " << c.P.Y;
    EXPECT_EQ(Elements.TypeCodeAt(2), 8);
    EXPECT_EQ(Elements.ElementAt(3), nullptr);
}

TEST_F(ElemListTest, NumbersAndDrawsInListOrder)
{
    for (int i = 0; i < 3; ++i)
        Elements.AddElement(1, std::make_unique<TLoggingElement>(&Log));
    Elements.Renumber();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Elements.ElementAt(i)->Number(), i);
    TImage img(4, 4);
    // The second argument is the list index to leave out: 1 gives d0, d2. No element has the index
    // -1, so the next call draws the three of them.
    Elements.DrawAllExcept(img.Canvas, 1);
    Elements.DrawAllExcept(img.Canvas, -1);
    EXPECT_EQ(Log, (std::vector<std::string>{"d0", "d2", "d0", "d1", "d2"}));
}

TEST_F(ElemListTest, DispatchedValueDrawsOnlyAChangedElement)
{
    Elements.AddElement(1, Loaded({"Level"}));
    Elements.AddElement(1, Loaded({"Level"}, true));
    Elements.Renumber();
    TImage img(4, 4);
    // The fields are id, value, old value, time and date. The loaded element already holds 5, so
    // TagValueChanged answers false and no draw follows.
    Elements.DispatchValue(0, {kLevelId, 5, 5, 0, 0}, true, &img.Canvas);   // unchanged
    Elements.DispatchValue(0, {kLevelId, 6, 5, 0, 0}, false, &img.Canvas);  // no draw asked
    Elements.DispatchValue(0, {kLevelId, 7, 6, 0, 0}, true, nullptr);       // no canvas
    Elements.DispatchValue(0, {kLevelId, 8, 7, 0, 0}, true, &img.Canvas);
    Elements.DispatchValue(1, {kLevelId, 8, 7, 0, 0}, true, &img.Canvas);  // throws: swallowed
    Elements.DispatchValue(5, {kLevelId, 8, 7, 0, 0}, true, &img.Canvas);  // no such element
    // Four values reach element 0, but just the last one meets the three conditions for a draw: a
    // changed value, a draw asked for and a canvas. Element 1 throws after its "v1" and so never
    // gets to a draw.
    EXPECT_EQ(Log, (std::vector<std::string>{"v0", "v0", "v0", "v0", "d0", "v1"}));
    EXPECT_FLOAT_EQ(Elements.ElementAt(0)->Tags().Item(0)->Value, 8);
}

TEST_F(ElemListTest, BindingLinksKnownTagsAndPushedValuesReachTheirElements)
{
    Elements.AddElement(1, Loaded({"Pressure"}));
    Elements.AddElement(1, Loaded({"Level", "Missing", "Level"}));
    Elements.AddElement(1, Loaded({"Level"}));
    Elements.Renumber();
    // One entry, although the unknown name passes through AddByName on the source and again
    // through the load.
    EXPECT_EQ(LLApi::Entries().size(), 1u);
    EXPECT_EQ(LLApi::Entries().at(0).Text, "Переменная Missing не определена.");

    // False does not mean failure alone: Link gives it for an unknown tag and also when it makes a
    // new entry. True tells that the entry was there already.
    EXPECT_FALSE(Links.Link("Missing", 0));
    EXPECT_FALSE(Links.Link("Level", 2));  // a new entry
    EXPECT_TRUE(Links.Link("Level", 1));   // joins it
    EXPECT_TRUE(Links.Link("Level", 1));   // once per element
    Bind();
    ASSERT_EQ(Links.Count, 2);
    EXPECT_EQ(Links.Entry(0)->Id, kLevelId);
    // Level comes first although Pressure was linked before it, so an entry's index does not
    // follow the order of linking. Element 1 names Level twice and is still listed once.
    EXPECT_EQ(Links.Entry(0)->Name, "Level");
    ASSERT_EQ(Links.Entry(0)->Elements.Count, 2);
    EXPECT_EQ(Links.Entry(0)->Elements.Number(0), 1);
    EXPECT_EQ(Links.Entry(0)->Elements.Number(1), 2);
    // The block for registration starts with the number of ids, here 2, followed by the ids in
    // entry order.
    EXPECT_EQ(Links.GroupBlock(), (std::vector<int32_t>{2, kLevelId, kPressureId}));

    EXPECT_TRUE(Links.RegisterGroup(Panel.Handle, false));
    EXPECT_EQ(Links.Window(), Panel.Handle);
    ASSERT_TRUE(Project::SetValue("Level", 64, nullptr));
    ASSERT_TRUE(Project::SetValue("Temp", 3, nullptr));  // not linked: no notice
    const auto notices = Notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].Id, kLevelId);

    TImage img(4, 4);
    EXPECT_TRUE(Links.Dispatch(&img.Canvas, Elements, true, {kLevelId, 64, 5, 0, 0}));
    // Each element is told and drawn before the next one is told. Element 0 is bound to Pressure,
    // so it is not called and keeps its value 1.
    EXPECT_EQ(Log, (std::vector<std::string>{"v1", "d1", "v2", "d2"}));
    EXPECT_FLOAT_EQ(Elements.ElementAt(1)->Tags().Item(0)->Value, 64);
    EXPECT_FLOAT_EQ(Elements.ElementAt(1)->Tags().Item(2)->Value, 5);  // the first of the id takes it
    EXPECT_FLOAT_EQ(Elements.ElementAt(0)->Tags().Item(0)->Value, 1);

    Log.clear();
    EXPECT_FALSE(Links.Dispatch(&img.Canvas, Elements, true, {kTempId, 3, 0, 0, 0}));
    EXPECT_TRUE(Log.empty());

    Panel.Messages.clear();
    EXPECT_TRUE(Links.UnregisterGroup());
    EXPECT_EQ(Links.Window(), 0u);
    ASSERT_TRUE(Project::SetValue("Level", 65, nullptr));
    EXPECT_TRUE(Notices().empty());
}

TEST_F(ElemListTest, ASchemeOfUnknownTagsRegistersNoGroup)
{
    Elements.AddElement(1, Loaded({"Missing", "Other"}));
    Bind();
    EXPECT_EQ(Links.Count, 0);
    // With no links there is nothing to register. That counts as success, and the window stays 0
    // as if no registration had been made.
    EXPECT_TRUE(Links.RegisterGroup(Panel.Handle, true));
    EXPECT_EQ(Links.Window(), 0u);
}

TEST_F(ElemListTest, ClearingKeepsTheRegistrationAndDestroyingEndsIt)
{
    {
        TVariableLinks links;
        links.Link("Level", 0);
        links.RegisterGroup(Panel.Handle, false);
        // Dropping the links does not end the registration: the notice for 11 still arrives, but
        // Dispatch finds no entry for its id and answers false.
        links.ClearLinks();
        ASSERT_TRUE(Project::SetValue("Level", 11, nullptr));
        EXPECT_EQ(Notices().size(), 1u);
        TImage img(4, 4);
        EXPECT_FALSE(links.Dispatch(&img.Canvas, Elements, true, {kLevelId, 11, 5, 0, 0}));
    }
    // The destructor has run by now. The recorded notice for 11 is thrown away, so any notice
    // found below could come just from the value 12.
    Panel.Messages.clear();
    ASSERT_TRUE(Project::SetValue("Level", 12, nullptr));
    EXPECT_TRUE(Notices().empty());
}

}  // namespace
