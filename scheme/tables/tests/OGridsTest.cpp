// The table element: its stream record and damaged records, the value texts by link state,
// the cell drawing pixel by pixel (title row, borders, range colours, link-loss colours),
// a row's action run from the ellipsis button, the design-mode picture, and the element on
// a real scheme panel.
#include <gtest/gtest.h>

#include <QTest>

#include "core/CNApi.h"
#include "core/LLApi.h"
#include "core/Project.h"
#include "platform/format/Locale.h"
#include "scheme/frame/actions/CondCtrl.h"
#include "scheme/frame/model/Streamer.h"
#include "scheme/frame/panel/GDBPanel.h"
#include "scheme/tables/OGrids.h"
#include "scheme/tables/TableElements.h"
#include "scheme/testkit/ElementFixture.h"
#include "scheme/writer/SchemeWriter.h"

namespace {

using namespace FrameTest;
using namespace SchemeWriter;
using KVGreedData::TGreedItem;
using OGrids::TGridElement;

// Three colours that differ from each other, so a single pixel tells which part of the grid
// painted it: an ordinary cell, the fixed caption column or the title row. Table() puts all three
// into the look.
constexpr Canvas::TColor kNormal = 0xEEEEEE;
constexpr Canvas::TColor kFixed = 0xC0C0C0;
constexpr Canvas::TColor kTitle = 0xA0A0A0;

// Table() builds an element in code, and Reload() passes it through its stream record into a new
// one. Most tests set up a design-mode source and reload it in run mode, because loading at run
// time is what binds the rows to tags; notices made with Entry() then feed the copy.
class GridElementTest : public TElementFixture {
protected:
    // A table at (10, 20) of 300 x 120 with rows for Level and Temp.
    static std::unique_ptr<TGridElement> Table(bool design, QWidget* owner = nullptr)
    {
        Element::TElementCreateInfo info;
        info.Design = design ? 1 : 0;
        auto t = std::make_unique<TGridElement>(owner, info);
        // The rectangle is given by its edges, not by a size: 310 - 10 = 300 wide and 140 - 20 =
        // 120 high.
        t->SetBounds(Canvas::Rect(10, 20, 310, 140));
        PKVGreed::TKVGreedProperties& p = t->Properties();
        p.NormalColor = kNormal;
        p.Color = kNormal;
        p.FixedColor = kFixed;
        p.CaptionBkGndColor = kTitle;
        p.FirstColonWidth = 150;
        AddRow(*t, "Level", "Уровень");
        AddRow(*t, "Temp", "Температура");
        // The properties and rows above are plain data, and this call carries them into the grid.
        // A test that changes the look of a built table has to apply it again before it reads
        // widths or pixels.
        t->ApplyAll();
        return t;
    }
    // The row list takes ownership of the new row and hands back the reference returned here, so
    // the reference must not be used after the table is gone.
    static TGreedItem& AddRow(TGridElement& t, const std::string& tag, const std::string& caption)
    {
        auto row = std::make_unique<TGreedItem>();
        row->TagName = tag;
        row->comment = caption;
        return t.Rows().Add(std::move(row));
    }
    // The element saved and loaded into a new one (run mode unless design).
    static std::unique_ptr<TGridElement> Reload(TGridElement& source, bool design = false, QWidget* owner = nullptr)
    {
        Stream::TMemoryStream s;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns one. A failed save or load is therefore
        // reported, but the caller still goes on with the element.
        EXPECT_TRUE(source.SaveToStream(&s));
        s.Seek(0, Stream::TSeekOrigin::Beginning);
        Element::TElementCreateInfo info;
        info.Design = design ? 1 : 0;
        auto t = std::make_unique<TGridElement>(owner, info);
        EXPECT_TRUE(t->LoadFromStream(&s));
        // The load has to consume exactly what the save wrote. Bytes left over, or read too far,
        // would shift whatever follows the element's record in a longer stream.
        EXPECT_EQ(s.Position(), s.Size());
        return t;
    }
    static CoreRecords::TTagValueEntry Entry(int32_t id, float value) { return {id, value, 0, 0, 0}; }
    static std::string ValueText(TGridElement& t, int32_t line) { return t.Control()->LineValue(line); }
};

TEST_F(GridElementTest, StreamRecordCarriesCommonPartLookAndRowsAndBindsAtRunTime)
{
    auto source = Table(true);
    source->Tags().AddByName("Pressure");
    source->Properties().InvalidDataStr = "нет";
    // One decimal for the Level row, which is why the value 5 is expected below as 5, the locale's
    // separator and 0.
    source->Rows().Row(0)->Digital = 1;
    AddRow(*source, "NoSuchTag", "Неизвестный");
    // The journal is emptied just before the run-time load, so the single entry counted below can
    // only come from the unknown tag.
    LLApi::Clear();

    auto run = Reload(*source);
    EXPECT_EQ(run->LinkTagName(), "Pressure");
    EXPECT_EQ(run->Properties().InvalidDataStr, "нет");
    ASSERT_EQ(run->Rows().Count(), 3);
    // One link tag and three rows make 4; the row whose tag does not exist is counted too.
    EXPECT_EQ(run->Tags().GetCount(), 4) << "the link tag first, then the rows' tags";
    EXPECT_EQ(run->Rows().Row(0)->TagId, kLevelId);
    EXPECT_EQ(run->Control()->LineCount(), 3);
    // The first notice after loading refreshes the grid even with an unchanged value.
    EXPECT_EQ(ValueText(*run, 0), "####");
    EXPECT_TRUE(run->TagValueChanged(Entry(kLevelId, 5)));
    EXPECT_EQ(ValueText(*run, 0), std::string("5") + Locale::DecimalSeparator() + "0");
    EXPECT_EQ(ValueText(*run, 2), "нет") << "an unknown tag shows the invalid-data text";
    EXPECT_EQ(LLApi::Entries().size(), 1u) << "and is journalled once";
    // The same value a second time reports no change, so the grid need not be redrawn.
    EXPECT_FALSE(run->TagValueChanged(Entry(kLevelId, 5)));

    auto design = Reload(*source, true);
    EXPECT_EQ(design->Tags().GetCount(), 1) << "rows are not bound in design mode";
    EXPECT_EQ(design->LinkTagName(), "");
}

TEST_F(GridElementTest, DamagedBlocksEndTheLoadAndABadRowLineKeepsTheRowsBefore)
{
    auto source = Table(true);
    Stream::TMemoryStream whole;
    ASSERT_TRUE(source->SaveToStream(&whole));
    const std::vector<uint8_t> bytes = whole.Bytes();
    Stream::TMemoryStream common;
    // The qualified call skips the table's own override and writes the common part alone. Its size
    // is the offset in the full record at which the look block starts, so the damage below is
    // placed without a fixed number for the common part.
    ASSERT_TRUE(source->TElement::SaveToStream(&common));
    const size_t look = static_cast<size_t>(common.Size());

    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
    } cases[] = {
        {"cut inside the look block", {bytes.begin(), bytes.begin() + look + 30}},
        {"cut inside the rows block", {bytes.begin(), bytes.end() - 10}},
        {"no rows block", {bytes.begin(), bytes.begin() + look + 20 + 10}},
    };
    for (const TCase& c : cases) {
        Stream::TMemoryStream s(c.Bytes);
        TGridElement t(nullptr, Element::TElementCreateInfo{1});
        EXPECT_THROW(t.LoadFromStream(&s), Stream::EStreamError) << c.Name;
    }
    // A look block whose length claims more than the stream holds.
    std::vector<uint8_t> huge = bytes;
    // Only a little below the largest 32-bit signed value, so adding it to a stream position could
    // overflow. The load must end with a stream error instead of trusting the length.
    const int32_t big = 0x7FFFFFF0;
    std::memcpy(huge.data() + look + 8, &big, 4);
    Stream::TMemoryStream s(huge);
    TGridElement t(nullptr, Element::TElementCreateInfo{1});
    EXPECT_THROW(t.LoadFromStream(&s), Stream::EStreamError);

