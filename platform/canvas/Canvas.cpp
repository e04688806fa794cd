#include "platform/canvas/Canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

#include "platform/format/NumFmt.h"

namespace Canvas {

// ---- geometry ----------------------------------------------------------------------------

TRect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return {left, top, right, bottom};
}

TRect Bounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    return {left, top, left + width, top + height};
}

TRect NormalizeRect(const TRect& r)
{
    return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right), std::max(r.Top, r.Bottom)};
}

TRect IntersectRect(const TRect& a, const TRect& b)
{
    TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
    if (r.IsEmpty())
        return {};
    return r;
}

// ---- integer arithmetic ------------------------------------------------------------------

namespace {

double ClampToInt32Range(double v)
{
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return v;
}

int32_t FloorToInt(double v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<int32_t>(std::floor(ClampToInt32Range(v)));
}

int32_t CeilToInt(double v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<int32_t>(std::ceil(ClampToInt32Range(v)));
}

int64_t FloorDiv(__int128 num, __int128 den)
{
    // den > 0
    __int128 q = num / den;
    if ((num % den) != 0 && num < 0)
        --q;
    return static_cast<int64_t>(q);
}

int64_t CeilDiv(__int128 num, __int128 den)
{
    return -FloorDiv(-num, den);
}

int64_t Width64(const TRect& r)
{
    return static_cast<int64_t>(r.Right) - r.Left;
}
int64_t Height64(const TRect& r)
{
    return static_cast<int64_t>(r.Bottom) - r.Top;
}

int32_t ClampInt(int64_t v)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

int32_t RoundToInt(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int32_t>(NumFmt::Round(ClampToInt32Range(value)));
}

int32_t TruncToInt(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int32_t>(std::trunc(ClampToInt32Range(value)));
}

// ---- colours -----------------------------------------------------------------------------

namespace {

// The platform's classic colour scheme, indexed by the low byte of a system colour.
constexpr std::array<TColor, 31> SystemColors = {
    0xC8D0D4,  // 0 scroll bar
    0xA56E3A,  // 1 desktop
    0x6A240A,  // 2 active caption
    0x808080,  // 3 inactive caption
    0xC8D0D4,  // 4 menu
    0xFFFFFF,  // 5 window
    0x000000,  // 6 window frame
    0x000000,  // 7 menu text
    0x000000,  // 8 window text
    0xFFFFFF,  // 9 caption text
    0xC8D0D4,  // 10 active border
    0xC8D0D4,  // 11 inactive border
    0x808080,  // 12 application work space
    0x6A240A,  // 13 highlight
    0xFFFFFF,  // 14 highlight text
    0xC8D0D4,  // 15 button face
    0x808080,  // 16 button shadow
    0x808080,  // 17 grey text
    0x000000,  // 18 button text
    0xC8D0D4,  // 19 inactive caption text
    0xFFFFFF,  // 20 button highlight
    0x404040,  // 21 3-D dark shadow
    0xC8D0D4,  // 22 3-D light
    0x000000,  // 23 info text
    0xE1FFFF,  // 24 info background
    0xB5B5B5,  // 25 (unused slot)
    0x800000,  // 26 hot light
    0xF0CAA6,  // 27 gradient of the active caption
    0xC0C0C0,  // 28 gradient of the inactive caption
    0xC56A31,  // 29 menu highlight
    0xC8D0D4,  // 30 menu bar
};

}  // namespace

TColor ColorToRGB(TColor color)
{
    if (color >= 0)
        return color;
    uint32_t index = static_cast<uint32_t>(color) & 0xFF;
    return index < SystemColors.size() ? SystemColors[index] : clBlack;
}

uint32_t ColorToPixel(TColor color)
{
    uint32_t c = static_cast<uint32_t>(ColorToRGB(color));
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

TColor PixelToColor(uint32_t pixel)
{
    return static_cast<TColor>(((pixel & 0xFF) << 16) | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF));
}

TBrushStyle BrushStyleFromInt(int value)
{
    if (value < 0 || value > 7)
        return TBrushStyle::Solid;
    return static_cast<TBrushStyle>(value);
}

// ---- fonts -------------------------------------------------------------------------------

int32_t TFont::Size() const
{
    return -NumFmt::MulDiv(Height, 72, ScreenPixelsPerInch);
}

void TFont::SetSize(int32_t points)
{
    Height = -NumFmt::MulDiv(points, ScreenPixelsPerInch, 72);
}

std::string MapFaceName(const std::string& name)
{
    struct TFace {
        const char* Original;
        const char* Installed;
    };
    static constexpr TFace faces[] = {
        {"MS Sans Serif", "Liberation Sans"}, {"Microsoft Sans Serif", "Liberation Sans"},
        {"Arial", "Liberation Sans"},         {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},   {"Verdana", "DejaVu Sans"},
        {"Tahoma", "DejaVu Sans Condensed"},
    };
    QString q = QString::fromStdString(name).trimmed();
    for (const TFace& f : faces)
        if (q.compare(QLatin1String(f.Original), Qt::CaseInsensitive) == 0)
            return f.Installed;
    return name;
}

namespace {

constexpr int DefaultFontHeight = -11;

// Pixel size (em) of a font whose cell height (ascent + descent) is the given height.
int EmForCellHeight(const QFont& base, int cellHeight)
{
    QFont probe = base;
    probe.setPixelSize(100);
    QFontMetricsF m(probe);
    double cell = m.ascent() + m.descent();
    if (!(cell > 0))
        return cellHeight;
    return std::max(1, RoundToInt(cellHeight * 100.0 / cell));
}

}  // namespace

QColor ToQColor(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

TColor FromQColor(const QColor& color)
{
    return RGB(color.red(), color.green(), color.blue());
}

QFont ToQFont(const TFont& font)
{
    QFont q;
    std::string mapped = MapFaceName(font.Name);
    // DejaVu's condensed face is a stretch of the family, not a family of its own.
    if (mapped == "DejaVu Sans Condensed") {
        q.setFamily(QStringLiteral("DejaVu Sans"));
        q.setStretch(QFont::SemiCondensed);
    } else {
        q.setFamily(QString::fromStdString(mapped));
    }
    if (font.Pitch == TFontPitch::Fixed)
        q.setFixedPitch(true);
    q.setBold((font.Style & fsBold) != 0);
    q.setItalic((font.Style & fsItalic) != 0);
    q.setUnderline((font.Style & fsUnderline) != 0);
    q.setStrikeOut((font.Style & fsStrikeOut) != 0);
    q.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    // Advances come from the design metrics rounded per glyph, as the platform lays text out;
    // the hinter of the font engine here would narrow some glyphs by a pixel.
    q.setHintingPreference(QFont::PreferNoHinting);
    q.setKerning(false);
    int height = font.Height == 0 ? DefaultFontHeight : font.Height;
    if (height < 0)
        q.setPixelSize(std::max(1, height == std::numeric_limits<int32_t>::min() ? 1 : -height));
    else
        q.setPixelSize(EmForCellHeight(q, height));
    return q;
}

// ---- pixel plumbing ----------------------------------------------------------------------

namespace {

constexpr uint8_t HatchPatterns[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

bool HatchBit(TBrushStyle style, int32_t x, int32_t y)
{
    int index = static_cast<int>(style) - static_cast<int>(TBrushStyle::Horizontal);
    uint8_t row = HatchPatterns[index][y & 7];
    return (row & (0x80 >> (x & 7))) != 0;
}

inline uint32_t* PixelAt(QImage& img, int32_t x, int32_t y)
{
    return reinterpret_cast<uint32_t*>(img.scanLine(y)) + x;
}

inline bool InRect(const TRect& r, int64_t x, int64_t y)
{
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

// A set of pixels over an area, built before painting so that a fill never reads what it
// has just written.
struct TMask {
    TRect Area;
    std::vector<uint8_t> Bits;

    explicit TMask(const TRect& area) : Area(area)
    {
        if (!Area.IsEmpty())
            Bits.assign(static_cast<size_t>(Area.Width()) * static_cast<size_t>(Area.Height()), 0);
    }
    bool Get(int32_t x, int32_t y) const
    {
        if (!InRect(Area, x, y))
            return false;
        return Bits[static_cast<size_t>(y - Area.Top) * Area.Width() + (x - Area.Left)] != 0;
    }
    void Set(int32_t x, int32_t y) { Bits[static_cast<size_t>(y - Area.Top) * Area.Width() + (x - Area.Left)] = 1; }
    // Pixels [xl, xr) of row y, cut to the area.
    void Span(int32_t y, int64_t xl, int64_t xr)
    {
        if (y < Area.Top || y >= Area.Bottom)
            return;
        int64_t a = std::max<int64_t>(xl, Area.Left);
        int64_t b = std::min<int64_t>(xr, Area.Right);
        for (int64_t x = a; x < b; ++x)
            Set(static_cast<int32_t>(x), y);
    }
    // Inside and all four neighbours inside.
    bool Interior(int32_t x, int32_t y) const
    {
        return Get(x, y) && Get(x - 1, y) && Get(x + 1, y) && Get(x, y - 1) && Get(x, y + 1);
    }
};

// The area a shape's mask needs: its box, cut to the clip rectangle widened by one pixel
// so that outline pixels at the clip edge still see their outside neighbours.
TRect MaskArea(const TRect& box, const TRect& clip)
{
    TRect wide{clip.Left - 1, clip.Top - 1, clip.Right + 1, clip.Bottom + 1};
    return IntersectRect(box, wide);
}

// What the background of styled pens and hatch brushes does: nothing (transparent) or
// paint the gap pixels.
struct TBackdrop {
    bool Opaque = false;
    uint32_t Pixel = 0;
};

struct TPainter {
    QImage& Img;
    TRect Clip;
    TBackdrop Bk;
    // The pixels, taken once (QImage::scanLine checks for sharing on every call).
    uchar* Bits = Img.bits();
    qsizetype Stride = Img.bytesPerLine();

    uint32_t* Row(int64_t y) { return reinterpret_cast<uint32_t*>(Bits + y * Stride); }

    void Put(int64_t x, int64_t y, uint32_t pixel)
    {
        if (InRect(Clip, x, y))
            Row(y)[x] = pixel;
    }

    // Pixels [xl, xr) of row y in one colour, cut to the clip rectangle.
    void Span(int64_t y, int64_t xl, int64_t xr, uint32_t pixel)
    {
        if (y < Clip.Top || y >= Clip.Bottom)
            return;
        int64_t a = std::max<int64_t>(xl, Clip.Left);
        int64_t b = std::min<int64_t>(xr, Clip.Right);
        if (a < b)
            std::fill_n(Row(y) + a, b - a, pixel);
    }

    // The brush over pixels [xl, xr) of row y: hatch bits in the brush colour, the other
    // bits in the background colour when it is opaque.
    void BrushSpan(int64_t y, int64_t xl, int64_t xr, const TBrush& brush)
    {
        if (brush.Style == TBrushStyle::Clear || y < Clip.Top || y >= Clip.Bottom)
            return;
        uint32_t pixel = ColorToPixel(brush.Color);
        if (brush.Style == TBrushStyle::Solid) {
            Span(y, xl, xr, pixel);
            return;
        }
        int64_t a = std::max<int64_t>(xl, Clip.Left);
        int64_t b = std::min<int64_t>(xr, Clip.Right);
        uint32_t* row = Row(y);
        for (int64_t x = a; x < b; ++x) {
            if (HatchBit(brush.Style, static_cast<int32_t>(x), static_cast<int32_t>(y)))
                row[x] = pixel;
            else if (Bk.Opaque)
                row[x] = Bk.Pixel;
        }
    }

    // The brush over the mask's pixels; with interiorOnly, over those not on its boundary.
    void FillMask(const TMask& mask, const TBrush& brush, bool interiorOnly)
    {
        if (brush.Style == TBrushStyle::Clear)
            return;
        TRect r = IntersectRect(mask.Area, Clip);
        for (int32_t y = r.Top; y < r.Bottom; ++y)
            for (int32_t x = r.Left; x < r.Right; ++x)
                if (interiorOnly ? mask.Interior(x, y) : mask.Get(x, y))
                    BrushSpan(y, x, x + 1, brush);
    }

    void OutlineMask(const TMask& mask, uint32_t pixel)
    {
        TRect r = IntersectRect(mask.Area, Clip);
        for (int32_t y = r.Top; y < r.Bottom; ++y)
            for (int32_t x = r.Left; x < r.Right; ++x)
                if (mask.Get(x, y) && !mask.Interior(x, y))
                    Put(x, y, pixel);
    }
};

// On/off run lengths of the cosmetic pen styles, in pixels along the major axis.
std::span<const int> PenPattern(TPenStyle style)
{
    static constexpr int dash[] = {18, 6};
    static constexpr int dot[] = {3, 3};
    static constexpr int dashDot[] = {9, 6, 3, 6};
    switch (style) {
    case TPenStyle::Dash:
        return dash;
    case TPenStyle::Dot:
        return dot;
    case TPenStyle::DashDot:
        return dashDot;
    default:
        return {};
    }
}

bool PatternOn(std::span<const int> pattern, int64_t pos)
{
    if (pattern.empty())
        return true;
    int period = 0;
    for (int n : pattern)
        period += n;
    int64_t p = pos % period;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (p < pattern[i])
            return i % 2 == 0;
        p -= pattern[i];
    }
    return true;
}

// A width-1 line from (x0, y0) towards (x1, y1), the end point excluded. The minor
// coordinate of step i is the exact one rounded to the nearest pixel, halves toward the
// smaller coordinate. patternPos counts steps across the segments of one figure; the gaps
// of a styled pen take the background when it is opaque.
void CosmeticLine(TPainter& p, int64_t x0, int64_t y0, int64_t x1, int64_t y1, const TPen& pen, int64_t& patternPos)
{
    int64_t dx = x1 - x0;
    int64_t dy = y1 - y0;
    bool xMajor = std::llabs(dx) >= std::llabs(dy);
    int64_t n = xMajor ? std::llabs(dx) : std::llabs(dy);
    if (n == 0)
        return;
    int64_t major0 = xMajor ? x0 : y0;
    int64_t minor0 = xMajor ? y0 : x0;
    int64_t dMinor = xMajor ? dy : dx;
    int64_t step = (xMajor ? dx : dy) > 0 ? 1 : -1;
    int64_t lo = xMajor ? p.Clip.Left : p.Clip.Top;
    int64_t hi = xMajor ? p.Clip.Right : p.Clip.Bottom;
    int64_t iFrom, iTo;  // [iFrom, iTo)
    if (step > 0) {
        iFrom = lo - major0;
        iTo = hi - major0;
    } else {
        iFrom = major0 - hi + 1;
        iTo = major0 - lo + 1;
    }
    iFrom = std::max<int64_t>(iFrom, 0);
    iTo = std::min<int64_t>(iTo, n);
    auto pattern = PenPattern(pen.Style);
    uint32_t penPixel = ColorToPixel(pen.Color);
    for (int64_t i = iFrom; i < iTo; ++i) {
        int64_t major = major0 + step * i;
        int64_t minor = minor0 + CeilDiv(static_cast<__int128>(2) * dMinor * i - n, static_cast<__int128>(2) * n);
        int64_t x = xMajor ? major : minor;
        int64_t y = xMajor ? minor : major;
        if (PatternOn(pattern, patternPos + i))
            p.Put(x, y, penPixel);
        else if (p.Bk.Opaque)
            p.Put(x, y, p.Bk.Pixel);
    }
    patternPos += n;
}

bool IsWide(const TPen& pen)
{
    return pen.Width > 1;
}

struct TPt {
    int64_t X = 0;
    int64_t Y = 0;
    friend bool operator==(const TPt&, const TPt&) = default;
};

// Corner ellipses larger than this take the pixel-centre rule instead of the step walk
// (whose length grows with the size and whose error terms must stay within 64 bits).
constexpr int64_t WalkLimit = 32768;

// The lower-right quarter of the outline walk of a w x h ellipse (w, h >= 1), relative to
// its box: from the middle of the right side, (w - 1, h / 2), one pixel at a time to the
// middle of the bottom. The error term is the ellipse equation at the midpoint of the next
// candidate steps, scaled to integers; x steps when the error allows it, y likewise, both
// for a diagonal step. A tall narrow box can reach the middle column before the bottom
// row; a straight run down that column finishes it.
std::vector<TPt> QuarterWalk(int64_t w, int64_t h)
{
    std::vector<TPt> pts;
    const int64_t a = w - 1, b = h - 1;
    const int64_t asq = 8 * a * a, bsq = 8 * b * b;
    int64_t dx = 4 * b * b * (1 - a);
    int64_t dy = 4 * a * a * (1 + b % 2);
    int64_t err = dx + dy + a * a * (b % 2);
    int64_t x = w - 1, y = h / 2;
    while (x >= w / 2 && y < h) {
        const int64_t e2 = 2 * err;
        pts.push_back({x, y});
        if (e2 >= dx) {
            --x;
            dx += bsq;
            err += dx;
        }
        if (e2 <= dy) {
            ++y;
            dy += asq;
            err += dy;
        }
    }
    for (int64_t ty = pts.back().Y + 1; ty < h; ++ty)
        pts.push_back({w / 2, ty});
    return pts;
}

// The closed outline walk of a w x h box with cw x ch corner quarters (1 <= cw <= w,
// 1 <= ch <= h), relative to the box: its corners in order counter-clockwise on the
// screen, starting at the upper end of the right side; each vertex is one pixel from the
// next, except across the straight sides of a round rectangle.
std::vector<TPt> OutlineWalk(int64_t w, int64_t h, int64_t cw, int64_t ch)
{
    const std::vector<TPt> q = QuarterWalk(cw, ch);
    const int64_t ox = w - cw, oy = h - ch;
    std::vector<TPt> v;
    v.reserve(q.size() * 4);
    auto push = [&v](TPt p) {
        if (v.empty() || !(v.back() == p))
            v.push_back(p);
    };
    for (const TPt& p : q)
        push({p.X + ox, ch - 1 - p.Y});
    for (auto it = q.rbegin(); it != q.rend(); ++it)
        push({cw - 1 - it->X, ch - 1 - it->Y});
    for (const TPt& p : q)
        push({cw - 1 - p.X, p.Y + oy});
    for (auto it = q.rbegin(); it != q.rend(); ++it)
        push({it->X + ox, it->Y + oy});
    if (v.size() > 1 && v.front() == v.back())
        v.pop_back();
    return v;
}

// Row spans of the area inside a walk: each row from its leftmost to its rightmost walk
// pixel. The corner arcs take the first and last ch - ch / 2 rows; the rows between them
// (the straight sides of a round rectangle) span the box.
class TWalkRows {
public:
    TWalkRows(const std::vector<TPt>& walk, int64_t w, int64_t h, int64_t ch)
        : FW(w), FH(h), FArc(ch - ch / 2), FTop(FArc, {w, -1}), FBottom(FArc, {w, -1})
    {
        for (const TPt& p : walk) {
            if (p.Y < FArc)
                Widen(FTop[p.Y], p.X);
            if (p.Y >= FH - FArc)
                Widen(FBottom[p.Y - (FH - FArc)], p.X);
        }
    }
    // [xl, xr) of row y, relative to the box; empty when xl >= xr.
    std::pair<int64_t, int64_t> Row(int64_t y) const
    {
        std::pair<int64_t, int64_t> r{0, FW - 1};
        if (y < FArc)
            r = FTop[y];
        else if (y >= FH - FArc)
            r = FBottom[y - (FH - FArc)];
        return {r.first, r.second + 1};
    }

private:
    static void Widen(std::pair<int64_t, int64_t>& r, int64_t x)
    {
        r.first = std::min(r.first, x);
        r.second = std::max(r.second, x);
    }
    int64_t FW, FH, FArc;
    std::vector<std::pair<int64_t, int64_t>> FTop, FBottom;
};

// Rows of the ellipse inscribed in the box by the pixel-centre rule: a pixel is inside
// when its centre offset from the box centre lies within the ellipse of half the box's
// width and height. Used for boxes too large for the step walk.
void EllipseRow(const TRect& box, int32_t y, int64_t& xl, int64_t& xr)
{
    double a = (static_cast<double>(box.Right) - box.Left) / 2.0;
    double b = (static_cast<double>(box.Bottom) - box.Top) / 2.0;
    double cx = (static_cast<double>(box.Left) + box.Right - 1) / 2.0;
    double cy = (static_cast<double>(box.Top) + box.Bottom - 1) / 2.0;
    double dy = (y - cy) / b;
    double t = 1.0 - dy * dy;
    if (!(t >= 0) || a <= 0 || b <= 0) {
        xl = xr = 0;
        return;
    }
    double hw = a * std::sqrt(t);
    xl = CeilToInt(cx - hw);
    xr = static_cast<int64_t>(FloorToInt(cx + hw)) + 1;
}

// The pixels of a box with cw x ch corner quarters (the area Ellipse and RoundRect fill),
// as a mask over the given area.
void RoundedMask(TMask& mask, const TRect& box, int64_t cw, int64_t ch)
{
    const int64_t w = Width64(box), h = Height64(box);
    if (cw <= WalkLimit && ch <= WalkLimit) {
        TWalkRows rows(OutlineWalk(w, h, cw, ch), w, h, ch);
        for (int32_t y = mask.Area.Top; y < mask.Area.Bottom; ++y) {
            auto [xl, xr] = rows.Row(static_cast<int64_t>(y) - box.Top);
            mask.Span(y, box.Left + xl, box.Left + xr);
        }
        return;
    }
    const TRect corner{0, 0, ClampInt(cw), ClampInt(ch)};
    for (int32_t y = mask.Area.Top; y < mask.Area.Bottom; ++y) {
        int64_t xl = box.Left, xr = box.Right;
        int64_t j = -1;
        if (static_cast<int64_t>(y - box.Top) * 2 < ch)
            j = y - box.Top;
        else if ((static_cast<int64_t>(box.Bottom) - 1 - y) * 2 < ch)
            j = static_cast<int64_t>(y) - (box.Bottom - ch);
        if (j >= 0) {
            int64_t el, er;
            EllipseRow(corner, static_cast<int32_t>(j), el, er);
            if (er <= el)
                continue;
            xl = box.Left + el;
            xr = static_cast<int64_t>(box.Right) - cw + er;
        }
        mask.Span(y, xl, xr);
    }
}

// The pen tip of a geometric pen: the pixels of a width x width ellipse whose box starts
// width / 2 up and left of the point, as row spans relative to the point.
struct TPenTip {
    int64_t Top = 0;                                // first row, relative
    std::vector<std::pair<int64_t, int64_t>> Rows;  // [xl, xr) relative

    explicit TPenTip(int64_t width)
    {
        const int64_t lead = width / 2;
        Top = -lead;
        Rows.reserve(static_cast<size_t>(width));
        if (width <= 2) {  // a box this thin is a plain rectangle
            for (int64_t y = 0; y < width; ++y)
                Rows.emplace_back(-lead, width - lead);
            return;
        }
        TWalkRows rows(OutlineWalk(width, width, width, width), width, width, width);
        for (int64_t y = 0; y < width; ++y) {
            auto [xl, xr] = rows.Row(y);
            Rows.emplace_back(xl - lead, xr - lead);
        }
    }
};

// A geometric pen (width 2 and up) along a path: a tip at every vertex and the body of
// every segment, all in the pen colour. The pieces overlap; painting one colour twice is
// harmless, so they are painted as they come.
class TWideStroke {
public:
    TWideStroke(TPainter& p, const TPen& pen)
        : P(p), Width(std::min<int64_t>(pen.Width, 10000)), Pixel(ColorToPixel(pen.Color)), Tip(TipOf(Width))
    {
    }

    void Vertex(int64_t x, int64_t y)
    {
        if (y + Tip.Top + Width <= P.Clip.Top || y + Tip.Top >= P.Clip.Bottom)
            return;
        for (size_t i = 0; i < Tip.Rows.size(); ++i)
            P.Span(y + Tip.Top + static_cast<int64_t>(i), x + Tip.Rows[i].first, x + Tip.Rows[i].second, Pixel);
    }

    // The body: along an axis a band Width pixels across starting Width / 2 before the
    // line; otherwise a quadrilateral whose corners lie off each end by the half widths
    // rounded to whole pixels, the wider half on one side, filled by the polygon rule.
    void Segment(int64_t x1, int64_t y1, int64_t x2, int64_t y2)
    {
        const int64_t dx = x2 - x1, dy = y2 - y1;
        if (dx == 0 && dy == 0)
            return;
        if (dy == 0) {
            const int64_t top = y1 - Width / 2;
            for (int64_t y = std::max<int64_t>(top, P.Clip.Top); y < std::min<int64_t>(top + Width, P.Clip.Bottom); ++y)
                P.Span(y, std::min(x1, x2), std::max(x1, x2), Pixel);
            return;
        }
        if (dx == 0) {
            const int64_t left = x1 - Width / 2;
            for (int64_t y = std::max<int64_t>(std::min(y1, y2), P.Clip.Top);
                 y < std::min<int64_t>(std::max(y1, y2), P.Clip.Bottom); ++y)
                P.Span(y, left, left + Width, Pixel);
            return;
        }
        const double len = std::hypot(static_cast<double>(dx), static_cast<double>(dy));
        const double wx = Width * std::fabs(static_cast<double>(dy)) / len;
        const double wy = Width * std::fabs(static_cast<double>(dx)) / len;
        auto round = [](double v) { return static_cast<int64_t>(std::floor(v + 0.5)); };
        TPt narrow{round(wx / 2), round(wy / 2)};
        TPt wide{round((wx + 1) / 2), round((wy + 1) / 2)};
        if (dx < 0) {
            wide.Y = -wide.Y;
            narrow.Y = -narrow.Y;
        }
        if (dy < 0) {
            std::swap(narrow, wide);
            wide.X = -wide.X;
            narrow.X = -narrow.X;
        }
        const TPt quad[4] = {{x1 - narrow.X, y1 + narrow.Y},
                             {x1 + wide.X, y1 - wide.Y},
                             {x2 + wide.X, y2 - wide.Y},
                             {x2 - narrow.X, y2 + narrow.Y}};
        FillQuad(quad);
    }

    void Polyline(std::span<const TPoint> points, bool closed)
    {
        const size_t n = points.size();
        for (size_t i = 0; i < n; ++i) {
            Vertex(points[i].X, points[i].Y);
            if (i + 1 < n || (closed && n > 1)) {
                const TPoint& b = points[(i + 1) % n];
                Segment(points[i].X, points[i].Y, b.X, b.Y);
            }
        }
    }

private:
    // Tips of the common widths are made once per thread: a dashed line draws each dash
    // as a line of its own.
    static const TPenTip& TipOf(int64_t width)
    {
        constexpr int64_t cached = 64;
        if (width > cached) {
            thread_local std::unique_ptr<TPenTip> wide;
            if (!wide || static_cast<int64_t>(wide->Rows.size()) != width)
                wide = std::make_unique<TPenTip>(width);
            return *wide;
        }
        thread_local std::array<std::unique_ptr<TPenTip>, cached + 1> tips;
        auto& tip = tips[static_cast<size_t>(width)];
        if (!tip)
            tip = std::make_unique<TPenTip>(width);
        return *tip;
    }

    // Alternate-rule spans of a quadrilateral: row y takes the pixels from the first
    // crossing rounded up to the second rounded up (edges include their top end).
    void FillQuad(const TPt (&q)[4])
    {
        int64_t top = q[0].Y, bottom = q[0].Y;
        for (const TPt& p : q) {
            top = std::min(top, p.Y);
            bottom = std::max(bottom, p.Y);
        }
        top = std::max<int64_t>(top, P.Clip.Top);
        bottom = std::min<int64_t>(bottom, P.Clip.Bottom);
        // Within +-2^30 the crossing products fit in 64 bits.
        constexpr int64_t limit = int64_t{1} << 30;
        bool small = true;
        for (const TPt& p : q)
            small = small && std::llabs(p.X) < limit && std::llabs(p.Y) < limit;
        int64_t xs[4];
        for (int64_t y = top; y < bottom; ++y) {
            int n = 0;
            for (int i = 0; i < 4; ++i) {
                const TPt& a = q[i];
                const TPt& b = q[(i + 1) % 4];
                if (a.Y == b.Y)
                    continue;
                const TPt& hi = a.Y < b.Y ? a : b;
                const TPt& lo = a.Y < b.Y ? b : a;
                if (y < hi.Y || y >= lo.Y)
                    continue;
                const int64_t ey = lo.Y - hi.Y;
                if (small) {
                    const int64_t num = hi.X * ey + (y - hi.Y) * (lo.X - hi.X);
                    xs[n++] = num >= 0 ? (num + ey - 1) / ey : -(-num / ey);
                } else {
                    const __int128 num =
                        static_cast<__int128>(hi.X) * ey + static_cast<__int128>(y - hi.Y) * (lo.X - hi.X);
                    xs[n++] = CeilDiv(num, ey);
                }
            }
            for (int i = 1; i < n; ++i)  // at most four crossings
                for (int j = i; j > 0 && xs[j - 1] > xs[j]; --j)
                    std::swap(xs[j - 1], xs[j]);
            for (int i = 0; i + 1 < n; i += 2)
                P.Span(y, xs[i], xs[i + 1], Pixel);
        }
    }

    TPainter& P;
    int64_t Width;
    uint32_t Pixel;
    const TPenTip& Tip;
};

// Ellipse and RoundRect (cw x ch corners, both at least 1 and within the box):
// the brush over the rows inside the walk, then the pen along the walk.
void RoundedShape(TPainter& p, const TRect& box, int64_t cw, int64_t ch, const TPen& pen, const TBrush& brush)
{
    const int64_t w = Width64(box), h = Height64(box);
    const bool outline = pen.Style != TPenStyle::Clear;
    if (cw > WalkLimit || ch > WalkLimit) {
        TMask mask(MaskArea(box, p.Clip));
        RoundedMask(mask, box, cw, ch);
        p.FillMask(mask, brush, false);
        if (outline)
            p.OutlineMask(mask, ColorToPixel(pen.Color));
        return;
    }
    const std::vector<TPt> walk = OutlineWalk(w, h, cw, ch);
    if (brush.Style != TBrushStyle::Clear) {
        TWalkRows rows(walk, w, h, ch);
        const int64_t y0 = std::max<int64_t>(box.Top, p.Clip.Top), y1 = std::min<int64_t>(box.Bottom, p.Clip.Bottom);
        for (int64_t y = y0; y < y1; ++y) {
            auto [xl, xr] = rows.Row(y - box.Top);
            p.BrushSpan(y, box.Left + xl, box.Left + xr, brush);
        }
    }
    if (!outline)
        return;
    if (IsWide(pen)) {
        TWideStroke stroke(p, pen);
        for (size_t i = 0; i < walk.size(); ++i) {
            const TPt& a = walk[i];
            const TPt& b = walk[(i + 1) % walk.size()];
            stroke.Vertex(box.Left + a.X, box.Top + a.Y);
            stroke.Segment(box.Left + a.X, box.Top + a.Y, box.Left + b.X, box.Top + b.Y);
        }
        return;
    }
    int64_t pos = 0;
    for (size_t i = 0; i < walk.size(); ++i) {
        const TPt& a = walk[i];
        const TPt& b = walk[(i + 1) % walk.size()];
        CosmeticLine(p, box.Left + a.X, box.Top + a.Y, box.Left + b.X, box.Top + b.Y, pen, pos);
    }
}

TRect PointsBox(std::span<const TPoint> points)
{
    TRect r{points[0].X, points[0].Y, points[0].X, points[0].Y};
    for (const TPoint& pt : points) {
        r.Left = std::min(r.Left, pt.X);
        r.Top = std::min(r.Top, pt.Y);
        r.Right = std::max(r.Right, pt.X);
        r.Bottom = std::max(r.Bottom, pt.Y);
    }
    return r;
}

// Alternate-rule spans of row y: pixel x is inside when an odd number of edges cross the
// row left of or at x (edges include their top end and exclude their bottom end).
void PolygonMask(TMask& mask, std::span<const TPoint> points)
{
    std::vector<int64_t> xs;
    size_t n = points.size();
    for (int32_t y = mask.Area.Top; y < mask.Area.Bottom; ++y) {
        xs.clear();
        for (size_t i = 0; i < n; ++i) {
            const TPoint& a = points[i];
            const TPoint& b = points[(i + 1) % n];
            if (a.Y == b.Y)
                continue;
            const TPoint& top = a.Y < b.Y ? a : b;
            const TPoint& bottom = a.Y < b.Y ? b : a;
            if (y < top.Y || y >= bottom.Y)
                continue;
            int64_t dy = static_cast<int64_t>(bottom.Y) - top.Y;
            __int128 num = static_cast<__int128>(top.X) * dy + static_cast<__int128>(static_cast<int64_t>(y) - top.Y) *
                                                                   (static_cast<int64_t>(bottom.X) - top.X);
            xs.push_back(CeilDiv(num, dy));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            mask.Span(y, xs[i], xs[i + 1]);
    }
}

}  // namespace

// ---- the canvas --------------------------------------------------------------------------

TCanvas::TCanvas(QImage* image)
{
    SetImage(image);
}

void TCanvas::SetImage(QImage* image)
{
    FImage = image;
    if (FImage && FImage->format() != QImage::Format_RGB32 && FImage->format() != QImage::Format_ARGB32)
        *FImage = FImage->convertToFormat(QImage::Format_RGB32);
    ResetClip();
}

void TCanvas::ResetClip()
{
    FClip = FImage ? TRect{0, 0, FImage->width(), FImage->height()} : TRect{};
}

void TCanvas::SetClipRect(const TRect& r)
{
    TRect whole = FImage ? TRect{0, 0, FImage->width(), FImage->height()} : TRect{};
    FClip = IntersectRect(NormalizeRect(r), whole);
}

TBkMode TCanvas::BkMode() const
{
    if (FBk.Set && FBk.Under == Brush)
        return FBk.Mode;
    return Brush.Style == TBrushStyle::Solid ? TBkMode::Opaque : TBkMode::Transparent;
}

TColor TCanvas::BkColor() const
{
    if (FBk.Set && FBk.Under == Brush)
        return FBk.Color;
    return Brush.Color;
}

void TCanvas::SetBkMode(TBkMode mode)
{
    FBk = {true, Brush, mode, BkColor()};
}

void TCanvas::SetBkColor(TColor color)
{
    FBk = {true, Brush, BkMode(), color};
}

namespace {

TBackdrop BackdropOf(const TCanvas& c)
{
    return {c.BkMode() == TBkMode::Opaque, ColorToPixel(c.BkColor())};
}

}  // namespace

void TCanvas::MoveTo(int32_t x, int32_t y)
{
    FPenPos = {x, y};
}

void TCanvas::LineTo(int32_t x, int32_t y)
{
    TPoint pts[2] = {FPenPos, {x, y}};
    Polyline(pts);
    FPenPos = {x, y};
}

void TCanvas::Polyline(std::span<const TPoint> points)
{
    if (!FImage || points.size() < 2 || Pen.Style == TPenStyle::Clear || FClip.IsEmpty())
        return;
    TPainter p{*FImage, FClip, BackdropOf(*this)};
    if (IsWide(Pen)) {
        TWideStroke(p, Pen).Polyline(points, false);
        return;
    }
    int64_t pos = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i)
        CosmeticLine(p, points[i].X, points[i].Y, points[i + 1].X, points[i + 1].Y, Pen, pos);
}

void TCanvas::Polygon(std::span<const TPoint> points)
{
    if (!FImage || points.size() < 2 || FClip.IsEmpty())
        return;
    TPainter p{*FImage, FClip, BackdropOf(*this)};
    TRect box = PointsBox(points);
    TMask mask(MaskArea(box, FClip));
    PolygonMask(mask, points);
    p.FillMask(mask, Brush, false);
    if (Pen.Style == TPenStyle::Clear)
        return;
    if (IsWide(Pen)) {
        TWideStroke(p, Pen).Polyline(points, true);
        return;
    }
    int64_t pos = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const TPoint& a = points[i];
        const TPoint& b = points[(i + 1) % points.size()];
        CosmeticLine(p, a.X, a.Y, b.X, b.Y, Pen, pos);
    }
}

void TCanvas::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (!FImage || FClip.IsEmpty())
        return;
    TRect r = NormalizeRect({left, top, right, bottom});
    if (r.IsEmpty())
        return;
    TPainter p{*FImage, FClip, BackdropOf(*this)};
    // The brush covers the path's inside, which ends one pixel before the right and bottom
    // edges, and with a pen also leaves out the left and top edges (the gaps of a dashed
    // outline show what was there). The pen then walks the edges counter-clockwise from
    // the top-right corner, where the outline of an ellipse starts too.
    const int64_t inset = Pen.Style == TPenStyle::Clear ? 0 : 1;
    for (int64_t y = std::max<int64_t>(r.Top + inset, FClip.Top);
         y < std::min<int64_t>(static_cast<int64_t>(r.Bottom) - 1, FClip.Bottom); ++y)
        p.BrushSpan(y, r.Left + inset, static_cast<int64_t>(r.Right) - 1, Brush);
    if (Pen.Style == TPenStyle::Clear)
        return;
    TPoint pts[5] = {{r.Right - 1, r.Top},
                     {r.Left, r.Top},
                     {r.Left, r.Bottom - 1},
                     {r.Right - 1, r.Bottom - 1},
                     {r.Right - 1, r.Top}};
    if (IsWide(Pen)) {
        TWideStroke(p, Pen).Polyline(std::span<const TPoint>(pts, 4), true);
        return;
    }
    int64_t pos = 0;
    for (int i = 0; i < 4; ++i)
        CosmeticLine(p, pts[i].X, pts[i].Y, pts[i + 1].X, pts[i + 1].Y, Pen, pos);
}

void TCanvas::FillRect(const TRect& r)
{
    if (!FImage)
        return;
    TRect a = IntersectRect(NormalizeRect(r), FClip);
    if (a.IsEmpty() || Brush.Style == TBrushStyle::Clear)
        return;
    TPainter p{*FImage, FClip, BackdropOf(*this)};
    for (int32_t y = a.Top; y < a.Bottom; ++y)
        p.BrushSpan(y, a.Left, a.Right, Brush);
}

void TCanvas::FrameRect(const TRect& r)
{
    if (!FImage || FClip.IsEmpty())
        return;
    TRect n = NormalizeRect(r);
    if (n.IsEmpty())
        return;
    TPainter p{*FImage, FClip, {}};
    uint32_t pixel = ColorToPixel(Brush.Color);
    TRect a = IntersectRect(n, FClip);
    for (int32_t x = a.Left; x < a.Right; ++x) {
        p.Put(x, n.Top, pixel);
        p.Put(x, n.Bottom - 1, pixel);
    }
    for (int32_t y = a.Top; y < a.Bottom; ++y) {
        p.Put(n.Left, y, pixel);
        p.Put(n.Right - 1, y, pixel);
    }
}

void TCanvas::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    RoundRect(left, top, right, bottom, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max());
}

