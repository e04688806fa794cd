#pragma once
// The state list of the pipe segments: ranges of a tag value mapped to two colour pairs
// (the start and end colour of a shaded tube, a main and an extra pair for blinking) and
// a display kind. Entries keep the order they were added in; ranges may overlap and the
// first match wins.
//
// The list lives in a segment's property set as Base64 text and can be exported to and
// imported from a ".stl" file; both hold the stream form: Integer count, then count
// 28-byte TGradientEntry records. Every stream, file and text routine answers False on
// failure and never raises; a failed read keeps what was read before it.
//
// TGradientStateDialog ("Редактор состояний...") edits a copy of a list.
#include <QDialog>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/data/Stream.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace ColorButton {
class TColorButton;
}

namespace GradientState {

#pragma pack(push, 1)
struct TGradientEntry {
    float Low;
    float High;
    int32_t MainStart;
    int32_t MainEnd;
    int32_t ExtraStart;
    int32_t ExtraEnd;
    uint8_t Kind;  // Element::dk* (0..3 offered by the dialog)
    uint8_t Padding[3];
};
#pragma pack(pop)
static_assert(sizeof(TGradientEntry) == 28);
static_assert(offsetof(TGradientEntry, MainStart) == 8);
static_assert(offsetof(TGradientEntry, ExtraEnd) == 20);
static_assert(offsetof(TGradientEntry, Kind) == 24);

// An entry as the dialog's fields start: navy to white, black to white, normal.
TGradientEntry NewEntry(float low = 0, float high = 0);

// What a lookup gives a segment: the two colour pairs and the kind.
struct TGradientState {
    int32_t A = 0;
    int32_t B = 0;
    int32_t C = 0;
    int32_t D = 0;
    uint8_t Kind = 0;
    uint8_t Phase = 0;
    friend bool operator==(const TGradientState&, const TGradientState&) = default;
};

// The names of the kinds 0..6 in the state column.
extern const char* const kKindNames[7];

class TGradientIndexList {
public:
    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    const TGradientEntry& Item(int32_t i) const { return FItems[static_cast<size_t>(i)]; }
    TGradientEntry& Item(int32_t i) { return FItems[static_cast<size_t>(i)]; }
    void Add(const TGradientEntry& e) { FItems.push_back(e); }
    void Delete(int32_t i);
    void Clear() { FItems.clear(); }
    void AppendFrom(const TGradientIndexList* other);

    bool SaveToStream(Stream::TStream* stream) const;
    // Appends the entries of a stream form.
    bool LoadFromStream(Stream::TStream* stream);
    bool SaveToFile(const std::string& fileName) const;
    // Appends the entries of an existing file (the caller clears the list first).
    bool LoadFromFile(const std::string& fileName);
    bool ToBase64Text(std::string& text) const;
    // Clears the list, then loads the text's stream form; an empty text is an empty list.
    bool FromBase64Text(const std::string& text);

    // The first entry whose range holds the value, both bounds inclusive.
    bool Lookup(float value, TGradientState& state) const;

private:
    std::vector<TGradientEntry> FItems;
};

// The dialog's rows and fields over a copy of the list.
class TGradientStateDialog : public QDialog {
public:
    TGradientStateDialog(QWidget* owner, const TGradientIndexList& list);

    void Refill();
    void RowChosen(int32_t row);
    void AddClick();
    void ChangeClick();
    void DeleteClick();
    // The list to a ".stl" file and back, through the host's file pick.
    void ExportClick();
    void ImportClick();

    TGradientIndexList List;
    QTableWidget* Grid;
    QLineEdit* LowEdit;
    QLineEdit* HighEdit;
    ColorButton::TColorButton* MainStartButton;
    ColorButton::TColorButton* MainEndButton;
    ColorButton::TColorButton* ExtraStartButton;
    ColorButton::TColorButton* ExtraEndButton;
    QComboBox* KindBox;
    QPushButton* AddButton;
    QPushButton* ChangeButton;
    QPushButton* DeleteButton;
    QPushButton* ExportButton;
    QPushButton* ImportButton;
    QPushButton* HelpButton;
    QPushButton* OkButton;
    QPushButton* CancelButton;

private:
    // The fields as an entry; False (after the error box) when a bound is not a number.
    bool FieldsToEntry(TGradientEntry& e);
};

// Runs the dialog on a copy; on OK the list is refilled from the dialog's entries.
bool EditGradientList(QWidget* owner, TGradientIndexList& list);

}  // namespace GradientState
