/*
 * Charts are drawn through one of two surfaces: the canvas surface paints at once, while the
 * recorder appends one operation per call to FOps. EnhancedMetafile and WindowsMetafile later
 * replay that list into bytes without changing it, so one recording can give both formats. Text is
 * measured when it is recorded, and the measured widths travel with the operation. The byte buffer
 * and the style, bitmap and text converters between the two classes serve both writers.
 * ReadMetafileRecords walks finished bytes back into a list of record types, and WriteFileBytes
 * puts bytes on disk.
 */
#include "kit/chart/ChartDraw.h"

#include <QTransform>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "platform/canvas/Frames.h"
#include "platform/text/Cp1251.h"

namespace ChartDraw {

// ---- canvas ------------------------------------------------------------------------------

void TCanvasSurface::FillRect(const TRect& r, const Canvas::TBrush& brush)
{
    if (brush.Style == Canvas::TBrushStyle::Clear)
        return;
    FCanvas.Brush = brush;
    FCanvas.FillRect(r);
}

void TCanvasSurface::Polyline(std::span<const TPoint> points, const Canvas::TPen& pen)
{
    // A line needs two points. Returning before the canvas is touched leaves its pen and brush as
    // they were.
    if (pen.Style == Canvas::TPenStyle::Clear || points.size() < 2)
        return;
    FCanvas.Pen = pen;
    FCanvas.Brush.Style = Canvas::TBrushStyle::Clear;
    FCanvas.Polyline(points);
}

void TCanvasSurface::Polygon(std::span<const TPoint> points, const Canvas::TPen& pen, const Canvas::TBrush& brush)
{
    FCanvas.Pen = pen;
    FCanvas.Brush = brush;
    FCanvas.Polygon(points);
}

void TCanvasSurface::Ellipse(const TRect& r, const Canvas::TPen& pen, const Canvas::TBrush& brush)
{
    FCanvas.Pen = pen;
    FCanvas.Brush = brush;
    FCanvas.Ellipse(r);
}

void TCanvasSurface::TextOut(int32_t x, int32_t y, const std::string& text, const Canvas::TFont& font, int32_t angle)
{
    if (text.empty())
        return;
    FCanvas.Font = font;
    FCanvas.Brush.Style = Canvas::TBrushStyle::Clear;
    // The remainder keeps the sign in C++, so 360 is added before the second one: -90 becomes 270
    // and 450 becomes 90.
    angle = ((angle % 360) + 360) % 360;
    if (angle == 0) {
        FCanvas.TextOut(x, y, text);
        return;
    }
    // Quarter turns: only the part of the turned cell that lands inside the clip rectangle
    // is drawn. That part of the text goes onto a keyed scratch picture of its own size,
    // which is turned and drawn without its key colour, so a large font or a long text
    // costs no more than the pixels it can cover.
    const Canvas::TSize size = FCanvas.TextExtent(text);
    if (size.cx <= 0 || size.cy <= 0)
        return;
    // Angles snap to a quarter turn: 45 to 134 gives 90, 135 to 224 gives 180, and what is left
    // gives 270.
    const int quarter = angle >= 45 && angle < 135 ? 90 : angle >= 135 && angle < 225 ? 180 : 270;
    // The text turns counterclockwise about its start (x, y), and these lines find the top left of
    // the turned cell. With a text of 60 by 12 at (100, 200), 90 covers x 100 to 112 and y 140 to
    // 200, 180 covers x 40 to 100 and y 188 to 200, and 270 covers x 88 to 100 and y 200 to 260.
    // The sums are 64-bit so that far-off coordinates cannot overflow.
    int64_t left = x, top = y;
    if (quarter == 90)
        top = int64_t{y} - size.cx;
    else if (quarter == 180)
        left = int64_t{x} - size.cx, top = int64_t{y} - size.cy;
    else
        left = int64_t{x} - size.cy;
    const int64_t turnedW = quarter == 180 ? size.cx : size.cy, turnedH = quarter == 180 ? size.cy : size.cx;
    const TRect clip = FCanvas.ClipRect();
    const int64_t visLeft = std::max<int64_t>(left, clip.Left), visTop = std::max<int64_t>(top, clip.Top);
    const int64_t visRight = std::min<int64_t>(left + turnedW, clip.Right),
                  visBottom = std::min<int64_t>(top + turnedH, clip.Bottom);
    if (visRight <= visLeft || visBottom <= visTop)
        return;
    // The visible part in the turned cell, and where it lies in the upright text: quarter
    // turns map whole pixels onto whole pixels.
    const QTransform turn = QImage::trueMatrix(QTransform().rotate(-quarter), size.cx, size.cy);
    // Mapping back through the inverse turn tells which piece of the upright text is needed. If
    // just the top 10 rows of a 60 by 12 text at 90 degrees are visible, the piece is x 50 to 60
    // over the full height: the end of the text, since it reads upwards.
    const QRectF part(double(visLeft - left), double(visTop - top), double(visRight - visLeft),
                      double(visBottom - visTop));
    const QRect from = turn.inverted().mapRect(part).toAlignedRect();
    if (from.isEmpty())
        return;
    const Canvas::TColor fore = Canvas::ColorToRGB(font.Color);
    // The key colour must differ from the text colour, or the letters would vanish with the
    // background; fuchsia text therefore gets lime as its key.
    const Canvas::TColor key = fore == Canvas::clFuchsia ? Canvas::clLime : Canvas::clFuchsia;
    QImage scratch(from.width(), from.height(), QImage::Format_RGB32);
    if (scratch.isNull())
        return;
    scratch.fill(Canvas::ColorToPixel(key));
    Canvas::TCanvas c(&scratch);
    c.Font = font;
    c.Brush.Style = Canvas::TBrushStyle::Clear;
    // The negative offset moves the needed piece to the scratch picture's origin; what lies
    // outside falls off its edges.
    c.TextOut(-from.x(), -from.y(), text);
    const QImage turned = scratch.transformed(QTransform().rotate(-quarter));
    Frames::DrawKeyed(FCanvas, static_cast<int32_t>(visLeft), static_cast<int32_t>(visTop), turned, key);
}

Canvas::TSize TCanvasSurface::TextExtent(const std::string& text, const Canvas::TFont& font)
{
    FCanvas.Font = font;
    return FCanvas.TextExtent(text);
}

void TCanvasSurface::StretchDraw(const TRect& r, const QImage& image)
{
    FCanvas.StretchDraw(r, image);
}

// A null pointer lifts the clip. The clip set here also limits how much of a turned text TextOut
// prepares.
void TCanvasSurface::SetClip(const TRect* r)
{
    if (r)
        FCanvas.SetClipRect(*r);
    else
        FCanvas.ResetClip();
}

// ---- metafile recorder -------------------------------------------------------------------

struct TMetafileRecorder::TOp {
    enum TKind { kFill, kLine, kPoly, kOval, kText, kPicture } Kind;
    // A picture also has two corners, a text has its start point alone, and lines and polygons
    // have their vertices.
    std::vector<TPoint> Points;  // Fill and Oval: two corners
    Canvas::TPen Pen;
    Canvas::TBrush Brush;
    Canvas::TFont Font;
    std::string Text;
    int32_t Angle = 0;
    // Text only: one width per decoded character, in step with the units that Utf16Of returns for
    // the same text.
    std::vector<int32_t> Advances;
    QImage Image;
};

// A size below 1 is raised to 1, so the headers never describe an empty picture. The 1 by 1
// scratch picture merely gives the measuring canvas something to work on.
TMetafileRecorder::TMetafileRecorder(int32_t width, int32_t height)
    : FWidth(std::max(width, 1)),
      FHeight(std::max(height, 1)),
      FScratch(1, 1, QImage::Format_RGB32),
      FMeasure(&FScratch)
{
}

// Defined here because destroying the recorded operations needs the complete TOp, which this file
// defines.
TMetafileRecorder::~TMetafileRecorder() = default;

void TMetafileRecorder::FillRect(const TRect& r, const Canvas::TBrush& brush)
{
    // Operations that would leave no mark are dropped here, so the writers need not test for them.
    if (brush.Style == Canvas::TBrushStyle::Clear || r.IsEmpty())
        return;
    TOp op{TOp::kFill, {{r.Left, r.Top}, {r.Right, r.Bottom}}, {}, brush, {}, {}, 0, {}, {}};
    FOps.push_back(std::move(op));
}

void TMetafileRecorder::Polyline(std::span<const TPoint> points, const Canvas::TPen& pen)
{
    if (pen.Style == Canvas::TPenStyle::Clear || points.size() < 2)
        return;
    FOps.push_back(TOp{TOp::kLine, {points.begin(), points.end()}, pen, {}, {}, {}, 0, {}, {}});
}

void TMetafileRecorder::Polygon(std::span<const TPoint> points, const Canvas::TPen& pen, const Canvas::TBrush& brush)
{
    // Either a visible outline or a visible filling is enough to keep the polygon; it is dropped
    // when both are clear.
    if (points.size() < 3 || (pen.Style == Canvas::TPenStyle::Clear && brush.Style == Canvas::TBrushStyle::Clear))
        return;
    FOps.push_back(TOp{TOp::kPoly, {points.begin(), points.end()}, pen, brush, {}, {}, 0, {}, {}});
}

void TMetafileRecorder::Ellipse(const TRect& r, const Canvas::TPen& pen, const Canvas::TBrush& brush)
{
    FOps.push_back(TOp{TOp::kOval, {{r.Left, r.Top}, {r.Right, r.Bottom}}, pen, brush, {}, {}, 0, {}, {}});
}

void TMetafileRecorder::TextOut(int32_t x, int32_t y, const std::string& text, const Canvas::TFont& font, int32_t angle)
{
    if (text.empty())
        return;
    TOp op{TOp::kText, {{x, y}}, {}, {}, font, text, angle, {}, {}};
    FMeasure.Font = font;
    size_t pos = 0;
    char32_t cp = 0;
    while (pos < text.size()) {
        const size_t start = pos;
        // A malformed byte counts as one character, which also guarantees that the loop moves on.
        // Utf16Of steps in the same way, so "A", a bad byte and "B" give three widths here and
        // three units there.
        if (!Cp1251::DecodeUtf8(text, pos, cp))
            pos = start + 1;
        op.Advances.push_back(FMeasure.TextWidth(text.substr(start, pos - start)));
    }
    FOps.push_back(std::move(op));
}

Canvas::TSize TMetafileRecorder::TextExtent(const std::string& text, const Canvas::TFont& font)
{
    FMeasure.Font = font;
    return FMeasure.TextExtent(text);
}

void TMetafileRecorder::StretchDraw(const TRect& r, const QImage& image)
{
    if (r.IsEmpty() || image.isNull())
        return;
    // The conversion to 32-bit pixels is required by DibOf, which reads the rows as 32-bit words
    // whatever format the caller's picture had.
    FOps.push_back(TOp{TOp::kPicture,
                       {{r.Left, r.Top}, {r.Right, r.Bottom}},
                       {},
                       {},
                       {},
                       {},
                       0,
                       {},
                       image.convertToFormat(QImage::Format_RGB32)});
}

namespace {

// A growing little-endian buffer. Fields whose value is known only later, such as lengths and
// totals, are written as zero and overwritten with Put32At; the position must already exist, as it
// is not checked.
class TBytes {
public:
    void U8(uint8_t v) { B.push_back(v); }
    void U16(uint16_t v) { U8(v & 0xFF), U8(v >> 8); }
    void U32(uint32_t v) { U16(v & 0xFFFF), U16(v >> 16); }
    // Values outside 16 bits are held at the limit instead of wrapping: 40000 is stored as 32767,
    // not as -25536.
    void I16(int32_t v) { U16(static_cast<uint16_t>(static_cast<int16_t>(std::clamp(v, -32768, 32767)))); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float v)
    {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        U32(u);
    }
    void Put32At(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            B[at + i] = (v >> (8 * i)) & 0xFF;
    }
    void Put16At(size_t at, uint16_t v) { B[at] = v & 0xFF, B[at + 1] = v >> 8; }
    // Alignment counts from the start of the buffer, not of the record. That works because the
    // records begin at aligned positions themselves.
    void Pad(size_t to)
    {
        while (B.size() % to)
            U8(0);
    }
    std::vector<uint8_t> B;
};

uint32_t Colorref(Canvas::TColor c)
{
    // ColorToRGB turns system colours into real ones; the mask then leaves the top byte zero, as a
    // plain COLORREF has it.
    return static_cast<uint32_t>(Canvas::ColorToRGB(c)) & 0xFFFFFF;
}

// The results are the GDI PS_ numbers. A style without a case of its own is written as solid.
uint32_t PenStyleOf(const Canvas::TPen& p)
{
    switch (p.Style) {
    case Canvas::TPenStyle::Dash:
        return 1;
    case Canvas::TPenStyle::Dot:
        return 2;
    case Canvas::TPenStyle::DashDot:
        return 3;
    case Canvas::TPenStyle::Clear:
        return 5;
    default:
        return 0;
    }
}

// Brush style, colour and hatch as LOGBRUSH holds them.
void BrushOf(const Canvas::TBrush& b, uint32_t& style, uint32_t& hatch)
{
    using S = Canvas::TBrushStyle;
    hatch = 0;
    if (b.Style == S::Solid) {
        style = 0;
    } else if (b.Style == S::Clear) {
        style = 1;
    } else {
        // The hatch number is the brush ordinal less 2, so the hatch styles must start at 2 and
        // follow the HS_ order: ordinal 6 gives 4, the cross. Reordering the enum would change the
        // hatches in the files.
        style = 2;
        // HS_HORIZONTAL 0, VERTICAL 1, FDIAGONAL 2, BDIAGONAL 3, CROSS 4, DIAGCROSS 5
        hatch = static_cast<uint32_t>(b.Style) - 2;
    }
}

TRect BoundsOf(const std::vector<TPoint>& pts)
{
    // The box starts inside out so that the first point sets all four sides. An empty list would
    // return it that way, but lines and polygons are recorded with at least two points.
    TRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const TPoint& p : pts) {
        r.Left = std::min(r.Left, p.X), r.Top = std::min(r.Top, p.Y);
        r.Right = std::max(r.Right, p.X), r.Bottom = std::max(r.Bottom, p.Y);
    }
    return r;
}

// A bottom-up 24-bit DIB of the picture: info header and rows.
std::vector<uint8_t> DibOf(const QImage& image, uint32_t& headerSize)
{
    TBytes b;
    const int32_t w = image.width(), h = image.height();
    // Rows are rounded up to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored in 16.
    const uint32_t stride = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
    // The positive height marks the rows as bottom-up, which the loop below must match. 3780
    // pixels per metre is about 96 per inch.
    b.U32(40), b.I32(w), b.I32(h), b.U16(1), b.U16(24), b.U32(0), b.U32(stride * h), b.I32(3780), b.I32(3780), b.U32(0),
        b.U32(0);
    headerSize = 40;
    for (int32_t y = h - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        // Each pixel goes out as blue, green, red; the unused high byte of the 32-bit pixel is
        // left out.
        for (int32_t x = 0; x < w; ++x)
            b.U8(line[x] & 0xFF), b.U8((line[x] >> 8) & 0xFF), b.U8((line[x] >> 16) & 0xFF);
        b.Pad(4);
    }
    return std::move(b.B);
}

std::u16string Utf16Of(const std::string& text)
{
    std::u16string out;
    size_t pos = 0;
    char32_t cp = 0;
    while (pos < text.size()) {
        const size_t start = pos;
        if (!Cp1251::DecodeUtf8(text, pos, cp))
            pos = start + 1, cp = U'?';
        // A character beyond 0xFFFF becomes one question mark instead of a surrogate pair, so that
        // each decoded character stays one unit and keeps its own entry in Advances.
        out.push_back(cp <= 0xFFFF ? static_cast<char16_t>(cp) : u'?');
    }
    return out;
}

int32_t FontHeightOf(const Canvas::TFont& f)
{
    // A height of 0 would leave the size to the player's default. The negative sign asks for
    // character height instead of cell height.
    return f.Height != 0 ? f.Height : -11;
}

}  // namespace