void TCanvas::RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t w, int32_t h)
{
    if (!FImage || FClip.IsEmpty())
        return;
    TRect box = NormalizeRect({left, top, right, bottom});
    if (box.IsEmpty())
        return;
    const int64_t cw = std::clamp<int64_t>(w, 0, Width64(box));
    const int64_t ch = std::clamp<int64_t>(h, 0, Height64(box));
    // Boxes 1 or 2 pixels across, and corners of no size, are rectangles.
    if (Width64(box) <= 2 || Height64(box) <= 2 || cw == 0 || ch == 0) {
        Rectangle(box);
        return;
    }
    TPainter p{*FImage, FClip, BackdropOf(*this)};
    RoundedShape(p, box, cw, ch, Pen, Brush);
}

void TCanvas::Pie(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x1, int32_t y1, int32_t x2,
                  int32_t y2)
{
    if (!FImage || FClip.IsEmpty())
        return;
    TRect box = NormalizeRect({left, top, right, bottom});
    if (box.IsEmpty())
        return;
    TPainter p{*FImage, FClip, BackdropOf(*this)};
    TMask ellipse(MaskArea(box, FClip));
    if (Width64(box) <= 2 || Height64(box) <= 2) {
        for (int32_t y = ellipse.Area.Top; y < ellipse.Area.Bottom; ++y)
            ellipse.Span(y, box.Left, box.Right);
    } else {
        RoundedMask(ellipse, box, Width64(box), Height64(box));
    }
    double cx = (static_cast<double>(box.Left) + box.Right - 1) / 2.0;
    double cy = (static_cast<double>(box.Top) + box.Bottom - 1) / 2.0;
    // Angles counter-clockwise as seen on the screen (y grows downward).
    auto angle = [&](double x, double y) {
        double a = std::atan2(-(y - cy), x - cx);
        return a < 0 ? a + 2 * M_PI : a;
    };
    double a1 = angle(x1, y1);
    double a2 = angle(x2, y2);
    double sweep = a2 - a1;
    if (sweep <= 0)
        sweep += 2 * M_PI;
    TMask mask(ellipse.Area);
    for (int32_t y = mask.Area.Top; y < mask.Area.Bottom; ++y)
        for (int32_t x = mask.Area.Left; x < mask.Area.Right; ++x) {
            if (!ellipse.Get(x, y))
                continue;
            double d = angle(x, y) - a1;
            if (d < 0)
                d += 2 * M_PI;
            if ((x == cx && y == cy) || d <= sweep + 1e-9)
                mask.Set(x, y);
        }
    bool outline = Pen.Style != TPenStyle::Clear;
    p.FillMask(mask, Brush, outline);
    if (outline)
        p.OutlineMask(mask, ColorToPixel(Pen.Color));
}

