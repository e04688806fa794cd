#pragma once
// Elements made of segments (the polyline, pipes): the owning list of their segments and the
// container element that holds one.
//
// The list keeps the segments in drawing order; the current segment is the one whose
// selected flag is set.
//
// The container element hands most operations on to its segments, each a complete element
// of its own that shares the container's number, owner and tag. In the designer one segment
// is the current one: mouse and keys go to it, a pop-up menu edits the list, and grouped
// segments move as one. Its stream form: the common element record, the remembered segment
// index, the segment count and each segment's own record (without a type code). A count
// that the rest of the record cannot hold is a damaged record.
#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "core/HostUi.h"
#include "core/MsgBoxes.h"
#include "foundation/TArray.h"
#include "kit/base/HBremsolt.h"
#include "scheme/frame/elements/Element.h"

namespace SegmentList {

// The group item of a segment menu reads the first before grouping, the second after
// (both translated).
inline constexpr const char* kGroupCaption = "Сгруппировать элемент";
inline constexpr const char* kUngroupCaption = "Разгруппировать элемент";
inline constexpr int32_t kArrowLeft = 37, kArrowUp = 38, kArrowRight = 39, kArrowDown = 40;

template <class TSegment>
class TSegmentContainer : public TArray::TBaseArray {
public:
    TSegmentContainer() = default;
    ~TSegmentContainer() override { FreeAll(); }
    void FreeItem(void* item) override { delete static_cast<TSegment*>(item); }

    TSegment* Segment(int32_t index) const { return static_cast<TSegment*>(GetItem(index)); }

    // The first selected segment, -1 when none is.
    int32_t GetCurrentIndex() const
    {
        for (int32_t i = 0; i < Count; ++i)
            if (Segment(i)->Selected())
                return i;
        return -1;
    }
    // Selects the segment at the index and deselects every other one (-1: all).
    void SetCurrentIndex(int32_t index)
    {
        for (int32_t i = 0; i < Count; ++i)
            Segment(i)->SetSelected(i == index);
    }
    TSegment* Current() const { return Segment(GetCurrentIndex()); }
};

template <class TSegment>
class TSegmentedElement : public Element::TElement {
public:
    using TContainer = TSegmentContainer<TSegment>;
    using Element::TElement::TElement;
    ~TSegmentedElement() override { delete FMenu; }

