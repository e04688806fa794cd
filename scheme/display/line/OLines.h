#pragma once
// The polyline (type 3): a drawing of straight segments, each a complete line element with
// its own width, type, end marks and colours, all following the polyline's bound tag. In
// the designer one segment is the current one; a pop-up menu adds segments at its ends,
// deletes it, opens its properties and groups the segments to move together.
//
// Stream form: the common element record, the remembered segment index, the segment count
// and each segment's own line record (without a type code).
#include <cstdint>

#include "scheme/display/line/OLine.h"
#include "scheme/display/line/SegmentList.h"

namespace OLines {

constexpr int32_t kTypeCode = 3;

using TLineConteiner = SegmentList::TSegmentContainer<OLine::TLine>;

class TLineList : public SegmentList::TSegmentedElement<OLine::TLine> {
public:
    TLineList(QWidget* owner, const Element::TElementCreateInfo& info);
    TLineList(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
              const Element::TPoint& a, const Element::TPoint& b);

    bool GetEditorFlag() const override { return true; }
    bool TagValueChanged(const CoreRecords::TTagValueEntry& entry) override;
    void SetSelected(bool selected) override;
    void MoveTo(const Element::TPoint& p, bool offset) override;
    void MoveBy(int32_t dx, int32_t dy) override;
    bool GetBounds(Element::TRect& r) const override;
    // Nothing while suspended.
    void EditorMouseDown(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y) override;
    void EditorMouseUp(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y) override;
    void EditorMouseMove(Element::TShiftState shift, int32_t x, int32_t y) override;
    bool EditorKeyDown(int32_t key, Element::TShiftState shift) override;
    bool TimerTick() override;

    // The group flag and every segment's group mark.
    void SetGrouped(bool grouped);

    // The menu's actions.
    void AddCopy();
    void DeleteSegment();
    void AddFromStart(int32_t dx, int32_t dy);
    void AddFromEnd(int32_t dx, int32_t dy);
    void ShowProperties();
    void ToggleGroup();

protected:
    int64_t MinSegmentBytes() const override;
    // With "Для всей группы линий" checked, the edited segment's table flag and colour table.
    void ApplyToOthers(OLine::TLine& edited) override;

private:
    void BuildMenu();
    void AddSegment(const Element::TPoint& a, const Element::TPoint& b);
};

}  // namespace OLines
