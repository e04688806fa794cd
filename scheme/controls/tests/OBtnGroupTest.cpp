// The button groups: the group value each type writes, the items a tag value sets, the
// presses (switch modes, latching, all-off, masks, locks), the events the items run, the
// layouts, the stream's item count check, and the property dialogs offscreen.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QValidator>
#include <QWindow>

#include "core/CNApi.h"
#include "scheme/controls/ControlDialog.h"
#include "scheme/controls/OBtnGroup.h"
#include "scheme/controls/OnOffStateEditor.h"
#include "scheme/controls/PBtnGroup.h"
#include "scheme/frame/code/RMEditor.h"
#include "scheme/frame/dialogs/YesNoDlg.h"
#include "scheme/testkit/ElementFixture.h"
#include "scheme/testkit/ElementPicture.h"
#include "scheme/writer/SchemeWriter.h"
#include "testing/GoldenImage.h"
#include "testing/ScriptedUi.h"
#include "testing/TestPaths.h"

namespace {

using namespace FrameTest;
using Element::TMouseButton;
using OBtnGroup::TButtonGroup;
using OBtnGroup::TGroupKind;

const Canvas::TRect kRect = Canvas::Rect(10, 20, 130, 60);

std::unique_ptr<TButtonGroup> Make(TGroupKind kind, const Element::TElementCreateInfo& info)
{
    switch (kind) {
    case TGroupKind::Fix:
        return std::make_unique<OBtnGroup::TFixButton>(nullptr, info);
    case TGroupKind::Check:
        return std::make_unique<OBtnGroup::TCheckListView>(nullptr, info);
    case TGroupKind::Radio:
        return std::make_unique<OBtnGroup::TRadioListView>(nullptr, info);
    }
    return nullptr;
}

float LevelValue()
{
    float v = -999;
    CNApi::GetByName("Level", &v, nullptr);
    return v;
}

class ButtonGroupTest : public TElementFixture {
protected:
    void TearDown() override
    {
        OBtnGroup::SetCursorSource(nullptr);
        TElementFixture::TearDown();
    }

    // A group as a scheme editor makes it (n items, horizontal, each item's events showing
    // "<item>on"/"<item>off"), bound to Level unless tag is empty, then loaded at run time
    // as the panel loads it.
    std::unique_ptr<TButtonGroup> RunTime(TGroupKind kind, int32_t n, const std::string& tag = "Level",
                                          const std::function<void(TButtonGroup&)>& set = {})
    {
        Element::TElementCreateInfo design{};
        design.Design = 1;
        auto editor = Make(kind, design);
        editor->SetBounds(kRect);
        editor->Items().SetCount(n);
        editor->Params().Vertical = false;
        editor->Items().SetBounds(false, kRect);
        for (int32_t i = 0; i < n; ++i) {
            OBtnGroup::TGroupItem& item = editor->Items().Item(i);
            SchemeWriter::SetShowSchemeAction(*item.Actions, OBtnGroup::evItemOn, std::to_string(i + 1) + "on");
            SchemeWriter::SetShowSchemeAction(*item.Actions, OBtnGroup::evItemOff, std::to_string(i + 1) + "off");
        }
        if (!tag.empty())
            editor->Tags().AddByName(tag);
        if (set)
            set(*editor);
        Stream::TMemoryStream record;
        editor->SaveToStream(&record);
        record.SetPosition(0);
        auto loaded = Make(kind, Element::TElementCreateInfo{});
        EXPECT_TRUE(loaded->LoadFromStream(&record));
        EXPECT_EQ(record.Position(), record.Size());
        return loaded;
    }

