// Pipes: the state list and its stream, file and text forms, the segment's shading and
// display kinds, the pipe's blinking, placement of new segments, the editor's keys and
// menu, the property dialogs, and golden pictures of the segment types.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "core/MsgBoxes.h"
#include "scheme/display/flow/GradientState.h"
#include "scheme/display/flow/OPipe.h"
#include "scheme/display/flow/PPipe.h"
#include "scheme/frame/code/RMEditor.h"
#include "scheme/frame/dialogs/YesNoDlg.h"
#include "scheme/testkit/ElementFixture.h"
#include "scheme/testkit/ElementPicture.h"
#include "testing/GoldenImage.h"
#include "testing/PaintHelpers.h"
#include "testing/ScriptedUi.h"
#include "testing/TestPaths.h"

namespace {

using namespace FrameTest;
using Element::TElementCreateInfo;
using GradientState::TGradientEntry;
using GradientState::TGradientIndexList;
using GradientState::TGradientState;
using OPipe::TPipe;
using OPipe::TPipeElement;

constexpr Canvas::TColor kA = 0x0000C0;
constexpr Canvas::TColor kB = 0xF0F0F0;

TGradientEntry Entry(float low, float high, int32_t a, int32_t b, uint8_t kind, int32_t c = 0, int32_t d = 0)
{
    TGradientEntry e = GradientState::NewEntry(low, high);
    e.MainStart = a;
    e.MainEnd = b;
    e.ExtraStart = c;
    e.ExtraEnd = d;
    e.Kind = kind;
    return e;
}

std::vector<uint8_t> Bytes(const TGradientIndexList& list)
{
    Stream::TMemoryStream m;
    EXPECT_TRUE(list.SaveToStream(&m));
    return m.Bytes();
}

TEST(GradientList, FirstMatchingEntryInListOrderWithInclusiveBounds)
{
    TGradientIndexList list;
    list.Add(Entry(0, 10, 1, 2, Element::dkNormal));
    list.Add(Entry(5, 20, 3, 4, Element::dkBlinking));
    struct TCase {
        float Value;
        bool Found;
        int32_t A;
    } cases[] = {{7, true, 1},  {10, true, 1},      {0, true, 1},  {10.5f, true, 3},
                 {20, true, 3}, {20.01f, false, 0}, {-1, false, 0}};
    for (const TCase& c : cases) {
        TGradientState s{};
        EXPECT_EQ(list.Lookup(c.Value, s), c.Found) << c.Value;
        EXPECT_EQ(s.A, c.A) << c.Value;
    }
}

TEST(GradientList, StreamTextAndFileForms)
{
    TGradientIndexList list;
    list.Add(Entry(1.5f, 2.5f, 0x123456, 0x654321, Element::dkHiddenBlinking, 7, 8));
    list.Add(Entry(3, 4, 9, 10, Element::dkHidden));
    const std::vector<uint8_t> bytes = Bytes(list);
    ASSERT_EQ(bytes.size(), 4u + 2 * 28);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[4 + 24], Element::dkHiddenBlinking);

    // Base64 text round trip, and the empty list's text.
    std::string text;
    ASSERT_TRUE(list.ToBase64Text(text));
    TGradientIndexList back;
    back.Add(Entry(0, 0, 0, 0, 0));
    ASSERT_TRUE(back.FromBase64Text(text));
    EXPECT_EQ(Bytes(back), bytes);
    std::string empty;
    ASSERT_TRUE(TGradientIndexList().ToBase64Text(empty));
    ASSERT_TRUE(back.FromBase64Text(empty));
    EXPECT_EQ(back.Count(), 0);
    EXPECT_TRUE(back.FromBase64Text(""));
    EXPECT_FALSE(back.FromBase64Text("not base64 ***"));