    // A readable rows block with a malformed second line.
    Stream::TMemoryStream partial;
    // The record is put together by hand in the order the load expects: common part, look, then
    // the rows as one text block with a line for each row.
    ASSERT_TRUE(source->TElement::SaveToStream(&partial));
    ASSERT_TRUE(source->Properties().SaveToStream(&partial));
    ASSERT_TRUE(Streamer::WriteTextBlock(&partial,
                                         source->Rows().FormatRow(0) + "\r\nbroken\r\n" + source->Rows().FormatRow(1)));
    partial.Seek(0, Stream::TSeekOrigin::Beginning);
    TGridElement kept(nullptr, Element::TElementCreateInfo{1});
    // Bad text inside an intact block is not a stream error: the load succeeds. Reading stops at
    // the bad line, so the valid row after it is dropped as well and 1 row remains, not 2.
    EXPECT_TRUE(kept.LoadFromStream(&partial));
    EXPECT_EQ(kept.Rows().Count(), 1);
    EXPECT_EQ(kept.Control()->LineCount(), 1);
}

TEST_F(GridElementTest, LinkStateDecidesBetweenValuesAndTheInvalidDataText)
{
    // Without inversion the link is good at 0 and 0.4 and lost at 1, 2 and -1. With inversion it
    // is good at 1 and 5 and lost at 0 and -1. A value of -1 is lost either way, so inverting is
    // not a plain negation of the result.
    struct TCase {
        bool Invert;
        float Link;
        bool Ok;
    } cases[] = {
        {false, 0, true}, {false, 0.4f, true}, {false, 1, false}, {false, 2, false}, {false, -1, false},
        {true, 1, true},  {true, 5, true},     {true, 0, false},  {true, -1, false},
    };
    for (const TCase& c : cases) {
        auto source = Table(true);
        source->Tags().AddByName("Pressure");
        source->Properties().InvertLinkState = c.Invert;
        source->Properties().InvalidDataStr = "XX";
        auto t = Reload(*source);
        // Level comes before the link value on purpose. When the link is then lost, the notice for
        // Pressure alone has to turn the 7 already shown in row 0 into XX.
        t->TagValueChanged(Entry(kLevelId, 7));
        t->TagValueChanged(Entry(kPressureId, c.Link));
        EXPECT_EQ(t->LinkOk(), c.Ok) << c.Invert << " " << c.Link;
        EXPECT_EQ(ValueText(*t, 0), c.Ok ? "7" : "XX") << c.Invert << " " << c.Link;
    }
    // Without "Use Defdata Str" the values stay while the link is lost.
    auto source = Table(true);
    source->Tags().AddByName("Pressure");
    source->Properties().UseDefdataStr = false;
    auto t = Reload(*source);
    t->TagValueChanged(Entry(kLevelId, 7));
    EXPECT_TRUE(t->TagValueChanged(Entry(kPressureId, 1))) << "a change of the link state alone redraws";
    EXPECT_FALSE(t->LinkOk());
    EXPECT_EQ(ValueText(*t, 0), "7");
    // Without a link tag every value is shown.
    auto plain = Reload(*Table(true));
    plain->TagValueChanged(Entry(kLevelId, 3));
    EXPECT_TRUE(plain->LinkOk());
    EXPECT_EQ(ValueText(*plain, 0), "3");
}

