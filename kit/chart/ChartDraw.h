#pragma once
// The drawing surfaces of the chart control (kit/Chart.h): the chart draws every picture
// through TChartSurface, so the same drawing lands on a canvas (screen, bitmap files) or
// in a metafile. TMetafileRecorder keeps the calls and writes them as an enhanced
// metafile (EMF) or as a placeable Windows metafile (WMF) with the records a reader of
// those formats expects: a pen, brush or font is created, selected, used and deleted for
// each call, so every record stands on its own. ReadMetafileRecords lists the record
// types of a file image again (for checks and tests).
//
// Threads: none of their own; a surface is used by one thread at a time.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/canvas/Canvas.h"

namespace ChartDraw {

using Canvas::TColor;
using Canvas::TPoint;
using Canvas::TRect;

class TChartSurface {
public:
    virtual ~TChartSurface() = default;
    // The brush over Left..Right - 1, Top..Bottom - 1 (clear brushes paint nothing).
    virtual void FillRect(const TRect& r, const Canvas::TBrush& brush) = 0;
    // Segments with the pen (a clear pen paints nothing).
    virtual void Polyline(std::span<const TPoint> points, const Canvas::TPen& pen) = 0;
    // Filled by the brush, outlined by the pen.
    virtual void Polygon(std::span<const TPoint> points, const Canvas::TPen& pen, const Canvas::TBrush& brush) = 0;
    virtual void Ellipse(const TRect& r, const Canvas::TPen& pen, const Canvas::TBrush& brush) = 0;
    // Text with its cell's top-left corner at (x, y) for angle 0; angle 90 runs upwards
    // with the cell's top-left at (x, y + width) (the text reads bottom to top), 270 runs
    // downwards. Transparent background.
    virtual void TextOut(int32_t x, int32_t y, const std::string& text, const Canvas::TFont& font, int32_t angle) = 0;
    // Width and height of the text's cell at angle 0.
    virtual Canvas::TSize TextExtent(const std::string& text, const Canvas::TFont& font) = 0;
    // A picture stretched over r.
    virtual void StretchDraw(const TRect& r, const QImage& image) = 0;
    // Later calls draw only inside r (nullptr: everywhere). Metafiles keep no clip.
    virtual void SetClip(const TRect* r) { (void)r; }
};

// Draws on a canvas (its tools are changed by each call).
class TCanvasSurface : public TChartSurface {
public:
    explicit TCanvasSurface(Canvas::TCanvas& canvas) : FCanvas(canvas) {}
    void FillRect(const TRect& r, const Canvas::TBrush& brush) override;
    void Polyline(std::span<const TPoint> points, const Canvas::TPen& pen) override;
    void Polygon(std::span<const TPoint> points, const Canvas::TPen& pen, const Canvas::TBrush& brush) override;
    void Ellipse(const TRect& r, const Canvas::TPen& pen, const Canvas::TBrush& brush) override;
    void TextOut(int32_t x, int32_t y, const std::string& text, const Canvas::TFont& font, int32_t angle) override;
    Canvas::TSize TextExtent(const std::string& text, const Canvas::TFont& font) override;
    void StretchDraw(const TRect& r, const QImage& image) override;
    void SetClip(const TRect* r) override;

private:
    Canvas::TCanvas& FCanvas;
};

// Metafile record types written (the platform's numbers).
namespace Emr {
enum : uint32_t {
    Header = 1,
    Polygon16 = 86,
    Polyline16 = 87,
    Eof = 14,
    SetBkMode = 18,
    SetTextColor = 24,
    SelectObject = 37,
    CreatePen = 38,
    CreateBrushIndirect = 39,
    DeleteObject = 40,
    Ellipse = 42,
    Rectangle = 43,
    StretchDIBits = 81,
    ExtCreateFontIndirectW = 82,
    ExtTextOutW = 84
};
}
namespace Wmr {
enum : uint16_t {
    Eof = 0x0000,
    SetBkMode = 0x0102,
    SetTextColor = 0x0209,
    SelectObject = 0x012D,
    DeleteObject = 0x01F0,
    CreatePenIndirect = 0x02FA,
    CreateBrushIndirect = 0x02FC,
    CreateFontIndirect = 0x02FB,
    Polygon = 0x0324,
    Polyline = 0x0325,
    Rectangle = 0x041B,
    Ellipse = 0x0418,
    ExtTextOut = 0x0A32,
    StretchDIB = 0x0F43
};
}

// Keeps the calls of one picture of width x height pixels and writes them as a file image.
// Text is measured on a scratch canvas, so the layout equals the screen's.
class TMetafileRecorder : public TChartSurface {
public:
    TMetafileRecorder(int32_t width, int32_t height);
    ~TMetafileRecorder() override;
    void FillRect(const TRect& r, const Canvas::TBrush& brush) override;
    void Polyline(std::span<const TPoint> points, const Canvas::TPen& pen) override;
    void Polygon(std::span<const TPoint> points, const Canvas::TPen& pen, const Canvas::TBrush& brush) override;
    void Ellipse(const TRect& r, const Canvas::TPen& pen, const Canvas::TBrush& brush) override;
    void TextOut(int32_t x, int32_t y, const std::string& text, const Canvas::TFont& font, int32_t angle) override;
    Canvas::TSize TextExtent(const std::string& text, const Canvas::TFont& font) override;
    void StretchDraw(const TRect& r, const QImage& image) override;

    std::vector<uint8_t> EnhancedMetafile() const;
    std::vector<uint8_t> WindowsMetafile() const;

    struct TOp;

private:
    int32_t FWidth;
    int32_t FHeight;
    std::vector<TOp> FOps;
    QImage FScratch;
    Canvas::TCanvas FMeasure;
};

// The record types of a metafile image in file order (EMF: each record's type; WMF: each
// record's function after the placeable and standard headers). Empty when the image is
// not a metafile or a record's size runs past the end.
std::vector<uint32_t> ReadMetafileRecords(std::span<const uint8_t> image);

// Writes bytes to a file; false when it cannot be written.
bool WriteFileBytes(const std::string& fileName, std::span<const uint8_t> bytes);

}  // namespace ChartDraw