    // Streams: only a count of 0 is an empty list; fewer than 4 bytes is a failure; a
    // count past the stream's end keeps the entries read.
    Stream::TMemoryStream zero(std::vector<uint8_t>{0, 0, 0, 0});
    EXPECT_TRUE(back.LoadFromStream(&zero));
    Stream::TMemoryStream three(std::vector<uint8_t>{0, 0, 0});
    EXPECT_FALSE(back.LoadFromStream(&three));
    std::vector<uint8_t> claimsThree = bytes;
    claimsThree[0] = 3;
    Stream::TMemoryStream cut(claimsThree);
    TGradientIndexList partial;
    EXPECT_FALSE(partial.LoadFromStream(&cut));
    EXPECT_EQ(partial.Count(), 2);
    EXPECT_FALSE(partial.LoadFromStream(nullptr));

    // The export file holds exactly the stream form.
    TempProject::TTempProject dir;
    const std::string file = dir.Path("states.stl");
    ASSERT_TRUE(list.SaveToFile(file));
    Stream::TMemoryStream onDisk;
    onDisk.LoadFromFile(file);
    EXPECT_EQ(onDisk.Bytes(), bytes);
    TGradientIndexList imported;
    ASSERT_TRUE(imported.LoadFromFile(file));
    EXPECT_EQ(Bytes(imported), bytes);
    EXPECT_FALSE(imported.LoadFromFile(dir.Path("missing.stl")));
    EXPECT_FALSE(list.SaveToFile(""));
}

class PipeTest : public TElementFixture {
protected:
    // A run-time segment of the type over r, shaded kA to kB, reloaded so that its tag binds.
    static std::unique_ptr<TPipeElement> Segment(int32_t type, const Element::TRect& r, int32_t quality = 50,
                                                 const char* tag = nullptr, const TGradientIndexList* states = nullptr)
    {
        TPipeElement s(nullptr, TElementCreateInfo{}, r, {r.Left, r.Top}, {r.Right, r.Bottom});
        s.Props().PipeType = type;
        s.Props().DefPrimaryColor = kA;
        s.Props().DefSecondaryColor = kB;
        s.Props().Quality = quality;
        if (tag)
            s.Tags().AddByName(tag);
        if (states)
            s.Props().StateList.AppendFrom(states);
        Stream::TMemoryStream m;
        EXPECT_TRUE(s.SaveToStream(&m));
        m.SetPosition(0);
        auto back = std::make_unique<TPipeElement>(nullptr, TElementCreateInfo{});
        EXPECT_TRUE(back->LoadFromStream(&m));
        return back;
    }
    static CoreRecords::TTagValueEntry Value(int32_t id, float v) { return {id, v, 0, 0, 0}; }
};

TEST_F(PipeTest, HorizontalTubeHalvesAndQualityOne)
{
    // 50 x 20: the upper half is rows 0..9 from A to B, the lower rows 10..19 back to A.
    auto s = Segment(PPipe::ptHorizontalPipe, Canvas::Rect(0, 0, 50, 20), 1);
    TImage img(50, 20);
    s->Draw(img.Canvas, false);
    // Quality 1: each half in its start colour alone.
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(img.At(25, y), y < 10 ? kA : kB) << "row " << y;

    auto fine = Segment(PPipe::ptHorizontalPipe, Canvas::Rect(0, 0, 50, 20), 50);
    TImage shaded(50, 20);
    fine->Draw(shaded.Canvas, false);
    // Green runs from A's 0 to B's 0xF0 down the upper half and back down the lower one.
    auto green = [&](int y) { return (shaded.At(3, y) >> 8) & 0xFF; };
    EXPECT_LT(green(0), 0x20);
    EXPECT_GT(green(9), 0xC0);
    EXPECT_GT(green(10), 0xC0);
    EXPECT_LT(green(19), 0x30);
    for (int y = 1; y < 10; ++y) {
        EXPECT_GE(green(y), green(y - 1)) << "row " << y;
        EXPECT_LE(green(10 + y), green(9 + y)) << "row " << 10 + y;
    }

    auto vertical = Segment(PPipe::ptVerticalPipe, Canvas::Rect(0, 0, 20, 50), 1);
    TImage v(20, 50);
    vertical->Draw(v.Canvas, false);
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(v.At(x, 25), x < 10 ? kA : kB) << "column " << x;
}