    static void Notice(TButtonGroup& group, float value)
    {
        const CoreRecords::TTagValueEntry entry{group.Tags().Item(0)->Id, value, 0, 0, 0};
        group.TagValueChanged(entry);
    }
    // A press at the centre of item i (0-based) with the button.
    static void PressItem(TButtonGroup& group, int32_t i, TMouseButton button = TMouseButton::mbLeft)
    {
        const Canvas::TRect& r = group.Items().Item(i).Rect;
        const int32_t x = kRect.Left + (r.Left + r.Right) / 2, y = kRect.Top + (r.Top + r.Bottom) / 2;
        if (button == TMouseButton::mbLeft)
            group.RunMouseDown(button, 0, x, y);
        else
            group.RunRightMouseDown(button, 0, x, y);
    }
    static std::vector<int> States(const TButtonGroup& group)
    {
        std::vector<int> s;
        auto& g = const_cast<TButtonGroup&>(group);
        for (int32_t i = 0; i < g.Items().Count(); ++i)
            s.push_back(g.Items().Item(i).State);
        return s;
    }
};

// The items a tag value sets, and the display kind: hidden below zero.
TEST_F(ButtonGroupTest, TagValueSetsTheItemsWithoutRunningEvents)
{
    struct TCase {
        const char* Name;
        TGroupKind Kind;
        int32_t Count;
        float Value;
        std::vector<int> States;
        uint8_t DisplayKind;
    } const cases[] = {
        {"latched third of three", TGroupKind::Fix, 3, 3, {0, 0, 1}, 0},
        {"above the count latches the last", TGroupKind::Fix, 3, 7, {0, 0, 1}, 0},
        {"zero unlatches all", TGroupKind::Fix, 3, 0, {0, 0, 0}, 0},
        {"radio above the count selects none", TGroupKind::Radio, 4, 7, {0, 0, 0, 0}, 0},
        {"radio 2.5 rounds to 2", TGroupKind::Radio, 4, 2.5f, {0, 1, 0, 0}, 0},
        {"radio 3.5 rounds to 4", TGroupKind::Radio, 4, 3.5f, {0, 0, 0, 1}, 0},
        {"mask 5 checks bits 1 and 3", TGroupKind::Check, 4, 5, {1, 0, 1, 0}, 0},
        {"mask with all bits", TGroupKind::Check, 4, 15, {1, 1, 1, 1}, 0},
        {"bits without a box are ignored", TGroupKind::Check, 2, 12, {0, 0}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto group = RunTime(c.Kind, c.Count);
        Recorder.Messages.clear();
        Notice(*group, c.Value);
        EXPECT_EQ(States(*group), c.States);
        EXPECT_EQ(group->State().Kind, c.DisplayKind);
        EXPECT_TRUE(Recorder.Commands().empty());
    }
}

TEST_F(ButtonGroupTest, NegativeValueHidesTheGroupAndZeroShowsItAgain)
{
    auto group = RunTime(TGroupKind::Check, 3);
    Notice(*group, 7);
    Notice(*group, -1);
    EXPECT_EQ(group->State().Kind, Element::dkHidden);
    EXPECT_EQ(States(*group), (std::vector<int>{1, 1, 1}));
    OBtnGroup::SetCursorSource([](QWidget*) { return Canvas::TPoint{20, 30}; });
    EXPECT_EQ(group->GetCursorKind(), Element::ckArrow);
    Notice(*group, 0);
    EXPECT_EQ(group->State().Kind, Element::dkNormal);
    EXPECT_EQ(States(*group), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(group->GetCursorKind(), Element::ckClickable);
}

// The group's value for every type: latched number, selected number, mask; 0 for none.
TEST_F(ButtonGroupTest, GroupValueOfEachType)
{
    OBtnGroup::TGroupItems fix(TGroupKind::Fix), radio(TGroupKind::Radio), check(TGroupKind::Check);
    fix.SetCount(3);
    radio.SetCount(3);
    check.SetCount(32);
    EXPECT_EQ(fix.GetValue(), 0);
    EXPECT_EQ(radio.GetValue(), 0);
    EXPECT_EQ(check.GetValue(), 0);
    fix.Item(2).State = 1;
    radio.Item(2).State = 1;
    EXPECT_EQ(fix.GetValue(), 3);
    EXPECT_EQ(radio.GetValue(), 3);
    for (int32_t i = 0; i < 32; ++i)
        check.Item(i).State = 1;
    EXPECT_EQ(static_cast<uint32_t>(check.GetValue()), 0xFFFFFFFFu);
    // A bit outside 1..32 counts for nothing; a bit served twice is set by either box.
    check.SetCount(3);
    check.Item(0).Bit = 33;
    check.Item(1).Bit = 2;
    check.Item(2).Bit = 2;
    check.Item(2).State = 0;
    EXPECT_EQ(check.GetValue(), 2);
}

TEST_F(ButtonGroupTest, PressAfterAClampedValueWritesTheLastButtonEvenWithTheOtherMouseButton)
{
    auto group = RunTime(TGroupKind::Fix, 3);
    Notice(*group, 7);
    PressItem(*group, 0, TMouseButton::mbRight);  // mode 0 takes only the left button
    EXPECT_EQ(States(*group), (std::vector<int>{0, 0, 1}));
    EXPECT_FLOAT_EQ(LevelValue(), 3);
    EXPECT_TRUE(Recorder.Commands().empty());
}

TEST_F(ButtonGroupTest, LatchedButtonUnlatchesOnlyWithTheAllOffFlag)
{
    for (const bool allOff : {false, true}) {
        SCOPED_TRACE(allOff ? "all-off" : "no all-off");
        auto group = RunTime(TGroupKind::Fix, 3, "Level", [&](TButtonGroup& g) { g.Params().AllOff = allOff; });
        Notice(*group, 2);
        // The core moves on without telling the group: a write of 2 would show.
        ASSERT_TRUE(CNSetVariableValue(kLevelId, 9, 0, 0) >= 0);
        Recorder.Messages.clear();
        PressItem(*group, 1);
        if (allOff) {
            EXPECT_EQ(States(*group), (std::vector<int>{0, 0, 0}));
            EXPECT_EQ(Recorder.Commands(), std::vector<std::string>{"2off"});
            EXPECT_FLOAT_EQ(LevelValue(), 0);
        } else {
            EXPECT_EQ(States(*group), (std::vector<int>{0, 1, 0}));
            EXPECT_TRUE(Recorder.Commands().empty());
            EXPECT_FLOAT_EQ(LevelValue(), 9);
        }
    }
}

TEST_F(ButtonGroupTest, PressingAnotherButtonSwitchesTheLatchedOneOffFirst)
{
    auto group = RunTime(TGroupKind::Fix, 3);
    Notice(*group, 1);
    PressItem(*group, 1);
    EXPECT_EQ(Recorder.Commands(), (std::vector<std::string>{"1off", "2on"}));
    EXPECT_FLOAT_EQ(LevelValue(), 2);
    // The written value comes back as a notice; it runs nothing more.
    Notice(*group, 2);
    EXPECT_EQ(Recorder.Commands().size(), 2u);
}

TEST_F(ButtonGroupTest, RadioPressSelectsAndWritesItsNumber)
{
    auto group = RunTime(TGroupKind::Radio, 4);
    Notice(*group, 7);
    PressItem(*group, 1);
    EXPECT_EQ(States(*group), (std::vector<int>{0, 1, 0, 0}));
    EXPECT_EQ(Recorder.Commands(), std::vector<std::string>{"2on"});
    EXPECT_FLOAT_EQ(LevelValue(), 2);
    // The selected item again: nothing runs.
    PressItem(*group, 1);
    EXPECT_EQ(Recorder.Commands().size(), 1u);
}

TEST_F(ButtonGroupTest, CheckBoxesToggleTheirBitsAndTagOnlyModeTakesNoPress)
{
    auto group = RunTime(TGroupKind::Check, 4);
    Notice(*group, 0);
    PressItem(*group, 3);
    EXPECT_EQ(Recorder.Commands(), std::vector<std::string>{"4on"});
    EXPECT_FLOAT_EQ(LevelValue(), 8);
    Notice(*group, 8);
    PressItem(*group, 3);
    EXPECT_EQ(Recorder.Commands(), (std::vector<std::string>{"4on", "4off"}));
    EXPECT_FLOAT_EQ(LevelValue(), 0);

    auto tagOnly = RunTime(TGroupKind::Check, 4, "Pressure",
                           [](TButtonGroup& g) { g.Params().SwitchMode = OBtnGroup::smTagOnly; });
    Notice(*tagOnly, 1);
    Recorder.Messages.clear();
    for (const TMouseButton b : {TMouseButton::mbLeft, TMouseButton::mbRight})
        PressItem(*tagOnly, 2, b);
    EXPECT_EQ(States(*tagOnly), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_TRUE(Recorder.Commands().empty());
    float pressure = -1;
    CNApi::GetByName("Pressure", &pressure, nullptr);
    EXPECT_FLOAT_EQ(pressure, 1);
}

TEST_F(ButtonGroupTest, BoxOfBit32WritesAPositiveMaskAndTheGroupStaysShown)
{
    auto group = RunTime(TGroupKind::Check, 2, "Level", [](TButtonGroup& g) { g.Items().Item(1).Bit = 32; });
    Notice(*group, 0);
    PressItem(*group, 1);
    EXPECT_FLOAT_EQ(LevelValue(), 2147483648.0f);
    Notice(*group, LevelValue());
    EXPECT_EQ(group->State().Kind, Element::dkNormal);
    EXPECT_EQ(States(*group), (std::vector<int>{0, 1}));
}

TEST_F(ButtonGroupTest, TwoBoxesOnOneBitKeepTheMaskWhenOneIsCleared)
{
    auto group = RunTime(TGroupKind::Check, 2, "Level", [](TButtonGroup& g) {
        g.Items().Item(0).Bit = 1;
        g.Items().Item(1).Bit = 1;
    });
    Notice(*group, 1);
    // The core moves on without telling the group: a write would bring it back to 1.
    ASSERT_TRUE(CNSetVariableValue(kLevelId, 7, 0, 0) >= 0);
    PressItem(*group, 0);
    EXPECT_EQ(States(*group), (std::vector<int>{0, 1}));
    EXPECT_EQ(Recorder.Commands(), std::vector<std::string>{"1off"});
    EXPECT_FLOAT_EQ(LevelValue(), 7);
}

TEST_F(ButtonGroupTest, WithoutATagOrWithAnUnknownOneItemsChangeButNothingIsWritten)
{
    for (const std::string tag : {"", "NoSuchTag"}) {
        SCOPED_TRACE("tag '" + tag + "'");
        Recorder.Messages.clear();
        auto group = RunTime(TGroupKind::Radio, 3, tag);
        PressItem(*group, 2);
        EXPECT_EQ(States(*group), (std::vector<int>{0, 0, 1}));
        EXPECT_EQ(Recorder.Commands(), std::vector<std::string>{"3on"});
        EXPECT_FLOAT_EQ(LevelValue(), 5);
    }
}

TEST_F(ButtonGroupTest, OwnLockConditionTakesThePressesAway)
{
    auto group =
        RunTime(TGroupKind::Radio, 3, "Level", [](TButtonGroup& g) { g.Block().Lock->SetConditions("Pressure > 0"); });
    OBtnGroup::SetCursorSource([](QWidget*) { return Canvas::TPoint{kRect.Left + 5, kRect.Top + 5}; });
    EXPECT_EQ(group->GetCursorKind(), Element::ckArrow);
    ASSERT_TRUE(CNSetVariableValue(kPressureId, 0, 0, 0) >= 0);
    EXPECT_EQ(group->GetCursorKind(), Element::ckClickable);
    // Outside every item the element's own answer stands (no actions: not clickable).
    OBtnGroup::SetCursorSource([](QWidget*) { return Canvas::TPoint{0, 0}; });
    EXPECT_EQ(group->GetCursorKind(), Element::ckArrow);
}

TEST_F(ButtonGroupTest, LayoutsAndSharedEdges)
{
    OBtnGroup::TGroupItems check(TGroupKind::Check);
    check.SetCount(8);
    check.SetBounds(true, Canvas::Rect(0, 0, 50, 100));
    EXPECT_EQ(check.Item(7).Rect.Top, 84);
    EXPECT_EQ(check.Item(7).Rect.Bottom, 96);
    EXPECT_EQ(check.IndexAt({10, 98}), -1);  // the last 4 pixels belong to no box

    OBtnGroup::TGroupItems radio(TGroupKind::Radio);
    radio.SetCount(3);
    radio.SetBounds(true, Canvas::Rect(0, 0, 50, 100));
    EXPECT_EQ(radio.Item(2).Rect.Bottom, 100);  // the last takes the remainder
    EXPECT_EQ(radio.IndexAt({10, 33}), 1);      // the shared edge goes to the first (number 1)

    OBtnGroup::TGroupItems fix(TGroupKind::Fix);
    fix.SetCount(3);
    fix.SetBounds(false, Canvas::Rect(0, 0, 100, 20));
    EXPECT_EQ(fix.Item(2).Rect.Left, 66);
    EXPECT_EQ(fix.Item(2).Rect.Right, 100);
    EXPECT_EQ(fix.IndexAt({33, 5}), 0);
}

// While the scheme is hidden the picture set is dropped and read again from the still
// open scheme stream; a stream that no longer holds it leaves the group without one.
TEST_F(ButtonGroupTest, PictureSetIsDroppedWhileHiddenAndReadAgain)
{
    Element::TElementCreateInfo design{};
    design.Design = 1;
    OBtnGroup::TCheckListView editor(nullptr, design, kRect, {kRect.Left, kRect.Top}, {kRect.Right, kRect.Bottom});
    Stream::TMemoryStream scheme;
    const uint8_t lead[7] = {};
    scheme.WriteBuffer(lead, sizeof lead);  // the record does not start the file
    editor.SaveToStream(&scheme);
    scheme.SetPosition(sizeof lead);
    Element::TElementCreateInfo info{};
    info.Source = &scheme;
    OBtnGroup::TCheckListView group(nullptr, info);
    ASSERT_TRUE(group.LoadFromStream(&scheme));
    const int32_t width = group.Block().Picture.Width();
    ASSERT_GT(width, 0);
    EXPECT_GT(group.PicturePosition(), 7);
    group.SetSuspended(true);
    EXPECT_TRUE(group.Block().Picture.Empty());
    group.SetSuspended(false);
    EXPECT_EQ(group.Block().Picture.Width(), width);

    group.SetSuspended(true);
    scheme.SetSize(group.PicturePosition() + 10);
    group.SetSuspended(false);
    EXPECT_TRUE(group.Block().Picture.Empty());
    EXPECT_EQ(group.PicturePosition(), -1);
}

// The three groups as their designer defaults draw them: framed push buttons with the
// second latched, check boxes in a raised frame with bits 1 and 3 set, radio buttons.
TEST_F(ButtonGroupTest, GoldenGroups)
{
    const struct {
        TGroupKind Kind;
        int32_t Count;
        float Value;
        const char* File;
    } groups[] = {
        {TGroupKind::Fix, 3, 2, "group_fix.png"},
        {TGroupKind::Check, 4, 5, "group_check.png"},
        {TGroupKind::Radio, 3, 3, "group_radio.png"},
    };
    for (const auto& g : groups) {
        SCOPED_TRACE(g.File);
        auto group = RunTime(g.Kind, g.Count, "Level", [&](TButtonGroup& e) {
            e.Params().Vertical = g.Kind != TGroupKind::Fix;
            e.Items().SetBounds(e.Params().Vertical, kRect);
            e.Block().Font.Color = g.Kind == TGroupKind::Fix ? 0xFFFFFF : 0;
        });
        EXPECT_TRUE(GoldenImage::Matches(ElementPicture::DrawAt(*group, {{"Level", g.Value}}, 140, 70, 0xE0E0E0),
                                         TestPaths::Source("/scheme/controls/tests/golden/") + std::string(g.File)));
    }
}

// A border width from a damaged file is held to the group's size: the frame is drawn
// once over the whole bitmap, not ring by ring two million times.
TEST_F(ButtonGroupTest, BorderWidthBeyondTheGroupFillsItOnce)
{
    auto group = RunTime(TGroupKind::Check, 2, "Level", [](TButtonGroup& g) {
        g.Params().BorderType = 5;
        g.Params().BorderWidth = 2000000;
        g.Params().NoCaptions = true;
        g.Block().Picture = Bitmap::TBitmap();
    });
    Bitmap::TBitmap canvas(140, 70);
    group->Draw(canvas.Canvas(), false);
    EXPECT_EQ(canvas.PixelColor(kRect.Left + 60, kRect.Top + 20), Canvas::clSilver);
}

TEST_F(ButtonGroupTest, ItemCountBeyondTheRecordIsADamagedRecord)
{
    Stream::TMemoryStream stream;
    const int32_t count = 1000;
    stream.WriteBuffer(&count, sizeof count);
    OBtnGroup::TRadioBtnItemRecord item{};
    stream.WriteBuffer(&item, sizeof item);
    stream.SetPosition(0);
    OBtnGroup::TGroupItems items(TGroupKind::Radio);
    EXPECT_THROW(items.LoadFromStream(&stream), Stream::EStreamError);
    stream.SetPosition(0);
    const int32_t negative = -1;
    stream.WriteBuffer(&negative, sizeof negative);
    stream.SetPosition(0);
    EXPECT_THROW(items.LoadFromStream(&stream), Stream::EStreamError);
}

// ---- dialogs -------------------------------------------------------------------------------

class ButtonGroupDialogTest : public ButtonGroupTest {
protected:
    // Runs the element's dialog with the action given, answering "Да" unless it returns false.
    bool Edit(TButtonGroup& group, const std::function<bool(PBtnGroup::TBtnGroupDialog&)>& act)
    {
        Ui.Answer<PBtnGroup::TBtnGroupDialog>([act](PBtnGroup::TBtnGroupDialog& dialog) {
            if (!act(dialog))
                return false;
            dialog.accept();
            return dialog.result() == QDialog::Accepted;
        });
        return group.EditProperties(nullptr);
    }
    // The next question of the condition check, answered by its button.
    void AnswerQuestion(int answer)
    {
        Ui.Answer<YesNoDlg::TSaveSchemeDlg>([answer](YesNoDlg::TSaveSchemeDlg& d) {
            (answer == YesNoDlg::mrYes ? d.YesButton : d.NoButton)->click();
            return answer == YesNoDlg::mrYes;
        });
    }
    ScriptedUi::TScript Ui;
};

// The three group dialogs and the drawn button's on/off editor stand centred on the
// screen, still their owner's child, whatever the owner's place.
TEST_F(ButtonGroupDialogTest, GroupDialogsAndTheOnOffEditorStandCentredOnTheScreenOverTheirOwner)
{
    QWidget owner;
    owner.setGeometry(0, 0, 200, 150);
    owner.show();
    OnOffStateEditor::TOnOffStateList onOff;
    struct TCase {
        const char* Name;
        std::function<void()> Open;
    };
    const TCase cases[] = {
        {"fix", [&] { RunTime(TGroupKind::Fix, 3)->EditProperties(&owner); }},
        {"check", [&] { RunTime(TGroupKind::Check, 3)->EditProperties(&owner); }},
        {"radio", [&] { RunTime(TGroupKind::Radio, 3)->EditProperties(&owner); }},
        {"on/off editor", [&] { OnOffStateEditor::ExecuteOnOffStateEditor(&owner, onOff); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        bool shown = false;
        Ui.Drive([&](QWidget* dialog) {
            shown = true;
            EXPECT_EQ(dialog->parentWidget(), &owner);
            ASSERT_NE(dialog->windowHandle(), nullptr);
            EXPECT_EQ(dialog->windowHandle()->transientParent(), owner.windowHandle()) << "kept above its owner";
            const QPoint offset =
                dialog->frameGeometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
            EXPECT_LE(offset.manhattanLength(), 4) << "centred on the screen (its frame aside)";
            static_cast<QDialog*>(dialog)->reject();
        });
        c.Open();
        EXPECT_TRUE(shown);
    }
}

TEST_F(ButtonGroupDialogTest, CheckCountTextIsClampedAndAppliedOnlyWithTheButton)
{
    auto group = RunTime(TGroupKind::Check, 4);
    const struct {
        const char* Text;
        int32_t Count;
    } cases[] = {{"0", 1}, {"45", 32}, {"", 32}, {"7", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        ASSERT_TRUE(Edit(*group, [&](PBtnGroup::TBtnGroupDialog& d) {
            d.CountEdit->setText(c.Text);
            d.ApplyCountButton->click();
            EXPECT_EQ(d.CountEdit->text().toInt(), c.Count);
            EXPECT_EQ(d.ItemList->count(), c.Count);
            return true;
        }));
        EXPECT_EQ(group->Items().Count(), c.Count);
    }
    // Letters never reach the field.
    Edit(*group, [](PBtnGroup::TBtnGroupDialog& d) {
        EXPECT_NE(d.CountEdit->validator(), nullptr);
        int pos = 0;
        QString text = "a1";
        EXPECT_EQ(d.CountEdit->validator()->validate(text, pos), QValidator::Invalid);
        return false;
    });
}

TEST_F(ButtonGroupDialogTest, FixGroupWithAnUnstretchedPictureTakesThePicturesSize)
{
    for (const bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        auto group = RunTime(TGroupKind::Fix, 3, "Level", [&](TButtonGroup& g) {
            g.Block().Picture = Bitmap::TBitmap(60, 20);  // frames of 20 x 20
            g.Params().PicturePresent = true;
            g.Params().Vertical = vertical;
        });
        ASSERT_TRUE(Edit(*group, [](PBtnGroup::TBtnGroupDialog&) { return true; }));
        const Canvas::TRect& b = group->Bounds();
        EXPECT_EQ(b.Right - b.Left, vertical ? 20 : 60);
        EXPECT_EQ(b.Bottom - b.Top, vertical ? 60 : 20);
        EXPECT_EQ(group->Items().Item(2).Rect.Bottom, vertical ? 60 : 20);
        // Cleared on "Да": no picture and the flag down.
        ASSERT_TRUE(Edit(*group, [](PBtnGroup::TBtnGroupDialog& d) {
            d.ClearPictureButton->click();
            return true;
        }));
        EXPECT_TRUE(group->Block().Picture.Empty());
        EXPECT_FALSE(group->Params().PicturePresent);
    }
}

TEST_F(ButtonGroupDialogTest, DeleteKeepsOneItemAndSelectsTheNewFirst)
{
    auto group = RunTime(TGroupKind::Radio, 2);
    ASSERT_TRUE(Edit(*group, [](PBtnGroup::TBtnGroupDialog& d) {
        // The first item is shown as the dialog opens.
        EXPECT_EQ(d.CaptionEdit->text().toStdString(), "Элемент номер 0");
        EXPECT_EQ(d.EventList->count(), 2);
        EXPECT_TRUE(d.DeleteButton->isEnabled());
        d.ItemList->setCurrentIndex(0);
        d.DeleteButton->click();
        EXPECT_EQ(d.ItemList->count(), 1);
        EXPECT_EQ(d.ItemList->currentIndex(), 0);
        EXPECT_EQ(d.CaptionEdit->text().toStdString(), "Элемент номер 1");
        EXPECT_FALSE(d.DeleteButton->isEnabled());
        EXPECT_EQ(d.CountSpin->value(), 1);
        return true;
    }));
    ASSERT_EQ(group->Items().Count(), 1);
    EXPECT_EQ(group->Items().Item(0).Caption, "Элемент номер 1");
}

TEST_F(ButtonGroupDialogTest, ForAllCopiesFacesButNotCaptionsStatesOrEvents)
{
    auto group = RunTime(TGroupKind::Fix, 3);
    ASSERT_TRUE(Edit(*group, [](PBtnGroup::TBtnGroupDialog& d) {
        d.ItemList->setCurrentIndex(1);
        d.FaceOff->SetColor(0x112233);
        d.FaceOn->SetColor(0x445566);
        d.GradientCheck->setChecked(true);
        d.DirectionButtons[4]->setChecked(true);
        d.GradientOff->SetColor(0x778899);
        d.ForAllButton->click();
        return true;
    }));
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const OBtnGroup::TGroupItem& item = group->Items().Item(i);
        EXPECT_EQ(item.FaceOff, 0x112233);
        EXPECT_EQ(item.FaceOn, 0x445566);
        EXPECT_EQ(item.Gradient, 1);
        EXPECT_EQ(item.Direction, 4);
        EXPECT_EQ(item.GradientOff, 0x778899);
        EXPECT_EQ(item.Caption, "Новая кнопка " + std::to_string(i));
        EXPECT_EQ(item.Actions->FindEvent(OBtnGroup::evItemOn)->Action.Tail.size() > 0, true);
    }
}

TEST_F(ButtonGroupDialogTest, EmptyTagNameUnbindsAndCancelKeepsEverything)
{
    auto group = RunTime(TGroupKind::Radio, 3);
    Stream::TMemoryStream before;
    group->SaveToStream(&before);
    EXPECT_FALSE(Edit(*group, [](PBtnGroup::TBtnGroupDialog& d) {
        d.TagRow->Edit->clear();
        d.CaptionEdit->setText("x");
        d.CountSpin->setValue(5);
        d.EventList->item(0)->setCheckState(Qt::Unchecked);
        return false;
    }));
    Stream::TMemoryStream after;
    group->SaveToStream(&after);
    EXPECT_EQ(std::vector<uint8_t>(after.Memory(), after.Memory() + after.Size()),
              std::vector<uint8_t>(before.Memory(), before.Memory() + before.Size()));

    ASSERT_TRUE(Edit(*group, [](PBtnGroup::TBtnGroupDialog& d) {
        d.TagRow->Edit->setText("  ");
        return true;
    }));
    EXPECT_EQ(group->Tags().GetCount(), 0);
}

TEST_F(ButtonGroupDialogTest, EveryGroupsTagButtonReadsChooseWhole)
{
    for (const TGroupKind kind : {TGroupKind::Fix, TGroupKind::Check, TGroupKind::Radio}) {
        SCOPED_TRACE(static_cast<int>(kind));
        auto group = RunTime(kind, 3);
        EXPECT_FALSE(Edit(*group, [](PBtnGroup::TBtnGroupDialog& d) {
            EXPECT_EQ(d.TagRow->Button->text().toStdString(), "Выбрать...");
            EXPECT_GE(d.TagRow->Button->width(), d.TagRow->Button->sizeHint().width());
            return false;
        }));
    }
}

TEST_F(ButtonGroupDialogTest, ErroneousLockConditionAnsweredNoKeepsTheDialogOpen)
{
    auto group = RunTime(TGroupKind::Radio, 3);
    ASSERT_TRUE(Edit(*group, [this](PBtnGroup::TBtnGroupDialog& d) {
        AnswerQuestion(YesNoDlg::mrNo);
        AnswerQuestion(YesNoDlg::mrYes);
        d.ConditionEditor->SetText("Level >");
        d.accept();
        EXPECT_NE(d.result(), QDialog::Accepted);
        return true;  // answered Yes the second time
    }));
    EXPECT_EQ(group->Block().Lock->Conditions(), "Level >");
    // At run time the faulty condition counts as False: the group stays usable.
    OBtnGroup::SetCursorSource([](QWidget*) { return Canvas::TPoint{kRect.Left + 5, kRect.Top + 5}; });
    auto reloaded =
        RunTime(TGroupKind::Radio, 3, "Level", [](TButtonGroup& g) { g.Block().Lock->SetConditions("Level >"); });
    EXPECT_EQ(reloaded->GetCursorKind(), Element::ckClickable);
}

}  // namespace
