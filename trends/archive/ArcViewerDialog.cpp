#include "trends/archive/ArcViewerDialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <cmath>

#include "core/MsgBoxes.h"
#include "kit/ExtFrame.h"
#include "kit/Lib_Init.h"
#include "platform/text/FixedText.h"
#include "trends/archive/LibIntervalDialog.h"
#include "trends/spin/KV_SpinEdit.h"

namespace ArcViewerDialog {

const char* const kConfigurationError =
    "Ошибка конфигурации сервера: не определены параметры поиска и запрещен выбор параметров пользователем.";

namespace {

bool gOpenWithoutDisplay = false;

double RangeLength(int range) { return range == 1 ? 1.0 : range == 2 ? 30.0 : 10.0 / 1440; }

DateTime::TDateTime DatePart(DateTime::TDateTime v) { return std::floor(v); }
DateTime::TDateTime TimePart(DateTime::TDateTime v) { return v - std::floor(v); }

}  // namespace

std::string Validate(DateTime::TDateTime start, DateTime::TDateTime end, int tagCount, int maxTags)
{
    if (!(end > start))
        return "Не верно определен интервал выборки данных в запросе. Начальное время должно быть меньше конечного.";
    if (tagCount == 0)
        return "Не выбран ни один тег для отправки запроса серверу.";
    if (tagCount > maxTags)
        return "Выбрано слишком много запрашиваемых параметров. Максимальное число параметров не должно превышать " +
               std::to_string(maxTags);
    return {};
}

TViewerParams ReadViewerParams(const std::string& text)
{
    TViewerParams p;
    p.Caption = Lib_Init::ReadParamString(text, "Common", "Caption", GraphViewWindow::kDefaultCaption);
    p.Range = Lib_Init::ReadParamInteger(text, "Common", "Range", 0);
    p.Representation = Lib_Init::ReadParamInteger(text, "Common", "Representation", 0);
    p.FullScreen = Lib_Init::ReadParamBool(text, "Common", "FullScreen", false);
    p.Width = Lib_Init::ReadParamInteger(text, "Common", "Width", 860);
    p.Height = Lib_Init::ReadParamInteger(text, "Common", "Height", 660);
    p.ScreenCenter = Lib_Init::ReadParamBool(text, "Common", "ScreenCenter", false);
    p.Left = Lib_Init::ReadParamInteger(text, "Common", "Left", 860);
    p.Top = Lib_Init::ReadParamInteger(text, "Common", "Top", 860);
    p.LockMove = Lib_Init::ReadParamBool(text, "Common", "LockMove", false);
    p.LockRequestParams = Lib_Init::ReadParamBool(text, "Common", "LockRequestParams", false);
    p.LockRepresentation = Lib_Init::ReadParamBool(text, "Common", "LockRepresentation", false);
    return p;
}

TArcViewerWindow::TArcViewerWindow(QWidget* owner, const std::string& paramText)
    : QDialog(owner), FParams(ReadViewerParams(paramText))
{
    setWindowTitle(QString::fromStdString(FParams.Caption));
    FAdapter = std::make_unique<KVVariableAdapter::TArchivableTagsAdapter>();
    auto* stack = new QStackedLayout(this);
    BuildBuilder();
    FTrend = new GraphViewWindow::TTrendViewForm(this, paramText);
    FTrend->EmbedAsFrame([this] { ShowBuilder(); }, [this] { accept(); });
    FTable = new ArcTableViewer::TArcTableViewerFrame(this);
    FTable->Setup(paramText);
    FTable->OnBack = [this] { ShowBuilder(); };
    FTable->OnClose = [this] { accept(); };
    stack->addWidget(FBuilder);
    stack->addWidget(FTrend);
    stack->addWidget(FTable);

    const DateTime::TDateTime now = DateTime::Now();
    SetRange(now - RangeLength(FParams.Range), now);
    if (FView)
        FView->Property().SetItemIndex(FParams.Representation == 0 ? 0 : 1);

    if (FParams.FullScreen) {
        if (const QScreen* screen = QApplication::primaryScreen())
            resize(screen->size());
    } else {
        resize(FParams.Width, FParams.Height);
    }
    if (FParams.ScreenCenter) {
        if (const QScreen* screen = QApplication::primaryScreen())
            move(screen->geometry().center() - rect().center());
    } else {
        move(FParams.Left, FParams.Top);
    }
    if (FParams.LockMove)
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    FShowTrend = FParams.Representation == 0;
    FTrend->BackButton()->setEnabled(!FParams.LockRequestParams);
    FTable->BackButton()->setEnabled(!FParams.LockRequestParams);
    LoadTagsList(paramText);
    ShowBuilder();
}

TArcViewerWindow::~TArcViewerWindow() = default;

void TArcViewerWindow::BuildBuilder()
{
    FBuilder = new QWidget;
    auto* layout = new QVBoxLayout(FBuilder);
    auto* lists = new QGridLayout;
    FGroups = new QListWidget;
    FTypes = new QListWidget;
    FTagsList = new QListWidget;
    FChosen = new QListWidget;
    lists->addWidget(new QLabel("Группы"), 0, 0);
    lists->addWidget(new QLabel("Типы тегов"), 0, 1);
    lists->addWidget(new QLabel("Архивируемые теги"), 0, 2);
    lists->addWidget(new QLabel("Выбранные теги"), 0, 4);
    lists->addWidget(FGroups, 1, 0);
    lists->addWidget(FTypes, 1, 1);
    lists->addWidget(FTagsList, 1, 2);
    auto* moves = new QVBoxLayout;
    auto* add = new QPushButton(">>");
    add->setToolTip("Добавить тег в запрос");
    auto* remove = new QPushButton("<<");
    remove->setToolTip("Удалить тег из запроса");
    moves->addStretch();
    moves->addWidget(add);
    moves->addWidget(remove);
    moves->addStretch();
    lists->addLayout(moves, 1, 3);
    lists->addWidget(FChosen, 1, 4);
    layout->addLayout(lists, 1);

    auto* range = new QGroupBox("Диапазон");
    auto* rl = new QGridLayout(range);
    FStartDate = new KV_SpinEdit::TKVDateSpinEdit;
    FStartTime = new KV_SpinEdit::TKVTimeSpinEdit;
    FEndDate = new KV_SpinEdit::TKVDateSpinEdit;
    FEndTime = new KV_SpinEdit::TKVTimeSpinEdit;
    for (KV_SpinEdit::TKVSpinEditBase* e :
         std::initializer_list<KV_SpinEdit::TKVSpinEditBase*>{FStartDate, FStartTime, FEndDate, FEndTime})
        e->setMinimumSize(260, 86);
    FInterval = new KV_SpinEdit::TKVOptionalSpinEdit;
    FInterval->Property().SetItems({"Последние 10 минут", "Последние 20 минут", "Последние 30 минут", "Последний час",
                                    "Последние 2 часа", "Последние 3 часа", "Интервал пользователя"});
    FInterval->Property().SetItemIndex(kUserInterval);
    FInterval->setMinimumSize(260, 86);
    FInterval->OnChange = [this] { PickInterval(FInterval->ItemIndex()); };
    auto* interval = new QPushButton("...");
    interval->setToolTip("Установить интервал");
    rl->addWidget(new QLabel("Начало:"), 0, 0);
    rl->addWidget(FStartDate, 0, 1);
    rl->addWidget(FStartTime, 0, 2);
    rl->addWidget(new QLabel("Окончание:"), 1, 0);
    rl->addWidget(FEndDate, 1, 1);
    rl->addWidget(FEndTime, 1, 2);
    rl->addWidget(interval, 0, 3, 2, 1);
    rl->addWidget(new QLabel("Интервал:"), 2, 0);
    rl->addWidget(FInterval, 2, 1);
    // An edit of the operator's makes the range the operator's own.
    for (KV_SpinEdit::TKVSpinEditBase* e :
         std::initializer_list<KV_SpinEdit::TKVSpinEditBase*>{FStartDate, FStartTime, FEndDate, FEndTime})
        e->OnChange = [this] { FInterval->Property().SetItemIndex(kUserInterval); FInterval->update(); };
    layout->addWidget(range);

    auto* bottom = new QHBoxLayout;
    if (!FParams.LockRepresentation) {
        FViewPanel = new QGroupBox("Вид");
        auto* vl = new QHBoxLayout(FViewPanel);
        FView = new KV_SpinEdit::TKVOptionalSpinEdit;
        FView->Property().SetItems({"График", "Таблица"});
        FView->setMinimumSize(200, 86);
        vl->addWidget(FView);
        bottom->addWidget(FViewPanel);
    }
    bottom->addStretch();
    auto* request = new QPushButton("Запрос");
    auto* close = new QPushButton("Закрыть");
    bottom->addWidget(request);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    FillAdapterList(FGroups, FAdapter->Groups());
    FillAdapterList(FTypes, FAdapter->Types());
    if (FGroups->count() > 0)
        FGroups->setCurrentRow(0);
    connect(FGroups, &QListWidget::currentRowChanged, this, [this](int row) {
        FAdapter->SelectGroup(row);
        FillAdapterList(FTypes, FAdapter->Types());
        FTagsList->clear();
    });
    connect(FTypes, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0)
            return;
        FAdapter->SelectType(row);
        FillAdapterList(FTagsList, FAdapter->Tags());
    });
    connect(FTagsList, &QListWidget::currentRowChanged, this, [this](int row) { FAdapter->SelectTag(row); });
    connect(FTagsList, &QListWidget::itemDoubleClicked, this, [this] { ToggleSelectedTag(); });
    connect(FChosen, &QListWidget::itemDoubleClicked, this, [this] { RemoveChosenTag(); });
    connect(add, &QPushButton::clicked, this, [this] { AddSelectedTag(); });
    connect(remove, &QPushButton::clicked, this, [this] { RemoveChosenTag(); });
    connect(interval, &QPushButton::clicked, this, [this] {
        LibIntervalDialog::TRange r{DatePart(FStartDate->Value()) + TimePart(FStartTime->Value()),
                                    DatePart(FEndDate->Value()) + TimePart(FEndTime->Value())};
        if (LibIntervalDialog::ShowIntervalDialog(0, r))
            SetRange(r.first, r.second);
    });
    connect(request, &QPushButton::clicked, this, [this] { StartRequestClick(); });
    connect(close, &QPushButton::clicked, this, [this] { accept(); });
}

