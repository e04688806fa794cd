// The animation: playing inside [From, To] and stopping (hidden or not) outside, the
// background from the own colour table, clips found in the project's data folder by file
// name, the editor's red rectangle without a clip, choosing a clip (copied into the
// project once), a damaged clip journalled once, and the property dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include "core/LLApi.h"
#include "core/MsgBoxes.h"
#include "core/Project.h"
#include "platform/format/Locale.h"
#include "scheme/display/flow/FCpyFile.h"
#include "scheme/display/flow/OAnimate.h"
#include "scheme/display/flow/PAnimate.h"
#include "scheme/frame/actions/CondCtrl.h"
#include "scheme/testkit/ElementFixture.h"
#include "scheme/writer/AviMaker.h"
#include "testing/PaintHelpers.h"
#include "testing/ScriptedUi.h"

namespace {

using namespace FrameTest;
using Element::TElementCreateInfo;
using OAnimate::TAnimationElement;

// Builds a 10 by 6 RLE8 clip as file contents. The colour index serves as a mark: clips made with
// 5 and with 9 differ in their bytes, so a test can tell which one a file holds.
std::string Clip(uint8_t colour = 5)
{
    AviMaker::TClipSpec s;
    s.Width = 10;
    s.Height = 6;
    s.Compression = 1;
    // Two full runs of 10 with an end of line between them fill the two bottom lines; the four
    // lines above are left unwritten.
    s.Frames.push_back({10, colour, 0, 0, 10, colour, 0, 1});
    // Only an end of picture, so the second frame leaves the first one's pixels as they are.
    s.Frames.push_back({0, 1});
    const std::vector<uint8_t> b = AviMaker::Make(s);
    return std::string(b.begin(), b.end());
}

class AnimationTest : public TElementFixture {
protected:
    void SetUp() override
    {
        TElementFixture::SetUp();
        Project.Write("DATA/clip.avi", Clip());
    }
    // A run-time element on the owner, loaded from a record naming the clip as stored.
    std::unique_ptr<TAnimationElement> Loaded(const std::string& storedName,
                                              std::function<void(TAnimationElement&)> set = {})
    {
        // The record is first built on a design-time element and then loaded into a run-time one,
        // so the tests go through the same stored form and name lookup as a scheme being loaded.
        TElementCreateInfo design;
        design.Design = 1;
        TAnimationElement e(nullptr, design, Canvas::Rect(10, 10, 40, 30), {10, 10}, {40, 30});
        OAnimate::SetFileNameOf(e.Params(), storedName);
        e.Tags().AddByName("Level");
        // The changes are made before saving, so they reach the returned element only through the
        // stream.
        if (set)
            set(e);
        Stream::TMemoryStream m;
        EXPECT_TRUE(e.SaveToStream(&m));
        // Saving leaves the position at the end; without the rewind there would be nothing to
        // load.
        m.SetPosition(0);
        auto back = std::make_unique<TAnimationElement>(&Owner, TElementCreateInfo{});
        EXPECT_TRUE(back->LoadFromStream(&m));
        return back;
    }
    // Parent for the run-time elements. It belongs to the fixture and so outlives the elements,
    // which the tests hold in local variables.
    QWidget Owner;
};

TEST_F(AnimationTest, PlaysInsideTheRangeAndStopsOutside)
{
    // The stored folder does not exist here, and the name differs in case from the clip.avi
    // written by SetUp, so finding the clip shows that the folder is ignored and the case does not
    // matter.
    auto e = Loaded("C:\\Old project\\DATA\\CLIP.avi");
    EXPECT_EQ(OAnimate::FileNameOf(e->Params()), Project.Root + "DATA\\CLIP.avi")
        << "a scheme from another project finds its clip here by file name";
    ASSERT_TRUE(e->Control()->HasClip());
    struct TCase {
        float Value;
        bool Hide;
        bool Playing, Shown;
    } cases[] = {{1, true, true, true},
                 {0, true, false, false},
                 {2, true, false, false},
                 {2, false, false, true},
                 {1, false, true, true}};
    // One element goes through the cases in order, so each starts from the state the previous one
    // left: the fourth must show a control that the third hid, and the fifth must start a stopped
    // clip again.
    for (const TCase& c : cases) {
        // Set before the value arrives, because the value change is what applies the setting to
        // the control.
        e->Params().HideInactive = c.Hide;
        e->TagValueChanged({kLevelId, c.Value, 0, 0, 0});
        EXPECT_EQ(e->Control()->Active(), c.Playing) << c.Value;
        // isHidden tells the control's own state; isVisible would also depend on Owner, which is
        // never shown here.
        EXPECT_EQ(!e->Control()->isHidden(), c.Shown) << c.Value << (c.Hide ? " hidden when inactive" : "");
    }
    // The run-time element draws nothing on the panel's picture.
    TImage img(60, 40);
    e->Draw(img.Canvas, false);
    EXPECT_EQ(img.At(20, 20), kBackground);

    auto missing = Loaded("DATA\\nothing.avi");
    EXPECT_EQ(OAnimate::FileNameOf(missing->Params()), "") << "a clip that is not there is forgotten";
    // The value 1 is inside the range and played the clip above, so here only the lack of a clip
    // keeps the control hidden.
    missing->TagValueChanged({kLevelId, 1, 0, 0, 0});
    EXPECT_TRUE(missing->Control()->isHidden());
}

TEST_F(AnimationTest, BackgroundFollowsTheOwnColourTableEvenWhileStopped)
{
    auto e = Loaded("DATA\\clip.avi", [](TAnimationElement& a) {
        // The own table is used only with the global one switched off.
        a.SetUseGlobalTable(false);
        a.ColorTable().AddEntry(5, 6, 0x00FF00, 0x0000FF, 0);
    });
    // 5 lies in the entry from 5 to 6 but outside the playing range, so the colour must change
    // while the clip stands still. 7 then matches no entry and brings back the plain background.
    e->TagValueChanged({kLevelId, 5, 0, 0, 0});
    EXPECT_FALSE(e->Control()->Active());
    EXPECT_EQ(e->Control()->Color(), 0x00FF00);
    e->TagValueChanged({kLevelId, 7, 0, 0, 0});
    EXPECT_EQ(e->Control()->Color(), 0xC0C0C0);
}

TEST_F(AnimationTest, ResumingEvaluatesTheLockConditionAfresh)
{
    auto e = Loaded("DATA\\clip.avi", [](TAnimationElement& a) { a.Lock()->SetConditions("Temp > 10"); });
    std::string error;
    ASSERT_TRUE(Project::SetValue("Temp", 20, &error)) << error;
    // No tag value is pushed to the element in this test; the suspend and resume pair alone must
    // make it evaluate the condition.
    e->SetSuspended(true);
    e->SetSuspended(false);
    EXPECT_FALSE(e->Control()->isEnabled()) << "Temp 20 locks the clip";
    // The tag moves while the element is suspended: the next resume reads it again.
    e->SetSuspended(true);
    ASSERT_TRUE(Project::SetValue("Temp", 0, &error)) << error;
    e->SetSuspended(false);
    EXPECT_TRUE(e->Control()->isEnabled()) << "Temp 0 frees it";
    e->SetSuspended(true);
    // A third round, locking again after the release, shows that neither earlier answer is kept:
    // 20 locks, 0 frees, 30 locks.
    ASSERT_TRUE(Project::SetValue("Temp", 30, &error)) << error;
    e->SetSuspended(false);
    EXPECT_FALSE(e->Control()->isEnabled());
}

TEST_F(AnimationTest, EditorShowsTheClipOrARedRectangleAndOnlyMoves)
{
    TElementCreateInfo design;
    design.Design = 1;
    TAnimationElement empty(nullptr, design, Canvas::Rect(10, 10, 40, 30), {10, 10}, {40, 30});
    TImage img(60, 40);
    empty.Draw(img.Canvas, false);
    EXPECT_EQ(img.At(20, 20), 0x0000FF);
    // The right and bottom edges are exclusive: with a rectangle to (40, 30) the last red pixel is
    // (39, 29).
    EXPECT_EQ(img.At(39, 29), 0x0000FF);
    EXPECT_EQ(img.At(40, 30), kBackground);
    EXPECT_EQ(empty.HitTest({12, 12}), 2) << "a grip counts as inside";
    EXPECT_EQ(empty.HitTest({5, 5}), 0);

    TAnimationElement withClip(nullptr, design, Canvas::Rect(10, 10, 40, 30), {10, 10}, {40, 30});
    // The order matters: the name is set, UpdateClip opens the clip it names, and Recalculate then
    // takes the size from that clip. From the corner (10, 10), a 10 by 6 clip ends at (20, 16).
    OAnimate::SetFileNameOf(withClip.Params(), OAnimate::DataName("clip.avi"));
    withClip.UpdateClip();
    withClip.Recalculate();
    EXPECT_EQ(withClip.Bounds(), Canvas::Rect(10, 10, 20, 16)) << "the clip's size";
    TImage shown(60, 40);
    withClip.Draw(shown.Canvas, false);
    // The clip covers y 10 to 15 and its two written lines are 14 and 15. The point at y 15
    // therefore has colour 5, and the one at y 12 falls on an unwritten line.
    EXPECT_EQ(shown.At(12, 15), 0x050505) << "the clip's first frame, its two bottom lines";
    EXPECT_EQ(shown.At(12, 12), 0x000000);
}

TEST_F(AnimationTest, ChosenClipIsCopiedIntoTheProjectOnce)
{
    // Both outside clips use colour 9 while the project's clip.avi uses 5, so the contents show
    // whether a file was copied or left alone.
    TempDir::TTempDir outside;
    outside.Write("new.avi", Clip(9));
    outside.Write("clip.avi", Clip(9));
    TElementCreateInfo design;
    design.Design = 1;
    TAnimationElement e(nullptr, design, Canvas::Rect(10, 10, 40, 30), {10, 10}, {40, 30});
    ScriptedUi::TScript ui;
    std::string pick;
    // The handler captures pick by reference, so assigning a new path before each edit is enough
    // to change what the file dialog returns.
    ui.OnPick(HostUi::TPick::OpenFile, [&](QWidget*, std::string& value) {
        value = pick;
        return true;
    });
    // "Просмотр..." takes the picked clip; a copy into the project shows its progress
    // window, which closes itself when the copy ends.
    const auto browse = [](PAnimate::TAnimationPropertyDialog& dialog) {
        dialog.BrowseButton->click();
        dialog.OkButton->click();
        return dialog.result() == QDialog::Accepted;
    };
    const auto copying = [](QWidget* window) { EXPECT_NE(dynamic_cast<FCpyFile::TCopyFileDialog*>(window), nullptr); };
    pick = outside.Path("new.avi");
    ui.Answer<PAnimate::TAnimationPropertyDialog>(browse);
    // Queued only where a copy window is expected; the second edit below has none because its clip
    // is already in the project.
    ui.Drive(copying);
    ASSERT_TRUE(e.EditProperties(nullptr));
    EXPECT_EQ(OAnimate::FileNameOf(e.Params()), Project.Root + "DATA\\new.avi");
    EXPECT_EQ(Project.Read("DATA/new.avi"), Clip(9));
    // Accepting the dialog also fits the element to the new clip, from 30 by 20 down to 10 by 6.
    EXPECT_EQ(e.Bounds(), Canvas::Rect(10, 10, 20, 16));

    pick = outside.Path("clip.avi");
    ui.Answer<PAnimate::TAnimationPropertyDialog>(browse);
    // Only the file name decides: the outside clip.avi has other contents, yet the element takes
    // the project's file of that name.
    ASSERT_TRUE(e.EditProperties(nullptr));
    EXPECT_EQ(OAnimate::FileNameOf(e.Params()), Project.Root + "DATA\\clip.avi");
    EXPECT_EQ(Project.Read("DATA/clip.avi"), Clip()) << "a clip already in the project is not copied";

    // A source that cannot be read keeps the previous clip.
    pick = outside.Path("gone.avi");
    ui.Answer<PAnimate::TAnimationPropertyDialog>(browse);
    ui.Drive(copying);
    // The dialog itself is still accepted; only the failed copy is dropped, and the name from the
    // previous edit remains.
    ASSERT_TRUE(e.EditProperties(nullptr));
    EXPECT_EQ(OAnimate::FileNameOf(e.Params()), Project.Root + "DATA\\clip.avi");
}

TEST_F(AnimationTest, DamagedClipStopsAndIsJournalledOnce)
{
    std::string bad = Clip();
    // The head keeps the size of the whole file, so with the last 40 bytes gone that size reaches
    // past the end and the clip is refused. The file does exist, unlike the missing clip tested
    // above.
    bad.resize(bad.size() - 40);
    Project.Write("DATA/bad.avi", bad);
    auto e = Loaded("DATA\\bad.avi");
    // Each of the three values asks for playing, so the single journal entry expected below shows
    // that repeated attempts are not reported again.
    for (int i = 0; i < 3; ++i)
        e->TagValueChanged({kLevelId, 1, 0, 0, 0});
    EXPECT_FALSE(e->Control()->Active());
    EXPECT_TRUE(e->Control()->isHidden());
    ASSERT_EQ(LLApi::Entries().size(), 1u);
    EXPECT_NE(LLApi::Entries()[0].Text.find("Анимационный файл не воспроизводится"), std::string::npos);
}

TEST_F(AnimationTest, DialogRefusesABoundThatIsNotANumber)
{
    TElementCreateInfo design;
    design.Design = 1;
    TAnimationElement e(nullptr, design, Canvas::Rect(10, 10, 40, 30), {10, 10}, {40, 30});
    // 0.5 is exact in binary, so the text shown in the dialog has no rounding digits.
    e.Params().From = 0.5f;
    // The bounds show with the project's decimal separator.
    const char saved = Locale::DecimalSeparator();
    // The separator is shared by the whole process and has to be put back after the edit.
    Locale::SetDecimalSeparator(',');
    ScriptedUi::TScript ui;
    ui.Answer([](QDialog& d) {
        auto& dialog = dynamic_cast<PAnimate::TAnimationPropertyDialog&>(d);
        EXPECT_EQ(dialog.FromEdit->text(), "0,5");
        EXPECT_EQ(dialog.ToEdit->text(), "1");
        dialog.FromEdit->setText("abc");
        // The refused OK leaves the dialog open, so the same script can correct the fields and
        // press OK again.
        dialog.OkButton->click();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        dialog.FromEdit->setText("2");
        // The comma has to be read back as well as shown: 5,5 must be stored as 5.5.
        dialog.ToEdit->setText("5,5");
        dialog.HideCheck->setChecked(false);
        dialog.TagEdit->setText("Pressure");
        dialog.OkButton->click();
        return dialog.result() == QDialog::Accepted;
    });
    const bool edited = e.EditProperties(nullptr);
    // Restored before the assertions, because a failing ASSERT returns from the test at once and
    // would leave the comma to the tests that follow.
    Locale::SetDecimalSeparator(saved);
    ASSERT_TRUE(edited);
    // One message for two presses of OK: the first is refused over the text abc, the second passes
    // silently.
    ASSERT_EQ(MsgBoxes::Log().size(), 1u);
    EXPECT_EQ(MsgBoxes::Log()[0].Text, "'abc' is not a valid floating point value");
    EXPECT_EQ(e.Params().From, 2);
    EXPECT_EQ(e.Params().To, 5.5f);
    EXPECT_EQ(e.Params().HideInactive, 0);
    EXPECT_EQ(e.Tags().Item(0)->Name, "Pressure");
    EXPECT_EQ(e.Bounds(), Canvas::Rect(10, 10, 40, 30)) << "without a clip the control keeps its size";
}

TEST(CopyFileDialog, CopiesInTenPiecesAndFailsOnAMissingSource)
{
    TempDir::TTempDir dir;
    // 1234 does not divide by ten: ten pieces of 123 bytes would leave 4 over, so comparing the
    // whole file also checks that the remainder is copied.
    std::string bytes(1234, 'x');
    dir.Write("a.bin", bytes);
    FCpyFile::TCopyFileDialog copy(nullptr, dir.Path("a.bin"), dir.Path("b.bin"));
    // Copy is called directly, without running the dialog, and still sets the dialog's result, as
    // it does on failure below.
    EXPECT_TRUE(copy.Copy());
    EXPECT_EQ(copy.result(), QDialog::Accepted);
    EXPECT_EQ(copy.Gauge->value(), 100);
    EXPECT_EQ(dir.Read("b.bin"), bytes);
    FCpyFile::TCopyFileDialog missing(nullptr, dir.Path("none.bin"), dir.Path("c.bin"));
    EXPECT_FALSE(missing.Copy());
    // A failed copy has a result code of its own besides the false return, so code that runs the
    // dialog can recognise the failure from its result.
    EXPECT_EQ(missing.result(), FCpyFile::kCopyFailed);
}

}  // namespace