TEST_F(PipeTest, StateFollowsTheValueAndBlinksWithThePhase)
{
    TGradientIndexList states;
    states.Add(Entry(1, 1, 0x00FF00, 0x00FF00, Element::dkBlinking, 0x0000FF, 0x0000FF));
    states.Add(Entry(2, 2, 0x00FF00, 0x00FF00, Element::dkHiddenBlinking, 0, 0));
    states.Add(Entry(3, 3, 0x00FF00, 0x00FF00, Element::dkHidden, 0, 0));
    auto s = Segment(PPipe::ptHorizontalPipe, Canvas::Rect(0, 0, 10, 4), 1, "Level", &states);
    ASSERT_EQ(s->Tags().Item(0)->Id, kLevelId);
    Bitmap::TBitmap background(10, 4);
    background.Canvas().Brush.Color = 0x404040;
    background.Canvas().FillRect(Canvas::Rect(0, 0, 10, 4));
    TElementCreateInfo info;
    info.Background = &background;
    // The segment keeps its create info: draw through a copy made on the background.
    Stream::TMemoryStream m;
    s->SaveToStream(&m);
    m.SetPosition(0);
    TPipeElement seg(nullptr, info);
    ASSERT_TRUE(seg.LoadFromStream(&m));

    struct TCase {
        float Value;
        uint8_t Phase;
        Canvas::TColor Top;
    } cases[] = {
        {0, 0, kA},                          // no entry: the default colours
        {0, 1, kA},       {1, 0, 0x00FF00},  // blinking: main pair, then the extra pair
        {1, 1, 0x0000FF}, {2, 0, 0x00FF00},  // hidden-blinking: drawn, then the background
        {2, 1, 0x404040}, {3, 0, 0x404040},  // hidden
    };
    for (const TCase& c : cases) {
        seg.TagValueChanged(Value(kLevelId, c.Value));
        seg.SetPhase(c.Phase);
        TImage img(10, 4);
        seg.Draw(img.Canvas, false);
        EXPECT_EQ(img.At(5, 0), c.Top) << "value " << c.Value << " phase " << int(c.Phase);
    }
}

TEST_F(PipeTest, OnlyABlinkingSegmentPutsThePipeOnTheTick)
{
    TGradientIndexList quiet, blinking;
    quiet.Add(Entry(0, 100, 1, 2, Element::dkNormal));
    blinking.Add(Entry(50, 100, 1, 2, Element::dkBlinking));
    TPipe pipe(nullptr, TElementCreateInfo{});
    pipe.Segments().Add(Segment(0, Canvas::Rect(0, 0, 20, 10), 5, "Level", &quiet).release());
    pipe.Segments().Add(Segment(0, Canvas::Rect(20, 0, 40, 10), 5, "Level", &blinking).release());
    pipe.Tags().AddByName("Level");
    TimerLst::TTimerList timers;
    pipe.AttachTimerList(&timers, 7);

    pipe.TagValueChanged(Value(kLevelId, 10));
    EXPECT_FALSE(timers.Contains(7));
    EXPECT_EQ(pipe.GetDisplayState().Kind, Element::dkNormal);
    pipe.TagValueChanged(Value(kLevelId, 60));
    EXPECT_TRUE(timers.Contains(7));
    EXPECT_EQ(pipe.GetDisplayState().Kind, Element::dkBlinking);

    // The tick hands the panel's phase to every segment.
    Element::TBaseElement::SetGlobalBlinkPhase(1);
    EXPECT_TRUE(pipe.TimerTick());
    EXPECT_EQ(pipe.Segments().Segment(0)->BlinkPhase(), 1);
    EXPECT_EQ(pipe.Segments().Segment(1)->BlinkPhase(), 1);
    Element::TBaseElement::SetGlobalBlinkPhase(0);
    pipe.TagValueChanged(Value(kLevelId, 10));
    EXPECT_FALSE(timers.Contains(7));
}