TEST_F(GridElementTest, RowsWithTheSameCaptionShareTheFirstLine)
{
    auto source = Table(true);
    source->Rows().Row(1)->comment = "Уровень";
    auto t = Reload(*source);
    t->TagValueChanged(Entry(kTempId, 4));
    EXPECT_EQ(ValueText(*t, 0), "4") << "the last writer of the shared line";
    EXPECT_EQ(ValueText(*t, 1), "####");
}

TEST_F(GridElementTest, GeometryFollowsTheLook)
{
    auto t = Table(true);
    EXPECT_EQ(t->Control()->ColWidth(0), 150);
    EXPECT_EQ(t->Control()->ColWidth(1), t->Control()->ClientWidth() - 152);
    // The second column gets the client width less the first column and 2 more. In a table 300
    // wide, a first column of 400 makes that negative, which brings in the fallback width.
    t->Properties().FirstColonWidth = 400;
    t->ApplyProperties();
    EXPECT_EQ(t->Control()->ColWidth(1), 20) << "a second column of 0 or less becomes 20";
    t->Properties().CaptionEnabled = false;
    t->ApplyProperties();
    EXPECT_EQ(t->Control()->Cells(0, 0), "Уровень") << "without a title row, rows start at grid row 0";
    // A new element takes two thirds of the grid's client width for the caption column.
    TGridElement fresh(nullptr, Element::TElementCreateInfo{1}, Canvas::Rect(0, 0, 300, 100), {0, 0}, {300, 100});
    // 298 * 2 / 3 is 198.67, so cutting off the fraction would give 198 and fail here.
    EXPECT_EQ(fresh.Properties().FirstColonWidth, 199) << "2/3 of the client width 298, rounded";
    EXPECT_EQ(fresh.Control()->Color(), 0xFFFFFF);
}

