/*
 * Paints a scrolled list of titled items with its own vertical scroller, plus caption and
 * background panels with gradient fills. The panels, the list and the scrollers compose their
 * picture in PaintNow, and paintEvent copies it to the screen. The scroller turns presses and
 * drags into action codes; the viewer answers them by moving its selection, and SetSelected moves
 * the tracker back in step. Item texts come from the adapter while painting, and the views of the
 * items just painted are kept. Hit tests, paging and line steps use what the last painting left,
 * so the list must have been painted before they mean anything.
 */
#include "trends/archive/KVArcComponents.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <vector>

#include "kit/painters/GradientPaint.h"
#include "platform/canvas/Frames.h"

namespace KVArcComponents {

namespace {

// Stands for a part that has no place at the current size. It is compared as a whole, so a real
// part must not get these coordinates.
constexpr TRect kEmptyPart{-1, -1, -1, -1};

// Copies the picture pixel for pixel, without scaling, so it has to be composed at the widget's
// current size beforehand.
void Blit(QWidget* widget, const Bitmap::TBitmap& picture, int32_t x = 0)
{
    QPainter painter(widget);
    painter.drawImage(x, 0, picture.Image());
}

// Splits at white space of every kind: line breaks and runs of blanks in the text are lost, and an
// empty text gives no words.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// The words of text from (x0, y0) within right; answers the number of lines used.
int32_t FlowText(Canvas::TCanvas& canvas, const std::string& text, int32_t x0, int32_t y0, int32_t right, bool draw)
{
    // One height for all lines, measured in the canvas's current font, so the font must be set
    // before the call.
    const int32_t lineHeight = canvas.TextHeight("W");
    const int32_t blank = canvas.TextWidth(" ");
    int32_t x = x0, lines = 1;
    for (const std::string& word : Words(text)) {
        const int32_t w = canvas.TextWidth(word);
        // The test x > x0 keeps a word that is wider than the whole line from breaking for ever:
        // it stays alone on its line and runs past right. With x0 10, right 100, a blank of 5 and
        // two words of 60, the second would end at 75 + 60 = 135 and so starts a new line at 10.
        if (x > x0 && x + w > right) {
            x = x0;
            ++lines;
        }
        if (draw)
            canvas.TextOut(x, y0 + (lines - 1) * lineHeight, word);
        x += w + blank;
    }
    // An empty text still uses one line, so its place in the layout is kept.
    return lines;
}

// What a press on a button or page area does, and each repeat while it is held; -1 for the
// tracker and outside.
int StepAction(TScrollerPart part)
{
    switch (part) {
    case TScrollerPart::UpButton:
        return saLineUp;
    case TScrollerPart::DownButton:
        return saLineDown;
    case TScrollerPart::PageUp:
        return saPageUp;
    case TScrollerPart::PageDown:
        return saPageDown;
    default:
        return -1;
    }
}

}  // namespace

// ---- caption panel -------------------------------------------------------------------------

TCaptionPanel::TCaptionPanel(QWidget* parent) : QWidget(parent)
{
    // Qt does not erase the background first, so PaintNow has to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    Font.Name = "Tahoma";
    Font.Color = Canvas::clWhite;
    Font.Style = Canvas::fsBold;
}

void TCaptionPanel::SetText(const std::string& text)
{
    FText = text;
    update();
}

const Bitmap::TBitmap& TCaptionPanel::PaintNow()
{
    // A widget without size still gets a picture of one pixel, so the gradient and the canvas have
    // something to work on.
    const int32_t w = std::max(width(), 1), h = std::max(height(), 1);
    // Blue at the edges, navy in the middle: the second colour is the mirror's edge.
    FPicture = *GradientPaint::MakeMirroredGradientBitmap(w, h, Color2, false, Color1);
    Canvas::TCanvas& c = FPicture.Canvas();
    c.Font = Font;
    // Without the clear brush and the transparent mode the text would fill its own box and cut a
    // block out of the gradient.
    c.Brush.Style = Canvas::TBrushStyle::Clear;
    c.SetBkMode(Canvas::TBkMode::Transparent);
    // A text wider than the panel gets a negative x and is cut evenly on both sides; one of 80 in
    // a panel of 200 starts at 60.
    c.TextOut((w - c.TextWidth(FText)) / 2, (h - c.TextHeight(FText)) / 2, FText);
    return FPicture;
}

void TCaptionPanel::paintEvent(QPaintEvent*)
{
    Blit(this, PaintNow());
}

TPanelWithCaption::TPanelWithCaption(QWidget* parent) : QWidget(parent), FCaption(new TCaptionPanel(this))
{
    LayoutChildren();
}

void TPanelWithCaption::SetCaption(const std::string& text)
{
    FCaption->SetText(text);
    LayoutChildren();
}

// The client becomes a child, so Qt deletes it with the panel. Changing its parent hides a visible
// widget, which then needs showing again. Null leaves just the caption to lay out; an earlier
// client is neither hidden nor deleted here.
void TPanelWithCaption::SetClient(QWidget* client)
{
    FClient = client;
    if (client)
        client->setParent(this);
    LayoutChildren();
}

void TPanelWithCaption::LayoutChildren()
{
    FCaption->setGeometry(0, 0, width(), kCaptionHeight);
    // The height is held at zero when the panel is lower than its caption.
    if (FClient)
        FClient->setGeometry(0, kCaptionHeight, width(), std::max(height() - kCaptionHeight, 0));
}

void TPanelWithCaption::resizeEvent(QResizeEvent*)
{
    LayoutChildren();
}

// ---- background panel ----------------------------------------------------------------------

TBackGroundPanel::TBackGroundPanel(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

const Bitmap::TBitmap& TBackGroundPanel::PaintNow()
{
    const int32_t w = std::max(width(), 1), h = std::max(height(), 1);
    // The handler goes first and may decline by returning null, in which case Mode decides as if
    // there were no handler.
    if (OnPaint) {
        if (std::unique_ptr<Bitmap::TBitmap> picture = OnPaint(*this, w, h)) {
            // Copied, because the handler's picture is freed at the end of this block while the
            // returned reference must last.
            FPicture = *picture;
            return FPicture;
        }
    }
    FPicture.SetSize(w, h);
    Canvas::TCanvas& c = FPicture.Canvas();
    const TRect all = Canvas::Rect(0, 0, w, h);
    const auto plain = [&] {
        c.Brush.Color = Color;
        c.Brush.Style = Canvas::TBrushStyle::Solid;
        c.FillRect(all);
    };
    if (Mode == 1) {
        // The two bands need more than twice BandHeight, or they would meet. With a BandHeight of
        // 10, a height of 21 gets the bands over the plain fill and a height of 20 falls through
        // to the mirrored gradient of mode 2.
        GradientPaint::FillGradientRect(c, all, Color, GradientStyle, GradientColor);
    } else if (Mode == 3 && h > 2 * BandHeight) {
        plain();
        GradientPaint::FillGradientRect(c, Canvas::Rect(0, 0, w, BandHeight), Color, 0, GradientColor);
        // The colours are passed in reverse order, which makes this band the mirror of the top
        // one.
        GradientPaint::FillGradientRect(c, Canvas::Rect(0, h - BandHeight, w, h), GradientColor, 0, Color);
    } else if (Mode == 2 || Mode == 3) {
        FPicture = *GradientPaint::MakeMirroredGradientBitmap(w, h, Color, false, GradientColor);
    } else {
        plain();
    }
    return FPicture;
}

void TBackGroundPanel::paintEvent(QPaintEvent*)
{
    Blit(this, PaintNow());
}

// ---- scrollers -----------------------------------------------------------------------------

TKVCustomScroller::TKVCustomScroller(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Runs until MouseUp stops it; MouseDown sets the longer or shorter first wait and RepeatTick
    // the interval of the repeats after it.
    FRepeat.setSingleShot(false);
    QObject::connect(&FRepeat, &QTimer::timeout, this, [this] { RepeatTick(); });
}

// The limits never cross: the one set last wins and pulls the other along. A position left outside
// the range goes to the minimum, not to the nearer limit: at position 8 in 0 to 10, a maximum of 5
// puts it at 0. Nobody is notified.
void TKVCustomScroller::SetMax(float value)
{
    FMax = value;
    if (FMin > FMax)
        FMin = FMax;
    if (FPosition < FMin || FPosition > FMax)
        FPosition = FMin;
    update();
}

void TKVCustomScroller::SetMin(float value)
{
    // The same rule from the other side: with 0 to 10, a minimum of 12 gives the range 12 to 12
    // and the position 12.
    FMin = value;
    if (FMax < FMin)
        FMax = FMin;
    if (FPosition < FMin || FPosition > FMax)
        FPosition = FMin;
    update();
}

// Does not notify, which lets the viewer call it while handling a notification without starting a
// loop. The clamp needs FMin <= FMax, which SetMin and SetMax keep.
void TKVCustomScroller::SetPosition(float value)
{
    FPosition = std::clamp(value, FMin, FMax);
    update();
}

void TKVCustomScroller::SetColor(TColor colour)
{
    FColor = colour;
    update();
}

TRect TKVCustomScroller::TrackerPlacement() const
{
    const int32_t h = height(), b = Border, s = ButtonSize(), t = TrackerLength();
    // The way the tracker's top can travel between the buttons. When it is shorter than the
    // tracker itself, there is no tracker, and with it no page areas.
    const int32_t track = h - t - 2 * s;
    if (track < t)
        return kEmptyPart;
    // An empty range keeps the tracker at the top rather than dividing by zero.
    const float span = std::fabs(FMax - FMin);
    // With height 200, buttons of 20, a tracker of 40 and a border of 1, the travel is 120;
    // position 5 in a range of 0 to 10 gives 60 + 20 + 1 = 81 as the top.
    const int32_t top = (span > 0 ? static_cast<int32_t>(std::lround(track * FPosition / span)) : 0) + s + b;
    return Canvas::Rect(b, top, width() - b, top + t);
}

TRect TKVCustomScroller::PartRect(TScrollerPart part) const
{
    const int32_t w = width(), h = height(), b = Border, s = ButtonSize();
    const TRect up = Canvas::Rect(b, b, w - b, s);
    const TRect down = Canvas::Rect(b, h - s - b, w - b, h - b);
    const TRect tracker = TrackerPlacement();
    switch (part) {
    case TScrollerPart::UpButton:
        return up;
    case TScrollerPart::DownButton:
        return down;
    case TScrollerPart::Tracker:
        return tracker;
    case TScrollerPart::PageUp:
        // A page area fills the space between a button and the tracker, less one pixel at each
        // end, and is empty when nothing is left. With the tracker at 81 to 121 in a height of
        // 200, as above, page up covers 21 to 80; with the tracker at the very top, 21, it
        // vanishes.
        if (tracker == kEmptyPart || tracker.Top - 1 <= up.Bottom + 1)
            return kEmptyPart;
        return Canvas::Rect(b, up.Bottom + 1, w - b, tracker.Top - 1);
    case TScrollerPart::PageDown:
        if (tracker == kEmptyPart || down.Top - 1 <= tracker.Bottom + 1)
            return kEmptyPart;
        return Canvas::Rect(b, tracker.Bottom + 1, w - b, down.Top - 1);
    case TScrollerPart::None:
        break;
    }
    return kEmptyPart;
}

TScrollerPart TKVCustomScroller::PartAt(int32_t x, int32_t y) const
{
    // The first match wins, so a point that a button and the tracker both cover belongs to the
    // button. Right and bottom edges lie outside a part.
    for (TScrollerPart part : {TScrollerPart::UpButton, TScrollerPart::DownButton, TScrollerPart::Tracker,
                               TScrollerPart::PageUp, TScrollerPart::PageDown}) {
        const TRect r = PartRect(part);
        if (r != kEmptyPart && x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom)
            return part;
    }
    return TScrollerPart::None;
}

// Covers the whole widget, which the opaque painting set in the constructor relies on; it must
// therefore come first in PaintAll.
void TKVCustomScroller::PaintBackground(Canvas::TCanvas& canvas)
{
    canvas.Brush.Style = Canvas::TBrushStyle::Solid;
    canvas.Brush.Color = FColor;
    canvas.FillRect(Canvas::Rect(0, 0, width(), height()));
}

void TKVCustomScroller::PaintFrame(Canvas::TCanvas& canvas)
{
    if (Border <= 0)
        return;
    canvas.Brush.Style = Canvas::TBrushStyle::Solid;
    canvas.Brush.Color = FrameColor;
    canvas.FrameRect(Canvas::Rect(0, 0, width(), height()));
}

// Nothing to draw at this level: a derived scroller supplies these two, or replaces PaintAll
// altogether.
void TKVCustomScroller::PaintTracker(Canvas::TCanvas&) {}
void TKVCustomScroller::PaintButton(Canvas::TCanvas&, bool) {}

void TKVCustomScroller::PaintAll(Canvas::TCanvas& canvas)
{
    PaintBackground(canvas);
    PaintFrame(canvas);
    PaintTracker(canvas);
    PaintButton(canvas, true);
    PaintButton(canvas, false);
}

const Bitmap::TBitmap& TKVCustomScroller::PaintNow()
{
    FPicture.SetSize(std::max(width(), 1), std::max(height(), 1));
    PaintAll(FPicture.Canvas());
    return FPicture;
}

void TKVCustomScroller::paintEvent(QPaintEvent*)
{
    Blit(this, PaintNow());
}

void TKVCustomScroller::Notify(int action, int32_t value)
{
    if (OnNotify)
        OnNotify(Viewer, *this, action, value);
}

void TKVCustomScroller::MouseDown(int32_t x, int32_t y)
{
    // The press, the pointer and the held part are stored before anything is notified, because the
    // moves and repeats that follow are judged by them.
    FPressed = true;
    FPointer = QPoint(x, y);
    FHeld = PartAt(x, y);
    if (FHeld == TScrollerPart::Tracker) {
        // The tracker jumps to the pointer on the press already, without waiting for a move.
        Drag(y);
        return;
    }
    const int action = StepAction(FHeld);
    if (action < 0)
        return;
    // The press acts at once; the timer brings just the repeats, the first after kFirstRepeatMs.
    Notify(action, 0);
    FRepeat.start(kFirstRepeatMs);
}

void TKVCustomScroller::MouseUp(int32_t, int32_t)
{
    FPressed = false;
    FHeld = TScrollerPart::None;
    FRepeat.stop();
    update();
}

void TKVCustomScroller::MouseMove(int32_t x, int32_t y)
{
    // Kept up to date without a drag too, since RepeatTick looks up the part under the last known
    // pointer.
    FPointer = QPoint(x, y);
    if (FPressed && FHeld == TScrollerPart::Tracker)
        Drag(y);
}

void TKVCustomScroller::Drag(int32_t y)
{
    const int32_t s = ButtonSize(), h = height();
    // The inner maximum keeps the bounds of the clamp in order when the widget is lower than its
    // two buttons.
    const int32_t clamped = std::clamp(y, s, std::max(s, h - s));
    const int32_t travel = h - 2 * s;
    if (travel <= 0)
        return;
    // Maps the pointer's way between the buttons to the range. With height 200, buttons of 20 and
    // a range of 0 to 10, y 100 gives 10 * 80 / 160 = 5, and a pointer above the top button's edge
    // gives 0.
    SetPosition(std::fabs(FMax - FMin) * static_cast<float>(clamped - s) / static_cast<float>(travel));
    // The notification carries a whole number: at 4.6 it sends 5, and a viewer that selects item 5
    // then sets the position to 5, so the tracker settles on items.
    Notify(saTrack, static_cast<int32_t>(std::lround(FPosition)));
}

void TKVCustomScroller::RepeatTick()
{
    // Replaces the first wait by the repeat interval; on later ticks it changes nothing.
    FRepeat.setInterval(kRepeatMs);
    if (!FPressed)
        return;
    // The page areas move with the tracker: the pointer is checked against them afresh.
    if (PartAt(FPointer.x(), FPointer.y()) != FHeld)
        return;
    // Paging pauses once the tracker has come under the pointer, but the timer keeps running, so
    // the steps resume when the pointer is back over the held part.
    if (const int action = StepAction(FHeld); action >= 0)
        Notify(action, 0);
}

// Qt's default double click handler calls this one too, so quick clicks on a button each count as
// a press.
void TKVCustomScroller::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        MouseDown(e->position().toPoint().x(), e->position().toPoint().y());
}

void TKVCustomScroller::mouseMoveEvent(QMouseEvent* e)
{
    MouseMove(e->position().toPoint().x(), e->position().toPoint().y());
}

void TKVCustomScroller::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        MouseUp(e->position().toPoint().x(), e->position().toPoint().y());
}

