/*
 * Draws a push button into a picture and turns mouse events into looks and one action event. At
 * run time the panel forwards enter, leave, press, release and click to the element, which updates
 * its flags and lets SelectLook turn them into FLook; painting comes back through OnPaint into
 * PaintButton. In a design view, or without an owner window, there is no panel and Draw puts the
 * same picture on the canvas. FLook picks both the look record and the glyph frame, so SelectLook
 * must run between a change of flags and the next paint.
 */
#include "scheme/controls/ODrawButton.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <filesystem>

#include "core/Project.h"
#include "kit/base/ProjectFolder.h"
#include "kit/painters/Borders.h"
#include "kit/painters/GradientPaint.h"
#include "platform/canvas/Frames.h"
#include "scheme/controls/ControlKit.h"
#include "scheme/frame/actions/ActnData.h"
#include "scheme/frame/actions/CondCtrl.h"
#include "scheme/frame/model/Streamer.h"

namespace ODrawButton {

using namespace PDrawButton;

// ---- the window ----------------------------------------------------------------------------

TButtonPanel::TButtonPanel(QWidget* parent) : QWidget(parent)
{
    // The picture has the window's size, so Qt need not fill the window first; an erase before
    // each paint could show as flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
}

void TButtonPanel::paintEvent(QPaintEvent*)
{
    if (!OnPaint)
        return;
    const Bitmap::TBitmap picture = OnPaint(MouseInside);
    QPainter painter(this);
    painter.drawImage(0, 0, picture.Image());
}

void TButtonPanel::MouseEnter()
{
    MouseInside = 1;
    // update() only queues a paint, so the callback below has already changed the look when
    // OnPaint asks for the picture.
    update();
    if (OnEnterLeave)
        setCursor(OnEnterLeave(1));
}

void TButtonPanel::MouseLeave()
{
    MouseInside = 0;
    update();
    if (OnEnterLeave)
        setCursor(OnEnterLeave(0));
}

void TButtonPanel::enterEvent(QEnterEvent*)
{
    MouseEnter();
}

void TButtonPanel::leaveEvent(QEvent*)
{
    MouseLeave();
}

void TButtonPanel::mousePressEvent(QMouseEvent* event)
{
    if (OnPress)
        OnPress(event->button());
}

void TButtonPanel::mouseReleaseEvent(QMouseEvent* event)
{
    // The release goes out before the click, so the element has dropped its pressed flag and
    // refreshed its lock state by the time OnClick runs.
    if (OnRelease)
        OnRelease(event->button());
    // The platform's click: a left press and release on the control.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        OnClick();
}

// ---- the element ---------------------------------------------------------------------------

TDrawButton::TDrawButton(QWidget* owner, const Element::TElementCreateInfo& info) : TElement(owner, info)
{
    Construct();
}

TDrawButton::TDrawButton(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                         const Element::TPoint& a, const Element::TPoint& b)
    : TElement(owner, info, r, a, b)
{
    Construct();
    // Construct has to come first: it creates the panel that Recalculate then places.
    Recalculate();
}

TDrawButton::~TDrawButton()
{
    // The panel is also a child of the owner widget. If the owner has already destroyed it, the
    // QPointer is null and the delete does nothing.
    delete FControl.data();
}

void TDrawButton::Construct()
{
    FActions->FreeAll();
    FActions->AddEvent(Element::evButtonPress);
    SelectLook();
    if (Design() || !FOwner)
        return;
    FControl = new TButtonPanel(FOwner);
    // The callbacks capture a bare this, so the panel must not outlive the element; the destructor
    // sees to that.
    FControl->OnPaint = [this](uint8_t inside) { return PaintButton(inside); };
    FControl->OnEnterLeave = [this](uint8_t inside) { return MouseEnterLeave(inside); };
    FControl->OnPress = [this](Qt::MouseButton b) { ButtonMouseDown(b); };
    FControl->OnRelease = [this](Qt::MouseButton b) { ButtonMouseUp(b); };
    FControl->OnClick = [this] { ButtonClick(); };
    FControl->show();
}

// A design view gets the normal look and leaves the flags alone. A true lock result wins over
// press, hover and on state. Otherwise pressed or on gives a pressed look and the mouse inside
// picks its hover form: a button that is on, with the mouse inside, gets lkPressedMouseEnter even
// when nothing is held down.
int32_t TDrawButton::SelectLook()
{
    if (Design()) {
        FLook = lkNormal;
        return FLook;
    }
    FLock->Variables().FreeAll();
    FEnabled = FLock->Result() ? 0 : 1;
    if (!FEnabled) {
        FLook = lkNormalLock;
        return FLook;
    }
    // Cleared first so that a button without tags counts as off.
    FOn = 0;
    if (FTags.GetCount() > 0)
        FOn = FParams.OnOffStates.GetState(FTags.Item(0)->Value);
    const bool down = FPressed || FOn;
    if (FMouseInside != 1)
        FLook = down ? lkPressed : lkNormal;
    else
        FLook = down ? lkPressedMouseEnter : lkNormalMouseEnter;
    return FLook;
}

// repaint() paints before it returns, unlike update(), so the flags and FLook must be settled
// before this call.
void TDrawButton::Repaint()
{
    if (FControl)
        FControl->repaint();
}

// The panel has already queued a paint when it calls this, so the new look needs no Repaint here.
Qt::CursorShape TDrawButton::MouseEnterLeave(uint8_t inside)
{
    if (!FEnabled)
        return Qt::ArrowCursor;
    // Leaving ends a press, so the button is not drawn as held down after the mouse has gone.
    if (inside != 1)
        FPressed = 0;
    FMouseInside = inside;
    SelectLook();
    return inside == 1 && FActions->HasEnabledActions() ? Qt::PointingHandCursor : Qt::ArrowCursor;
}

// The mouse button is ignored: a right press also shows the pressed look, although the panel
// raises a click for the left one only. A locked button keeps its locked look, since SelectLook
// tests the lock before FPressed.
void TDrawButton::ButtonMouseDown(Qt::MouseButton)
{
    FPressed = 1;
    SelectLook();
    Repaint();
}

void TDrawButton::ButtonMouseUp(Qt::MouseButton)
{
    FPressed = 0;
    SelectLook();
    Repaint();
}

void TDrawButton::ButtonClick()
{
    // On a click from the panel this flag is fresh, because ButtonMouseUp ran SelectLook just
    // before.
    if (!FEnabled)
        return;
    SelectLook();
    FActions->RunEvent(ActnData::ActionTarget(), Element::evButtonPress);
}

// ---- painting ------------------------------------------------------------------------------

Bitmap::TBitmap TDrawButton::PaintButton(uint8_t mouseInside)
{
    // Kept for the next SelectLook; this paint still uses the FLook chosen earlier.
    FMouseInside = mouseInside;
    // Bounds are inclusive, hence the + 1: Left 10 and Right 109 give 100 pixels. The sum is done
    // in 64 bits so that extreme bounds cannot overflow before Composable judges the size; a
    // refused size yields an empty picture.
    const int64_t w = int64_t{FBounds.Right} - FBounds.Left + 1;
    const int64_t h = int64_t{FBounds.Bottom} - FBounds.Top + 1;
    if (!ControlKit::Composable(w, h))
        return Bitmap::TBitmap();
    Bitmap::TBitmap picture(static_cast<int32_t>(w), static_cast<int32_t>(h));
    // This overwrites what the previous paint changed in FState, so the blink toggle and the phase
    // have to be applied after it.
    FState = GetDisplayState();
    const uint8_t kind = FState.Kind;
    if ((kind == Element::dkBlinking || kind == Element::dkTransparentBlinking) && FBlinkPhase)
        ColorIndex::ToggleBlinkState(FState);
    FState.Phase = FBlinkPhase;
    bool rendered = false;
    auto showBackground = [&] {
        if (auto snapshot = SnapshotBackground())
            picture.Canvas().Draw(0, 0, snapshot->Image());
    };
    // A design view draws the button whatever its display kind, so a hidden one can still be seen.
    if (Design()) {
        RenderButton(picture.Canvas());
        rendered = true;
    } else if (kind == Element::dkHidden) {
        showBackground();
    } else if (kind == Element::dkHiddenBlinking || kind == Element::dkTransparentHidden) {
        // These kinds alternate with the blink phase between background and button. rendered stays
        // false, so neither phase gets grips.
        if (FBlinkPhase)
            showBackground();
        else
            RenderButton(picture.Canvas());
    } else if (kind == Element::dkNormal || kind == Element::dkBlinking || kind == Element::dkTransparent ||
               kind == Element::dkTransparentBlinking) {
        RenderButton(picture.Canvas());
        rendered = true;
    }
    if (rendered && ((Selected() && FInfo.Grabbed == 0) || MultiSelected()))
        DrawGrips(picture.Canvas(), true);
    return picture;
}

void TDrawButton::RenderButton(Canvas::TCanvas& canvas)
{
    // Composed in drawing order: fill and glyph, then caption, then border, so the border covers
    // whatever reaches the edge.
    Bitmap::TBitmap background = MakeBackground();
    DrawCaption(background);
    DrawBorder(background.Canvas());
    canvas.Draw(0, 0, background.Image());
}

Bitmap::TBitmap TDrawButton::MakeBackground()
{
    const TKVButtonStateProperty& look = FParams.Looks[static_cast<size_t>(FLook)];
    const int32_t w = FBounds.Right - FBounds.Left + 1, h = FBounds.Bottom - FBounds.Top + 1;
    const int32_t c1 = look.BkGndColor, c2 = look.BkGndColorExt;
    Bitmap::TBitmap b(w, h);
    auto solid = [&](int32_t colour) {
        b.Canvas().Brush = Canvas::TBrush{colour, Canvas::TBrushStyle::Solid};
        b.Canvas().FillRect(Canvas::Rect(0, 0, w, h));
    };
    auto under = [&] {
        if (auto snapshot = SnapshotBackground())
            b.Canvas().Draw(0, 0, snapshot->Image());
        else
            solid(c1);
    };
    auto gradient = [&](int style, int32_t from, int32_t to) {
        b.Canvas().Draw(0, 0, GradientPaint::MakeGradientBitmap(w, h, from, style, to)->Image());
    };
    const uint8_t kind = FState.Kind;
    // A transparent kind overrides the look's own fill, but only with FInfo.Background set. The
    // blinking kind does so in phase 0 and shows the look's fill otherwise, which is why
    // PaintButton stores the phase before rendering.
    const bool transparent = kind == Element::dkTransparent || kind == Element::dkTransparentHidden ||
                             (kind == Element::dkTransparentBlinking && FState.Phase == 0);
    if (transparent && FInfo.Background) {
        under();
    } else {
        switch (look.BkGndType) {
        case 0:
            solid(c1);
            break;
        case 1:
            under();
            break;
        case 2:
            gradient(0, c1, c2);
            break;
        // Types 3 and 4 are the same mirrored gradient with the two colours swapped.
        case 3:
            b.Canvas().Draw(0, 0, GradientPaint::MakeMirroredGradientBitmap(w, h, c1, false, c2)->Image());
            break;
        case 4:
            b.Canvas().Draw(0, 0, GradientPaint::MakeMirroredGradientBitmap(w, h, c2, false, c1)->Image());
            break;
        // Types 5 to 8 pass styles 3 to 6, so the stored type must not be handed to the painter as
        // it is.
        case 5:
            gradient(3, c1, c2);
            break;
        case 6:
            gradient(4, c1, c2);
            break;
        case 7:
            gradient(5, c1, c2);
            break;
        case 8:
            gradient(6, c1, c2);
            break;
        default:
            solid(c1);
            break;
        }
    }
    if (FParams.UsePicture && !FGlyphs.empty() && FLook >= 0 && FLook < static_cast<int32_t>(FGlyphs.size())) {
        const Bitmap::TBitmap& frame = FGlyphs[static_cast<size_t>(FLook)];
        const int32_t fw = frame.Width(), fh = frame.Height();
        // The offset counts from the left edge, from the centred place, or inwards from the right
        // edge. With w 100, fw 16 and offset 3, x is 3, (100 - 16) / 2 + 3 = 45, or 100 - 16 - 3 =
        // 81.
        int32_t x = FParams.GliphOffsetX;
        if (FParams.GliphHJustify == jCentre)
            x = (w - fw) / 2 + FParams.GliphOffsetX;
        else if (FParams.GliphHJustify == jRight)
            x = w - fw - FParams.GliphOffsetX;
        int32_t y = FParams.GliphOffsetY;
        if (FParams.GliphVJustify == 2)
            y = (h - fh) / 2 + FParams.GliphOffsetY;
        else if (FParams.GliphVJustify == jBottom)
            y = h - fh - FParams.GliphOffsetY;
        if ((FPressed || FOn) && FParams.ExtMargineForGliph && FEnabled) {
            x += FParams.MargineXExt;
            y += FParams.MargineYExt;
        }
        // The frame's bottom-left pixel gives the key colour, so that corner of a frame must hold
        // its background colour.
        if (FParams.Transparent)
            Frames::DrawKeyed(b.Canvas(), x, y, frame.Image(), frame.PixelColor(0, fh - 1));
        else
            b.Canvas().Draw(x, y, frame.Image());
    }
    return b;
}

void TDrawButton::DrawCaption(Bitmap::TBitmap& background)
{
    const TKVButtonStateProperty& look = FParams.Looks[static_cast<size_t>(FLook)];
    Canvas::TCanvas& c = background.Canvas();
    const int32_t bw = background.Width(), bh = background.Height();
    c.Brush.Style = Canvas::TBrushStyle::Clear;
    c.Font = look.Font;
    const std::string& text = FShownCaption;
    Canvas::TRect r = Canvas::Rect(0, 0, bw - FParams.TextMargineX, c.TextHeight(text));
    uint32_t flags = 0;
    if (FParams.WordWrap)
        flags |= Canvas::DT_WORDBREAK;
    if (FParams.HJustify == jCentre)
        flags |= Canvas::DT_CENTER;
    else if (FParams.HJustify == jRight)
        flags |= Canvas::DT_RIGHT;
    // The first pass only measures: it fits r to the text and returns the height, and the placing
    // below needs both.
    const int32_t h = c.DrawText(text, r, flags | Canvas::DT_CALCRECT);
    const int32_t w = r.Right - r.Left;
    int32_t x = FParams.TextMargineX;
    if (FParams.HJustify == jRight)
        x = bw - w - FParams.TextMargineX;
    else if (FParams.HJustify == jCentre)
        x = (bw - w) / 2 + FParams.TextMargineX;
    int32_t y = FParams.TextMargineY;
    if (FParams.VJustify == 2)
        y = (bh - h) / 2 + FParams.TextMargineY;
    else if (FParams.VJustify == jBottom)
        y = bh - h - FParams.TextMargineY;
    if ((FEnabled && FPressed) || FOn) {
        x += FParams.MargineXExt;
        y += FParams.MargineYExt;
    }
    // Moving the measured rectangle keeps its size, so the second pass has the same room for the
    // text as was measured.
    r = Canvas::Rect(r.Left + x, r.Top + y, r.Right + x, r.Bottom + y);
    c.DrawText(text, r, flags);
}

void TDrawButton::DrawBorder(Canvas::TCanvas& canvas)
{
    const TKVButtonStateProperty& look = FParams.Looks[static_cast<size_t>(FLook)];
    // A width from a damaged set draws at most the whole button.
    const int32_t width =
        std::min<int32_t>(look.BorderWidth, std::max(FBounds.Right - FBounds.Left, FBounds.Bottom - FBounds.Top) + 1);
    // The rectangle ends at the last pixel, not at the size: 99 for a button 100 wide. The width
    // limit above counts pixels, so for 100 x 30 it is 100.
    Borders::DrawBorderKind(canvas, look.BorderType, width, look.BorderColor, look.BorderColorExt,
                            Canvas::Rect(0, 0, FBounds.Right - FBounds.Left, FBounds.Bottom - FBounds.Top),
                            look.BorderLines);
}

void TDrawButton::DrawGripSquares(Canvas::TCanvas& canvas, bool selected, bool group)
{
    if (FPoints.Count < 2)
        return;
    Element::DrawCornerGrips(canvas, FBounds.Right - FBounds.Left, FBounds.Bottom - FBounds.Top, selected, group);
}

void TDrawButton::DrawGrips(Canvas::TCanvas& canvas, bool selected)
{
    if (MultiSelected())
        DrawGroupGrips(canvas);
    else
        DrawGripSquares(canvas, selected, false);
}

void TDrawButton::DrawGroupGrips(Canvas::TCanvas& canvas)
{
    DrawGripSquares(canvas, true, true);
}

void TDrawButton::AdjustEraseRect()
{
    FBounds.Right += 1;
    FBounds.Bottom += 1;
}

void TDrawButton::Draw(Canvas::TCanvas& canvas, bool)
{
    if (Suspended())
        return;
    // With a panel the canvas stays untouched; the repaint comes back through OnPaint.
    if (FControl) {
        Repaint();
        return;
    }
    // In a scheme editor, and wherever no window hosts the button (a picture of the
    // scheme), the button is painted on the canvas.
    const Bitmap::TBitmap picture = PaintButton(FMouseInside);
    canvas.Draw(FBounds.Left, FBounds.Top, picture.Image());
}

void TDrawButton::Recalculate()
{
    // The base goes first because the panel's geometry is taken from FBounds.
    TElement::Recalculate();
    if (FControl)
        FControl->setGeometry(FBounds.Left, FBounds.Top, FBounds.Right - FBounds.Left + 1,
                              FBounds.Bottom - FBounds.Top + 1);
}

// ---- value, properties, stream -------------------------------------------------------------

bool TDrawButton::TagValueChanged(const CoreRecords::TTagValueEntry& entry)
{
    if (FTags.GetCount() > 0 && FTags.Item(0)->Id == entry.Id) {
        // SelectLook below reads this tag's value, so the base has to take in the entry before it.
        TElement::TagValueChanged(entry);
        FShownCaption = FParams.Caption;
    }
    // The entry may be one of the lock condition's variables: the look follows it too.
    SelectLook();
    Repaint();
    return true;
}

void TDrawButton::BuildGlyphList()
{
    // Cuts the strip into kLookCount equal frames, in the order of the look indexes. Leftover
    // columns are dropped: with five looks, a strip 83 wide gives frames of 16 and ignores the
    // last 3 columns. A strip narrower than the number of looks gives no frames.
    FGlyphs.clear();
    if (FParams.Glyph.Empty())
        return;
    const int32_t fw = FParams.Glyph.Width() / kLookCount;
    if (fw <= 0)
        return;
    for (int32_t i = 0; i < kLookCount; ++i) {
        Bitmap::TBitmap frame(fw, FParams.Glyph.Height());
        frame.Canvas().CopyRect(Canvas::Rect(0, 0, fw, FParams.Glyph.Height()), FParams.Glyph.Image(),
                                Canvas::Rect(i * fw, 0, (i + 1) * fw, FParams.Glyph.Height()));
        FGlyphs.push_back(frame);
    }
}

bool TDrawButton::EditProperties(QWidget* owner)
{
    if (Suspended())
        return false;
    if (!ExecuteDrawButtonEditor(owner, FParams, &FTags, {FUseGlobalTable, &FColorTable}))
        return false;
    // Frames, caption and look derive from FParams, so they are renewed before the notification; a
    // listener that redraws at once then sees the edited button.
    BuildGlyphList();
    FShownCaption = FParams.Caption;
    FState = GetDisplayState();
    SelectLook();
    Notify(Element::WM_ELEMENTNOTIFY, Element::enChangedByDialog, FInfo.Number);
    return true;
}

bool TDrawButton::SaveToStream(Stream::TStream* stream)
{
    if (!stream || !TElement::SaveToStream(stream))
        return false;
    // LoadFromStream reads in this same order, so the two must change together.
    return FParams.SaveToStream(stream) && Streamer::WriteTextBlock(stream, "");
}

bool TDrawButton::LoadFromStream(Stream::TStream* stream)
{
    if (!stream || !TElement::LoadFromStream(stream))
        return false;
    if (!FParams.LoadFromStream(stream))
        throw Stream::EStreamError("drawn button: the property set is damaged");
    std::string ignored;
    if (!Streamer::ReadTextBlock(stream, ignored))
        throw Stream::EStreamError("drawn button: the closing text block is damaged");
    if (!FParams.PictureName.empty()) {
        // A picture named by the set replaces the stored glyph when the project has it.
        const auto path = Project::ResolvePath(std::string(ProjectFolder::kPictureFolder) + FParams.PictureName);
        if (path && std::filesystem::is_regular_file(*path)) {
            try {
                // Loading into a local bitmap means that a file that fails to load leaves the
                // stored glyph in place, and the element still loads.
                Bitmap::TBitmap glyph;
                glyph.LoadFromFile(*path);
                FParams.Glyph = glyph;
            } catch (const std::exception&) {
            }
        }
        FParams.PictureName.clear();
    }
    // Runs after the possible replacement, so the frames are cut from the glyph that will be
    // shown.
    BuildGlyphList();
    if (FControl) {
        FControl->setToolTip(FParams.HintEnabled ? QString::fromStdString(FParams.HintString) : QString());
    }
    FShownCaption = FParams.Caption;
    FState = GetDisplayState();
    Recalculate();
    SelectLook();
    return true;
}

}  // namespace ODrawButton
