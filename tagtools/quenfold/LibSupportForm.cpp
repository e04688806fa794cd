/*
 * Turns a parameter text into lens settings and runs the magnifier window on them. The settings
 * pass through ReadRunParams to Apply, which sets the size limits and the outline. After ShowAt a
 * timer drives Follow, which moves the window, grabs the spot round the pointer and leaves the
 * picture for paintEvent. FLastPointer links these steps: putting it back to (-1, -1) makes the
 * next Follow grab afresh. Apply has to come before ShowAt if the first picture is to have the new
 * size and scaling.
 */
#include "tagtools/quenfold/LibSupportForm.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScreen>
#include <QSizeGrip>
#include <algorithm>

#include "core/LLApi.h"
#include "platform/data/IniText.h"

namespace LibSupportForm {

const char* const kCannotGrab = "Линза: изображение экрана недоступно на этой графической системе.";

namespace {

// How often the lens looks where the pointer is.
constexpr int kFollowMs = 40;
// The gap between the magnified spot and the lens.
constexpr int kGap = 16;

}  // namespace

// An unreadable text counts as an empty one, so the caller gets the defaults and no exception.
TLensParams ReadRunParams(const std::string& text)
{
    IniText::TIniText ini;
    try {
        ini.SetText(text);
    } catch (const std::exception&) {
        ini.Clear();
    }
    // The cut to 16 bits comes before the lower limit, so a large number wraps round first: 70000
    // becomes 4464 and stays, while 100 is raised to 200.
    TLensParams p;
    // Kept in 16 bits as the magnifier takes them.
    p.Width = static_cast<uint16_t>(ini.ReadInteger(kSection, "Width", 280));
    p.Height = static_cast<uint16_t>(ini.ReadInteger(kSection, "Height", 280));
    p.Width = std::max<uint16_t>(p.Width, 200);
    p.Height = std::max<uint16_t>(p.Height, 200);
    p.SizingType = static_cast<uint8_t>(std::clamp(ini.ReadInteger(kSection, "SizingType", 1), 0, 2));
    p.ViewType = static_cast<uint8_t>(std::clamp(ini.ReadInteger(kSection, "ViewType", 0), 0, 1));
    p.Scaling = ini.ReadInteger(kSection, "Scaling", 2);
    if (p.Scaling <= 0)
        p.Scaling = 2;
    if (p.Scaling > 8)
        p.Scaling = 8;
    return p;
}

bool CanGrabScreen()
{
    return QGuiApplication::platformName() == "xcb";
}

// The spot is the lens size divided by scaling in whole numbers, so the picture can fall short of
// the lens: 280 at scaling 3 gives a spot of 93 and a picture of 279. At scaling 2 the spot is 140
// wide and starts 70 left of centre.
QImage GrabMagnified(QPoint centre, QSize lensSize, int scaling)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!CanGrabScreen() || !screen || scaling < 1)
        return QImage();
    const QSize spot(std::max(1, lensSize.width() / scaling), std::max(1, lensSize.height() / scaling));
    const QPoint topLeft = centre - QPoint(spot.width() / 2, spot.height() / 2);
    const QImage grabbed = screen->grabWindow(0, topLeft.x(), topLeft.y(), spot.width(), spot.height()).toImage();
    if (grabbed.isNull())
        return QImage();
    // Each screen pixel becomes a square: no smoothing.
    return grabbed.convertToFormat(QImage::Format_RGB32)
        .scaled(spot.width() * scaling, spot.height() * scaling, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

TMagnifier::TMagnifier() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle("Линза");
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The grip has to exist before Apply runs below, since Apply and Shape both use it.
    FGrip = new QSizeGrip(this);
    FGrip->resize(16, 16);
    FTimer.setInterval(kFollowMs);
    connect(&FTimer, &QTimer::timeout, this, [this] { Follow(QCursor::pos()); });
    Apply(TLensParams{});
}

TMagnifier::~TMagnifier() = default;