void TCanvas::FloodFill(int32_t x, int32_t y, TColor color, TFillStyle style)
{
    if (!FImage || !InRect(FClip, x, y))
        return;
    // Colours compare without the fourth byte, so images whose unused byte another painter
    // set still fill by their visible colour.
    uint32_t key = ColorToPixel(color) & 0xFFFFFFu;
    auto qualifies = [&](int32_t px, int32_t py) {
        bool same = (*PixelAt(*FImage, px, py) & 0xFFFFFFu) == key;
        return style == TFillStyle::Surface ? same : !same;
    };
    if (!qualifies(x, y))
        return;
    TMask mask(FClip);
    std::vector<TPoint> stack{{x, y}};
    mask.Set(x, y);
    while (!stack.empty()) {
        TPoint pt = stack.back();
        stack.pop_back();
        const TPoint next[4] = {{pt.X - 1, pt.Y}, {pt.X + 1, pt.Y}, {pt.X, pt.Y - 1}, {pt.X, pt.Y + 1}};
        for (const TPoint& n : next) {
            if (!InRect(FClip, n.X, n.Y) || mask.Get(n.X, n.Y) || !qualifies(n.X, n.Y))
                continue;
            mask.Set(n.X, n.Y);
            stack.push_back(n);
        }
    }
    TPainter p{*FImage, FClip, BackdropOf(*this)};
    p.FillMask(mask, Brush, false);
}