namespace {

void TwoHalves(Canvas::TCanvas& canvas, const TRect& r, TColor left, TColor right)
{
    if (r == kEmptyPart || r.IsEmpty())
        return;
    // An odd width gives the spare pixel to the right half: 13 splits into 6 and 7.
    const int32_t mid = r.Left + r.Width() / 2;
    canvas.Brush.Style = Canvas::TBrushStyle::Solid;
    canvas.Brush.Color = left;
    canvas.FillRect(Canvas::Rect(r.Left, r.Top, mid, r.Bottom));
    canvas.Brush.Color = right;
    canvas.FillRect(Canvas::Rect(mid, r.Top, r.Right, r.Bottom));
}

}  // namespace

void TKVVertScroller::PaintTracker(Canvas::TCanvas& canvas)
{
    TwoHalves(canvas, TrackerPlacement(), Canvas::RGB(220, 240, 251), Canvas::RGB(169, 219, 246));
}

void TKVVertScroller::PaintButton(Canvas::TCanvas& canvas, bool up)
{
    TwoHalves(canvas, PartRect(up ? TScrollerPart::UpButton : TScrollerPart::DownButton), Canvas::RGB(241, 241, 242),
              Canvas::RGB(205, 205, 209));
}

// ---- the scroller's pictures ---------------------------------------------------------------

