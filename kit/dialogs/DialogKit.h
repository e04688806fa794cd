#pragma once
// Pieces that the modules' dialogs share: the confirm row ("Да" (default) and "Отмена" at
// the right, wired to the dialog's accept and reject), the one way a property dialog is
// run, the colour pick, the one file pick of every dialog that opens or saves a file, and
// the number locale of number edits.
#include <QLocale>
#include <QString>

#include <functional>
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

// A file pick: what it shows and how Qt's file dialog, the library's own picker, is set up.
struct TFilePick {
    QString Title;
    // Qt's name filters, ";;" between them; the dialog opens with the first.
    QString Filter;
    // Where the dialog opens: a folder, or a file name that it selects.
    std::string Folder;
    // Any name to save, rather than a file to open.
    bool Save = false;
    // Added to a name typed without an extension.
    QString DefaultSuffix;
    // A save asks before it replaces a file that is there.
    bool ConfirmOverwrite = true;
    // An open takes an existing file only; false lets any name through.
    bool MustExist = true;
    // Qt's own dialog, never the platform's.
    bool QtDialog = false;
    // Asked about an existing file the operator confirmed, before the dialog (the owner of
    // what it shows) closes; false keeps the dialog open for another choice. A file the
    // answerer gives without the dialog is not asked about: the caller asks after the pick.
    std::function<bool(QWidget* dialog, const std::string& file)> BeforeClose;
};

// A file picked through the host's answerer (kind SaveFile or OpenFile, hinted with the
// title and filter), with Qt's file dialog set up as pick says as the library's own
// picker. Empty when none was chosen. chosenFilter, when given, gets the filter the dialog
// had selected; for a file the answerer gave without the dialog, the first filter whose
// patterns match its name, else the first filter.
std::string PickFile(QWidget* owner, const TFilePick& pick, QString* chosenFilter = nullptr);

// The same for the plain cases: an existing file to open, or any name to save (a name
// typed without an extension gets defaultSuffix, when one is given).
std::string PickFile(QWidget* owner, bool save, const QString& title, const QString& filter,
                     const std::string& folder = {}, const QString& defaultSuffix = {});

// The locale a number edit shows and reads its numbers in: the project's decimal
// separator, no thousands separators.
QLocale NumberLocale();

}  // namespace DialogKit