// Pixels of the grid's picture: the cell (col, row) at an offset from its top-left corner.
Canvas::TColor CellPixel(TGridElement& t, const Bitmap::TBitmap& picture, int32_t col, int32_t row, int dx, int dy)
{
    const Canvas::TRect r = t.Control()->CellRect(col, row);
    // A negative offset counts back from the right or bottom edge, which lies just outside the
    // cell. For a cell from 100 to 150, dx = -1 becomes 49 and reads pixel 149, the last one
    // inside.
    if (dx < 0)
        dx += r.Right - r.Left;
    if (dy < 0)
        dy += r.Bottom - r.Top;
    return picture.PixelColor(r.Left + dx, r.Top + dy);
}

TEST_F(GridElementTest, CellsAreDrawnWithTitleFixedAndRangeColoursAndValueBorders)
{
    // Style 0 leaves the cell's edges in its own colour, 1 draws black at the top left and white
    // at the bottom right, and 2 swaps the two. The value 7 is drawn like 1.
    struct TCase {
        uint8_t Border;
        Canvas::TColor TopLeft, BottomRight;
    } borders[] = {{0, kNormal, kNormal}, {1, 0x000000, 0xFFFFFF}, {2, 0xFFFFFF, 0x000000}, {7, 0x000000, 0xFFFFFF}};
    for (const TCase& c : borders) {
        auto t = Table(true);
        t->Properties().ValueCellBorder = c.Border;
        t->ApplyAll();
        const Bitmap::TBitmap pic = t->Control()->Picture();
        EXPECT_EQ(CellPixel(*t, pic, 0, 0, 1, 1), kTitle);
        EXPECT_EQ(CellPixel(*t, pic, 0, 1, 1, 1), kFixed);
        EXPECT_EQ(CellPixel(*t, pic, 1, 1, 0, 0), c.TopLeft) << int(c.Border);
        // Besides the corners, one pixel further along the left edge and one along the bottom edge
        // are read, so a border that marked only the corners would fail.
        EXPECT_EQ(CellPixel(*t, pic, 1, 1, 0, 5), c.TopLeft) << int(c.Border);
        EXPECT_EQ(CellPixel(*t, pic, 1, 1, -1, -1), c.BottomRight) << int(c.Border);
        EXPECT_EQ(CellPixel(*t, pic, 1, 1, 5, -1), c.BottomRight) << int(c.Border);
        EXPECT_EQ(CellPixel(*t, pic, 1, 1, 2, 2), kNormal);
        EXPECT_EQ(CellPixel(*t, pic, 0, 1, 0, 0), kFixed) << "caption cells have no border";
    }
    // Range colours: only the value cell, or both cells.
    auto t = Reload(*Table(true));
    // A reference to the live row inside the loaded table. The limits set through it take effect
    // with the next value notice, without applying the look again.
    TGreedItem& level = *t->Rows().Row(0);
    level.RangeCheckEnabled = true;
    level.LoRange = 10;
    level.HiRange = 90;
    // 95 is above the upper limit of 90. Only the value cell changes colour, as the row has not
    // yet been told to colour its caption too.
    t->TagValueChanged(Entry(kLevelId, 95));
    Bitmap::TBitmap pic = t->Control()->Picture();
    EXPECT_EQ(CellPixel(*t, pic, 1, 1, 2, 2), level.HiRangeBkGndColor);
    EXPECT_EQ(CellPixel(*t, pic, 0, 1, 2, 2), kFixed);
    EXPECT_EQ(CellPixel(*t, pic, 1, 2, 2, 2), kNormal) << "the other row";
    level.OnlyForDataColumn = false;
    // 5 is below the lower limit of 10, and with OnlyForDataColumn off the caption cell takes the
    // same colour as the value cell.
    t->TagValueChanged(Entry(kLevelId, 5));
    pic = t->Control()->Picture();
    EXPECT_EQ(CellPixel(*t, pic, 1, 1, 2, 2), level.LoRangeBkGndColor);
    EXPECT_EQ(CellPixel(*t, pic, 0, 1, 2, 2), level.LoRangeBkGndColor);
}

