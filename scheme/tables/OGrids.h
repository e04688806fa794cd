#pragma once
// The table element (type 25): a two-column table on a scheme showing, row by row, a
// caption and the current value of a tag, formatted, coloured by value ranges and by the
// state of an optional link-control tag. At run time the table is a live grid window over
// the element's rectangle on the panel; a row may carry an action that the operator starts
// with the ellipsis button of the row's value cell. In a scheme editor the grid stays
// hidden and the element draws a picture of it.
//
// Stream form: the common element record (its one bound tag is the link-control tag),
// then the look as one DTAG text block of ini text, then the rows as one DTAG text block
// of markup lines. A block the stream cannot hold is a damaged record.
#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scheme/frame/actions/ActnData.h"
#include "scheme/frame/elements/WinElement.h"
#include "scheme/tables/KVGreedData.h"
#include "scheme/tables/KvValEdit.h"
#include "scheme/tables/PKVGreed.h"

namespace OGrids {

constexpr int32_t kTypeCode = 25;
constexpr Canvas::TColor kGridColor = 0xF0FBFF;

// The element's action table: at most the one action of the row being run, as event 14;
// running it empties the table.
class TGreedActionsList : public ActnData::TActionsList {
public:
    bool RunEvent(Win::HWND owner, uint8_t event) override;
    bool HasEnabledActions() const override { return Count > 0; }
};

// The read-only grid of the table.
class TGreedControl : public KvValEdit::TKVValueListEditor {
public:
    explicit TGreedControl(QWidget* parent);
};

class TGridElement : public WinElement::TWinElement {
public:
    TGridElement(QWidget* owner, const Element::TElementCreateInfo& info);
    TGridElement(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                 const Element::TPoint& a, const Element::TPoint& b);

    bool SetSuspended(bool suspended) override;
    bool TagValueChanged(const CoreRecords::TTagValueEntry& entry) override;
    void SetSelected(bool selected) override;
    // At run time the value cell's editor is brought up to date with the grid.
    void Draw(Canvas::TCanvas& canvas, bool fromTick) override;
    bool EditProperties(QWidget* owner) override;
    bool SaveToStream(Stream::TStream* stream) override;
    bool LoadFromStream(Stream::TStream* stream) override;

    void ApplyAll();
    void ApplyProperties();
    void FillRows();
    void RefreshTexts();

    // The grid's handlers.
    void GridDrawCell(int32_t col, int32_t row, const Canvas::TRect& rect, KvValEdit::TGridDrawState state,
                      Canvas::TCanvas& canvas);
    void GridEditButtonClick();
    void GridSelectCell(int32_t col, int32_t row, bool& canSelect);
    void GridCanShowEditor(int32_t col, int32_t row, bool& canShow);

    TGreedControl* Control() const { return FControl; }
    PKVGreed::TKVGreedProperties& Properties() { return FProperties; }
    KVGreedData::TGreedItemsList& Rows() { return FRows; }
    const std::string& LinkTagName() const { return FLinkTagName; }
    bool LinkOk() const { return FLinkOk; }
    bool FirstUpdate() const { return FFirstUpdate; }

protected:
    // The grid's columns follow its new width.
    void ControlPlaced() override;
    QImage CaptureControl() override;

private:
    void Construct(bool parked);
    void InitProperties();
    void InstallHandlers();
    // The row list index of a grid row.
    int32_t RowIndex(int32_t gridRow) const;
    void SetEditorLook();

    bool FFirstUpdate = true;
    bool FInClick = false;
    std::string FLinkTagName;
    bool FLinkOk = true;
    QPointer<TGreedControl> FControl;
    PKVGreed::TKVGreedProperties FProperties;
    KVGreedData::TGreedItemsList FRows;
    // Per row the grid line it writes into: the first line with its caption (-1: none).
    std::vector<int32_t> FRowLines;
};

}  // namespace OGrids