TEST_F(PipeTest, PipeWithoutSegmentsDrawsNothingAndContainsNoPoint)
{
    TPipe pipe(nullptr, TElementCreateInfo{}, Canvas::Rect(0, 0, 30, 10), {0, 0}, {30, 10});
    pipe.Segments().FreeAll();
    Stream::TMemoryStream m;
    ASSERT_TRUE(pipe.SaveToStream(&m));
    m.SetPosition(0);
    TPipe loaded(nullptr, TElementCreateInfo{});
    ASSERT_TRUE(loaded.LoadFromStream(&m));
    EXPECT_EQ(loaded.Segments().Count, 0);
    TImage img(40, 20);
    loaded.Draw(img.Canvas, false);
    EXPECT_EQ(img.At(5, 5), kBackground);
    EXPECT_FALSE(loaded.ContainsPoint({5, 5}));
    EXPECT_EQ(loaded.HitTest({5, 5}), 0);
    Element::TRect r;
    EXPECT_FALSE(loaded.GetBounds(r));

    // A count that the rest of the record cannot hold is a damaged record.
    std::vector<uint8_t> bytes = m.Bytes();
    bytes[bytes.size() - 4] = 5;
    Stream::TMemoryStream damaged(bytes);
    EXPECT_FALSE(TPipe(nullptr, TElementCreateInfo{}).LoadFromStream(&damaged));
}

TEST_F(PipeTest, NewSegmentsArePlacedByTheirTypeAndTheCurrentOne)
{
    const Element::TRect c{100, 100, 150, 120};  // 50 wide, 20 high
    struct TCase {
        int32_t New, Current;
        Element::TRect Expected;
    } cases[] = {
        {0, 0, {150, 100, 200, 120}},  // right, 50 long
        {0, 3, {50, 100, 100, 150}},   // left of a corner, its height the width
        {1, 0, {100, 50, 150, 100}},   // above
        {1, 3, {100, 120, 150, 170}},  // below a right-down corner, 50 high
        {2, 0, {150, 100, 170, 120}},  // right square
        {2, 1, {100, 120, 150, 170}},  // below square
        {3, 1, {100, 50, 150, 100}},   // above square
        {4, 7, {80, 100, 100, 120}},   // left square
        {4, 8, {100, 120, 150, 170}},  {5, 9, {100, 50, 150, 100}},  {5, 2, {100, 50, 150, 100}},  // default: above, 50
        {6, 2, {150, 100, 200, 120}},                                                              // right, same size
        {6, 1, {100, 50, 150, 100}},   {7, 1, {100, 120, 150, 170}}, {8, 3, {80, 100, 100, 120}},
        {8, 2, {100, 50, 150, 100}},   {9, 3, {100, 120, 150, 170}}, {9, 5, {150, 100, 170, 120}},
        {10, 0, {150, 100, 170, 120}}, {10, 1, {100, 50, 150, 100}},
    };
    for (const TCase& k : cases)
        EXPECT_EQ(TPipe::PlaceNew(k.New, k.Current, c), k.Expected) << "new " << k.New << " next to " << k.Current;
}

