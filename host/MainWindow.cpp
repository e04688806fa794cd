#include "host/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/CNApi.h"
#include "core/Project.h"
#include "host/HostApp.h"
#include "host/ServiceStore.h"
#include "host/ValueFormat.h"
#include "platform/text/Cp1251.h"
#include "platform/win/WidgetWindow.h"
#include "platform/win/Window.h"

namespace MainWindow {

namespace {
constexpr int kRefreshMs = 500;
// The tail of a log file that the page shows.
constexpr qint64 kLogTailBytes = 1 << 20;
// Stale values: grey text, readable on the table's white.
const QColor kStaleColour(112, 112, 112);
const QColor kRefusedColour(160, 0, 0);
// A write handed over to a driver that reports its link lost: dark amber, readable on grey.
const QColor kWarningColour(150, 80, 0);

enum TModuleColumn { kColName, kColKind, kColLibrary, kColDescription, kColState, kColLastError };
enum TValueColumn { kColTag, kColValue, kColTime, kColSource, kColTagDescription };

QTableWidget* MakeTable(const QStringList& headers, QWidget* parent)
{
    auto* table = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    table->setHorizontalHeaderLabels(headers);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    return table;
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// A line under a row of buttons that reports what they did: room for three lines is kept
// from the start, so the buttons stay where they are when a text appears.
QLabel* MakeResultLine(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setMinimumHeight(3 * label->fontMetrics().lineSpacing() + 4);
    return label;
}

// Watches the dialogs a service opens while it runs: the first window-level dialog
// shown is the service's own, and its result when it closes tells a cancel (a library's
// value dialog answers 0 whether the operator confirmed it or not).
class TDialogWatch : public QObject {
public:
    TDialogWatch() { qApp->installEventFilter(this); }
    ~TDialogWatch() override { qApp->removeEventFilter(this); }
    // The service's dialog closed by a cancel ("Отмена", Escape, the window's close box).
    bool Cancelled() const { return FClosed && FResult == QDialog::Rejected; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || !dialog->isWindow())
            return false;
        if (event->type() == QEvent::Show && !FFirst)
            FFirst = dialog;
        else if (event->type() == QEvent::Hide && dialog == FFirst && !FClosed) {
            FClosed = true;
            FResult = dialog->result();
        }
        return false;
    }

private:
    QDialog* FFirst = nullptr;
    bool FClosed = false;
    int FResult = QDialog::Accepted;
};

void SetCell(QTableWidget* table, int row, int column, const QString& text)
{
    QTableWidgetItem* item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        table->setItem(row, column, item);
    }
    if (item->text() != text)
        item->setText(text);
}

const char* KindText(Project::TModuleKind kind)
{
    switch (kind) {
    case Project::TModuleKind::Agent:
        return "агент";
    case Project::TModuleKind::Driver:
        return "драйвер";
    case Project::TModuleKind::Extension:
        return "библиотека расширения";
    }
    return "?";
}

QString StateText(const ModuleHost::TModuleInstance& m)
{
    if (m.State == "running")
        return "работает";
    if (m.State == "running with errors")
        return "работает с ошибкой";
    if (m.State == "stopped")
        return "остановлен";
    if (m.State == "loaded")
        return "загружен";
    if (m.State.rfind("failed: ", 0) == 0)
        return "не запущен: " + Q(m.State.substr(8)).replace(" answered ", " ответил ");
    return Q(m.State);
}

// The module log files are written in code page 1251; a file that is valid UTF-8 with
// letters beyond ASCII is taken as UTF-8.
QString LogText(const QByteArray& bytes)
{
    const std::string_view view(bytes.constData(), static_cast<size_t>(bytes.size()));
    bool ascii = true;
    for (unsigned char c : view)
        if (c >= 0x80)
            ascii = false;
    if (!ascii) {
        QString utf8 = QString::fromUtf8(bytes);
        if (!utf8.contains(QChar::ReplacementCharacter))
            return utf8;
        return Q(Cp1251::ToUtf8(view));
    }
    return QString::fromLatin1(bytes);
}

}  // namespace