namespace {

// Starts from a picture filled with the key colour: whatever is not drawn over stays transparent,
// so the drawings must not use that colour themselves.
Bitmap::TBitmap Keyed(int32_t w, int32_t h)
{
    Bitmap::TBitmap b(w, h);
    b.Canvas().Brush.Color = kPictureKey;
    b.Canvas().FillRect(Canvas::Rect(0, 0, w, h));
    b.SetTransparentColor(kPictureKey);
    b.SetTransparent(true);
    return b;
}

// A rounded block in two blue tones with a darker outline.
Bitmap::TBitmap MakeTracker()
{
    Bitmap::TBitmap b = Keyed(14, 40);
    Canvas::TCanvas& c = b.Canvas();
    c.Pen.Color = Canvas::RGB(60, 127, 177);
    c.Brush.Color = Canvas::RGB(169, 219, 246);
    c.RoundRect(0, 0, 14, 40, 6, 6);
    c.Brush.Color = Canvas::RGB(220, 240, 251);
    // The lighter tone covers the left half inside the outline, like the two halves
    // TKVVertScroller paints without pictures.
    c.FillRect(Canvas::Rect(2, 2, 7, 38));
    // Three grip lines across the middle.
    c.Pen.Color = Canvas::RGB(60, 127, 177);
    for (int32_t y : {16, 19, 22}) {
        c.MoveTo(4, y);
        c.LineTo(10, y);
    }
    return b;
}

// A grey rounded button with a dark triangle pointing up (or down).
Bitmap::TBitmap MakeButton(bool up)
{
    Bitmap::TBitmap b = Keyed(18, 20);
    Canvas::TCanvas& c = b.Canvas();
    c.Pen.Color = Canvas::RGB(112, 112, 112);
    c.Brush.Color = Canvas::RGB(205, 205, 209);
    c.RoundRect(0, 1, 18, 19, 5, 5);
    c.Brush.Color = Canvas::RGB(241, 241, 242);
    c.FillRect(Canvas::Rect(2, 3, 9, 17));
    c.Pen.Color = Canvas::RGB(64, 64, 64);
    c.Brush.Color = Canvas::RGB(64, 64, 64);
    // Both triangles are 7 wide and 5 high; the tip is at y 7 above its base for up, at y 13 below
    // it for down.
    const std::array<Canvas::TPoint, 3> upward{{{5, 12}, {12, 12}, {8, 7}}};
    const std::array<Canvas::TPoint, 3> downward{{{5, 8}, {12, 8}, {8, 13}}};
    c.Polygon(up ? upward : downward);
    return b;
}

// The groove: a narrow dark line with a light edge, tiled down the scroller.
Bitmap::TBitmap MakeTrack()
{
    Bitmap::TBitmap b = Keyed(6, 8);
    Canvas::TCanvas& c = b.Canvas();
    // Every row of the tile is alike, so the tiles join without a seam at whatever height the last
    // one is cut.
    c.Brush.Color = Canvas::RGB(180, 180, 186);
    c.FillRect(Canvas::Rect(1, 0, 5, 8));
    c.Brush.Color = Canvas::RGB(236, 236, 240);
    c.FillRect(Canvas::Rect(2, 0, 4, 8));
    return b;
}

void DrawCentred(Canvas::TCanvas& canvas, const Bitmap::TBitmap& picture, int32_t width, int32_t top)
{
    Frames::DrawKeyed(canvas, (width - picture.Width()) / 2, top, picture.Image(), kPictureKey);
}

}  // namespace

