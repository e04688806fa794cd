// The on/off state table: lookups, the stream and file form against hand-built bytes,
// damaged streams, and the dialog driven through its controls.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include <filesystem>
#include <fstream>

#include "core/MsgBoxes.h"
#include "platform/format/Locale.h"
#include "scheme/controls/OnOffStateDialog.h"
#include "scheme/testkit/ShownOver.h"
#include "testing/ByteBuilder.h"
#include "testing/ScriptedUi.h"
#include "testing/TempDir.h"

using OnOffStateDialog::TOnOffEntry;
using OnOffStateDialog::TOnOffStateList;

namespace {

// Builds an enabled entry unless told otherwise; the last two bytes are the entry's zero filler.
TOnOffEntry E(float low, float high, uint8_t state, uint8_t enabled = 1)
{
    return TOnOffEntry{low, high, state, enabled, {0, 0}};
}

// 0..10 off, 5..20 on, 30..40 on but disabled.
void Fill(TOnOffStateList& t)
{
    // Appends without clearing, so a second call on the same table adds three more rows. The first
    // two ranges share 5..10, where row order decides, and the gap between 20 and 30 is where the
    // default is tried.
    t.AddEntry(E(0, 10, 0));
    t.AddEntry(E(5, 20, 1));
    t.AddEntry(E(30, 40, 1, 0));
}

}  // namespace

TEST(OnOffTable, LookupsInTableOrderWithTheDefault)
{
    TOnOffStateList t;
    Fill(t);
    struct TCase {
        float Value;
        bool Found;
        float Low;  // of the entry found
    };
    // Both bounds belong to a range and the first matching row wins: 7 and 10 lie in the first two
    // rows and give the one starting at 0, while 10.5 passes on to the row starting at 5. 35 finds
    // the disabled row, so Lookup does not skip disabled entries. 25 and -1 match nothing.
    const TCase noDefault[] = {{7, true, 0},   {10, true, 0},  {10.5f, true, 5}, {20, true, 5},
                               {35, true, 30}, {25, false, 0}, {-1, false, 0}};
    for (const TCase& c : noDefault) {
        SCOPED_TRACE(c.Value);
        // Filled with 99 beforehand, so the expected Low of 0 on a miss proves that Lookup clears
        // the entry even when it returns false.
        TOnOffEntry out = E(99, 99, 9);
        EXPECT_EQ(t.Lookup(c.Value, out), c.Found);
        EXPECT_EQ(out.Low, c.Low);
    }
    // With row 1 as default, 25 still matches no range but now yields that row, whose low bound is
    // 5.
    t.SetDefaultIndex(1);
    TOnOffEntry out;
    ASSERT_TRUE(t.Lookup(25, out));
    EXPECT_EQ(out.Low, 5);
    // Valid rows are 0 to 2, so setting 3 leaves the table with no default, reported as -1.
    t.SetDefaultIndex(3);
    EXPECT_EQ(t.DefaultIndex(), -1);

    float value = -1;
    // Goes the other way, from a state to a value to write: the low bound of the matching row, 5
    // for on and 0 for off.
    ASSERT_TRUE(t.FindValueOfState(1, value));
    EXPECT_EQ(value, 5);
    ASSERT_TRUE(t.FindValueOfState(0, value));
    EXPECT_EQ(value, 0);
    // Unlike Lookup, this search passes over disabled entries, so a table holding just a disabled
    // on row has no value for on.
    TOnOffStateList disabledOnly;
    disabledOnly.AddEntry(E(30, 40, 1, 0));
    EXPECT_FALSE(disabledOnly.FindValueOfState(1, value));
}

