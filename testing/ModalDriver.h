#pragma once
// Answers a modal window from inside its own event loop: the test arms an action, opens
// the window, and the action checks the window and closes it.
#include <QWidget>
#include <functional>

namespace ModalDriver {

// Waits (bounded: attempts of 10 ms) for the next active modal widget and hands it to the
// action. A window that is already open (notThis) is skipped until another one comes; when
// none comes in time the action gets a null widget.
void WhenModal(std::function<void(QWidget*)> action, QWidget* notThis = nullptr, int attempts = 500);

template <class T>
T* As(QWidget* widget)
{
    return dynamic_cast<T*>(widget);
}

}  // namespace ModalDriver