const Bitmap::TBitmap& TrackerPicture()
{
    // Made on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const Bitmap::TBitmap picture = MakeTracker();
    return picture;
}

const Bitmap::TBitmap& ButtonPicture()
{
    // The shared picture is the upward button; the downward one is made by each
    // TVertScrollerByResource.
    static const Bitmap::TBitmap picture = MakeButton(true);
    return picture;
}

const Bitmap::TBitmap& TrackPicture()
{
    static const Bitmap::TBitmap picture = MakeTrack();
    return picture;
}

TVertScrollerByResource::TVertScrollerByResource(QWidget* parent)
    : TKVVertScroller(parent),
      FTracker(TrackerPicture()),
      FButtonUp(ButtonPicture()),
      FButtonDown(MakeButton(false)),
      FTrack(TrackPicture())
{
}

void TVertScrollerByResource::PaintAll(Canvas::TCanvas& canvas)
{
    // Replaces the base order: PaintTracker and PaintButton are not called. Presses still go by
    // PartRect, whatever size the pictures have.
    PaintBackground(canvas);
    PaintFrame(canvas);
    const int32_t w = width(), h = height();
    // The groove runs the full height and is drawn before the tracker and the buttons, which cover
    // it. The step must stay above zero or the loop would not end.
    for (int32_t y = 0; y < h; y += FTrack.Height())
        DrawCentred(canvas, FTrack, w, y);
    const TRect tracker = TrackerPlacement();
    if (tracker != kEmptyPart)
        DrawCentred(canvas, FTracker, w, tracker.Top);
    // PartRect's top is the border, so taking it off puts the button flush with the upper edge, as
    // the other one is with the lower.
    DrawCentred(canvas, FButtonUp, w, PartRect(TScrollerPart::UpButton).Top - Border);
    DrawCentred(canvas, FButtonDown, w, h - FButtonDown.Height());
}

