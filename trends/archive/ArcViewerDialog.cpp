/*
 * Runs the archive viewer as a modal dialog of three stacked pages: a request builder, a trend
 * frame and a table frame. FParams is filled from the parameter text before any page exists and
 * then decides size, place, locks, first range and view. A request travels from the builder's
 * controls through StartRequestClick into a TArcRequestParams record and on to the frame picked by
 * FShowTrend. The frames' back callbacks lead to ShowBuilder, their close callbacks end the
 * dialog.
 */
#include "trends/archive/ArcViewerDialog.h"
#include "core/HostUi.h"

#include <QApplication>
#include <QEvent>
#include <QMoveEvent>
#include <QPushButton>
#include <QScreen>
#include <QStackedLayout>

#include <cmath>

#include "core/MsgBoxes.h"
#include "kit/dialogs/MessageBoxes.h"
#include "kit/extframe/ExtFrame.h"
#include "kit/extframe/Lib_Init.h"
#include "platform/text/FixedText.h"
#include "trends/spin/KV_SpinEdit.h"

namespace ArcViewerDialog {

const char* const kConfigurationError =
    "Ошибка конфигурации сервера: не определены параметры поиска и запрещен выбор параметров пользователем.";

namespace {

// The length is in days: 1 gives one day, 2 gives thirty, and any other value, 0 included, gives
// 10.0 / 1440, which is ten minutes.
double RangeLength(int range)
{
    return range == 1 ? 1.0 : range == 2 ? 30.0 : 10.0 / 1440;
}

}  // namespace

std::string Validate(DateTime::TDateTime start, DateTime::TDateTime end, int tagCount, int maxTags)
{
    return ArcReqParamsBuilder::CheckRequest(start, end, tagCount, maxTags);
}

TViewerParams ReadViewerParams(const std::string& text)
{
    // Numbers are taken without a range check, so their users must cope with odd values: an
    // unknown Range becomes ten minutes in RangeLength, and a nonzero Representation does not
    // count as the trend.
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
    FTrend = new ArcTrendViewer::TArcTrendViewerFrame(this, paramText);
    FTrend->SetNotifications([this] { ShowBuilder(); }, [this] { accept(); });
    FTable = new ArcTableViewer::TArcTableViewerFrame(this);
    FTable->Setup(paramText);
    FTable->OnBack = [this] { ShowBuilder(); };
    FTable->OnClose = [this] { accept(); };

    // The builder, with the view selector unless the view is locked, and the window's two
    // buttons in its bottom margin.
    FBuilder = new ArcReqParamsBuilder::TArcRequestParamsBuilder;
    // The adapter is passed as a raw pointer and stays owned by the window, so it has to be
    // created before this call.
    FBuilder->Build(!FParams.LockRepresentation, false, FAdapter.get());
    FRequest = new QPushButton("Запрос", FBuilder);
    FClose = new QPushButton("Закрыть", FBuilder);
    for (QPushButton* b : {FRequest, FClose})
        b->resize(100, 28);
    // The margin follows from the button height, so the resize comes first: 28 gives 1.5 * 28 =
    // 42.
    FBuilder->SetBottomMargin(static_cast<int32_t>(std::lround(1.5 * FClose->height())));
    // The buttons sit on the builder without a layout, so its resize events are the signal to
    // place them again.
    FBuilder->installEventFilter(this);
    connect(FRequest, &QPushButton::clicked, this, [this] { StartRequestClick(); });
    connect(FClose, &QPushButton::clicked, this, [this] { accept(); });
    stack->addWidget(FBuilder);
    stack->addWidget(FTrend);
    stack->addWidget(FTable);

    ArcReqParamsBuilder::TArcRequestParams request;
    request.End = DateTime::Now();
    request.Start = request.End - RangeLength(FParams.Range);
    request.Representation = FParams.Representation;
    FBuilder->ShowParams(request);
    FBuilder->PictureFolder = Lib_Init::ProductFolder() + "Graphics\\";

    // Full screen settles the size alone; the place is still chosen by the block below.
    if (FParams.FullScreen) {
        if (const QScreen* screen = QApplication::primaryScreen())
            resize(screen->size());
    } else {
        resize(FParams.Width, FParams.Height);
    }
    // Centring uses rect(), so it must follow the resize. An 860 x 660 window on a 1920 x 1080
    // screen at the origin goes to (959, 539) - (429, 329) = (530, 210).
    if (FParams.ScreenCenter) {
        if (const QScreen* screen = QApplication::primaryScreen())
            move(screen->geometry().center() - rect().center());
    } else {
        move(FParams.Left, FParams.Top);
    }
    // A locked window keeps its caption but has no border icons; moveEvent keeps it in place.
    if (FParams.LockMove)
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // This first choice stays in force for as long as the builder reports a negative
    // Representation.
    FShowTrend = FParams.Representation == 0;
    FTrend->BackButton()->setEnabled(!FParams.LockRequestParams);
    FTable->BackButton()->setEnabled(!FParams.LockRequestParams);
    LoadTagsList(paramText);
    ShowBuilder();
}

TArcViewerWindow::~TArcViewerWindow() = default;

void TArcViewerWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The place is recorded at the first show, not in the constructor, so the moves made while
    // setting up are not undone by moveEvent.
    if (FParams.LockMove && !FLockedAt)
        FLockedAt = pos();
}

