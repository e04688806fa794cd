#include "scheme/tables/AlarmView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>

#include "core/CNApi.h"
#include "core/HostUi.h"
#include "kit/base/HBremsolt.h"
#include "kit/dialogs/DialogKit.h"
#include "kit/dialogs/RtfView.h"
#include "platform/format/NumFmt.h"
#include "platform/text/StrUtils.h"
#include "scheme/tables/FileData.h"

namespace AlarmView {

namespace {

QString Tr(const char* text)
{
    return QString::fromStdString(HBremsolt::TranslateText(text));
}

constexpr int kIndexRole = Qt::UserRole;

// Draws a cell's text 5 pixels right of its left edge on the row's top line, clipped to it.
void DrawCellText(QPainter* p, const QRect& cell, const QString& text)
{
    p->save();
    p->setClipRect(cell);
    p->drawText(cell.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    p->restore();
}

class TActiveDelegate : public QStyledItemDelegate {
public:
    explicit TActiveDelegate(TAlarmViewDialog* view) : QStyledItemDelegate(view), FView(view) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const AlarmSettings::TSettingsRecord& s = FView->Settings().Record;
        if (s.NoColorDesign) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        const int row = index.row();
        const AlarmLists::TActiveAlarm* a = FView->RowAlarm(row);
        if (!a)
            return;
        const bool selected = option.state & QStyle::State_Selected;
        const TRowColors c = ActiveRowColors(s, *a, FView->Settings().Font.Color, selected);
        p->fillRect(option.rect, Canvas::ToQColor(c.Back));
        p->setPen(Canvas::ToQColor(c.Text));
        p->setFont(option.font);
        DrawCellText(p, option.rect, index.data(Qt::DisplayRole).toString());
        if (s.GridLines) {
            p->setPen(QColor(0xC0, 0xC0, 0xC0));
            p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
            p->drawLine(option.rect.topRight(), option.rect.bottomRight());
        }
    }

private:
    TAlarmViewDialog* FView;
};

class THistoryDelegate : public QStyledItemDelegate {
public:
    explicit THistoryDelegate(TAlarmViewDialog* view) : QStyledItemDelegate(view), FView(view) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (FView->Settings().Record.NoColorDesign) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        const int32_t back = selected ? kSelectedBack : (index.row() % 2 == 0 ? kHistoryEvenBack : 0xFFFFFF);
        p->fillRect(option.rect, Canvas::ToQColor(back));
        p->setPen(selected ? Qt::white : Qt::black);
        p->setFont(option.font);
        DrawCellText(p, option.rect, index.data(Qt::DisplayRole).toString());
    }

private:
    TAlarmViewDialog* FView;
};

QTreeWidget* MakeList(QWidget* parent, const QStringList& headers)
{
    auto* list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setHeaderLabels(headers);
    list->header()->setStretchLastSection(false);
    list->header()->setSectionsMovable(false);
    list->header()->setMinimumSectionSize(0);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

// The value that raised an alarm: general format, 8 significant digits, whatever the
// tag's display format (1405.35 is never cut to "1405"). The float is widened through its
// shortest decimal text, so 22.3 shows "22,3" and not the "22,299999" of its binary tail.
std::string ValueText(float v)
{
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, v);
    double widened = v;
    std::from_chars(text, written.ptr, widened);
    return NumFmt::FloatToStrF(widened, NumFmt::TFloatFormat::General, 8, 0);
}

std::string DateText(DateTime::TDateTime t)
{
    try {
        return DateTime::DateToStr(t);
    } catch (const std::exception&) {
        return {};
    }
}

std::string TimeText(DateTime::TDateTime t)
{
    try {
        return DateTime::TimeToStr(t);
    } catch (const std::exception&) {
        return {};
    }
}

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

}  // namespace

TRowColors ActiveRowColors(const AlarmSettings::TSettingsRecord& s, const AlarmLists::TActiveAlarm& a,
                           int32_t fontColor, bool selected)
{
    if (selected)
        return {kSelectedBack, 0xFFFFFF};
    if (a.Priority > 9)
        return {0xFFFFFF, fontColor};
    const AlarmSettings::TPriorityColors& c = s.Colors[a.Priority];
    if (a.Kind == AlarmDefs::akWarning)
        return {c.WarningBack, c.WarningText};
    if (a.Kind == AlarmDefs::akAlarm)
        return {c.AlarmBack, c.AlarmText};
    return {0xFFFFFF, fontColor};
}

