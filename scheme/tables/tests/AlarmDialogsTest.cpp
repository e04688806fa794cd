// The alarm manager's properties dialog and its alarm data editor, offscreen.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <QTabWidget>

#include <cstdlib>

#include "core/MsgBoxes.h"
#include "scheme/tables/AlarmsDataEditor.h"
#include "scheme/tables/PAlarmsFrame.h"
#include "scheme/tables/PKVGreedDlg.h"
#include "testing/ScriptedUi.h"
#include "testing/TempProject.h"

namespace {

class AlarmDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        Project.Load(
            "id;name;group;source;type;description;value;min;max;wmin;wmax\n"
            "1;Level;Tank;tag;analog;Уровень;0;0;100;10;90\n"
            "2;Valve;Tank;tag;discrete;Клапан;0;0;1;0;1\n");
        FileData::SoundCatalogue().FreeAll();
        FileData::HelpCatalogue().FreeAll();
        Ui.OnPick(HostUi::TPick::Tags, [this](QWidget*, std::string& names) {
            names = Picked;
            return true;
        });
        MsgBoxes::ClearLog();
    }
    void TearDown() override { FileData::SoundCatalogue().FreeAll(); }

    TempProject::TTempProject Project;
    ScriptedUi::TScript Ui;
    std::string Picked = "Level\r\nValve";
};

// With KOV_ALARM_DIALOG_PICTURES set to a folder, each page's picture is saved there for
// a look by eye.
void SavePages(QWidget& dialog, QTabWidget* pages, const std::string& name)
{
    const char* folder = std::getenv("KOV_ALARM_DIALOG_PICTURES");
    if (!folder)
        return;
    dialog.show();
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        if (auto* inner = qobject_cast<QTabWidget*>(pages->widget(i)))
            for (int j = 0; j < inner->count(); ++j) {
                inner->setCurrentIndex(j);
                dialog.grab().save(
                    QString("%1/%2-%3-%4.png").arg(folder).arg(QString::fromStdString(name)).arg(i).arg(j));
            }
        dialog.grab().save(QString("%1/%2-%3.png").arg(folder).arg(QString::fromStdString(name)).arg(i));
    }
    pages->setCurrentIndex(0);
    dialog.hide();
}

TEST_F(AlarmDialogs, PriorityColoursAreKeptPerPriority)
{
    AlarmSettings::TAlarmManagerSettings settings;
    PAlarmsFrame::TAlarmsPropertiesDialog dialog(nullptr, settings);
    SavePages(dialog, dialog.Pages, "properties");
    dialog.PriorityButton[3]->click();
    dialog.AlarmBack->SetSelectedColor(0x00FF00);
    dialog.PriorityButton[5]->click();
    EXPECT_EQ(dialog.AlarmBack->SelectedColor(), 0x0000FF);
    dialog.PriorityButton[3]->click();
    EXPECT_EQ(dialog.AlarmBack->SelectedColor(), 0x00FF00);
    EXPECT_EQ(dialog.CurrentPriority(), 3);

    for (QCheckBox* box : dialog.Priority)
        box->setChecked(false);
    dialog.HistoryFileName->setText("  log.txt  ");
    dialog.ColumnShown[3]->setChecked(false);
    dialog.OnOkButton();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(int32_t(dialog.Copy().Record.Priorities), 0) << "no priority evaluated";
    EXPECT_EQ(dialog.Copy().Record.Colors[3].AlarmBack, 0x00FF00);
    EXPECT_EQ(dialog.Copy().Record.Colors[5].AlarmBack, 0x0000FF);
    EXPECT_EQ(dialog.Copy().HistoryFileName(), "log.txt");
    EXPECT_EQ(dialog.Copy().Record.Columns, 7);
    EXPECT_EQ(int32_t(settings.Record.Priorities), 1023) << "the caller's settings wait for the OK of the caller";
}

TEST_F(AlarmDialogs, CancelLeavesTheSettingsAlsoAfterTheEditorWasConfirmed)
{
    AlarmSettings::TAlarmManagerSettings settings;
    bool editorSeen = false;
    Ui.Drive([&](QWidget* w) {
        auto* dialog = dynamic_cast<PAlarmsFrame::TAlarmsPropertiesDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        Ui.Drive([&](QWidget* e) {
            auto* editor = dynamic_cast<AlarmsDataEditor::TAlarmDataEditor*>(e);
            ASSERT_NE(editor, nullptr);
            editorSeen = true;
            editor->GroupNameEdit->setText("Tank");
            editor->AddGroupButton->click();
            editor->AddTagButton->click();
            editor->OkButton->click();
        });
        dialog->ChangeDataButton->click();
        EXPECT_EQ(dialog->Copy().Groups->Count, 1) << "the editor's OK reached the dialog's copy";
        dialog->CancelButton->click();
    });
    EXPECT_FALSE(PAlarmsFrame::ShowAlarmsProperties(nullptr, settings));
    EXPECT_TRUE(editorSeen);
    EXPECT_EQ(settings.Groups->Count, 0);
}