    // The current segment's hit test; without one, that of the segment under the point, so
    // that the panel can find an element that was just loaded and not yet selected.
    int32_t HitTest(const Element::TPoint& p) override
    {
        TSegment* s = FSegments.Current();
        if (!s)
            s = FSegments.Segment(SegmentAt(p));
        return s ? s->HitTest(p) : 0;
    }
    bool SetSuspended(bool suspended) override
    {
        const bool result = TElement::SetSuspended(suspended);
        ForEachSegment([suspended](TSegment& s) { s.SetSuspended(suspended); });
        return result;
    }
    void AddTagFromInfo(const CoreRecords::TVariableInfo& info) override
    {
        TElement::AddTagFromInfo(info);
        ForEachSegment([&info](TSegment& s) { s.AddTagFromInfo(info); });
    }
    void DeleteTag(int32_t index) override
    {
        TElement::DeleteTag(index);
        ForEachSegment([index](TSegment& s) { s.DeleteTag(index); });
    }
    void SetMultiSelected(bool selected) override
    {
        TElement::SetMultiSelected(selected);
        ForEachSegment([selected](TSegment& s) { s.SetMultiSelected(selected); });
    }
    void SetNumber(int32_t number) override
    {
        TElement::SetNumber(number);
        ForEachSegment([number](TSegment& s) { s.SetNumber(number); });
    }
    void SetBounds(const Element::TRect& r) override
    {
        if (TSegment* current = FSegments.Current())
            current->SetBounds(r);
    }
    // The segments draw themselves by their own states; the container draws nothing.
    void Draw(Canvas::TCanvas& canvas, bool fromTick) override
    {
        if (Suspended())
            return;
        ForEachSegment([&canvas, fromTick](TSegment& s) { s.Draw(canvas, fromTick); });
    }
    // The current segment's dialog (without one, that of the segment selecting would make
    // current); then what the dialog says goes to the other segments, and the edited
    // segment's tag, when it has one, to the container and every segment.
    bool EditProperties(QWidget* owner) override
    {
        if (Suspended())
            return false;
        Notify(Element::WM_ELEMENTQUERY, Element::eqEditProperties, Number());
        if (FSegments.GetCurrentIndex() < 0 && FSegments.Count > 0)
            FSegments.SetCurrentIndex(RememberedOrFirst());
        TSegment* edited = FSegments.Current();
        if (!edited || !edited->EditProperties(owner)) {
            Notify(Element::WM_ELEMENTQUERY, Element::eqNothingChanged, -1);
            return false;
        }
        ApplyToOthers(*edited);
        if (edited->Tags().GetCount() > 0) {
            FTags.FreeAll();
            edited->Tags().CopyTo(&FTags);
            ForEachSegment([this, edited](TSegment& s) {
                if (&s == edited)
                    return;
                s.Tags().FreeAll();
                FTags.CopyTo(&s.Tags());
            });
        }
        return true;
    }
    bool ContainsPoint(const Element::TPoint& p) const override { return SegmentAt(p) >= 0; }
    // The right button opens the segment menu; any other makes the segment under the point
    // current and hands the press on to the current segment.
    void EditorMouseDown(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y) override
    {
        FLastMouse = {x, y};
        if (button == Element::TMouseButton::mbRight) {
            if (FMenu && HostUi::Ui().MayShowWindows())
                FMenu->popup(QCursor::pos());
            return;
        }
        const int32_t current = FSegments.GetCurrentIndex();
        if (current < 0)
            return;
        const int32_t under = SegmentAt({x, y});
        if (under >= 0 && under != current)
            FSegments.SetCurrentIndex(under);
        FSegments.Current()->EditorMouseDown(button, shift, x, y);
    }
    void EditorMouseUp(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y) override
    {
        if (TSegment* s = FSegments.Current())
            s->EditorMouseUp(button, shift, x, y);
    }
    // Grouped, a drag of the current segment as a whole moves every segment; otherwise the
    // current segment takes the move (one grip, or itself alone).
    void EditorMouseMove(Element::TShiftState shift, int32_t x, int32_t y) override
    {
        TSegment* s = FSegments.Current();
        if (!s)
            return;
        if (FGrouped && s->DragMode() == Element::dmWhole) {
            if (x == FLastMouse.X && y == FLastMouse.Y)
                return;
            Notify(Element::WM_ELEMENTQUERY, Element::eqAboutToChange, Number());
            MoveBy(x - FLastMouse.X, y - FLastMouse.Y);
            FLastMouse = {x, y};
            Notify(Element::WM_ELEMENTNOTIFY, Element::enMoved, Number());
            return;
        }
        s->EditorMouseMove(shift, x, y);
    }
    void EditorDblClick() override { EditProperties(FOwner); }
    bool IsContainer() const override { return true; }
    bool SaveToStream(Stream::TStream* stream) override
    {
        if (!stream || !TElement::SaveToStream(stream))
            return false;
        const int32_t index = FRemembered;
        const int32_t count = FSegments.Count;
        stream->WriteBuffer(&index, sizeof index);
        stream->WriteBuffer(&count, sizeof count);
        for (int32_t i = 0; i < count; ++i)
            if (!FSegments.Segment(i)->SaveToStream(stream))
                return false;
        return true;
    }
    // Each segment is made with the loader constructor on the container's owner and
    // creation information; no segment is current afterwards.
    bool LoadFromStream(Stream::TStream* stream) override
    {
        if (!stream || !TElement::LoadFromStream(stream))
            return false;
        FSegments.FreeAll();
        int32_t index = -1, count = 0;
        stream->ReadBuffer(&index, sizeof index);
        stream->ReadBuffer(&count, sizeof count);
        const int64_t remaining = stream->Size() - stream->Position();
        if (count < 0 || int64_t{count} * MinSegmentBytes() > remaining)
            return false;
        FRemembered = index;
        for (int32_t i = 0; i < count; ++i) {
            auto segment = std::make_unique<TSegment>(FOwner, FInfo);
            if (!segment->LoadFromStream(stream))
                return false;
            FSegments.Add(segment.release());
        }
        FSegments.SetCurrentIndex(-1);
        return true;
    }