TEST_F(GridElementTest, LostLinkPaintsTheDynamicColoursAndTheInvalidText)
{
    auto source = Table(true);
    source->Tags().AddByName("Pressure");
    // The reference stays with the source, which outlives the checks. Comparing the copy's pixels
    // with these colours also shows that they survived the stream.
    PKVGreed::TKVGreedProperties& p = source->Properties();
    p.UseDynamicColColor = true;
    p.UseDynamicCaptionColor = true;
    p.InvalidDataStr = "Ж";
    p.TagValueAlignment = 0;
    p.Margine = 3;
    auto t = Reload(*source);
    // The link tag is not inverted here, so the value 1 means the link is lost.
    t->TagValueChanged(Entry(kPressureId, 1));
    ASSERT_FALSE(t->LinkOk());
    const Bitmap::TBitmap pic = t->Control()->Picture();
    EXPECT_EQ(CellPixel(*t, pic, 1, 1, 1, 1), p.DynamicColColor);
    EXPECT_EQ(CellPixel(*t, pic, 0, 0, 1, 1), p.DynamicCaptionColor);
    EXPECT_EQ(CellPixel(*t, pic, 0, 1, 1, 1), kFixed) << "the caption column keeps its colour";
    // The invalid text in the row's value colour (black), left at the margin.
    const Canvas::TRect r = t->Control()->CellRect(1, 1);
    int inked = 0;
    // Only pure black pixels are counted, so blended pixels at the edges of the glyph do not add
    // to the sum. The low threshold asks just for some visible text, whatever the font.
    for (int x = r.Left; x < r.Left + 20; ++x)
        for (int y = r.Top; y < r.Bottom; ++y)
            inked += pic.PixelColor(x, y) == 0x000000;
    EXPECT_GT(inked, 5);
    // Offset 1 lies inside the margin of 3, so text that ignored the margin would reach this
    // column.
    for (int y = r.Top; y < r.Bottom; ++y)
        EXPECT_NE(pic.PixelColor(r.Left + 1, y), 0x000000) << "nothing left of the margin";
}

