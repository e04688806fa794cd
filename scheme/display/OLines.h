#pragma once
// The polyline (type 3): a drawing of straight segments, each a complete line element with
// its own width, type, end marks and colours, all following the polyline's bound tag. In
// the designer one segment is the current one; a pop-up menu adds segments at its ends,
// deletes it, opens its properties and groups the segments to move together.
//
// Stream form: the common element record, the remembered segment index, the segment count
// and each segment's own line record (without a type code).
#include <cstdint>

#include "scheme/display/OLine.h"
#include "scheme/display/SegmentList.h"

class QAction;
class QMenu;

namespace OLines {

constexpr int32_t kTypeCode = 3;

using TLineConteiner = SegmentList::TSegmentContainer<OLine::TLine>;

class TLineList : public Element::TElement {
public:
    TLineList(QWidget* owner, const Element::TElementCreateInfo& info);
    TLineList(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
              const Element::TPoint& a, const Element::TPoint& b);
    ~TLineList() override;

    bool GetEditorFlag() const override { return true; }
    // The current segment's hit test; without one, that of the segment under the point.
    int32_t HitTest(const Element::TPoint& p) override;
    bool SetSuspended(bool suspended) override;
    void AddTagFromInfo(const CoreRecords::TVariableInfo& info) override;
    bool TagValueChanged(const CoreRecords::TTagValueEntry& entry) override;
    void DeleteTag(int32_t index) override;
    void SetSelected(bool selected) override;
    void SetMultiSelected(bool selected) override;
    void SetNumber(int32_t number) override;
    void MoveTo(const Element::TPoint& p, bool offset) override;
    void MoveBy(int32_t dx, int32_t dy) override;
    bool GetBounds(Element::TRect& r) const override;
    void SetBounds(const Element::TRect& r) override;
    void Draw(Canvas::TCanvas& canvas, bool fromTick) override;
    // The current segment's line dialog (without one, the remembered segment's or the
    // first's); the table and the tag then go to every segment.
    bool EditProperties(QWidget* owner) override;
    bool ContainsPoint(const Element::TPoint& p) const override;
    void EditorMouseDown(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y) override;
    void EditorMouseUp(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y) override;
    void EditorMouseMove(Element::TShiftState shift, int32_t x, int32_t y) override;
    void EditorDblClick() override;
    bool IsContainer() const override { return true; }
    bool EditorKeyDown(int32_t key, Element::TShiftState shift) override;
    bool SaveToStream(Stream::TStream* stream) override;
    bool LoadFromStream(Stream::TStream* stream) override;
    bool TimerTick() override;

    // The first segment containing the point, -1 for none.
    int32_t SegmentAt(const Element::TPoint& p) const;
    // The group flag and every segment's group mark.
    void SetGrouped(bool grouped);
    bool Grouped() const { return FGrouped != 0; }

    // The menu's actions.
    void AddCopy();
    void DeleteSegment();
    void AddFromStart(int32_t dx, int32_t dy);
    void AddFromEnd(int32_t dx, int32_t dy);
    void ShowProperties();
    void ToggleGroup();

    TLineConteiner& Segments() { return FSegments; }
    int32_t RememberedIndex() const { return FRemembered; }
    // Design mode only (nullptr at run time).
    QMenu* Menu() const { return FMenu; }
    QAction* DeleteAction() const { return FDeleteAction; }
    QAction* GroupAction() const { return FGroupAction; }

private:
    void BuildMenu();
    void AddSegment(const Element::TPoint& a, const Element::TPoint& b);
    bool GroupItemSaysUngroup() const;

    TLineConteiner FSegments;
    int32_t FRemembered = -1;
    uint8_t FGrouped = 0;
    Element::TPoint FLastMouse;
    QMenu* FMenu = nullptr;
    QAction* FDeleteAction = nullptr;
    QAction* FGroupAction = nullptr;
};

}  // namespace OLines