TColor TCanvas::GetPixel(int32_t x, int32_t y) const
{
    if (!FImage || !InRect(FClip, x, y))
        return -1;
    return PixelToColor(*PixelAt(*FImage, x, y));
}

void TCanvas::SetPixel(int32_t x, int32_t y, TColor color)
{
    if (!FImage || !InRect(FClip, x, y))
        return;
    *PixelAt(*FImage, x, y) = ColorToPixel(color);
}

// ---- text --------------------------------------------------------------------------------

namespace {

bool FontsAvailable()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace

struct TFontInfo {
    TFont Key;
    QFont Font;
    QFontMetricsF Metrics;
    int Ascent = 0;
    int Height = 0;
    mutable std::unordered_map<uint32_t, int> Advances;

    explicit TFontInfo(const TFont& key) : Key(key), Font(ToQFont(key)), Metrics(Font)
    {
        QFontMetrics m(Font);
        Ascent = m.ascent();
        Height = m.ascent() + m.descent();
    }

    // Each glyph advances by its design advance rounded to a pixel.
    int Advance(const QString& text, int at, int n) const
    {
        uint32_t code = n == 2 ? QChar::surrogateToUcs4(text.at(at), text.at(at + 1)) : text.at(at).unicode();
        auto it = Advances.find(code);
        if (it != Advances.end())
            return it->second;
        int adv = RoundToInt(Metrics.horizontalAdvance(text.mid(at, n)));
        Advances.emplace(code, adv);
        return adv;
    }
};

namespace {

// Glyph origins of a line.
struct TLayout {
    QString Text;
    std::vector<int> Starts;  // UTF-16 index of each glyph's first unit
    std::vector<int> X;       // pen x of each glyph, and the total width last
};

TLayout LayoutOf(const TFontInfo& f, const std::string& text)
{
    TLayout l;
    l.Text = QString::fromStdString(text);
    int x = 0;
    for (int i = 0; i < l.Text.size();) {
        int n = (l.Text.at(i).isHighSurrogate() && i + 1 < l.Text.size()) ? 2 : 1;
        l.Starts.push_back(i);
        l.X.push_back(x);
        x += f.Advance(l.Text, i, n);
        i += n;
    }
    l.Starts.push_back(static_cast<int>(l.Text.size()));
    l.X.push_back(x);
    return l;
}

int WidthOf(const TFontInfo& f, const std::string& text)
{
    int x = 0;
    QString q = QString::fromStdString(text);
    for (int i = 0; i < q.size();) {
        int n = (q.at(i).isHighSurrogate() && i + 1 < q.size()) ? 2 : 1;
        x += f.Advance(q, i, n);
        i += n;
    }
    return x;
}

// Single-colour glyphs of one line with the cell's top-left corner at (x, y), limited to clip.
void RenderLine(QImage& img, const TRect& clip, const TFontInfo& font, TColor color, int32_t x, int32_t y,
                const std::string& text)
{
    if (text.empty())
        return;
    TLayout layout = LayoutOf(font, text);
    int width = layout.X.back();
    int64_t margin = font.Height + 2;  // italic overhang and underline room
    TRect box{ClampInt(x - margin), ClampInt(y - 2), ClampInt(static_cast<int64_t>(x) + width + margin),
              ClampInt(static_cast<int64_t>(y) + font.Height + 2)};
    TRect area = IntersectRect(box, clip);
    if (area.IsEmpty())
        return;
    QImage mask(area.Width(), area.Height(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter qp(&mask);
        qp.setRenderHint(QPainter::TextAntialiasing, false);
        qp.setFont(font.Font);
        qp.setPen(Qt::black);
        double baseline = static_cast<double>(y) - area.Top + font.Ascent;
        for (size_t g = 0; g + 1 < layout.Starts.size(); ++g)
            qp.drawText(QPointF(static_cast<double>(x) + layout.X[g] - area.Left, baseline),
                        layout.Text.mid(layout.Starts[g], layout.Starts[g + 1] - layout.Starts[g]));
    }
    uint32_t pixel = ColorToPixel(color);
    for (int my = 0; my < mask.height(); ++my) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(mask.constScanLine(my));
        uint32_t* dst = PixelAt(img, area.Left, area.Top + my);
        for (int mx = 0; mx < mask.width(); ++mx)
            if (qAlpha(row[mx]) >= 128)
                dst[mx] = pixel;
    }
}

void FillSolid(QImage& img, const TRect& clip, const TRect& r, TColor color)
{
    TRect a = IntersectRect(r, clip);
    uint32_t pixel = ColorToPixel(color);
    for (int32_t y = a.Top; y < a.Bottom; ++y)
        std::fill_n(PixelAt(img, a.Left, y), a.Width(), pixel);
}

// "&&" becomes "&" and a single "&" (the underline mark of the next letter) is dropped.
std::string StripPrefixes(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            if (i + 1 < s.size() && s[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += s[i];
    }
    return out;
}

std::vector<std::string> SplitParagraphs(const std::string& s)
{
    std::vector<std::string> out;
    std::string cur;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' || s[i] == '\n') {
            out.push_back(cur);
            cur.clear();
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
            continue;
        }
        cur += s[i];
    }
    out.push_back(cur);
    return out;
}

// Greedy breaks at blanks; a word wider than the line stays whole on a line of its own.
void WrapParagraph(const TFontInfo& font, const std::string& para, int maxWidth, std::vector<std::string>& lines)
{
    size_t n = para.size();
    size_t start = 0;
    bool first = true;
    while (first || start < n) {
        first = false;
        size_t best = std::string::npos;
        size_t i = start;
        while (i < n) {
            size_t j = i;
            while (j < n && para[j] == ' ')
                ++j;
            while (j < n && para[j] != ' ')
                ++j;
            size_t end = j;
            while (end > start && para[end - 1] == ' ')
                --end;
            bool fits = WidthOf(font, para.substr(start, end - start)) <= maxWidth;
            if (!fits && best != std::string::npos)
                break;
            best = j;
            i = j;
            if (!fits)
                break;
        }
        if (best == std::string::npos)
            best = n;
        size_t end = best;
        while (end > start && para[end - 1] == ' ')
            --end;
        lines.push_back(para.substr(start, end - start));
        start = best;
        while (start < n && para[start] == ' ')
            ++start;
    }
}

}  // namespace