TEST_F(GridElementTest, EllipsisButtonOfAnActionRowRunsItsActionOnce)
{
    // Declared before the table, so it is destroyed after it. A Qt widget deletes its children,
    // and the table's grid is a child of this panel.
    QWidget panel;
    panel.resize(400, 200);
    auto source = Table(true);
    TGreedItem& level = *source->Rows().Row(0);
    level.ActionEnabled = true;
    // The action is built in a list of its own and then copied into the row, so the row does not
    // depend on this list.
    ActnData::TActionsList scratch;
    SetShowSchemeAction(scratch, Element::evButtonPress, "Pump.gdb");
    ActnData::CopyAction(scratch.FindEvent(Element::evButtonPress)->Action, level.Action);
    auto t = Reload(*source, false, &panel);
    EXPECT_EQ(t->Actions().Count, 0) << "the table has no actions of its own";
    panel.show();
    // A child widget counts as visible only when its parents are shown, and the focus and editor
    // checks below need a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    OGrids::TGreedControl* grid = t->Control();
    EXPECT_TRUE(grid->isVisible());
    // The row without an action shows no editor, even with the focus.
    grid->setFocus();
    // Column 1 is the value column; grid row 2 is Temp, which has no action, and grid row 1 below
    // is Level.
    grid->SelectCell(1, 2);
    EXPECT_TRUE(!grid->InplaceEditor() || !grid->InplaceEditor()->isVisible());
    grid->setFocus();
    grid->SelectCell(1, 1);
    KvValEdit::TKVInplaceEdit* editor = grid->InplaceEditor();
    ASSERT_TRUE(editor && editor->isVisible());
    EXPECT_EQ(editor->EditStyle(), KvValEdit::esEllipsis);
    // A real mouse click in the middle of the button, so the whole way from the editor through the
    // table to the action is covered, not just the handler.
    QTest::mouseClick(editor, Qt::LeftButton, {}, editor->ButtonRect().center());
    EXPECT_EQ(Recorder.Commands(), std::vector<std::string>{"Pump.gdb"});
    // The row's action is placed in the table's own list only for the run, so the list is empty
    // again afterwards.
    EXPECT_EQ(t->Actions().Count, 0) << "running the action empties the table";
    // The click also drops the editor's row, which is why each further attempt sets the focus and
    // selects the cell again.
    EXPECT_EQ(grid->EditorRow(), -1);
    // While the lock condition holds the action does not run; the table keeps the entry
    // until the next row action replaces it.
    t->Lock()->SetConditions("(Level > 50)");
    ASSERT_TRUE(Project::SetValue("Level", 60, nullptr));
    grid->setFocus();
    grid->SelectCell(1, 1);
    ASSERT_TRUE(grid->InplaceEditor()->isVisible());
    QTest::mouseClick(grid->InplaceEditor(), Qt::LeftButton, {}, grid->InplaceEditor()->ButtonRect().center());
    EXPECT_EQ(Recorder.Commands().size(), 1u);
    EXPECT_EQ(t->Actions().Count, 1);
    ASSERT_TRUE(Project::SetValue("Level", 10, nullptr));
    // Neither the release of the lock nor this direct call runs the entry left in the table,
    // because the handler needs an editor row and there is none.
    t->GridEditButtonClick();
    EXPECT_EQ(Recorder.Commands().size(), 1u) << "the editor's row was forgotten with the last click";
    grid->setFocus();
    grid->SelectCell(1, 1);
    QTest::mouseClick(grid->InplaceEditor(), Qt::LeftButton, {}, grid->InplaceEditor()->ButtonRect().center());
    // 2 and not 3: the new click replaces the entry left from the locked attempt instead of
    // running both.
    EXPECT_EQ(Recorder.Commands().size(), 2u);
    EXPECT_EQ(t->Actions().Count, 0);
    // A disabled action is ignored without a message.
    t->Rows().Row(0)->Action.Enabled = 0;
    grid->setFocus();
    grid->SelectCell(1, 1);
    QTest::mouseClick(grid->InplaceEditor(), Qt::LeftButton, {}, grid->InplaceEditor()->ButtonRect().center());
    EXPECT_EQ(Recorder.Commands().size(), 2u);
}

