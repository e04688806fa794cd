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

#include "core/CoreRecords.h"
#include "core/VLApi.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"

namespace TagSelectDialog {

namespace {

constexpr size_t kNameBuffer = 301;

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
        char group[kNameBuffer] = {};
        char second[kNameBuffer] = {};
        const std::string name = Cp1251::FromUtf8(start);
        if (VLGetGroupNameForVariable(name.c_str(), group, second) == 0)
            last.Group = FixedText::ReadZ(group, sizeof(group));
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

bool TTagSelectDialog::Variables() const { return VariablesRadio->isChecked(); }

void TTagSelectDialog::FillGroups() {
    const QSignalBlocker block(GroupList);
    GroupList->clear();
    if (!TagsRadio->isChecked() && !VariablesRadio->isChecked()) return;
    const int32_t variables = Variables() ? 1 : 0;
    const int32_t n = VLGetGroupsNum(variables);
    for (int32_t i = 0; i < n; ++i) {
        char buffer[kNameBuffer] = {};
        if (VLGetGroupInfoByOrder(variables, i, buffer) == 0)
            GroupList->addItem(Q(FixedText::ReadZ(buffer, sizeof(buffer))));
    }
}

void TTagSelectDialog::FillTags() {
    {
        const QSignalBlocker block(TagList);
        TagList->clear();
        QListWidgetItem* group = GroupList->currentItem();
        if (group && (TagsRadio->isChecked() || VariablesRadio->isChecked())) {
            const std::string groupName = Cp1251::FromUtf8(group->text().toStdString());
            const uint8_t source = Variables() ? 1 : 0;
            const QCheckBox* checks[] = {AnalogCheck, DiscreteCheck, LogicalCheck};
            for (int32_t type = 0; type < 3; ++type) {
                if (!checks[type]->isChecked()) continue;
                void* handle = nullptr;
                if (VLGetVariablesListByType(source, groupName.c_str(), &type, &handle) != 0 || !handle)
                    continue;
                const auto* head = static_cast<const CoreRecords::TVariableListHead*>(handle);
                if (head->HeadSize == int32_t(sizeof(CoreRecords::TVariableListHead))) {
                    const auto* infos = reinterpret_cast<const CoreRecords::TVariableInfo*>(head + 1);
                    for (int32_t i = 0; i < head->Count; ++i)
                        TagList->addItem(Q(FixedText::ReadZ(infos[i].Name)));
                }
                VLFreeResource(&handle);
            }
        }
        TagList->setEnabled(TagList->count() > 0);
    }
    TagChosen();
}

void TTagSelectDialog::TagChosen() {
    const QList<QListWidgetItem*> chosen = TagList->selectedItems();
    OkButton->setEnabled(!chosen.isEmpty());
    QString text;
    if (QListWidgetItem* item = TagList->currentItem(); item && item->isSelected()) {
        const std::string name = Cp1251::FromUtf8(item->text().toStdString());
        int32_t reserved = 0;
        CoreRecords::TVariableInfo info;
        std::memset(&info, 0, sizeof(info));
        if (VLGetVariableInfoByName(name.c_str(), &reserved, &info) == 0)
            text = Q(FixedText::ReadZ(info.Description));
    }
    Description->setText(text);
}

void TTagSelectDialog::accept() {
    const QList<QListWidgetItem*> chosen = TagList->selectedItems();
    if (chosen.isEmpty()) return;
    std::string joined;
    for (int i = 0; i < TagList->count(); ++i) {
        QListWidgetItem* item = TagList->item(i);
        if (!item->isSelected()) continue;
        if (!joined.empty()) joined += "\r\n";
        joined += item->text().toStdString();
        if (!Options.MultiSelect) break;
    }
    ResultText = StrUtils::Trim(joined);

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
