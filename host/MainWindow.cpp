#include "host/MainWindow.h"

#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include "core/CNApi.h"
#include "core/GDBApi.h"
#include "core/Project.h"
#include "host/HostApp.h"

namespace MainWindow {

namespace {
constexpr int kRefreshMs = 500;

QTableWidget* MakeTable(const QStringList& headers, QWidget* parent)
{
    auto* table = new QTableWidget(0, headers.size(), parent);
    table->setHorizontalHeaderLabels(headers);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    return table;
}
}  // namespace

TMainWindow::TMainWindow(HostApp::THost& host) : FHost(host)
{
    auto project = Project::Current();
    setWindowTitle(QStringLiteral("kovhost — %1").arg(project ? QString::fromStdString(project->Name) : QString()));
    auto* tabs = new QTabWidget(this);
    FModules = MakeTable({"Модуль", "Вид", "Библиотека", "Описание", "Состояние"}, tabs);
    FValues = MakeTable({"Тег", "Значение"}, tabs);
    FJournal = new QPlainTextEdit(tabs);
    FJournal->setReadOnly(true);
    tabs->addTab(FModules, "Модули");
    tabs->addTab(FValues, "Значения");
    tabs->addTab(FJournal, "Журнал");
    tabs->addTab(MakeServicesPage(tabs), "Сервисы");
    setCentralWidget(tabs);
    resize(800, 500);

    for (const auto& m : FHost.Modules().Modules()) {
        const int row = FModules->rowCount();
        FModules->insertRow(row);
        const char* kind = m->Module.Kind == Project::TModuleKind::Agent    ? "agent"
                           : m->Module.Kind == Project::TModuleKind::Driver ? "driver"
                                                                             : "extension";
        const QStringList cells = {QString::fromStdString(m->Module.Instance), kind,
                                   QString::fromStdString(m->Module.Library), QString::fromStdString(m->Description),
                                   QString::fromStdString(m->State)};
        for (int c = 0; c < cells.size(); ++c)
            FModules->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    if (project) {
        FValues->setRowCount(static_cast<int>(project->Tags.size()));
        for (size_t i = 0; i < project->Tags.size(); ++i) {
            FValues->setItem(static_cast<int>(i), 0, new QTableWidgetItem(QString::fromStdString(project->Tags[i].Name)));
            FValues->setItem(static_cast<int>(i), 1, new QTableWidgetItem);
        }
    }
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { RefreshValues(); });
    timer->start(kRefreshMs);
    RefreshValues();
}

QWidget* TMainWindow::MakeServicesPage(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    // One parameter text for every service: it names the project's first scheme.
    const std::vector<GDBApi::TForm> forms = GDBApi::Forms();
    FServiceParams = new QPlainTextEdit(page);
    FServiceParams->setPlainText(QStringLiteral("[Common]\nName=%1\n")
                                     .arg(forms.empty() ? QString() : QString::fromStdString(forms.front().Name)));
    layout->addWidget(FServiceParams);
    for (const auto& m : FHost.Modules().Modules()) {
        for (size_t i = 0; i < m->Services.size(); ++i) {
            auto* button = new QPushButton(
                QString::fromStdString(m->Module.Instance + ": " + m->Services[i]), page);
            const std::string instance = m->Module.Instance;
            const int32_t index = static_cast<int32_t>(i);
            connect(button, &QPushButton::clicked, this, [this, instance, index] {
                FHost.RunService(instance, index, FServiceParams->toPlainText().toStdString());
            });
            layout->addWidget(button);
        }
    }
    layout->addStretch();
    return page;
}

void TMainWindow::RefreshValues()
{
    auto project = Project::Current();
    if (!project)
        return;
    for (size_t i = 0; i < project->Tags.size() && static_cast<int>(i) < FValues->rowCount(); ++i) {
        float value = 0;
        CoreRecords::TTimeStamp stamp{};
        if (CNApi::GetByName(project->Tags[i].Name.c_str(), &value, &stamp))
            FValues->item(static_cast<int>(i), 1)->setText(QString::fromStdString(HostApp::NumberText(value)));
    }
}

void TMainWindow::AddJournalLine(const QString& line)
{
    QMetaObject::invokeMethod(FJournal, [this, line] { FJournal->appendPlainText(line); }, Qt::QueuedConnection);
}

}  // namespace MainWindow
