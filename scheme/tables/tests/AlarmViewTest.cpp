// The alarm view offscreen: filters, sorting, columns, colours, the help page of the
// selected alarm, the sound queue on the tick, and the element around it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTest>

#include "core/CNApi.h"
#include "core/LLApi.h"
#include "platform/time/LocalClock.h"
#include "scheme/tables/AlarmView.h"
#include "scheme/tables/FileData.h"
#include "scheme/tables/OAlarmsManager.h"
#include "testing/ScriptedUi.h"
#include "testing/TempProject.h"

namespace {

using AlarmDefs::TAlarmDefinition;

// Records what the view asks of its player; "plays" until told to stop.
struct TRecording {
    // Paths in the order the view asked for them, one entry for each Open call, so a test can
    // check both which sounds were tried and in what order.
    std::vector<std::string> Opened;
    int Played = 0;
    // Play sets this and nothing here clears it; a test sets it to false to let the sound "end".
    bool Playing = false;
};

// The factory may build more than one player, so the record lives outside them in a shared
// pointer: the test can read it whoever owns the player and however long that player lives.
class TRecordingPlayer : public AlarmSound::TSoundPlayer {
public:
    explicit TRecordingPlayer(std::shared_ptr<TRecording> r) : FRec(std::move(r)) {}
    bool Open(const std::string& path) override
    {
        FRec->Opened.push_back(path);
        // Succeeds without looking at the file, so the four bytes that AddSound writes are enough
        // to stand for a sound.
        return true;
    }
    void Play() override
    {
        ++FRec->Played;
        FRec->Playing = true;
    }
    bool IsPlaying() const override { return FRec->Playing; }

private:
    std::shared_ptr<TRecording> FRec;
};

// Message, sound and help names are built from the tag: "T1" gives "msg T1", "sT1" and "hT1".
// AddSound and the help catalogue entries must use the same keys to be found. The other fields,
// the condition among them, stay as NewDefinition leaves them; with these the tests raise an alarm
// with 1 and end it with 0.
TAlarmDefinition Def(const std::string& tag, int32_t id, uint8_t priority, uint8_t kind)
{
    TAlarmDefinition d = AlarmDefs::NewDefinition(tag);
    d.TagId = id;
    d.Priority = priority;
    d.Kind = kind;
    AlarmDefs::SetText(d.Message, "msg " + tag);
    AlarmDefs::SetText(d.SoundName, "s" + tag);
    AlarmDefs::SetText(d.HelpName, "h" + tag);
    return d;
}

class AlarmViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Project.Load("id;name;value;min;max\n");
        Project.MakeDir("Data/Alarms/Sound");
        Project.MakeDir("Data/Alarms/Help");
        // The catalogues are reached through functions and outlive a single test, so entries left
        // by an earlier one would be found here; they are emptied before and after each test.
        FileData::SoundCatalogue().FreeAll();
        FileData::HelpCatalogue().FreeAll();
        // Set before the view is built, so the view cannot get the real player at any point. The
        // lambda holds its own copy of Rec.
        AlarmSound::SetPlayerFactory([rec = Rec] { return std::make_unique<TRecordingPlayer>(rec); });
        View = std::make_unique<AlarmView::TAlarmViewDialog>(nullptr);
        View->resize(700, 400);
        View->show();
    }
    void TearDown() override
    {
        // The view goes first, while the factory and the catalogues it works with are still as
        // they were during the test.
        View.reset();
        AlarmSound::SetPlayerFactory(nullptr);
        FileData::SoundCatalogue().FreeAll();
        FileData::HelpCatalogue().FreeAll();
    }

    // Adds one group holding the given definitions. Tests call it repeatedly to get several
    // groups, and the index is rebuilt after each addition so that values pushed later find the
    // new tags too.
    void Watch(std::initializer_list<TAlarmDefinition> defs, const std::string& group = "G")
    {
        auto g = std::make_unique<AlarmDefs::TAlarmGroup>();
        AlarmDefs::SetText(g->Record.Name, group);
        for (const TAlarmDefinition& d : defs)
            g->Tags->AddDefinition(d);
        View->Settings().Groups->AddGroup(g);
        std::string message;
        View->Settings().Groups->RebuildIndex(message);
    }
    // Feeds the value straight into the alarm state and touches no widget; the tests call OnTimer
    // before they read the rows.
    void Push(int32_t id, float v) { View->State().Evaluate(CoreRecords::TTagValueEntry{id, v, 0, 0, 0}); }
    // Makes both halves of a sound: the file in the project's sound folder and the catalogue entry
    // that leads from the key to it. The key "sT1" leads to Data/Alarms/Sound/sT1.wav.
    void AddSound(const std::string& key)
    {
        Project.Write("Data/Alarms/Sound/" + key + ".wav", "RIFF");
        FileData::SoundCatalogue().AddEntry(FileData::MakeEntry(key, key + ".wav", "", true));
    }
    // Texts come in display order from top to bottom, so comparing the result checks filtering and
    // sorting at once.
    std::vector<std::string> Column(int column) const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < View->AlarmsListView->topLevelItemCount(); ++i)
            texts.push_back(View->AlarmsListView->topLevelItem(i)->text(column).toStdString());
        return texts;
    }

    TempProject::TTempProject Project;
    std::shared_ptr<TRecording> Rec = std::make_shared<TRecording>();
    std::unique_ptr<AlarmView::TAlarmViewDialog> View;
};