TAlarmViewDialog::TAlarmViewDialog(QWidget* parent, const LocalClock::TClock& clock) : QWidget(parent)
{
    FState.Clock = &clock;
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    BuildControls();
    FPlayer = AlarmSound::MakePlayer();
    FTimer = new QTimer(this);
    FTimer->setInterval(1000);
    connect(FTimer, &QTimer::timeout, this, [this] { OnTimer(); });
    AlarmsListView->clear();
    UpdateButtons();
    ApplySettings();
}

TAlarmViewDialog::~TAlarmViewDialog() = default;

void TAlarmViewDialog::BuildControls()
{
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    CaptionPanel = new QFrame(this);
    CaptionPanel->setFrameShape(QFrame::Panel);
    CaptionPanel->setAutoFillBackground(true);
    auto* caption = new QHBoxLayout(CaptionPanel);
    caption->setContentsMargins(6, 2, 6, 2);
    auto* title = new QLabel(Tr("Менеджер тревог"), CaptionPanel);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    caption->addWidget(title);
    caption->addWidget(new QLabel(Tr("Журнал тревог и аварий"), CaptionPanel));
    caption->addStretch();
    main->addWidget(CaptionPanel);

    AlarmsSettingPanel = new QFrame(this);
    AlarmsSettingPanel->setAutoFillBackground(true);
    auto* panel = new QHBoxLayout(AlarmsSettingPanel);
    panel->setContentsMargins(4, 2, 4, 2);
    auto* show = new QGroupBox(Tr(" Показать "), AlarmsSettingPanel);
    auto* showGrid = new QGridLayout(show);
    showGrid->setContentsMargins(4, 0, 4, 2);
    showGrid->setHorizontalSpacing(4);
    showGrid->setVerticalSpacing(0);
    ShowAlarmsCheckBox = new QCheckBox(Tr("Аварии"), show);
    ShowWarningsCheckBox = new QCheckBox(Tr("Предупреждения"), show);
    showGrid->addWidget(ShowAlarmsCheckBox, 0, 0, 1, 4);
    showGrid->addWidget(ShowWarningsCheckBox, 0, 4, 1, 6);
    QList<QCheckBox*> filters{ShowAlarmsCheckBox, ShowWarningsCheckBox};
    for (int p = 0; p < 10; ++p) {
        PriorityCheckBox[p] = new QCheckBox(QString::number(p), show);
        PriorityCheckBox[p]->setObjectName(QStringLiteral("Priority_%1_CheckBox").arg(p));
        showGrid->addWidget(PriorityCheckBox[p], 1, p);
        filters << PriorityCheckBox[p];
    }
    for (QCheckBox* box : filters) {
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, this, [this] {
            FillActiveView();
            UpdateButtons();
        });
    }
    panel->addWidget(show);
    panel->addWidget(new QLabel(Tr("Сортировать по:"), AlarmsSettingPanel));
    SortByComboBox = new QComboBox(AlarmsSettingPanel);
    SortByComboBox->addItems({Tr("Времени"), Tr("Группам"), Tr("Приоритету"), Tr("Описанию")});
    connect(SortByComboBox, &QComboBox::activated, this, [this](int mode) { ResortDataType(mode); });
    panel->addWidget(SortByComboBox);
    panel->addStretch();
    PrintButton = new QPushButton(Tr("Печать"), AlarmsSettingPanel);
    PrintButton->setToolTip(Tr("Печать данных на принтере по умолчанию"));
    PrintButton->setEnabled(false);
    SaveDataButton = new QPushButton(Tr("Сохранить"), AlarmsSettingPanel);
    SaveDataButton->setToolTip(Tr("Сохранить данные в файл"));
    connect(SaveDataButton, &QPushButton::clicked, this, [this] { OnSaveData(); });
    panel->addWidget(PrintButton);
    panel->addWidget(SaveDataButton);
    main->addWidget(AlarmsSettingPanel);

    PageControl = new QTabWidget(this);
    AlarmsTabSheet = new QWidget(PageControl);
    auto* activePage = new QVBoxLayout(AlarmsTabSheet);
    activePage->setContentsMargins(0, 0, 0, 0);
    Splitter = new QSplitter(Qt::Vertical, AlarmsTabSheet);
    AlarmsListView =
        MakeList(Splitter, {Tr("П"), Tr("Дата"), Tr("Время"), Tr("Группа"), Tr("Описание"), Tr("Значение")});
    AlarmsListView->setItemDelegate(new TActiveDelegate(this));
    AlarmsListView->header()->setSectionsClickable(true);
    AlarmsListView->header()->setSectionResizeMode(colPriority, QHeaderView::Fixed);
    connect(AlarmsListView->header(), &QHeaderView::sectionClicked, this, [this](int s) { OnAlarmHeaderClick(s); });
    connect(AlarmsListView, &QTreeWidget::itemSelectionChanged, this, [this] { AlarmsListViewSelectItem(); });
    HelpRMPanel = new QWidget(Splitter);
    auto* help = new QVBoxLayout(HelpRMPanel);
    help->setContentsMargins(0, 0, 0, 0);
    WebBrowser = new QTextBrowser(HelpRMPanel);
    WebBrowser->setOpenLinks(false);
    help->addWidget(WebBrowser);
    Splitter->addWidget(AlarmsListView);
    Splitter->addWidget(HelpRMPanel);
    activePage->addWidget(Splitter);
    PageControl->addTab(AlarmsTabSheet, Tr("Текущие аварии"));

    HistoryTabSheet = new QWidget(PageControl);
    auto* historyPage = new QVBoxLayout(HistoryTabSheet);
    historyPage->setContentsMargins(0, 0, 0, 0);
    HistoryListView = MakeList(HistoryTabSheet, {Tr("П"), Tr("Начало"), Tr("Окончание"), Tr("Группа"), Tr("Описание")});
    HistoryListView->setItemDelegate(new THistoryDelegate(this));
    HistoryListView->header()->setSectionsClickable(true);
    connect(HistoryListView->header(), &QHeaderView::sectionClicked, this,
            [this](int s) { HistoryHeaderControlSectionClick(s); });
    historyPage->addWidget(HistoryListView);
    PageControl->addTab(HistoryTabSheet, Tr("История"));
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { UpdateButtons(); });
    main->addWidget(PageControl, 1);
    // The message columns follow the lists' own width, which settles after the view's.
    AlarmsListView->viewport()->installEventFilter(this);
    HistoryListView->viewport()->installEventFilter(this);
}