const TFontInfo& TCanvas::FontInfo() const
{
    if (!FFontInfo || !(FFontInfo->Key == Font))
        FFontInfo = std::make_shared<TFontInfo>(Font);
    return *FFontInfo;
}

int32_t TCanvas::TextWidth(const std::string& text) const
{
    return TextExtent(text).cx;
}

int32_t TCanvas::TextHeight(const std::string& text) const
{
    return TextExtent(text).cy;
}

TSize TCanvas::TextExtent(const std::string& text) const
{
    if (!FontsAvailable())
        return {};
    const TFontInfo& f = FontInfo();
    return {WidthOf(f, text), f.Height};
}

void TCanvas::TextOut(int32_t x, int32_t y, const std::string& text)
{
    TSize ext = TextExtent(text);
    if (FImage && FontsAvailable() && !FClip.IsEmpty()) {
        if (BkMode() == TBkMode::Opaque)
            FillSolid(*FImage, FClip,
                      {x, y, ClampInt(static_cast<int64_t>(x) + ext.cx), ClampInt(static_cast<int64_t>(y) + ext.cy)},
                      BkColor());
        RenderLine(*FImage, FClip, FontInfo(), Font.Color, x, y, text);
    }
    FPenPos = {ClampInt(static_cast<int64_t>(x) + ext.cx), y};
}