std::vector<uint8_t> TMetafileRecorder::EnhancedMetafile() const
{
    TBytes b;
    uint32_t records = 0;
    size_t recordStart = 0;
    // The size is left at zero until end() patches it. Both share recordStart, so a record must be
    // ended before the next one begins; select, remove, pen and brush write whole records and
    // cannot be called in between.
    auto begin = [&](uint32_t type) {
        recordStart = b.B.size();
        b.U32(type);
        b.U32(0);
        ++records;
    };
    // Padding comes first so that the patched size includes it and the next record starts on a
    // 4-byte boundary.
    auto end = [&] {
        b.Pad(4);
        b.Put32At(recordStart + 4, static_cast<uint32_t>(b.B.size() - recordStart));
    };
    auto rectl = [&](const TRect& r) { b.I32(r.Left), b.I32(r.Top), b.I32(r.Right), b.I32(r.Bottom); };

    // Header: bounds in pixels, frame in hundredths of a millimetre at 96 DPI.
    begin(Emr::Header);
    // The bounds include their last pixel, hence the minus 1. In the frame below, 96 pixels become
    // 2540, which is one inch.
    rectl(Canvas::Rect(0, 0, FWidth - 1, FHeight - 1));
    rectl(Canvas::Rect(0, 0, FWidth * 2540 / 96, FHeight * 2540 / 96));
    b.U32(0x464D4520);  // " EMF"
    b.U32(0x10000);
    // The file size and the record count are known only after the last record; their places are
    // kept here and filled at the end.
    const size_t bytesAt = b.B.size();
    b.U32(0);
    const size_t recordsAt = b.B.size();
    b.U32(0);
    b.U16(4), b.U16(0);  // handles: the table's slot 0 and three objects
    b.U32(0), b.U32(0), b.U32(0);
    // The reference screen in pixels and then in millimetres, at the same 96 DPI as the frame:
    // 1024 by 768 gives 270 by 203.
    b.I32(1024), b.I32(768), b.I32(1024 * 254 / 960), b.I32(768 * 254 / 960);
    end();

    // The high bit marks a stock object, which needs no creation and must not be deleted.
    const uint32_t kNullPen = 0x80000008, kNullBrush = 0x80000005;
    auto select = [&](uint32_t handle) {
        begin(Emr::SelectObject);
        b.U32(handle);
        end();
    };
    auto remove = [&](uint32_t handle) {
        begin(Emr::DeleteObject);
        b.U32(handle);
        end();
    };
    auto pen = [&](const Canvas::TPen& p) {
        begin(Emr::CreatePen);
        b.U32(1), b.U32(PenStyleOf(p)), b.I32(std::max(p.Width, 1)), b.I32(0), b.U32(Colorref(p.Color));
        end();
        select(1);
    };
    auto brush = [&](const Canvas::TBrush& br) {
        uint32_t style = 0, hatch = 0;
        BrushOf(br, style, hatch);
        begin(Emr::CreateBrushIndirect);
        b.U32(2), b.U32(style), b.U32(Colorref(br.Color)), b.U32(hatch);
        end();
        select(2);
    };
    // A stock object is selected first because GDI should not delete an object still in use.
    // Deleting then frees slot 1 or 2 for the next operation, so the table never outgrows the
    // handle count in the header.
    auto restore = [&](bool withPen, bool withBrush) {
        if (withPen)
            select(kNullPen), remove(1);
        if (withBrush)
            select(kNullBrush), remove(2);
    };
    // With this mode the gaps of dashed lines and hatches, and the cells of texts, let the drawing
    // below show through.
    begin(Emr::SetBkMode);
    b.U32(1);  // transparent
    end();

    for (const TOp& op : FOps) {
        switch (op.Kind) {
        case TOp::kFill:
            select(kNullPen);
            brush(op.Brush);
            begin(Emr::Rectangle);
            // A null pen's rectangle covers one pixel less each way: widen to fill the area.
            rectl(Canvas::Rect(op.Points[0].X, op.Points[0].Y, op.Points[1].X + 1, op.Points[1].Y + 1));
            end();
            // The null pen is a stock object, so only the brush is removed.
            restore(false, true);
            break;
        case TOp::kLine:
        case TOp::kPoly: {
            const bool poly = op.Kind == TOp::kPoly;
            pen(op.Pen);
            if (poly)
                brush(op.Brush);
            begin(poly ? Emr::Polygon16 : Emr::Polyline16);
            rectl(BoundsOf(op.Points));
            b.U32(static_cast<uint32_t>(op.Points.size()));
            // Coordinates are 16-bit in this record, and I16 holds far-off points at the limit.
            for (const TPoint& p : op.Points)
                b.I16(p.X), b.I16(p.Y);
            end();
            restore(true, poly);
            break;
        }
        case TOp::kOval:
            pen(op.Pen);
            brush(op.Brush);
            begin(Emr::Ellipse);
            rectl(Canvas::Rect(op.Points[0].X, op.Points[0].Y, op.Points[1].X, op.Points[1].Y));
            end();
            restore(true, true);
            break;
        case TOp::kText: {
            const std::u16string wide = Utf16Of(op.Text);
            begin(Emr::ExtCreateFontIndirectW);
            b.U32(3);
            // Angles are in tenths of a degree, so 90 is written as 900. The line of text and its
            // letters get the same angle.
            b.I32(FontHeightOf(op.Font)), b.I32(0), b.I32(op.Angle * 10), b.I32(op.Angle * 10);
            b.I32((op.Font.Style & Canvas::fsBold) ? 700 : 400);
            b.U8((op.Font.Style & Canvas::fsItalic) ? 1 : 0), b.U8((op.Font.Style & Canvas::fsUnderline) ? 1 : 0),
                b.U8((op.Font.Style & Canvas::fsStrikeOut) ? 1 : 0), b.U8(op.Font.Charset);
            b.U8(0), b.U8(0), b.U8(0), b.U8(static_cast<uint8_t>(op.Font.Pitch));
            // The face name field holds 32 units. Cutting the name at 31 keeps room for the
            // closing zero.
            const std::u16string face = Utf16Of(op.Font.Name).substr(0, 31);
            for (size_t i = 0; i < 32; ++i)
                b.U16(i < face.size() ? face[i] : 0);
            end();
            select(3);
            begin(Emr::SetTextColor);
            b.U32(Colorref(op.Font.Color));
            end();
            begin(Emr::ExtTextOutW);
            int32_t width = 0;
            for (int32_t a : op.Advances)
                width += a;
            rectl(Canvas::Rect(op.Points[0].X, op.Points[0].Y, op.Points[0].X + width, op.Points[0].Y));
            b.U32(1), b.F32(0), b.F32(0);
            b.I32(op.Points[0].X), b.I32(op.Points[0].Y);
            b.U32(static_cast<uint32_t>(wide.size()));
            // Offsets count from the record's start, and the fixed fields take 76 bytes. Five
            // characters need 10 bytes, padded to 12, so the widths begin at 88. Adding a field
            // before the text means changing this number.
            const uint32_t offString = 76;
            const uint32_t offDx = offString + ((static_cast<uint32_t>(wide.size()) * 2 + 3) & ~3u);
            b.U32(offString), b.U32(0), rectl(TRect{}), b.U32(offDx);
            for (char16_t c : wide)
                b.U16(c);
            b.Pad(4);
            // The stored widths make a player space the letters as they were measured, even if its
            // own font differs.
            for (size_t i = 0; i < wide.size(); ++i)
                b.I32(i < op.Advances.size() ? op.Advances[i] : 0);
            end();
            select(0x8000000D);  // SYSTEM_FONT
            remove(3);
            break;
        }
        case TOp::kPicture: {
            uint32_t headerSize = 0;
            const std::vector<uint8_t> dib = DibOf(op.Image, headerSize);
            const TRect r = Canvas::Rect(op.Points[0].X, op.Points[0].Y, op.Points[1].X, op.Points[1].Y);
            begin(Emr::StretchDIBits);
            rectl(r);
            b.I32(r.Left), b.I32(r.Top), b.I32(0), b.I32(0), b.I32(op.Image.width()), b.I32(op.Image.height());
            // The bitmap header follows 80 bytes of fixed fields and the pixel rows follow the
            // header, so the rows start at 120.
            b.U32(80), b.U32(headerSize), b.U32(80 + headerSize), b.U32(static_cast<uint32_t>(dib.size()) - headerSize);
            b.U32(0), b.U32(0x00CC0020), b.I32(r.Width()), b.I32(r.Height());
            b.B.insert(b.B.end(), dib.begin(), dib.end());
            end();
            break;
        }
        }
    }
    begin(Emr::Eof);
    // The closing record has no palette entries and repeats its own size, 20 bytes, as its last
    // field.
    b.U32(0), b.U32(16), b.U32(20);
    end();
    b.Put32At(bytesAt, static_cast<uint32_t>(b.B.size()));
    b.Put32At(recordsAt, records);
    return std::move(b.B);
}

