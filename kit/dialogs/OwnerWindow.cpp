#include "kit/dialogs/OwnerWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/win/WidgetWindow.h"

namespace OwnerWindow {

namespace {

constexpr const char* kCentreOnShow = "kovCentreOnShow";

// Centres the window, at that size, on the screen of its owner (the primary screen
// without one).
void Centre(QWidget* window, QSize size)
{
    const QWidget* owner = window->parentWidget();
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect place(QPoint(0, 0), size);
    place.moveCenter(screen->availableGeometry().center());
    window->move(place.topLeft());
}

// Centres its window each time the window shows; the show event comes before the window
// is mapped, so it never appears elsewhere first.
class TCentreOnShow : public QObject {
public:
    explicit TCentreOnShow(QWidget* window) : QObject(window)
    {
        setObjectName(kCentreOnShow);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == parent()) {
            auto* window = static_cast<QWidget*>(watched);
            Centre(window, window->size());
        }
        return false;
    }
};

}  // namespace

QWidget* Resolve(uint32_t handle)
{
    return WidgetWindow::WidgetOf(handle);
}

uint32_t HandleOf(QWidget* widget)
{
    return WidgetWindow::HandleOf(widget ? widget->window() : nullptr);
}

std::function<int32_t(uint32_t, const std::string&)> Run(TRunFunction run)
{
    return [run = std::move(run)](uint32_t owner, const std::string& params) { return run(Resolve(owner), params); };
}

std::function<int32_t(uint32_t, std::string&)> Setting(TSettingFunction setting)
{
    return
        [setting = std::move(setting)](uint32_t owner, std::string& params) { return setting(Resolve(owner), params); };
}

void CentreOnScreen(QWidget* window)
{
    Centre(window, window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint());
    // A dialog that lays out or polishes itself after this call shows at another size:
    // it is centred again as it shows, at its size then.
    if (!window->findChild<QObject*>(kCentreOnShow, Qt::FindDirectChildrenOnly))
        new TCentreOnShow(window);
}

}  // namespace OwnerWindow