TMainWindow::TMainWindow(HostApp::THost& host) : FHost(host)
{
    auto project = Project::Current();
    setWindowTitle(QStringLiteral("kovhost — %1 (%2)")
                       .arg(project ? Q(project->Name) : QString(), project ? Q(project->Folder) : QString()));
    FTabs = new QTabWidget(this);
    FTabs->addTab(MakeModulesPage(FTabs), "Модули");
    FTabs->addTab(MakeValuesPage(FTabs), "Значения");
    FTabs->addTab(MakeJournalPage(FTabs), "Журнал");
    FTabs->addTab(MakeServicesPage(FTabs), "Сервисы");
    setCentralWidget(FTabs);
    // Module log files appear while the host runs: the list is read again on each visit.
    connect(FTabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (FTabs->tabText(index) == "Журнал") {
            RefreshLogFiles();
            ShowLogFile();
        }
    });
    resize(1000, 560);
    // Points that services take in the host window's client coordinates are measured
    // from this window's client area.
    Win::SetClientOrigin(FHost.Window(), [this] {
        const QPoint origin = mapToGlobal(QPoint(0, 0));
        return Win::TPoint{origin.x(), origin.y()};
    });
    // The host's window is the owner the modules' dialogs, boxes and services are given:
    // while the console shows, that handle stands for it, so they open over the console.
    WidgetWindow::Bind(FHost.Window(), this);

    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { Refresh(); });
    timer->start(kRefreshMs);
    Refresh();
}

TMainWindow::~TMainWindow()
{
    Win::SetClientOrigin(FHost.Window(), nullptr);
}

void TMainWindow::Refresh()
{
    RefreshModules();
    RefreshValues();
    RefreshJournal();
}

// ---- modules ---------------------------------------------------------------------------

QWidget* TMainWindow::MakeModulesPage(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    FModules = MakeTable({"Модуль", "Вид", "Библиотека", "Описание", "Состояние", "Последняя ошибка"}, page);
    FModules->setObjectName(kModules);
    FModules->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FModules, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { ModuleMenu(at); });
    connect(FModules, &QTableWidget::itemSelectionChanged, this, [this] {
        UpdateModuleButtons();
        ShowModuleFailure();
    });
    for (const auto& m : FHost.Modules().Modules()) {
        const int row = FModules->rowCount();
        FModules->insertRow(row);
        SetCell(FModules, row, kColName, Q(m->Module.Instance));
        SetCell(FModules, row, kColKind, KindText(m->Module.Kind));
        SetCell(FModules, row, kColLibrary, Q(m->Module.Library));
        SetCell(FModules, row, kColDescription, Q(m->Description));
    }
    layout->addWidget(FModules);
    // The column shows as much of a failure as its width allows: the selected module's
    // whole failure is said under the list.
    FModuleFailure = new QLabel(page);
    FModuleFailure->setObjectName(kModuleFailure);
    FModuleFailure->setWordWrap(true);
    FModuleFailure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(FModuleFailure);

    // One button per kind of dialog, enabled when the selected module offers it.
    FModuleButtons = new QWidget(page);
    auto* buttons = new QHBoxLayout(FModuleButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    for (ModuleHost::TDialog dialog : {ModuleHost::TDialog::Setup, ModuleHost::TDialog::State, ModuleHost::TDialog::Log,
                                       ModuleHost::TDialog::About}) {
        auto* button = new QPushButton(ModuleHost::TModuleHost::DialogName(dialog), FModuleButtons);
        button->setProperty("dialog", static_cast<int>(dialog));
        button->setEnabled(false);
        connect(button, &QPushButton::clicked, this, [this, dialog] {
            const int row = FModules->currentRow();
            if (row >= 0)
                OpenDialog(FModules->item(row, kColName)->text().toStdString(), static_cast<int>(dialog));
        });
        buttons->addWidget(button);
    }
    buttons->addStretch();
    layout->addWidget(FModuleButtons);
    FDialogResult = MakeResultLine(page, kDialogResult);
    layout->addWidget(FDialogResult);
    FModules->resizeColumnsToContents();
    if (FModules->rowCount() > 0)
        FModules->selectRow(0);
    return page;
}

