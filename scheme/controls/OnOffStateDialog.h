#pragma once
// The on/off state table of the speed button: value ranges, each with a state (on or
// off) and an enabled flag, plus one default entry; and its dialog, which edits a copy
// of the table and exchanges it with "*.tdf" files.
//
// Stream form, also the content of a "*.tdf" file: Integer default index, Integer count,
// then count 12-byte entries.
#include <QDialog>

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/TArray.h"
#include "platform/data/Stream.h"

class QCheckBox;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace OnOffStateDialog {

#pragma pack(push, 1)
struct TOnOffEntry {
    float Low;
    float High;
    uint8_t State;    // 1 on, 0 off
    uint8_t Enabled;  // 1 yes
    uint8_t Zero[2];
};
#pragma pack(pop)
static_assert(sizeof(TOnOffEntry) == 12);
static_assert(offsetof(TOnOffEntry, High) == 4);
static_assert(offsetof(TOnOffEntry, State) == 8);
static_assert(offsetof(TOnOffEntry, Enabled) == 9);

// The most entries a stream or file may claim.
constexpr int32_t kMaxEntries = 1000000;

class TOnOffStateList : public TArray::TBaseArray {
public:
    TOnOffStateList() = default;
    ~TOnOffStateList() override;
    void FreeItem(void* item) override;

    TOnOffEntry* Entry(int32_t index) const { return static_cast<TOnOffEntry*>(GetItem(index)); }
    void AddEntry(const TOnOffEntry& entry);
    // Frees the entry. The default row itself takes the default with it; any other default
    // index stays as it is and so names the row that moved into its place (or none).
    void DeleteEntry(int32_t index);

    int32_t DefaultIndex() const { return FDefaultIndex; }
    void SetDefaultIndex(int32_t index);
    bool Lookup(float value, TOnOffEntry& entry) const;
    bool FindValueOfState(uint8_t state, float& value) const;
    bool SaveToStream(Stream::TStream* stream) const;
    bool LoadFromStream(Stream::TStream* stream);
    void ClearAll();
    void Assign(const TOnOffStateList& other);

private:
    int32_t FDefaultIndex = -1;
};

class TOn_Off_StateDialog : public QDialog {
public:
    TOn_Off_StateDialog(QWidget* parent, const TOnOffStateList& table);

    TOnOffStateList& Table() { return FTable; }
    QTableWidget* Grid() const { return FGrid; }
    QSpinBox* LowEdit() const { return FLow; }
    QSpinBox* HighEdit() const { return FHigh; }
    QCheckBox* OnBox() const { return FOn; }
    QCheckBox* EnabledBox() const { return FEnabled; }
    QCheckBox* DefaultBox() const { return FDefault; }
    QPushButton* AddButton() const { return FAdd; }
    QPushButton* ChangeButton() const { return FChange; }
    QPushButton* DeleteButton() const { return FDelete; }
    QPushButton* ExportButton() const { return FExport; }
    QPushButton* ImportButton() const { return FImport; }
    QPushButton* HelpButton() const { return FHelp; }
    QPushButton* AcceptButton() const { return FAccept; }
    QPushButton* CancelButton() const { return FCancel; }
    // The table row shown selected, or -1.
    int32_t SelectedRow() const;
    void SelectRow(int32_t row);

private:
    void Refresh();
    void ShowRow();
    TOnOffEntry FromFields() const;
    void Add();
    void Change();
    void Delete();
    void Export();
    void Import();

    TOnOffStateList FTable;
    QTableWidget* FGrid = nullptr;
    QSpinBox* FLow = nullptr;
    QSpinBox* FHigh = nullptr;
    QCheckBox* FOn = nullptr;
    QCheckBox* FEnabled = nullptr;
    QCheckBox* FDefault = nullptr;
    QPushButton* FAdd = nullptr;
    QPushButton* FChange = nullptr;
    QPushButton* FDelete = nullptr;
    QPushButton* FExport = nullptr;
    QPushButton* FImport = nullptr;
    QPushButton* FHelp = nullptr;
    QPushButton* FAccept = nullptr;
    QPushButton* FCancel = nullptr;
};

// The dialog on a copy of table; on "Принять" the table takes the copy. Without an
// interactive display nothing is shown and the answer is false.
bool ExecuteOnOffTableEditor(QWidget* owner, TOnOffStateList& table);

}  // namespace OnOffStateDialog