void TCanvas::TextRect(const TRect& r, int32_t x, int32_t y, const std::string& text)
{
    if (!FImage || !FontsAvailable())
        return;
    TRect clip = IntersectRect(NormalizeRect(r), FClip);
    if (clip.IsEmpty())
        return;
    if (BkMode() == TBkMode::Opaque)
        FillSolid(*FImage, clip, clip, BkColor());
    RenderLine(*FImage, clip, FontInfo(), Font.Color, x, y, text);
}

int32_t TCanvas::DrawText(const std::string& text, TRect& r, uint32_t flags)
{
    if (!FontsAvailable())
        return 0;
    const TFontInfo& font = FontInfo();
    int lineHeight = font.Height;
    std::string s = (flags & DT_NOPREFIX) ? text : StripPrefixes(text);
    std::vector<std::string> lines;
    if (!s.empty()) {
        if (flags & DT_SINGLELINE) {
            lines.push_back(s);
        } else {
            for (const std::string& para : SplitParagraphs(s)) {
                if (flags & DT_WORDBREAK)
                    WrapParagraph(font, para, ClampInt(Width64(r)), lines);
                else
                    lines.push_back(para);
            }
        }
    }
    int64_t total = static_cast<int64_t>(lineHeight) * static_cast<int64_t>(lines.size());
    int widest = 0;
    std::vector<int> widths;
    for (const std::string& l : lines) {
        widths.push_back(WidthOf(font, l));
        widest = std::max(widest, widths.back());
    }
    int64_t top = r.Top;
    if (flags & DT_SINGLELINE) {
        if (flags & DT_VCENTER)
            top = r.Top + (Height64(r) - total) / 2;
        else if (flags & DT_BOTTOM)
            top = static_cast<int64_t>(r.Bottom) - total;
    }
    int32_t result =
        ClampInt((flags & DT_SINGLELINE) && (flags & (DT_VCENTER | DT_BOTTOM)) ? top - r.Top + total : total);
    if (flags & DT_CALCRECT) {
        r.Right = ClampInt(static_cast<int64_t>(r.Left) + widest);
        r.Bottom = ClampInt(static_cast<int64_t>(r.Top) + total);
        return result;
    }
    if (!FImage || FClip.IsEmpty())
        return result;
    TRect clip = (flags & DT_NOCLIP) ? FClip : IntersectRect(NormalizeRect(r), FClip);
    for (size_t i = 0; i < lines.size(); ++i) {
        int64_t x = r.Left;
        if (flags & DT_CENTER)
            x = r.Left + (Width64(r) - widths[i]) / 2;
        else if (flags & DT_RIGHT)
            x = static_cast<int64_t>(r.Right) - widths[i];
        int64_t y = top + static_cast<int64_t>(i) * lineHeight;
        if (clip.IsEmpty())
            break;
        if (BkMode() == TBkMode::Opaque)
            FillSolid(*FImage, clip, {ClampInt(x), ClampInt(y), ClampInt(x + widths[i]), ClampInt(y + lineHeight)},
                      BkColor());
        RenderLine(*FImage, clip, font, Font.Color, ClampInt(x), ClampInt(y), lines[i]);
    }
    return result;
}