bool TAlarmViewDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize &&
        (watched == AlarmsListView->viewport() || watched == HistoryListView->viewport()))
        FitColumns();
    return QWidget::eventFilter(watched, event);
}

void TAlarmViewDialog::ApplySettings()
{
    const AlarmSettings::TSettingsRecord& s = Settings().Record;
    auto paint = [](QWidget* w, QPalette::ColorRole role, int32_t color) {
        QPalette p = w->palette();
        p.setColor(role, Canvas::ToQColor(color));
        w->setPalette(p);
    };
    paint(AlarmsListView, QPalette::Base, s.ActiveListColor);
    paint(HistoryListView, QPalette::Base, s.HistoryListColor);
    paint(AlarmsSettingPanel, QPalette::Window, s.ControlPanelColor);

    CaptionPanel->setVisible(s.CaptionPanel != 0);
    AlarmsSettingPanel->setVisible(s.ControlPanel != 0);
    AlarmsListView->header()->setVisible(s.HeaderPanel != 0);
    HelpRMPanel->setVisible(s.HelpPanel != 0);
    PageControl->setTabVisible(1, s.HistoryPage != 0);

    QHeaderView* h = AlarmsListView->header();
    h->resizeSection(colPriority, 20);
    const struct {
        int Column;
        uint8_t Bit;
        int32_t Width;
    } columns[] = {{colDate, AlarmSettings::scDate, s.DateWidth},
                   {colTime, AlarmSettings::scTime, s.TimeWidth},
                   {colGroup, AlarmSettings::scGroup, s.GroupWidth},
                   {colValue, AlarmSettings::scValue, s.ValueWidth}};
    for (const auto& c : columns) {
        const bool shown = (s.Columns & c.Bit) != 0;
        h->setSectionResizeMode(c.Column, shown ? QHeaderView::Interactive : QHeaderView::Fixed);
        h->resizeSection(c.Column, shown ? std::max(0, c.Width) : 0);
    }
    QHeaderView* hh = HistoryListView->header();
    const int32_t when = s.DateWidth + s.TimeWidth + 20;
    hh->resizeSection(hcPriority, 20);
    for (const int c : {int(hcStart), int(hcEnd)}) {
        hh->setSectionResizeMode(c, QHeaderView::Fixed);
        hh->resizeSection(c, std::max(0, when));
    }
    hh->setSectionResizeMode(hcGroup, QHeaderView::Fixed);
    hh->resizeSection(hcGroup, std::max(0, s.GroupWidth));

    const QFont font = Canvas::ToQFont(Settings().Font);
    AlarmsListView->setFont(font);
    OnResizeFrame();
    AlarmsListView->viewport()->update();
    HistoryListView->viewport()->update();
}

