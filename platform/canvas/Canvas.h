#pragma once
// A drawing surface with the pixel rules of the original platform's GDI and the class
// library's canvas: colours as $00BBGGRR integers, cosmetic width-1 pens that leave a
// line's last point unpainted, geometric pens (width 2 and up) with round caps and joins,
// shapes that cover left/top but not right/bottom, ellipses and round-rectangle corners
// traced by an integer step walk, polygons filled by the alternate rule, 8x8 hatch brushes
// aligned to the image origin, an opaque or transparent background behind styled pens,
// hatches and text, flood fills, and text in 96-DPI fonts. The rules are the reference
// renderer's; the comments on the calls below name them. It draws on a QImage (Format_RGB32 or Format_ARGB32) that the
// caller owns; every pixel it writes keeps the fourth byte at 0, as the platform's 32-bit
// device-independent bitmaps do, so whole pixels compare equal to $00RRGGBB values.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include <QColor>
#include <QImage>

class QFont;

namespace Canvas {

// ---- geometry ----------------------------------------------------------------------------

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
    int32_t cx = 0;
    int32_t cy = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

TRect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom);
TRect Bounds(int32_t left, int32_t top, int32_t width, int32_t height);
// Left <= Right and Top <= Bottom.
TRect NormalizeRect(const TRect& r);
// Empty rectangle (all zero) when the two do not overlap.
TRect IntersectRect(const TRect& a, const TRect& b);

// ---- integer arithmetic ------------------------------------------------------------------

// Float to integer with a guard: NaN gives 0, infinities and values beyond the 32-bit range
// give the nearest end of the range. RoundToInt rounds halves to even, TruncToInt toward zero.
int32_t RoundToInt(double value);
int32_t TruncToInt(double value);

// ---- colours -----------------------------------------------------------------------------

using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// System colours: $FF000000 plus the index of the platform's colour table.
constexpr TColor SystemColor(int index)
{
    return static_cast<TColor>(0xFF000000u | static_cast<uint32_t>(index));
}
constexpr TColor clScrollBar = SystemColor(0);
constexpr TColor clBackground = SystemColor(1);
constexpr TColor clActiveCaption = SystemColor(2);
constexpr TColor clInactiveCaption = SystemColor(3);
constexpr TColor clMenu = SystemColor(4);
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowFrame = SystemColor(6);
constexpr TColor clMenuText = SystemColor(7);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clCaptionText = SystemColor(9);
constexpr TColor clActiveBorder = SystemColor(10);
constexpr TColor clInactiveBorder = SystemColor(11);
constexpr TColor clAppWorkSpace = SystemColor(12);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);
constexpr TColor clInactiveCaptionText = SystemColor(19);
constexpr TColor clBtnHighlight = SystemColor(20);
constexpr TColor cl3DDkShadow = SystemColor(21);
constexpr TColor cl3DLight = SystemColor(22);
constexpr TColor clInfoText = SystemColor(23);
constexpr TColor clInfoBk = SystemColor(24);
constexpr TColor clHotLight = SystemColor(26);
constexpr TColor clGradientActiveCaption = SystemColor(27);
constexpr TColor clGradientInactiveCaption = SystemColor(28);
constexpr TColor clMenuHighlight = SystemColor(29);
constexpr TColor clMenuBar = SystemColor(30);

// A negative colour is looked up in the fixed system colour table: the original platform's
// classic "Standard" scheme at 96 DPI (button face $C8D0D4, shadow $808080, 3-D dark shadow
// $404040, highlight $6A240A, info background $E1FFFF, ...). It is not the reference
// renderer's scheme (face $F5F5F5 there); tests compare frames by colour role. An index
// past the table gives black; any other value passes unchanged.
TColor ColorToRGB(TColor color);
// The 32-bit pixel this canvas writes for a colour: $00RRGGBB, fourth byte 0.
uint32_t ColorToPixel(TColor color);
// The colour of a pixel (fourth byte ignored).
TColor PixelToColor(uint32_t pixel);
inline TColor RGB(int r, int g, int b)
{
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}

// ---- pens, brushes, fonts ----------------------------------------------------------------

