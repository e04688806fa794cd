#pragma once
// Answers the next modal window from inside its own event loop: waits (bounded) for the
// active modal widget and hands it to the action, which checks it and closes it.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace AgentTest {

inline void WhenModal(std::function<void(QWidget*)> action, int attempts = 500)
{
    QTimer::singleShot(10, [action, attempts] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && attempts > 1) {
            WhenModal(action, attempts - 1);
            return;
        }
        action(modal);
    });
}

}  // namespace AgentTest