TEST_F(GridElementTest, DesignModeDrawsThePictureWithGripsAndNoGridWindow)
{
    auto t = Table(true);
    EXPECT_FALSE(t->Control()->isVisible());
    Bitmap::TBitmap work(400, 200);
    // A background colour the table does not use, so any pixel it leaves alone can be recognised.
    work.Canvas().Brush.Color = 0x123456;
    work.Canvas().FillRect(Canvas::Rect(0, 0, 400, 200));
    t->SetSelected(true);
    t->Draw(work.Canvas(), false);
    // The element covers 10 to 310 across and 20 to 140 down. This point is 2 pixels inside the
    // top left corner, the next one 5 pixels inside the bottom right, and the third 1 pixel
    // outside the top left.
    EXPECT_EQ(work.PixelColor(12, 22), Canvas::clRed) << "the first grip, selected";
    EXPECT_EQ(work.PixelColor(305, 135), Canvas::clLime) << "the second grip";
    EXPECT_EQ(work.PixelColor(9, 19), 0x123456) << "nothing outside the element";
    // Drawing leaves the picture stored in the element at its full width, 310 - 10 = 300. Once
    // released, asking for it does not build it again.
    EXPECT_EQ(t->Snapshot().Width(), 300);
    t->ReleaseSnapshot();
    EXPECT_TRUE(t->Snapshot().Empty());
}

TEST_F(GridElementTest, ATableBeyondTheBitmapLimitsDrawsNothingInEitherMode)
{
    // 5800 x 5800 pixels is above a bitmap's pixel limit: the table's window used to throw
    // out of its paint event and end the process.
    QWidget panel;
    panel.resize(400, 300);
    // Built directly in run mode, without a reload: this test needs a live grid window but no
    // bound tags.
    auto running = Table(false, &panel);
    running->SetBounds(Canvas::Rect(0, 0, 5800, 5800));
    running->Recalculate();
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // repaint() paints at once, inside the checked statement, whereas update() would only queue
    // the paint for the event loop.
    EXPECT_NO_THROW(running->Control()->repaint());
    EXPECT_NO_THROW(panel.grab());

    auto design = Table(true);
    design->SetBounds(Canvas::Rect(0, 0, 5800, 5800));
    design->Recalculate();
    Bitmap::TBitmap work(100, 100);
    work.Canvas().Brush.Color = 0x123456;
    work.Canvas().FillRect(Canvas::Rect(0, 0, 100, 100));
    EXPECT_NO_THROW(design->Draw(work.Canvas(), false));
    // No picture is kept after the failed attempt, so the design view simply leaves the background
    // as it was.
    EXPECT_TRUE(design->Snapshot().Empty());
    EXPECT_EQ(work.PixelColor(50, 50), 0x123456) << "nothing drawn";
}

