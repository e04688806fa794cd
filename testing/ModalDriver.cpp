#include "testing/ModalDriver.h"

#include <QApplication>
#include <QTimer>

namespace ModalDriver {

void WhenModal(std::function<void(QWidget*)> action, QWidget* notThis, int attempts)
{
    QTimer::singleShot(10, [action = std::move(action), notThis, attempts] {
        QWidget* modal = QApplication::activeModalWidget();
        if ((!modal || modal == notThis) && attempts > 1) {
            WhenModal(action, notThis, attempts - 1);
            return;
        }
        action(modal == notThis ? nullptr : modal);
    });
}

}  // namespace ModalDriver