std::vector<uint8_t> TMetafileRecorder::WindowsMetafile() const
{
    TBytes b;
    // Placeable header: the picture's box in pixels at 96 per inch.
    b.U32(0x9AC6CDD7), b.U16(0), b.I16(0), b.I16(0), b.I16(FWidth), b.I16(FHeight), b.U16(96), b.U32(0);
    // The checksum is the exclusive or of the ten 16-bit words before it; with it the placeable
    // header is 22 bytes long.
    uint16_t sum = 0;
    for (size_t i = 0; i < 20; i += 2)
        sum ^= static_cast<uint16_t>(b.B[i] | (b.B[i + 1] << 8));
    b.U16(sum);
    const size_t headerAt = b.B.size();
    // The nine-word file header. Its zero fields for the file size and the longest record are
    // filled in at the end, and its object count of 3 covers the two objects that exist at once at
    // most.
    b.U16(1), b.U16(9), b.U16(0x0300), b.U32(0), b.U16(3), b.U32(0), b.U16(0);

    uint32_t maxRecord = 0;
    size_t recordStart = 0;
    auto begin = [&](uint16_t function) {
        recordStart = b.B.size();
        b.U32(0);
        b.U16(function);
    };
    // Sizes are counted in 16-bit words here, not bytes, and padding is to an even length. The
    // longest record is tracked because the file header must state it.
    auto end = [&] {
        b.Pad(2);
        const uint32_t words = static_cast<uint32_t>((b.B.size() - recordStart) / 2);
        b.Put32At(recordStart, words);
        maxRecord = std::max(maxRecord, words);
    };
    auto select = [&](uint16_t index) {
        begin(Wmr::SelectObject);
        b.U16(index);
        end();
    };
    auto remove = [&](uint16_t index) {
        begin(Wmr::DeleteObject);
        b.U16(index);
        end();
    };
    // Object slots: each object takes the lowest free slot, so creating in the order pen,
    // brush, font and deleting each after use keeps pen 0, brush 1, font 2.
    auto pen = [&](const Canvas::TPen& p) {
        begin(Wmr::CreatePenIndirect);
        b.U16(static_cast<uint16_t>(PenStyleOf(p))), b.I16(std::max(p.Width, 1)), b.I16(0), b.U32(Colorref(p.Color));
        end();
        select(0);
    };
    // This format selects objects by table slot, so the clear pen is created like any other and
    // has to be removed after use.
    auto nullPen = [&] { pen(Canvas::TPen{Canvas::clBlack, 1, Canvas::TPenStyle::Clear}); };
    auto brush = [&](const Canvas::TBrush& br) {
        uint32_t style = 0, hatch = 0;
        BrushOf(br, style, hatch);
        begin(Wmr::CreateBrushIndirect);
        b.U16(static_cast<uint16_t>(style)), b.U32(Colorref(br.Color)), b.U16(static_cast<uint16_t>(hatch));
        end();
        select(1);
    };
    // Parameters are stored last one first, hence bottom, right, top, left.
    auto box = [&](const TRect& r) { b.I16(r.Bottom), b.I16(r.Right), b.I16(r.Top), b.I16(r.Left); };

    begin(Wmr::SetBkMode);
    b.U16(1), b.U16(0);
    end();
    for (const TOp& op : FOps) {
        switch (op.Kind) {
        case TOp::kFill:
            nullPen();
            brush(op.Brush);
            begin(Wmr::Rectangle);
            box(Canvas::Rect(op.Points[0].X, op.Points[0].Y, op.Points[1].X + 1, op.Points[1].Y + 1));
            end();
            remove(0), remove(1);
            break;
        case TOp::kLine:
        case TOp::kPoly: {
            const bool poly = op.Kind == TOp::kPoly;
            pen(op.Pen);
            // A line has no filling, yet it gets a clear brush so that slots 0 and 1 are both
            // taken and the removal below fits both kinds.
            brush(poly ? op.Brush : Canvas::TBrush{Canvas::clWhite, Canvas::TBrushStyle::Clear});
            begin(poly ? Wmr::Polygon : Wmr::Polyline);
            // The count is a signed 16-bit number, so points beyond 32767 are left out. The loop
            // uses the same limit; otherwise the count and the points would disagree.
            b.U16(static_cast<uint16_t>(std::min<size_t>(op.Points.size(), 32767)));
            for (size_t i = 0; i < op.Points.size() && i < 32767; ++i)
                b.I16(op.Points[i].X), b.I16(op.Points[i].Y);
            end();
            remove(0), remove(1);
            break;
        }
        case TOp::kOval:
            pen(op.Pen);
            brush(op.Brush);
            begin(Wmr::Ellipse);
            box(Canvas::Rect(op.Points[0].X, op.Points[0].Y, op.Points[1].X, op.Points[1].Y));
            end();
            remove(0), remove(1);
            break;
        case TOp::kText: {
            begin(Wmr::CreateFontIndirect);
            b.I16(FontHeightOf(op.Font)), b.I16(0), b.I16(op.Angle * 10), b.I16(op.Angle * 10);
            b.I16((op.Font.Style & Canvas::fsBold) ? 700 : 400);
            b.U8((op.Font.Style & Canvas::fsItalic) ? 1 : 0), b.U8((op.Font.Style & Canvas::fsUnderline) ? 1 : 0),
                b.U8((op.Font.Style & Canvas::fsStrikeOut) ? 1 : 0), b.U8(op.Font.Charset);
            b.U8(0), b.U8(0), b.U8(0), b.U8(static_cast<uint8_t>(op.Font.Pitch));
            // Names and texts are single-byte in this format, so they go through code page 1251.
            // The name is cut at 31 bytes to keep a closing zero.
            const std::string face = Cp1251::FromUtf8(op.Font.Name).substr(0, 31);
            for (size_t i = 0; i < 32; ++i)
                b.U8(i < face.size() ? static_cast<uint8_t>(face[i]) : 0);
            end();
            // The pen and brush of earlier operations are already removed, so the font lands in
            // slot 0.
            select(0);
            begin(Wmr::SetTextColor);
            b.U32(Colorref(op.Font.Color));
            end();
            const std::string bytes = Cp1251::FromUtf8(op.Text).substr(0, 32767);
            begin(Wmr::ExtTextOut);
            // The order is y, x, length, options. No widths are stored, so the player spaces the
            // letters by its own font; end() evens out an odd length.
            b.I16(op.Points[0].Y), b.I16(op.Points[0].X), b.I16(static_cast<int32_t>(bytes.size())), b.U16(0);
            for (char c : bytes)
                b.U8(static_cast<uint8_t>(c));
            end();
            remove(0);
            break;
        }
        case TOp::kPicture: {
            uint32_t headerSize = 0;
            const std::vector<uint8_t> dib = DibOf(op.Image, headerSize);
            const TRect r = Canvas::Rect(op.Points[0].X, op.Points[0].Y, op.Points[1].X, op.Points[1].Y);
            begin(Wmr::StretchDIB);
            // Again last parameter first: the source size and origin, then the target size and
            // origin, each with the vertical value before the horizontal one.
            b.U32(0x00CC0020), b.U16(0), b.I16(op.Image.height()), b.I16(op.Image.width()), b.I16(0), b.I16(0);
            b.I16(r.Height()), b.I16(r.Width()), b.I16(r.Top), b.I16(r.Left);
            b.B.insert(b.B.end(), dib.begin(), dib.end());
            end();
            break;
        }
        }
    }
    begin(Wmr::Eof);
    end();
    // The size excludes the 22-byte placeable header and is in words. Offsets 6 and 12 are the two
    // fields left at zero in the file header.
    b.Put32At(headerAt + 6, static_cast<uint32_t>((b.B.size() - headerAt) / 2));
    b.Put32At(headerAt + 12, maxRecord);
    return std::move(b.B);
}