// ---- selection painter ---------------------------------------------------------------------

void TDrawBackgroundSelected::Paint(Canvas::TCanvas& canvas, TRect rect, bool, int32_t margin)
{
    // Widens the area beyond the item: with margin 3 it grows 2 up and 3 down, so a height of 40
    // becomes 45. In the viewer, where items lie 3 apart, the one pixel less at the top leaves the
    // line of the previous item visible.
    rect.Top -= margin - 1;
    rect.Bottom += margin;
    if (rect.IsEmpty())
        return;
    const auto plain = [&] {
        canvas.Brush.Style = Canvas::TBrushStyle::Solid;
        canvas.Brush.Color = Color1;
        canvas.FillRect(rect);
    };
    const auto mirrored = [&] {
        const auto picture =
            GradientPaint::MakeMirroredGradientBitmap(rect.Width(), rect.Height(), Color1, false, Color2);
        canvas.Draw(rect.Left, rect.Top, picture->Image());
    };
    // Style 2 needs more than 20 rows for its two bands of 10; at 20 or fewer it takes the
    // mirrored gradient, at 21 one plain row remains between the bands. An unknown style draws
    // nothing.
    switch (Style) {
    case 0:
        plain();
        break;
    case 1:
        mirrored();
        break;
    case 2:
        if (rect.Height() <= 20) {
            mirrored();
        } else {
            plain();
            GradientPaint::FillGradientRect(canvas, Canvas::Rect(rect.Left, rect.Top, rect.Right, rect.Top + 10),
                                            Color1, 0, Color2);
            GradientPaint::FillGradientRect(canvas, Canvas::Rect(rect.Left, rect.Bottom - 10, rect.Right, rect.Bottom),
                                            Color2, 0, Color1);
        }
        break;
    default:
        break;
    }
}

