#pragma once
// Pieces that the modules' dialogs share: the confirm row ("Да" (default) and "Отмена" at
// the right, wired to the dialog's accept and reject), the one way a property dialog is
// run, and the number locale of number edits.
#include <QLocale>
#include <QString>

#include <functional>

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

// How a property dialog is run: modally when a display is present and as cancelled without
// one. Tests answer through their own runner (true: accepted).
using TDialogRunner = std::function<bool(QDialog& dialog)>;
void SetDialogRunner(TDialogRunner runner);
bool RunDialog(QDialog& dialog);

// The locale a number edit shows and reads its numbers in: the project's decimal
// separator, no thousands separators.
QLocale NumberLocale();

}  // namespace DialogKit