// The raising value in general format with 8 significant digits and the project's
// separator, whatever the tag's own display format.
TEST_F(AlarmViewTest, ValuesShowInGeneralFormatWithTheProjectsSeparator)
{
    // Replaces the empty tag table from SetUp. The formats are chosen to disagree with the
    // expected texts: "0" would cut 1405.35 to a whole number and "0.00" would show the valve's 1
    // with two decimals.
    Project.Load(
        "id;name;type;format\n"
        "1;Level;analog;0.0\n"
        "2;Speed;analog;0\n"
        "3;Flow;analog;\n"
        "4;Valve;discrete;0.00\n"
        "5;Temp;analog;0.0\n",
        "[Project]\nName=Kit\nDecimalSeparator=,\n");
    // 22.3 shows as typed, not with the float's binary tail ("22,299999").
    const struct {
        const char* Tag;
        int32_t Id;
        float Value;
        const char* Shown;
    } rows[] = {
        {"Level", 1, 22.5f, "22,5"}, {"Speed", 2, 1405.35f, "1405,35"}, {"Flow", 3, 0.125f, "0,125"},
        {"Valve", 4, 1, "1"},        {"Temp", 5, 22.3f, "22,3"},
    };
    for (const auto& row : rows) {
        // Here the project has real tags, so the number in the table must be turned into the
        // internal id, and the same id goes into both the definition and the pushed value.
        TAlarmDefinition d = Def(row.Tag, CNExternalIdToInternalID(row.Id), 1, AlarmDefs::akAlarm);
        // A range of a million either way makes every value in the table raise its alarm, so the
        // five rows differ only in what they show.
        d.Condition = AlarmDefs::acInRange;
        d.LowLimit = -1e6f;
        d.HighLimit = 1e6f;
        Watch({d}, row.Tag);
        Push(d.TagId, row.Value);
    }
    View->OnTimer();
    std::vector<std::string> shown;
    for (const auto& row : rows)
        shown.push_back(row.Shown);
    std::vector<std::string> values = Column(AlarmView::colValue);
    // Both sides are sorted because row order is not the subject here; the comparison asks only
    // that the same five texts appear.
    std::sort(values.begin(), values.end());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(values, shown);
}