void TMainWindow::RefreshModules()
{
    const auto& modules = FHost.Modules().Modules();
    for (int row = 0; row < FModules->rowCount() && row < static_cast<int>(modules.size()); ++row) {
        const ModuleHost::TModuleInstance& m = *modules[static_cast<size_t>(row)];
        SetCell(FModules, row, kColState, StateText(m));
        SetCell(FModules, row, kColLastError, m.LastError.empty() ? QString("—") : Q(m.LastError));
        FModules->item(row, kColLastError)->setToolTip(Q(m.LastError));
        const QColor colour = m.State == "running" ? palette().color(QPalette::Text) : kRefusedColour;
        FModules->item(row, kColState)->setForeground(colour);
    }
    // The state column grows to a longer state ("работает с ошибкой"), never shrinks.
    const int wanted = static_cast<QAbstractItemView*>(FModules)->sizeHintForColumn(kColState);
    if (wanted > FModules->columnWidth(kColState))
        FModules->setColumnWidth(kColState, wanted);
    ShowModuleFailure();
}

void TMainWindow::ShowModuleFailure()
{
    const int row = FModules->currentRow();
    const auto& modules = FHost.Modules().Modules();
    const ModuleHost::TModuleInstance* m =
        row >= 0 && row < static_cast<int>(modules.size()) ? modules[static_cast<size_t>(row)].get() : nullptr;
    const QString text = m && !m->LastError.empty()
                             ? "Последняя ошибка модуля " + Q(m->Module.Instance) + ": " + Q(m->LastError)
                             : QString();
    if (FModuleFailure->text() != text)
        FModuleFailure->setText(text);
}

void TMainWindow::UpdateModuleButtons()
{
    const int row = FModules->currentRow();
    const ModuleHost::TModuleInstance* m = row >= 0 && row < static_cast<int>(FHost.Modules().Modules().size())
                                               ? FHost.Modules().Modules()[static_cast<size_t>(row)].get()
                                               : nullptr;
    const std::vector<ModuleHost::TDialog> offered =
        m ? ModuleHost::TModuleHost::Dialogs(*m) : std::vector<ModuleHost::TDialog>{};
    for (auto* button : FModuleButtons->findChildren<QPushButton*>()) {
        const auto dialog = static_cast<ModuleHost::TDialog>(button->property("dialog").toInt());
        button->setEnabled(std::find(offered.begin(), offered.end(), dialog) != offered.end());
    }
}

void TMainWindow::ModuleMenu(const QPoint& at)
{
    const int row = FModules->rowAt(at.y());
    if (row < 0)
        return;
    FModules->selectRow(row);
    const ModuleHost::TModuleInstance& m = *FHost.Modules().Modules()[static_cast<size_t>(row)];
    const std::string instance = m.Module.Instance;
    // One menu at a time: a closed one may still wait for its deletion.
    for (QMenu* previous : findChildren<QMenu*>("moduleMenu", Qt::FindDirectChildrenOnly))
        delete previous;
    auto* menu = new QMenu(this);
    menu->setObjectName("moduleMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (ModuleHost::TDialog dialog : ModuleHost::TModuleHost::Dialogs(m))
        menu->addAction(ModuleHost::TModuleHost::DialogName(dialog), this,
                        [this, instance, dialog] { OpenDialog(instance, static_cast<int>(dialog)); });
    if (m.Extension.ServiceSetting) {
        for (size_t i = 0; i < m.Services.size(); ++i) {
            const int32_t index = static_cast<int32_t>(i);
            menu->addAction("Настройка сервиса «" + Q(m.Services[i]) + "»…", this,
                            [this, instance, index] { EditSetting(instance, index); });
        }
    }
    if (menu->isEmpty())
        menu->addAction("Нет диалогов")->setEnabled(false);
    menu->popup(FModules->viewport()->mapToGlobal(at));
}

void TMainWindow::OpenDialog(const std::string& instance, int dialog)
{
    const auto kind = static_cast<ModuleHost::TDialog>(dialog);
    std::string outcome, error;
    const QString what = Q(instance) + " — " + ModuleHost::TModuleHost::DialogName(kind);
    if (FHost.Modules().ShowDialog(instance, kind, FHost.Window(), &outcome, &error))
        FDialogResult->setText(what + ": " + Q(outcome));
    else
        FDialogResult->setText(what + ": " + Q(error));
    RefreshModules();
}

// ---- values ----------------------------------------------------------------------------

QWidget* TMainWindow::MakeValuesPage(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    FValues = MakeTable({"Тег", "Значение", "Время", "Источник", "Описание"}, page);
    FValues->setObjectName(kValues);
    FValues->setWordWrap(false);
    layout->addWidget(FValues);

    auto* write = new QHBoxLayout;
    write->addWidget(new QLabel("Записать в тег:", page));
    FWriteTag = new QComboBox(page);
    FWriteTag->setObjectName(kWriteTag);
    write->addWidget(FWriteTag);
    write->addWidget(new QLabel("значение:", page));
    FWriteValue = new QLineEdit(page);
    FWriteValue->setObjectName(kWriteValue);
    write->addWidget(FWriteValue);
    auto* button = new QPushButton("Записать", page);
    button->setObjectName(kWriteButton);
    write->addWidget(button);
    write->addStretch();
    layout->addLayout(write);
    FWriteResult = new QLabel(page);
    FWriteResult->setObjectName(kWriteResult);
    FWriteResult->setWordWrap(true);
    layout->addWidget(FWriteResult);
    connect(button, &QPushButton::clicked, this, [this] { WriteValue(); });
    connect(FWriteValue, &QLineEdit::returnPressed, this, [this] { WriteValue(); });

    auto project = Project::Current();
    if (project) {
        FValues->setRowCount(static_cast<int>(project->Tags.size()));
        for (size_t i = 0; i < project->Tags.size(); ++i) {
            const Project::TTag& tag = project->Tags[i];
            const int row = static_cast<int>(i);
            SetCell(FValues, row, kColTag, Q(tag.Name));
            SetCell(FValues, row, kColTagDescription, Q(tag.Description));
            FValues->item(row, kColTag)->setToolTip(Q(tag.Address));
            FWriteTag->addItem(Q(tag.Name));
        }
    }
    // A double-click takes the row's tag and value into the write box.
    connect(FValues, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        auto project = Project::Current();
        if (!project || row < 0 || row >= static_cast<int>(project->Tags.size()))
            return;
        const Project::TTag& tag = project->Tags[static_cast<size_t>(row)];
        FWriteTag->setCurrentIndex(row);
        float value = 0;
        CoreRecords::TTimeStamp stamp{};
        bool waiting = false;
        if (CNApi::GetByName(tag.Name.c_str(), &value, &stamp, &waiting))
            FWriteValue->setText(waiting ? QString()
                                         : Q(ValueFormat::ValueText(tag, value, project->DecimalSeparator)));
        FWriteValue->selectAll();
        FWriteValue->setFocus();
    });
    return page;
}