TEST_F(AlarmDialogs, EditorGroupsAndTags)
{
    AlarmDefs::TTagGroupList groups;
    AlarmsDataEditor::TAlarmDataEditor editor(nullptr, &groups);
    EXPECT_FALSE(editor.AddGroupButton->isEnabled()) << "no group without a name";
    editor.GroupNameEdit->setText("  ");
    EXPECT_FALSE(editor.AddGroupButton->isEnabled());
    editor.GroupNameEdit->setText("Tank");
    ASSERT_TRUE(editor.AddGroupButton->isEnabled());
    editor.AddGroupButton->click();
    editor.GroupNameEdit->setText("tank ");
    editor.AddGroupButton->click();
    EXPECT_EQ(editor.Groups().Count, 1) << "names differing by case or blanks are one group";

    editor.AddTagButton->click();
    editor.AddTagButton->click();
    ASSERT_EQ(editor.TagsListBox->count(), 2) << "a tag added twice to a group is there once";
    const AlarmDefs::TAlarmDefinition* level = editor.SelectedTag();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(AlarmDefs::Text(level->TagName), "Level");
    EXPECT_EQ(level->HighLimit, 90.0f);
    EXPECT_EQ(AlarmDefs::Text(level->Message), "Уровень");

    // Edit the selected definition.
    editor.ConditionRadio[AlarmDefs::acOutOfRange]->setChecked(true);
    editor.LowEdit->setText("12.5");
    editor.HighEdit->setText("abc");
    editor.PrioritySpin->setValue(7);
    editor.WarningRadio->setChecked(true);
    editor.ChangeTagButton->click();
    SavePages(editor, editor.Pages, "editor");
    EXPECT_EQ(level->Condition, AlarmDefs::acOutOfRange);
    EXPECT_EQ(level->LowLimit, 12.5f);
    EXPECT_EQ(level->HighLimit, 0.0f) << "a text that is no number becomes 0";
    EXPECT_EQ(level->Priority, 7);
    EXPECT_EQ(level->Kind, AlarmDefs::akWarning);

    // The same tag in a second group is allowed and warned about on OK; declining keeps
    // the editor open.
    editor.GroupNameEdit->setText("Other");
    editor.AddGroupButton->click();
    Picked = "Level";
    editor.AddTagButton->click();
    Ui.AnswerBoxes({MsgBoxes::kNo});
    editor.OkButton->click();
    EXPECT_NE(editor.result(), QDialog::Accepted);
    ASSERT_EQ(MsgBoxes::Log().size(), 1u);
    EXPECT_EQ(MsgBoxes::Log()[0].Caption, "Внимание");
    EXPECT_NE(MsgBoxes::Log()[0].Text.find("Level"), std::string::npos);
    Ui.AnswerBoxes({MsgBoxes::kYes});
    editor.OkButton->click();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
}

TEST_F(AlarmDialogs, OkWithAnEmptyListAsks)
{
    AlarmsDataEditor::TAlarmDataEditor editor(nullptr, nullptr);
    Ui.AnswerBoxes({MsgBoxes::kNo});
    editor.OkButton->click();
    ASSERT_EQ(MsgBoxes::Log().size(), 1u);
    EXPECT_EQ(MsgBoxes::Log()[0].Text, "ОШИБКА: Список групп и тегов пуст.");
    EXPECT_NE(editor.result(), QDialog::Accepted);
}

TEST_F(AlarmDialogs, CatalogueKeysAndCancel)
{
    FileData::SoundCatalogue().AddEntry(FileData::MakeEntry("Horn", "horn.wav", "", true));
    AlarmsDataEditor::TAlarmDataEditor editor(nullptr, nullptr);
    AlarmsDataEditor::TCataloguePage& p = editor.SoundPage;
    ASSERT_EQ(p.List->count(), 1);
    EXPECT_EQ(p.Key->text(), "Horn");
    p.Key->setText(" Siren ");
    p.File->setText("siren.wav");
    p.Add->click();
    ASSERT_EQ(p.List->count(), 2);
    EXPECT_EQ(p.List->currentItem()->text(), "Siren");

    // Renamed, the entry is found under its new key at once.
    p.List->setCurrentRow(0);
    p.Key->setText("Klaxon");
    p.Change->click();
    int32_t position = -1;
    ASSERT_NE(editor.Sounds().FindEntry("klaxon", position), nullptr);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(p.List->currentItem()->text(), "Klaxon");
    EXPECT_EQ(p.File->text(), "horn.wav");
    p.Key->setText("siren");
    p.Change->click();
    EXPECT_EQ(editor.Sounds().Keys(), (std::vector<std::string>{"Klaxon", "Siren"})) << "a key held by another entry";

    editor.reject();
    EXPECT_EQ(FileData::SoundCatalogue().Keys(), (std::vector<std::string>{"Horn"})) << "cancel changes nothing";
}