TEST(OnOffTable, StreamFormAndDamage)
{
    TOnOffStateList t;
    Fill(t);
    t.SetDefaultIndex(2);
    // The default index comes first, then the count, then 12 bytes per entry: two floats, state,
    // enabled and two zeros. Three entries make 8 + 3 * 12 = 44 bytes.
    FrameTest::TBytes expected;
    expected.I32(2).I32(3);
    expected.F32(0).F32(10).U8(0).U8(1).Zeros(2);
    expected.F32(5).F32(20).U8(1).U8(1).Zeros(2);
    expected.F32(30).F32(40).U8(1).U8(0).Zeros(2);
    Stream::TMemoryStream stream;
    ASSERT_TRUE(t.SaveToStream(&stream));
    EXPECT_EQ(stream.Bytes(), expected.Get());

    // Loads the hand-built bytes and not the saved stream, so a matching mistake in saving and
    // loading cannot cancel out.
    Stream::TMemoryStream input(expected.Get());
    TOnOffStateList loaded;
    ASSERT_TRUE(loaded.LoadFromStream(&input));
    EXPECT_EQ(loaded.Count, 3);
    EXPECT_EQ(loaded.DefaultIndex(), 2);

    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        bool Ok;
        int32_t Count;
        int32_t Default;
    };
    // outside names default 5 in a table of one row; cut promises three entries but ends after the
    // low bound of the second; huge and negative carry counts that no stream of this size can
    // meet.
    FrameTest::TBytes outside, cut, huge, negative;
    outside.I32(5).I32(1).F32(0).F32(1).U8(1).U8(1).Zeros(2);
    cut.I32(0).I32(3).F32(0).F32(1).U8(1).U8(1).Zeros(2).F32(2);
    huge.I32(0).I32(0x7FFFFFFF).F32(0).F32(1).U8(1).U8(1).Zeros(2);
    negative.I32(0).I32(-1);
    // A bad default alone does not fail the load; it just becomes none. The cut stream keeps the
    // one entry read whole but not its default of 0. The huge count keeps nothing, although one
    // complete entry follows it, so the count is refused before entries are read.
    const TCase cases[] = {
        {"default outside the table", outside.Get(), true, 1, -1},
        {"cut in the second entry", cut.Get(), false, 1, -1},
        {"huge count", huge.Get(), false, 0, -1},
        {"negative count", negative.Get(), false, 0, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Stream::TMemoryStream in(c.Bytes);
        TOnOffStateList l;
        EXPECT_EQ(l.LoadFromStream(&in), c.Ok);
        EXPECT_EQ(l.Count, c.Count);
        EXPECT_EQ(l.DefaultIndex(), c.Default);
    }
}

// Deleting a row above the default does not renumber the default index: the default
// falls on the row that moved into its place, and past the end it names no row.
TEST(OnOffTable, DeletingARowLeavesTheDefaultIndexWhereItWas)
{
    TOnOffStateList t;
    Fill(t);
    t.SetDefaultIndex(1);
    // Leaves 5..20 and 30..40. Index 1 now means 30..40, which is what the lookup of 25 falls back
    // to.
    t.DeleteEntry(0);
    EXPECT_EQ(t.DefaultIndex(), 1);
    TOnOffEntry out;
    ASSERT_TRUE(t.Lookup(25, out));
    EXPECT_EQ(out.Low, 30) << "the row that moved into the default's place";
    t.DeleteEntry(0);
    EXPECT_EQ(t.DefaultIndex(), 1) << "now past the end";
    // The index is still 1 with one row left, so Lookup must check it against the count and not
    // just for being negative.
    EXPECT_FALSE(t.Lookup(25, out));
    Stream::TMemoryStream saved;
    ASSERT_TRUE(t.SaveToStream(&saved));
    // Rewinds, because saving leaves the position at the end.
    saved.SetPosition(0);
    TOnOffStateList reloaded;
    ASSERT_TRUE(reloaded.LoadFromStream(&saved));
    EXPECT_EQ(reloaded.DefaultIndex(), -1) << "a default outside the table is none once read";

    // Needed because Fill appends to whatever rows are left.
    t.ClearAll();
    Fill(t);
    t.SetDefaultIndex(1);
    t.DeleteEntry(1);
    EXPECT_EQ(t.DefaultIndex(), -1) << "the default row takes the default with it";
    t.SetDefaultIndex(0);
    t.DeleteEntry(1);
    EXPECT_EQ(t.DefaultIndex(), 0) << "a row below the default leaves it alone";

    // Starts with a row of its own, so equal counts afterwards show that Assign replaces the old
    // rows and does not add to them.
    TOnOffStateList copy;
    copy.AddEntry(E(1, 2, 1));
    // One row is left from the deletions above, so t now holds four and row 0 is the old 0..10
    // entry.
    Fill(t);
    t.SetDefaultIndex(0);
    copy.Assign(t);
    EXPECT_EQ(copy.Count, t.Count);
    EXPECT_EQ(copy.DefaultIndex(), 0);
}

