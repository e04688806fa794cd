#include "tagtools/palvesto/ValueDlgFrame.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cstring>

#include "core/CNApi.h"
#include "core/USRApi.h"
#include "core/VLApi.h"
#include "kit/extframe/Lib_Init.h"
#include "platform/canvas/Canvas.h"
#include "platform/format/DateTime.h"
#include "platform/format/NumFmt.h"
#include "platform/text/Cp1251.h"
#include "platform/text/StrUtils.h"
#include "platform/time/Clock.h"
#include "platform/time/LocalClock.h"
#include "platform/win/Window.h"
#include "tagtools/palvesto/FrameBitmaps.h"

namespace ValueDlgFrame {

const char* const kBadSettings = "Настройки сервиса противоречивы или сервис не настроен. Обратитесь к администратору.";
const char* const kPasswordLabel = "Пароль доступа:";
const char* const kPasswordWrong = "Пароль не верен !!!:";

namespace {

// The standard window's size, frame included.
constexpr QSize kStandardOuter(420, 315);

QPoint P(int x, int y)
{
    return QPoint(x, y);
}

// Every frame name with the positions its layout takes: the plain frames and type 2 keep
// the standard layout, types 1, 3 and 4 have their own.
std::vector<TViewSetting> FrameViews(const std::vector<QPoint>& standard, const std::vector<QPoint>& type1,
                                     const std::vector<QPoint>& type3, const std::vector<QPoint>& type4)
{
    return std::vector<TViewSetting>{
        {"", standard},
        {"RECT_FRAME", standard},
        {"ROUND_RECT_FRAME", standard},
        {"RECT_TYPE1_FRAME", type1},
        {"RECT_TYPE2_FRAME", standard},
        {"RECT_TYPE3_FRAME", type3},
        {"RECT_TYPE4_FRAME", type4},
        {"ROUND_RECT_TYPE1_FRAME", type1},
        {"ROUND_RECT_TYPE2_FRAME", standard},
        {"ROUND_RECT_TYPE3_FRAME", type3},
        {"ROUND_RECT_TYPE4_FRAME", type4},
    };
}

const std::vector<TViewSetting>& AnalogViews()
{
    static const std::vector<TViewSetting> views = [] {
        const std::vector<QPoint> standard = {P(28, 18),  P(193, 68), P(10, 113),  P(10, 134),  P(110, 132),
                                              P(10, 172), P(10, 190), P(133, 261), P(220, 261), P(-1, -1)};
        const std::vector<QPoint> type1 = {P(77, 18),  P(242, 68), P(59, 113),  P(59, 134),  P(159, 132),
                                           P(59, 172), P(59, 190), P(182, 261), P(269, 261), P(-1, -1)};
        const std::vector<QPoint> type3 = {P(77, 97),  P(242, 147), P(59, 192),  P(59, 213),  P(159, 211),
                                           P(59, 251), P(59, 269),  P(182, 340), P(269, 340), P(-1, -1)};
        const std::vector<QPoint> type4 = {P(26, 97), P(191, 147), P(8, 192),   P(8, 213),   P(108, 211),
                                           P(8, 251), P(8, 269),   P(131, 340), P(218, 340), P(-1, -1)};
        return FrameViews(standard, type1, type3, type4);
    }();
    return views;
}

const std::vector<TViewSetting>& SwitchViews()
{
    static const std::vector<TViewSetting> views = [] {
        const std::vector<QPoint> standard = {P(32, 15),   P(14, 72),   P(213, 137), P(213, 155),
                                              P(135, 260), P(222, 260), P(-1, -1)};
        const std::vector<QPoint> type1 = {P(79, 15),   P(61, 72),   P(260, 137), P(260, 155),
                                           P(182, 260), P(269, 260), P(-1, -1)};
        const std::vector<QPoint> type3 = {P(79, 94),   P(61, 151),  P(260, 216), P(260, 234),
                                           P(182, 339), P(269, 339), P(-1, -1)};
        const std::vector<QPoint> type4 = {P(28, 94),   P(10, 151),  P(209, 216), P(209, 234),
                                           P(131, 339), P(218, 339), P(-1, -1)};
        return FrameViews(standard, type1, type3, type4);
    }();
    return views;
}

const TViewSetting& Find(const std::vector<TViewSetting>& views, const std::string& frame)
{
    for (const TViewSetting& v : views)
        if (frame == v.Frame)
            return v;
    return views.front();
}

void SetTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// Resets the password label at the first key typed after a wrong password.
class TKeyWatch : public QObject {
public:
    TKeyWatch(QObject* parent, std::function<void()> onKey) : QObject(parent), FOnKey(std::move(onKey)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            FOnKey();
        return false;
    }

private:
    std::function<void()> FOnKey;
};

}  // namespace

const TViewSetting& AnalogView(const std::string& frame)
{
    return Find(AnalogViews(), frame);
}
const TViewSetting& SwitchView(const std::string& frame)
{
    return Find(SwitchViews(), frame);
}

std::string PlainFrame(uint8_t type)
{
    switch (type) {
    case ValueParams::dtRect:
    case ValueParams::dtRectPointer:
        return "RECT_FRAME";
    case ValueParams::dtRound:
    case ValueParams::dtRoundPointer:
        return "ROUND_RECT_FRAME";
    default:
        return "";
    }
}

TPlacement Place(uint8_t type, const std::string& fragmentName, QPoint point, QSize screen)
{
    TPlacement placement;
    placement.Type = type;
    const std::string stem = type == ValueParams::dtRectPointer ? "RECT_TYPE" : "ROUND_RECT_TYPE";
    const int x = point.x();
    const int y = point.y();
    const int w2 = screen.width() / 2;
    const int h2 = screen.height() / 2;
    int variant = 2;
    if (x <= w2 && y <= h2) {
        variant = 3;
        placement.TopLeft = QPoint(x, y);
    } else if (x > w2 && y <= h2) {
        variant = 4;
        placement.TopLeft = QPoint(x - 469, y);
    } else if (x < w2 && y > h2) {
        variant = 1;
        placement.TopLeft = QPoint(x, y - 370);
    } else {
        placement.TopLeft = QPoint(x - 469, y - 370);
    }
    if (!fragmentName.empty()) {
        placement.Type = type == ValueParams::dtRectPointer ? ValueParams::dtRect : ValueParams::dtRound;
        placement.Frame = PlainFrame(placement.Type);
    } else {
        placement.Frame = stem + std::to_string(variant) + "_FRAME";
    }
    return placement;
}

int WatchInterval(int32_t timeOut)
{
    const int interval = std::min(timeOut / 10, 500);
    return interval > 0 ? interval : static_cast<int>(Win::USER_TIMER_MINIMUM);
}

std::optional<TTagState> LookUpTag(const std::string& name)
{
    if (StrUtils::Trim(name).empty())
        return std::nullopt;
    CoreRecords::TVariableInfo info{};
    int32_t unused = 0;
    if (VLGetVariableInfoByName(Cp1251::FromUtf8(name).c_str(), &unused, &info) != 0)
        return std::nullopt;
    TTagState state;
    state.InternalId = CNExternalIdToInternalID(info.Id);
    CoreRecords::TTimeStamp stamp{};
    CNGetVariableValue(state.InternalId, &state.Value, &stamp);
    state.Min = info.Min;
    state.Max = info.Max;
    state.WMin = info.WMin;
    state.WMax = info.WMax;
    return state;
}

// ---- the dialog -------------------------------------------------------------------------

TValueDialog::TValueDialog(QWidget* owner, const std::string& params, ValueParams::TKind kind)
    : QDialog(owner), FParams(ValueParams::Read(params, kind, ValueParams::TSide::Run)), FClock(Clock::TickCount64)
{
    FType = FParams.DialogType <= ValueParams::dtRoundPointer ? FParams.DialogType : uint8_t{ValueParams::dtStandard};
    if (FType != ValueParams::dtStandard)
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Qt's X platform shows the application's name for an empty title; one blank shows
    // nothing, as an empty caption does.
    setWindowTitle(FParams.Caption.empty() ? QStringLiteral(" ") : QString::fromStdString(FParams.Caption));

    FRangeImage = new QLabel(this);
    FRangeImage->hide();
    FCommentLabel = new QLabel(this);
    FCommentLabel->setAlignment(Qt::AlignCenter);
    FCommentLabel->setWordWrap(true);
    QFont bold = FCommentLabel->font();
    bold.setBold(true);
    FCommentLabel->setFont(bold);
    SetTextColor(FCommentLabel, Canvas::ToQColor(Canvas::clMaroon));
    FCommentLabel->resize(365, 48);
    FPasswordLabel = new QLabel(QString::fromUtf8(kPasswordLabel), this);
    FPasswordLabel->setFont(bold);
    FPasswordLabel->resize(180, 18);
    FPasswordEdit = new QLineEdit(this);
    FPasswordEdit->setEchoMode(QLineEdit::Password);
    FPasswordEdit->setMaxLength(40);
    FPasswordEdit->resize(160, 24);
    FPasswordEdit->installEventFilter(new TKeyWatch(this, [this] { ResetPasswordLabel(); }));
    FOkButton = new QPushButton(QStringLiteral("Да"), this);
    FOkButton->setDefault(true);
    FOkButton->resize(80, 27);
    FCancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    FCancelButton->resize(80, 27);
    connect(FOkButton, &QPushButton::clicked, this, [this] { Ok(); });
    connect(FCancelButton, &QPushButton::clicked, this, &QDialog::reject);

    const bool password = FParams.AccessType != ValueParams::acNone;
    FPasswordLabel->setEnabled(password);
    FPasswordEdit->setEnabled(password);

    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, [this] { WatchTick(); });
}