TEST_F(AlarmViewTest, FilterKeepsRowsMappedToTheirAlarms)
{
    // One row for each way through the filter: A is an alarm, W a warning that stays, and W9 a
    // warning that only the priority box can remove.
    Watch({Def("A", 1, 2, AlarmDefs::akAlarm), Def("W", 2, 3, AlarmDefs::akWarning),
           Def("W9", 3, 9, AlarmDefs::akWarning)});
    for (int id : {1, 2, 3})
        Push(id, 1);
    View->OnTimer();
    EXPECT_EQ(Column(AlarmView::colMessage), (std::vector<std::string>{"msg A", "msg W", "msg W9"}));
    EXPECT_TRUE(View->SaveDataButton->isEnabled());

    // The two filters work together and at once, without a tick: the kind box removes A, box 9
    // removes W9, and W with priority 3 remains.
    View->ShowAlarmsCheckBox->setChecked(false);
    View->PriorityCheckBox[9]->setChecked(false);
    ASSERT_EQ(Column(AlarmView::colMessage), (std::vector<std::string>{"msg W"}));
    // A was raised first, so an index into the unfiltered list would give tag 1 here. Row numbers
    // have to be resolved through the filtered rows.
    const AlarmLists::TActiveAlarm* shown = View->RowAlarm(0);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->TagId, 2) << "the row still maps to its alarm";
    const AlarmView::TRowColors c = AlarmView::ActiveRowColors(View->Settings().Record, *shown, 0, false);
    // The colour table is indexed by the priority itself, with no offset: W has priority 3 and
    // takes entry 3.
    EXPECT_EQ(c.Back, View->Settings().Record.Colors[3].WarningBack);
    EXPECT_EQ(View->RowAlarm(1), nullptr);
}

TEST_F(AlarmViewTest, ColoursByPriorityKindAndSelection)
{
    // A copy, so the changed colours do not reach the dialog.
    AlarmSettings::TSettingsRecord s = View->Settings().Record;
    // The expected rows below give the order of these values: alarm text, alarm back, warning
    // text, warning back.
    s.Colors[4] = {0x111111, 0x222222, 0x333333, 0x444444, {}};
    AlarmLists::TActiveAlarm a;
    a.Priority = 4;
    // The cases show the precedence. Selection overrides the priority's colours, and a kind that
    // is neither alarm nor warning gets a white back with the default text colour passed in.
    struct TRow {
        const char* Name;
        uint8_t Kind;
        bool Selected;
        int32_t Back, Text;
    } rows[] = {{"alarm", AlarmDefs::akAlarm, false, 0x222222, 0x111111},
                {"warning", AlarmDefs::akWarning, false, 0x444444, 0x333333},
                {"other kind", 2, false, 0xFFFFFF, 0x0000FF},
                {"selected", AlarmDefs::akAlarm, true, AlarmView::kSelectedBack, 0xFFFFFF}};
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Name);
        a.Kind = r.Kind;
        const AlarmView::TRowColors c = AlarmView::ActiveRowColors(s, a, 0x0000FF, r.Selected);
        EXPECT_EQ(c.Back, r.Back);
        EXPECT_EQ(c.Text, r.Text);
    }
}

TEST_F(AlarmViewTest, SortChoiceAndHeaderClicksAndNewAlarmsAtTheirPlace)
{
    // Zeta is raised before Alpha and has the larger priority number, so the order of raising
    // differs from both the group order and the priority order.
    Watch({Def("A", 1, 5, AlarmDefs::akAlarm)}, "Zeta");
    Watch({Def("B", 2, 1, AlarmDefs::akAlarm)}, "Alpha");
    Push(1, 1);
    Push(2, 1);
    View->OnTimer();
    EXPECT_EQ(Column(AlarmView::colGroup), (std::vector<std::string>{"Zeta", "Alpha"}));
    View->ResortDataType(AlarmLists::smGroup);
    EXPECT_EQ(Column(AlarmView::colGroup), (std::vector<std::string>{"Alpha", "Zeta"}));
    // The new group belongs between the two shown ones. Appending the row at the end would give
    // Alpha, Zeta, Mid, so the tick must place it by the current sort.
    Watch({Def("C", 3, 3, AlarmDefs::akAlarm)}, "Mid");
    Push(3, 1);
    View->OnTimer();
    EXPECT_EQ(Column(AlarmView::colGroup), (std::vector<std::string>{"Alpha", "Mid", "Zeta"}));

    View->OnAlarmHeaderClick(AlarmView::colPriority);
    // The sort modes double as indexes of the combo box, so a header click must keep the box in
    // step with the list.
    EXPECT_EQ(View->SortByComboBox->currentIndex(), AlarmLists::smPriority);
    EXPECT_EQ(Column(AlarmView::colPriority), (std::vector<std::string>{"1", "3", "5"}));
    View->OnAlarmHeaderClick(AlarmView::colTime);
    EXPECT_EQ(View->SortByComboBox->currentIndex(), AlarmLists::smDate);
}