void TAlarmViewDialog::OnResizeFrame()
{
    FitColumns();
    if (Settings().Record.HelpPanel) {
        const int page = std::max(0, AlarmsTabSheet->height());
        Splitter->setSizes({page - page / 2, page / 2});
    }
}

void TAlarmViewDialog::FitColumns()
{
    QHeaderView* h = AlarmsListView->header();
    int others = 0;
    for (int c = 0; c < kActiveColumns; ++c)
        if (c != colMessage)
            others += h->sectionSize(c);
    const int viewWidth = AlarmsListView->viewport()->width() > 0 ? AlarmsListView->viewport()->width() : width();
    h->resizeSection(colMessage, std::max(0, viewWidth - others - 10));
    QHeaderView* hh = HistoryListView->header();
    const int historyWidth = HistoryListView->viewport()->width() > 0 ? HistoryListView->viewport()->width() : width();
    hh->resizeSection(hcMessage,
                      std::max(0, historyWidth - hh->sectionSize(0) - hh->sectionSize(1) - hh->sectionSize(2)));
}

void TAlarmViewDialog::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    OnResizeFrame();
}

void TAlarmViewDialog::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && OnBackgroundClick)
        OnBackgroundClick();
}

bool TAlarmViewDialog::Passes(const AlarmLists::TActiveAlarm& a) const
{
    if (a.Kind == AlarmDefs::akAlarm && !ShowAlarmsCheckBox->isChecked())
        return false;
    if (a.Kind == AlarmDefs::akWarning && !ShowWarningsCheckBox->isChecked())
        return false;
    if (a.Priority <= 9 && !PriorityCheckBox[a.Priority]->isChecked())
        return false;
    return true;
}

const AlarmLists::TActiveAlarm* TAlarmViewDialog::RowAlarm(int row) const
{
    const QTreeWidgetItem* item = AlarmsListView->topLevelItem(row);
    if (!item)
        return nullptr;
    return FState.Active.At(item->data(0, kIndexRole).toInt());
}

void TAlarmViewDialog::FillActiveView()
{
    const int selected =
        AlarmsListView->currentItem() ? AlarmsListView->indexOfTopLevelItem(AlarmsListView->currentItem()) : -1;
    const QSignalBlocker blocker(AlarmsListView);
    int row = 0;
    for (int32_t i = 0; i < FState.Active.Count(); ++i) {
        const AlarmLists::TActiveAlarm& a = *FState.Active.At(i);
        if (!Passes(a))
            continue;
        QTreeWidgetItem* item = AlarmsListView->topLevelItem(row);
        if (!item)
            item = new QTreeWidgetItem(AlarmsListView);
        item->setText(colPriority, QString::number(a.Priority));
        item->setText(colDate, Q(DateText(a.Start)));
        item->setText(colTime, Q(TimeText(a.Start)));
        item->setText(colGroup, Q(a.Group));
        item->setText(colMessage, Q(a.Message));
        item->setText(colValue, Q(ValueText(a.Value)));
        item->setData(0, kIndexRole, i);
        ++row;
    }
    while (AlarmsListView->topLevelItemCount() > row)
        delete AlarmsListView->takeTopLevelItem(AlarmsListView->topLevelItemCount() - 1);
    const int count = AlarmsListView->topLevelItemCount();
    int select = selected < 0 ? 0 : std::min(selected, count - 1);
    if (count > 0)
        AlarmsListView->setCurrentItem(AlarmsListView->topLevelItem(select));
    AlarmsListView->viewport()->update();
}