// Returns the record types in file order, the end record included. An empty list means that the
// bytes are neither format or that their chain of records is broken.
std::vector<uint32_t> ReadMetafileRecords(std::span<const uint8_t> image)
{
    auto u32 = [&](size_t at) {
        // The top byte is widened before the shift so that a value of 0x80 or more does not reach
        // the sign bit of an int.
        return static_cast<uint32_t>(image[at]) | image[at + 1] << 8 | image[at + 2] << 16 |
               static_cast<uint32_t>(image[at + 3]) << 24;
    };
    std::vector<uint32_t> types;
    if (image.size() >= 88 && u32(0) == Emr::Header && u32(40) == 0x464D4520) {
        size_t at = 0;
        while (at + 8 <= image.size()) {
            const uint32_t type = u32(at), size = u32(at + 4);
            // A size of at least 8 keeps the walk moving. Comparing with the bytes left, instead
            // of adding to the position, rules out overflow.
            if (size < 8 || size % 4 || size > image.size() - at)
                return {};
            types.push_back(type);
            at += size;
            if (type == Emr::Eof)
                return at == image.size() ? types : std::vector<uint32_t>{};
        }
        return {};
    }
    if (image.size() >= 40 && u32(0) == 0x9AC6CDD7) {
        // Records start after the 22-byte placeable header and the 18-byte file header.
        size_t at = 22 + 18;
        while (at + 6 <= image.size()) {
            // Doubling the word count in 64 bits keeps a huge size from wrapping round to a small
            // one that would pass the check.
            const uint64_t size = static_cast<uint64_t>(u32(at)) * 2;
            const uint16_t function = static_cast<uint16_t>(image[at + 4] | image[at + 5] << 8);
            if (size < 6 || size > image.size() - at)
                return {};
            types.push_back(function);
            at += size;
            if (function == Wmr::Eof)
                return at == image.size() ? types : std::vector<uint32_t>{};
        }
    }
    return {};
}

bool WriteFileBytes(const std::string& fileName, std::span<const uint8_t> bytes)
{
    // An existing file is emptied on opening, so a write that fails later does not bring its old
    // content back.
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing before the test brings out errors, such as a full disk, that buffering would
    // otherwise hide until the file closes.
    return static_cast<bool>(out.flush());
}

}  // namespace ChartDraw
