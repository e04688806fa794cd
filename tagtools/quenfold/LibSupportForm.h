#pragma once
// Quenfold's support form and its magnifier: a frameless window above all others that
// follows the mouse and shows the screen round the pointer magnified. The screen is
// grabbed where the windowing system allows it (X11); elsewhere (Wayland, offscreen) the
// lens says once, in the journal and in its own face, that it cannot grab, and shows no
// picture. GUI thread only.
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

namespace LibSupportForm {

inline constexpr const char* kSection = "common";
extern const char* const kCannotGrab;

enum TSizingMode : uint8_t { smNone = 0, smFree = 1, smAspect = 2 };
enum TLensStyle : uint8_t { lsRectangle = 0, lsLens = 1 };

// The lens's settings as the run-time side reads them from the parameter text.
struct TLensParams {
    uint16_t Width = 280;
    uint16_t Height = 280;
    uint8_t SizingType = smFree;
    uint8_t ViewType = lsRectangle;
    int32_t Scaling = 2;
};
TLensParams ReadRunParams(const std::string& text);

// True when this windowing system lets a program read the screen.
bool CanGrabScreen();
// The screen round centre, of lensSize / scaling, magnified scaling times (each screen
// pixel becomes a square of scaling x scaling); a null image when the screen cannot be
// grabbed.
QImage GrabMagnified(QPoint centre, QSize lensSize, int scaling);

class TMagnifier : public QWidget {
public:
    TMagnifier();
    ~TMagnifier() override;

    void Apply(const TLensParams& params);
    const TLensParams& Params() const { return FParams; }
    // Shows the lens; (-1, -1) leaves the place to the lens (beside the pointer).
    void ShowAt(QPoint at);
    bool Showing() const { return isVisible(); }
    void HideLens();
    // One step of following the pointer (the timer's work; tests call it).
    void Follow(QPoint pointer);
    const QImage& Picture() const { return FPicture; }
    // True once the lens has said it cannot grab the screen.
    bool ToldCannotGrab() const { return FToldCannotGrab; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Shape();

    TLensParams FParams;
    QTimer FTimer;
    QImage FPicture;
    QPoint FLastPointer{-1, -1};
    bool FToldCannotGrab = false;
    bool FResizing = false;
    QWidget* FGrip = nullptr;
};

// The hidden form "Support" that owns the magnifier.
class TWidgetSupportForm : public QWidget {
public:
    TWidgetSupportForm();
    ~TWidgetSupportForm() override;
    void ApplyParams(const std::string& text);
    TMagnifier* Magnifier() const { return FMagnifier.get(); }

private:
    std::unique_ptr<TMagnifier> FMagnifier;
};

}  // namespace LibSupportForm