    // The first segment containing the point, -1 for none.
    int32_t SegmentAt(const Element::TPoint& p) const
    {
        for (int32_t i = 0; i < FSegments.Count; ++i)
            if (FSegments.Segment(i)->ContainsPoint(p))
                return i;
        return -1;
    }
    TContainer& Segments() { return FSegments; }
    int32_t RememberedIndex() const { return FRemembered; }
    bool Grouped() const { return FGrouped; }
    // Design mode only (nullptr at run time).
    QMenu* Menu() const { return FMenu; }
    QAction* DeleteAction() const { return FDeleteAction; }
    QAction* GroupAction() const { return FGroupAction; }

protected:
    template <class F>
    void ForEachSegment(F f) const
    {
        for (int32_t i = 0; i < FSegments.Count; ++i)
            f(*FSegments.Segment(i));
    }
    // The smallest record a segment can have, for the count check of loading.
    virtual int64_t MinSegmentBytes() const = 0;
    // After the edited segment's dialog said OK: what goes from it to the other segments.
    virtual void ApplyToOthers(TSegment& edited) = 0;

    // The remembered segment when it is still there, else segment 0.
    int32_t RememberedOrFirst() const { return FRemembered >= 0 && FRemembered < FSegments.Count ? FRemembered : 0; }
    // The first half of deselecting: the current segment's index is remembered and no
    // segment stays current.
    void RememberAndClearCurrent()
    {
        const int32_t current = FSegments.GetCurrentIndex();
        if (current >= 0)
            FRemembered = current;
        FSegments.SetCurrentIndex(-1);
    }
    // The segment under the mouse cursor (in the owner's client coordinates), -1 for none.
    int32_t SegmentUnderCursor() const
    {
        QPoint cursor = QCursor::pos();
        if (FOwner)
            cursor = FOwner->mapFromGlobal(cursor);
        return SegmentAt({cursor.x(), cursor.y()});
    }
    void SetGroupMarks(bool on)
    {
        ForEachSegment([on](TSegment& s) { s.SetGroupMarked(on); });
    }
    // True when the menu's group item reads the translated "Разгруппировать элемент", that
    // is when the segments are grouped.
    bool GroupItemSaysUngroup() const
    {
        return FGroupAction && FGroupAction->text().toStdString() == HBremsolt::TranslateText(kUngroupCaption);
    }
    void SetGroupCaption(bool grouped)
    {
        if (FGroupAction)
            FGroupAction->setText(
                QString::fromStdString(HBremsolt::TranslateText(grouped ? kUngroupCaption : kGroupCaption)));
    }
    // A grouped element's arrow keys: every segment moves by 5 pixels in the arrow's
    // direction, 1 with Ctrl alone. Other keys are not handled.
    bool MoveAllByKey(int32_t key, Element::TShiftState shift)
    {
        if (key < kArrowLeft || key > kArrowDown)
            return false;
        Notify(Element::WM_ELEMENTQUERY, Element::eqAboutToChange, Number());
        const int32_t step = shift == Element::ssCtrl ? 1 : 5;
        switch (key) {
        case kArrowLeft:
            MoveBy(-step, 0);
            break;
        case kArrowUp:
            MoveBy(0, -step);
            break;
        case kArrowRight:
            MoveBy(step, 0);
            break;
        default:
            MoveBy(0, step);
            break;
        }
        return true;
    }

    TContainer FSegments;
    int32_t FRemembered = -1;
    bool FGrouped = false;
    Element::TPoint FLastMouse;
    QMenu* FMenu = nullptr;
    QAction* FDeleteAction = nullptr;
    QAction* FGroupAction = nullptr;
};

}  // namespace SegmentList