TValueDialog::~TValueDialog()
{
    StopWaitCursor();
}

void TValueDialog::Arrange(const std::vector<QWidget*>& controls, bool analog)
{
    // Placement of the pointer types: the point is given in the host window's client
    // coordinates.
    if (FType == ValueParams::dtRectPointer || FType == ValueParams::dtRoundPointer) {
        QSize screen(1024, 768);
        if (const QScreen* s = QGuiApplication::primaryScreen())
            screen = s->geometry().size();
        Win::TPoint point{FParams.PointX, FParams.PointY};
        if (const Win::HWND host = Lib_Init::LibInitInfo().HostWindow)
            Win::ClientToScreen(host, &point);
        const TPlacement placement = Place(FType, FParams.FragmentName, QPoint(point.X, point.Y), screen);
        FType = placement.Type;
        FFrame = placement.Frame;
        FPlacedAt = placement.TopLeft;
    } else {
        FFrame = PlainFrame(FType);
    }

    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Canvas::ToQColor(FParams.Color));
    if (FType == ValueParams::dtStandard) {
        setPalette(palette);
        setAutoFillBackground(true);
        FRangeImage->hide();
        FitStandardFrame();
    } else {
        FFramePicture = FrameBitmaps::Frame(FFrame);
        FrameBitmaps::FillInner(FFramePicture, FParams.Color);
        setAutoFillBackground(false);
        setAttribute(Qt::WA_TranslucentBackground, false);
        FRangeImage->setPixmap(QPixmap::fromImage(FFramePicture));
        FRangeImage->setGeometry(-1, -1, FFramePicture.width(), FFramePicture.height());
        FRangeImage->lower();
        FRangeImage->show();
        setFixedSize(FFramePicture.width() + 4, FFramePicture.height() + 4);
        FShape = FrameBitmaps::RegionFromBitmap(FFramePicture);
        setMask(FShape);
    }

    const TViewSetting& view = analog ? AnalogView(FFrame) : SwitchView(FFrame);
    for (size_t i = 0; i < controls.size() && i < view.Points.size(); ++i)
        if (controls[i])
            controls[i]->move(view.Points[i]);

    // A window's place is that of its frame: the standard window is centred at its outer
    // size.
    const QSize outer = FType == ValueParams::dtStandard ? kStandardOuter : size();
    if (FPlacedAt)
        move(*FPlacedAt);
    else if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - QPoint(outer.width() / 2, outer.height() / 2));
}