void TArcViewerWindow::FillAdapterList(QListWidget* list, KVVariableAdapter::TDataListAdapter& adapter)
{
    const QSignalBlocker block(list);
    list->clear();
    for (int32_t i = 0; i < adapter.Count(); ++i) {
        std::string title, description;
        adapter.GetItem(i, title, description);
        auto* item = new QListWidgetItem(QString::fromStdString(title));
        item->setToolTip(QString::fromStdString(description));
        list->addItem(item);
    }
}

void TArcViewerWindow::RefreshChosen()
{
    FillAdapterList(FChosen, FSelection);
}

void TArcViewerWindow::AddSelectedTag()
{
    DBDateUtils::TTagInfo tag;
    if (!FAdapter->GetTag(FAdapter->SelectedTag(), tag))
        return;
    if (FSelection.Count() >= kMaxRequestTags) {
        Lib_Init::ShowErrorMessage(0, "Ошибка",
                                   "Выбрано слишком много запрашиваемых параметров. Максимальное число параметров не "
                                   "должно превышать " + std::to_string(kMaxRequestTags));
        return;
    }
    FSelection.Add(tag);
    RefreshChosen();
}

void TArcViewerWindow::ToggleSelectedTag()
{
    DBDateUtils::TTagInfo tag;
    if (!FAdapter->GetTag(FAdapter->SelectedTag(), tag))
        return;
    int32_t index = -1;
    if (FSelection.Find(static_cast<int32_t>(tag.Id), index)) {
        FSelection.Delete(index);
        RefreshChosen();
        return;
    }
    AddSelectedTag();
}