TEST_F(AlarmViewTest, HistoryHeaderClicksSortTheHistoryAndSelectItsFirstRow)
{
    DateTime::TDateTime now = DateTime::EncodeDateTime(2026, 12, 17, 10, 0, 0, 0);
    // The hook refers to the local variable, so moving "now" moves the clock the view sees. It
    // must not stay set after this function returns.
    LocalClock::SetHooks([&now] { return now; }, nullptr);
    Watch({Def("A", 1, 1, AlarmDefs::akAlarm)}, "Zeta");
    Watch({Def("B", 2, 5, AlarmDefs::akAlarm)}, "Alpha");
    // A starts first and ends last: its start and its end order the two differently.
    for (const auto& [id, value] : {std::pair{1, 1.f}, {2, 1.f}, {2, 0.f}, {1, 0.f}}) {
        Push(id, value);
        // Dates count in days, so this is one minute. A starts at 10:00 and B at 10:01; B ends at
        // 10:02 and A at 10:03.
        now += 1.0 / 1440;
    }
    // Done before the first ASSERT, which could leave the function early with the hook still
    // pointing at a dead variable.
    LocalClock::ResetHooks();
    View->OnTimer();
    QTreeWidget* history = View->HistoryListView;
    ASSERT_EQ(history->topLevelItemCount(), 2);
    auto messages = [history] {
        std::vector<std::string> texts;
        for (int i = 0; i < history->topLevelItemCount(); ++i)
            texts.push_back(history->topLevelItem(i)->text(AlarmView::hcMessage).toStdString());
        return texts;
    };
    const std::vector<std::string> ab{"msg A", "msg B"}, ba{"msg B", "msg A"};
    // Start and end share one sort mode, since the combo box knows only "date"; the order of the
    // rows is what tells the two clicks apart. A is in Zeta with priority 1 and B in Alpha with
    // priority 5, so group and priority also give opposite orders.
    struct TCase {
        const char* Name;
        int Section;
        int Mode;
        std::vector<std::string> Order;
    } cases[] = {
        // Each order differs from the one before it (the list starts in the order of ending).
        {"Начало", AlarmView::hcStart, AlarmLists::smDate, ab},
        {"Окончание", AlarmView::hcEnd, AlarmLists::smDate, ba},
        {"Описание", AlarmView::hcMessage, AlarmLists::smMessage, ab},
        {"Группа", AlarmView::hcGroup, AlarmLists::smGroup, ba},
        {"П", AlarmView::hcPriority, AlarmLists::smPriority, ab},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Puts the selection on the second row first; otherwise the check that the first row is
        // selected could pass without the click doing anything.
        history->setCurrentItem(history->topLevelItem(1));
        View->HistoryHeaderControlSectionClick(c.Section);
        EXPECT_EQ(messages(), c.Order);
        EXPECT_EQ(View->SortByComboBox->currentIndex(), c.Mode);
        EXPECT_EQ(history->currentItem(), history->topLevelItem(0));
    }

    // The header is bound to it: a click on "Окончание" in the window orders by the end.
    ASSERT_EQ(messages(), ab);
    View->PageControl->setCurrentWidget(View->HistoryTabSheet);
    QHeaderView* header = history->header();
    // The middle of the section, away from its edges, where a press would resize the column
    // instead of clicking it. The event goes to the viewport because that is the part of a header
    // that receives the mouse.
    const QPoint end(header->sectionViewportPosition(AlarmView::hcEnd) + header->sectionSize(AlarmView::hcEnd) / 2,
                     header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, end);
    EXPECT_EQ(messages(), ba);
}

TEST_F(AlarmViewTest, HiddenColumnsGiveTheirWidthToTheMessage)
{
    QHeaderView* h = View->AlarmsListView->header();
    // Applied once before measuring, so both widths come from the same layout step and differ only
    // by the hidden column.
    View->ApplySettings();
    const int message = h->sectionSize(AlarmView::colMessage);
    // Clears the one bit and leaves the other columns as they were.
    View->Settings().Record.Columns &= ~AlarmSettings::scValue;
    View->ApplySettings();
    EXPECT_EQ(h->sectionSize(AlarmView::colValue), 0);
    // The message column takes what the others leave: hiding the value column frees its 60 pixels,
    // and the sum over all columns stays at the viewport width less 10.
    EXPECT_EQ(h->sectionSize(AlarmView::colMessage), message + 60);
    int sum = 0;
    for (int c = 0; c < AlarmView::kActiveColumns; ++c)
        sum += h->sectionSize(c);
    EXPECT_EQ(sum, View->AlarmsListView->viewport()->width() - 10);
    View->Settings().Record.HistoryPage = 0;
    View->ApplySettings();
    EXPECT_FALSE(View->PageControl->isTabVisible(1));
}