void TAlarmViewDialog::FillHistoryView()
{
    const int selected =
        HistoryListView->currentItem() ? HistoryListView->indexOfTopLevelItem(HistoryListView->currentItem()) : -1;
    const QSignalBlocker blocker(HistoryListView);
    while (HistoryListView->topLevelItemCount() > FState.History.Count())
        delete HistoryListView->takeTopLevelItem(0);
    for (int32_t i = 0; i < FState.History.Count(); ++i) {
        const AlarmLists::THistoryRecord& r = *FState.History.At(i);
        QTreeWidgetItem* item = HistoryListView->topLevelItem(i);
        if (!item)
            item = new QTreeWidgetItem(HistoryListView);
        item->setText(hcPriority, QString::number(r.Priority));
        item->setText(hcStart, Q(AlarmLists::DateTimeText(r.Start)));
        item->setText(hcEnd, Q(AlarmLists::DateTimeText(r.End)));
        item->setText(hcGroup, Q(AlarmDefs::Text(r.Group)));
        item->setText(hcMessage, Q(AlarmDefs::Text(r.Message)));
        item->setData(0, kIndexRole, i);
    }
    const int count = HistoryListView->topLevelItemCount();
    if (selected >= count && count > 0)
        HistoryListView->setCurrentItem(HistoryListView->topLevelItem(count - 1));
    HistoryListView->viewport()->update();
}

void TAlarmViewDialog::Navigate(const std::string& path)
{
    FHelpAddress = path;
    if (path.empty()) {
        WebBrowser->clear();
        return;
    }
    const std::string lower = StrUtils::LowerCase(path);
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".rtf") == 0)
        RtfView::LoadRtfFile(path, *WebBrowser);
    else
        WebBrowser->setSource(QUrl::fromLocalFile(Q(path)));
}

void TAlarmViewDialog::AlarmsListViewSelectItem()
{
    if (!Settings().Record.HelpPanel)
        return;
    QTreeWidgetItem* item = AlarmsListView->currentItem();
    const AlarmLists::TActiveAlarm* a = item ? RowAlarm(AlarmsListView->indexOfTopLevelItem(item)) : nullptr;
    if (!a) {
        Navigate({});
        return;
    }
    FileData::TCustomDataFile& help = FileData::HelpCatalogue();
    std::string path = help.ResolvePath(StrUtils::Trim(a->Help), true);
    if (path.empty() && Settings().Record.UseDefaultHelp)
        path = help.DefaultPath(true);
    Navigate(path);
}

void TAlarmViewDialog::UpdateButtons()
{
    const bool history = PageControl->currentIndex() == 1;
    SaveDataButton->setEnabled(history ? FState.History.Count() > 0 : FState.Active.Count() > 0);
    PrintButton->setEnabled(false);
}

void TAlarmViewDialog::OnTimer()
{
    try {
        if (FState.ActiveDirty || FState.HistoryDirty) {
            FState.ActiveDirty = false;
            AlarmsListView->setUpdatesEnabled(false);
            FillActiveView();
            AlarmsListViewSelectItem();
            AlarmsListView->setUpdatesEnabled(true);
            AlarmsListView->viewport()->update();
        }
        if (FState.HistoryDirty) {
            FState.HistoryDirty = false;
            HistoryListView->setUpdatesEnabled(false);
            FillHistoryView();
            HistoryListView->setUpdatesEnabled(true);
            HistoryListView->viewport()->update();
        }
        UpdateButtons();
    } catch (const std::exception&) {
        // A failed refill waits for the next tick.
    }
    OnAlarmTimerTick();
}

void TAlarmViewDialog::OnAlarmTimerTick()
{
    std::deque<std::string>& queue = FState.SoundQueue;
    if (FState.Active.Count() == 0) {
        queue.clear();
        return;
    }
    if (FSoundBusy || queue.empty())
        return;
    FSoundBusy = true;
    try {
        const std::string name = queue.front();
        queue.pop_front();
        if (queue.size() > 3)
            queue.clear();
        FileData::TCustomDataFile& sounds = FileData::SoundCatalogue();
        std::string path = sounds.ResolvePath(name, true);
        if (path.empty() && Settings().Record.UseDefaultSound)
            path = sounds.DefaultPath(true);
        // A name that comes while a sound plays is dropped.
        if (!path.empty() && !FPlayer->IsPlaying() && FPlayer->Open(path))
            FPlayer->Play();
    } catch (const std::exception&) {
        // Sound is an extra: its errors never stop the view.
    }
    FSoundBusy = false;
}