void TMagnifier::Apply(const TLensParams& params)
{
    FParams = params;
    FResizing = true;
    // The limits are opened first because an earlier smNone fixed the size, and resize() would be
    // held to it.
    setMinimumSize(200, 200);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(std::max<int>(params.Width, 200), std::max<int>(params.Height, 200));
    if (params.SizingType == smNone)
        setFixedSize(size());
    FResizing = false;
    FGrip->setVisible(params.SizingType != smNone);
    // Called directly as well, since a change of ViewType alone brings no resize event.
    Shape();
    update();
}

void TMagnifier::Shape()
{
    if (FParams.ViewType == lsLens)
        setMask(QRegion(rect(), QRegion::Ellipse));
    else
        clearMask();
    FGrip->move(width() - FGrip->width(), height() - FGrip->height());
}

void TMagnifier::ShowAt(QPoint at)
{
    // Forgets the last pointer, or a lens shown again over an unmoved pointer would keep its old
    // picture.
    FLastPointer = QPoint(-1, -1);
    if (at != QPoint(-1, -1))
        move(at);
    show();
    Follow(QCursor::pos());
    FTimer.start();
}

void TMagnifier::HideLens()
{
    FTimer.stop();
    hide();
}

// A still pointer keeps the picture it has, but while there is none every tick tries again.
void TMagnifier::Follow(QPoint pointer)
{
    if (pointer == FLastPointer && !FPicture.isNull())
        return;
    FLastPointer = pointer;
    // The lens stands beside the spot it magnifies, on the side where the screen has room.
    const QRect screen =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 1024, 768);
    // Half the spot plus the gap keeps the lens off what it magnifies. With width 280 and scaling
    // 2 the reach is 86: a pointer at 500 puts the lens at 586. On a screen 1024 wide a pointer at
    // 700 would need 786 + 280, so the lens goes left to 334.
    const int reachX = width() / (2 * std::max(FParams.Scaling, 1)) + kGap;
    const int reachY = height() / (2 * std::max(FParams.Scaling, 1)) + kGap;
    int x = pointer.x() + reachX;
    int y = pointer.y() + reachY;
    if (x + width() > screen.right())
        x = pointer.x() - reachX - width();
    if (y + height() > screen.bottom())
        y = pointer.y() - reachY - height();
    move(x, y);
    FPicture = GrabMagnified(pointer, size(), FParams.Scaling);
    // The flag is never cleared, so the retries add one journal entry per magnifier.
    if (FPicture.isNull() && !FToldCannotGrab) {
        FToldCannotGrab = true;
        LLApi::Add("Quenfold", kCannotGrab, -1);
    }
    update();
}

void TMagnifier::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The dark ground shows wherever the picture doesn't reach.
    painter.fillRect(rect(), QColor(0x30, 0x30, 0x30));
    if (!FPicture.isNull()) {
        painter.drawImage(QPoint(0, 0), FPicture);
    } else if (FToldCannotGrab) {
        painter.setPen(Qt::white);
        painter.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap,
                         QString::fromUtf8(kCannotGrab));
    }
    // The pen is two pixels wide and lies across its path, so an inset of one keeps the frame
    // whole inside the window.
    painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 2));
    if (FParams.ViewType == lsLens)
        painter.drawEllipse(rect().adjusted(1, 1, -1, -1));
    else
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
}

void TMagnifier::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // FResizing keeps out the resizes made by Apply and by this method itself, which would
    // otherwise call it again. The width leads: a lens set to 300 x 240 and dragged to 400 wide
    // becomes 320 high.
    if (!FResizing && FParams.SizingType == smAspect && event->oldSize().isValid() && FParams.Width > 0) {
        // The operator's resize keeps the lens's proportions.
        const int height = event->size().width() * FParams.Height / FParams.Width;
        if (height != event->size().height()) {
            FResizing = true;
            resize(event->size().width(), std::max(height, 200));
            FResizing = false;
        }
    }
    Shape();
    // The picture still has the old size, so the next tick must grab even if the pointer is still.
    FLastPointer = QPoint(-1, -1);
}

TWidgetSupportForm::TWidgetSupportForm() : FMagnifier(std::make_unique<TMagnifier>())
{
    setWindowTitle("Support");
}

TWidgetSupportForm::~TWidgetSupportForm() = default;

void TWidgetSupportForm::ApplyParams(const std::string& text)
{
    FMagnifier->Apply(ReadRunParams(text));
}

}  // namespace LibSupportForm
