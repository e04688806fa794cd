#pragma once
// Pieces that the modules' dialogs share. The confirm row: "Да" (default) and "Отмена" at
// the right, wired to the dialog's accept and reject.
#include <QString>

class QDialog;
class QHBoxLayout;
class QPushButton;

namespace DialogKit {

struct TConfirmRow {
    QHBoxLayout* Layout;
    QPushButton* Ok;
    QPushButton* Cancel;
};

TConfirmRow MakeConfirmRow(QDialog* dialog, const QString& okText = QStringLiteral("Да"),
                           const QString& cancelText = QStringLiteral("Отмена"));

}  // namespace DialogKit