void TValueDialog::FitStandardFrame()
{
    const QWindow* window = windowHandle();
    const QMargins frame = window ? window->frameMargins() : QMargins();
    const QSize client(kStandardOuter.width() - frame.left() - frame.right(),
                       kStandardOuter.height() - frame.top() - frame.bottom());
    if (size() != client)
        setFixedSize(client);
}

bool TValueDialog::event(QEvent* e)
{
    // The frame is known once the window shows, and may change when a window manager
    // takes the window (it moves it then).
    if (FType == ValueParams::dtStandard && (e->type() == QEvent::Show || e->type() == QEvent::Move))
        FitStandardFrame();
    return QDialog::event(e);
}

void TValueDialog::ShowBadSettings()
{
    FCommentLabel->setText(QString::fromUtf8(kBadSettings));
}

void TValueDialog::ResetPasswordLabel()
{
    if (FPasswordLabel->text() == QString::fromUtf8(kPasswordLabel))
        return;
    FPasswordLabel->setText(QString::fromUtf8(kPasswordLabel));
    SetTextColor(FPasswordLabel, Qt::black);
}

bool TValueDialog::CheckPassword()
{
    const std::string typed = FPasswordEdit->text().toStdString();
    bool ok = true;
    switch (FParams.AccessType) {
    case ValueParams::acNone:
        break;
    case ValueParams::acOpenPassword:
        ok =
            StrUtils::AnsiUpperCase(StrUtils::Trim(typed)) == StrUtils::AnsiUpperCase(StrUtils::Trim(FParams.Password));
        break;
    default:
        // The core checks it against the logged-on operator's; nobody logged on is a mismatch.
        ok = USRCheckUserPassword(Cp1251::FromUtf8(typed).c_str()) == 1;
        break;
    }
    if (ok)
        return true;
    FPasswordLabel->setText(QString::fromUtf8(kPasswordWrong));
    SetTextColor(FPasswordLabel, Canvas::ToQColor(Canvas::clMaroon));
    FPasswordEdit->clear();
    FPasswordEdit->setFocus();
    QApplication::beep();
    return false;
}

