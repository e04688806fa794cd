/*
 * Implements a polyline as a list of independent line segments, of which at most one is current.
 * Calls about the whole element, such as drawing, tags, suspension and timer ticks, are passed on
 * to each segment, while mouse, keys, bounds and hit tests go to the current one. FRemembered
 * keeps the index of the last current segment while none is current, and it is the index stored in
 * the record. Grouping makes drags and arrow keys move all segments together; the menu caption
 * remembers it while the element is not selected. Changes made by dialog or menu are announced to
 * the panel before and after they happen.
 */
#include "scheme/display/OLines.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QWidget>

#include "core/MsgBoxes.h"
#include "kit/HBremsolt.h"
#include "scheme/frame/model/GraphMat.h"

namespace OLines {

namespace {

constexpr const char* kGroup = "Сгруппировать элемент";
constexpr const char* kUngroup = "Разгруппировать элемент";
// EditorKeyDown tests for an arrow key with one range check, so these four codes must stay
// consecutive with left first and down last.
constexpr int32_t kArrowLeft = 37, kArrowUp = 38, kArrowRight = 39, kArrowDown = 40;
// How far a segment added from the start or the end of another one reaches.
constexpr int32_t kStep = 20;
// A segment record is at least its 24-byte line block.
constexpr int64_t kMinSegmentBytes = sizeof(OLine::TLineParams);

// The cast is there only because Points() is not const; nothing is changed. A line without points
// counts as starting at 0,0.
Element::TPoint StartOf(const OLine::TLine& line)
{
    const auto* p = const_cast<OLine::TLine&>(line).Points().Point(0);
    return p ? Element::TPoint{p->X, p->Y} : Element::TPoint{};
}

// A line with a single point ends where it starts.
Element::TPoint EndOf(const OLine::TLine& line)
{
    const auto* p = const_cast<OLine::TLine&>(line).Points().Point(1);
    return p ? Element::TPoint{p->X, p->Y} : StartOf(line);
}

}  // namespace

// The form used before loading: it has no segments yet, and a menu only in the designer. At run
// time there are no menu actions, which is why other methods test the action pointers first.
TLineList::TLineList(QWidget* owner, const Element::TElementCreateInfo& info) : TElement(owner, info)
{
    if (Design())
        BuildMenu();
}

// The form for a newly drawn polyline, which starts with one solid, selected segment. Deleting is
// disabled because a polyline keeps at least one segment.
TLineList::TLineList(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                     const Element::TPoint& a, const Element::TPoint& b)
    : TElement(owner, info, r, a, b)
{
    auto* line = new OLine::TLine(owner, info, r, a, b);
    line->Params().LineType = OLine::ltSolid;
    line->SetSelected(true);
    FSegments.Add(line);
    BuildMenu();
    FDeleteAction->setEnabled(false);
}

TLineList::~TLineList()
{
    // The menu was made without a parent, so nothing else deletes it. Its actions and their
    // connections go with it.
    delete FMenu;
}

void TLineList::BuildMenu()
{
    FMenu = new QMenu;
    // The handlers capture the bare this pointer. That holds because the actions belong to the
    // menu, and the destructor deletes the menu together with the element.
    auto add = [this](const char* caption, auto handler, const char* shortcut = nullptr) {
        QAction* a = FMenu->addAction(QString::fromUtf8(caption));
        if (shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
        QObject::connect(a, &QAction::triggered, [this, handler] { handler(this); });
        return a;
    };
    add("Добавить элемент", [](TLineList* l) { l->AddCopy(); }, "Ins");
    FDeleteAction = add("Удалить элемент", [](TLineList* l) { l->DeleteSegment(); }, "Del");
    FMenu->addSeparator();
    // Y grows downwards, so "up" is a negative step.
    add("От начала - вверх", [](TLineList* l) { l->AddFromStart(0, -kStep); });
    add("От начала - вниз", [](TLineList* l) { l->AddFromStart(0, kStep); });
    add("От начала - влево", [](TLineList* l) { l->AddFromStart(-kStep, 0); });
    add("От начала - вправо", [](TLineList* l) { l->AddFromStart(kStep, 0); });
    FMenu->addSeparator();
    add("От конца - вверх", [](TLineList* l) { l->AddFromEnd(0, -kStep); });
    add("От конца - вниз", [](TLineList* l) { l->AddFromEnd(0, kStep); });
    add("От конца - влево", [](TLineList* l) { l->AddFromEnd(-kStep, 0); });
    add("От конца - вправо", [](TLineList* l) { l->AddFromEnd(kStep, 0); });
    FMenu->addSeparator();
    add("Свойства элемента", [](TLineList* l) { l->ShowProperties(); });
    FGroupAction = add("", [](TLineList* l) { l->ToggleGroup(); });
    // The caption is also state: GroupItemSaysUngroup compares it, so it must be set from the same
    // translated constants that are compared there.
    FGroupAction->setText(QString::fromStdString(HBremsolt::TranslateText(kGroup)));
}

// Tells whether the user wants the polyline grouped. Deselecting clears FGrouped but leaves the
// caption alone, so the wish survives until the next selection.
bool TLineList::GroupItemSaysUngroup() const
{
    return FGroupAction && FGroupAction->text().toStdString() == HBremsolt::TranslateText(kUngroup);
}

int32_t TLineList::HitTest(const Element::TPoint& p)
{
    // Without a current segment (a polyline just loaded and not yet selected) the segment
    // under the point answers, so that the panel can find the polyline at all.
    OLine::TLine* s = FSegments.Current();
    // A miss hands -1 to Segment, and this relies on getting null back for it, which gives the
    // answer 0.
    if (!s)
        s = FSegments.Segment(SegmentAt(p));
    return s ? s->HitTest(p) : 0;
}

bool TLineList::SetSuspended(bool suspended)
{
    const bool result = TElement::SetSuspended(suspended);
    for (int32_t i = 0; i < FSegments.Count; ++i)
        FSegments.Segment(i)->SetSuspended(suspended);
    return result;
}

// The polyline and all its segments hold the same tags in the same order. DeleteTag depends on
// that, because it uses one index for all the lists.
void TLineList::AddTagFromInfo(const CoreRecords::TVariableInfo& info)
{
    TElement::AddTagFromInfo(info);
    for (int32_t i = 0; i < FSegments.Count; ++i)
        FSegments.Segment(i)->AddTagFromInfo(info);
}

void TLineList::DeleteTag(int32_t index)
{
    TElement::DeleteTag(index);
    for (int32_t i = 0; i < FSegments.Count; ++i)
        FSegments.Segment(i)->DeleteTag(index);
}

// Blinking is started and stopped for the polyline as a whole, so one blinking segment is enough
// to keep it going. The result reports changes in the segments only; the base class's answer is
// not used.
bool TLineList::TagValueChanged(const CoreRecords::TTagValueEntry& entry)
{
    TElement::TagValueChanged(entry);
    bool changed = false;
    bool blinking = false;
    for (int32_t i = 0; i < FSegments.Count; ++i) {
        OLine::TLine* s = FSegments.Segment(i);
        changed |= s->TagValueChanged(entry);
        const uint8_t kind = s->State().Kind;
        blinking |= kind == Element::dkHiddenBlinking || kind == Element::dkBlinking;
    }
    if (blinking)
        StartBlinking();
    else
        StopBlinking();
    return changed;
}

// Deselecting saves the current index before clearing it. Selecting takes the segment under the
// mouse first, then the one still current, then the remembered one, and at last segment 0.
void TLineList::SetSelected(bool selected)
{
    if (!selected) {
        const int32_t current = FSegments.GetCurrentIndex();
        if (current >= 0)
            FRemembered = current;
        FSegments.SetCurrentIndex(-1);
        SetGrouped(false);
        TElement::SetSelected(false);
        return;
    }
    TElement::SetSelected(true);
    // The call brings no coordinates, so the mouse position is read here and converted to the
    // owner's coordinates, in which the segments lie.
    QPoint cursor = QCursor::pos();
    if (FOwner)
        cursor = FOwner->mapFromGlobal(cursor);
    const int32_t under = SegmentAt({cursor.x(), cursor.y()});
    int32_t index = under;
    if (under < 0) {
        const int32_t current = FSegments.GetCurrentIndex();
        if (current >= 0)
            FRemembered = current;
        // The remembered index may be out of date, for example 3 when only two segments are left;
        // then segment 0 is taken.
        index = FRemembered >= 0 && FRemembered < FSegments.Count ? FRemembered : 0;
    } else {
        FRemembered = under;
    }
    FSegments.SetCurrentIndex(index);
    // Brings back the grouping that deselecting had switched off.
    SetGrouped(GroupItemSaysUngroup());
}

void TLineList::SetMultiSelected(bool selected)
{
    TElement::SetMultiSelected(selected);
    for (int32_t i = 0; i < FSegments.Count; ++i)
        FSegments.Segment(i)->SetMultiSelected(selected);
}

void TLineList::SetNumber(int32_t number)
{
    TElement::SetNumber(number);
    for (int32_t i = 0; i < FSegments.Count; ++i)
        FSegments.Segment(i)->SetNumber(number);
}

// The given point is ignored. With offset set, each segment moves 5 right and 5 down from its own
// start, so the shape is kept; without it nothing moves.
void TLineList::MoveTo(const Element::TPoint&, bool offset)
{
    if (!offset)
        return;
    for (int32_t i = 0; i < FSegments.Count; ++i) {
        OLine::TLine* s = FSegments.Segment(i);
        const Element::TPoint start = StartOf(*s);
        s->MoveTo({start.X + 5, start.Y + 5}, false);
    }
}

// MoveTo expects a target for the line's start, so the shift is added to each segment's own start.
void TLineList::MoveBy(int32_t dx, int32_t dy)
{
    for (int32_t i = 0; i < FSegments.Count; ++i) {
        OLine::TLine* s = FSegments.Segment(i);
        const Element::TPoint start = StartOf(*s);
        s->MoveTo({start.X + dx, start.Y + dy}, false);
    }
}

// True means that the rectangle is the current segment's. Without one the caller gets the
// element's own stored bounds and false.
bool TLineList::GetBounds(Element::TRect& r) const
{
    if (OLine::TLine* current = FSegments.Current())
        return current->GetBounds(r), true;
    r = FBounds;
    return false;
}

void TLineList::SetBounds(const Element::TRect& r)
{
    if (OLine::TLine* current = FSegments.Current())
        current->SetBounds(r);
}

void TLineList::Draw(Canvas::TCanvas& canvas, bool fromTick)
{
    if (Suspended())
        return;
    for (int32_t i = 0; i < FSegments.Count; ++i)
        FSegments.Segment(i)->Draw(canvas, fromTick);
}

// Runs the dialog on one segment, then spreads the result: colours if the user asked for the
// group, tags whenever the edited segment has any.
bool TLineList::EditProperties(QWidget* owner)
{
    if (Suspended())
        return false;
    Notify(Element::WM_ELEMENTQUERY, Element::eqEditProperties, Number());
    // Without a current segment the one selecting would make current is edited.
    if (FSegments.GetCurrentIndex() < 0 && FSegments.Count > 0)
        FSegments.SetCurrentIndex(FRemembered >= 0 && FRemembered < FSegments.Count ? FRemembered : 0);
    OLine::TLine* edited = FSegments.Current();
    if (!edited || !edited->EditProperties(owner)) {
        // Answers the notice sent before the dialog, so that the panel knows no change followed.
        Notify(Element::WM_ELEMENTQUERY, Element::eqNothingChanged, -1);
        return false;
    }
    if (edited->ApplyToGroup()) {
        for (int32_t i = 0; i < FSegments.Count; ++i) {
            OLine::TLine* s = FSegments.Segment(i);
            // The edited segment must be skipped: FreeAll would empty the very table that is being
            // copied.
            if (s == edited)
                continue;
            s->SetUseGlobalTable(edited->UseGlobalTable());
            s->ColorTable().FreeAll();
            s->ColorTable().AppendFrom(edited->ColorTable());
        }
    }
    if (edited->Tags().GetCount() > 0) {
        // The tags go from the edited segment to the polyline first and from there to every
        // segment. The order matters, because the loop also empties the edited segment's own list
        // and refills it from FTags.
        FTags.FreeAll();
        edited->Tags().CopyTo(&FTags);
        for (int32_t i = 0; i < FSegments.Count; ++i) {
            OLine::TLine* s = FSegments.Segment(i);
            s->Tags().FreeAll();
            FTags.CopyTo(&s->Tags());
        }
    }
    return true;
}

bool TLineList::ContainsPoint(const Element::TPoint& p) const
{
    return SegmentAt(p) >= 0;
}

// Returns the first match, or -1. Draw paints in the same order, so where segments cross, the one
// painted lower is picked.
int32_t TLineList::SegmentAt(const Element::TPoint& p) const
{
    for (int32_t i = 0; i < FSegments.Count; ++i)
        if (FSegments.Segment(i)->ContainsPoint(p))
            return i;
    return -1;
}

// Leaves the menu caption alone; ToggleGroup is what changes that.
void TLineList::SetGrouped(bool grouped)
{
    FGrouped = grouped ? 1 : 0;
    for (int32_t i = 0; i < FSegments.Count; ++i)
        FSegments.Segment(i)->SetGroupMarked(grouped);
}

void TLineList::EditorMouseDown(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y)
{
    if (Suspended())
        return;
    // Stored before the segment sees the press, because a grouped drag measures its first shift
    // from here.
    FLastMouse = {x, y};
    if (button == Element::TMouseButton::mbRight) {
        if (FMenu && MsgBoxes::Interactive())
            FMenu->popup(QCursor::pos());
        return;
    }
    const int32_t current = FSegments.GetCurrentIndex();
    const int32_t under = SegmentAt({x, y});
    if (current >= 0 && under >= 0 && under != current) {
        // Only the selected marks are swapped. The current segment is asked for again below
        // instead of reusing the index read above.
        FSegments.Segment(current)->SetSelected(false);
        FSegments.Segment(under)->SetSelected(true);
    }
    if (OLine::TLine* s = FSegments.Current())
        s->EditorMouseDown(button, shift, x, y);
}

void TLineList::EditorMouseUp(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y)
{
    if (Suspended())
        return;
    if (OLine::TLine* s = FSegments.Current())
        s->EditorMouseUp(button, shift, x, y);
}

void TLineList::EditorMouseMove(Element::TShiftState shift, int32_t x, int32_t y)
{
    if (Suspended())
        return;
    OLine::TLine* s = FSegments.Current();
    if (!s)
        return;
    // Only dragging a line as a whole moves the group. Any other drag goes to the current segment
    // alone, even when grouped.
    if (Grouped() && s->DragMode() == Element::dmWhole) {
        if (x == FLastMouse.X && y == FLastMouse.Y)
            return;
        Notify(Element::WM_ELEMENTQUERY, Element::eqAboutToChange, Number());
        // Moves by the distance since the last event: from 100,50 to 103,48 is a shift of 3,-2.
        // FLastMouse must then be updated, or the next event would add the same distance again.
        MoveBy(x - FLastMouse.X, y - FLastMouse.Y);
        FLastMouse = {x, y};
        Notify(Element::WM_ELEMENTNOTIFY, Element::enMoved, Number());
        return;
    }
    s->EditorMouseMove(shift, x, y);
}

void TLineList::EditorDblClick()
{
    EditProperties(FOwner);
}

bool TLineList::EditorKeyDown(int32_t key, Element::TShiftState shift)
{
    OLine::TLine* s = FSegments.Current();
    if (!s)
        return false;
    // Shift alone lets the current segment handle the key even inside a group.
    if (!Grouped() || shift == Element::ssShift)
        return s->EditorKeyDown(key, shift);
    if (key < kArrowLeft || key > kArrowDown)
        return false;
    Notify(Element::WM_ELEMENTQUERY, Element::eqAboutToChange, Number());
    // Ctrl moves by 1 for fine placing, otherwise the step is 5.
    const int32_t step = shift == Element::ssCtrl ? 1 : 5;
    switch (key) {
    case kArrowLeft: MoveBy(-step, 0); break;
    case kArrowUp: MoveBy(0, -step); break;
    case kArrowRight: MoveBy(step, 0); break;
    // Only the down arrow is left here, since the check above has turned away all other keys.
    default: MoveBy(0, step); break;
    }
    return true;
}

// Needs a current segment and does nothing without one. The new segment takes over the selection.
void TLineList::AddSegment(const Element::TPoint& a, const Element::TPoint& b)
{
    OLine::TLine* current = FSegments.Current();
    if (!current)
        return;
    Notify(Element::WM_ELEMENTQUERY, Element::eqEditProperties, Number());
    auto* line = new OLine::TLine(FOwner, FInfo, GraphMat::RectFromPoints(a, b), a, b);
    line->Params().LineType = OLine::ltSolid;
    current->SetSelected(false);
    line->SetSelected(true);
    FSegments.Add(line);
    if (FDeleteAction)
        FDeleteAction->setEnabled(true);
    // The new segment needs the polyline's tags in the same order, or later deletions by index
    // would hit the wrong one.
    FTags.CopyTo(&line->Tags());
    Notify(Element::WM_ELEMENTNOTIFY, Element::enChangedByDialog, 0);
}

// Copies the position only, shifted by 5 up and left: 50,50 to 90,50 gives 45,45 to 85,45. The
// look is that of a new solid line.
void TLineList::AddCopy()
{
    if (OLine::TLine* c = FSegments.Current()) {
        const Element::TPoint a = StartOf(*c), b = EndOf(*c);
        AddSegment({a.X - 5, a.Y - 5}, {b.X - 5, b.Y - 5});
    }
}

void TLineList::AddFromStart(int32_t dx, int32_t dy)
{
    if (OLine::TLine* c = FSegments.Current()) {
        // The new segment shares its first point with the current one, so the two stay joined.
        const Element::TPoint a = StartOf(*c);
        AddSegment(a, {a.X + dx, a.Y + dy});
    }
}

void TLineList::AddFromEnd(int32_t dx, int32_t dy)
{
    if (OLine::TLine* c = FSegments.Current()) {
        const Element::TPoint b = EndOf(*c);
        AddSegment(b, {b.X + dx, b.Y + dy});
    }
}

void TLineList::DeleteSegment()
{
    const int32_t i = FSegments.GetCurrentIndex();
    if (i < 0 || FSegments.Count < 2)
        return;
    Notify(Element::WM_ELEMENTQUERY, Element::eqEditProperties, Number());
    FSegments.FreeAt(i);
    // The segment that moved into the gap becomes current. After deleting the last of three, index
    // 2 no longer exists and 1 is taken.
    FSegments.SetCurrentIndex(i < FSegments.Count ? i : FSegments.Count - 1);
    if (FDeleteAction)
        FDeleteAction->setEnabled(FSegments.Count > 1);
    Notify(Element::WM_ELEMENTNOTIFY, Element::enChangedByDialog, 0);
}

void TLineList::ShowProperties()
{
    // The panel repaints on the dialog's change notice.
    EditProperties(FOwner);
}

void TLineList::ToggleGroup()
{
    // The caption decides the direction, not FGrouped. It can be true only when the action exists,
    // so only the other branch has to test the pointer.
    if (GroupItemSaysUngroup()) {
        SetGrouped(false);
        FGroupAction->setText(QString::fromStdString(HBremsolt::TranslateText(kGroup)));
    } else {
        SetGrouped(true);
        if (FGroupAction)
            FGroupAction->setText(QString::fromStdString(HBremsolt::TranslateText(kUngroup)));
    }
    Notify(Element::WM_ELEMENTNOTIFY, Element::enChangedByDialog, 0);
}

// Layout after the base element's part: remembered index, segment count, then the segments in
// order. LoadFromStream reads the same sequence, so both must change together.
bool TLineList::SaveToStream(Stream::TStream* stream)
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

bool TLineList::LoadFromStream(Stream::TStream* stream)
{
    if (!stream || !TElement::LoadFromStream(stream))
        return false;
    FSegments.FreeAll();
    int32_t index = -1, count = 0;
    stream->ReadBuffer(&index, sizeof index);
    stream->ReadBuffer(&count, sizeof count);
    // A count that the rest of the record cannot hold is a damaged record.
    const int64_t remaining = stream->Size() - stream->Position();
    // Ten segments need at least 240 bytes. The product is taken in 64 bits so that a huge count
    // cannot overflow and pass the test.
    if (count < 0 || int64_t{count} * kMinSegmentBytes > remaining)
        return false;
    // Taken over unchecked, because SetSelected and EditProperties test it against the count
    // before using it.
    FRemembered = index;
    for (int32_t i = 0; i < count; ++i) {
        // The pointer owns the line until it has loaded, so a failed one is freed on return.
        // Segments added before it stay in the list.
        auto line = std::make_unique<OLine::TLine>(FOwner, FInfo);
        if (!line->LoadFromStream(stream))
            return false;
        FSegments.Add(line.release());
    }
    // A loaded polyline starts without a current segment, whatever the adds left behind;
    // SetSelected picks one later.
    FSegments.SetCurrentIndex(-1);
    return true;
}

// Uses |= so that each segment gets its tick even after an earlier one has asked for a redraw.
bool TLineList::TimerTick()
{
    bool redraw = false;
    for (int32_t i = 0; i < FSegments.Count; ++i)
        redraw |= FSegments.Segment(i)->TimerTick();
    return redraw;
}

}  // namespace OLines
