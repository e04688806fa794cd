#pragma once
// The clip control of the animation element: a window that plays an AVI clip (AviClip)
// with a timer at the clip's frame rate, on a background colour, looping. It paints its
// own window; the element asks it for a copy of its picture in a scheme editor.
//
// A clip that cannot be read, or a frame that cannot be decoded, stops the control on the
// picture it had and is reported once through the failure handler.
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "scheme/display/flow/AviClip.h"

namespace AnimateCtl {

class TAnimateControl : public QWidget {
public:
    explicit TAnimateControl(QWidget* parent = nullptr);

    // Opens the clip (the control takes its size when auto-sizing); an empty name closes
    // it. False for a clip that cannot be played.
    bool SetFileName(const std::string& fileName);
    const std::string& FileName() const { return FFileName; }
    bool HasClip() const { return FClip.Loaded(); }
    const AviClip::TAviClip& Clip() const { return FClip; }

    void Play();
    void Stop();
    bool Active() const { return FTimer.isActive(); }
    // One frame on, as the timer does.
    void Step();

    void SetColor(int32_t color);
    int32_t Color() const { return FColor; }
    void SetAutoSize(bool on) { FAutoSize = on; }

    // The window's current picture: the background with the clip's frame at the top left.
    QImage Picture() const;

    // Called once per clip with the reason a clip or a frame could not be played.
    std::function<void(const std::string&)> OnFailure;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Report(const std::string& why);

    AviClip::TAviClip FClip;
    std::string FFileName;
    QTimer FTimer{this};  // a child, so that a render finds it among the panel's timers
    int32_t FColor = 0xC0C0C0;
    bool FAutoSize = true;
    bool FReported = false;
};

}  // namespace AnimateCtl
