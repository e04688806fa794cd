#pragma once
// The virtual screen (type 29): a window inside the scheme that holds other screen forms of
// the project, one visible at a time. The forms' scheme panels are embedded by the core's
// screen-forms library (GDBLoadGDBPanel and its kin) in a holder panel under a tab strip,
// the navigator. The bound tag holds the index of the visible form: a value selects the
// form, and a tab the operator picks writes its index to the tag. In a scheme editor the
// element shows a picture of its control with three sample tabs.
//
// A form that embeds, directly or through others, the scheme showing this element is not
// loaded: its tab stays empty and the refusal is journalled. A form listed more than once
// in one element is loaded once and its tabs share the panel; the panels embedded at once
// are bounded by kMaxEmbeddedPanels.
//
// Stream form: the common element record, then the property set written field by field:
// auto-size Byte, border type Byte, border width, bevel width and colour Integers, a
// reserved ShortString[255], four reserved Integers, four reserved Bytes, the 568-byte
// navigator block, the navigator's font as a DTAG font block and the form names, one a
// line, as a DTAG text block.
#include <QBrush>
#include <QFrame>
#include <QPointer>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/canvas/Canvas.h"
#include "platform/win/Window.h"
#include "scheme/frame/elements/WinElement.h"

class QLabel;
class QToolButton;

namespace OVirtualScreen {

constexpr int32_t kTypeCode = 29;

// Border types.
constexpr uint8_t vbNone = 0;
constexpr uint8_t vbSingle = 1;
constexpr uint8_t vbLowered = 2;
constexpr uint8_t vbLoweredOuter = 3;

inline constexpr const char* kNoFormsText = "Имя активной мнемосхемы не определено проектом.";
inline constexpr const char* kUnknownCaption = "unknoun";
inline constexpr const char* kCycleText =
    "Мнемосхема %s не встраивается сама в себя: виртуальный экран её не загружает.";
// Embedded panels alive at once, over all virtual screens: forms that list forms would
// otherwise multiply without end. A form beyond the budget is not loaded (its tab stays
// empty) and the first refusal is journalled.
constexpr int32_t kMaxEmbeddedPanels = 64;
inline constexpr const char* kBudgetText =
    "Мнемосхема %s не загружена: виртуальные экраны уже держат %d встроенных мнемосхем.";

#pragma pack(push, 1)
struct TNavigatorBlock {
    uint8_t Visible;
    uint8_t AtTop;
    uint8_t Dithered;
    uint8_t SoftTop;
    int32_t Color;
    int32_t SelectedColor;
    int32_t UnselectedColor;
    int32_t LeftMargin;
    uint8_t ShowHint;
    uint8_t Hint[256];  // ShortString[255]
    uint8_t Padding[3];
    uint32_t FontRef;  // meaningless in the stream
    uint8_t Reserved[284];
};
#pragma pack(pop)
static_assert(sizeof(TNavigatorBlock) == 568);
static_assert(offsetof(TNavigatorBlock, Color) == 4);
static_assert(offsetof(TNavigatorBlock, LeftMargin) == 16);
static_assert(offsetof(TNavigatorBlock, Hint) == 21);
static_assert(offsetof(TNavigatorBlock, FontRef) == 280);

class TVScreenPropertyClass {
public:
    uint8_t AutoSize = 1;
    uint8_t BorderType = vbLowered;
    int32_t BorderWidth = 0;
    int32_t BevelWidth = 1;
    int32_t Color = 0xC0C0C0;
    TNavigatorBlock Navigator{};
    Canvas::TFont Font;
    std::vector<std::string> Forms;  // UTF-8

    // The element's defaults: the navigator shown at the top, the tab strip's own colours.
    static TVScreenPropertyClass ElementDefaults();

    bool SaveToStream(Stream::TStream* stream) const;
    // Raises Stream::EStreamError for a record the stream cannot hold.
    bool LoadFromStream(Stream::TStream* stream);
};

// The panel in which the screen-forms library embeds the forms' panels; on message 0x4C8
// it hands the message's wParam to its handler.
class TGDBHolderPanel : public QWidget {
public:
    explicit TGDBHolderPanel(QWidget* parent);
    ~TGDBHolderPanel() override;
    Win::HWND Handle() const { return FHandle; }
    std::function<void(Win::WPARAM)> Handler;

private:
    Win::HWND FHandle = 0;
};

// The navigator: the strip of the forms' tabs. Its tabs are set as a whole, so a form list
// of any length is measured once (a platform tab bar lays every tab out again on each
// insertion). A press on a tab makes it current; tabs beyond the right edge are reached
// with the two arrow buttons that show there when the tabs do not fit. The strip's
// background is its parent's.
class TNavigator : public QWidget {
public:
    explicit TNavigator(QWidget* parent);