void TValueDialog::Ok()
{
    setResult(0);
    if (!CheckPassword())
        return;
    if (FTagId < 0) {
        ShowBadSettings();
        return;
    }
    std::string controlName = FParams.ControlTagName;
    if (FParams.CheckProcess && StrUtils::Trim(controlName).empty()) {
        ShowBadSettings();
        return;
    }
    if (!FParams.CheckProcess)
        controlName.clear();
    FControlId = -1;
    if (!controlName.empty()) {
        const auto control = LookUpTag(controlName);
        if (!control) {
            ShowBadSettings();
            return;
        }
        FControlId = control->InternalId;
        FReference = control->Value;
    }

    std::optional<float> value = NewValue();
    if (!value)
        return;

    const DateTime::TTimeStamp now = DateTime::DateTimeToTimeStamp(LocalClock::GetLocalTime());
    if (FControlId >= 0 && FParams.InitCtrlTag) {
        CoreRecords::TTagValueEntry init{FControlId, static_cast<float>(FParams.InitCtrlTagValue), FReference, now.Time,
                                         now.Date};
        CNDataToDataBuffer(init);
        FReference = static_cast<float>(FParams.InitCtrlTagValue);
    }
    // The tag takes the nearest value of its range: below the minimum the minimum, then
    // above the maximum the maximum.
    const auto [min, max] = ValueRange();
    if (*value < min)
        value = min;
    if (*value > max)
        value = max;
    CoreRecords::TTagValueEntry entry{FTagId, *value, FValueAtOpen, now.Time, now.Date};
    int32_t rc = CNDataToDataBuffer(entry);
    if (rc == 0) {
        rc = CNSendBuffer();
        CNClearDataBuffer();
    }
    if (rc < 0)
        return;
    FLastWrite = entry;
    if (FControlId < 0) {
        accept();
        return;
    }
    FTimer.setInterval(WatchInterval(FParams.TimeOut));
    FOkButton->setEnabled(false);
    FCancelButton->setEnabled(false);
    SetValueControlsEnabled(false);
    FPasswordLabel->setEnabled(false);
    FPasswordEdit->setEnabled(false);
    FWatchStart = FClock();
    if (!FWaitCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        FWaitCursor = true;
    }
    FTimer.start();
}

void TValueDialog::WatchTick()
{
    FTimer.stop();
    float v = 0;
    CoreRecords::TTimeStamp stamp{};
    CNGetVariableValue(FControlId, &v, &stamp);
    const bool success = FParams.TypeOfControl == 1 ? (FParams.Minimum <= v && v <= FParams.Maximum) : v != FReference;
    if (success) {
        StopWaitCursor();
        accept();
        return;
    }
    const uint64_t elapsed = FClock() - FWatchStart;
    if (elapsed < static_cast<uint64_t>(std::max(FParams.TimeOut, 0)) && v == FReference) {
        FTimer.start();
        return;
    }
    Fail();
}

void TValueDialog::Fail()
{
    StopWaitCursor();
    HideValueControls();
    FPasswordLabel->hide();
    FPasswordEdit->hide();
    const QWidget* area = MessageArea();
    if (area)
        FCommentLabel->setGeometry(FCommentLabel->x(), area->y(), FCommentLabel->width(), area->height());
    QFont font = FPasswordLabel->font();
    FCommentLabel->setFont(font);
    SetTextColor(FCommentLabel, Canvas::ToQColor(Canvas::clMaroon));
    FCommentLabel->setText(QString::fromStdString(FParams.ErrorMessage));
    FCancelButton->setEnabled(true);
}

void TValueDialog::StopWaitCursor()
{
    if (FWaitCursor) {
        QApplication::restoreOverrideCursor();
        FWaitCursor = false;
    }
}

}  // namespace ValueDlgFrame