void TMainWindow::RefreshValues()
{
    auto project = Project::Current();
    if (!project)
        return;
    const QColor normal = palette().color(QPalette::Text);
    for (size_t i = 0; i < project->Tags.size() && static_cast<int>(i) < FValues->rowCount(); ++i) {
        const Project::TTag& tag = project->Tags[i];
        const int row = static_cast<int>(i);
        float value = 0;
        CoreRecords::TTimeStamp stamp{};
        if (!CNApi::GetByName(tag.Name.c_str(), &value, &stamp))
            continue;
        const HostApp::TValueSource source = FHost.SourceOf(i);
        // A tag that waits for its driver has only a placeholder: no value, no time.
        SetCell(FValues, row, kColValue,
                source.Waiting ? QString() : Q(ValueFormat::WithUnits(tag, value, project->DecimalSeparator)));
        SetCell(FValues, row, kColTime, source.Waiting ? QString() : Q(ValueFormat::StampText(stamp)));
        SetCell(FValues, row, kColSource,
                Q(source.Stale              ? source.Reason
                  : source.Instance.empty() ? "ядро"
                                            : source.Instance));
        for (int c = 0; c < FValues->columnCount(); ++c) {
            QTableWidgetItem* item = FValues->item(row, c);
            if (!item)
                continue;
            item->setForeground(source.Stale ? kStaleColour : normal);
            QFont font = item->font();
            font.setItalic(source.Stale);
            item->setFont(font);
            if (c != kColTag)
                item->setToolTip(source.Stale ? Q(source.Reason) : QString());
        }
    }
    // The columns grow to their texts (never shrink, so that they do not jump).
    for (int c = kColTag; c < kColTagDescription; ++c) {
        const int wanted = std::max(static_cast<QAbstractItemView*>(FValues)->sizeHintForColumn(c),
                                    FValues->horizontalHeader()->sectionSizeHint(c));
        if (wanted > FValues->columnWidth(c))
            FValues->setColumnWidth(c, wanted);
    }
}

