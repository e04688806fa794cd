/*
 * Plays a loaded clip on a timer: each tick runs Step, which decodes the next frame and asks for a
 * repaint, and paintEvent draws what Picture composes. SetFileName stops the timer and replaces
 * the clip, so Play has to be called again after it.
 */
#include "scheme/display/flow/AnimateCtl.h"

#include <QPainter>

#include "scheme/display/line/DisplayKit.h"

namespace AnimateCtl {

TAnimateControl::TAnimateControl(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    QObject::connect(&FTimer, &QTimer::timeout, this, [this] { Step(); });
}

bool TAnimateControl::SetFileName(const std::string& fileName)
{
    Stop();
    FFileName = fileName;
    FReported = false;
    FClip = AviClip::TAviClip();
    if (fileName.empty()) {
        update();
        return false;
    }
    if (!FClip.LoadFromFile(fileName)) {
        Report(FClip.Error());
        FClip = AviClip::TAviClip();
        update();
        return false;
    }
    // The first frame is decoded at once, so a clip that is not playing still shows a picture.
    if (!FClip.NextFrame())
        Report(FClip.Error());
    if (FAutoSize)
        resize(FClip.Width(), FClip.Height());
    FTimer.setInterval(FClip.IntervalMs());
    update();
    return true;
}

void TAnimateControl::Play()
{
    if (FClip.Loaded() && !FTimer.isActive())
        FTimer.start();
}

void TAnimateControl::Stop()
{
    FTimer.stop();
}

void TAnimateControl::Step()
{
    if (!FClip.Loaded())
        return;
    if (!FClip.NextFrame()) {
        Stop();
        Report(FClip.Error());
    }
    update();
}

void TAnimateControl::SetColor(int32_t color)
{
    FColor = color;
    update();
}

void TAnimateControl::Report(const std::string& why)
{
    if (FReported)
        return;
    // Set before the handler runs, so a handler that leads back here is not called twice for one
    // clip.
    FReported = true;
    if (OnFailure)
        OnFailure(why);
}

QImage TAnimateControl::Picture() const
{
    // A zero-sized QImage would be null and could not be painted on.
    QImage picture(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    picture.fill(Canvas::ToQColor(FColor));
    if (!FClip.Picture().isNull()) {
        QPainter p(&picture);
        p.drawImage(0, 0, FClip.Picture());
    }
    return picture;
}

void TAnimateControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, Picture());
}

}  // namespace AnimateCtl
