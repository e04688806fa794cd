#include "platform/win/WidgetWindow.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QVariant>
#include <QWidget>

#include <map>

namespace WidgetWindow {

namespace {

// The widget's own property that holds its handle.
constexpr const char* kHandleProperty = "kovWindowHandle";

std::map<Win::HWND, QPointer<QWidget>>& Bound()
{
    static std::map<Win::HWND, QPointer<QWidget>> bound;
    return bound;
}

// Destroys the handle a widget made for itself when the widget goes.
class THandleKeeper : public QObject {
public:
    THandleKeeper(Win::HWND handle, QWidget* widget) : QObject(widget), FHandle(handle) {}
    ~THandleKeeper() override { Win::DestroyWindowHandle(FHandle); }

private:
    Win::HWND FHandle;
};

void Register(Win::HWND handle, QWidget* widget)
{
    widget->setProperty(kHandleProperty, QVariant::fromValue<quint32>(handle));
    Bound()[handle] = widget;
    QObject::connect(widget, &QObject::destroyed, [handle] { Bound().erase(handle); });
}

}  // namespace

Win::HWND HandleOf(QWidget* widget)
{
    if (!widget)
        return 0;
    const QVariant bound = widget->property(kHandleProperty);
    if (bound.isValid())
        return bound.value<quint32>();
    const Win::HWND handle =
        Win::CreateWindowHandle([](Win::UINT, Win::WPARAM, Win::LPARAM) -> Win::LRESULT { return 0; });
    if (handle == 0)
        return 0;
    new THandleKeeper(handle, widget);
    Register(handle, widget);
    return handle;
}

void Bind(Win::HWND handle, QWidget* widget)
{
    if (handle == 0 || !widget || widget->property(kHandleProperty).isValid())
        return;
    Register(handle, widget);
}

QWidget* WidgetOf(Win::HWND handle)
{
    // Widgets live on the GUI thread; a call from elsewhere (a box asked for by a worker)
    // shows over nothing.
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    const auto it = Bound().find(handle);
    if (it == Bound().end() || !Win::IsWindow(handle))
        return nullptr;
    return it->second.data();
}

}  // namespace WidgetWindow
