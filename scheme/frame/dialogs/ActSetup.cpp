#include "scheme/frame/dialogs/ActSetup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/HostUi.h"
#include "kit/base/HBremsolt.h"
#include "scheme/frame/code/RMEditor.h"
#include "scheme/frame/dialogs/ActnGen.h"

namespace ActSetup {

namespace {

constexpr const char* kNoHandler = "Обработчик не определен или у него отсутствует описание";
constexpr const char* kSetupCaption = "Настройка обработки события";

QString Q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

}  // namespace

TActionSettingDialog::TActionSettingDialog(QWidget* owner, const ActnData::TActionsList& table,
                                           const CondCtrl::TConditionsDecoder* condition)
    : QDialog(owner)
{
    setObjectName("ActionSettingDialog");
    setWindowTitle(QStringLiteral("Обслуживаемые события"));
    setModal(true);
    table.CopyTo(&FTable);
    if (condition) {
        FCondition = std::make_unique<CondCtrl::TConditionsDecoder>();
        condition->AssignTo(FCondition.get());
    }

    Header = new ActnGen::THeaderPanel(this);
    Pages = new QTabWidget(this);
    Pages->setObjectName("PageControl1");
    EventsPage = new QWidget;
    EventsPage->setObjectName("EventsSheet");
    LockPage = new QWidget;
    LockPage->setObjectName("LockSheet");
    Pages->addTab(EventsPage, QStringLiteral("События"));
    Pages->addTab(LockPage, QStringLiteral("Блокировка"));

    EventList = new QListWidget(EventsPage);
    EventList->setObjectName("EventList");
    EventDescription = new QLabel(EventsPage);
    EventDescription->setObjectName("EventDescription");
    EventDescription->setWordWrap(true);
    EventDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    HandlerDescription = new QLabel(EventsPage);
    HandlerDescription->setObjectName("HandlerDescription");
    HandlerDescription->setWordWrap(true);
    HandlerDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetupButton = new QPushButton(QStringLiteral("Настройка..."), EventsPage);
    SetupButton->setObjectName("SetupButton");
    auto* texts = new QVBoxLayout;
    texts->addWidget(EventDescription, 1);
    texts->addWidget(HandlerDescription, 1);
    texts->addWidget(SetupButton, 0, Qt::AlignRight);
    auto* eventsLayout = new QHBoxLayout(EventsPage);
    eventsLayout->addWidget(EventList, 1);
    eventsLayout->addLayout(texts, 1);

    ConditionEditor = new RMEditor::TRMLineEditor(LockPage);
    ConditionEditor->setObjectName("ConditionEditor");
    auto* lockLayout = new QVBoxLayout(LockPage);
    lockLayout->addWidget(ConditionEditor);

    const ActnGen::TDialogButtons buttons = ActnGen::LayOutDialog(this, Header, Pages, 560, 380);
    OkButton = buttons.Ok;
    CancelButton = buttons.Cancel;
    HelpButton = buttons.Help;

    connect(SetupButton, &QPushButton::clicked, this, [this] { SetupSelected(); });
    connect(EventList, &QListWidget::itemDoubleClicked, this, [this] { SetupSelected(); });
    connect(EventList, &QListWidget::currentRowChanged, this, [this] { ShowDescriptions(); });
    connect(EventList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (FFilling)
            return;
        ActnData::TActionEntry* entry = FTable.Entry(EventList->row(item));
        if (entry)
            entry->Action.Enabled = item->checkState() == Qt::Checked ? 1 : 0;
    });
    // The default button only while the events are shown: Enter belongs to the condition
    // editor on the second page.
    connect(Pages, &QTabWidget::currentChanged, this,
            [this](int index) { OkButton->setDefault(Pages->widget(index) == EventsPage); });

    if (FCondition) {
        ActnGen::SetupConditionEditor(ConditionEditor, *FCondition);
    } else {
        Pages->setTabVisible(Pages->indexOf(LockPage), false);
    }
    FillList();
    Pages->setCurrentWidget(EventsPage);
    OkButton->setDefault(true);
}

TActionSettingDialog::~TActionSettingDialog() = default;

void TActionSettingDialog::FillList()
{
    FFilling = true;
    EventList->clear();
    for (int32_t i = 0; i < FTable.Count; ++i) {
        const ActnData::TActionEntry* entry = FTable.Entry(i);
        auto* item = new QListWidgetItem(Q(entry->EventName), EventList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(entry->Action.Enabled ? Qt::Checked : Qt::Unchecked);
    }
    FFilling = false;
    const bool any = EventList->count() > 0;
    EventList->setEnabled(any);
    SetupButton->setEnabled(any);
    if (any)
        EventList->setCurrentRow(0);
    ShowDescriptions();
}

ActnData::TActionEntry* TActionSettingDialog::SelectedEntry() const
{
    const int row = EventList->currentRow();
    return row >= 0 && row < FTable.Count ? FTable.Entry(row) : nullptr;
}

void TActionSettingDialog::ShowDescriptions()
{
    const ActnData::TActionEntry* entry = SelectedEntry();
    if (!entry) {
        EventDescription->clear();
        HandlerDescription->clear();
        return;
    }
    EventDescription->setText(Q(ActnData::TActionsList::GetEventDescription(entry->Event)));
    HandlerDescription->setText(entry->Action.Handler.empty() ? Q(HBremsolt::TranslateText(kNoHandler))
                                                              : Q(entry->Action.Handler));
}

void TActionSettingDialog::SetupSelected()
{
    ActnData::TActionEntry* entry = SelectedEntry();
    if (!entry)
        return;
    if (!ActnGen::ExecuteActionSetting(this, {kSetupCaption, false}, nullptr, entry->Action))
        return;
    // OK enables the action, or leaves it disabled on the user's word: the box follows.
    FFilling = true;
    EventList->currentItem()->setCheckState(entry->Action.Enabled ? Qt::Checked : Qt::Unchecked);
    FFilling = false;
    ShowDescriptions();
}

void TActionSettingDialog::accept()
{
    if (FCondition && !ActnGen::AcceptCondition(this, ConditionEditor, *FCondition))
        return;
    QDialog::accept();
}

bool ExecuteEventsDialog(QWidget* owner, ActnData::TActionsList* table, CondCtrl::TConditionsDecoder* condition)
{
    if (!table)
        return false;
    auto dialog = std::make_unique<TActionSettingDialog>(owner, *table, condition);
    if (!HostUi::Ui().RunDialog(*dialog))
        return false;
    table->FreeAll();
    dialog->Table().CopyTo(table);
    if (condition && dialog->Condition())
        dialog->Condition()->AssignTo(condition);
    return true;
}

}  // namespace ActSetup