// The class library's ordinal values, as stored records carry them.
enum class TPenStyle : uint8_t { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, Clear = 5 };
enum class TBrushStyle : uint8_t {
    Solid = 0,
    Clear = 1,
    Horizontal = 2,
    Vertical = 3,
    FDiagonal = 4,
    BDiagonal = 5,
    Cross = 6,
    DiagCross = 7
};
// A stored brush style number; values outside 0..7 give Solid.
TBrushStyle BrushStyleFromInt(int value);

struct TPen {
    TColor Color = clBlack;
    int32_t Width = 1;  // below 1 counts as 1
    TPenStyle Style = TPenStyle::Solid;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::Solid;
    friend bool operator==(const TBrush&, const TBrush&) = default;
};

enum class TFontPitch : uint8_t { Default = 0, Variable = 1, Fixed = 2 };
enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

constexpr int ScreenPixelsPerInch = 96;

struct TFont {
    std::string Name = "MS Sans Serif";
    // Negative: character height in pixels (the em size); positive: cell height
    // (ascent plus descent); 0: the default height.
    int32_t Height = -11;
    TFontPitch Pitch = TFontPitch::Default;
    uint8_t Style = 0;  // TFontStyle bits
    uint8_t Charset = 1;
    TColor Color = clWindowText;
    friend bool operator==(const TFont&, const TFont&) = default;

    // Points at 96 DPI: Size = -MulDiv(Height, 72, 96), Height = -MulDiv(Size, 96, 72).
    int32_t Size() const;
    void SetSize(int32_t points);
};

// The installed face that stands in for one of the original face names: metric-compatible
// Liberation faces for Arial, Times New Roman and Courier New, DejaVu for Verdana and Tahoma.
// Other names pass unchanged.
std::string MapFaceName(const std::string& name);
// The Qt colour of a colour value (system colours resolved), and back (alpha dropped).
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);
// The Qt font of a TFont at 96 DPI, without antialiasing (the platform draws text in
// single-colour pixels).
QFont ToQFont(const TFont& font);

// The Qt side of a TFont: the font, its cell metrics and the rounded glyph advances.
struct TFontInfo;

// ---- the canvas --------------------------------------------------------------------------

enum class TFillStyle { Border, Surface };

// Background mode, with the platform's values.
enum class TBkMode : uint8_t { Transparent = 1, Opaque = 2 };

// DrawText flags, with the platform's values.
enum : uint32_t {
    DT_TOP = 0x0,
    DT_LEFT = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_NOCLIP = 0x100,
    DT_CALCRECT = 0x400,
    DT_NOPREFIX = 0x800
};

class TCanvas {
public:
    TCanvas() = default;
    explicit TCanvas(QImage* image);

    TPen Pen;
    TBrush Brush;
    TFont Font;

    // The image drawn on (not owned). Without an image every drawing call does nothing and
    // Pixels reads -1. Setting an image resets the clip rectangle to the whole image.
    QImage* Image() const { return FImage; }
    void SetImage(QImage* image);

    // Drawing is limited to this rectangle (always inside the image).
    TRect ClipRect() const { return FClip; }
    void SetClipRect(const TRect& r);
    void ResetClip();

    // What fills the gaps of dashed and dotted pens, the clear bits of hatch brushes and the
    // cell behind text. As in the class library, the brush sets it: a solid brush makes it
    // opaque in the brush colour, any other brush transparent. SetBkMode and SetBkColor
    // override that until the brush next changes (style or colour).
    TBkMode BkMode() const;
    TColor BkColor() const;
    void SetBkMode(TBkMode mode);
    void SetBkColor(TColor color);

    TPoint PenPos() const { return FPenPos; }
    void SetPenPos(TPoint p) { FPenPos = p; }
    void MoveTo(int32_t x, int32_t y);
    // From the pen position to (x, y), which becomes the pen position; (x, y) itself is
    // not painted by a width-1 pen. A wider pen paints the segment's body (a quadrilateral
    // of whole-pixel corners, the half widths rounded on each side) and a round cap at
    // both ends: the pixels of a width x width ellipse centred on the point (its box
    // starts width / 2 up and left). Dashed styles draw solid at widths above 1.
    void LineTo(int32_t x, int32_t y);
    // The segments in turn; a styled pen's pattern runs on across them. A wide pen's joins
    // are its round tip at every vertex.
    void Polyline(std::span<const TPoint> points);
    // Closed and filled with the brush by the alternate rule, outlined with the pen.
    void Polygon(std::span<const TPoint> points);

