#pragma once
// The self-painted controls of the archive viewer's request builder: captioned panels, a
// background panel that its owner may paint, a vertical scroller drawn from pictures, and
// TKVDataSetViewer, an owner-drawn list that shows any tag list adapter as items of a bold
// title over a description, with a selected item, marked items, keyboard, wheel and double
// click. Every control paints through an off-screen bitmap and never erases first.
// GUI thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <QTimer>
#include <QWidget>

#include "platform/canvas/Bitmap.h"
#include "platform/canvas/Canvas.h"
#include "trends/archive/KVVariableAdapter.h"

namespace KVArcComponents {

using Canvas::TColor;
using Canvas::TRect;

// The caption bar of a TPanelWithCaption: a mirrored blue gradient with a centred text.
class TCaptionPanel : public QWidget {
public:
    explicit TCaptionPanel(QWidget* parent = nullptr);

    const std::string& Text() const { return FText; }
    void SetText(const std::string& text);
    TColor Color1 = Canvas::clBlue;
    TColor Color2 = Canvas::clNavy;
    Canvas::TFont Font;

    // The picture as the panel shows it, at its client size.
    const Bitmap::TBitmap& PaintNow();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string FText;
    Bitmap::TBitmap FPicture;
};

// A panel with an 18-pixel caption bar across its top; its one other child (the control it
// carries) is kept filling the rest.
class TPanelWithCaption : public QWidget {
public:
    static constexpr int32_t kCaptionHeight = 18;
    explicit TPanelWithCaption(QWidget* parent = nullptr);

    void SetCaption(const std::string& text);
    TCaptionPanel* CaptionPanel() const { return FCaption; }
    // The control that fills the panel below the caption (not owned apart from the panel).
    void SetClient(QWidget* client);
    QWidget* Client() const { return FClient; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void LayoutChildren();

    TCaptionPanel* FCaption;
    QWidget* FClient = nullptr;
};

// A panel filled by its owner's picture, or by a gradient of its two colours.
class TBackGroundPanel : public QWidget {
public:
    // Makes a new picture of the given size for the panel.
    using TPaintHandler = std::function<std::unique_ptr<Bitmap::TBitmap>(TBackGroundPanel&, int32_t, int32_t)>;

    explicit TBackGroundPanel(QWidget* parent = nullptr);

    TColor Color = Canvas::clWhite;
    TColor GradientColor = 0;
    // 1 a gradient over the whole panel; 2 a mirrored gradient across the height; 3 a plain
    // fill with gradient bands at the top and bottom (mirrored when 20 pixels high or less);
    // anything else a plain fill.
    int Mode = 3;
    int GradientStyle = 0;
    int32_t BandHeight = 10;
    TPaintHandler OnPaint;

    const Bitmap::TBitmap& PaintNow();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Bitmap::TBitmap FPicture;
};

class TKVDataSetViewer;

// The parts of a scroller.
enum class TScrollerPart { UpButton, DownButton, Tracker, PageUp, PageDown, None };
// What a scroller tells its viewer.
enum TScrollerAction : int { saLineUp = 0, saLineDown = 1, saPageUp = 2, saPageDown = 3, saTrack = 4, saPosition = 5 };

// A vertical scroller: two buttons, a tracker and the page areas between them. A press on
// a button or a page area notifies at once, again after 500 ms and then every 50 ms while
// the pointer stays on that part; dragging the tracker notifies the new position.
class TKVCustomScroller : public QWidget {
public:
    using TNotify = std::function<void(TKVDataSetViewer*, TKVCustomScroller&, int action, int32_t value)>;
    static constexpr int kFirstRepeatMs = 500;
    static constexpr int kRepeatMs = 50;

    explicit TKVCustomScroller(QWidget* parent = nullptr);