TEST_F(AlarmViewTest, HelpPageOfTheSelectedAlarm)
{
    Project.Write("Data/Alarms/Help/a.html", "<html><body><p>Check the tank</p></body></html>");
    // The key is the help name Def("A") produces. Nothing is added for "hB", which makes B the
    // case without a page.
    FileData::HelpCatalogue().AddEntry(FileData::MakeEntry("hA", "a.html", "", true));
    Watch({Def("A", 1, 0, AlarmDefs::akAlarm), Def("B", 2, 0, AlarmDefs::akAlarm)});
    View->OnTimer();
    EXPECT_EQ(View->HelpAddress(), "") << "no selected row: the browser is empty";
    Push(1, 1);
    Push(2, 1);
    View->OnTimer();
    // The test selected nothing itself: after the tick the first row, A, already counts as the
    // selected alarm.
    EXPECT_EQ(View->HelpAddress(), Project.Root + "Data/Alarms/Help/a.html");
    EXPECT_TRUE(View->WebBrowser->toPlainText().contains("Check the tank"));
    View->AlarmsListView->setCurrentItem(View->AlarmsListView->topLevelItem(1));
    EXPECT_EQ(View->HelpAddress(), "") << "B's help key has no entry";
    View->Settings().Record.UseDefaultHelp = 1;
    FileData::HelpCatalogue().DefaultFileName = "a.html";
    // Changing the settings does not refresh the browser, and the current row stays the same, so
    // the selection handler is called by hand to look the page up again.
    View->AlarmsListViewSelectItem();
    EXPECT_EQ(View->HelpAddress(), Project.Root + "Data/Alarms/Help/a.html");
}

TEST_F(AlarmViewTest, SoundQueueOnTheTick)
{
    // Collected at run time, which Watch cannot take because it wants an initializer list; the
    // group is therefore built here in the same steps.
    std::vector<TAlarmDefinition> defs;
    for (int i = 1; i <= 5; ++i) {
        defs.push_back(Def("T" + std::to_string(i), i, 0, AlarmDefs::akAlarm));
        AddSound("sT" + std::to_string(i));
    }
    auto g = std::make_unique<AlarmDefs::TAlarmGroup>();
    for (const TAlarmDefinition& d : defs)
        g->Tags->AddDefinition(d);
    View->Settings().Groups->AddGroup(g);
    std::string message;
    View->Settings().Groups->RebuildIndex(message);

    // Five alarms within one second queue five names; the tick plays the first and, with
    // four left, empties the queue.
    for (int i = 1; i <= 5; ++i)
        Push(i, 1);
    EXPECT_EQ(View->State().SoundQueue.size(), 5u);
    View->OnTimer();
    EXPECT_EQ(Rec->Opened, (std::vector<std::string>{Project.Root + "Data/Alarms/Sound/sT1.wav"}));
    EXPECT_EQ(Rec->Played, 1);
    EXPECT_TRUE(View->State().SoundQueue.empty());

    // While a sound plays, the next name is dropped at the tick.
    Push(1, 0);
    Push(1, 1);
    ASSERT_EQ(View->State().SoundQueue.size(), 1u);
    View->OnTimer();
    EXPECT_TRUE(View->State().SoundQueue.empty());
    EXPECT_EQ(Rec->Played, 1);
    // Lets the first sound end, so the next queued name is played instead of dropped.
    Rec->Playing = false;
    Push(2, 0);
    Push(2, 1);
    View->OnTimer();
    EXPECT_EQ(Rec->Played, 2);
    EXPECT_FALSE(View->SoundBusy());

    // With no alarm active the queue empties without a sound.
    Rec->Playing = false;
    View->State().SoundQueue.push_back("sT3");
    for (int i = 1; i <= 5; ++i)
        Push(i, 0);
    // Pushed again after the alarms have ended, so the queue surely holds a name at the tick
    // whatever the ending did to the earlier one.
    View->State().SoundQueue.push_back("sT3");
    View->OnTimer();
    EXPECT_TRUE(View->State().SoundQueue.empty());
    EXPECT_EQ(Rec->Played, 2);
}