TEST(OnOffDialog, GridAndFieldsFollowTheTable)
{
    TOnOffStateList t;
    // An empty table still gives the grid one row, so the disabled grid and buttons, not the row
    // count, are what show that there is nothing to edit. This dialog keeps its own copy and does
    // not see the rows added to t below.
    OnOffStateDialog::TOn_Off_StateDialog empty(nullptr, t);
    EXPECT_EQ(empty.windowTitle(), QString::fromUtf8("Таблица соответствия значения тега и состояния элемента..."));
    EXPECT_EQ(empty.Grid()->rowCount(), 1);
    EXPECT_FALSE(empty.Grid()->isEnabled());
    EXPECT_FALSE(empty.ChangeButton()->isEnabled());
    EXPECT_FALSE(empty.DeleteButton()->isEnabled());
    EXPECT_FALSE(empty.ExportButton()->isEnabled());

    Fill(t);
    t.SetDefaultIndex(2);
    // Set before the dialog is built, since the cell texts are already there once the constructor
    // returns.
    Locale::SetDecimalSeparator('.');  // the bounds follow the settings' separator
    OnOffStateDialog::TOn_Off_StateDialog dialog(nullptr, t);
    ASSERT_EQ(dialog.Grid()->rowCount(), 3);
    // Bounds are padded on the left to ten characters with two decimals, so 5 gets six spaces and
    // 20 gets five.
    EXPECT_EQ(dialog.Grid()->item(1, 0)->text(), "      5.00");
    EXPECT_EQ(dialog.Grid()->item(1, 1)->text(), "     20.00");
    EXPECT_EQ(dialog.Grid()->item(1, 2)->text(), "ON/ENABLED");
    EXPECT_EQ(dialog.Grid()->item(2, 2)->text(), "ON/DISABLED");
    EXPECT_EQ(dialog.Grid()->item(0, 2)->text(), "OFF/ENABLED");
    // Red marks the default row, here row 2.
    EXPECT_EQ(dialog.Grid()->item(2, 0)->background().color(), QColor(Qt::red));

    // Selecting a row loads its bounds and flags into the fields, so edits have to come after the
    // selection or they are overwritten.
    dialog.SelectRow(2);
    EXPECT_EQ(dialog.LowEdit()->value(), 30);
    EXPECT_EQ(dialog.HighEdit()->value(), 40);
    EXPECT_TRUE(dialog.OnBox()->isChecked());
    EXPECT_FALSE(dialog.EnabledBox()->isChecked());
    EXPECT_TRUE(dialog.DefaultBox()->isChecked());
    EXPECT_TRUE(dialog.ChangeButton()->isEnabled());

    // "Добавить..." appends from the fields and may make the new row the default.
    dialog.LowEdit()->setValue(50);
    dialog.HighEdit()->setValue(60);
    dialog.OnBox()->setChecked(false);
    dialog.EnabledBox()->setChecked(true);
    dialog.DefaultBox()->setChecked(true);
    dialog.AddButton()->click();
    ASSERT_EQ(dialog.Table().Count, 4);
    // The new row is appended after rows 0 to 2, so it becomes row 3, the default and the selected
    // row.
    EXPECT_EQ(dialog.Table().DefaultIndex(), 3);
    EXPECT_EQ(dialog.SelectedRow(), 3);
    EXPECT_EQ(dialog.Grid()->item(3, 2)->text(), "OFF/ENABLED");

    // "Изменить..." without the default box keeps the default where it is.
    dialog.SelectRow(0);
    dialog.HighEdit()->setValue(4);
    dialog.DefaultBox()->setChecked(false);
    // Changes row 0 from 0..10 to 0..4. An unticked default box on a row that is not the default
    // leaves index 3 alone.
    dialog.ChangeButton()->click();
    EXPECT_EQ(dialog.Table().Entry(0)->High, 4);
    EXPECT_EQ(dialog.Table().DefaultIndex(), 3);

    // "Удалить" above the default: the index is not renumbered, so the default falls on
    // the row that moved into its place (painted red); past the end it names no row.
    dialog.SelectRow(1);
    dialog.DeleteButton()->click();
    ASSERT_EQ(dialog.Table().Count, 3);
    EXPECT_EQ(dialog.Table().DefaultIndex(), 3);
    EXPECT_EQ(dialog.SelectedRow(), 1);
    // Three rows remain, 0..4, 30..40 and 50..60, and index 3 is past them, so no row may be red.
    for (int row = 0; row < 3; ++row)
        EXPECT_NE(dialog.Grid()->item(row, 0)->background().color(), QColor(Qt::red)) << row;
    dialog.SelectRow(1);
    dialog.DefaultBox()->setChecked(true);
    dialog.ChangeButton()->click();
    ASSERT_EQ(dialog.Table().DefaultIndex(), 1);
    dialog.SelectRow(0);
    // Removes 0..4 and leaves 30..40 and 50..60, so the unchanged index 1 moves from the first of
    // these to the second.
    dialog.DeleteButton()->click();
    EXPECT_EQ(dialog.Table().DefaultIndex(), 1);
    EXPECT_EQ(dialog.Table().Entry(1)->Low, 50) << "the row below moved into the default's place";
    EXPECT_EQ(dialog.Grid()->item(1, 0)->background().color(), QColor(Qt::red));
    EXPECT_EQ(t.Count, 3) << "the dialog works on a copy";
}

