/*
 * Builds and runs the modal picker for tags or variables. The constructor creates the widgets,
 * restores the choices held in LastDialogParams() and only then connects the signals, so the
 * handlers stay quiet during set-up. After that a change runs one way: the source refills the
 * groups, the groups and type boxes refill the items, and the selected item drives the description
 * and the "Да" button. accept() turns the selection into the result and writes the choices back to
 * the shared memory for the next dialog.
 */
#include "kit/TagSelector.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstring>

#include "kit/GradientPaint.h"
#include "kit/TagPicker.h"
#include "platform/text/StrUtils.h"

namespace TagSelector {

namespace {

constexpr Canvas::TColor kLogoColour = 15130329;
constexpr Canvas::TColor kWhite = 0xFFFFFF;

QString Q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// The row whose text is name (letter case ignored, as the directory compares names).
int RowOf(const QListWidget* list, const std::string& name)
{
    for (int i = 0; i < list->count(); ++i)
        if (StrUtils::AnsiSameText(list->item(i)->text().toStdString(), name))
            return i;
    // Callers test for row >= 0, so a remembered group or tag that is no longer listed just leaves
    // the selection as it was.
    return -1;
}

}  // namespace

TLastDialogParams& LastDialogParams()
{
    // Created on the first call with the defaults of the struct and shared by every dialog
    // afterwards, so changes made through the reference are seen by the next one.
    static TLastDialogParams params;
    return params;
}

// The numbered steps depend on their order: the fill methods read the radio buttons and type
// boxes, so those must be set first, and the remembered tag can be found only after its group has
// been filled.
TTagSelectDialog::TTagSelectDialog(QWidget* owner, const TTagSelectOptions& options, const std::string& preselected)
    : QDialog(owner), FOptions(options)
{
    setWindowTitle(QStringLiteral("Выбрать теги или переменные..."));

    // 1. The logo panel on its gradient.
    auto* logo = new QLabel(QStringLiteral(
        "Используя это диалоговое окно Вы можете выбирать требуемые теги или переменные, определенные в "
        "Вашем проекте. Для удобства работы предусмотрен фильтр переменных/тегов по типам."));
    logo->setObjectName("Logo");
    logo->setWordWrap(true);
    logo->setMargin(8);
    logo->setMinimumHeight(64);
    const auto gradient = GradientPaint::MakeGradientBitmap(420, 64, kLogoColour, 2, kWhite);
    // A label does not paint its Window brush by default; without auto-fill the gradient set below
    // would not show.
    logo->setAutoFillBackground(true);
    QPalette palette = logo->palette();
    palette.setBrush(QPalette::Window, QBrush(QPixmap::fromImage(gradient->Image().scaled(420, 64))));
    logo->setPalette(palette);

    auto* sourceBox = new QGroupBox(QStringLiteral(" Выбирать из "));
    TagsRadio = new QRadioButton(QStringLiteral("Тегов"));
    VariablesRadio = new QRadioButton(QStringLiteral("Переменных"));
    auto* sourceLayout = new QHBoxLayout(sourceBox);
    sourceLayout->addWidget(TagsRadio);
    sourceLayout->addWidget(VariablesRadio);

    auto* groupBox = new QGroupBox(QStringLiteral(" Список групп "));
    GroupList = new QListWidget;
    GroupList->setObjectName("GroupList");
    (new QVBoxLayout(groupBox))->addWidget(GroupList);

    auto* typeBox = new QGroupBox(QStringLiteral(" Фильтровать по типам "));
    MeasurementsCheck = new QCheckBox(QStringLiteral("Измерения"));
    StatesCheck = new QCheckBox(QStringLiteral("Состояния"));
    MessagesCheck = new QCheckBox(QStringLiteral("Сообщения"));
    auto* typeLayout = new QHBoxLayout(typeBox);
    typeLayout->addWidget(MeasurementsCheck);
    typeLayout->addWidget(StatesCheck);
    typeLayout->addWidget(MessagesCheck);

    auto* itemBox = new QGroupBox(QStringLiteral(" Теги/переменные в группе "));
    ItemList = new QListWidget;
    ItemList->setObjectName("ItemList");
    Description = new QLabel;
    Description->setObjectName("Description");
    auto* itemLayout = new QVBoxLayout(itemBox);
    itemLayout->addWidget(ItemList);
    itemLayout->addWidget(Description);

    OkButton = new QPushButton(QStringLiteral("Да"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Отмена"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);

    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(sourceBox);
    left->addWidget(groupBox);
    auto* right = new QVBoxLayout;
    right->addWidget(typeBox);
    right->addWidget(itemBox);
    lists->addLayout(left);
    lists->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(logo);
    layout->addLayout(lists);
    layout->addLayout(buttons);

    TLastDialogParams& last = LastDialogParams();
    FResult.clear();

    // 2. The source.
    TagsRadio->setEnabled(options.Tags);
    VariablesRadio->setEnabled(options.Variables);
    // With both sources allowed the remembered one decides; with one allowed, that one is taken
    // whatever was remembered. With neither, no radio button is checked and both lists stay empty.
    if (options.Tags && options.Variables)
        (last.ShowTags ? TagsRadio : VariablesRadio)->setChecked(true);
    else if (options.Tags)
        TagsRadio->setChecked(true);
    else if (options.Variables)
        VariablesRadio->setChecked(true);

    // 3. The type filters and the selection mode.
    const struct {
        QCheckBox* Box;
        bool Allowed;
        bool Last;
    } types[] = {{MeasurementsCheck, options.Measurements, last.Measurements},
                 {StatesCheck, options.States, last.States},
                 {MessagesCheck, options.Messages, last.Messages}};
    // A type is checked only if it is both allowed now and remembered as on. Allowed = false with
    // Last = true gives an unchecked, disabled box, so the filter leaves that type out and the
    // user cannot turn it on.
    for (const auto& t : types) {
        t.Box->setChecked(t.Allowed && t.Last);
        t.Box->setEnabled(t.Allowed);
    }
    ItemList->setSelectionMode(options.MultiSelect ? QAbstractItemView::ExtendedSelection
                                                   : QAbstractItemView::SingleSelection);

    // 4. The lists.
    FillGroups();
    FillItems();

    // 5. A preselected name decides the group and tag to show.
    const std::string start = StrUtils::Trim(preselected);
    // In multiple selection the text may be several names joined by CR LF, which would match no
    // single row, so it is not used.
    if (!start.empty() && !options.MultiSelect) {
        // This goes straight into the shared memory, where step 6 reads it, and it stays there
        // even if the dialog is cancelled.
        last.Tag = start;
        // An empty answer keeps the remembered group, and the name is then looked for in that
        // group.
        if (std::string group = TagPicker::GroupOf(start); !group.empty())
            last.Group = group;
    }

    // 6. The group and tag chosen last.
    if (const int row = RowOf(GroupList, last.Group); row >= 0) {
        {
            const QSignalBlocker block(GroupList);
            GroupList->setCurrentRow(row);
        }
        // Until this call the list holds the items of the first group, so the search for the
        // remembered tag has to come after it. If the tag is not found, nothing is selected and
        // ItemChanged() disables "Да".
        FillItems();
        if (const int item = RowOf(ItemList, last.Tag); item >= 0)
            ItemList->setCurrentRow(item, QItemSelectionModel::ClearAndSelect);
    }
    ItemChanged();

    // The two radio buttons exclude each other, so the toggled signal of this one reports a switch
    // in either direction.
    connect(TagsRadio, &QRadioButton::toggled, this, [this] {
        FillGroups();
        FillItems();
        SelectFirstItem();
    });
    for (QCheckBox* box : {MeasurementsCheck, StatesCheck, MessagesCheck})
        connect(box, &QCheckBox::clicked, this, [this] {
            FillItems();
            SelectFirstItem();
        });
    connect(GroupList, &QListWidget::currentRowChanged, this, [this] {
        FillItems();
        SelectFirstItem();
    });
    connect(ItemList, &QListWidget::itemSelectionChanged, this, [this] { ItemChanged(); });
    connect(ItemList, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(OkButton, &QPushButton::clicked, this, [this] { accept(); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TagPicker::TSource TTagSelectDialog::Source() const
{
    return VariablesRadio->isChecked() ? TagPicker::TSource::Variables : TagPicker::TSource::Tags;
}

// Selects the first group with the list's signals blocked, so the group handler does not run. The
// caller must call FillItems() next, or the items would still be those of the previous group.
void TTagSelectDialog::FillGroups()
{
    const QSignalBlocker block(GroupList);
    GroupList->clear();
    if (TagsRadio->isChecked() || VariablesRadio->isChecked())
        for (const std::string& name : TagPicker::GroupNames(Source()))
            GroupList->addItem(Q(name));
    if (GroupList->count() > 0)
        GroupList->setCurrentRow(0);
    GroupList->setEnabled(GroupList->count() > 0);
}

// Leaves the refilled list without a selection and, as its signals are blocked, without a call of
// ItemChanged(). The constructor or SelectFirstItem() has to do both afterwards.
void TTagSelectDialog::FillItems()
{
    const QSignalBlocker block(ItemList);
    ItemList->clear();
    const QListWidgetItem* group = GroupList->currentItem();
    if (group && (TagsRadio->isChecked() || VariablesRadio->isChecked())) {
        const TagPicker::TTypeFilter types = {MeasurementsCheck->isChecked(), StatesCheck->isChecked(),
                                              MessagesCheck->isChecked()};
        for (const std::string& name : TagPicker::ItemNames(Source(), group->text().toStdString(), types))
            ItemList->addItem(Q(name));
    }
    ItemList->setEnabled(ItemList->count() > 0);
    GroupList->setEnabled(GroupList->count() > 0);
    if (GroupList->count() == 0)
        ItemList->setEnabled(false);
}

void TTagSelectDialog::SelectFirstItem()
{
    if (ItemList->count() > 0)
        ItemList->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    // Called directly because an empty list gives no selection signal; otherwise the old
    // description and an enabled "Да" would remain.
    ItemChanged();
}

void TTagSelectDialog::ItemChanged()
{
    const QListWidgetItem* item = ItemList->currentItem();
    // The current item need not be selected: with A and B selected, Ctrl+click on B deselects it
    // but keeps it current. The description then falls back to A, the first item still selected.
    if (!item || !item->isSelected())
        item = ItemList->selectedItems().isEmpty() ? nullptr : ItemList->selectedItems().front();
    OkButton->setEnabled(item != nullptr);
    Description->setText(item ? Q(TagPicker::Description(item->text().toStdString())) : QString());
}

void TTagSelectDialog::accept()
{
    // Without a selection the dialog stays open, and neither the result nor the remembered choices
    // change.
    if (ItemList->count() == 0 || ItemList->selectedItems().isEmpty())
        return;
    std::vector<std::string> names;
    // Walking the rows gives the names in list order, whatever order they were clicked in:
    // choosing row 3 and then row 1 yields row 1, row 3.
    for (int i = 0; i < ItemList->count(); ++i)
        if (ItemList->item(i)->isSelected())
            names.push_back(ItemList->item(i)->text().toStdString());
    FResult = TagPicker::JoinChosen(names, FOptions.MultiSelect);

    TLastDialogParams& last = LastDialogParams();
    // With no source checked the remembered one is kept, as the radio buttons then say nothing
    // about the user's choice.
    if (TagsRadio->isChecked() || VariablesRadio->isChecked())
        last.ShowTags = TagsRadio->isChecked();
    last.Measurements = MeasurementsCheck->isChecked();
    last.States = StatesCheck->isChecked();
    last.Messages = MessagesCheck->isChecked();
    if (const QListWidgetItem* group = GroupList->currentItem())
        last.Group = group->text().toStdString();
    const QListWidgetItem* current = ItemList->currentItem();
    // Same fallback as in ItemChanged(). front() has an element here because an empty selection
    // returned at the top. Of several chosen names only this one is remembered.
    if (!current || !current->isSelected())
        current = ItemList->selectedItems().front();
    last.Tag = current->text().toStdString();
    // The base version closes the dialog with Accepted; it comes last, when the result is ready to
    // be read.
    QDialog::accept();
}

// The text serves as input and output: it is replaced only after acceptance, so on cancel the
// caller keeps what it passed in.
bool ExecuteTagSelectDialog(QWidget* owner, const TTagSelectOptions& options, std::string& names)
{
    TTagSelectDialog dialog(owner, options, names);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    names = dialog.Result();
    return true;
}

}  // namespace TagSelector