TEST_F(AlarmViewTest, SaveWritesTheShownPage)
{
    Watch({Def("A", 1, 2, AlarmDefs::akAlarm)});
    View->OnTimer();
    EXPECT_FALSE(View->SaveDataButton->isEnabled());
    // No tick follows: refreshing the buttons is enough to notice the new alarm, and the saved
    // text contains it as well.
    Push(1, 1);
    View->UpdateButtons();
    EXPECT_TRUE(View->SaveDataButton->isEnabled());
    const std::string file = Project.Path("saved.txt");
    // Has to live across the click, since it answers the file picker that the save button opens;
    // returning true accepts the chosen name.
    ScriptedUi::TScript ui;
    ui.OnPick(HostUi::TPick::SaveFile, [file](QWidget*, std::string& value) {
        value = file;
        return true;
    });
    View->SaveDataButton->click();
    EXPECT_EQ(ui.LastPickHint().Title, "Сохранить данные...");
    EXPECT_EQ(ui.LastPickHint().Filter, "Текстовый файл (*.txt)") << "the pattern once";
    // Fields are parted by tabs and lines end with CR LF. Only the tail of the line is compared,
    // because what comes before the group is not fixed by this test.
    EXPECT_NE(Project.Read("saved.txt").find("\tG\tmsg A\r\n"), std::string::npos);
    // Switching the page updates the button by itself; UpdateButtons is not called here.
    View->PageControl->setCurrentIndex(1);
    EXPECT_FALSE(View->SaveDataButton->isEnabled()) << "the history is empty";
}

// The element in run mode on a panel: the notices raise alarms in its view, the history
// file is read at load and written when the element goes.
TEST_F(AlarmViewTest, ElementEvaluatesNoticesAndKeepsItsHistoryFile)
{
    Project.Load("id;name;value;min;max\n1;Level;0;0;100\n");
    // Spelt differently from the folder SetUp makes. Where file names are case-sensitive these are
    // two folders, and the history goes into this one.
    Project.MakeDir("Data/ALARMS");
    // Outlives the design-mode element, so every run below loads the same saved bytes.
    std::vector<uint8_t> record;
    {
        Element::TElementCreateInfo design{};
        design.Design = 1;
        OAlarmsManager::TAlarmsManagerElement e(nullptr, design, Element::TRect{10, 10, 410, 210}, {10, 10},
                                                {410, 210});
        TAlarmDefinition d = Def("Level", 1, 1, AlarmDefs::akAlarm);
        // Values inside 10 to 90 are normal: 95 raises the alarm below and 50 ends it, which moves
        // it to the history.
        d.Condition = AlarmDefs::acOutOfRange;
        d.LowLimit = 10;
        d.HighLimit = 90;
        auto g = std::make_unique<AlarmDefs::TAlarmGroup>();
        AlarmDefs::SetText(g->Record.Name, "Tank");
        g->Tags->AddDefinition(d);
        e.Settings().Groups->AddGroup(g);
        e.Settings().Record.KeepHistory = 1;
        // The extension given here is not kept: the file checked below is journal.dat.
        e.Settings().SetHistoryFileName("journal.log");
        Stream::TMemoryStream s;
        ASSERT_TRUE(e.SaveToStream(&s));
        record = s.Bytes();
    }
    QWidget panel;
    panel.resize(500, 300);
    auto load = [&] {
        Element::TElementCreateInfo run{};
        auto e = std::make_unique<OAlarmsManager::TAlarmsManagerElement>(&panel, run);
        Stream::TMemoryStream s(record);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // lambda that returns the element.
        EXPECT_TRUE(e->LoadFromStream(&s));
        return e;
    };
    {
        auto e = load();
        EXPECT_TRUE(e->View()->Timer()->isActive());
        // Asks the loaded element for the tag's id instead of relying on the 1 from the design
        // step.
        const int32_t id = e->Tags().Item(0)->Id;
        e->TagValueChanged(CoreRecords::TTagValueEntry{id, 95, 0, 0, 0});
        ASSERT_EQ(e->View()->State().Active.Count(), 1);
        EXPECT_EQ(e->View()->State().Active.At(0)->Group, "Tank");
        e->TagValueChanged(CoreRecords::TTagValueEntry{id, 50, 0, 0, 0});
        EXPECT_EQ(e->View()->State().History.Count(), 1);
    }
    // Checked after the block has closed, since the file is written when the element is destroyed.
    EXPECT_EQ(Project.Read("Data/ALARMS/journal.dat").size(), 4u + 560);
    {
        auto e = load();
        EXPECT_EQ(e->View()->State().History.Count(), 1) << "read back at load";
        EXPECT_EQ(e->View()->HistoryListView->topLevelItemCount(), 1);
    }
    // A damaged file: reported, the history starts empty, and the file stays as it was
    // while this run ended no alarm.
    Project.Write("Data/ALARMS/journal.dat", "damaged");
    {
        auto e = load();
        EXPECT_EQ(e->View()->State().History.Count(), 0);
    }
    // Read only after the element is gone, because a rewrite would happen at that moment.
    EXPECT_EQ(Project.Read("Data/ALARMS/journal.dat"), "damaged");
}

}  // namespace

