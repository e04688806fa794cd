/*
 * Keeps a set of line segments that act as one element, with one of them current for editing. The
 * context menu adds, copies and deletes segments and switches group mode, in which a key moves all
 * segments instead of the current one. Tag values and timer ticks are passed on to the segments,
 * and their answers are combined into one for the whole element. Menu changes to the set send a
 * query before the change and a notification after it.
 */
#include "scheme/display/line/OLines.h"

#include <QAction>
#include <QMenu>

#include "platform/win/Window.h"
#include "scheme/frame/model/GraphMat.h"

namespace OLines {

namespace {

constexpr int32_t kStep = 20;

Element::TPoint StartOf(const OLine::TLine& line)
{
    // Points() cannot be called on a const line, hence the cast; the point is only read. A missing
    // point gives (0,0), and a missing end falls back to the start.
    const auto* p = const_cast<OLine::TLine&>(line).Points().Point(0);
    return p ? Element::TPoint{p->X, p->Y} : Element::TPoint{};
}

Element::TPoint EndOf(const OLine::TLine& line)
{
    const auto* p = const_cast<OLine::TLine&>(line).Points().Point(1);
    return p ? Element::TPoint{p->X, p->Y} : StartOf(line);
}

}  // namespace

TLineList::TLineList(QWidget* owner, const Element::TElementCreateInfo& info) : TSegmentedElement(owner, info)
{
    // Outside design no menu is built here, so code that also runs without one tests FDeleteAction
    // before using it.
    if (Design())
        BuildMenu();
}

TLineList::TLineList(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                     const Element::TPoint& a, const Element::TPoint& b)
    : TSegmentedElement(owner, info, r, a, b)
{
    auto* line = new OLine::TLine(owner, info, r, a, b);
    line->Params().LineType = OLine::ltSolid;
    line->SetSelected(true);
    FSegments.Add(line);
    BuildMenu();
    // The list starts with a single segment, and DeleteSegment refuses to remove the last one.
    FDeleteAction->setEnabled(false);
}

void TLineList::BuildMenu()
{
    FMenu = new QMenu;
    auto add = [this](const char* caption, auto handler, const char* shortcut = nullptr) {
        QAction* a = FMenu->addAction(QString::fromUtf8(caption));
        if (shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
        // The connection keeps a plain pointer to this list, so the menu's actions must not be
        // triggered after the list is gone.
        QObject::connect(a, &QAction::triggered, [this, handler] { handler(this); });
        return a;
    };
    add(
        "Добавить элемент", [](TLineList* l) { l->AddCopy(); }, "Ins");
    FDeleteAction = add(
        "Удалить элемент", [](TLineList* l) { l->DeleteSegment(); }, "Del");
    FMenu->addSeparator();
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
    // Created without a caption because the text depends on the group mode; SetGroupCaption fills
    // it in, and needs the action to exist.
    FGroupAction = add("", [](TLineList* l) { l->ToggleGroup(); });
    SetGroupCaption(false);
}

int64_t TLineList::MinSegmentBytes() const
{
    // A segment record is at least its 24-byte line block.
    return sizeof(OLine::TLineParams);
}

bool TLineList::TagValueChanged(const CoreRecords::TTagValueEntry& entry)
{
    TElement::TagValueChanged(entry);
    bool changed = false;
    bool blinking = false;
    for (int32_t i = 0; i < FSegments.Count; ++i) {
        OLine::TLine* s = FSegments.Segment(i);
        // The call stands on the right of |=, so it runs for each segment even when an earlier one
        // has already reported a change. The segment's state is read after it has taken the new
        // value.
        changed |= s->TagValueChanged(entry);
        const uint8_t kind = s->State().Kind;
        blinking |= kind == Element::dkHiddenBlinking || kind == Element::dkBlinking;
    }
    // One blinking segment is enough to keep the whole element blinking; it stops when none is
    // left in either blinking state.
    if (blinking)
        StartBlinking();
    else
        StopBlinking();
    return changed;
}

void TLineList::SetSelected(bool selected)
{
    if (!selected) {
        RememberAndClearCurrent();
        // Switches the mode and the marks off but leaves the menu caption alone. That is how
        // selecting the element again can restore the group mode from the menu item.
        SetGrouped(false);
        TElement::SetSelected(false);
        return;
    }
    TElement::SetSelected(true);
    // The segment under the cursor becomes current and is remembered; without one, the
    // current segment is remembered and the remembered one becomes current.
    const int32_t under = SegmentUnderCursor();
    int32_t index = under;
    if (under < 0) {
        const int32_t current = FSegments.GetCurrentIndex();
        if (current >= 0)
            FRemembered = current;
        index = RememberedOrFirst();
    } else {
        FRemembered = under;
    }
    FSegments.SetCurrentIndex(index);
    SetGrouped(GroupItemSaysUngroup());
}

void TLineList::MoveTo(const Element::TPoint&, bool offset)
{
    // The given position is not used. With offset set, the whole figure shifts by 5 in both
    // directions, each end following its start, so a start at (40,40) goes to (45,45); without it
    // nothing moves.
    if (!offset)
        return;
    ForEachSegment([](OLine::TLine& s) {
        const Element::TPoint start = StartOf(s);
        s.MoveTo({start.X + 5, start.Y + 5}, false);
    });
}

void TLineList::MoveBy(int32_t dx, int32_t dy)
{
    ForEachSegment([dx, dy](OLine::TLine& s) {
        const Element::TPoint start = StartOf(s);
        s.MoveTo({start.X + dx, start.Y + dy}, false);
    });
}

bool TLineList::GetBounds(Element::TRect& r) const
{
    // The result tells whose bounds these are: true for the current segment, false for the
    // element's own when no segment is current.
    if (OLine::TLine* current = FSegments.Current())
        return current->GetBounds(r), true;
    r = FBounds;
    return false;
}

void TLineList::ApplyToOthers(OLine::TLine& edited)
{
    if (!edited.ApplyToGroup())
        return;
    ForEachSegment([&edited](OLine::TLine& s) {
        // The edited line must be skipped: FreeAll would empty the very table that is about to be
        // copied. For the others, emptying first makes the copy a replacement rather than an
        // addition. Width, line type and end marks stay as each segment has them.
        if (&s == &edited)
            return;
        s.SetUseGlobalTable(edited.UseGlobalTable());
        s.ColorTable().FreeAll();
        s.ColorTable().AppendFrom(edited.ColorTable());
    });
}

void TLineList::SetGrouped(bool grouped)
{
    FGrouped = grouped;
    SetGroupMarks(grouped);
}

void TLineList::EditorMouseDown(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y)
{
    if (!Suspended())
        TSegmentedElement::EditorMouseDown(button, shift, x, y);
}

void TLineList::EditorMouseUp(Element::TMouseButton button, Element::TShiftState shift, int32_t x, int32_t y)
{
    if (!Suspended())
        TSegmentedElement::EditorMouseUp(button, shift, x, y);
}

void TLineList::EditorMouseMove(Element::TShiftState shift, int32_t x, int32_t y)
{
    if (!Suspended())
        TSegmentedElement::EditorMouseMove(shift, x, y);
}

bool TLineList::EditorKeyDown(int32_t key, Element::TShiftState shift)
{
    OLine::TLine* s = FSegments.Current();
    if (!s)
        return false;
    // Shift stretches the end of a single line, so it goes to the current segment even in group
    // mode.
    if (!Grouped() || shift == Element::ssShift)
        return s->EditorKeyDown(key, shift);
    return MoveAllByKey(key, shift);
}

void TLineList::AddSegment(const Element::TPoint& a, const Element::TPoint& b)
{
    OLine::TLine* current = FSegments.Current();
    if (!current)
        return;
    // Sent before the set is touched, and after the check for a current segment, so a call that
    // does nothing announces nothing.
    Notify(Element::WM_ELEMENTQUERY, Element::eqEditProperties, Number());
    auto* line = new OLine::TLine(FOwner, FInfo, GraphMat::RectFromPoints(a, b), a, b);
    line->Params().LineType = OLine::ltSolid;
    current->SetSelected(false);
    line->SetSelected(true);
    FSegments.Add(line);
    if (FDeleteAction)
        FDeleteAction->setEnabled(true);
    // The new segment gets the tags of the whole element, so it follows the same values as the
    // others.
    FTags.CopyTo(&line->Tags());
    Notify(Element::WM_ELEMENTNOTIFY, Element::enChangedByDialog, 0);
}

void TLineList::AddCopy()
{
    if (OLine::TLine* c = FSegments.Current()) {
        const Element::TPoint a = StartOf(*c), b = EndOf(*c);
        // Only the position is copied, moved 5 up and left so that it does not cover the original.
        // Width and colour come from the defaults for new lines.
        AddSegment({a.X - 5, a.Y - 5}, {b.X - 5, b.Y - 5});
    }
}

void TLineList::AddFromStart(int32_t dx, int32_t dy)
{
    if (OLine::TLine* c = FSegments.Current()) {
        const Element::TPoint a = StartOf(*c);
        // The new segment shares the current one's start point. With a start at (100,100), the
        // upward command passes (0,-20) and the segment runs to (100,80).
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
    // At least one segment has to remain, since adding a new one takes its position from the
    // current one.
    if (i < 0 || FSegments.Count < 2)
        return;
    Notify(Element::WM_ELEMENTQUERY, Element::eqEditProperties, Number());
    FSegments.FreeAt(i);
    // The segment that moved into the freed place becomes current, or the new last one if the end
    // was removed: deleting index 2 of 3 leaves 2 segments and selects index 1.
    FSegments.SetCurrentIndex(i < FSegments.Count ? i : FSegments.Count - 1);
    if (FDeleteAction)
        FDeleteAction->setEnabled(FSegments.Count > 1);
    Notify(Element::WM_ELEMENTNOTIFY, Element::enChangedByDialog, 0);
}

void TLineList::ShowProperties()
{
    // The result is not looked at, so the repaint is also requested after a cancelled dialog.
    EditProperties(FOwner);
    // The editor's whole window is invalidated, without erasing its background: its next
    // paint shows the segments as the dialog left them.
    if (FInfo.NotifyWindow != 0)
        Win::PostMessage(FInfo.NotifyWindow, Win::WM_PAINT, 0, 0);
}

void TLineList::ToggleGroup()
{
    const bool grouped = !GroupItemSaysUngroup();
    SetGrouped(grouped);
    // The caption must change together with the mode, because both the next toggle and the next
    // selection take the mode from the menu item.
    SetGroupCaption(grouped);
    Notify(Element::WM_ELEMENTNOTIFY, Element::enChangedByDialog, 0);
}

bool TLineList::TimerTick()
{
    bool redraw = false;
    // With |= each segment gets its tick even after one has asked for a redraw; a short-circuiting
    // test would leave the later ones behind.
    ForEachSegment([&redraw](OLine::TLine& s) { redraw |= s.TimerTick(); });
    return redraw;
}

}  // namespace OLines
