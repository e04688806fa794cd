#pragma once
// The colour list of the hot spot element: colours taken from a fixed table of the
// sixteen standard colours, which the element's editor keeps as the forbidden ones, and
// its dialog "Ограничения на цвет".
#include <QDialog>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/TArray.h"
#include "platform/canvas/Bitmap.h"
#include "platform/data/Stream.h"

class QListWidget;
class QPushButton;

namespace ColorDlg {

#pragma pack(push, 1)

// One colour, also its stream form. Name is ShortString[31] in code page 1251.
struct TColorListItem {
    uint8_t Name[32];
    int32_t Color;  // $00BBGGRR
    int32_t Index;  // 0..15 in the standard table
};
static_assert(sizeof(TColorListItem) == 40);
static_assert(offsetof(TColorListItem, Color) == 32);
static_assert(offsetof(TColorListItem, Index) == 36);

#pragma pack(pop)

// The sixteen standard colours, index i at position i.
const std::array<TColorListItem, 16>& StandardColorTable();
// The colour's name as UTF-8.
std::string ItemName(const TColorListItem& item);

// The most entries a stream may claim; a larger count is a damaged record.
constexpr int32_t kMaxColors = 100000;

class TColorList : public TArray::TBaseArray {
public:
    TColorList() = default;
    ~TColorList() override;
    void FreeItem(void* item) override;

    TColorListItem* Item(int32_t index) const { return static_cast<TColorListItem*>(GetItem(index)); }
    void AddItem(const TColorListItem& item);

    // True when an entry has the item's colour.
    bool Contains(const TColorListItem& item) const;
    // Frees all entries, then appends copies of source's (nullptr: nothing at all).
    void Assign(const TColorList* source);
    // Integer count, then the 40-byte entries. False for no stream or a write error.
    bool SaveToStream(Stream::TStream* stream) const;
    // Appends the entries, one by one. False for no stream, a count below 0 or above
    // kMaxColors, or a stream that ends inside an entry; whole entries read stay.
    bool LoadFromStream(Stream::TStream* stream);
};

// The 20 x 15 picture drawn at the left of a list box item: background $800000 when
// selected, white otherwise, and a black-framed square (2, 3)-(16, 12) in the colour.
std::unique_ptr<Bitmap::TBitmap> MakeColorItemPicture(Canvas::TColor colour, bool selected);

class TColorListDlg : public QDialog {
public:
    TColorListDlg(QWidget* owner, const TColorList* list);

    TColorList& List() { return FList; }

    void AddButtonClick();
    void DelButtonClick();
    void DelAllButtonClick();
    // "Сделано": the working list becomes the forbidden colours in box order.
    void accept() override;

    QListWidget* EnabledColorListBox;
    QListWidget* DisabledColorListBox;
    QPushButton* AddButton;
    QPushButton* DelButton;
    QPushButton* DelAllButton;
    QPushButton* OkBitBtn;
    QPushButton* CancelBitBtn;
    QPushButton* HelpBitBtn;

private:
    void Move(QListWidget* from, QListWidget* to);
    void UpdateButtons();
    TColorList FList;
};

// Runs the dialog on a copy of list; on OK ("Сделано") and a list given, the list is
// assigned from the dialog's and the result is True.
bool ExecuteColorRestrictionDialog(QWidget* owner, TColorList* list);

}  // namespace ColorDlg
