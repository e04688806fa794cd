/*
 * A modal picker that narrows from source to group to type and returns the chosen names as text. A
 * change runs down one chain: Refill lists the groups if the source changed, then the tags, and
 * TagChosen brings the description and the OK button into line. The lists' signals are blocked
 * while they are filled, so the chain does not start itself again. One static record carries the
 * choices between calls: the constructor starts from it and accept updates it, so a cancelled
 * dialog leaves behind at most the preselected name and its group.
 */
#include "kit/dialogs/TagSelectDialog.h"

#include "core/HostUi.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <initializer_list>

#include "kit/dialogs/TagPicker.h"
#include "kit/painters/GradientPaint.h"
#include "platform/text/StrUtils.h"

namespace TagSelectDialog {

namespace {

constexpr Canvas::TColor kLogoColour = 0xE6DED9;
constexpr Canvas::TColor kWhite = 0xFFFFFF;

QString Q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// Selects the item whose text is name (letter case ignored, as the directory compares
// names); false when there is none.
bool SelectByName(QListWidget* list, const std::string& name)
{
    for (int i = 0; i < list->count(); ++i) {
        if (StrUtils::AnsiSameText(list->item(i)->text().toStdString(), name)) {
            // Makes the row current and the only selected one; ChosenTag looks at both.
            list->setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
            return true;
        }
    }
    return false;
}

// A group box holding widgets in a row (QHBoxLayout) or a column (QVBoxLayout).
template <class Layout>
QGroupBox* Boxed(const QString& title, std::initializer_list<QWidget*> widgets)
{
    auto* box = new QGroupBox(title);
    auto* layout = new Layout(box);
    // Adding a widget to the box's layout also makes the box its parent.
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    return box;
}

// Returns the widget, so that a control can be created and named within the constructor's
// initializer list.
template <class T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

// Sets neither a frame nor FirstEntries, which gives the compact form with lists that wait for a
// choice.
TLook LibraryLook()
{
    TLook look;
    look.TypeCaptions = {QStringLiteral("Аналоговые"), QStringLiteral("Дискретные"), QStringLiteral("Логические")};
    return look;
}

}  // namespace

TLastDialogParams& LastDialogParams()
{
    // Built at the first call and handed out by reference, so the constructor and accept work on
    // the same record.
    static TLastDialogParams params;
    return params;
}

TTagSelectDialog::TTagSelectDialog(QWidget* owner, const TTagSelectOptions& options, const std::string& preselected)
    : TTagSelectDialog(owner, options, preselected, LibraryLook())
{
}

// The controls are made without a parent: the form's layout adopts them, so the tab order
// follows the form.
TTagSelectDialog::TTagSelectDialog(QWidget* owner, const TTagSelectOptions& options, const std::string& preselected,
                                   const TLook& look)
    : QDialog(owner),
      TagsRadio(Named(new QRadioButton(QStringLiteral("Тегов")), "TagsRadio")),
      VariablesRadio(Named(new QRadioButton(QStringLiteral("Переменных")), "VariablesRadio")),
      AnalogCheck(Named(new QCheckBox(look.TypeCaptions[0]), "AnalogCheck")),
      DiscreteCheck(Named(new QCheckBox(look.TypeCaptions[1]), "DiscreteCheck")),
      LogicalCheck(Named(new QCheckBox(look.TypeCaptions[2]), "LogicalCheck")),
      GroupList(Named(new QListWidget, "GroupList")),
      TagList(Named(new QListWidget, "TagList")),
      Description(Named(new QLabel, "Description")),
      OkButton(Named(new QPushButton(QStringLiteral("Да")), "OkButton")),
      CancelButton(Named(new QPushButton(QStringLiteral("Отмена")), "CancelButton")),
      Options(options),
      FirstEntries(look.FirstEntries)
{
    setWindowTitle(QStringLiteral("Выбрать теги или переменные..."));
    OkButton->setDefault(true);
    // The form is arranged before any button is ticked: radio buttons exclude each other only
    // among children of one parent, and these get their parent here.
    if (look.Frame)
        ArrangeFramed(*look.Frame);
    else
        ArrangeCompact();

    TLastDialogParams& last = LastDialogParams();
    TagsRadio->setEnabled(options.TagsAllowed);
    VariablesRadio->setEnabled(options.VariablesAllowed);
    // The remembered source counts only when there is a choice. With neither source allowed no
    // button is ticked, and both lists stay empty.
    if (options.TagsAllowed && options.VariablesAllowed)
        (last.ShowTags ? TagsRadio : VariablesRadio)->setChecked(true);
    else if (options.TagsAllowed)
        TagsRadio->setChecked(true);
    else if (options.VariablesAllowed)
        VariablesRadio->setChecked(true);

    const struct {
        QCheckBox* Box;
        bool Allowed;
        bool Remembered;
    } types[] = {{AnalogCheck, options.AnalogAllowed, last.Analog},
                 {DiscreteCheck, options.DiscreteAllowed, last.Discrete},
                 {LogicalCheck, options.LogicalAllowed, last.Logical}};
    for (const auto& t : types) {
        // A type that is not allowed is unticked as well as disabled, because FillTags looks only
        // at the ticks.
        t.Box->setChecked(t.Allowed && t.Remembered);
        t.Box->setEnabled(t.Allowed);
    }
    TagList->setSelectionMode(options.MultiSelect ? QAbstractItemView::ExtendedSelection
                                                  : QAbstractItemView::SingleSelection);

    // A preselected name decides the group and tag to show.
    const std::string start = StrUtils::Trim(preselected);
    // In multiple selection the text may be several names joined by CR LF, which cannot be looked
    // up as one name.
    if (!options.MultiSelect && !start.empty()) {
        last.Tag = start;
        // For a name without a known group the remembered group stays, and the name is then
        // searched for there.
        if (std::string group = TagPicker::GroupOf(start); !group.empty())
            last.Group = group;
    }

    // The group and tag chosen last.
    FillGroups();
    const bool lastGroup = SelectByName(GroupList, last.Group);
    // Called by hand, because the group list's signal is not connected yet.
    FillTags();
    // Skipped when the remembered group is gone: with FirstEntries the tags then listed belong to
    // the first group, where an equal name would be a chance match.
    if (lastGroup)
        SelectByName(TagList, last.Tag);
    // Gives the description and the OK button their first state, even when no tag was selected.
    TagChosen();

    // Connected only now, so that the ticks and selections made above do not start a refill. One
    // radio button is enough: the two exclude each other, so a switch either way toggles
    // TagsRadio, and the lists are refilled once.
    connect(TagsRadio, &QRadioButton::toggled, this, [this] { Refill(true); });
    for (QCheckBox* box : {AnalogCheck, DiscreteCheck, LogicalCheck})
        connect(box, &QCheckBox::toggled, this, [this] { Refill(false); });
    connect(GroupList, &QListWidget::currentRowChanged, this, [this] { Refill(false); });
    connect(TagList, &QListWidget::itemSelectionChanged, this, [this] { TagChosen(); });
    // Leads to the accept override, like the OK button, so both ways store the result and the
    // memory.
    connect(TagList, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(OkButton, &QPushButton::clicked, this, [this] { accept(); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TTagSelectDialog::ArrangeCompact()
{
    auto* lists = new QHBoxLayout;
    lists->addWidget(GroupList);
    lists->addWidget(TagList);
    // The box only places the buttons in the platform's order; their clicks are connected in the
    // constructor.
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(OkButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(CancelButton, QDialogButtonBox::RejectRole);

    auto* layout = new QVBoxLayout(this);
    // Both radio buttons must share one box, or they would no longer exclude each other.
    layout->addWidget(Boxed<QHBoxLayout>({}, {TagsRadio, VariablesRadio}));
    layout->addWidget(Boxed<QHBoxLayout>({}, {AnalogCheck, DiscreteCheck, LogicalCheck}));
    layout->addLayout(lists);
    layout->addWidget(Description);
    layout->addWidget(buttons);
}

void TTagSelectDialog::ArrangeFramed(const TLook::TFrame& frame)
{
    auto* logo = Named(new QLabel(frame.HelpText), "Logo");
    logo->setWordWrap(true);
    logo->setMargin(8);
    logo->setMinimumHeight(64);
    const auto gradient = GradientPaint::MakeGradientBitmap(420, 64, kLogoColour, 2, kWhite);
    // Without this a label does not paint its Window brush, and the gradient would not show. The
    // palette below is a copy, so it has to be set back on the label.
    logo->setAutoFillBackground(true);
    QPalette palette = logo->palette();
    palette.setBrush(QPalette::Window, QBrush(QPixmap::fromImage(gradient->Image().scaled(420, 64))));
    logo->setPalette(palette);

    auto* left = new QVBoxLayout;
    left->addWidget(Boxed<QHBoxLayout>(frame.SourceTitle, {TagsRadio, VariablesRadio}));
    left->addWidget(Boxed<QVBoxLayout>(frame.GroupsTitle, {GroupList}));
    auto* right = new QVBoxLayout;
    right->addWidget(Boxed<QHBoxLayout>(frame.TypesTitle, {AnalogCheck, DiscreteCheck, LogicalCheck}));
    right->addWidget(Boxed<QVBoxLayout>(frame.TagsTitle, {TagList, Description}));
    auto* lists = new QHBoxLayout;
    lists->addLayout(left);
    lists->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);

    // Only this layout is created on the dialog. Adding the nested layouts to it makes the dialog
    // the parent of the boxes and buttons they hold.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(logo);
    layout->addLayout(lists);
    layout->addLayout(buttons);
}

TagPicker::TSource TTagSelectDialog::Source() const
{
    // Answers Tags when neither button is ticked, so FillGroups and FillTags check for a ticked
    // button before they use it.
    return VariablesRadio->isChecked() ? TagPicker::TSource::Variables : TagPicker::TSource::Tags;
}

void TTagSelectDialog::FillGroups()
{
    // Clearing the list or choosing its first row would otherwise signal a new current row and run
    // Refill in the middle of filling. The caller must therefore call FillTags itself.
    const QSignalBlocker block(GroupList);
    GroupList->clear();
    if (TagsRadio->isChecked() || VariablesRadio->isChecked())
        for (const std::string& name : TagPicker::GroupNames(Source()))
            GroupList->addItem(Q(name));
    // Without FirstEntries no group is current after a refill, and the tag list stays empty until
    // the operator picks one.
    if (FirstEntries) {
        if (GroupList->count() > 0)
            GroupList->setCurrentRow(0);
        GroupList->setEnabled(GroupList->count() > 0);
    }
}

// The tags of the current group by the ticked types; none without a group.
void TTagSelectDialog::FillTags()
{
    // Holds back the selection signal of the clearing, so callers must run TagChosen afterwards.
    const QSignalBlocker block(TagList);
    TagList->clear();
    const QListWidgetItem* group = GroupList->currentItem();
    if (group && (TagsRadio->isChecked() || VariablesRadio->isChecked())) {
        const TagPicker::TTypeFilter types = {AnalogCheck->isChecked(), DiscreteCheck->isChecked(),
                                              LogicalCheck->isChecked()};
        for (const std::string& name : TagPicker::ItemNames(Source(), group->text().toStdString(), types))
            TagList->addItem(Q(name));
    }
    TagList->setEnabled(TagList->count() > 0);
}

// The operator changed the source (groups too), the group or a type.
void TTagSelectDialog::Refill(bool groups)
{
    if (groups)
        FillGroups();
    FillTags();
    // Signals are not blocked here, so this selection already runs TagChosen once through its
    // connection.
    if (FirstEntries && TagList->count() > 0)
        TagList->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    // Needed when the list came out empty or nothing was selected: the old tag's description would
    // otherwise stay and the OK button remain enabled.
    TagChosen();
}

// The tag the picker stands on: the current one when it is chosen, else the first chosen.
QListWidgetItem* TTagSelectDialog::ChosenTag() const
{
    // In multiple selection a Ctrl click can deselect the current item, which stays current; the
    // description then moves to a tag that is still selected.
    QListWidgetItem* item = TagList->currentItem();
    if (item && item->isSelected())
        return item;
    const QList<QListWidgetItem*> chosen = TagList->selectedItems();
    return chosen.isEmpty() ? nullptr : chosen.front();
}

void TTagSelectDialog::TagChosen()
{
    const QListWidgetItem* item = ChosenTag();
    OkButton->setEnabled(item != nullptr);
    Description->setText(item ? Q(TagPicker::Description(item->text().toStdString())) : QString());
}

void TTagSelectDialog::accept()
{
    // A tag must be chosen before anything is stored, so a refused accept changes neither the
    // result nor the memory.
    const QListWidgetItem* chosen = ChosenTag();
    if (!chosen)
        return;
    std::vector<std::string> names;
    // Going through the rows gives the names in list order, whatever order they were clicked in.
    for (int i = 0; i < TagList->count(); ++i)
        if (TagList->item(i)->isSelected())
            names.push_back(TagList->item(i)->text().toStdString());
    ResultText = TagPicker::JoinChosen(names, Options.MultiSelect);

    TLastDialogParams& last = LastDialogParams();
    // Without a ticked source the remembered one is kept; the group below is treated the same way.
    if (TagsRadio->isChecked() || VariablesRadio->isChecked())
        last.ShowTags = TagsRadio->isChecked();
    last.Analog = AnalogCheck->isChecked();
    last.Discrete = DiscreteCheck->isChecked();
    last.Logical = LogicalCheck->isChecked();
    if (const QListWidgetItem* group = GroupList->currentItem())
        last.Group = group->text().toStdString();
    // Stores a single name, not the joined result, so that the next picker can find it in its
    // list.
    last.Tag = chosen->text().toStdString();
    // The base class closes the dialog; calling accept() here would recurse.
    QDialog::accept();
}

bool TTagSelectDialog::Execute(std::string& text)
{
    // On cancel the caller's text is left as it was.
    if (!HostUi::Ui().RunDialog(*this))
        return false;
    text = ResultText;
    return true;
}

bool ExecuteTagSelectDialog(QWidget* owner, const TTagSelectOptions& options, std::string& text)
{
    // The same string is input and output: the constructor reads the preselected name before
    // Execute overwrites it.
    TTagSelectDialog dialog(owner, options, text);
    return dialog.Execute(text);
}

}  // namespace TagSelectDialog