// ---- item view -----------------------------------------------------------------------------

int32_t TListItemView::Layout(Canvas::TCanvas& canvas, const TRect& rect, bool draw)
{
    // The canvas is shared by the items, so the font is put back at the end; otherwise the next
    // item would start from this one's style.
    const Canvas::TFont saved = canvas.Font;
    canvas.Brush.Style = Canvas::TBrushStyle::Clear;
    canvas.SetBkMode(Canvas::TBkMode::Transparent);
    canvas.Font.Style = TitleStyle;
    canvas.Font.Color = Marked ? Canvas::clMaroon : TitleColor;
    // Measured after the title's style is set, since the height follows the current font; the
    // description is measured again in its own.
    const int32_t titleLine = canvas.TextHeight("W");
    const int32_t titleLines = FlowText(canvas, Title, rect.Left, rect.Top, rect.Right, draw);
    const int32_t descTop = rect.Top + titleLines * titleLine + 3;
    canvas.Font.Style = DescriptionStyle;
    canvas.Font.Color = DescriptionColor;
    const int32_t descLine = canvas.TextHeight("W");
    const int32_t descLines = FlowText(canvas, Description, rect.Left, descTop, rect.Right, draw);
    canvas.Font = saved;
    // The result does not depend on draw, so a measuring pass and a drawing pass agree. Two title
    // lines and three description lines of 13 give 26 + 3 + 39 = 68. The bottom of the given
    // rectangle is not used.
    const int32_t height = descTop + descLines * descLine - rect.Top;
    // Kept for the selection painter and for ItemAt, which both need the item's real extent.
    Rect = Canvas::Rect(rect.Left, rect.Top, rect.Right, rect.Top + height);
    return height;
}

// ---- data-set viewer -----------------------------------------------------------------------

