#include "kit/TagSelectDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstring>

#include "kit/TagPicker.h"
#include "platform/text/StrUtils.h"

namespace TagSelectDialog {

namespace {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// Selects the item whose text is name (letter case ignored, as the directory compares
// names); false when there is none.
bool SelectByName(QListWidget* list, const std::string& name) {
    for (int i = 0; i < list->count(); ++i) {
        if (StrUtils::AnsiSameText(list->item(i)->text().toStdString(), name)) {
            list->setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
            return true;
        }
    }
    return false;
}

}  // namespace

TLastDialogParams& LastDialogParams() {
    static TLastDialogParams params;
    return params;
}

TTagSelectDialog::TTagSelectDialog(QWidget* owner, const TTagSelectOptions& options,
                                   const std::string& preselected)
    : QDialog(owner), Options(options) {
    setWindowTitle(QStringLiteral("Выбрать теги или переменные..."));
    TLastDialogParams& last = LastDialogParams();

    auto* sourceBox = new QGroupBox(this);
    TagsRadio = new QRadioButton(QStringLiteral("Тегов"), sourceBox);
    TagsRadio->setObjectName("TagsRadio");
    VariablesRadio = new QRadioButton(QStringLiteral("Переменных"), sourceBox);
    VariablesRadio->setObjectName("VariablesRadio");
    auto* sourceLayout = new QHBoxLayout(sourceBox);
    sourceLayout->addWidget(TagsRadio);
    sourceLayout->addWidget(VariablesRadio);

    auto* typeBox = new QGroupBox(this);
    AnalogCheck = new QCheckBox(QStringLiteral("Аналоговые"), typeBox);
    AnalogCheck->setObjectName("AnalogCheck");
    DiscreteCheck = new QCheckBox(QStringLiteral("Дискретные"), typeBox);
    DiscreteCheck->setObjectName("DiscreteCheck");
    LogicalCheck = new QCheckBox(QStringLiteral("Логические"), typeBox);
    LogicalCheck->setObjectName("LogicalCheck");
    auto* typeLayout = new QHBoxLayout(typeBox);
    typeLayout->addWidget(AnalogCheck);
    typeLayout->addWidget(DiscreteCheck);
    typeLayout->addWidget(LogicalCheck);

    GroupList = new QListWidget(this);
    GroupList->setObjectName("GroupList");
    TagList = new QListWidget(this);
    TagList->setObjectName("TagList");
    TagList->setSelectionMode(options.MultiSelect ? QAbstractItemView::ExtendedSelection
                                                  : QAbstractItemView::SingleSelection);
    Description = new QLabel(this);
    Description->setObjectName("Description");

    auto* buttons = new QDialogButtonBox(this);
    OkButton = buttons->addButton(QStringLiteral("Да"), QDialogButtonBox::AcceptRole);
    OkButton->setObjectName("OkButton");
    QPushButton* cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName("CancelButton");

    auto* lists = new QHBoxLayout;
    lists->addWidget(GroupList);
    lists->addWidget(TagList);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sourceBox);
    layout->addWidget(typeBox);
    layout->addLayout(lists);
    layout->addWidget(Description);
    layout->addWidget(buttons);

    TagsRadio->setEnabled(options.TagsAllowed);
    VariablesRadio->setEnabled(options.VariablesAllowed);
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
        t.Box->setChecked(t.Allowed && t.Remembered);
        t.Box->setEnabled(t.Allowed);
    }

    const std::string start = StrUtils::Trim(preselected);
    if (!options.MultiSelect && !start.empty()) {
        last.Tag = start;
        if (std::string group = TagPicker::GroupOf(start); !group.empty())
            last.Group = group;
    }

    FillGroups();
    SelectByName(GroupList, last.Group);
    FillTags();
    SelectByName(TagList, last.Tag);
    TagChosen();

    connect(TagsRadio, &QRadioButton::toggled, this, [this] {
        FillGroups();
        FillTags();
    });
    for (QCheckBox* box : {AnalogCheck, DiscreteCheck, LogicalCheck})
        connect(box, &QCheckBox::toggled, this, [this] { FillTags(); });
    connect(GroupList, &QListWidget::currentRowChanged, this, [this] { FillTags(); });
    connect(TagList, &QListWidget::itemSelectionChanged, this, [this] { TagChosen(); });
    connect(TagList, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &TTagSelectDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TagPicker::TSource TTagSelectDialog::Source() const {
    return VariablesRadio->isChecked() ? TagPicker::TSource::Variables : TagPicker::TSource::Tags;
}

void TTagSelectDialog::FillGroups() {
    const QSignalBlocker block(GroupList);
    GroupList->clear();
    if (!TagsRadio->isChecked() && !VariablesRadio->isChecked()) return;
    for (const std::string& name : TagPicker::GroupNames(Source())) GroupList->addItem(Q(name));
}

void TTagSelectDialog::FillTags() {
    {
        const QSignalBlocker block(TagList);
        TagList->clear();
        QListWidgetItem* group = GroupList->currentItem();
        if (group && (TagsRadio->isChecked() || VariablesRadio->isChecked())) {
            const TagPicker::TTypeFilter types = {AnalogCheck->isChecked(), DiscreteCheck->isChecked(),
                                                  LogicalCheck->isChecked()};
            for (const std::string& name : TagPicker::ItemNames(Source(), group->text().toStdString(), types))
                TagList->addItem(Q(name));
        }
        TagList->setEnabled(TagList->count() > 0);
    }
    TagChosen();
}

void TTagSelectDialog::TagChosen() {
    const QList<QListWidgetItem*> chosen = TagList->selectedItems();
    OkButton->setEnabled(!chosen.isEmpty());
    QString text;
    if (QListWidgetItem* item = TagList->currentItem(); item && item->isSelected())
        text = Q(TagPicker::Description(item->text().toStdString()));
    Description->setText(text);
}

void TTagSelectDialog::accept() {
    const QList<QListWidgetItem*> chosen = TagList->selectedItems();
    if (chosen.isEmpty()) return;
    std::vector<std::string> names;
    for (int i = 0; i < TagList->count(); ++i)
        if (TagList->item(i)->isSelected()) names.push_back(TagList->item(i)->text().toStdString());
    ResultText = TagPicker::JoinChosen(names, Options.MultiSelect);

    TLastDialogParams& last = LastDialogParams();
    if (TagsRadio->isChecked() || VariablesRadio->isChecked()) last.ShowTags = TagsRadio->isChecked();
    last.Analog = AnalogCheck->isChecked();
    last.Discrete = DiscreteCheck->isChecked();
    last.Logical = LogicalCheck->isChecked();
    if (QListWidgetItem* group = GroupList->currentItem()) last.Group = group->text().toStdString();
    QListWidgetItem* tag = TagList->currentItem();
    last.Tag = (tag && tag->isSelected() ? tag : chosen.front())->text().toStdString();
    QDialog::accept();
}

bool ExecuteTagSelectDialog(QWidget* owner, const TTagSelectOptions& options, std::string& text) {
    TTagSelectDialog dialog(owner, options, text);
    if (dialog.exec() != QDialog::Accepted) return false;
    text = dialog.Result();
    return true;
}

}  // namespace TagSelectDialog