// ---- blits -------------------------------------------------------------------------------

namespace {

QImage As32(const QImage& src)
{
    if (src.format() == QImage::Format_RGB32 || src.format() == QImage::Format_ARGB32)
        return src;
    return src.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

void TCanvas::Draw(int32_t x, int32_t y, const QImage& source)
{
    if (source.isNull())
        return;
    CopyRect(Bounds(x, y, source.width(), source.height()), source, {0, 0, source.width(), source.height()});
}

void TCanvas::StretchDraw(const TRect& dest, const QImage& source)
{
    if (source.isNull())
        return;
    CopyRect(dest, source, {0, 0, source.width(), source.height()});
}

void TCanvas::CopyRect(const TRect& dest, const QImage& source, const TRect& sourceRect)
{
    if (!FImage || source.isNull())
        return;
    TRect d = NormalizeRect(dest);
    TRect s = NormalizeRect(sourceRect);
    if (d.IsEmpty() || s.IsEmpty())
        return;
    TRect area = IntersectRect(d, FClip);
    if (area.IsEmpty())
        return;
    QImage src = As32(source);
    int64_t dw = Width64(d), dh = Height64(d), sw = Width64(s), sh = Height64(s);
    for (int32_t y = area.Top; y < area.Bottom; ++y) {
        int64_t sy = s.Top + (static_cast<int64_t>(y - d.Top) * sh) / dh;
        if (sy < 0 || sy >= src.height())
            continue;
        const uint32_t* srow = reinterpret_cast<const uint32_t*>(src.constScanLine(static_cast<int>(sy)));
        uint32_t* drow = PixelAt(*FImage, 0, y);
        for (int32_t x = area.Left; x < area.Right; ++x) {
            int64_t sx = s.Left + (static_cast<int64_t>(x - d.Left) * sw) / dw;
            if (sx < 0 || sx >= src.width())
                continue;
            drow[x] = srow[sx] & 0xFFFFFFu;
        }
    }
}

}  // namespace Canvas