void TArcViewerWindow::PickInterval(int item)
{
    static const double lengths[] = {10.0 / 1440, 20.0 / 1440, 30.0 / 1440, 1.0 / 24, 2.0 / 24, 3.0 / 24};
    if (item < 0 || item >= kUserInterval)
        return;
    const DateTime::TDateTime now = DateTime::Now();
    SetRange(now - lengths[item], now);
}

void TArcViewerWindow::RemoveChosenTag()
{
    if (FSelection.Delete(FChosen->currentRow()))
        RefreshChosen();
}

void TArcViewerWindow::SetRange(DateTime::TDateTime start, DateTime::TDateTime end)
{
    if (end < start)
        std::swap(start, end);
    FStartDate->SetValue(start);
    FStartTime->SetValue(start);
    FEndDate->SetValue(end);
    FEndTime->SetValue(end);
}

bool TArcViewerWindow::ViewSelectorShown() const { return FViewPanel != nullptr; }

int TArcViewerWindow::LoadTagsList(const std::string& text)
{
    int added = 0;
    for (const std::string& name : GraphViewWindow::ReadParams(text).Tags) {
        DBDateUtils::TTagInfo tag;
        if (DBDateUtils::TagInfoByName(name, tag)) {
            FSelection.Add(tag);
            ++added;
        }
    }
    RefreshChosen();
    return added;
}

