// The polyline: segments added at the ends of the current one, deleted and grouped, the
// stream form with its segment records, tags and colour tables shared through the line
// dialog, grouped moves by mouse and keys, drawing and blinking.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "scheme/display/DisplayElements.h"
#include "scheme/display/line/LinePrm.h"
#include "scheme/display/line/OLines.h"
#include "scheme/frame/elements/ElementClasses.h"
#include "scheme/testkit/ElementFixture.h"
#include "testing/ByteBuilder.h"
#include "testing/PaintHelpers.h"
#include "testing/ScriptedUi.h"

namespace {

using namespace FrameTest;
using Element::TElementCreateInfo;
using Element::TPoint;
using OLines::TLineList;

// Copies the coordinates of points 0 and 1 into a pair that can be compared and kept after the
// segment moves. It checks neither the pointer nor the number of points, so callers must know that
// the segment exists.
std::pair<TPoint, TPoint> Ends(OLine::TLine* s)
{
    return {{s->Points().Point(0)->X, s->Points().Point(0)->Y}, {s->Points().Point(1)->X, s->Points().Point(1)->Y}};
}

class PolylineTest : public TElementFixture {
protected:
    // The blink phase is static, so a value set by one test would carry over into the next; it
    // goes back to 0 before the base fixture is torn down.
    void TearDown() override
    {
        Element::TBaseElement::SetGlobalBlinkPhase(0);
        TElementFixture::TearDown();
    }
    // Builds a design-mode polyline whose notices land in Recorder.Messages. The rectangle takes a
    // as its top left corner, so a should not lie right of or below b.
    std::unique_ptr<TLineList> Designed(TPoint a = {10, 10}, TPoint b = {50, 10})
    {
        TElementCreateInfo info;
        info.Design = 1;
        info.NotifyWindow = Recorder.Handle;
        // The extra pixel gives a horizontal segment a non-empty rectangle: the default points
        // yield 10, 10, 50, 11 instead of a height of zero.
        return std::make_unique<TLineList>(nullptr, info, Canvas::Rect(a.X, a.Y, b.X, b.Y + 1), a, b);
    }
};

TEST_F(PolylineTest, DesignerStartsWithOneCurrentSolidSegment)
{
    auto p = Designed();
    ASSERT_EQ(p->Segments().Count, 1);
    EXPECT_EQ(p->Segments().GetCurrentIndex(), 0);
    EXPECT_EQ(p->Segments().Segment(0)->Params().LineType, OLine::ltSolid);
    EXPECT_EQ(Ends(p->Segments().Segment(0)), std::make_pair(TPoint{10, 10}, TPoint{50, 10}));
    ASSERT_NE(p->Menu(), nullptr);
    EXPECT_FALSE(p->DeleteAction()->isEnabled());
    QStringList captions;
    // Separators are written as "-" so that the joined string fixes each action's position too.
    // Other tests pick actions by index, 9 and 13, and depend on this order.
    for (QAction* a : p->Menu()->actions())
        captions << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(captions.join("|"),
              "Добавить элемент|Удалить элемент|-|От начала - вверх|От начала - вниз|От начала - влево|"
              "От начала - вправо|-|От конца - вверх|От конца - вниз|От конца - влево|От конца - вправо|-|"
              "Свойства элемента|Сгруппировать элемент");
    EXPECT_TRUE(p->IsContainer());
    EXPECT_TRUE(p->GetEditorFlag());
    TElementCreateInfo run;
    EXPECT_EQ(TLineList(nullptr, run).Menu(), nullptr) << "no menu at run time";
}

TEST_F(PolylineTest, SegmentsAddedAtTheEndsAndDeleted)
{
    auto p = Designed();
    // A width and colour set by hand on segment 0 make it visible if the next added segment were
    // to inherit them.
    p->Segments().Segment(0)->Params().Width = 5;
    p->Segments().Segment(0)->Params().LineColor = 0x0000FF;
    p->Tags().AddByName("Level");
    Recorder.Messages.clear();
    // The offset is taken from the current segment's second point: (50, 10) plus (20, 0) gives
    // (70, 10). The new segment is appended and becomes current, which lets the next addition
    // continue the chain.
    p->AddFromEnd(20, 0);  // "От конца - вправо"
    ASSERT_EQ(p->Segments().Count, 2);
    EXPECT_EQ(p->Segments().GetCurrentIndex(), 1);
    EXPECT_EQ(Ends(p->Segments().Segment(1)), std::make_pair(TPoint{50, 10}, TPoint{70, 10}));
    // The defaults are built with the new segment's own colour, so the width comparison does not
    // depend on which colour was chosen; the colour is only required to differ from segment 0's.
    const OLine::TLineParams fresh = OLine::DefaultParams(p->Segments().Segment(1)->Params().LineColor);
    EXPECT_EQ(p->Segments().Segment(1)->Params().Width, fresh.Width) << "a new line's width, not the current one's";
    EXPECT_NE(p->Segments().Segment(1)->Params().LineColor, 0x0000FF);
    EXPECT_EQ(p->Segments().Segment(1)->Tags().GetCount(), 1) << "the polyline's tags";
    EXPECT_TRUE(p->DeleteAction()->isEnabled());
    EXPECT_EQ(Recorder.Messages.back(), (TMessage{Element::WM_ELEMENTNOTIFY, Element::enChangedByDialog, 0, {}}));

    // The menu item runs the same action: "От конца - вниз" continues from the new end.
    p->Menu()->actions()[9]->trigger();
    EXPECT_EQ(Ends(p->Segments().Segment(2)), std::make_pair(TPoint{70, 10}, TPoint{70, 30}));

    p->Segments().SetCurrentIndex(0);
    // The copy is shifted by -5 on both axes, so (10, 10)-(50, 10) becomes (5, 5)-(45, 5). It is
    // appended at index 3, not inserted after its source.
    p->AddCopy();  // "Добавить элемент"
    EXPECT_EQ(Ends(p->Segments().Segment(3)), std::make_pair(TPoint{5, 5}, TPoint{45, 5}));
    p->Segments().SetCurrentIndex(0);
    // The new segment begins at the current one's first point and runs outwards, so the shared
    // point is its point 0. The end at Y = -10 shows that coordinates may go negative.
    p->AddFromStart(0, -20);
    EXPECT_EQ(Ends(p->Segments().Segment(4)), std::make_pair(TPoint{10, 10}, TPoint{10, -10}));

    // Deleting the current segment makes the one at its place current, or the last.
    p->Segments().SetCurrentIndex(1);
    // The pointer is taken before the deletion because the indexes shift: the segment now at 2
    // moves to 1 and must be the current one afterwards.
    OLine::TLine* next = p->Segments().Segment(2);
    p->DeleteSegment();
    EXPECT_EQ(p->Segments().Count, 4);
    EXPECT_EQ(p->Segments().Current(), next);
    // Index 3 is the last of four, so nothing follows to take its place and the current index
    // falls back to 2. Two more deletions bring the count from 3 to 1.
    p->Segments().SetCurrentIndex(3);
    p->DeleteSegment();
    EXPECT_EQ(p->Segments().GetCurrentIndex(), 2);
    p->DeleteSegment();
    p->DeleteSegment();
    ASSERT_EQ(p->Segments().Count, 1);
    EXPECT_FALSE(p->DeleteAction()->isEnabled());
    p->DeleteSegment();
    EXPECT_EQ(p->Segments().Count, 1) << "the last segment stays";

    // Without a current segment nothing is added.
    p->Segments().SetCurrentIndex(-1);
    p->AddFromEnd(20, 0);
    EXPECT_EQ(p->Segments().Count, 1);
}

TEST_F(PolylineTest, StreamFormAndDamagedCounts)
{
    auto p = Designed();
    p->AddFromEnd(0, 20);
    p->SetSelected(false);  // remembers the current segment
    EXPECT_EQ(p->RememberedIndex(), 1);
    Stream::TMemoryStream common;
    // The qualified call bypasses the override and writes only the base element's part, which
    // gives the expected prefix of the full record.
    p->TElement::SaveToStream(&common);
    Stream::TMemoryStream s;
    ASSERT_TRUE(p->SaveToStream(&s));
    Stream::TMemoryStream seg0, seg1;
    p->Segments().Segment(0)->SaveToStream(&seg0);
    p->Segments().Segment(1)->SaveToStream(&seg1);
    TBytes expected;
    // The layout is the base part, the remembered index (1), the segment count (2), then the
    // segment records in list order. Changing this order would break the reading of saved schemes.
    expected.Append(common.Bytes()).I32(1).I32(2).Append(seg0.Bytes()).Append(seg1.Bytes());
    EXPECT_EQ(s.Bytes(), expected.Get());

    // Writing leaves the position at the end, so the stream is rewound before it is read.
    s.SetPosition(0);
    TLineList back(nullptr, TElementCreateInfo{});
    ASSERT_TRUE(back.LoadFromStream(&s));
    ASSERT_EQ(back.Segments().Count, 2);
    EXPECT_EQ(back.Segments().GetCurrentIndex(), -1) << "no segment is current after loading";
    EXPECT_EQ(back.RememberedIndex(), 1);
    EXPECT_EQ(Ends(back.Segments().Segment(1)), std::make_pair(TPoint{50, 10}, TPoint{50, 30}));

    // Zero segments: loads and draws nothing.
    TBytes empty;
    // A remembered index of -1 with a count of 0 is a valid record, whereas -1 as the count is
    // rejected below.
    empty.Append(common.Bytes()).I32(-1).I32(0);
    Stream::TMemoryStream e(empty.Get());
    TLineList none(nullptr, TElementCreateInfo{});
    ASSERT_TRUE(none.LoadFromStream(&e));
    TImage img(80, 40);
    none.Draw(img.Canvas, false);
    EXPECT_EQ(img.At(30, 10), kBackground);

    // A count the record cannot hold, or below zero, fails the load without allocating.
    for (int32_t count : {-1, 1000000, INT32_MAX}) {
        TBytes bad;
        // One segment record follows the count, so the large counts ask for far more data than the
        // stream holds.
        bad.Append(common.Bytes()).I32(0).I32(count).Append(seg0.Bytes());
        Stream::TMemoryStream b(bad.Get());
        TLineList damaged(nullptr, TElementCreateInfo{});
        EXPECT_FALSE(damaged.LoadFromStream(&b)) << count;
    }
}

TEST_F(PolylineTest, DialogSharesTablesAndTagsAcrossSegments)
{
    auto p = Designed();
    p->AddFromEnd(20, 0);
    p->AddFromEnd(0, 20);
    // With the middle of three segments current, sharing has to reach both a lower and a higher
    // index.
    p->Segments().SetCurrentIndex(1);
    ScriptedUi::TScript ui;
    // The answer is registered before EditProperties is called, because the handler runs while
    // that call has the dialog open.
    ui.Answer<LinePrm::TLineParamDialog>([](LinePrm::TLineParamDialog& d) {
        d.DefaultTableCheck->setChecked(false);
        d.Table.AddEntry(0, 10, 0x123456, 0x123456, 0);
        d.GroupCheck->setChecked(true);
        d.TagEdit->setText("Level");
        // Clicking the button takes the dialog through its own OK handling, and result() then
        // tells whether it accepted the input.
        QTest::mouseClick(d.OkButton, Qt::LeftButton);
        return d.result() == QDialog::Accepted;
    });
    Recorder.Messages.clear();
    ASSERT_TRUE(p->EditProperties(nullptr));
    EXPECT_EQ(Recorder.Messages.front(), (TMessage{Element::WM_ELEMENTQUERY, Element::eqEditProperties, 0, {}}));
    ASSERT_EQ(p->Tags().GetCount(), 1);
    for (int32_t i = 0; i < 3; ++i) {
        OLine::TLine* s = p->Segments().Segment(i);
        EXPECT_EQ(s->ColorTable().Count, 1) << i;
        EXPECT_FALSE(s->UseGlobalTable()) << i;
        ASSERT_EQ(s->Tags().GetCount(), 1) << i;
        EXPECT_EQ(s->Tags().Item(0)->Name, "Level");
    }

    // Without "Для всей группы линий" only the edited segment's table changes.
    p->Segments().SetCurrentIndex(0);
    ui.Answer<LinePrm::TLineParamDialog>([](LinePrm::TLineParamDialog& d) {
        // The dialog opens with segment 0's table, which already holds the shared entry, so adding
        // one makes 2 there while segment 1 stays at 1.
        d.Table.AddEntry(20, 30, 0x654321, 0x654321, 0);
        d.GroupCheck->setChecked(false);
        QTest::mouseClick(d.OkButton, Qt::LeftButton);
        return d.result() == QDialog::Accepted;
    });
    ASSERT_TRUE(p->EditProperties(nullptr));
    EXPECT_EQ(p->Segments().Segment(0)->ColorTable().Count, 2);
    EXPECT_EQ(p->Segments().Segment(1)->ColorTable().Count, 1);

    // Cancelled: the "nothing changed" notice and False.
    ui.Answer<LinePrm::TLineParamDialog>([](LinePrm::TLineParamDialog&) { return false; });
    Recorder.Messages.clear();
    EXPECT_FALSE(p->EditProperties(nullptr));
    EXPECT_EQ(Recorder.Messages.back(), (TMessage{Element::WM_ELEMENTQUERY, Element::eqNothingChanged, -1, {}}));
}

TEST_F(PolylineTest, PropertiesMenuItemRepaintsTheEditorWindowAfterTheDialog)
{
    auto p = Designed();
    QAction* properties = p->Menu()->actions()[13];
    // Guards the fixed index: if the menu order changes, the test stops here instead of triggering
    // another action.
    ASSERT_EQ(properties->text(), "Свойства элемента");
    ScriptedUi::TScript ui;
    ui.Answer<LinePrm::TLineParamDialog>([](LinePrm::TLineParamDialog& d) {
        d.WidthEdit->setValue(4);
        QTest::mouseClick(d.OkButton, Qt::LeftButton);
        return d.result() == QDialog::Accepted;
    });
    Recorder.Messages.clear();
    properties->trigger();
    EXPECT_EQ(p->Segments().Segment(0)->Params().Width, 4);
    // Pending messages are processed first so that the repaint request has arrived when the last
    // recorded message is checked.
    Win::ProcessMessages();
    ASSERT_FALSE(Recorder.Messages.empty());
    EXPECT_EQ(Recorder.Messages.back(), (TMessage{Win::WM_PAINT, 0, 0, {}})) << "invalidated, not erased";
}

TEST_F(PolylineTest, GroupedSegmentsMoveTogether)
{
    auto p = Designed();
    p->AddFromEnd(0, 20);
    p->ToggleGroup();
    EXPECT_TRUE(p->Grouped());
    EXPECT_EQ(p->GroupAction()->text(), "Разгруппировать элемент");
    EXPECT_TRUE(p->Segments().Segment(0)->GroupMarked());

    // Arrows move every segment; Ctrl by one pixel.
    EXPECT_TRUE(p->EditorKeyDown(39, 0));
    EXPECT_EQ(Ends(p->Segments().Segment(0)), std::make_pair(TPoint{15, 10}, TPoint{55, 10}));
    EXPECT_EQ(Ends(p->Segments().Segment(1)), std::make_pair(TPoint{55, 10}, TPoint{55, 30}));
    EXPECT_TRUE(p->EditorKeyDown(40, Element::ssCtrl));
    EXPECT_EQ(Ends(p->Segments().Segment(0)).first, (TPoint{15, 11}));
    EXPECT_FALSE(p->EditorKeyDown(65, 0)) << "only the arrows count";
    // Shift+arrow still goes to the current segment alone.
    p->EditorKeyDown(39, Element::ssShift);
    EXPECT_EQ(Ends(p->Segments().Segment(0)).first, (TPoint{15, 11}));
    EXPECT_NE(Ends(p->Segments().Segment(1)), std::make_pair(TPoint{55, 11}, TPoint{55, 31}));

    // Dragging the current segment's body drags the whole group.
    p->Segments().SetCurrentIndex(0);
    // Segment 0 now runs from (15, 11) to (55, 11), so this is its midpoint, well away from both
    // ends; the press must start a drag of the whole segment.
    const TPoint body{35, 11};
    p->EditorMouseDown(Element::TMouseButton::mbLeft, 0, body.X, body.Y);
    ASSERT_EQ(p->Segments().Current()->DragMode(), Element::dmWhole);
    // Read after the Shift+arrow step, which has already altered segment 1. The same value serves
    // the ungrouped check at the end.
    const auto before1 = Ends(p->Segments().Segment(1));
    // The move of 3 and 4 pixels is no multiple of the arrow step, so it also shows that dragging
    // follows the pointer exactly.
    p->EditorMouseMove(0, body.X + 3, body.Y + 4);
    EXPECT_EQ(Ends(p->Segments().Segment(1)).first, (TPoint{before1.first.X + 3, before1.first.Y + 4}));
    p->EditorMouseUp(Element::TMouseButton::mbLeft, 0, body.X + 3, body.Y + 4);

    // Ungrouped again: the caption returns and deselecting clears the marks.
    p->ToggleGroup();
    EXPECT_FALSE(p->Grouped());
    EXPECT_EQ(p->GroupAction()->text(), "Сгруппировать элемент");
    EXPECT_TRUE(p->EditorKeyDown(39, 0));
    EXPECT_EQ(Ends(p->Segments().Segment(1)).first, (TPoint{before1.first.X + 3, before1.first.Y + 4}))
        << "ungrouped arrows move the current segment only";
}

TEST_F(PolylineTest, DrawsEverySegmentAndBlinksWithThem)
{
    TElementCreateInfo run;
    auto designed = Designed({5, 5}, {35, 5});
    designed->AddFromEnd(0, 20);
    designed->Tags().AddByName("Level");
    for (int32_t i = 0; i < 2; ++i) {
        OLine::TLine* s = designed->Segments().Segment(i);
        s->Tags().AddByName("Level");
        // Each segment has to use its own table, otherwise the entries added next would not decide
        // its colour.
        s->SetUseGlobalTable(false);
        s->ColorTable().AddEntry(0, 50, 0x0000FF, 0x0000FF, Element::dkNormal);
        s->ColorTable().AddEntry(60, 100, 0x00FF00, 0x000000, Element::dkBlinking);
    }
    Stream::TMemoryStream m;
    ASSERT_TRUE(designed->SaveToStream(&m));
    m.SetPosition(0);
    // Saving and loading carries the designed polyline into a run-time instance, which is the one
    // that receives values and is drawn.
    TLineList p(nullptr, run);
    ASSERT_TRUE(p.LoadFromStream(&m));
    ASSERT_EQ(p.Tags().GetCount(), 1);
    ASSERT_GE(p.Tags().Item(0)->Id, 0);

    CoreRecords::TTagValueEntry entry{};
    // Values are matched to tags by Id, so the entry takes the Id that the loaded tag received.
    entry.Id = p.Tags().Item(0)->Id;
    // 20 falls in the 0 to 50 range, which has a steady colour, so both segments show 0x0000FF and
    // the timer tick asks for no redraw. The 80 used later falls in the blinking 60 to 100 range.
    entry.Value = 20;
    p.TagValueChanged(entry);
    TImage img(60, 40);
    p.Draw(img.Canvas, false);
    EXPECT_EQ(img.At(20, 5), 0x0000FF);
    EXPECT_EQ(img.At(35, 15), 0x0000FF);
    EXPECT_FALSE(p.TimerTick());

    entry.Value = 80;
    p.TagValueChanged(entry);
    Element::TBaseElement::SetGlobalBlinkPhase(1);
    EXPECT_TRUE(p.TimerTick()) << "redrawn on the tick while a segment blinks";

    ASSERT_TRUE(p.SetSuspended(true));
    EXPECT_TRUE(p.Segments().Segment(1)->Suspended());
    // A fresh image is needed, since the first one still holds the lines drawn before suspension.
    TImage img2(60, 40);
    p.Draw(img2.Canvas, false);
    EXPECT_EQ(img2.At(20, 5), kBackground);
}

TEST_F(PolylineTest, LoadedPolylineWithoutCurrentSegmentIsFoundAndEdited)
{
    auto p = Designed();
    p->AddFromEnd(0, 20);
    // Deselecting stores index 1 as the remembered segment, and that value travels through the
    // stream to the final check.
    p->SetSelected(false);
    Stream::TMemoryStream m;
    ASSERT_TRUE(p->SaveToStream(&m));
    m.SetPosition(0);
    TLineList loaded(nullptr, TElementCreateInfo{});
    ASSERT_TRUE(loaded.LoadFromStream(&m));
    ASSERT_EQ(loaded.Segments().GetCurrentIndex(), -1);
    // The point lies on segment 1, which runs from (50, 10) to (50, 30), though no segment is
    // current. (30, 30) is 20 pixels away from both segments and gives 0.
    EXPECT_NE(loaded.HitTest({50, 20}), 0) << "the segment under the point answers";
    EXPECT_EQ(loaded.HitTest({30, 30}), 0);
    int opened = 0;
    ScriptedUi::TScript ui;
    // The comma expression counts the opening and then returns false, which cancels the dialog;
    // EditProperties therefore returns false, yet the remembered segment stays current.
    ui.Answer<LinePrm::TLineParamDialog>([&](LinePrm::TLineParamDialog&) { return ++opened, false; });
    EXPECT_FALSE(loaded.EditProperties(nullptr));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(loaded.Segments().GetCurrentIndex(), 1) << "the remembered segment is edited";
}

TEST_F(PolylineTest, PanelCreatesThemFromTypeCodeThree)
{
    ElementClasses::TRegistry registry;
    // Registration has to succeed on a fresh registry before the lookup by type code can mean
    // anything.
    ASSERT_TRUE(DisplayElements::Register(registry));
    EXPECT_NE(registry.Find(OLines::kTypeCode), nullptr);
}

}  // namespace