TEST_F(PipeTest, EditorMenuAddsDeletesAndGroups)
{
    TElementCreateInfo design;
    design.Design = 1;
    design.NotifyWindow = Recorder.Handle;
    TPipe pipe(nullptr, design, Canvas::Rect(10, 10, 60, 30), {10, 10}, {60, 30});
    ASSERT_NE(pipe.Menu(), nullptr);
    EXPECT_FALSE(pipe.DeleteAction()->isEnabled());
    pipe.DeleteSegment();
    EXPECT_EQ(pipe.Segments().Count, 1) << "the last segment stays";

    pipe.Segments().Segment(0)->Props().PipeType = PPipe::ptRightDownConer;
    pipe.Segments().Segment(0)->Props().Quality = 7;
    pipe.AddSegment(PPipe::ptVerticalPipe);
    ASSERT_EQ(pipe.Segments().Count, 2);
    TPipeElement* added = pipe.Segments().Segment(1);
    EXPECT_EQ(added->Bounds(), (Element::TRect{10, 30, 60, 80}));
    EXPECT_EQ(added->Props().PipeType, PPipe::ptVerticalPipe);
    EXPECT_EQ(added->Props().Quality, 7) << "a copy of the current segment's set";
    EXPECT_EQ(pipe.Segments().GetCurrentIndex(), 1);
    EXPECT_TRUE(pipe.DeleteAction()->isEnabled());
    EXPECT_EQ(Recorder.Messages.back(), (TMessage{Element::WM_ELEMENTNOTIFY, Element::enChangedByDialog, 0, {}}));

    // A segment alone: Right moves it by 5, Shift+Right widens it by one.
    EXPECT_TRUE(pipe.EditorKeyDown(39, 0));
    EXPECT_EQ(added->Bounds(), (Element::TRect{15, 30, 65, 80}));
    EXPECT_TRUE(pipe.EditorKeyDown(39, Element::ssShift));
    EXPECT_EQ(added->Bounds(), (Element::TRect{15, 30, 66, 80}));
    EXPECT_EQ(pipe.Segments().Segment(0)->Bounds(), (Element::TRect{10, 10, 60, 30}));

    // Grouped: Ctrl+arrow moves every segment by one pixel.
    pipe.ToggleGroup();
    EXPECT_EQ(pipe.GroupAction()->text(), QStringLiteral("Разгруппировать элемент"));
    EXPECT_TRUE(pipe.Segments().Segment(0)->GroupMarked());
    EXPECT_TRUE(pipe.EditorKeyDown(40, Element::ssCtrl));
    EXPECT_EQ(pipe.Segments().Segment(0)->Bounds(), (Element::TRect{10, 11, 60, 31}));
    EXPECT_EQ(added->Bounds(), (Element::TRect{15, 31, 66, 81}));

    pipe.DeleteSegment();
    EXPECT_EQ(pipe.Segments().Count, 1);
    EXPECT_EQ(pipe.Segments().GetCurrentIndex(), 0);
    EXPECT_FALSE(pipe.DeleteAction()->isEnabled());
}

TEST_F(PipeTest, DialogOkCopiesGroupSettingsAndTheTagToEverySegment)
{
    TElementCreateInfo design;
    design.Design = 1;
    TPipe pipe(nullptr, design, Canvas::Rect(10, 10, 60, 30), {10, 10}, {60, 30});
    pipe.AddSegment(PPipe::ptVerticalPipe);
    pipe.Segments().SetCurrentIndex(0);
    ScriptedUi::TScript ui;
    ui.Answer([](QDialog& d) {
        auto& dialog = dynamic_cast<PPipe::TPipePropertiesDialog&>(d);
        dialog.TypeBox->setCurrentIndex(PPipe::ptPipeCrossing);
        dialog.DefPrimaryButton->SetColor(0x112233);
        dialog.QualityEdit->setValue(12);
        dialog.GroupCheck->setChecked(true);
        dialog.TagEdit->setText("  Pressure ");
        dialog.OkButton->click();
        return dialog.result() == QDialog::Accepted;
    });
    ASSERT_TRUE(pipe.EditProperties(nullptr));
    TPipeElement* other = pipe.Segments().Segment(1);
    EXPECT_EQ(pipe.Segments().Segment(0)->Props().PipeType, PPipe::ptPipeCrossing);
    EXPECT_EQ(other->Props().PipeType, PPipe::ptVerticalPipe) << "each keeps its type";
    EXPECT_EQ(other->Props().DefPrimaryColor, 0x112233);
    EXPECT_EQ(other->Props().Quality, 12);
    ASSERT_EQ(pipe.Tags().GetCount(), 1);
    EXPECT_EQ(pipe.Tags().Item(0)->Name, "Pressure");
    ASSERT_EQ(other->Tags().GetCount(), 1);
    EXPECT_EQ(other->Tags().Item(0)->Name, "Pressure");
}