TEST(OnOffDialog, ExportImportAndTheirErrors)
{
    TempDir::TTempDir dir;
    TOnOffStateList t;
    Fill(t);
    t.SetDefaultIndex(0);
    std::string answer = dir.Root + "table.tdf";
    std::vector<std::string> captions;
    ScriptedUi::TScript ui;
    // The file picks, saves when save: noted, then answered with the answer.
    const auto fileDialog = [&](bool save) {
        // The answer is captured by reference, so the path in force when the pick is made counts;
        // the test changes it between clicks.
        ui.OnPick(save ? HostUi::TPick::SaveFile : HostUi::TPick::OpenFile, [&](QWidget*, std::string& value) {
            captions.push_back(ui.LastPickHint().Title);
            EXPECT_EQ(ui.LastPickHint().Filter, "Файлы списка состояний (*.tdf)");
            value = answer;
            return true;
        });
    };
    // The checks below count boxes from the start of the log, so entries from earlier tests must
    // go.
    MsgBoxes::ClearLog();
    OnOffStateDialog::TOn_Off_StateDialog dialog(nullptr, t);
    fileDialog(true);
    dialog.ExportButton()->click();
    Stream::TMemoryStream expected;
    ASSERT_TRUE(t.SaveToStream(&expected));
    // Binary mode, because the file must equal the stream byte for byte, with no header or
    // line-end changes.
    std::ifstream in(answer, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(file, expected.Bytes());

    // A folder of that name: the file cannot be written.
    answer = dir.Root + "folder.tdf";
    // A directory under the chosen name makes opening it for writing fail without relying on disk
    // space or permissions.
    std::filesystem::create_directory(answer);
    fileDialog(true);
    dialog.ExportButton()->click();
    ASSERT_EQ(MsgBoxes::Log().size(), 1u);
    EXPECT_EQ(MsgBoxes::Log()[0].Caption, "Ошибка");
    EXPECT_EQ(MsgBoxes::Log()[0].Text,
              "Ошибка экспорта данных. Возможно, на дске мало места или диск защищен от записи.");
    EXPECT_EQ(ui.LastBoxOwner(), &dialog) << "the box belongs to the dialog";
    EXPECT_EQ(ui.LastPickOwner(), &dialog) << "so does the file pick";

    FrameTest::TBytes other;
    // Says two entries with no default, gives the first whole as 1..2 and breaks off four bytes
    // into the second.
    other.I32(-1).I32(2).F32(1).F32(2).U8(1).U8(1).Zeros(2).F32(7);  // one entry, then a cut one
    answer = dir.Root + "other.tdf";
    std::ofstream(answer, std::ios::binary).write(reinterpret_cast<const char*>(other.Get().data()), other.Size());
    fileDialog(false);
    dialog.ImportButton()->click();
    // The three rows shown before are replaced by the single one read, even though the import also
    // reports an error.
    EXPECT_EQ(dialog.Table().Count, 1) << "entries before the damage stay";
    EXPECT_EQ(dialog.Grid()->rowCount(), 1);
    ASSERT_EQ(MsgBoxes::Log().size(), 2u);
    // rfind with position 0 can match at the start alone, so this tests how the text begins.
    EXPECT_EQ(MsgBoxes::Log()[1].Text.rfind("Ошибка импорта данных.", 0), 0u);
    // One title per pick in order: the good export, the failed export, the import.
    EXPECT_EQ(captions, (std::vector<std::string>{"Экпорт данных...", "Экпорт данных...", "Импорт данных..."}));

    // "Помощь" shows its box over the dialog.
    dialog.setGeometry(140, 100, 480, 360);
    dialog.show();
    // Queued before the click, because the box has to be checked and closed while the click is
    // still running.
    ui.Drive([&](QWidget* box) {
        ShownOver::ExpectShownOver(box, &dialog);
        ShownOver::CloseBox(box);
    });
    dialog.HelpButton()->click();
    EXPECT_EQ(ui.Pending(), 0u) << "the help box was shown";
    EXPECT_EQ(MsgBoxes::Log().back().Caption, "Информация");
    EXPECT_EQ(MsgBoxes::Log().back().Text, "Здесь будет происходить вызов справочной системы.");
    dialog.hide();
    // With windows off the editor must return false at once instead of waiting for an answer, and
    // the caller's table keeps its three rows.
    ui.SetWindows(false);
    EXPECT_FALSE(OnOffStateDialog::ExecuteOnOffTableEditor(nullptr, t)) << "headless: not shown";
    EXPECT_EQ(t.Count, 3);
}
