#pragma once
// The pieces the agent's setup dialog and the remote link driver's settings dialog share:
// named edit controls, spin edits that keep a value from the file they cannot show, the
// journal switches group, the register map grid with its hand-painted cells, the help
// note page and the "Да"/"Отмена" row.
#include <QColor>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QDialog;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTextEdit;

namespace SetupKit {

// Texts typed into the dialogs are limited to this many characters.
constexpr int kMaxText = 255;

QLineEdit* TextEdit(QWidget* parent, const char* name, const std::string& text);
QCheckBox* CheckBox(QWidget* parent, const char* name, const char* text, bool checked);

// A spin edit showing value (clamped to the range when outside it); the value shown at
// creation is remembered, see SpinChanged.
QSpinBox* SpinEdit(QWidget* parent, const char* name, int min, int max, int value);
// True when the spin edit's value differs from the one it showed at creation.
bool SpinChanged(const QSpinBox* spin);
// A number from the file outside the spin edit's range is kept unless the user changed
// the spin edit: it can only show that number clamped.
// Mend: "Да" stores the controls, and storing such a spin edit's clamped value would
// quietly change an Address or Port the user never touched (Pelistor's default station
// address 255 into 254, a port 50000 into 32656); so OK keeps a value the spin edit
// cannot show.
template <class T>
void StoreSpin(const QSpinBox* spin, T& target)
{
    if (SpinChanged(spin))
        target = static_cast<T>(spin->value());
}

// The " Журнал " group: the two journal switches shown as prohibitions.
struct TJournalGroup {
    QGroupBox* Group = nullptr;
    QCheckBox* NoJournal = nullptr;
    QCheckBox* NoLogFile = nullptr;
};
TJournalGroup JournalGroup(QWidget* parent, bool logEnabled, bool logFileEnabled);

// Every cell of the map grid is painted by hand: the row's colour by its data type,
// selected cells navy with white text, the text 3 pixels from the left and centred
// vertically.
class TTagCellDelegate : public QStyledItemDelegate {
public:
    TTagCellDelegate(QColor signedColor, QColor unsignedColor, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QColor FSigned;
    QColor FUnsigned;
};

// The map grid: "Адрес", nameHeader, "Делитель", "Тип"; read-only, one row selected.
QTableWidget* TagTable(QWidget* parent, const QString& nameHeader, QColor signedColor, QColor unsignedColor);
// One map entry in a row: the address in four digits, the name, the scale ("-----" for
// none) and the type text; the row's colour follows the type.
void SetTagRow(QTableWidget* table, int row, int32_t address, const std::string& name, float scale, uint8_t dataType);

// Adds the "Информация" page: the group " Краткая инструкция  " showing the note at path
// read-only, or the line missingText (the path in place of its "%s") when it cannot be
// read. Answers the note's view.
QTextEdit* AddHelpPage(QTabWidget* pages, const std::string& path, const std::string& missingText);

// "Да" (default; runs store, then accepts) and "Отмена" (rejects), right-aligned.
struct TOkCancel {
    QPushButton* Ok = nullptr;
    QPushButton* Cancel = nullptr;
    QHBoxLayout* Layout = nullptr;
};
TOkCancel OkCancelButtons(QDialog* dialog, std::function<void()> store);

// True where a modal window can be answered: a Qt application on a real display, asked
// from its GUI thread. Elsewhere (headless hosts, offscreen tests) the exports skip them.
bool CanShowDialogs();

}  // namespace SetupKit
