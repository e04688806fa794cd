/*
 * Lets the user edit alarm groups with their tag definitions, plus the two catalogues of sounds
 * and help files those definitions refer to, in one dialog with three tabs. The dialog works on
 * its own copies, FGroups, FSounds and FHelp; ShowAlarmDataEditor loads the shared catalogues
 * before it opens and copies the results back only after OK. Changes to a group, tag or catalogue
 * entry reach the copies when its Add, Change or Delete button is pressed. Lists are refilled with
 * their signals blocked, so the handlers refresh the fields themselves. Rows of the group and tag
 * lists double as positions in the data, while catalogue entries are looked up by key.
 */
#include "scheme/tables/AlarmsDataEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstring>
#include <filesystem>

#include "core/HostUi.h"
#include "core/MsgBoxes.h"
#include "core/Project.h"
#include "core/VLApi.h"
#include "kit/base/HBremsolt.h"
#include "kit/dialogs/DialogKit.h"
#include "kit/dialogs/TagSelectDialog.h"
#include "platform/format/NumFmt.h"
#include "platform/text/Cp1251.h"
#include "platform/text/StrUtils.h"
#include "platform/win/WidgetWindow.h"
#include "scheme/tables/AlarmSound.h"

namespace AlarmsDataEditor {

namespace {

QString Tr(const char* text)
{
    return QString::fromStdString(HBremsolt::TranslateText(text));
}

// fromStdString and toStdString work in UTF-8, so the strings in this editor are UTF-8, and the
// calls that need CP1251 convert at the point of use.
QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

std::string S(const QString& s)
{
    return s.toStdString();
}

// Limits text to 255 bytes as counted in CP1251, not in UTF-8. Each CP1251 character is one byte,
// so the cut can't split a letter: 300 Cyrillic letters take 600 bytes in UTF-8 but 300 in CP1251,
// and come back as the first 255 letters. Text within the limit is returned as it came.
std::string Cut255(const std::string& utf8)
{
    const std::string bytes = Cp1251::FromUtf8(utf8);
    return bytes.size() <= 255 ? utf8 : Cp1251::ToUtf8(bytes.substr(0, 255));
}

// Eight significant digits hide the binary tail of a float: 0.1 is held as 0.100000001490116 and
// shows as 0.1. OnChangeTagItem parses this text back when the tag is changed.
std::string NumberText(float v)
{
    return NumFmt::FloatToStrF(v, NumFmt::TFloatFormat::General, 8, 0);
}

// A file picked through the host, with the file dialog opening in folder as the library's
// own picker; empty when none was chosen.
std::string PickFile(QWidget* owner, const std::string& title, const std::string& filter, const std::string& folder,
                     bool save, const char* defaultSuffix)
{
    return DialogKit::PickFile(owner, save, Q(title), Q(filter), folder, QString::fromLatin1(defaultSuffix));
}

// Writes a catalogue to its place in the project. A name that doesn't resolve to a project path
// ends the call silently, while a failed export is put in the journal; neither is reported to the
// caller.
void SaveCatalogue(const FileData::TCustomDataFile& catalogue, const char* name)
{
    const std::optional<std::string> path = FileData::ResolveInProject(name);
    if (!path)
        return;
    // The error code only keeps create_directories from throwing. If the folder can't be made, the
    // export below fails and that is what gets journalled.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(*path).parent_path(), ec);
    if (!catalogue.ExportTo(*path))
        FileData::Journal(HBremsolt::TranslateText("Каталог не сохранён: ") + *path);
}

}  // namespace

// Builds the button row with an added help button and hands OK over to onOk. The dialog then
// closes only if onOk calls accept itself, as OnOkButton does. The help button is returned without
// a handler.
TAlarmButtons MakeAlarmButtons(QDialog* dialog, std::function<void()> onOk)
{
    const DialogKit::TConfirmRow row = DialogKit::MakeConfirmRow(dialog);
    auto* help = new QPushButton(Tr("Помощь"), dialog);
    row.Layout->addWidget(help);
    // Must go before onOk is connected in its place: with accept still attached, OK would close
    // the dialog even when onOk decides to keep it open.
    QObject::disconnect(row.Ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(row.Ok, &QPushButton::clicked, dialog, std::move(onOk));
    return {row.Layout, row.Ok, row.Cancel, help};
}

// The library reads its catalogues from the project's files itself: filled only by the
// editor, they would be empty in every run of a scheme, where no editor opens, and its
// alarms would find no sound and no help page.
void LoadProjectCatalogues()
{
    // Remembers the project generation the catalogues were read for, so repeated calls cost one
    // comparison. It starts at 0, which means a generation of 0 counts as already loaded.
    static uint64_t loaded = 0;
    const uint64_t generation = Project::Generation();
    if (loaded == generation)
        return;
    // Set before the files are read, so a damaged catalogue is journalled once per project
    // generation and not on each call.
    loaded = generation;
    const struct {
        FileData::TCustomDataFile* Catalogue;
        const char* File;
    } files[] = {{&FileData::SoundCatalogue(), kSoundCatalogueFile}, {&FileData::HelpCatalogue(), kHelpCatalogueFile}};
    for (const auto& f : files) {
        // The catalogues are shared objects that outlive a project, so entries, default file and
        // folder of the previous one are dropped first. If the new project has no such file, the
        // catalogue simply stays empty.
        f.Catalogue->FreeAll();
        f.Catalogue->DefaultFileName.clear();
        f.Catalogue->Folder.clear();
        f.Catalogue->Relative = 1;
        std::error_code ec;
        const std::optional<std::string> path = FileData::ResolveInProject(f.File);
        // A missing file is normal and passes silently; only a file that exists and fails to
        // import is journalled.
        if (path && std::filesystem::is_regular_file(*path, ec) && !f.Catalogue->ImportFrom(*path))
            FileData::Journal(HBremsolt::TranslateText("Каталог повреждён: ") + *path);
    }
}

// Takes copies of the groups and of both shared catalogues, so Cancel has nothing to undo. Null
// groups open the editor with an empty group list. The catalogues must have been loaded before,
// which ShowAlarmDataEditor sees to.
TAlarmDataEditor::TAlarmDataEditor(QWidget* owner, const AlarmDefs::TTagGroupList* groups) : QDialog(owner)
{
    setWindowTitle(Tr("Редактор данных менеджера тревог..."));
    if (groups)
        FGroups.CopyGroups(*groups);
    FSounds.CopyFrom(&FileData::SoundCatalogue());
    FHelp.CopyFrom(&FileData::HelpCatalogue());
    BuildControls();
    // The three fills block their lists' signals, so the select handlers are called by hand below
    // to bring the fields in line with the chosen rows.
    FillGroups(0);
    FillCatalogueList(true, 0);
    FillCatalogueList(false, 0);
    SoundPage.Default->setText(Q(FSounds.DefaultFileName));
    HelpPage.Default->setText(Q(FHelp.DefaultFileName));
    FillCombos();
    OnSelectGroup();
    OnSelectCatalogueItem(true);
    OnSelectCatalogueItem(false);
    UpdateButtons();
}

// Creates the pages first and connects the signals afterwards, because UpdateButtons, which
// several of these handlers reach, reads controls on all three pages.
void TAlarmDataEditor::BuildControls()
{
    auto* main = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    main->addWidget(Pages);

    BuildDataPage();

    Pages->addTab(BuildCataloguePage(true), Tr("Звуки"));
    Pages->addTab(BuildCataloguePage(false), Tr("Справочники"));

    connect(GroupsListBox, &QListWidget::currentRowChanged, this, [this] { OnSelectGroup(); });
    connect(TagsListBox, &QListWidget::currentRowChanged, this, [this] { OnSelectTagItem(); });
    connect(GroupNameEdit, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(AddGroupButton, &QPushButton::clicked, this, [this] { OnAddGroup(); });
    connect(ChangeGroupButton, &QPushButton::clicked, this, [this] { OnChangeGroup(); });
    connect(DeleteGroupButton, &QPushButton::clicked, this, [this] { OnDeleteGroup(); });
    connect(AddTagButton, &QPushButton::clicked, this, [this] { OnAddTags(); });
    connect(ChangeTagButton, &QPushButton::clicked, this, [this] { OnChangeTagItem(); });
    connect(DeleteTagButton, &QPushButton::clicked, this, [this] { OnDeleteTag(); });
    // Connected after the tabs are added, since inserting the first tab already emits
    // currentChanged.
    connect(Pages, &QTabWidget::currentChanged, this, [this] { OnChangeCurrentTab(); });

    const TAlarmButtons buttons = MakeAlarmButtons(this, [this] { OnOkButton(); });
    OkButton = buttons.Ok;
    CancelButton = buttons.Cancel;
    HelpButton = buttons.Help;
    main->addLayout(buttons.Layout);
}

void TAlarmDataEditor::BuildDataPage()
{
    auto* data = new QWidget(Pages);
    auto* dataLayout = new QHBoxLayout(data);
    auto* lists = new QGroupBox(Tr(" Группы и теги "), data);
    auto* listsLayout = new QVBoxLayout(lists);
    listsLayout->addWidget(new QLabel(Tr("Группы:"), lists));
    GroupsListBox = new QListWidget(lists);
    listsLayout->addWidget(GroupsListBox);
    listsLayout->addWidget(new QLabel(Tr("Теги и переменные:"), lists));
    TagsListBox = new QListWidget(lists);
    listsLayout->addWidget(TagsListBox);
    dataLayout->addWidget(lists);

    auto* right = new QVBoxLayout;
    auto* group = new QGroupBox(Tr(" Свойства группы "), data);
    auto* groupLayout = new QGridLayout(group);
    groupLayout->addWidget(new QLabel(Tr("Имя группы:"), group), 0, 0);
    GroupNameEdit = new QLineEdit(group);
    GroupNameEdit->setMaxLength(255);
    groupLayout->addWidget(GroupNameEdit, 0, 1, 1, 2);
    GroupEnabled = new QCheckBox(Tr("Группа разрешена к использованию"), group);
    groupLayout->addWidget(GroupEnabled, 1, 0, 1, 3);
    AddGroupButton = new QPushButton(Tr("Добавить"), group);
    ChangeGroupButton = new QPushButton(Tr("Изменить"), group);
    DeleteGroupButton = new QPushButton(Tr("Удалить"), group);
    groupLayout->addWidget(AddGroupButton, 2, 0);
    groupLayout->addWidget(ChangeGroupButton, 2, 1);
    groupLayout->addWidget(DeleteGroupButton, 2, 2);
    right->addWidget(group);
    right->addWidget(BuildTagGroup(data));
    dataLayout->addLayout(right);
    Pages->addTab(data, Tr("Данные"));
}

// Builds the fields of one tag definition. ShowDefinition fills them and OnChangeTagItem reads
// them back, so a new field has to be handled in both, and in the enable list of ShowDefinition.
QGroupBox* TAlarmDataEditor::BuildTagGroup(QWidget* data)
{
    auto* tag = new QGroupBox(Tr(" Свойства тега "), data);
    auto* tagLayout = new QGridLayout(tag);
    tagLayout->addWidget(new QLabel(Tr("Приоритет:"), tag), 0, 0);
    PrioritySpin = new QSpinBox(tag);
    // The spin box clamps what it is given: a stored priority of 12 would show as 9, and pressing
    // Change would then store 9. The range also keeps the value within the uint8_t it is cast to.
    PrioritySpin->setRange(0, 9);
    tagLayout->addWidget(PrioritySpin, 0, 1);
    auto* kind = new QGroupBox(Tr(" Тип данных "), tag);
    auto* kindLayout = new QVBoxLayout(kind);
    AlarmRadio = new QRadioButton(Tr("Отключение"), kind);
    WarningRadio = new QRadioButton(Tr("Предупреждение"), kind);
    TagUsed = new QCheckBox(Tr("Тег используется"), kind);
    kindLayout->addWidget(AlarmRadio);
    kindLayout->addWidget(WarningRadio);
    kindLayout->addWidget(TagUsed);
    tagLayout->addWidget(kind, 1, 0, 1, 2);
    auto* conditions = new QGroupBox(Tr(" Условия "), tag);
    auto* conditionsLayout = new QVBoxLayout(conditions);
    const char* conditionNames[] = {"Лог. преобразование (0/1)", "Битовые данные", "В диапазоне изменения",
                                    "Вне диапазона изменения"};
    // The index of a radio button is the number stored in the definition's Condition, so
    // reordering these names would change the meaning of existing data.
    for (int c = 0; c < 4; ++c) {
        ConditionRadio[c] = new QRadioButton(Tr(conditionNames[c]), conditions);
        conditionsLayout->addWidget(ConditionRadio[c]);
        // Connected before the panels exist, which works because no radio button is checked until
        // ShowDefinition runs, after BuildConditionPanels has created them.
        connect(ConditionRadio[c], &QRadioButton::toggled, this, [this] { OnClickConversationRadioButton(); });
    }
    tagLayout->addWidget(conditions, 1, 2, 1, 2);
    tagLayout->addWidget(BuildConditionPanels(tag), 2, 0, 1, 4);

    auto* messages = new QGroupBox(Tr(" Сообщения "), tag);
    auto* messagesLayout = new QFormLayout(messages);
    MessageEdit = new QLineEdit(messages);
    MessageEdit->setMaxLength(255);
    SoundCombo = new QComboBox(messages);
    SoundCombo->setEditable(true);
    HelpCombo = new QComboBox(messages);
    HelpCombo->setEditable(true);
    messagesLayout->addRow(Tr("Текстовое:"), MessageEdit);
    messagesLayout->addRow(Tr("Звуковое:"), SoundCombo);
    messagesLayout->addRow(Tr("Справочное:"), HelpCombo);
    tagLayout->addWidget(messages, 3, 0, 1, 4);
    auto* tagButtons = new QHBoxLayout;
    AddTagButton = new QPushButton(Tr("Добавить..."), tag);
    ChangeTagButton = new QPushButton(Tr("Изменить"), tag);
    DeleteTagButton = new QPushButton(Tr("Удалить"), tag);
    tagButtons->addWidget(AddTagButton);
    tagButtons->addWidget(ChangeTagButton);
    tagButtons->addWidget(DeleteTagButton);
    tagLayout->addLayout(tagButtons, 4, 0, 1, 4);
    return tag;
}

// Builds one panel per kind of condition setting. The order of the addWidget calls is fixed by
// OnClickConversationRadioButton, which selects by index: 0 for the logical value, 1 for the bit,
// 2 for the limits shared by both range conditions.
QGroupBox* TAlarmDataEditor::BuildConditionPanels(QGroupBox* tag)
{
    auto* extra = new QGroupBox(Tr(" Дополнительно "), tag);
    auto* extraLayout = new QVBoxLayout(extra);
    ConditionPanels = new QStackedWidget(extra);
    // Radio buttons exclude one another within the same parent widget. Separate parents keep the
    // 0/1 pair here independent of the 0/1 pair on the bit panel.
    auto* logical = new QWidget(ConditionPanels);
    auto* logicalLayout = new QHBoxLayout(logical);
    logicalLayout->addWidget(new QLabel(Tr("Аварийное значение:"), logical));
    for (int v = 0; v < 2; ++v) {
        LogicalValue[v] = new QRadioButton(QString::number(v), logical);
        logicalLayout->addWidget(LogicalValue[v]);
    }
    ConditionPanels->addWidget(logical);
    auto* bit = new QWidget(ConditionPanels);
    auto* bitLayout = new QHBoxLayout(bit);
    bitLayout->addWidget(new QLabel(Tr("Аварийное значение:"), bit));
    for (int v = 0; v < 2; ++v) {
        BitValue[v] = new QRadioButton(QString::number(v), bit);
        bitLayout->addWidget(BitValue[v]);
    }
    bitLayout->addWidget(new QLabel(Tr("Использовать бит:"), bit));
    BitSpin = new QSpinBox(bit);
    BitSpin->setRange(0, 31);
    bitLayout->addWidget(BitSpin);
    ConditionPanels->addWidget(bit);
    auto* range = new QWidget(ConditionPanels);
    auto* rangeLayout = new QFormLayout(range);
    LowEdit = new QLineEdit(QStringLiteral("0.0"), range);
    HighEdit = new QLineEdit(QStringLiteral("0.0"), range);
    rangeLayout->addRow(Tr("Нижний предел:"), LowEdit);
    rangeLayout->addRow(Tr("Верхний предел:"), HighEdit);
    ConditionPanels->addWidget(range);
    extraLayout->addWidget(ConditionPanels);
    return extra;
}

// Builds the sound page or the help page from one layout, storing the controls in the structure
// that Page returns. The player buttons are created for sounds only, which is why UpdateButtons
// tests Play before using it.
QWidget* TAlarmDataEditor::BuildCataloguePage(bool sounds)
{
    TCataloguePage& p = Page(sounds);
    auto* page = new QGroupBox(sounds ? Tr(" Библиотека звуков ") : Tr(" Библиотека справочников "), Pages);
    auto* layout = new QGridLayout(page);
    p.List = new QListWidget(page);
    layout->addWidget(p.List, 0, 0, 7, 1);
    p.Key = new QLineEdit(page);
    p.Key->setMaxLength(255);
    p.File = new QLineEdit(page);
    p.File->setMaxLength(255);
    p.FileButton = new QPushButton(QStringLiteral("..."), page);
    p.Comment = new QPlainTextEdit(page);
    p.Enabled = new QCheckBox(sounds ? Tr("Звук используется") : Tr("Справочник используется"), page);
    layout->addWidget(new QLabel(Tr("Ключ:"), page), 0, 1);
    layout->addWidget(p.Key, 0, 2, 1, 2);
    layout->addWidget(new QLabel(Tr("Файл:"), page), 1, 1);
    layout->addWidget(p.File, 1, 2);
    layout->addWidget(p.FileButton, 1, 3);
    layout->addWidget(new QLabel(Tr("Комментарий:"), page), 2, 1, 1, 3);
    layout->addWidget(p.Comment, 3, 1, 1, 3);
    layout->addWidget(p.Enabled, 4, 1, 1, 3);
    auto* buttons = new QHBoxLayout;
    p.Add = new QPushButton(Tr("Добавить..."), page);
    p.Change = new QPushButton(Tr("Изменить"), page);
    p.Delete = new QPushButton(Tr("Удалить"), page);
    buttons->addWidget(p.Add);
    buttons->addWidget(p.Change);
    buttons->addWidget(p.Delete);
    layout->addLayout(buttons, 5, 1, 1, 3);
    auto* io = new QHBoxLayout;
    if (sounds) {
        // The player: play, pause and stop of the selected entry's file.
        p.Play = new QPushButton(Tr("Играть"), page);
        p.Pause = new QPushButton(Tr("Пауза"), page);
        p.Stop = new QPushButton(Tr("Стоп"), page);
        io->addWidget(p.Play);
        io->addWidget(p.Pause);
        io->addWidget(p.Stop);
        connect(p.Play, &QPushButton::clicked, this, [this] { OnPlaySound(); });
        connect(p.Pause, &QPushButton::clicked, this, [this] {
            if (FPlayer)
                FPlayer->Pause();
            // Play stays enabled during a pause, so the user can go on from here with either Play
            // or Stop.
            SetPlayerButtons(true, true, true);
        });
        connect(p.Stop, &QPushButton::clicked, this, [this] {
            if (FPlayer)
                FPlayer->Stop();
            SetPlayerButtons(true, false, false);
        });
    }
    p.Import = new QPushButton(Tr("Импорт..."), page);
    p.Export = new QPushButton(Tr("Экспорт..."), page);
    io->addStretch();
    io->addWidget(p.Import);
    io->addWidget(p.Export);
    layout->addLayout(io, 6, 1, 1, 3);
    p.Default = new QLineEdit(page);
    p.Default->setMaxLength(255);
    p.DefaultButton = new QPushButton(QStringLiteral("..."), page);
    layout->addWidget(new QLabel(sounds ? Tr("Звук по умолчанию:") : Tr("Справочник по умолчанию:"), page), 7, 0, 1, 2);
    layout->addWidget(p.Default, 7, 2);
    layout->addWidget(p.DefaultButton, 7, 3);

    connect(p.List, &QListWidget::currentRowChanged, this, [this, sounds] { OnSelectCatalogueItem(sounds); });
    connect(p.Add, &QPushButton::clicked, this, [this, sounds] { OnAddCatalogueItem(sounds); });
    connect(p.Change, &QPushButton::clicked, this, [this, sounds] { OnChangeCatalogueItem(sounds); });
    connect(p.Delete, &QPushButton::clicked, this, [this, sounds] { OnDeleteCatalogueItem(sounds); });
    connect(p.Import, &QPushButton::clicked, this, [this, sounds] { OnImport(sounds); });
    connect(p.Export, &QPushButton::clicked, this, [this, sounds] { OnExport(sounds); });
    // Shared by the entry's file button and the default file button. Sounds are picked starting
    // from the project folder, help files from Data/Alarms/Help below it.
    auto pickInto = [this, sounds](QLineEdit* edit) {
        const std::string folder =
            FileData::TCustomDataFile::ProjectFolder() + (sounds ? std::string() : std::string("Data/Alarms/Help"));
        const std::string chosen =
            PickFile(this, sounds ? "Открыть звуковой файл..." : "Выберете файл справочника...",
                     sounds ? "Звуковые файлы (*.wav)" : "Файлы формата RTF (*.rtf);;Файлы формата HTML (*.html)",
                     folder, false, sounds ? "wav" : "rtf");
        // Only the bare file name is kept: picking Data/Alarms/Help/pump.rtf puts pump.rtf in the
        // field. A cancelled dialog leaves the field as it was.
        if (!chosen.empty())
            edit->setText(QFileInfo(Q(chosen)).fileName());
    };
    // pickInto is a local and is captured by copy. p refers to the dialog's own page structure, so
    // the reference is still valid when the button is clicked later.
    connect(p.FileButton, &QPushButton::clicked, this, [pickInto, &p] { pickInto(p.File); });
    connect(p.DefaultButton, &QPushButton::clicked, this, [pickInto, &p] { pickInto(p.Default); });
    return page;
}

// Uses the list row directly as an index into FGroups, so the list must be refilled after each
// change to the groups. The pointer belongs to FGroups and is dead once that group is freed.
// Returns null when no row is current.
AlarmDefs::TAlarmGroup* TAlarmDataEditor::SelectedGroup() const
{
    const int row = GroupsListBox->currentRow();
    return row >= 0 ? FGroups.At(row) : nullptr;
}

// The tag row is likewise the position in the group's Tags, which is why OnDeleteTag removes the
// row and the definition together.
AlarmDefs::TAlarmDefinition* TAlarmDataEditor::SelectedTag() const
{
    AlarmDefs::TAlarmGroup* group = SelectedGroup();
    const int row = TagsListBox->currentRow();
    return group && row >= 0 ? group->Tags->At(row) : nullptr;
}

// Derives the enabled state of the buttons and lists from the current selections. It is called
// after each selection change and on each edit of the group name, because adding a group needs a
// name that isn't blank.
void TAlarmDataEditor::UpdateButtons()
{
    AddGroupButton->setEnabled(!StrUtils::Trim(S(GroupNameEdit->text())).empty());
    const bool group = SelectedGroup() != nullptr;
    ChangeGroupButton->setEnabled(group);
    DeleteGroupButton->setEnabled(group);
    GroupsListBox->setEnabled(GroupsListBox->count() > 0);
    TagsListBox->setEnabled(TagsListBox->count() > 0);
    AddTagButton->setEnabled(group);
    const bool tag = SelectedTag() != nullptr;
    ChangeTagButton->setEnabled(tag);
    DeleteTagButton->setEnabled(tag);
    for (const bool sounds : {true, false}) {
        TCataloguePage& p = Page(sounds);
        const bool selected = p.List->currentRow() >= 0;
        p.Change->setEnabled(selected);
        p.Delete->setEnabled(selected);
        p.List->setEnabled(p.List->count() > 0);
        // While a sound plays, its buttons belong to OnPlaySound and the player's callbacks;
        // without this test, typing in the group name would reset them in the middle of a sound.
        if (p.Play && !FPlaying) {
            const bool file = !FSounds.ResolvePath(S(p.Key->text()), true).empty();
            SetPlayerButtons(file, false, false);
        }
    }
}

void TAlarmDataEditor::SetPlayerButtons(bool play, bool pause, bool stop)
{
    SoundPage.Play->setEnabled(play);
    SoundPage.Pause->setEnabled(pause);
    SoundPage.Stop->setEnabled(stop);
}

// Finds the file by key in the working catalogue FSounds, so a file name typed on the page isn't
// played until Add or Change has stored it.
void TAlarmDataEditor::OnPlaySound()
{
    const std::string path = FSounds.ResolvePath(S(SoundPage.Key->text()), true);
    if (path.empty())
        return;
    // The player is created on the first play and reused, with its end callback set just once.
    if (!FPlayer) {
        FPlayer = AlarmSound::MakePlayer();
        // At the end of a sound only "play" stays enabled.
        FPlayer->OnFinished = [this] {
            // Cleared so that UpdateButtons may manage the player buttons again.
            FPlaying = false;
            SetPlayerButtons(true, false, false);
        };
    }
    if (!FPlayer->Open(path))
        return;
    FPlayer->Play();
    FPlaying = true;
    SetPlayerButtons(true, true, true);
}

// Rebuilds the list from FGroups and selects a row, clamped to what is left. The list's signals
// are blocked, so the caller must follow with OnSelectGroup to refresh the tags and fields.
void TAlarmDataEditor::FillGroups(int select)
{
    const QSignalBlocker blocker(GroupsListBox);
    GroupsListBox->clear();
    for (const std::string& name : AlarmDefs::GroupNames(FGroups))
        GroupsListBox->addItem(Q(name));
    // An empty list is skipped because std::clamp needs a lower bound no greater than the upper
    // one, and the upper one would be -1.
    if (GroupsListBox->count() > 0)
        GroupsListBox->setCurrentRow(std::clamp(select, 0, GroupsListBox->count() - 1));
    // Row contents may have changed under an unchanged name, which OnSelectGroup can't tell from
    // the name alone.
    FReload = true;
}

void TAlarmDataEditor::OnSelectGroup()
{
    AlarmDefs::TAlarmGroup* group = SelectedGroup();
    if (!group) {
        // With no group left, the tag list is emptied first, since ShowDefinition disables the tag
        // fields by looking at that list's count.
        const QSignalBlocker blocker(TagsListBox);
        TagsListBox->clear();
        ShowDefinition();
        UpdateButtons();
        return;
    }
    // FReload forces the refill when the name box already matches, as it does after OnAddTags has
    // added tags to the group being shown.
    if (S(GroupNameEdit->text()) != group->Name() || FReload) {
        FReload = false;
        GroupNameEdit->setText(Q(group->Name()));
        GroupEnabled->setChecked(group->Enabled());
        // Selecting the first tag stays silent here; ShowDefinition is called once below, after
        // the list is complete.
        const QSignalBlocker blocker(TagsListBox);
        TagsListBox->clear();
        for (int32_t i = 0; i < group->Tags->Count; ++i)
            TagsListBox->addItem(Q(AlarmDefs::Text(group->Tags->At(i)->TagName)));
        if (TagsListBox->count() > 0)
            TagsListBox->setCurrentRow(0);
    }
    ShowDefinition();
    UpdateButtons();
}

void TAlarmDataEditor::OnSelectTagItem()
{
    ShowDefinition();
    UpdateButtons();
}

// Copies the selected definition into the fields. Without a selected tag it only sets the enabled
// state and leaves the old values in place.
void TAlarmDataEditor::ShowDefinition()
{
    const AlarmDefs::TAlarmDefinition* d = SelectedTag();
    const bool any = TagsListBox->count() > 0;
    for (QWidget* w : std::initializer_list<QWidget*>{PrioritySpin, AlarmRadio, WarningRadio, TagUsed, ConditionPanels,
                                                      MessageEdit, SoundCombo, HelpCombo, ConditionRadio[0],
                                                      ConditionRadio[1], ConditionRadio[2], ConditionRadio[3]})
        w->setEnabled(any);
    if (!d)
        return;
    (d->Kind == AlarmDefs::akAlarm ? AlarmRadio : WarningRadio)->setChecked(true);
    TagUsed->setChecked(d->TagUsed != 0);
    PrioritySpin->setValue(d->Priority);
    // Condition is used as an index into four radio buttons, so a stored value above 3 is passed
    // over and the previous choice stays checked.
    if (d->Condition <= 3)
        ConditionRadio[d->Condition]->setChecked(true);
    // One stored AlarmValue feeds both 0/1 pairs, so the right value is on show whichever panel
    // the condition brings up.
    LogicalValue[d->AlarmValue ? 1 : 0]->setChecked(true);
    BitValue[d->AlarmValue ? 1 : 0]->setChecked(true);
    BitSpin->setValue(d->BitNumber);
    LowEdit->setText(Q(NumberText(d->LowLimit)));
    HighEdit->setText(Q(NumberText(d->HighLimit)));
    MessageEdit->setText(Q(AlarmDefs::Text(d->Message)));
    SoundCombo->setCurrentText(Q(AlarmDefs::Text(d->SoundName)));
    HelpCombo->setCurrentText(Q(AlarmDefs::Text(d->HelpName)));
    // Called directly because a radio button that was already checked emits no toggled signal.
    OnClickConversationRadioButton();
}

// Shows the panel that fits the checked condition. Switching between two radio buttons emits
// toggled for both, so this runs twice; it reads the current state instead of the signal's
// argument, which makes the repeat harmless.
void TAlarmDataEditor::OnClickConversationRadioButton()
{
    if (ConditionRadio[0]->isChecked())
        ConditionPanels->setCurrentIndex(0);
    else if (ConditionRadio[1]->isChecked())
        ConditionPanels->setCurrentIndex(1);
    else if (ConditionRadio[2]->isChecked() || ConditionRadio[3]->isChecked())
        ConditionPanels->setCurrentIndex(2);
}

// A blank name or one already in use is ignored without a message. The new row is found through
// IndexOfGroup, not assumed to be the last.
void TAlarmDataEditor::OnAddGroup()
{
    const std::string name = Cut255(StrUtils::Trim(S(GroupNameEdit->text())));
    if (name.empty() || FGroups.FindGroup(name))
        return;
    auto group = std::make_unique<AlarmDefs::TAlarmGroup>();
    AlarmDefs::SetText(group->Record.Name, name);
    group->Record.Enabled = GroupEnabled->isChecked();
    FGroups.AddGroup(group);
    FillGroups(FGroups.IndexOfGroup(name));
    OnSelectGroup();
}

// Applies name and enabled flag by building a replacement group with the same tags, then swapping
// it in for the selected one.
void TAlarmDataEditor::OnChangeGroup()
{
    AlarmDefs::TAlarmGroup* group = SelectedGroup();
    const std::string name = Cut255(StrUtils::Trim(S(GroupNameEdit->text())));
    if (!group || name.empty())
        return;
    // The name may belong to the selected group itself, as when only the flag changes, but not to
    // another. With groups A and B and row 1 selected, typing A gives holder 0 and is refused,
    // while B gives 1 and goes through.
    const int32_t holder = FGroups.IndexOfGroup(name);
    if (holder >= 0 && holder != GroupsListBox->currentRow())
        return;
    auto renamed = std::make_unique<AlarmDefs::TAlarmGroup>();
    AlarmDefs::SetText(renamed->Record.Name, name);
    renamed->Record.Enabled = GroupEnabled->isChecked();
    // The tags must be copied before FreeAt, which ends the life of the group they come from.
    // Freeing before adding also means the list never holds the same name twice.
    renamed->Tags->CopyDefinitions(*group->Tags);
    FGroups.FreeAt(GroupsListBox->currentRow());
    FGroups.AddGroup(renamed);
    FillGroups(FGroups.IndexOfGroup(name));
    OnSelectGroup();
}

void TAlarmDataEditor::OnDeleteGroup()
{
    const int row = GroupsListBox->currentRow();
    if (row < 0)
        return;
    FGroups.FreeAt(row);
    // Passing the deleted row selects the group that moved up into its place. Deleting row 2 of
    // three leaves two rows, so FillGroups clamps the 2 to 1.
    FillGroups(row);
    OnSelectGroup();
}

// Adds the tags chosen in the picker, which returns their names as text with one name per line. A
// name the variable lookup doesn't know is skipped without a message.
void TAlarmDataEditor::OnAddTags()
{
    AlarmDefs::TAlarmGroup* group = SelectedGroup();
    if (!group)
        return;
    std::string names;
    const auto tagDialog = [this](std::string& value) {
        TagSelectDialog::TTagSelectOptions options;
        options.MultiSelect = true;
        return TagSelectDialog::ExecuteTagSelectDialog(this, options, value);
    };
    if (!HostUi::Ui().Pick(HostUi::TPick::Tags, this, names, tagDialog))
        return;
    for (const QString& line : Q(names).split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
        CoreRecords::TVariableInfo info;
        // Zeroed on each pass, so nothing from the previous tag can carry over into the next
        // definition.
        std::memset(&info, 0, sizeof info);
        int32_t unused = 0;
        const std::string name = Cp1251::FromUtf8(StrUtils::Trim(S(line)));
        if (VLGetVariableInfoByName(name.c_str(), &unused, &info) == 0)
            group->Tags->AddDefinition(AlarmDefs::DefinitionFromInfo(info));
    }
    // The group and its name are unchanged, so without this flag OnSelectGroup would keep the old
    // tag list.
    FReload = true;
    OnSelectGroup();
}

// Writes the fields into the selected definition in place, so the tag list needs no refill.
void TAlarmDataEditor::OnChangeTagItem()
{
    AlarmDefs::TAlarmDefinition* d = SelectedTag();
    if (!d)
        return;
    d->Kind = AlarmRadio->isChecked() ? AlarmDefs::akAlarm : AlarmDefs::akWarning;
    d->TagUsed = TagUsed->isChecked();
    d->Priority = static_cast<uint8_t>(PrioritySpin->value());
    d->Condition = 0;
    for (uint8_t c = 0; c < 4; ++c)
        if (ConditionRadio[c]->isChecked())
            d->Condition = c;
    // Both 0/1 pairs hold a choice, so the condition decides which one counts: the bit panel for
    // acBit, the logical panel otherwise, the range conditions included.
    if (d->Condition == AlarmDefs::acBit)
        d->AlarmValue = BitValue[1]->isChecked() ? 1 : 0;
    else
        d->AlarmValue = LogicalValue[0]->isChecked() ? 0 : 1;
    d->BitNumber = BitSpin->value();
    // Text that isn't a number is stored as 0: a limit of "abc" becomes 0.
    d->LowLimit = static_cast<float>(NumFmt::StrToFloatDef(S(LowEdit->text()), 0));
    d->HighLimit = static_cast<float>(NumFmt::StrToFloatDef(S(HighEdit->text()), 0));
    AlarmDefs::SetText(d->Message, S(MessageEdit->text()));
    AlarmDefs::SetText(d->SoundName, S(SoundCombo->currentText()));
    AlarmDefs::SetText(d->HelpName, S(HelpCombo->currentText()));
    // Reads the definition back into the fields, so the user sees what was really stored, such as
    // a limit that fell back to 0.
    ShowDefinition();
}

void TAlarmDataEditor::OnDeleteTag()
{
    AlarmDefs::TAlarmGroup* group = SelectedGroup();
    const int row = TagsListBox->currentRow();
    if (!group || row < 0)
        return;
    group->Tags->FreeAt(row);
    // Blocked so that removing the row doesn't run OnSelectTagItem halfway through; the refresh
    // follows below, once the new row is set.
    const QSignalBlocker blocker(TagsListBox);
    // takeItem hands ownership of the item to the caller, so it has to be deleted here.
    delete TagsListBox->takeItem(row);
    if (TagsListBox->count() > 0)
        TagsListBox->setCurrentRow(std::min(row, TagsListBox->count() - 1));
    ShowDefinition();
    UpdateButtons();
}

void TAlarmDataEditor::FillCatalogueList(bool sounds, int select)
{
    TCataloguePage& p = Page(sounds);
    const QSignalBlocker blocker(p.List);
    p.List->clear();
    for (const std::string& key : Catalogue(sounds).Keys())
        p.List->addItem(Q(key));
    if (p.List->count() > 0)
        p.List->setCurrentRow(std::clamp(select, 0, p.List->count() - 1));
}

// Loads the selected entry into the page's fields, or blanks them and ticks the enabled box when
// nothing is selected, ready for a new entry.
void TAlarmDataEditor::OnSelectCatalogueItem(bool sounds)
{
    TCataloguePage& p = Page(sounds);
    // A sound still playing belongs to the entry just left. Clearing FPlaying also lets
    // UpdateButtons set the player buttons for the new key.
    if (sounds && FPlayer) {
        FPlayer->Stop();
        FPlaying = false;
    }
    int32_t position = -1;
    const QListWidgetItem* item = p.List->currentItem();
    // Looked up by the key text, not by row, because OnChangeCatalogueItem moves a row to the end
    // of the list while overwriting the entry where it stands.
    const FileData::TCatalogueEntry* e = item ? Catalogue(sounds).FindEntry(S(item->text()), position) : nullptr;
    if (!e) {
        p.Key->clear();
        p.File->clear();
        p.Comment->clear();
        p.Enabled->setChecked(true);
    } else {
        p.Key->setText(Q(AlarmDefs::Text(e->Key)));
        p.File->setText(Q(AlarmDefs::Text(e->FileName)));
        p.Comment->setPlainText(Q(AlarmDefs::Text(e->Comment)));
        p.Enabled->setChecked(e->Enabled != 0);
    }
    UpdateButtons();
}

void TAlarmDataEditor::OnAddCatalogueItem(bool sounds)
{
    TCataloguePage& p = Page(sounds);
    const std::string key = StrUtils::Trim(S(p.Key->text()));
    if (key.empty())
        return;
    // The key and file boxes are limited to 255 characters, but a QPlainTextEdit has no such
    // limit, so the comment has to be cut here.
    const FileData::TCatalogueEntry e = FileData::MakeEntry(
        key, StrUtils::Trim(S(p.File->text())), Cut255(S(p.Comment->toPlainText())), p.Enabled->isChecked());
    // If the catalogue refuses the entry, the list and the combo boxes stay as they were.
    if (!Catalogue(sounds).AddEntry(e))
        return;
    const QSignalBlocker blocker(p.List);
    p.List->addItem(Q(key));
    p.List->setCurrentRow(p.List->count() - 1);
    FillCombos();
    UpdateButtons();
}

// Overwrites the selected entry, possibly under a new key. A key held by another entry is refused
// without a message; the entry's own key is accepted, so the file or comment can be changed alone.
void TAlarmDataEditor::OnChangeCatalogueItem(bool sounds)
{
    TCataloguePage& p = Page(sounds);
    FileData::TCustomDataFile& c = Catalogue(sounds);
    const QListWidgetItem* item = p.List->currentItem();
    const std::string key = StrUtils::Trim(S(p.Key->text()));
    if (!item || key.empty())
        return;
    int32_t position = -1, holder = -1;
    FileData::TCatalogueEntry* e = c.FindEntry(S(item->text()), position);
    if (!e || (c.FindEntry(key, holder) && holder != position))
        return;
    *e = FileData::MakeEntry(key, StrUtils::Trim(S(p.File->text())), Cut255(S(p.Comment->toPlainText())),
                             p.Enabled->isChecked());
    // The key was written straight into the entry, so the index must be rebuilt before the next
    // FindEntry, which OnSelectCatalogueItem makes below.
    c.RebuildIndex();
    const QSignalBlocker blocker(p.List);
    // This destroys the object item points to, so its text must not be read after this line.
    delete p.List->takeItem(p.List->currentRow());
    p.List->addItem(Q(key));
    p.List->setCurrentRow(p.List->count() - 1);
    OnSelectCatalogueItem(sounds);
    FillCombos();
}

void TAlarmDataEditor::OnDeleteCatalogueItem(bool sounds)
{
    TCataloguePage& p = Page(sounds);
    const QListWidgetItem* item = p.List->currentItem();
    int32_t position = -1;
    if (!item || !Catalogue(sounds).FindEntry(S(item->text()), position))
        return;
    Catalogue(sounds).DeleteEntry(position);
    // position is a place in the catalogue, not a list row. Refilling the list from Keys first
    // makes it usable as a row again, clamped when the last entry was deleted.
    FillCatalogueList(sounds, position);
    OnSelectCatalogueItem(sounds);
    FillCombos();
}

// Replaces the working catalogue with the chosen file instead of merging the two. The shared
// catalogue isn't touched until OK.
void TAlarmDataEditor::OnImport(bool sounds)
{
    const std::string file =
        PickFile(this, "Импортировать данные...",
                 sounds ? "Звуковые данные менеджера тревог (*.asd)" : "Справочники менеджера тревог (*.ahd)",
                 FileData::TCustomDataFile::ProjectFolder(), false, sounds ? "asd" : "ahd");
    if (file.empty())
        return;
    FileData::TCustomDataFile& c = Catalogue(sounds);
    c.FreeAll();
    c.ImportFrom(file);
    FillCatalogueList(sounds, 0);
    // The box must follow the import, because OnOkButton takes the default file name from the box
    // and not from the catalogue.
    Page(sounds).Default->setText(Q(c.DefaultFileName));
    OnSelectCatalogueItem(sounds);
    FillCombos();
}

void TAlarmDataEditor::OnExport(bool sounds)
{
    const std::string file =
        PickFile(this, "Экспортировать данные...",
                 sounds ? "Звуковые данные менеджера тревог (*.asd)" : "Справочники менеджера тревог (*.ahd)",
                 FileData::TCustomDataFile::ProjectFolder(), true, sounds ? "asd" : "ahd");
    if (file.empty())
        return;
    FileData::TCustomDataFile& c = Catalogue(sounds);
    // The box is otherwise copied only on OK, so an export would miss a default file typed since
    // then.
    c.DefaultFileName = S(Page(sounds).Default->text());
    if (!sounds) {
        c.Folder = FileData::kHelpFolder;
        c.Relative = 1;
    }
    c.ExportTo(file);
}

// Refills the choices from both working catalogues while keeping the text on show. Both combo
// boxes are editable, so the text can be put back even if its key has been deleted or was never in
// the list.
void TAlarmDataEditor::FillCombos()
{
    // Saved first because clear also empties the edit line, which would lose a choice not yet
    // stored by Change.
    const QString sound = SoundCombo->currentText(), help = HelpCombo->currentText();
    SoundCombo->clear();
    HelpCombo->clear();
    for (const std::string& k : FSounds.Keys())
        SoundCombo->addItem(Q(k));
    for (const std::string& k : FHelp.Keys())
        HelpCombo->addItem(Q(k));
    SoundCombo->setCurrentText(sound);
    HelpCombo->setCurrentText(help);
}

void TAlarmDataEditor::OnChangeCurrentTab()
{
    FillCombos();
}

// Checks the groups by rebuilding their index. If that fails, the user sees the reason and may go
// back with No; another answer accepts the data as it is.
void TAlarmDataEditor::OnOkButton()
{
    std::string message;
    if (!FGroups.RebuildIndex(message)) {
        const int answer = QuestionMessage(WidgetWindow::HandleOf(this),
                                           Cp1251::FromUtf8(HBremsolt::TranslateText("Внимание")).c_str(),
                                           Cp1251::FromUtf8(message).c_str(), 0);
        if (answer == MsgBoxes::kNo)
            return;
    }
    // Set before accept, since ShowAlarmDataEditor copies both catalogues out of the dialog as
    // soon as it returns.
    FSounds.Folder = FileData::kSoundFolder;
    FSounds.DefaultFileName = S(SoundPage.Default->text());
    FSounds.Relative = 1;
    FHelp.Folder = FileData::kHelpFolder;
    FHelp.DefaultFileName = S(HelpPage.Default->text());
    FHelp.Relative = 1;
    accept();
}

// Runs the editor and returns true if the user accepted. With null groups just the catalogues are
// stored. A catalogue that can't be written is journalled, and the result is still true because
// the changes are already in memory.
bool ShowAlarmDataEditor(QWidget* owner, AlarmDefs::TTagGroupList* groups)
{
    // Has to come before the editor is constructed, as its constructor copies the shared
    // catalogues.
    LoadProjectCatalogues();
    TAlarmDataEditor editor(owner, groups);
    if (!HostUi::Ui().RunDialog(editor))
        return false;
    if (groups) {
        // The old groups go first, so the edited list replaces them instead of adding to them.
        groups->FreeAll();
        groups->CopyGroups(editor.Groups());
    }
    FileData::SoundCatalogue().CopyFrom(&editor.Sounds());
    FileData::HelpCatalogue().CopyFrom(&editor.Help());
    // Written to the project, where a running scheme reads them again.
    SaveCatalogue(FileData::SoundCatalogue(), kSoundCatalogueFile);
    SaveCatalogue(FileData::HelpCatalogue(), kHelpCatalogueFile);
    return true;
}

}  // namespace AlarmsDataEditor