TEST_F(PipeTest, AWrongLockConditionIsKeptOnlyWhenTheUserSaysSo)
{
    PPipe::TPipeProperty props;
    VarBase::TBaseVarList tags;
    for (const int answer : {YesNoDlg::mrNo, YesNoDlg::mrYes}) {
        YesNoDlg::ClearAsked();
        ScriptedUi::TScript ui;
        bool accepted = false;
        ui.Answer([&](QDialog& d) {
            auto& dialog = dynamic_cast<PPipe::TPipePropertiesDialog&>(d);
            dialog.ConditionEditor->SetText("Level >");
            dialog.OkButton->click();
            accepted = dialog.result() == QDialog::Accepted;
            return accepted;
        });
        // The question on the wrong condition, asked from the confirm button.
        ui.Answer<YesNoDlg::TSaveSchemeDlg>([answer](YesNoDlg::TSaveSchemeDlg& d) {
            (answer == YesNoDlg::mrYes ? d.YesButton : d.NoButton)->click();
            return answer == YesNoDlg::mrYes;
        });
        bool copy = false;
        PPipe::ExecutePipeDialog(nullptr, props, &tags, copy);
        ASSERT_EQ(YesNoDlg::Asked().size(), 1u);
        EXPECT_NE(YesNoDlg::Asked()[0].find("Код ошибки"), std::string::npos);
        EXPECT_EQ(accepted, answer == YesNoDlg::mrYes);
    }
    EXPECT_EQ(props.DisabledCondition, "Level >");
}

TEST_F(PipeTest, StateEditorAddsChangesRejectsBadBoundsAndExports)
{
    TGradientIndexList list;
    list.Add(Entry(0, 10, 1, 2, 0));
    TempProject::TTempProject dir;
    const std::string file = dir.Path("x.stl");
    ScriptedUi::TScript ui;
    ui.OnPick(HostUi::TPick::SaveFile, [&](QWidget*, std::string& value) {
        value = file;
        return true;
    });
    ui.Answer([&](QDialog& d) {
        auto& dialog = dynamic_cast<GradientState::TGradientStateDialog&>(d);
        EXPECT_EQ(dialog.Grid->rowCount(), 1);
        EXPECT_EQ(dialog.Grid->item(0, 0)->text(), "0.00");
        EXPECT_EQ(dialog.Grid->item(0, 2)->text(), "1 2");
        dialog.LowEdit->setText("abc");
        dialog.AddButton->click();
        EXPECT_EQ(dialog.List.Count(), 1) << "a bound that is not a number changes nothing";
        dialog.LowEdit->setText("20");
        dialog.HighEdit->setText("30,5");
        dialog.KindBox->setCurrentIndex(Element::dkBlinking);
        dialog.AddButton->click();
        dialog.Grid->setCurrentCell(0, 0);
        dialog.HighEdit->setText("15");
        dialog.ChangeButton->click();
        dialog.ExportButton->click();
        dialog.OkButton->click();
        return dialog.result() == QDialog::Accepted;
    });
    ASSERT_TRUE(GradientState::EditGradientList(nullptr, list));
    const auto shown = MsgBoxes::Log();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text, "Нижняя граница не является числовым значением.");
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Item(0).High, 15);
    EXPECT_EQ(list.Item(1).High, 30.5f);
    EXPECT_EQ(list.Item(1).Kind, Element::dkBlinking);
    TGradientIndexList exported;
    ASSERT_TRUE(exported.LoadFromFile(file));
    EXPECT_EQ(Bytes(exported), Bytes(list));
}

// Every segment type side by side, and a tee in its state colours: the joints of the
// layers along the diagonals.
TEST_F(PipeTest, GoldenSegmentTypes)
{
    TPipe pipe(nullptr, TElementCreateInfo{});
    for (int32_t type = 0; type < PPipe::kPipeTypeCount; ++type) {
        const int32_t x = 4 + (type % 6) * 44, y = 4 + (type / 6) * 44;
        pipe.Segments().Add(Segment(type, Canvas::Rect(x, y, x + 40, y + 40), 20).release());
    }
    EXPECT_TRUE(GoldenImage::Matches(ElementPicture::DrawAt(pipe, {}, 270, 94, 0xE0E0E0),
                                     TestPaths::Source("/scheme/display/tests/golden/pipe_types.png")));
}

}  // namespace