void TMainWindow::WriteValue()
{
    const std::string tag = FWriteTag->currentText().toStdString();
    const std::string text = FWriteValue->text().trimmed().toStdString();
    std::string message;
    HostApp::TWriteOutcome outcome;
    QPalette palette = FWriteResult->palette();
    if (FHost.WriteTag(tag, text, &message, &outcome)) {
        auto project = Project::Current();
        const Project::TTag* t = project ? project->FindByName(tag) : nullptr;
        const std::string held =
            t ? ValueFormat::ValueText(*t, outcome.Held, project->DecimalSeparator) : HostApp::NumberText(outcome.Held);
        // A driver only queues a write: the box says it was handed over, not written.
        QString result = outcome.Instance.empty()
                             ? "Записано: " + Q(tag) + " = " + Q(held)
                             : "Передано драйверу " + Q(outcome.Instance) + ": " + Q(tag) + " = " + Q(held);
        if (!outcome.Warning.empty())
            result += "; " + Q(outcome.Warning);
        FWriteResult->setText(result);
        palette.setColor(QPalette::WindowText,
                         outcome.Warning.empty() ? this->palette().color(QPalette::WindowText) : kWarningColour);
    } else {
        FWriteResult->setText("Не записано: " + Q(message));
        palette.setColor(QPalette::WindowText, kRefusedColour);
    }
    FWriteResult->setPalette(palette);
    RefreshValues();
}

// ---- journal ---------------------------------------------------------------------------

QWidget* TMainWindow::MakeJournalPage(QWidget* parent)
{
    auto* splitter = new QSplitter(Qt::Vertical, parent);
    auto* top = new QWidget(splitter);
    auto* layout = new QVBoxLayout(top);
    FNewestFirst = new QCheckBox("Новые сверху", top);
    FNewestFirst->setObjectName(kNewestFirst);
    FNewestFirst->setChecked(true);
    connect(FNewestFirst, &QCheckBox::toggled, this, [this] { RebuildJournal(); });
    layout->addWidget(FNewestFirst);
    FJournal = MakeTable({"Дата и время", "Источник", "Код", "Текст", "Количество", "Последнее"}, top);
    FJournal->setObjectName(kJournal);
    // The text takes the room; the count and the time of the last come after it.
    FJournal->horizontalHeader()->setStretchLastSection(false);
    FJournal->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    layout->addWidget(FJournal);

    auto* bottom = new QWidget(splitter);
    auto* files = new QVBoxLayout(bottom);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Файл журнала модуля (Debugger):", bottom));
    FLogFiles = new QComboBox(bottom);
    FLogFiles->setObjectName(kLogFiles);
    FLogFiles->setMinimumContentsLength(24);
    row->addWidget(FLogFiles);
    auto* reload = new QPushButton("Обновить", bottom);
    row->addWidget(reload);
    row->addStretch();
    files->addLayout(row);
    FLogText = new QPlainTextEdit(bottom);
    FLogText->setObjectName(kLogText);
    FLogText->setReadOnly(true);
    FLogText->setLineWrapMode(QPlainTextEdit::NoWrap);
    files->addWidget(FLogText);
    connect(FLogFiles, &QComboBox::currentIndexChanged, this, [this] { ShowLogFile(); });
    connect(reload, &QPushButton::clicked, this, [this] {
        RefreshLogFiles();
        ShowLogFile();
    });
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    RefreshLogFiles();
    return splitter;
}

void TMainWindow::RefreshJournal()
{
    const HostJournal::TChanges changes = FHost.JournalRows().Since(FJournalSeen);
    if (changes.Whole) {
        FJournal->setRowCount(0);
        FJournalRows.clear();
    }
    if (changes.Items.empty() && changes.Removed.empty())
        return;
    auto removeShown = [this](uint64_t id) {
        const auto shown = FJournalRows.find(id);
        if (shown == FJournalRows.end())
            return;
        FJournal->removeRow(shown->second->row());
        FJournalRows.erase(shown);
    };
    for (const uint64_t id : changes.Removed)
        removeShown(id);
    const bool newestFirst = FNewestFirst->isChecked();
    // A row that took a repeat moves to the newest place, as the journal keeps it.
    for (const HostApp::TJournalItem& item : changes.Items) {
        removeShown(item.Id);
        const int row = newestFirst ? 0 : FJournal->rowCount();
        FJournal->insertRow(row);
        SetCell(FJournal, row, 0, Q(DateTime::FormatDateTime("dd.mm.yyyy hh:nn:ss.zzz", item.When)));
        SetCell(FJournal, row, 1, Q(item.Source));
        SetCell(FJournal, row, 2, QString::number(item.Code));
        SetCell(FJournal, row, 3, Q(item.Text));
        SetCell(FJournal, row, 4, QString::number(item.Count));
        SetCell(FJournal, row, 5,
                item.Count > 1 ? Q(DateTime::FormatDateTime("dd.mm.yyyy hh:nn:ss.zzz", item.Last)) : QString());
        if (item.Code < 0)
            for (int c = 0; c < FJournal->columnCount(); ++c)
                FJournal->item(row, c)->setForeground(kRefusedColour);
        FJournalRows[item.Id] = FJournal->item(row, 0);
        FJournalSeen = item.Seq;
    }
    FJournal->resizeColumnToContents(0);
    FJournal->resizeColumnToContents(1);
    FJournal->resizeColumnToContents(2);
    FJournal->resizeColumnToContents(4);
    FJournal->resizeColumnToContents(5);
}