void TArcViewerWindow::ShowBuilder()
{
    static_cast<QStackedLayout*>(layout())->setCurrentWidget(FBuilder);
}

void TArcViewerWindow::StartRequestClick()
{
    auto* stack = static_cast<QStackedLayout*>(layout());
    if (stack->currentWidget() != FBuilder) {
        ShowBuilder();
        return;
    }
    if (FView)
        FShowTrend = FView->ItemIndex() <= 0;
    DateTime::TDateTime start = DatePart(FStartDate->Value()) + TimePart(FStartTime->Value());
    DateTime::TDateTime end = DatePart(FEndDate->Value()) + TimePart(FEndTime->Value());
    if (end < start)
        std::swap(start, end);
    const std::vector<DBDateUtils::TTagInfo> tags = FSelection.GetAll();
    if (FShowTrend) {
        stack->setCurrentWidget(FTrend);
        FTrend->StartRequest(tags, start, end);
    } else {
        stack->setCurrentWidget(FTable);
        FTable->StartRequest(tags, start, end);
    }
}

int32_t ShowArcViewerWindow(uint32_t owner, const std::string& paramText)
{
    // Nothing to show and nothing the operator may choose: the service ends with the error.
    int known = 0;
    for (const std::string& name : GraphViewWindow::ReadParams(paramText).Tags) {
        DBDateUtils::TTagInfo tag;
        known += DBDateUtils::TagInfoByName(name, tag) ? 1 : 0;
    }
    if (known == 0 && ReadViewerParams(paramText).LockRequestParams) {
        Lib_Init::ShowErrorMessage(owner, "Ошибка", kConfigurationError);
        return ExtFrame::kOk;
    }
    if (!MsgBoxes::Interactive() && !gOpenWithoutDisplay)
        return ExtFrame::kCancelled;
    TArcViewerWindow window(nullptr, paramText);
    if (window.Selection().Count() > 0)
        window.StartRequestClick();
    window.exec();
    return ExtFrame::kOk;
}

void SetOpenWithoutDisplay(bool allowed) { gOpenWithoutDisplay = allowed; }

}  // namespace ArcViewerDialog