    // The tabs; the first becomes current (none without tabs), without a notice.
    void SetTabs(std::vector<QString> texts);
    int Count() const { return static_cast<int>(FTexts.size()); }
    QString TabText(int index) const;
    int CurrentIndex() const { return FCurrent; }
    // Makes a tab current and scrolls it into view; a change is told to OnCurrentChanged
    // when notify is set. An index outside the tabs changes nothing.
    void SetCurrentIndex(int index, bool notify = true);
    // The tab's rectangle in the navigator; empty for a tab scrolled out of view.
    QRect TabRect(int index) const;
    // The tab under a point; -1 when none.
    int TabAt(const QPoint& point) const;
    // The first tab shown at the left edge.
    int FirstShown() const { return FFirst; }
    void Scroll(int by);

    // The look: tab colours, the text colour, the top edge of the tabs, the margin left of
    // the first tab and whether the strip lies at the top (tabs hang down) or the bottom.
    struct TLook {
        QColor Unselected{0xD8, 0xD8, 0xD8};
        QColor Selected{Qt::white};
        QColor Text{Qt::black};
        QColor TopEdge{0xC0, 0xC0, 0xC0};
        int LeftMargin = 0;
        bool AtTop = true;
    };
    void SetLook(const TLook& look);
    const TLook& Look() const { return FLook; }

    QSize sizeHint() const override;

    QToolButton* LeftButton;
    QToolButton* RightButton;
    std::function<void(int index)> OnCurrentChanged;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The tabs' left edges from the first tab's, measured when the texts or the font
    // changed; FLeft[Count()] is the total width.
    void Measure() const;
    // The width the tabs may take: the navigator's, less the arrow buttons when shown.
    int TabArea() const;
    void PlaceButtons();

    std::vector<QString> FTexts;
    mutable std::vector<int64_t> FLeft;
    mutable bool FMeasured = false;
    TLook FLook;
    int FCurrent = -1;
    int FFirst = 0;
};

// The element's window: the tab strip and the holder panel, with the set's border.
class TScreenControl : public QFrame {
public:
    explicit TScreenControl(QWidget* parent);
    TNavigator* Tabs;
    TGDBHolderPanel* Holder;
    QLabel* Caption;  // over the holder: the design caption or the no-forms text
    void Layout(bool atTop, bool tabsVisible);
    // What the control paints behind the tabs: the strip's colour, or that colour
    // dithered with white.
    void SetStripBackground(int32_t colour, bool dithered);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool FAtTop = true;
    QBrush FStrip;
};

class TVirtualScreenElement : public WinElement::TWinElement {
public:
    TVirtualScreenElement(QWidget* owner, const Element::TElementCreateInfo& info);
    TVirtualScreenElement(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                          const Element::TPoint& a, const Element::TPoint& b);
    ~TVirtualScreenElement() override;

    bool TagValueChanged(const CoreRecords::TTagValueEntry& entry) override;
    bool EditProperties(QWidget* owner) override;
    bool SaveToStream(Stream::TStream* stream) override;
    bool LoadFromStream(Stream::TStream* stream) override;

    void ApplyProperties();
    // Run mode: a panel per listed form, the first one shown.
    void LoadForms();
    // The change from tab c to tab n: panels swapped, the tag written unless a value
    // brought it.
    void TabChange(int32_t c, int32_t n);
    // The holder's message: the tab of the panel with the handle.
    void HolderMessage(Win::WPARAM panel);

    TVScreenPropertyClass& Props() { return FProps; }
    TScreenControl* Control() const { return FControl; }
    const std::vector<uint32_t>& Panels() const { return FPanels; }
    int32_t CurrentTab() const;

protected:
    // The window is at least one pixel each way; bounds given right to left give that.
    QRect ControlRect() const override;
    // The tab strip and the holder follow the window's size.
    void ControlPlaced() override;
    // Taken at the element's place, laid out, and hidden again.
    QImage CaptureControl() override;

private:
    void Init(bool parked);

    TVScreenPropertyClass FProps;
    QPointer<TScreenControl> FControl;
    std::vector<uint32_t> FPanels;  // per form, 0 when not loaded
    bool FInValueUpdate = false;
    int32_t FShownTab = -1;
};

// The border of the type on the frame: none; a single line; a lowered bevel inside a
// spacing band (2); a spacing band inside a lowered bevel (3).
void ApplyBorder(QFrame& frame, uint8_t type, int32_t bevelWidth, int32_t borderWidth);
// The set's look on a control, the element's or the dialog's sample: border, colours, the
// navigator's place, background (dithered or plain), top edge of the tabs (soft or a
// sharp black line), left margin, hint and font (face, size, style and colour), and the
// layout. The tabs themselves are the caller's.
void ApplyLook(TScreenControl& control, const TVScreenPropertyClass& props);

// The panel maker the screen-forms library embeds forms with: scheme panels of this
// library inside a holder panel.
void InstallFormPanels();

}  // namespace OVirtualScreen