void TMainWindow::RebuildJournal()
{
    FJournal->setRowCount(0);
    FJournalRows.clear();
    FJournalSeen = 0;
    RefreshJournal();
}

void TMainWindow::RefreshLogFiles()
{
    const QString current = FLogFiles->currentText();
    FLogFiles->blockSignals(true);
    FLogFiles->clear();
    if (auto folder = Project::ResolvePath("Debugger\\")) {
        const QStringList names =
            QDir(Q(*folder)).entryList({"*.log", "*.LOG", "*.Log"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
        for (const QString& name : names)
            FLogFiles->addItem(name, QDir(Q(*folder)).filePath(name));
    }
    const int at = FLogFiles->findText(current);
    FLogFiles->setCurrentIndex(at >= 0 ? at : 0);
    FLogFiles->blockSignals(false);
    if (FLogFiles->count() == 0)
        FLogText->setPlainText("В папке Debugger проекта пока нет файлов журналов модулей.");
}

void TMainWindow::ShowLogFile()
{
    const QString path = FLogFiles->currentData().toString();
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        FLogText->setPlainText("Файл " + path + " не открывается: " + file.errorString());
        return;
    }
    // A long file shows its end, where the newest lines are.
    if (file.size() > kLogTailBytes)
        file.seek(file.size() - kLogTailBytes);
    const QByteArray bytes = file.readAll();
    FLogText->setPlainText(bytes.isEmpty() ? "Файл " + path + " пуст." : LogText(bytes));
    FLogText->moveCursor(QTextCursor::End);
}

// ---- services --------------------------------------------------------------------------

QWidget* TMainWindow::MakeServicesPage(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* layout = new QHBoxLayout(page);
    FServices = new QListWidget(page);
    FServices->setObjectName(kServices);
    for (const auto& m : FHost.Modules().Modules()) {
        for (size_t i = 0; i < m->Services.size(); ++i) {
            auto* item = new QListWidgetItem(Q(m->Module.Instance + ": " + m->Services[i]), FServices);
            item->setData(Qt::UserRole, Q(m->Module.Instance));
            item->setData(Qt::UserRole + 1, static_cast<int>(i));
        }
    }
    layout->addWidget(FServices, 2);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel("Параметры сервиса (хранятся в папке Services проекта):", page));
    FServiceParams = new QPlainTextEdit(page);
    FServiceParams->setObjectName(kServiceParams);
    right->addWidget(FServiceParams);
    auto* buttons = new QHBoxLayout;
    auto* run = new QPushButton("Запустить", page);
    auto* setting = new QPushButton("Настройка сервиса…", page);
    auto* save = new QPushButton("Сохранить параметры", page);
    run->setObjectName("runService");
    setting->setObjectName("serviceSetting");
    save->setObjectName("saveParams");
    buttons->addWidget(run);
    buttons->addWidget(setting);
    buttons->addWidget(save);
    buttons->addStretch();
    right->addLayout(buttons);
    FServiceResult = MakeResultLine(page, "serviceResult");
    right->addWidget(FServiceResult);
    layout->addLayout(right, 3);

    auto selected = [this](std::string* instance, int32_t* index) {
        QListWidgetItem* item = FServices->currentItem();
        if (!item)
            return false;
        *instance = item->data(Qt::UserRole).toString().toStdString();
        *index = item->data(Qt::UserRole + 1).toInt();
        return true;
    };
    connect(FServices, &QListWidget::currentRowChanged, this, [this] { SelectService(); });
    connect(run, &QPushButton::clicked, this, [this, selected] {
        std::string instance;
        int32_t index = 0;
        if (!selected(&instance, &index))
            return;
        int32_t rc = 0;
        bool cancelled = false;
        {
            TDialogWatch watch;
            rc = FHost.RunService(instance, index, FServiceParams->toPlainText().toStdString());
            cancelled = watch.Cancelled();
        }
        const ModuleHost::TModuleInstance* m = FHost.Modules().ByName(instance);
        const std::string text =
            m && rc != HostApp::THost::kNoService ? ModuleHost::TModuleHost::ErrorText(*m, rc) : "";
        if (rc == HostApp::THost::kNoService)
            FServiceResult->setText("Сервис не вызван.");
        else if (rc == ModuleHost::kExtCancelled)
            FServiceResult->setText("Сервис отменён (код " + QString::number(rc) +
                                    (text.empty() ? "" : ": " + Q(text)) + ").");
        else if (rc == 0 && cancelled)
            FServiceResult->setText("Сервис отменён: его окно закрыто без подтверждения.");
        else
            FServiceResult->setText("Сервис ответил кодом " + QString::number(rc) +
                                    (text.empty() ? "" : ": " + Q(text)));
    });
    connect(setting, &QPushButton::clicked, this, [this, selected] {
        std::string instance;
        int32_t index = 0;
        if (selected(&instance, &index))
            EditSetting(instance, index);
    });
    connect(save, &QPushButton::clicked, this, [this, selected] {
        std::string instance;
        int32_t index = 0;
        const ModuleHost::TModuleInstance* m = selected(&instance, &index) ? FHost.Modules().ByName(instance) : nullptr;
        auto project = Project::Current();
        if (!m || !project || static_cast<size_t>(index) >= m->ServiceGuids.size())
            return;
        std::string error;
        if (ServiceStore::Save(project->Folder, instance, m->ServiceGuids[static_cast<size_t>(index)],
                               FServiceParams->toPlainText().toStdString(), &error))
            FServiceResult->setText("Параметры сохранены.");
        else
            FServiceResult->setText("Параметры не сохранены: " + Q(error));
    });
    if (FServices->count() > 0)
        FServices->setCurrentRow(0);
    return page;
}