TKVDataSetViewer::TKVDataSetViewer(QWidget* parent)
    : QWidget(parent),
      FSelectionPainter(std::make_unique<TDrawBackgroundSelected>()),
      FScroller(new TVertScrollerByResource(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    setCursor(Qt::ArrowCursor);
    FScroller->Viewer = this;
    FScroller->OnNotify = [this](TKVDataSetViewer*, TKVCustomScroller&, int action, int32_t value) {
        ScrollerNotify(action, value);
    };
    // Hidden until SetAdapter has given it a range.
    FScroller->hide();
}

TKVDataSetViewer::~TKVDataSetViewer() = default;

// The adapter is not owned and must outlive its use here. Setting it drops the cached views, whose
// texts belong to the previous one, and starts again from the first item.
void TKVDataSetViewer::SetAdapter(TAdapter* adapter)
{
    FAdapter = adapter;
    FItems.clear();
    FFirstShown = 0;
    FShown = 0;
    const int32_t count = Count();
    PlaceScroller();
    FScroller->SetMin(0);
    // Each index is a position: five items give 0 to 4. Fewer than two get 0 to 1, so that the
    // range is not empty.
    FScroller->SetMax(count < 2 ? 1.0f : static_cast<float>(count - 1));
    // Comes after the range is set, because SetPosition clamps to it. An empty adapter is told of
    // index 0 as well, so a listener has to check the count.
    SetSelected(0);
    FScroller->show();
    update();
}

// The index is not checked here; the callers keep it within the items. The adapter learns of it
// before OnSelectionChanged runs, so a handler finds it up to date.
void TKVDataSetViewer::SetSelected(int32_t index)
{
    FSelected = index;
    // Scrolls when the item is out of view and leaves two items above it: with items from 0 and
    // four counted, index 10 makes 8 the first. Index 4 does not scroll here, as the item after
    // the counted ones is normally on screen, clipped.
    if (index < FFirstShown || index - FFirstShown > FShown)
        FFirstShown = std::max(0, index - 2);
    if (FAdapter) {
        FAdapter->SetSelectedIndex(index);
        if (OnSelectionChanged)
            OnSelectionChanged(*this, *FAdapter, index);
    }
    FScroller->SetPosition(static_cast<float>(index));
    update();
}

// Null is ignored, so PaintNow can rely on a painter being there.
void TKVDataSetViewer::SetSelectionPainter(std::unique_ptr<TDrawBackgroundSelected> painter)
{
    if (painter)
        FSelectionPainter = std::move(painter);
}

TRect TKVDataSetViewer::ListArea() const
{
    return Canvas::Rect(8, 8, width() - kScrollerWidth - 6, height() - 6);
}

const TListItemView* TKVDataSetViewer::View(int32_t index) const
{
    const auto it = FItems.find(index);
    return it == FItems.end() ? nullptr : it->second.get();
}

int32_t TKVDataSetViewer::ItemAt(int32_t x, int32_t y) const
{
    // Knows just the items of the last painting. Each reaches 3 pixels beyond its rectangle, so
    // the gap between two items lies in both and the first one found answers.
    for (const auto& [index, view] : FItems) {
        const TRect r = view->Rect;
        if (x >= r.Left && x < r.Right && y >= r.Top - 3 && y < r.Bottom + 3)
            return index;
    }
    return -1;
}

// Needs an adapter. The texts are fetched once and kept while the item stays on screen, so a
// change in the data does not show until the view is dropped.
TListItemView& TKVDataSetViewer::ViewOf(int32_t index)
{
    std::unique_ptr<TListItemView>& view = FItems[index];
    if (!view) {
        view = std::make_unique<TListItemView>();
        view->Index = index;
        FAdapter->GetItem(index, view->Title, view->Description);
    }
    return *view;
}

const Bitmap::TBitmap& TKVDataSetViewer::PaintNow()
{
    PlaceScroller();
    const int32_t w = std::max(width() - kScrollerWidth, 1), h = std::max(height(), 1);
    FPicture = *GradientPaint::MakeFramedBitmap(w, h, Color, 1, Color);
    Canvas::TCanvas& c = FPicture.Canvas();
    c.Font.Name = "Tahoma";
    c.Pen.Color = Canvas::RGB(127, 101, 32);
    c.Pen.Width = 2;
    // With a clear brush Rectangle draws just the outline and leaves the background standing.
    c.Brush.Style = Canvas::TBrushStyle::Clear;
    c.Rectangle(0, 0, w, h);
    c.Rectangle(4, 4, w - 4, h - 4);
    c.Pen.Width = 1;

    const TRect area = ListArea();
    // Keeps the last, partly visible item off the frame.
    c.SetClipRect(area);
    // Collects the views used this time; when it replaces FItems, those that scrolled away are
    // freed and the cache stays as small as the screen.
    TKeyItemsList onScreen;
    int32_t shown = 0;
    if (FAdapter && !area.IsEmpty()) {
        const int32_t count = FAdapter->Count();
        int32_t top = area.Top + 3;
        for (int32_t i = FFirstShown; i < count; ++i) {
            TListItemView& view = ViewOf(i);
            // Asked at every painting, unlike the texts, so a changed mark shows after a plain
            // update.
            view.Marked = OnIsMarked && OnIsMarked(*this, *FAdapter, i);
            const TRect at = Canvas::Rect(area.Left, top, area.Right, area.Bottom);
            // Measures first: the selection has to be painted before the text, yet needs the
            // item's rectangle.
            const int32_t itemHeight = view.Layout(c, at, false);
            if (i == FSelected) {
                TDrawBackgroundSelected& painter = *FSelectionPainter;
                // Set at every painting, so a painter handed to SetSelectionPainter cannot keep
                // its own style and colours; it can differ in how it paints.
                painter.Style = 2;
                painter.Color1 = Canvas::RGB(232, 236, 240);
                painter.Color2 = Canvas::clWhite;
                painter.Paint(c, view.Rect, hasFocus(), 3);
            }
            view.Layout(c, at, true);
            // Drawn after the selection, which would otherwise cover this row.
            c.Pen.Color = Canvas::clBlack;
            c.MoveTo(area.Left, top + itemHeight);
            c.LineTo(area.Right, top + itemHeight);
            // Moves the pointer, not the view, so the view stays valid. The emptied entry left
            // behind disappears when FItems is replaced.
            onScreen[i] = std::move(FItems[i]);
            // The first item always counts; the first later one that does not fit is
            // drawn clipped, not counted, and ends the list.
            const bool fits = top + itemHeight <= area.Height();
            // In a widget 200 high the area is 186 high; items of 68 start at 11, 82 and 153. The
            // first two end at 79 and 150 and count, the third would end at 221, is clipped, and
            // leaves shown at 2.
            if (i == FFirstShown || fits)
                ++shown;
            if (!fits)
                break;
            top += itemHeight + 3;
        }
    }
    c.ResetClip();
    FItems = std::move(onScreen);
    FShown = shown;
    return FPicture;
}

void TKVDataSetViewer::paintEvent(QPaintEvent*)
{
    Blit(this, PaintNow());
    FScroller->update();
}

void TKVDataSetViewer::resizeEvent(QResizeEvent*)
{
    PlaceScroller();
}

void TKVDataSetViewer::PlaceScroller()
{
    const QRect at(width() - kScrollerWidth, 0, kScrollerWidth, height());
    // This runs at every painting, so the geometry is set only when it has changed.
    if (FScroller->geometry() != at)
        FScroller->setGeometry(at);
}

void TKVDataSetViewer::LineUp()
{
    if (!FAdapter)
        return;
    // Scrolls by one before selecting, so SetSelected finds the item in view. Going up from 5 as
    // the first item shows 4 at the top; without this step SetSelected would jump to 2.
    if (FSelected == FFirstShown && FSelected > 0)
        --FFirstShown;
    if (FSelected > 0)
        SetSelected(FSelected - 1);
}

void TKVDataSetViewer::LineDown()
{
    if (!FAdapter || FSelected + 1 >= Count())
        return;
    const int32_t next = FSelected + 1;
    SetSelected(next);
    // An item beyond the counted ones becomes the first, so the list turns a page instead of
    // creeping: with items from 0 and four counted, stepping to 4 puts 4 at the top.
    if (next >= FFirstShown + FShown)
        FFirstShown = next;
    update();
}

void TKVDataSetViewer::PageUp()
{
    if (!FAdapter || Count() == 0)
        return;
    // One item less than the page, so that one stays in view as a link between pages, but at least
    // one, so that paging moves on when a single item fills the list.
    const int32_t step = std::max(FShown - 1, 1);
    FFirstShown = std::max(0, FFirstShown - step);
    SetSelected(FFirstShown);
}

void TKVDataSetViewer::PageDown()
{
    const int32_t count = Count();
    if (!FAdapter || count == 0)
        return;
    const int32_t step = std::max(FShown - 1, 1);
    // Near the end the last step items are shown: with 12 items and a step of 3, the first item
    // goes from 6 to 9 and then stays at 9.
    FFirstShown = FFirstShown + step < count ? FFirstShown + step : std::max(0, count - step);
    SetSelected(FFirstShown);
}

void TKVDataSetViewer::KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Up:
        LineUp();
        break;
    case Qt::Key_Down:
        LineDown();
        break;
    case Qt::Key_PageUp:
        PageUp();
        break;
    case Qt::Key_PageDown:
        PageDown();
        break;
    case Qt::Key_Home:
        // Home and End act with Ctrl alone; without it they leave the selection as it is.
        if (ctrl && Count() > 0) {
            FFirstShown = 0;
            SetSelected(0);
        }
        break;
    case Qt::Key_End:
        if (ctrl && Count() > 0) {
            FFirstShown = std::max(0, Count() - 2);
            SetSelected(FFirstShown);
        }
        break;
    default:
        break;
    }
}