namespace {

// In a scheme editor the hidden view is drawn as a picture with its two sample alarms: the
// first row selected (navy), the warning in its priority's yellow.
TEST(AlarmDesignPicture, ShowsTheSampleAlarms)
{
    TempProject::TTempProject project;
    project.Load("id;name;value;min;max\n");
    Element::TElementCreateInfo design{};
    design.Design = 1;
    // Leaves a margin on all four sides of the 600 by 400 canvas, so drawing past any edge would
    // be seen.
    const Element::TRect r{20, 10, 520, 310};
    OAlarmsManager::TAlarmsManagerElement e(nullptr, design, r, {r.Left, r.Top}, {r.Right, r.Bottom});
    // The samples are there straight after construction in design mode; nothing is loaded or
    // pushed.
    EXPECT_EQ(e.View()->State().Active.Count(), 2);
    Bitmap::TBitmap canvas(600, 400);
    // A colour the view is not expected to paint, so a pixel outside the rectangle that differs
    // from it has been drawn over.
    canvas.Canvas().Brush.Color = 0x123456;
    canvas.Canvas().FillRect(Canvas::Rect(0, 0, 600, 400));
    e.Draw(canvas.Canvas(), false);
    int navy = 0, yellow = 0, outside = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x) {
            const int32_t c = canvas.PixelColor(x, y);
            // Right and bottom are exclusive: the element covers x from 20 to 519 and y from 10 to
            // 309.
            const bool inside = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
            navy += inside && c == AlarmView::kSelectedBack;
            // Colours hold blue in the high byte and red in the low one, so 0x00FFFF is red plus
            // green, which is yellow.
            yellow += inside && c == 0x00FFFF;
            outside += !inside && c != 0x123456;
        }
    EXPECT_GT(navy, 100);
    EXPECT_GT(yellow, 100);
    EXPECT_EQ(outside, 0);
}

}  // namespace

namespace {

// The library's own player where the machine has no audio output: it says so once in the
// journal and plays nothing; the view goes on.
TEST(AlarmSoundOutput, WithoutAnAudioOutputTheJournalSaysSoOnce)
{
    if (!QMediaDevices::audioOutputs().isEmpty())
        GTEST_SKIP() << "this machine has an audio output";
    // Empties the journal so that the count of one below covers this test alone.
    LLApi::Clear();
    std::unique_ptr<AlarmSound::TSoundPlayer> player = AlarmSound::MakePlayer();
    EXPECT_FALSE(player->Open("/nonexistent.wav"));
    // A second player fails in the same way but adds no entry, so "once" holds across players and
    // not for each.
    EXPECT_FALSE(AlarmSound::MakePlayer()->Open("/nonexistent.wav"));
    // Play after a failed Open must do nothing and leave the player not playing.
    player->Play();
    EXPECT_FALSE(player->IsPlaying());
    const std::vector<LLApi::TJournalEntry> journal = LLApi::Entries();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_NE(journal[0].Text.find("нет устройства вывода звука"), std::string::npos);
}

}  // namespace