TEST_F(AlarmDialogs, ConfirmedCataloguesGoToTheProjectAndComeBack)
{
    AlarmDefs::TTagGroupList groups;
    Ui.Drive([](QWidget* w) {
        auto* editor = dynamic_cast<AlarmsDataEditor::TAlarmDataEditor*>(w);
        ASSERT_NE(editor, nullptr);
        editor->GroupNameEdit->setText("G");
        editor->AddGroupButton->click();
        editor->AddTagButton->click();
        editor->HelpPage.Key->setText("Page");
        editor->HelpPage.File->setText("page.html");
        editor->HelpPage.Add->click();
        editor->OkButton->click();
    });
    ASSERT_TRUE(AlarmsDataEditor::ShowAlarmDataEditor(nullptr, &groups));
    EXPECT_EQ(groups.Count, 1);
    EXPECT_TRUE(Project.Exists("Data/Alarms/Help/Help.ahd"));
    FileData::HelpCatalogue().FreeAll();
    Project.Load("id;name;value;min;max\n");  // a new project generation reads the files
    Project.MakeDir("Data/Alarms/Help");
    AlarmsDataEditor::LoadProjectCatalogues();
    EXPECT_EQ(FileData::HelpCatalogue().Keys(), (std::vector<std::string>{"Page"}));
}

}  // namespace

namespace {

class TCountingPlayer : public AlarmSound::TSoundPlayer {
public:
    explicit TCountingPlayer(std::vector<std::string>* log) : FLog(log) {}
    bool Open(const std::string& path) override
    {
        FLog->push_back("open " + path);
        return true;
    }
    void Play() override { FLog->push_back("play"); }
    void Pause() override { FLog->push_back("pause"); }
    void Stop() override { FLog->push_back("stop"); }
    bool IsPlaying() const override { return false; }

private:
    std::vector<std::string>* FLog;
};

TEST_F(AlarmDialogs, EditorPlayerPlaysTheSelectedSound)
{
    std::vector<std::string> log;
    TCountingPlayer* player = nullptr;
    AlarmSound::SetPlayerFactory([&log, &player] {
        auto made = std::make_unique<TCountingPlayer>(&log);
        player = made.get();
        return made;
    });
    Project.MakeDir("Data/Alarms/Sound");
    Project.Write("Data/Alarms/Sound/horn.wav", "RIFF");
    FileData::SoundCatalogue().AddEntry(FileData::MakeEntry("Horn", "horn.wav", "", true));
    FileData::SoundCatalogue().AddEntry(FileData::MakeEntry("None", "none.wav", "", true));
    {
        AlarmsDataEditor::TAlarmDataEditor editor(nullptr, nullptr);
        AlarmsDataEditor::TCataloguePage& p = editor.SoundPage;
        EXPECT_TRUE(p.Play->isEnabled());
        EXPECT_FALSE(p.Stop->isEnabled());
        p.Play->click();
        EXPECT_TRUE(p.Pause->isEnabled());
        EXPECT_TRUE(p.Stop->isEnabled());
        p.Stop->click();
        EXPECT_TRUE(p.Play->isEnabled());
        EXPECT_FALSE(p.Pause->isEnabled());

        // A sound that plays to its end leaves only "play".
        p.Play->click();
        EXPECT_TRUE(p.Stop->isEnabled());
        ASSERT_TRUE(player && player->OnFinished);
        player->OnFinished();
        EXPECT_TRUE(p.Play->isEnabled());
        EXPECT_FALSE(p.Pause->isEnabled());
        EXPECT_FALSE(p.Stop->isEnabled());
        p.List->setCurrentRow(1);
        EXPECT_FALSE(p.Play->isEnabled()) << "no file for the entry";
    }
    AlarmSound::SetPlayerFactory(nullptr);
    const std::string horn = "open " + Project.Root + "Data/Alarms/Sound/horn.wav";
    EXPECT_EQ(log, (std::vector<std::string>{horn, "play", "stop", horn, "play", "stop"}));
}

}  // namespace
