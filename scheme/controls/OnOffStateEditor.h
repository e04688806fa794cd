#pragma once
// The on/off table of the drawn button: value ranges that turn the value of the button's
// tag into off (0) or on (1). Searched in table order, the first range holding the value
// wins; then the entry at the default index. Its text form travels in the button's ini
// text, its binary form (".bis" files) is what the editor exports and imports, and the
// editor dialog "Соответствие состояний" works on a copy.
//
// Text form: the count and "|", then per entry "lo/hi/state|", lo and hi in fixed notation
// with 8 decimals (11 significant digits) and the process decimal separator.
// File form: Integer count, then 24-byte entries {lo Double, hi Double, state Byte, 7 zero
// bytes}. The default index is in neither form.
#include <QDialog>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/data/Stream.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace OnOffStateEditor {

#pragma pack(push, 1)
struct TOnOffStateEntry {
    double Lo;
    double Hi;
    uint8_t State;  // 0 off, 1 on
    uint8_t Reserved[7];
};
#pragma pack(pop)
static_assert(sizeof(TOnOffStateEntry) == 24);
static_assert(offsetof(TOnOffStateEntry, State) == 16);

// True when the value is finite and its text form reads back; the editor and the import
// take no other bound, so a stored table always loads again.
bool BoundReadsBack(double value);

class TOnOffStateList {
public:
    std::vector<TOnOffStateEntry> Entries;
    int32_t DefaultIndex = 0;

    int32_t Count() const { return static_cast<int32_t>(Entries.size()); }
    void Clear() { Entries.clear(); }
    void Add(double lo, double hi, uint8_t state);
    // {0, 0, off} and {1, 1, on}, default index 0.
    void SetDefaults();
    // The first entry holding the value; else the default entry when its index is valid;
    // else {value, value, off} and False.
    bool FindEntry(double value, TOnOffStateEntry& entry) const;
    uint8_t GetState(double value) const;
    // Appends copies of the other's entries and takes its default index.
    void AppendFrom(const TOnOffStateList* other);

    std::string GetText() const;
    // Appends the entries of a text form; False for a malformed text (the entries read
    // before the fault stay).
    bool SetText(const std::string& text);

    bool WriteBinary(Stream::TStream& stream) const;
    // Appends all entries or none; False on a stream error, a count the stream cannot
    // hold, or a bound that the text form cannot carry (infinite, NaN, beyond the largest
    // Double once rounded to 11 digits).
    bool ReadBinary(Stream::TStream& stream);
    bool ExportToFile(const std::string& fileName) const;
    bool ImportFromFile(const std::string& fileName);
};

// The editor "Соответствие состояний" on a copy of a table.
class TOnOffStateEditorDialog : public QDialog {
public:
    TOnOffStateEditorDialog(QWidget* owner, const TOnOffStateList& table);

    void AddClick();
    void ChangeClick();
    void DeleteClick();
    void ExportClick();
    void ImportClick();
    void RowClicked(int row);
    void DefaultIndexChanged(int value);
    // The grid from the table.
    void Refill();
    // The rows' colours for the default entry and the selection.
    void PaintRows();

    TOnOffStateList Table;
    QTableWidget* Grid;
    QSpinBox* DefaultIndexEdit;
    QLineEdit* FromEdit;
    QLineEdit* ToEdit;
    QComboBox* StateList;
    QPushButton* AddButton;
    QPushButton* ChangeButton;
    QPushButton* DeleteButton;
    QPushButton* ExportButton;
    QPushButton* ImportButton;
    QPushButton* HelpButton;
    QPushButton* OkButton;
    QPushButton* CancelButton;

private:
    // Both fields converted; False (and the error box) when one is not a number.
    bool ReadFields(TOnOffStateEntry& entry);
    void SetMaximum(int32_t maximum);
};

// Runs the editor on a copy; on OK the table takes the dialog's entries and default
// index. True on OK.
bool ExecuteOnOffStateEditor(QWidget* owner, TOnOffStateList& table);

}  // namespace OnOffStateEditor
