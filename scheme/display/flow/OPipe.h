#pragma once
// Pipes (type 30): a pipeline made of segments drawn as shaded tubes (straight pieces,
// corners, tees, a crossing) that all follow one tag. Each segment takes its colours and
// its display kind (normal, hidden, blinking) from its state list for the tag's value.
// The pipe owns the segments, hands values, blinking, drawing and suspension on to them,
// and in a scheme editor offers a pop-up menu that adds a segment next to the current
// one, deletes it, edits it, and groups the pipe so that it moves as a whole.
//
// Stream form of the pipe: the common element record, the remembered segment index, the
// segment count and each segment's record: its common element record followed by its
// property set as one DTAG text block.
#include <cstdint>

#include "scheme/display/flow/GradientState.h"
#include "scheme/display/flow/PPipe.h"
#include "scheme/display/line/SegmentList.h"
#include "scheme/frame/elements/Element.h"

namespace OPipe {

constexpr int32_t kTypeCode = 30;

// One piece of a pipeline; lives only inside a TPipe.
class TPipeElement : public Element::TElement {
public:
    TPipeElement(QWidget* owner, const Element::TElementCreateInfo& info);
    TPipeElement(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                 const Element::TPoint& a, const Element::TPoint& b);

    // Stores the value of the first bound tag with the entry's id; True when it changed.
    bool TagValueChanged(const CoreRecords::TTagValueEntry& entry) override;
    void MoveTo(const Element::TPoint& p, bool offset) override;
    void Draw(Canvas::TCanvas& canvas, bool fromTick) override;
    Element::TElementDisplayState GetDisplayState() override;
    Element::TElementDisplayState GetDefaultState() override;
    bool EditProperties(QWidget* owner) override;
    bool EditorKeyDown(int32_t key, Element::TShiftState shift) override;
    bool SaveToStream(Stream::TStream* stream) override;
    bool LoadFromStream(Stream::TStream* stream) override;

    // The colours and kind for the current value: the defaults, or the matching entry's.
    GradientState::TGradientState GetValueState() const;
    // The tube picture in the segment's size with start colour a and end colour b; the
    // last one is kept and reused while its colours, size, type and quality stay.
    QImage Compose(int32_t a, int32_t b) const;

    PPipe::TPipeProperty& Props() { return FProps; }
    void SetPhase(uint8_t phase) { FBlinkPhase = phase; }
    void SetGroupMarked(bool marked) { FGroupMarked = marked; }
    bool GroupMarked() const { return FGroupMarked; }
    bool CopyToGroup() const { return FCopyToGroup; }

private:
    void MirrorBottom();

    QImage Build(int32_t a, int32_t b) const;

    struct TPictureKey {
        int32_t A, B;
        int64_t W, H;
        int32_t Type, Quality;
        friend bool operator==(const TPictureKey&, const TPictureKey&) = default;
    };
    mutable TPictureKey FPictureKey{};
    mutable QImage FPicture;

    PPipe::TPipeProperty FProps;
    bool FGroupMarked = false;
    bool FCopyToGroup = false;
};

using TPipeElementConteiner = SegmentList::TSegmentContainer<TPipeElement>;

class TPipe : public SegmentList::TSegmentedElement<TPipeElement> {
public:
    TPipe(QWidget* owner, const Element::TElementCreateInfo& info);
    TPipe(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r, const Element::TPoint& a,
          const Element::TPoint& b);

    bool TagValueChanged(const CoreRecords::TTagValueEntry& entry) override;
    // The segments' and the pipe's, then the change notice.
    void DeleteTag(int32_t index) override;
    void SetSelected(bool selected) override;
    void MoveTo(const Element::TPoint& p, bool offset) override;
    void MoveBy(int32_t dx, int32_t dy) override;
    bool GetBounds(Element::TRect& r) const override;
    // Kind 3 (blinking) when any segment's value state blinks, else 0.
    Element::TElementDisplayState GetDisplayState() override;
    void EraseBackground(Canvas::TCanvas& canvas) override;
    bool EditorKeyDown(int32_t key, Element::TShiftState shift) override;
    bool TimerTick() override;

    // The rectangle of a new segment of the type next to a segment of type t.
    static Element::TRect PlaceNew(int32_t newType, int32_t t, const Element::TRect& current);

    // The menu's actions.
    void AddSegment(int32_t type);
    void DeleteSegment();
    void ShowProperties();
    void ToggleGroup();

protected:
    int64_t MinSegmentBytes() const override;
    // The selection colours and quality, and with the copy-to-group flag the whole property
    // set but the type.
    void ApplyToOthers(TPipeElement& edited) override;

private:
    void BuildMenu();
    // The segment the menu acts on: the current one, else the last.
    TPipeElement* Target() const;
};

}  // namespace OPipe