TEST_F(GridElementTest, PanelCreatesTheTableBindsItAndFeedsItValues)
{
    // The class registry is global to the process. Clearing the code first makes the registration
    // succeed whatever ran before.
    ElementClasses::Global().Unregister(OGrids::kTypeCode);
    ASSERT_TRUE(TableElements::Register(ElementClasses::Global()));
    {
        TSchemeWriter writer;
        auto t = Table(true);
        t->Tags().AddByName("Pressure");
        writer.AddElement(OGrids::kTypeCode, *t);
        // The panel is given only the bare file name and looks for it under FORMS in the project
        // root, so the folder must exist before the scheme is saved.
        std::filesystem::create_directories(Project.Root + "/FORMS");
        writer.SaveToFile(Project.Root + "/FORMS/Table.gdb");

        GDBPanel::TGDBPanel panel(nullptr);
        panel.SetShemeName("Table.gdb");
        ASSERT_TRUE(panel.LoadScheme());
        ASSERT_EQ(panel.Elements().Count, 1);
        // The element was created by the panel through the registry, so the cast checks that the
        // type code led to the right class.
        auto* table = dynamic_cast<TGridElement*>(panel.Elements().ElementAt(0));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->Control()->parentWidget(), &panel) << "a windowed child of the panel";
        EXPECT_TRUE(table->Suspended());
        std::string error;
        // Set while the panel is still inactive, so the poll on activation already finds a good
        // link and shows values instead of the invalid-data text.
        ASSERT_TRUE(Project::SetValue("Pressure", 0, &error)) << error;  // the link is good
        panel.SetActive(true);
        EXPECT_FALSE(table->Suspended());
        // No notice for Level is sent in this test; the text comes from reading the tag's current
        // value on activation.
        EXPECT_EQ(ValueText(*table, 0), "5") << "the forced poll when shown";
        ASSERT_TRUE(Project::SetValue("Temp", -12.5f, &error)) << error;
        // Rounding halves to the nearest even number would give -12 here.
        EXPECT_EQ(ValueText(*table, 1), "-13") << "no decimals, the half away from zero";
        ASSERT_TRUE(Project::SetValue("Pressure", 1, &error)) << error;
        EXPECT_EQ(ValueText(*table, 0), "####");
        panel.SetActive(false);
        EXPECT_TRUE(table->Suspended());
    }
    // Done after the block above has ended, so the panel and its table are destroyed while their
    // class is still registered.
    ElementClasses::Global().Unregister(OGrids::kTypeCode);
}

// A look that cannot be written fails the element's save, so the scheme file is never
// written without it: the file that was there stays, byte for byte, and still loads with
// the hint that was saved.
TEST_F(GridElementTest, ALookThatCannotBeWrittenFailsTheSaveAndLeavesTheFileAsItWas)
{
    ElementClasses::Global().Unregister(OGrids::kTypeCode);
    ASSERT_TRUE(TableElements::Register(ElementClasses::Global()));
    {
        const std::string file = Project.Root + "/FORMS/Table.gdb";
        std::filesystem::create_directories(Project.Root + "/FORMS");
        auto t = Table(true);
        t->Properties().Hint = "Уровни в баке";
        {
            TSchemeWriter writer;
            writer.AddElement(OGrids::kTypeCode, *t);
            writer.SaveToFile(file);
        }
        // The file's bytes after the good save, kept to compare with the file after the failed
        // one.
        const std::string saved = Project.Read("FORMS/Table.gdb");

        // The line break is what makes the look unwritable; the single-line hint above was saved
        // without trouble.
        t->Properties().Hint = "первая строка\r\nвторая";
        Stream::TMemoryStream record;
        EXPECT_FALSE(t->SaveToStream(&record)) << "no look block was written";
        TSchemeWriter writer;
        // The element reports the failure as false, and the writer turns it into an exception. It
        // is raised while the element is being added, before any call that would save to the file.
        EXPECT_THROW(writer.AddElement(OGrids::kTypeCode, *t), Stream::EWriteError);
        EXPECT_EQ(Project.Read("FORMS/Table.gdb"), saved);

        GDBPanel::TGDBPanel panel(nullptr);
        panel.SetShemeName("Table.gdb");
        ASSERT_TRUE(panel.LoadScheme());
        ASSERT_EQ(panel.Elements().Count, 1);
        auto* table = dynamic_cast<TGridElement*>(panel.Elements().ElementAt(0));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->Properties().Hint, "Уровни в баке");
        EXPECT_EQ(table->Rows().Count(), 2);
    }
    ElementClasses::Global().Unregister(OGrids::kTypeCode);
}

}  // namespace