    float Max() const { return FMax; }
    float Min() const { return FMin; }
    float Position() const { return FPosition; }
    // The maximum; the minimum follows it down, the position moves to the minimum when it
    // falls outside.
    void SetMax(float value);
    // The minimum; the maximum follows it up, the position likewise.
    void SetMin(float value);
    // Clamped into [minimum, maximum].
    void SetPosition(float value);
    void SetColor(TColor colour);
    TColor Color() const { return FColor; }

    int32_t Border = 1;
    TColor FrameColor = Canvas::clGray;
    TKVDataSetViewer* Viewer = nullptr;
    TNotify OnNotify;
    bool Pressed() const { return FPressed; }

    virtual int32_t TrackerLength() const { return 0; }
    virtual int32_t ButtonSize() const { return 0; }
    // A part's rectangle; an empty part is (-1, -1, -1, -1).
    virtual TRect PartRect(TScrollerPart part) const;
    // The tracker's rectangle; empty (-1s) when the track is shorter than the tracker.
    virtual TRect TrackerPlacement() const;
    virtual void PaintBackground(Canvas::TCanvas& canvas);
    virtual void PaintFrame(Canvas::TCanvas& canvas);
    virtual void PaintTracker(Canvas::TCanvas& canvas);
    virtual void PaintButton(Canvas::TCanvas& canvas, bool up);
    virtual void PaintAll(Canvas::TCanvas& canvas);
    virtual void MouseDown(int32_t x, int32_t y);
    virtual void MouseUp(int32_t x, int32_t y);
    void MouseMove(int32_t x, int32_t y);

    // The part at a point of the client area.
    TScrollerPart PartAt(int32_t x, int32_t y) const;
    const Bitmap::TBitmap& PaintNow();
    // One turn of the repeat while a part is held (what the timer runs).
    void RepeatTick();
    const QTimer& RepeatTimer() const { return FRepeat; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void Notify(int action, int32_t value);

private:
    void Drag(int32_t y);

    float FMax = 100.0f, FMin = 0.0f, FPosition = 0.0f;
    TColor FColor = Canvas::clBtnFace;
    bool FPressed = false;
    TScrollerPart FHeld = TScrollerPart::None;
    QPoint FPointer;
    QTimer FRepeat;
    Bitmap::TBitmap FPicture;
};

// The scroller in flat two-tone blocks.
class TKVVertScroller : public TKVCustomScroller {
public:
    using TKVCustomScroller::TKVCustomScroller;
    int32_t TrackerLength() const override { return 40; }
    int32_t ButtonSize() const override { return 20; }
    void PaintTracker(Canvas::TCanvas& canvas) override;
    void PaintButton(Canvas::TCanvas& canvas, bool up) override;
};

// The library's scroller pictures, drawn once: magenta (16711935) is their transparent
// colour. The tracker is 14 x 40, the button 18 x 20 and the track tile 6 x 8.
constexpr TColor kPictureKey = 0xFF00FF;
const Bitmap::TBitmap& TrackerPicture();
const Bitmap::TBitmap& ButtonPicture();
const Bitmap::TBitmap& TrackPicture();

// The scroller drawn from the library's pictures: its tracker length and button size are
// its pictures' heights.
class TVertScrollerByResource : public TKVVertScroller {
public:
    explicit TVertScrollerByResource(QWidget* parent = nullptr);
    int32_t TrackerLength() const override { return FTracker.Height(); }
    int32_t ButtonSize() const override { return FButtonUp.Height(); }
    void PaintAll(Canvas::TCanvas& canvas) override;

private:
    Bitmap::TBitmap FTracker, FButtonUp, FButtonDown, FTrack;
};

// Paints the background of a selected item.
class TDrawBackgroundSelected {
public:
    virtual ~TDrawBackgroundSelected() = default;
    TColor Color1 = 12639424;
    TColor Color2 = Canvas::clGreen;
    // 0 a plain fill; 1 a mirrored gradient; 2 a plain fill with 10-pixel gradient bands at
    // the top and bottom (as 1 when 20 pixels high or less).
    int Style = 0;
    // rect grows by margin - 1 upward and margin downward.
    virtual void Paint(Canvas::TCanvas& canvas, TRect rect, bool focused, int32_t margin);
};

// One item of the viewer: a title over a description, each wrapped at blanks.
class TListItemView {
public:
    std::string Title, Description;
    int32_t Index = -1;
    bool Marked = false;
    TColor TitleColor = Canvas::clGreen;
    TColor DescriptionColor = Canvas::clBlack;
    uint8_t TitleStyle = Canvas::fsBold;
    uint8_t DescriptionStyle = 0;
    // The rectangle of the last layout.
    TRect Rect{};

