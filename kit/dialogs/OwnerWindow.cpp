#include "kit/dialogs/OwnerWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/win/WidgetWindow.h"

namespace OwnerWindow {

QWidget* Resolve(uint32_t handle)
{
    return WidgetWindow::WidgetOf(handle);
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
    const QWidget* owner = window->parentWidget();
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame is not known before the window shows: the window's own size is centred.
    const QSize size = window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint();
    QRect place(QPoint(0, 0), size);
    place.moveCenter(screen->availableGeometry().center());
    window->move(place.topLeft());
}

}  // namespace OwnerWindow
