#include "scheme/display/flow/OPipe.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "kit/painters/CtrlUtil.h"
#include "platform/canvas/Bitmap.h"
#include "platform/canvas/Frames.h"
#include "scheme/display/line/DisplayKit.h"
#include "scheme/frame/model/GraphMat.h"

namespace OPipe {

namespace {

constexpr const char* kAddItems[PPipe::kPipeTypeCount] = {
    "Добавить горизонтальный элемент", "Добавить вертикальный элемент", "Добавить правый верхний угол",
    "Добавить правый нижний угол",     "Добавить левый верхний угол",   "Добавить левый нижний угол",
    "Добавить тройник вниз",           "Добавить тройник вверх",        "Добавить тройник вправо",
    "Добавить тройник влево",          "Добавить пересечение труб"};
using SegmentList::kArrowDown, SegmentList::kArrowLeft, SegmentList::kArrowRight, SegmentList::kArrowUp;
constexpr Canvas::TColor kSeeThrough = 0xFF00FF;
bool Blinks(uint8_t kind)
{
    return kind == Element::dkHiddenBlinking || kind == Element::dkBlinking || kind == Element::dkTransparentBlinking ||
           kind == Element::dkTransparentHidden;
}

Element::TPoint PointOf(Element::TElement& e, int32_t i)
{
    const auto* p = e.Points().Point(i);
    return p ? Element::TPoint{p->X, p->Y} : Element::TPoint{e.Bounds().Left, e.Bounds().Top};
}

// Paints the polygon in the see-through colour.
void Cut(Canvas::TCanvas& c, std::initializer_list<Canvas::TPoint> points)
{
    c.Pen = Canvas::TPen{kSeeThrough, 1, Canvas::TPenStyle::Solid};
    c.Brush = Canvas::TBrush{kSeeThrough, Canvas::TBrushStyle::Solid};
    const std::vector<Canvas::TPoint> v(points);
    c.Polygon(v);
}

}  // namespace

// ---- the segment -------------------------------------------------------------------------

TPipeElement::TPipeElement(QWidget* owner, const Element::TElementCreateInfo& info) : TElement(owner, info) {}

TPipeElement::TPipeElement(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                           const Element::TPoint& a, const Element::TPoint& b)
    : TElement(owner, info, r, a, b)
{
    MirrorBottom();
}

void TPipeElement::MirrorBottom()
{
    if (FBounds.Bottom < FBounds.Top)
        FBounds.Bottom = FBounds.Top + (FBounds.Top - FBounds.Bottom);
}

bool TPipeElement::TagValueChanged(const CoreRecords::TTagValueEntry& entry)
{
    for (int32_t i = 0; i < FTags.GetCount(); ++i) {
        VarBase::TVarEntry* tag = FTags.Item(i);
        if (tag->Id != entry.Id)
            continue;
        const float previous = tag->Value;
        tag->Value = entry.Value;
        tag->Time = entry.Time;
        tag->Date = entry.Date;
        return entry.Value != previous;
    }
    return false;
}

void TPipeElement::MoveTo(const Element::TPoint& p, bool)
{
    const Element::TPoint a = PointOf(*this, 0);
    const Element::TPoint b = PointOf(*this, 1);
    EnsurePoint(0) = {p.X, p.Y};
    EnsurePoint(1) = {b.X + (p.X - a.X), b.Y + (p.Y - a.Y)};
    RebuildBoundsFromPoints();
    Recalculate();
}

GradientState::TGradientState TPipeElement::GetValueState() const
{
    GradientState::TGradientState s{FProps.DefPrimaryColor,   FProps.DefSecondaryColor, FProps.DefPrimaryColor,
                                    FProps.DefSecondaryColor, Element::dkNormal,        0};
    if (FTags.GetCount() > 0)
        FProps.StateList.Lookup(FTags.Item(0)->Value, s);
    return s;
}

Element::TElementDisplayState TPipeElement::GetDisplayState()
{
    const GradientState::TGradientState s = GetValueState();
    return {s.A, s.B, s.Kind, 0};
}

Element::TElementDisplayState TPipeElement::GetDefaultState()
{
    return {FProps.DefPrimaryColor, FProps.DefSecondaryColor, Element::dkNormal, 0};
}

QImage TPipeElement::Compose(int32_t a, int32_t b) const
{
    const TPictureKey key{a,
                          b,
                          int64_t{FBounds.Right} - FBounds.Left,
                          int64_t{FBounds.Bottom} - FBounds.Top,
                          FProps.Type(),
                          FProps.Quality};
    if (FPicture.isNull() || !(key == FPictureKey)) {
        FPicture = Build(a, b);
        FPictureKey = key;
    }
    return FPicture;
}

QImage TPipeElement::Build(int32_t a, int32_t b) const
{
    const int64_t w64 = int64_t{FBounds.Right} - FBounds.Left, h64 = int64_t{FBounds.Bottom} - FBounds.Top;
    if (!DisplayKit::Composable(w64, h64))
        return {};
    const int32_t w = static_cast<int32_t>(w64), h = static_cast<int32_t>(h64);
    const int32_t n = std::clamp(FProps.Quality, 1, PPipe::kMaxQuality);
    auto horizontal = [&] {
        Bitmap::TBitmap layer(w, h);
        CtrlUtil::FillBandedGradient(layer.Canvas(), Canvas::Rect(0, 0, w, h / 2), a, false, n, b);
        CtrlUtil::FillBandedGradient(layer.Canvas(), Canvas::Rect(0, h / 2, w, h), b, false, n, a);
        return layer;
    };
    auto vertical = [&] {
        Bitmap::TBitmap layer(w, h);
        CtrlUtil::FillBandedGradient(layer.Canvas(), Canvas::Rect(0, 0, w / 2, h), a, true, n, b);
        CtrlUtil::FillBandedGradient(layer.Canvas(), Canvas::Rect(w / 2, 0, w, h), b, true, n, a);
        return layer;
    };
    const int32_t type = FProps.Type();
    if (type == PPipe::ptHorizontalPipe)
        return horizontal().Image();
    if (type == PPipe::ptVerticalPipe)
        return vertical().Image();

    // The layer on top loses, in the see-through colour, the part where the other shows.
    const Canvas::TPoint tl{0, 0}, tr{w, 0}, bl{0, h}, br{w, h}, c{w / 2, h / 2};
    const bool verticalOnTop = type == PPipe::ptVertTripletRight || type == PPipe::ptVertTripletLeft;
    Bitmap::TBitmap under = verticalOnTop ? horizontal() : vertical();
    Bitmap::TBitmap over = verticalOnTop ? vertical() : horizontal();
    Canvas::TCanvas& o = over.Canvas();
    switch (type) {
    case PPipe::ptRightUpConer:
        Cut(o, {tl, tr, br});
        break;  // horizontal below TL-BR
    case PPipe::ptRightDownConer:
        Cut(o, {tr, br, bl});
        break;  // horizontal above BL-TR
    case PPipe::ptLeftUpConer:
        Cut(o, {tl, tr, bl});
        break;  // horizontal below TR-BL
    case PPipe::ptLeftDownConer:
        Cut(o, {tl, br, bl});
        break;  // horizontal above TL-BR
    case PPipe::ptHorzTripletDown:
        Cut(o, {bl, br, c});
        break;
    case PPipe::ptHorzTripletUp:
        Cut(o, {tl, tr, c});
        break;
    case PPipe::ptVertTripletRight:
        Cut(o, {tr, br, c});
        break;
    case PPipe::ptVertTripletLeft:
        Cut(o, {tl, bl, c});
        break;
    default:  // the crossing: vertical in the top and bottom triangles
        Cut(o, {tl, tr, c});
        Cut(o, {bl, br, c});
        break;
    }
    Frames::DrawKeyed(under.Canvas(), 0, 0, over.Image(), kSeeThrough);
    return under.Image();
}

void TPipeElement::Draw(Canvas::TCanvas& canvas, bool)
{
    if (Suspended())
        return;
    GradientState::TGradientState s = GetValueState();
    if (FBlinkPhase && (s.Kind == Element::dkHiddenBlinking || s.Kind == Element::dkBlinking ||
                        s.Kind == Element::dkTransparentBlinking || s.Kind == Element::dkTransparentHidden)) {
        std::swap(s.A, s.C);
        std::swap(s.B, s.D);
        s.Phase ^= 1;
    }
    int32_t a = s.A, b = s.B;
    if (Design() && Selected()) {
        a = FProps.PrimarySelectedColor;
        b = FProps.SecondarySelectedColor;
    }
    if (!Design()) {
        switch (s.Kind) {
        case Element::dkNormal:
        case Element::dkBlinking:
            break;
        case Element::dkHidden:
            EraseBackground(canvas);
            return;
        case Element::dkHiddenBlinking:
            if (FBlinkPhase) {
                EraseBackground(canvas);
                return;
            }
            break;
        default:
            return;
        }
    }
    const QImage picture = Compose(a, b);
    if (!picture.isNull())
        canvas.Draw(FBounds.Left, FBounds.Top, picture);
    if (!Design())
        return;
    if ((Selected() && FInfo.Grabbed == 0) || MultiSelected()) {
        DrawGrips(canvas, true);
    } else if (FGroupMarked && FPoints.Count >= 2) {
        canvas.Pen = Canvas::TPen{Canvas::clWhite, 1, Canvas::TPenStyle::Solid};
        canvas.Brush = Canvas::TBrush{Canvas::clGreen, Canvas::TBrushStyle::Solid};
        canvas.Rectangle(GetGripRect(PointOf(*this, 0), true));
        canvas.Rectangle(GetGripRect(PointOf(*this, 1), false));
    }
}

bool TPipeElement::EditProperties(QWidget* owner)
{
    FCopyToGroup = false;
    if (Suspended())
        return false;
    bool copy = false;
    if (!PPipe::ExecutePipeDialog(owner, FProps, &FTags, copy))
        return false;
    FCopyToGroup = copy;
    return true;
}

bool TPipeElement::EditorKeyDown(int32_t key, Element::TShiftState shift)
{
    if (key < kArrowLeft || key > kArrowDown || FPoints.Count < 2)
        return false;
    Notify(Element::WM_ELEMENTQUERY, Element::eqAboutToChange, Number());
    int32_t dx = 0, dy = 0;
    const int32_t step = shift == Element::ssShift ? 1 : (shift == Element::ssCtrl ? 1 : 5);
    switch (key) {
    case kArrowLeft:
        dx = -step;
        break;
    case kArrowUp:
        dy = -step;
        break;
    case kArrowRight:
        dx = step;
        break;
    default:
        dy = step;
        break;
    }
    ColorIndex::TActivePoint& b = EnsurePoint(1);
    b.X += dx;
    b.Y += dy;
    if (shift != Element::ssShift) {
        ColorIndex::TActivePoint& a = EnsurePoint(0);
        a.X += dx;
        a.Y += dy;
    }
    RebuildBoundsFromPoints();
    Recalculate();
    return true;
}

bool TPipeElement::SaveToStream(Stream::TStream* stream)
{
    if (!stream || !TElement::SaveToStream(stream))
        return false;
    return FProps.SaveToStream(stream);
}

bool TPipeElement::LoadFromStream(Stream::TStream* stream)
{
    if (!stream || !TElement::LoadFromStream(stream))
        return false;
    const bool loaded = FProps.LoadFromStream(stream);
    MirrorBottom();
    return loaded;
}

// ---- the pipe ----------------------------------------------------------------------------

TPipe::TPipe(QWidget* owner, const Element::TElementCreateInfo& info) : TSegmentedElement(owner, info)
{
    if (Design())
        BuildMenu();
}

TPipe::TPipe(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r, const Element::TPoint& a,
             const Element::TPoint& b)
    : TSegmentedElement(owner, info, r, a, b)
{
    auto* segment = new TPipeElement(owner, info, r, a, b);
    segment->SetName("");
    segment->Props().PipeType = PPipe::ptHorizontalPipe;
    segment->SetSelected(true);
    FSegments.Add(segment);
    BuildMenu();
    FDeleteAction->setEnabled(false);
}

void TPipe::BuildMenu()
{
    FMenu = new QMenu;
    for (int32_t type = 0; type < PPipe::kPipeTypeCount; ++type) {
        if (type == PPipe::ptHorzTripletDown)
            FMenu->addSeparator();
        QAction* a = FMenu->addAction(QString::fromUtf8(kAddItems[type]));
        QObject::connect(a, &QAction::triggered, [this, type] { AddSegment(type); });
    }
    FMenu->addSeparator();
    FDeleteAction = FMenu->addAction(QStringLiteral("Удалить элемент"));
    QObject::connect(FDeleteAction, &QAction::triggered, [this] { DeleteSegment(); });
    FMenu->addSeparator();
    QObject::connect(FMenu->addAction(QStringLiteral("Свойства элемента...")), &QAction::triggered,
                     [this] { ShowProperties(); });
    FGroupAction = FMenu->addAction(QString());
    SetGroupCaption(false);
    QObject::connect(FGroupAction, &QAction::triggered, [this] { ToggleGroup(); });
}

int64_t TPipe::MinSegmentBytes() const
{
    // A segment record is at least its common record head.
    return sizeof(Element::TCommonRecordHead);
}

TPipeElement* TPipe::Target() const
{
    TPipeElement* current = FSegments.Current();
    return current ? current : FSegments.Segment(FSegments.Count - 1);
}

void TPipe::DeleteTag(int32_t index)
{
    TSegmentedElement::DeleteTag(index);
    Notify(Element::WM_ELEMENTNOTIFY, Element::enChangedByDialog, 0);
}

bool TPipe::TagValueChanged(const CoreRecords::TTagValueEntry& entry)
{
    ForEachSegment([&entry](TPipeElement& s) { s.TagValueChanged(entry); });
    return TElement::TagValueChanged(entry);
}

Element::TElementDisplayState TPipe::GetDisplayState()
{
    for (int32_t i = 0; i < FSegments.Count; ++i)
        if (Blinks(FSegments.Segment(i)->GetValueState().Kind))
            return {0, 0, Element::dkBlinking, 0};
    return {0, 0, Element::dkNormal, 0};
}

bool TPipe::TimerTick()
{
    bool redraw = TElement::TimerTick();
    ForEachSegment([this, &redraw](TPipeElement& s) {
        if (s.BlinkPhase() != FBlinkPhase)
            redraw = true;
        s.SetPhase(FBlinkPhase);
    });
    return redraw;
}

void TPipe::SetSelected(bool selected)
{
    if (!selected) {
        RememberAndClearCurrent();
        SetGroupMarks(false);
        TElement::SetSelected(false);
        return;
    }
    TElement::SetSelected(true);
    // The segment under the cursor, else the current one, else the remembered one.
    int32_t index = SegmentUnderCursor();
    if (index < 0) {
        index = FSegments.GetCurrentIndex();
        if (index < 0)
            index = RememberedOrFirst();
    }
    FSegments.SetCurrentIndex(index);
    SetGroupMarks(GroupItemSaysUngroup());
}

void TPipe::MoveTo(const Element::TPoint&, bool offset)
{
    if (!offset)
        return;
    ForEachSegment([](TPipeElement& s) {
        const Element::TPoint a = PointOf(s, 0);
        s.MoveTo({a.X + 5, a.Y + 5}, false);
    });
}

void TPipe::MoveBy(int32_t dx, int32_t dy)
{
    ForEachSegment([dx, dy](TPipeElement& s) { s.MoveTo({s.Bounds().Left + dx, s.Bounds().Top + dy}, false); });
}

bool TPipe::GetBounds(Element::TRect& r) const
{
    if (TPipeElement* current = FSegments.Current()) {
        r = current->Bounds();
        return true;
    }
    return false;
}

void TPipe::EraseBackground(Canvas::TCanvas& canvas)
{
    ForEachSegment([&canvas](TPipeElement& s) { s.EraseBackground(canvas); });
}

void TPipe::ApplyToOthers(TPipeElement& edited)
{
    const PPipe::TPipeProperty& p = edited.Props();
    ForEachSegment([&edited, &p](TPipeElement& s) {
        if (&s == &edited)
            return;
        if (edited.CopyToGroup()) {
            const int32_t type = s.Props().PipeType;
            s.Props().Assign(&p);
            s.Props().PipeType = type;
        }
        s.Props().PrimarySelectedColor = p.PrimarySelectedColor;
        s.Props().SecondarySelectedColor = p.SecondarySelectedColor;
        s.Props().Quality = p.Quality;
    });
}

bool TPipe::EditorKeyDown(int32_t key, Element::TShiftState shift)
{
    if (!FGrouped || shift == Element::ssShift) {
        TPipeElement* s = FSegments.Current();
        return s ? s->EditorKeyDown(key, shift) : false;
    }
    return MoveAllByKey(key, shift);
}

Element::TRect TPipe::PlaceNew(int32_t type, int32_t t, const Element::TRect& c)
{
    const int32_t L = c.Left, T = c.Top, R = c.Right, B = c.Bottom;
    const Element::TRect above50{L, T - 50, R, T}, below50{L, B, R, B + 50}, right50{R, T, R + 50, B};
    const Element::TRect rightSquare{R, T, R + (B - T), B}, leftSquare{L - (B - T), T, L, B};
    const Element::TRect aboveSquare{L, T - (R - L), R, T}, belowSquare{L, B, R, B + (R - L)};
    const Element::TRect rightSame{R, T, 2 * R - L, B};
    auto in = [t](std::initializer_list<int32_t> set) { return std::find(set.begin(), set.end(), t) != set.end(); };
    using namespace PPipe;
    switch (type) {
    case ptHorizontalPipe:
        return in({2, 3, 9}) ? Element::TRect{L - 50, T, L, T + R - L} : right50;
    case ptVerticalPipe:
        return in({3, 5, 6}) ? below50 : above50;
    case ptRightUpConer:
        return t == 0 ? rightSquare : in({1, 8, 9}) ? belowSquare : above50;
    case ptRightDownConer:
        return t == 0 ? rightSquare : in({1, 8, 9}) ? aboveSquare : above50;
    case ptLeftUpConer:
        return in({1, 8}) ? belowSquare : in({0, 7}) ? leftSquare : above50;
    case ptLeftDownConer:
        return in({0, 7}) ? leftSquare : in({1, 8, 9}) ? aboveSquare : above50;
    case ptHorzTripletDown:
        return t == 0 ? rightSquare : t == 1 ? aboveSquare : rightSame;
    case ptHorzTripletUp:
        return t == 0 ? rightSquare : t == 1 ? belowSquare : rightSame;
    case ptVertTripletRight:
        return in({0, 3}) ? leftSquare : aboveSquare;
    case ptVertTripletLeft:
        return in({0, 4, 5}) ? rightSquare : t == 3 ? belowSquare : aboveSquare;
    default:
        return t == 1 ? aboveSquare : rightSquare;
    }
}

void TPipe::AddSegment(int32_t type)
{
    TPipeElement* current = Target();
    if (!current || type < 0 || type >= PPipe::kPipeTypeCount)
        return;
    Notify(Element::WM_ELEMENTQUERY, Element::eqEditProperties, Number());
    const Element::TRect r = PlaceNew(type, current->Props().Type(), current->Bounds());
    auto* segment = new TPipeElement(current->Owner(), FInfo, r, {r.Left, r.Top}, {r.Right, r.Bottom});
    segment->Props().Assign(&current->Props());
    segment->Props().PipeType = type;
    current->Tags().CopyTo(&segment->Tags());
    FSegments.Add(segment);
    FSegments.SetCurrentIndex(FSegments.Count - 1);
    if (FDeleteAction)
        FDeleteAction->setEnabled(FSegments.Count > 1);
    Notify(Element::WM_ELEMENTNOTIFY, Element::enChangedByDialog, 0);
}

void TPipe::DeleteSegment()
{
    if (FSegments.Count < 2)
        return;
    int32_t i = FSegments.GetCurrentIndex();
    if (i < 0)
        i = FSegments.Count - 1;
    Notify(Element::WM_ELEMENTQUERY, Element::eqEditProperties, Number());
    FSegments.FreeAt(i);
    FSegments.SetCurrentIndex(i < FSegments.Count ? i : FSegments.Count - 1);
    if (FDeleteAction)
        FDeleteAction->setEnabled(FSegments.Count > 1);
}

void TPipe::ShowProperties()
{
    EditProperties(FOwner);
    if (FOwner)
        FOwner->update();
}

void TPipe::ToggleGroup()
{
    FGrouped = !FGrouped;
    SetGroupCaption(FGrouped);
    SetGroupMarks(FGrouped);
    Notify(Element::WM_ELEMENTNOTIFY, Element::enChangedByDialog, 0);
}

}  // namespace OPipe