void TMainWindow::SelectService()
{
    QListWidgetItem* item = FServices->currentItem();
    auto project = Project::Current();
    if (!item || !project)
        return;
    const ModuleHost::TModuleInstance* m = FHost.Modules().ByName(item->data(Qt::UserRole).toString().toStdString());
    const size_t index = static_cast<size_t>(item->data(Qt::UserRole + 1).toInt());
    if (!m || index >= m->ServiceGuids.size())
        return;
    FServiceParams->setPlainText(Q(ServiceStore::Load(project->Folder, m->Module.Instance, m->ServiceGuids[index])));
    FServiceResult->clear();
}

void TMainWindow::EditSetting(const std::string& instance, int32_t index)
{
    ModuleHost::TModuleInstance* m = FHost.Modules().ByName(instance);
    auto project = Project::Current();
    if (!m || !project || index < 0 || static_cast<size_t>(index) >= m->ServiceGuids.size())
        return;
    const Guid::TGuid guid = m->ServiceGuids[static_cast<size_t>(index)];
    std::string params = ServiceStore::Load(project->Folder, instance, guid);
    int32_t result = 0;
    std::string error;
    QString outcome;
    if (!FHost.Modules().EditServiceSetting(instance, index, FHost.Window(), &params, &result, &error)) {
        outcome = Q(error);
    } else if (result == 0) {
        if (ServiceStore::Save(project->Folder, instance, guid, params, &error))
            outcome = "параметры сохранены в проекте";
        else
            outcome = "параметры не сохранены: " + Q(error);
    } else if (result == ModuleHost::kExtCancelled) {
        outcome = "отменено, параметры не изменены";
    } else {
        const std::string text = ModuleHost::TModuleHost::ErrorText(*m, result);
        outcome = "код " + QString::number(result) + (text.empty() ? "" : ": " + Q(text));
    }
    const QString what = Q(instance) + " — настройка сервиса «" + Q(m->Services[static_cast<size_t>(index)]) + "»";
    SelectService();
    FDialogResult->setText(what + ": " + outcome);
    FServiceResult->setText(what + ": " + outcome);
    RefreshModules();
}

}  // namespace MainWindow