    // Outline on (Left, Top)..(Right - 1, Bottom - 1), walked counter-clockwise from the
    // top-right corner; the brush fills the pixels inside it. With a clear pen the fill
    // covers Left..Right - 2 by Top..Bottom - 2. A 1 x 1 box paints nothing (the outline
    // walk has no length).
    void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    // The brush over Left..Right - 1, Top..Bottom - 1; no pen. A hatch brush paints its
    // clear bits in the background colour when the background is opaque.
    void FillRect(const TRect& r);
    // A one-pixel frame in the brush colour on the edges of the same area.
    void FrameRect(const TRect& r);
    // The outline is an integer step walk around the box: each quarter starts at the middle
    // of a side and steps one pixel at a time, choosing x, y or both by the sign of a
    // midpoint error term, until it reaches the middle of the next side (tall boxes whose
    // walk ends early are finished with a straight run to the edge). The brush fills each
    // row between the walk's outermost pixels, the pen then paints the walk, counter-
    // clockwise from the upper end of the right side (so dash patterns start there).
    // Boxes 1 or 2 pixels wide or high are drawn as Rectangle; very large boxes (over
    // 32768 pixels) take the pixel-centre-inside rule instead of the walk. A wide pen
    // paints its tip at every pixel of the walk and the body between them.
    void Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
    // Corners are the quarters of the walk of a w x h ellipse (w and h cut to the box),
    // joined by straight sides; w or h of 0 gives Rectangle.
    void RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t w, int32_t h);
    // The wedge of the ellipse in the box, counter-clockwise from the radial through
    // (x1, y1) to the radial through (x2, y2); equal radials give the whole ellipse.
    void Pie(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

    // Border: the 4-connected area around (x, y) up to pixels of colour; Surface: the
    // 4-connected area of pixels equal to colour. Filled with the brush; nothing when the
    // start pixel does not qualify or lies outside the clip rectangle.
    void FloodFill(int32_t x, int32_t y, TColor color, TFillStyle style);

    // Pixels: -1 outside the image or the clip rectangle.
    TColor GetPixel(int32_t x, int32_t y) const;
    void SetPixel(int32_t x, int32_t y, TColor color);

    // Text with its cell's top-left corner at (x, y), in the font's colour, on the
    // background colour when the background is opaque; the pen position moves to
    // (x + width, y).
    void TextOut(int32_t x, int32_t y, const std::string& text);
    // As TextOut, clipped to r (the background is painted over r when it is opaque).
    void TextRect(const TRect& r, int32_t x, int32_t y, const std::string& text);
    int32_t TextWidth(const std::string& text) const;
    int32_t TextHeight(const std::string& text) const;
    TSize TextExtent(const std::string& text) const;
    // The platform's DrawText with the DT_ flags above. Returns the text height (with
    // DT_VCENTER or DT_BOTTOM the offset from r.Top to the bottom of the text); with
    // DT_CALCRECT nothing is drawn and r's right and bottom are set to bound the text.
    int32_t DrawText(const std::string& text, TRect& r, uint32_t flags);

    // Copies of a source image's colours (alpha ignored), clipped to the clip rectangle.
    void Draw(int32_t x, int32_t y, const QImage& source);
    // Nearest pixel: destination pixel i of a dimension takes source pixel i * src / dest.
    void StretchDraw(const TRect& dest, const QImage& source);
    void CopyRect(const TRect& dest, const QImage& source, const TRect& sourceRect);

private:
    const struct TFontInfo& FontInfo() const;

    struct TBackground {
        bool Set = false;  // SetBkMode or SetBkColor called since the brush last changed
        TBrush Under;      // the brush they were called under
        TBkMode Mode = TBkMode::Opaque;
        TColor Color = clWhite;
    };

    QImage* FImage = nullptr;
    TBackground FBk;
    mutable std::shared_ptr<TFontInfo> FFontInfo;  // Font as Qt sees it, rebuilt when Font changes
    TRect FClip;
    TPoint FPenPos;
};

}  // namespace Canvas
