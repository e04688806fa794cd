#pragma once
// "Редактор данных менеджера тревог...": the tag groups with their alarm definitions and
// the library's sound and help catalogues, with import and export of the catalogues. It
// works on deep copies and hands them back only on "Да"; the catalogues then also go to
// the project's catalogue files, so they are there again when the scheme next runs.
#include <QDialog>

#include <functional>
#include <memory>
#include <string>

#include "scheme/tables/AlarmDefs.h"
#include "scheme/tables/AlarmSound.h"
#include "scheme/tables/FileData.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;

namespace AlarmsDataEditor {

// The catalogue files of the project: the editor writes them on "Да", the library reads
// them when a scheme with an alarm manager loads.
inline constexpr const char* kSoundCatalogueFile = "Data\\Alarms\\Sound\\Sounds.asd";
inline constexpr const char* kHelpCatalogueFile = "Data\\Alarms\\Help\\Help.ahd";
// Fills the library's catalogues from the project's files once per loaded project.
void LoadProjectCatalogues();

// The alarm dialogs' button row "Да", "Отмена", "Помощь": "Да" runs onOk, which closes the
// dialog itself once the values pass.
struct TAlarmButtons {
    QHBoxLayout* Layout;
    QPushButton* Ok;
    QPushButton* Cancel;
    QPushButton* Help;
};
TAlarmButtons MakeAlarmButtons(QDialog* dialog, std::function<void()> onOk);

// The widgets of one catalogue page.
struct TCataloguePage {
    QListWidget* List = nullptr;
    QLineEdit* Key = nullptr;
    QLineEdit* File = nullptr;
    QPushButton* FileButton = nullptr;
    QPlainTextEdit* Comment = nullptr;
    QCheckBox* Enabled = nullptr;
    QPushButton* Add = nullptr;
    QPushButton* Change = nullptr;
    QPushButton* Delete = nullptr;
    QPushButton* Import = nullptr;
    QPushButton* Export = nullptr;
    QLineEdit* Default = nullptr;
    QPushButton* DefaultButton = nullptr;
    QPushButton* Play = nullptr;  // sounds only
    QPushButton* Pause = nullptr;
    QPushButton* Stop = nullptr;
};

class TAlarmDataEditor : public QDialog {
public:
    TAlarmDataEditor(QWidget* owner, const AlarmDefs::TTagGroupList* groups);

    void OnSelectGroup();
    void OnSelectTagItem();
    void OnAddGroup();
    void OnChangeGroup();
    void OnDeleteGroup();
    void OnAddTags();
    void OnChangeTagItem();
    void OnDeleteTag();
    void OnClickConversationRadioButton();
    void OnOkButton();
    void OnSelectCatalogueItem(bool sounds);
    void OnAddCatalogueItem(bool sounds);
    void OnChangeCatalogueItem(bool sounds);
    void OnDeleteCatalogueItem(bool sounds);
    void OnImport(bool sounds);
    void OnExport(bool sounds);
    void OnChangeCurrentTab();
    void UpdateButtons();
    void OnPlaySound();
    void SetPlayerButtons(bool play, bool pause, bool stop);

    AlarmDefs::TTagGroupList& Groups() { return FGroups; }
    FileData::TCustomDataFile& Sounds() { return FSounds; }
    FileData::TCustomDataFile& Help() { return FHelp; }
    AlarmDefs::TAlarmGroup* SelectedGroup() const;
    AlarmDefs::TAlarmDefinition* SelectedTag() const;

    QTabWidget* Pages;
    QListWidget* GroupsListBox;
    QListWidget* TagsListBox;
    QLineEdit* GroupNameEdit;
    QCheckBox* GroupEnabled;
    QPushButton* AddGroupButton;
    QPushButton* ChangeGroupButton;
    QPushButton* DeleteGroupButton;
    QSpinBox* PrioritySpin;
    QRadioButton* AlarmRadio;
    QRadioButton* WarningRadio;
    QCheckBox* TagUsed;
    QRadioButton* ConditionRadio[4];
    QStackedWidget* ConditionPanels;
    QRadioButton* LogicalValue[2];
    QRadioButton* BitValue[2];
    QSpinBox* BitSpin;
    QLineEdit* LowEdit;
    QLineEdit* HighEdit;
    QLineEdit* MessageEdit;
    QComboBox* SoundCombo;
    QComboBox* HelpCombo;
    QPushButton* AddTagButton;
    QPushButton* ChangeTagButton;
    QPushButton* DeleteTagButton;
    TCataloguePage SoundPage;
    TCataloguePage HelpPage;
    QPushButton* OkButton;
    QPushButton* CancelButton;
    QPushButton* HelpButton;

private:
    void BuildControls();
    // The page "Данные": the lists with the group's properties, the tag's properties and in
    // them the panels of the conditions.
    void BuildDataPage();
    QGroupBox* BuildTagGroup(QWidget* data);
    QGroupBox* BuildConditionPanels(QGroupBox* tag);
    QWidget* BuildCataloguePage(bool sounds);
    void FillGroups(int select);
    void ShowDefinition();
    void FillCatalogueList(bool sounds, int select);
    void FillCombos();
    TCataloguePage& Page(bool sounds) { return sounds ? SoundPage : HelpPage; }
    FileData::TCustomDataFile& Catalogue(bool sounds) { return sounds ? FSounds : FHelp; }

    AlarmDefs::TTagGroupList FGroups;
    FileData::TCustomDataFile FSounds{FileData::kSoundFolder};
    FileData::TCustomDataFile FHelp{FileData::kHelpFolder};
    bool FReload = true;
    std::unique_ptr<AlarmSound::TSoundPlayer> FPlayer;
    bool FPlaying = false;
};

// Runs the editor modally over deep copies; on "Да" the groups and the library's
// catalogues take the edited copies.
bool ShowAlarmDataEditor(QWidget* owner, AlarmDefs::TTagGroupList* groups);

}  // namespace AlarmsDataEditor
