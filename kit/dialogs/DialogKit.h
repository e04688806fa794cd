#pragma once
// Pieces that the modules' dialogs share: the confirm row ("Да" (default) and "Отмена" at
// the right, wired to the dialog's accept and reject), the one way a property dialog is
// run, and the number locale of number edits.
#include <QLocale>
#include <QString>

#include <optional>
#include <string>

#include "platform/canvas/Canvas.h"

class QDialog;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace DialogKit {

struct TConfirmRow {
    QHBoxLayout* Layout;
    QPushButton* Ok;
    QPushButton* Cancel;
};

TConfirmRow MakeConfirmRow(QDialog* dialog, const QString& okText = QStringLiteral("Да"),
                           const QString& cancelText = QStringLiteral("Отмена"));

// How a property dialog is run: through the host's answerer (core/HostUi.h), modally when
// a display is present and as cancelled without one. True: accepted.
bool RunDialog(QDialog& dialog);

// A colour picked in Qt's colour dialog opening at colour, run through the host's answerer;
// nullopt when none was confirmed. Qt's own dialog, unless the platform's may serve.
std::optional<Canvas::TColor> PickColor(QWidget* parent, Canvas::TColor colour, bool platformDialog = false);

// A file picked through the host's answerer, with Qt's file dialog opening in folder as
// the library's own picker: an existing file to open, or any name to save (a name typed
// without an extension gets defaultSuffix, when one is given). Empty when none was chosen.
std::string PickFile(QWidget* owner, bool save, const QString& title, const QString& filter,
                     const std::string& folder = {}, const QString& defaultSuffix = {});

// The locale a number edit shows and reads its numbers in: the project's decimal
// separator, no thousands separators.
QLocale NumberLocale();

}  // namespace DialogKit