void TArcViewerWindow::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // Moving back raises another move event; the comparison ends that recursion, because by then
    // the position equals the locked one.
    if (FLockedAt && pos() != *FLockedAt)
        move(*FLockedAt);
}

bool TArcViewerWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FBuilder && event->type() == QEvent::Resize)
        PlaceButtons();
    // The resize is only observed: the base class's answer is returned, so the builder still
    // handles the event itself.
    return QDialog::eventFilter(watched, event);
}

// With a margin of 42 and buttons 28 high, y is the builder's height - 42 + 7. The close button
// starts 100 left of the right margin, the request button 210 left of it, which leaves a gap of
// 10.
void TArcViewerWindow::PlaceButtons()
{
    // Right-aligned in the bottom margin, in its middle.
    const int32_t y = FBuilder->height() - FBuilder->BottomMargin + (FBuilder->BottomMargin - FClose->height()) / 2;
    const int32_t right = FBuilder->width() - FBuilder->RightMargin;
    FClose->move(right - FClose->width(), y);
    FRequest->move(right - FClose->width() - 10 - FRequest->width(), y);
}

void TArcViewerWindow::SetRange(DateTime::TDateTime start, DateTime::TDateTime end)
{
    FBuilder->SetRange(start, end);
}

bool TArcViewerWindow::ViewSelectorShown() const
{
    return FBuilder->ViewEdit() != nullptr;
}

int TArcViewerWindow::LoadTagsList(const std::string& text)
{
    int added = 0;
    for (const std::string& name : GraphViewWindow::ReadParams(text).Tags) {
        DBDateUtils::TTagInfo tag;
        // A name the product API does not know is skipped without a message and not counted; the
        // remaining names are still tried.
        if (DBDateUtils::TagInfoByName(name, tag)) {
            FBuilder->Selection().Add(tag);
            ++added;
        }
    }
    FBuilder->ChosenViewer()->SetAdapter(&FBuilder->Selection());
    return added;
}

void TArcViewerWindow::ShowBuilder()
{
    // The cast relies on the constructor having installed a QStackedLayout as this window's
    // layout.
    static_cast<QStackedLayout*>(layout())->setCurrentWidget(FBuilder);
}

void TArcViewerWindow::StartRequestClick()
{
    auto* stack = static_cast<QStackedLayout*>(layout());
    // With a frame in front the call only returns to the builder and sends nothing; a new request
    // takes a second call.
    if (stack->currentWidget() != FBuilder) {
        ShowBuilder();
        return;
    }
    ArcReqParamsBuilder::TArcRequestParams request;
    FBuilder->ReadParams(request);
    // A negative Representation means no view was chosen here, so the earlier FShowTrend is kept.
    if (request.Representation >= 0)
        FShowTrend = request.Representation == 0;
    if (FShowTrend) {
        stack->setCurrentWidget(FTrend);
        FTrend->StartRequest(request.Tags, request.Start, request.End);
    } else {
        stack->setCurrentWidget(FTable);
        FTable->StartRequest(request.Tags, request.Start, request.End);
    }
}

int32_t ShowArcViewerWindow(QWidget* owner, const std::string& paramText)
{
    // Nothing to show and nothing the operator may choose: the service ends with the error.
    int known = 0;
    for (const std::string& name : GraphViewWindow::ReadParams(paramText).Tags) {
        DBDateUtils::TTagInfo tag;
        known += DBDateUtils::TagInfoByName(name, tag) ? 1 : 0;
    }
    // Both conditions are needed: with the choice unlocked, an empty selection is fine because the
    // operator can still pick tags in the builder.
    if (known == 0 && ReadViewerParams(paramText).LockRequestParams) {
        // The box waits for an answer: shown only where someone can give it.
        if (HostUi::Ui().MayShowWindows())
            MessageBoxes::ShowErrorMessageBox(owner, "Ошибка", kConfigurationError, false);
        return ExtFrame::kOk;
    }
    if (!HostUi::Ui().MayShowWindows())
        return ExtFrame::kCancelled;
    TArcViewerWindow window(owner, paramText);
    // Preselected tags are requested before the dialog runs. The constructor leaves the builder in
    // front, so this call takes the request branch and the window opens on the answer.
    if (window.Selection().Count() > 0)
        window.StartRequestClick();
    HostUi::Ui().RunDialog(window);
    return ExtFrame::kOk;
}

}  // namespace ArcViewerDialog
