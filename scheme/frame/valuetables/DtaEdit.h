#pragma once
// The row dialog of the value-to-text table, and the pieces that every table editor of
// the library shares: the gradient header band, the buttons and their Да/Отмена/Помощь
// row, bound edits that take only some typed characters and their range group, bounds
// shown and read in the fixed-point form, the conversion error box and the help box.
#include <QDialog>
#include <QString>
#include <memory>
#include <string>

#include "platform/canvas/Bitmap.h"
#include "platform/win/Window.h"
#include "scheme/frame/valuetables/DLinkLst.h"

class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;

namespace DtaEdit {

// The property dialogs' header band: a gradient picture of the band's size, from
// $E6DED9 at the right to white at the left, under the header text.
class THeaderBand : public QWidget {
public:
    THeaderBand(QWidget* parent, const QString& text);
    QString Text() const;
    // The picture painted last (made again when the band's size changes).
    const Bitmap::TBitmap* Picture() const { return FPicture.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void MakePicture();
    QLabel* FText;
    std::unique_ptr<Bitmap::TBitmap> FPicture;
};

// The characters a bound edit of the value-to-text row takes: digits, the signs and the
// decimal separator in force, the one the conversion reads.
QString TextRowBoundChars();

// Typed characters of the edit are kept only when they are among allowed; every other
// typed character, Backspace included, is discarded. Keys that type nothing (Delete,
// arrows) and the dialog keys (Enter, Esc, Tab) still work.
void LimitTypedChars(QLineEdit* edit, const QString& allowed);
// A bound edit of at most 11 characters.
QLineEdit* CreateBoundEdit(QWidget* parent, const char* objectName, const QString& allowed);

// The row dialogs' " Диапазон " group: the labelled From and To bound edits
// ("FromValueEdit", "ToValueEdit") that take the allowed characters.
QGroupBox* CreateRangeGroup(QWidget* parent, const QString& allowed, const QString& fromLabel, const QString& toLabel,
                            QLineEdit*& fromEdit, QLineEdit*& toEdit);
// Keeps ok enabled exactly while both bound edits hold some text.
void EnableWhileFilled(QPushButton* ok, QLineEdit* fromEdit, QLineEdit* toEdit);

// A button that Enter presses only when it is made the default one.
QPushButton* CreateButton(QWidget* parent, const QString& text, const char* objectName);
// The right-aligned OK, Cancel, Help row under a dialog: OK accepts (the dialog's own
// accept), Cancel rejects, Help shows the help box.
QHBoxLayout* DialogButtonRow(QDialog* dialog, QPushButton* ok, QPushButton* cancel, QPushButton* help);

// The row dialogs' OK ("Да", the default button), Cancel and Help buttons.
void CreateRowDialogButtons(QWidget* parent, QPushButton*& ok, QPushButton*& cancel, QPushButton*& help);
// The row dialogs' layout: the header, the range group, beside side (stretched) the state
// group, then the button row.
void LayOutRowDialog(QDialog* dialog, QWidget* header, QWidget* range, QLayout* side, QWidget* states, QPushButton* ok,
                     QPushButton* cancel, QPushButton* help);

// Fixed-point form with precision 10 and 2 decimals, the system decimal separator.
QString BoundText(float value);
// The text as a number under the system decimal separator; False when it is none or a
// single cannot hold it.
bool TextToBound(const QString& text, float& value);
// Both edits' bounds; the conversion error box and False when either is no number.
bool ReadBounds(const QLineEdit* fromEdit, const QLineEdit* toEdit, float& lo, float& hi);
// A row dialog's bounds on OK: False while ok is disabled, or with the conversion error
// box when either edit is no number.
bool AcceptedBounds(const QPushButton* ok, const QLineEdit* fromEdit, const QLineEdit* toEdit, float& lo, float& hi);

// The handle of the window that owner sits in, for the core's boxes: they show as its
// child, centred on it and kept above it. 0 for nullptr (a box over no window).
Win::HWND OwnerWindow(QWidget* owner);

// "Ошибка" / "Ошибка конвертации данных из строки в число с плавающей запятой.", owned by
// the application's window (the host's).
void ShowConversionError();
// "Информация" / "Здесь будет происходить вызов справочной системы." over owner's window.
void ShowHelp(QWidget* owner);
// An error box captioned "Ошибка" with the (translated) text, over owner's window.
void ShowError(QWidget* owner, const std::string& text);

// "Соответствие диапазон-строка...": one row of a value-to-text table.
class TEditDataLinkDialog : public QDialog {
public:
    TEditDataLinkDialog(QWidget* owner, const DLinkLst::TDataToStrItem& row);

    const DLinkLst::TDataToStrItem& Row() const { return FRow; }
    // Converts both bounds; a bound that is no number keeps the dialog open with the
    // conversion error box.
    void accept() override;

    THeaderBand* Header;
    QLineEdit* FromValueEdit;
    QLineEdit* ToValueEdit;
    QLineEdit* SourceStrEdit;
    QPushButton* OkBitBtn;
    QPushButton* CancelBitBtn;
    QPushButton* HelpBitBtn;

private:
    DLinkLst::TDataToStrItem FRow;
};

// Runs the row dialog on a copy of row; on OK the edited row is copied back and the
// result is True.
bool ExecuteTextRowDialog(QWidget* owner, DLinkLst::TDataToStrItem& row);

}  // namespace DtaEdit