void TKVDataSetViewer::DoubleClickAt(int32_t x, int32_t y)
{
    const int32_t index = ItemAt(x, y);
    if (index >= 0)
        SetSelected(index);
    // A double click beside the items activates the one already selected. The range check matters
    // because index 0 is selected even when there are no items.
    if (FAdapter && Count() > 0 && FSelected >= 0 && FSelected < Count() && OnActivate)
        OnActivate(*this, *FAdapter, FSelected);
    update();
}

void TKVDataSetViewer::ScrollerNotify(int action, int32_t value)
{
    switch (action) {
    case saLineUp:
        LineUp();
        break;
    case saLineDown:
        LineDown();
        break;
    case saPageUp:
        PageUp();
        break;
    case saPageDown:
        PageDown();
        break;
    case saTrack:
        // With a single item the scroller's range is still 0 to 1, so a drag can send 1; such a
        // value selects nothing.
        if (value >= 0 && value < Count())
            SetSelected(value);
        update();
        FScroller->update();
        break;
    case saPosition:
        if (value >= 0 && value < Count())
            SetSelected(value);
        break;
    default:
        break;
    }
}

void TKVDataSetViewer::keyPressEvent(QKeyEvent* e)
{
    KeyDown(e->key(), e->modifiers());
}

void TKVDataSetViewer::wheelEvent(QWheelEvent* e)
{
    Wheel(e->angleDelta().y());
}

void TKVDataSetViewer::mousePressEvent(QMouseEvent* e)
{
    // Every button takes the focus, while selecting is left to the left one.
    setFocus();
    if (e->button() != Qt::LeftButton)
        return;
    const int32_t index = ItemAt(e->position().toPoint().x(), e->position().toPoint().y());
    if (index >= 0)
        SetSelected(index);
}

void TKVDataSetViewer::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        DoubleClickAt(e->position().toPoint().x(), e->position().toPoint().y());
}

void TKVDataSetViewer::focusInEvent(QFocusEvent*)
{
    setCursor(Qt::ArrowCursor);
    // Repainted on each change of focus, since the selection painter is told whether the list has
    // it.
    update();
}

void TKVDataSetViewer::focusOutEvent(QFocusEvent*)
{
    update();
}

}  // namespace KVArcComponents
