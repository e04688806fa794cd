// The reference panel: its text for the value (number, formula, value-to-text table,
// validity tag), the in-place entry (accepted, refused, cancelled, confirmed, range
// checked), the click events, the cursor and mouse-over look, the property set's ini
// text, and the dialog offscreen.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "core/CNApi.h"
#include "core/MsgBoxes.h"
#include "platform/data/IniText.h"
#include "platform/format/Locale.h"
#include "platform/text/FixedText.h"
#include "scheme/controls/ORefPanel.h"
#include "scheme/controls/PRefPanel.h"
#include "scheme/frame/code/RMEditor.h"
#include "scheme/frame/dialogs/YesNoDlg.h"
#include "scheme/testkit/ElementFixture.h"
#include "scheme/writer/SchemeWriter.h"
#include "testing/ScriptedUi.h"

namespace {

using namespace FrameTest;
using ORefPanel::TReferanceTable;

const Canvas::TRect kRect = Canvas::Rect(10, 10, 90, 30);

// Level carries two decimals in its descriptor's format; Pressure has the range 0..10.
constexpr const char* kTags =
    "id;name;value;min;max;wmin;wmax;format\n"
    "10;Level;5;0;100;10;90;2\n"
    "11;Pressure;1;0;10;2;8;0\n"
    "12;Temp;0;-50;50;-50;50;x\n";

DLinkLst::TDataToStrItem Row(float lo, float hi, const std::string& text)
{
    DLinkLst::TDataToStrItem item{lo, hi, {}};
    FixedText::WriteShort(item.Text, text);
    return item;
}

float Value(const char* tag)
{
    float v = -999;
    CNApi::GetByName(tag, &v, nullptr);
    return v;
}

class RefPanelTest : public TElementFixture {
protected:
    void SetUp() override
    {
        TElementFixture::SetUp();
        Project.Load(kTags);
        FSeparator = Locale::DecimalSeparator();
        Locale::SetDecimalSeparator(',');
    }
    void TearDown() override
    {
        Locale::SetDecimalSeparator(FSeparator);
        TElementFixture::TearDown();
    }
    // A panel as the editor makes it, shown tag Level unless empty, set by the caller,
    // then loaded at run time on the panel window when one is given.
    std::unique_ptr<TReferanceTable> RunTime(const std::function<void(TReferanceTable&)>& set = {},
                                             const std::string& tag = "Level", QWidget* owner = nullptr)
    {
        Element::TElementCreateInfo design{};
        design.Design = 1;
        TReferanceTable editor(nullptr, design, kRect, {kRect.Left, kRect.Top}, {kRect.Right, kRect.Bottom});
        if (!tag.empty())
            editor.Tags().AddByName(tag);
        if (set)
            set(editor);
        Stream::TMemoryStream record;
        editor.SaveToStream(&record);
        record.SetPosition(0);
        auto loaded = std::make_unique<TReferanceTable>(owner, Element::TElementCreateInfo{});
        EXPECT_TRUE(loaded->LoadFromStream(&record));
        EXPECT_EQ(record.Position(), record.Size());
        loaded->PollTags(true);
        return loaded;
    }
    static void Notice(TReferanceTable& p, int32_t id, float value)
    {
        p.TagValueChanged(CoreRecords::TTagValueEntry{id, value, 0, 0, 0});
    }

private:
    char FSeparator = '.';
};

TEST_F(RefPanelTest, TextForTheValue)
{
    struct TCase {
        const char* Name;
        std::function<void(ORefPanel::TReferancePanelParam&)> Set;
        float Value;
        std::string Text;
    };
    const TCase cases[] = {
        {"defaults: up to 8 digits, no decimals, halves up", {}, 12.5f, "13"},
        {"decimals with a point whatever the separator", [](auto& p) { p.DigitsAfterPoint = 2; }, 12.5f, "12.50"},
        {"formula", [](auto& p) { p.Evaluation = "((%value%) - 25)/3.14"; }, 28, "1"},
        {"formula error", [](auto& p) { p.Evaluation = "((%VALUE%) - "; }, 28, "EvltErr"},
        {"formula without a number", [](auto& p) { p.Evaluation = "'abc'"; }, 28, "---"},
        {"table text around the number",
         [](auto& p) {
             p.TxtDataType = 1;
             p.DigitsAfterPoint = 2;
             p.DataList.AddItem(Row(0, 20, "Уровень %VALUE% м"));
         },
         12.5f, "Уровень 12.50 м"},
        {"table text $",
         [](auto& p) {
             p.TxtDataType = 1;
             p.DigitsAfterPoint = 2;
             p.DataList.AddItem(Row(0, 20, "$"));
         },
         12.5f, "12.50"},
        {"value in no row",
         [](auto& p) {
             p.TxtDataType = 1;
             p.DataList.AddItem(Row(0, 20, "$"));
         },
         30, "---"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto panel = RunTime([&](TReferanceTable& e) {
            if (c.Set)
                c.Set(e.Props());
        });
        Notice(*panel, kLevelId, c.Value);
        EXPECT_EQ(panel->Text(), c.Text);
    }
    auto unbound = RunTime({}, "");
    EXPECT_EQ(unbound->Text(), "---");
}

TEST_F(RefPanelTest, ValidityTagShowsTheInvalidTextWhileNonZero)
{
    auto panel = RunTime([](TReferanceTable& e) { e.Props().CheckValueTagName = " Temp "; });
    ASSERT_GE(panel->ValidityId(), 0);
    Notice(*panel, kLevelId, 7);
    EXPECT_EQ(panel->Text(), "7");
    Notice(*panel, kTempId, 1);
    EXPECT_EQ(panel->Text(), "####");
    Notice(*panel, kLevelId, 8);
    EXPECT_EQ(panel->Text(), "####");
    Notice(*panel, kTempId, 0);
    EXPECT_EQ(panel->Text(), "8");
}

TEST_F(RefPanelTest, EnteredNumberIsHeldToTheRangeAndWrittenOtherTextIsRefused)
{
    struct TCase {
        const char* Typed;
        bool CheckRange;
        bool Closes;
        float Written;  // the value Pressure holds after
        bool Refused;   // a message was shown
    } const cases[] = {
        {"2,5", true, true, 2.5f, false}, {"3.5", true, true, 3.5f, false}, {"0", true, true, 0, false},
        {"abc", true, false, 1, true},    {"-", true, false, 1, true},      {"", true, false, 1, true},
        {"25", true, true, 10, false},    {"-3", true, true, 0, false},     {"25", false, true, 25, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string("'") + c.Typed + "'" + (c.CheckRange ? " checked" : ""));
        ASSERT_GE(CNSetVariableValue(kPressureId, 1, 0, 0), 0);
        auto panel = RunTime([&](TReferanceTable& e) {
            e.Props().TagEditName = "Pressure";
            e.Props().EditCheckRange = c.CheckRange;
            SchemeWriter::SetShowSchemeAction(e.Actions(), ORefPanel::evValueWritten, "E15");
        });
        Recorder.Messages.clear();
        MsgBoxes::ClearLog();
        EXPECT_EQ(panel->ApplyEditText(c.Typed), c.Closes);
        EXPECT_FLOAT_EQ(Value("Pressure"), c.Written);
        EXPECT_EQ(!MsgBoxes::Log().empty(), c.Refused);
        EXPECT_EQ(Recorder.Commands().size(), c.Closes ? 1u : 0u);
    }
    // With the working range the value is held to 2..8.
    auto work = RunTime([](TReferanceTable& e) {
        e.Props().TagEditName = "Pressure";
        e.Props().EditCheckRange = true;
        e.Props().EditUseWorkRange = true;
    });
    for (const auto& [typed, written] : {std::pair{"9", 8.0f}, std::pair{"1", 2.0f}, std::pair{"5,5", 5.5f}}) {
        EXPECT_TRUE(work->ApplyEditText(typed));
        EXPECT_FLOAT_EQ(Value("Pressure"), written) << typed;
    }
}

TEST_F(RefPanelTest, ConfirmationAnsweredNoClosesTheEditorWithoutWriting)
{
    auto panel = RunTime([](TReferanceTable& e) {
        e.Props().TagEditName = "Pressure";
        e.Props().Confirmation = true;
        e.Props().ConfirmationMessage = "Изменить давление?";
    });
    ScriptedUi::TScript ui;
    ui.AnswerBoxes({MsgBoxes::kNo});
    EXPECT_TRUE(panel->ApplyEditText("4"));
    EXPECT_FLOAT_EQ(Value("Pressure"), 1);
    ui.AnswerBoxes({MsgBoxes::kYes});
    EXPECT_TRUE(panel->ApplyEditText("4"));
    EXPECT_FLOAT_EQ(Value("Pressure"), 4);
    ASSERT_GE(MsgBoxes::Log().size(), 2u);
    EXPECT_EQ(MsgBoxes::Log()[0].Caption, "Внимание");
    EXPECT_EQ(MsgBoxes::Log()[0].Text, "Изменить давление?");
}

// The question comes before the edit tag is looked up and before the text is read: a No
// closes the editor whatever was typed; a Yes goes on to the tag and the text, which may
// still keep the editor open.
TEST_F(RefPanelTest, ConfirmationIsAskedBeforeTheTagAndTheText)
{
    const struct {
        const char* Name;
        const char* EditTag;
        const char* Typed;
        int32_t Answer;
        bool Closes;
        std::vector<std::string> Boxes;  // captions, in order
        float Written;                   // Pressure after
    } cases[] = {
        {"unknown tag, yes: asked, stays open", "Nothing", "4", MsgBoxes::kYes, false, {"Внимание"}, 1},
        {"unknown tag, no: asked, closes", "Nothing", "4", MsgBoxes::kNo, true, {"Внимание"}, 1},
        {"no number, yes: asked, then refused", "Pressure", "abc", MsgBoxes::kYes, false, {"Внимание", "Ошибка"}, 1},
        {"no number, no: asked, closes unrefused", "Pressure", "abc", MsgBoxes::kNo, true, {"Внимание"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_GE(CNSetVariableValue(kPressureId, 1, 0, 0), 0);
        auto panel = RunTime([&](TReferanceTable& e) {
            e.Props().TagEditName = c.EditTag;
            e.Props().Confirmation = true;
            e.Props().ConfirmationMessage = "Изменить?";
        });
        ScriptedUi::TScript ui;
        ui.AnswerBoxes({c.Answer});
        MsgBoxes::ClearLog();
        EXPECT_EQ(panel->ApplyEditText(c.Typed), c.Closes);
        std::vector<std::string> captions;
        for (const MsgBoxes::TShownBox& box : MsgBoxes::Log())
            captions.push_back(box.Caption);
        EXPECT_EQ(captions, c.Boxes);
        EXPECT_FLOAT_EQ(Value("Pressure"), c.Written);
    }
}

TEST_F(RefPanelTest, InPlaceEditorOpensOnlyWhenEditingIsAllowed)
{
    QWidget scheme;
    scheme.resize(200, 100);
    scheme.show();
    auto panel = RunTime(
        [](TReferanceTable& e) {
            e.Props().TagEditName = "Level";
            e.Props().EditConditions = "Pressure > 5";
        },
        "Level", &scheme);
    ASSERT_NE(panel->Panel(), nullptr);
    ORefPanel::TReferancesPanel& window = *panel->Panel();
    EXPECT_EQ(panel->GetEditStartText(), "5,00");  // the descriptor's two decimals
    window.BeginEdit();
    ASSERT_TRUE(window.Plain->isVisible());
    EXPECT_EQ(window.Plain->text().toStdString(), "5,00");
    // The editor opens with its text selected: a comma typed over it replaces the one the
    // selection holds, and so does a comma typed over a selected part that holds one.
    EXPECT_EQ(window.Plain->selectedText().toStdString(), "5,00");
    QTest::keyClicks(window.Plain, ",");
    EXPECT_EQ(window.Plain->text().toStdString(), ",");
    window.Plain->setText("60,0");
    window.Plain->setSelection(1, 2);
    QTest::keyClicks(window.Plain, ",");
    EXPECT_EQ(window.Plain->text().toStdString(), "6,0");
    window.Plain->setSelection(0, 1);
    QTest::keyClicks(window.Plain, ",");
    EXPECT_EQ(window.Plain->text().toStdString(), "6,0") << "a selection without the comma: refused";
    // Digits and one comma can be typed; letters, signs, a point, a second comma and
    // control characters (Ctrl+V pastes nothing) cannot.
    window.Plain->clear();
    QTest::keyClicks(window.Plain, "a-7.,2x,5+");
    EXPECT_EQ(window.Plain->text().toStdString(), "7,25");
    QGuiApplication::clipboard()->setText("abc");
    QTest::keyClick(window.Plain, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(window.Plain->text().toStdString(), "7,25");
    // What can still be no number is refused with the message, and the editor stays open
    // with it: a lone comma, and the "-" left of a negative start value.
    MsgBoxes::ClearLog();
    window.Plain->clear();
    QTest::keyClicks(window.Plain, ",");
    QTest::keyClick(window.Plain, Qt::Key_Return);
    EXPECT_TRUE(window.Plain->isVisible());
    ASSERT_EQ(MsgBoxes::Log().size(), 1u);
    EXPECT_EQ(MsgBoxes::Log()[0].Text, "Введённый текст \",\" не является числом. Значение не записано.");
    EXPECT_FLOAT_EQ(Value("Level"), 5);
    QTest::keyClick(window.Plain, Qt::Key_Escape);
    EXPECT_FALSE(window.Plain->isVisible());
    ASSERT_GE(CNSetVariableValue(kLevelId, -5, 0, 0), 0);
    window.BeginEdit();
    EXPECT_EQ(window.Plain->text().toStdString(), "-5,00");
    window.Plain->end(false);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(window.Plain, Qt::Key_Backspace);
    EXPECT_EQ(window.Plain->text().toStdString(), "-");
    MsgBoxes::ClearLog();
    QTest::keyClick(window.Plain, Qt::Key_Return);
    EXPECT_TRUE(window.Plain->isVisible());
    ASSERT_EQ(MsgBoxes::Log().size(), 1u);
    EXPECT_EQ(MsgBoxes::Log()[0].Text, "Введённый текст \"-\" не является числом. Значение не записано.");
    QTest::keyClick(window.Plain, Qt::Key_Escape);
    EXPECT_FALSE(window.Plain->isVisible());
    EXPECT_FLOAT_EQ(Value("Level"), -5);

    window.BeginEdit();
    window.Plain->setText("120");  // beyond 0..100: held to 100 and written
    QTest::keyClick(window.Plain, Qt::Key_Return);
    EXPECT_FALSE(window.Plain->isVisible());
    EXPECT_FLOAT_EQ(Value("Level"), 100);
    window.BeginEdit();
    window.Plain->setText("42,5");
    QTest::keyClick(window.Plain, Qt::Key_Return);
    EXPECT_FALSE(window.Plain->isVisible());
    EXPECT_FLOAT_EQ(Value("Level"), 42.5f);

    // Locked: no editor; an empty condition locks too.
    ASSERT_GE(CNSetVariableValue(kPressureId, 9, 0, 0), 0);
    window.BeginEdit();
    EXPECT_FALSE(window.Plain->isVisible());
    auto noCondition = RunTime([](TReferanceTable& e) { e.Props().TagEditName = "Level"; }, "Level", &scheme);
    EXPECT_TRUE(noCondition->EditLocked());
    EXPECT_EQ(noCondition->CursorForMouse(true), Qt::ArrowCursor);
    EXPECT_EQ(panel->CursorForMouse(true), Qt::ArrowCursor);
    ASSERT_GE(CNSetVariableValue(kPressureId, 0, 0, 0), 0);
    EXPECT_EQ(panel->CursorForMouse(true), Qt::IBeamCursor);
}

TEST_F(RefPanelTest, CalculatorEditorWorksOutArithmetic)
{
    QWidget scheme;
    scheme.resize(200, 100);
    scheme.show();
    auto panel = RunTime(
        [](TReferanceTable& e) {
            e.Props().TagEditName = "Pressure";
            e.Props().EditConditions = "false";
            e.Props().EditUseCalculator = true;
        },
        "Level", &scheme);
    ORefPanel::TReferancesPanel& window = *panel->Panel();
    window.BeginEdit();
    ASSERT_TRUE(window.Calc->isVisible());
    EXPECT_FALSE(window.Plain->isVisible());
    window.Calc->setText("2*3");
    QTest::keyClick(window.Calc, Qt::Key_Return);
    EXPECT_FLOAT_EQ(Value("Pressure"), 6);
    window.BeginEdit();
    window.Calc->setText("abc");
    QTest::keyClick(window.Calc, Qt::Key_Return);
    EXPECT_TRUE(window.Calc->isVisible());
    EXPECT_FLOAT_EQ(Value("Pressure"), 6);
}

TEST_F(RefPanelTest, ClicksRaiseTheirEventsInEveryDisplayKind)
{
    auto panel = RunTime([](TReferanceTable& e) {
        for (uint8_t ev : {6, 7, 8, 9, 10, 11, 12, 13})
            SchemeWriter::SetShowSchemeAction(e.Actions(), ev, "E" + std::to_string(ev));
        e.SetUseGlobalTable(false);
        e.ColorTable().AddEntry(0, 100, 0, 0, Element::dkHidden);
    });
    EXPECT_EQ(panel->State().Kind, Element::dkHidden);
    const struct {
        Qt::MouseButtons Buttons;
        Qt::KeyboardModifiers Modifiers;
        const char* Event;
    } cases[] = {
        {Qt::LeftButton, Qt::NoModifier, "E7"},
        {Qt::RightButton, Qt::NoModifier, "E6"},
        {Qt::LeftButton | Qt::RightButton, Qt::NoModifier, "E7"},
        {Qt::LeftButton, Qt::ShiftModifier, "E11"},
        {Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, "E12"},
        {Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, "E9"},
    };
    for (const auto& c : cases) {
        Recorder.Messages.clear();
        panel->RaiseClickEvent(c.Buttons, c.Modifiers);
        EXPECT_EQ(Recorder.Commands(), std::vector<std::string>{c.Event});
    }
    Recorder.Messages.clear();
    panel->RaiseClickEvent(Qt::MiddleButton, Qt::NoModifier);
    EXPECT_TRUE(Recorder.Commands().empty());
    EXPECT_EQ(panel->CursorForMouse(true), Qt::PointingHandCursor);
}

TEST_F(RefPanelTest, MouseOverLookMarksAnEditablePanel)
{
    auto panel = RunTime([](TReferanceTable& e) {
        e.Props().TagEditName = "Level";
        e.Props().EditConditions = "false";
        e.Props().MouseEnterBorderType = 1;
        e.SetUseGlobalTable(false);
        e.ColorTable().AddEntry(0, 100, 0x202020, 0x202020, 0);
    });
    Bitmap::TBitmap outside = panel->RenderLook(0);
    Bitmap::TBitmap inside = panel->RenderLook(1);
    EXPECT_EQ(outside.PixelColor(3, 3), 0x202020);
    EXPECT_EQ(inside.PixelColor(3, 3), 0x008000);   // the mouse-over background
    EXPECT_EQ(inside.PixelColor(0, 0), 0x0000FF);   // the mouse-over border
    EXPECT_EQ(outside.PixelColor(0, 0), 0x202020);  // no border
}

TEST_F(RefPanelTest, HiddenKindsShowTheSchemeUnderThePanel)
{
    Bitmap::TBitmap scheme(120, 60);
    scheme.Canvas().Brush.Color = 0x00FFFF;
    scheme.Canvas().FillRect(Canvas::Rect(0, 0, 120, 60));
    Element::TElementCreateInfo design{};
    design.Design = 1;
    TReferanceTable editor(nullptr, design, kRect, {kRect.Left, kRect.Top}, {kRect.Right, kRect.Bottom});
    editor.Tags().AddByName("Level");
    editor.SetUseGlobalTable(false);
    editor.ColorTable().AddEntry(0, 10, 0x202020, 0x202020, Element::dkHidden);
    editor.ColorTable().AddEntry(11, 20, 0x202020, 0x202020, Element::dkHiddenBlinking);
    Stream::TMemoryStream record;
    editor.SaveToStream(&record);
    record.SetPosition(0);
    Element::TElementCreateInfo info{};
    info.Background = &scheme;
    TReferanceTable panel(nullptr, info);
    ASSERT_TRUE(panel.LoadFromStream(&record));
    Notice(panel, kLevelId, 5);
    EXPECT_EQ(panel.RenderLook(0).PixelColor(10, 10), 0x00FFFF);
    Notice(panel, kLevelId, 15);
    Element::TBaseElement::SetGlobalBlinkPhase(1);
    panel.TimerTick();
    EXPECT_EQ(panel.RenderLook(0).PixelColor(10, 10), 0x00FFFF);
    Element::TBaseElement::SetGlobalBlinkPhase(0);
    panel.TimerTick();
    EXPECT_EQ(panel.RenderLook(0).PixelColor(10, 10), 0x202020);
}

TEST(RefPanelParamTest, IniTextKeepsConditionLinesAndTrimsTheEditTag)
{
    ORefPanel::TReferancePanelParam p;
    p.EditConditions = "Level > 5\r\nor Temp < 0";
    p.TagEditName = "  Level ";
    p.DataList.AddItem(Row(1, 2, "два"));
    IniText::TIniText ini;
    ASSERT_TRUE(p.SaveToIni(ini));
    EXPECT_EQ(ini.ReadSection(ORefPanel::kSection).size(), 42u);
    EXPECT_EQ(ini.ReadString(ORefPanel::kSection, "EditConditions", ""), "Level > 5#13#10or Temp < 0");
    EXPECT_EQ(ini.ReadString(ORefPanel::kSection, "TagEditName", ""), "Level");
    ORefPanel::TReferancePanelParam q;
    ini.DeleteKey(ORefPanel::kSection, "DefString");
    ASSERT_TRUE(q.LoadFromIni(ini));
    EXPECT_EQ(q.EditConditions, p.EditConditions);
    EXPECT_EQ(q.DefString, "---");
    std::string text;
    EXPECT_TRUE(q.DataList.Lookup(1.5f, text));
    EXPECT_EQ(text, "два");
}

class RefPanelDialogTest : public RefPanelTest {
protected:
    bool Edit(TReferanceTable& panel, const std::function<bool(PRefPanel::TPreferancesTableParamDlg&)>& act)
    {
        Ui.Answer<PRefPanel::TPreferancesTableParamDlg>([act](PRefPanel::TPreferancesTableParamDlg& dialog) {
            if (!act(dialog))
                return false;
            dialog.accept();
            return dialog.result() == QDialog::Accepted;
        });
        return panel.EditProperties(nullptr);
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

TEST_F(RefPanelDialogTest, ClearedTagNameUnbindsAndTheDefaultTextShows)
{
    auto panel = RunTime();
    ASSERT_TRUE(Edit(*panel, [](PRefPanel::TPreferancesTableParamDlg& d) {
        d.TagRow->Edit->clear();
        d.EditTagRow->Edit->setText("  Pressure  ");
        return true;
    }));
    EXPECT_EQ(panel->Tags().GetCount(), 0);
    EXPECT_EQ(panel->Text(), "---");
    EXPECT_EQ(panel->Props().TagEditName, "Pressure");
}

TEST_F(RefPanelDialogTest, ErroneousConditionAnsweredNoStaysAndYesForbidsEditing)
{
    auto panel = RunTime([](TReferanceTable& e) { e.Props().EditConditions = "false"; });
    EXPECT_FALSE(panel->EditLocked());
    ASSERT_TRUE(Edit(*panel, [this](PRefPanel::TPreferancesTableParamDlg& d) {
        AnswerQuestion(YesNoDlg::mrNo);
        AnswerQuestion(YesNoDlg::mrYes);
        d.ConditionEditor->SetText("Level >");
        d.accept();
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.Params.EditConditions, "false");  // nothing taken over
        return true;
    }));
    EXPECT_EQ(panel->Props().EditConditions, "Level >");
    EXPECT_TRUE(panel->EditLocked());
}

TEST_F(RefPanelDialogTest, WithoutATagListThereIsNoTagPage)
{
    PRefPanel::TPreferancesTableParamDlg dialog(nullptr, ORefPanel::TReferancePanelParam{}, nullptr, true,
                                                ColorIndex::TColorIndexList{});
    for (int i = 0; i < dialog.Pages->count(); ++i) {
        if (dialog.Pages->tabText(i) == "Тэг") {
            EXPECT_FALSE(dialog.Pages->isTabVisible(i));
        }
    }
    EXPECT_FALSE(dialog.ColourTableButton->isEnabled());
    dialog.DefaultTableCheck->setChecked(false);
    EXPECT_TRUE(dialog.ColourTableButton->isEnabled());
}

}  // namespace