    // Lays the item out from rect's top-left corner within its width, drawing when draw is
    // set; answers the height used and keeps the rectangle.
    int32_t Layout(Canvas::TCanvas& canvas, const TRect& rect, bool draw);
};

// The viewer's item views (a TKVCollection in the original; a map from adapter index).
using TKeyItemsList = std::map<int32_t, std::unique_ptr<TListItemView>>;

// An owner-drawn list over a tag list adapter (not owned).
class TKVDataSetViewer : public QWidget {
public:
    using TAdapter = KVVariableAdapter::TDataListAdapter;
    using TIndexNotify = std::function<void(TKVDataSetViewer&, TAdapter&, int32_t)>;
    using TMarkedQuery = std::function<bool(TKVDataSetViewer&, TAdapter&, int32_t)>;
    static constexpr int32_t kScrollerWidth = 20;

    explicit TKVDataSetViewer(QWidget* parent = nullptr);
    ~TKVDataSetViewer() override;

    TColor Color = Canvas::RGB(235, 225, 198);
    // Selects item 0, ranges the scroller over the items, shows it, forgets the old views.
    void SetAdapter(TAdapter* adapter);
    TAdapter* Adapter() const { return FAdapter; }
    // Selects an item (see the class comment of the source for the scrolling rule).
    void SetSelected(int32_t index);
    // Replaces (and frees) the painter; nothing given, nothing changes.
    void SetSelectionPainter(std::unique_ptr<TDrawBackgroundSelected> painter);
    TDrawBackgroundSelected& SelectionPainter() const { return *FSelectionPainter; }

    int32_t Count() const { return FAdapter ? FAdapter->Count() : 0; }
    int32_t Selected() const { return FSelected; }
    int32_t FirstShown() const { return FFirstShown; }
    int32_t ShownCount() const { return FShown; }
    TVertScrollerByResource* Scroller() const { return FScroller; }
    // The list area: (8, 8) to (client width - scroller width - 6, client height - 6).
    TRect ListArea() const;
    // The view of an item drawn by the last paint; null when it was not on screen.
    const TListItemView* View(int32_t index) const;
    // The item whose last rectangle (6 pixels taller) holds the point; -1 when none.
    int32_t ItemAt(int32_t x, int32_t y) const;

    // Keys as the operator presses them (Qt key codes).
    void KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void LineUp();
    void LineDown();
    void PageUp();
    void PageDown();
    void Wheel(int delta) { delta < 0 ? LineDown() : LineUp(); }
    void DoubleClickAt(int32_t x, int32_t y);

    // Paints the list part (without the scroller) into the viewer's picture and answers it.
    const Bitmap::TBitmap& PaintNow();

    TIndexNotify OnSelectionChanged;
    TIndexNotify OnActivate;
    TMarkedQuery OnIsMarked;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void ScrollerNotify(int action, int32_t value);
    void PlaceScroller();
    TListItemView& ViewOf(int32_t index);

    TAdapter* FAdapter = nullptr;
    std::unique_ptr<TDrawBackgroundSelected> FSelectionPainter;
    TVertScrollerByResource* FScroller;
    TKeyItemsList FItems;
    int32_t FFirstShown = 0;
    int32_t FSelected = -1;
    int32_t FShown = 0;
    Bitmap::TBitmap FPicture;
};

}  // namespace KVArcComponents