void TAlarmViewDialog::ResortDataType(int mode)
{
    if (mode < 0 || mode > 3)
        return;
    const QSignalBlocker blocker(SortByComboBox);
    SortByComboBox->setCurrentIndex(mode);
    AlarmLists::TCurrentAlarmList active;
    FState.Active.CopySorted(static_cast<uint8_t>(mode), active);
    FState.Active = std::move(active);
    AlarmLists::THistoryAlarmList history;
    history.TimeKind = FState.History.TimeKind;
    FState.History.CopySorted(static_cast<uint8_t>(mode), history);
    FState.History = std::move(history);
    FillActiveView();
    FillHistoryView();
}

void TAlarmViewDialog::OnAlarmHeaderClick(int section)
{
    int mode = -1;
    switch (section) {
    case colDate:
    case colTime:
        mode = AlarmLists::smDate;
        break;
    case colGroup:
        mode = AlarmLists::smGroup;
        break;
    case colMessage:
        mode = AlarmLists::smMessage;
        break;
    case colPriority:
        mode = AlarmLists::smPriority;
        break;
    default:
        break;
    }
    if (mode >= 0 && (mode == AlarmLists::smDate || mode != SortByComboBox->currentIndex()))
        ResortDataType(mode);
    if (AlarmsListView->isEnabled() && AlarmsListView->isVisible())
        AlarmsListView->setFocus();
}

void TAlarmViewDialog::HistoryHeaderControlSectionClick(int section)
{
    int mode = -1;
    switch (section) {
    case hcStart:
        mode = AlarmLists::smDate;
        FState.History.TimeKind = 1;
        break;
    case hcEnd:
        mode = AlarmLists::smDate;
        FState.History.TimeKind = 0;
        break;
    case hcGroup:
        mode = AlarmLists::smGroup;
        break;
    case hcMessage:
        mode = AlarmLists::smMessage;
        break;
    case hcPriority:
        mode = AlarmLists::smPriority;
        break;
    default:
        break;
    }
    if (mode >= 0)
        ResortDataType(mode);
    if (HistoryListView->isEnabled() && HistoryListView->isVisible())
        HistoryListView->setFocus();
    if (HistoryListView->topLevelItemCount() > 0)
        HistoryListView->setCurrentItem(HistoryListView->topLevelItem(0));
}

void TAlarmViewDialog::OnSaveData()
{
    // A name typed into the file dialog without an extension gets ".txt".
    const std::string path =
        DialogKit::PickFile(this, true, Tr("Сохранить данные..."), Tr("Текстовый файл (*.txt)"), {}, "txt");
    if (path.empty())
        return;
    if (PageControl->currentIndex() == 1)
        AlarmLists::ExportHistoryText(FState.History, path);
    else
        AlarmLists::ExportActiveText(FState.Active, path);
}

void TAlarmViewDialog::SetTimerEnabled(bool on)
{
    if (on)
        FTimer->start();
    else
        FTimer->stop();
}

void TAlarmViewDialog::ShowSampleAlarms()
{
    FState.Active.Clear();
    const struct {
        int32_t Id;
        uint8_t Priority;
        uint8_t Kind;
        const char* Message;
    } samples[] = {{1, 0, AlarmDefs::akAlarm, "Emergency stop"}, {2, 1, AlarmDefs::akWarning, "Overspeed warrning"}};
    for (const auto& s : samples) {
        AlarmDefs::TAlarmDefinition d = AlarmDefs::NewDefinition(std::to_string(s.Id));
        d.TagId = s.Id;
        d.Priority = s.Priority;
        d.Kind = s.Kind;
        d.LastValue = 1.0f;
        AlarmDefs::SetText(d.Message, s.Message);
        AlarmDefs::SetText(d.GroupName, "Group1");
        FState.Active.AddActive(d, FState.Clock->LocalTime());
    }
    FillActiveView();
    if (AlarmsListView->topLevelItemCount() > 0)
        AlarmsListView->setCurrentItem(AlarmsListView->topLevelItem(0));
}

Bitmap::TBitmap TAlarmViewDialog::Picture()
{
    Bitmap::TBitmap picture(std::max(1, width()), std::max(1, height()));
    QPainter painter(&picture.Image());
    render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return picture;
}

}  // namespace AlarmView
