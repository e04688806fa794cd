#pragma once
// The chart control of the modules: a panel with bevels and border, title and foot, a
// back wall (with left and bottom walls in 3D), a gradient or a picture behind it, a left
// and a bottom axis (numbers or date-times, automatic or fixed range, grid, ticks, label
// fonts and a label callback), line series drawn as lines or stairs with optional point
// markers and value marks, an orthogonal 3D view with depth, and a legend.
//
// TChart is the chart itself, without a window: it draws on any ChartDraw surface, so a
// picture on the screen, in a BMP file and in a metafile come from one drawing. Its
// settings are public fields named after the properties that stored records keep; after
// changing them call Changed() (series changes call it themselves). BeginUpdate and
// EndUpdate suspend the repaint requests while a series is rebuilt: OnChanged fires once
// at the outermost EndUpdate when something changed meanwhile.
//
// TChartControl is the window that shows a TChart and passes its context-menu and mouse
// clicks on.
//
// Layout, the parts in order from the outside: bevels and border of BevelWidth and
// BorderWidth; the margins in per cent of the inner size; the title above and the foot
// below; the legend at the right; the bottom axis's labels and title below the plot
// area and the left axis's left of it; in 3D the walls take Chart3DPercent per cent of
// half the plot's smaller side as depth, towards the upper right.
//
// Threads: the GUI thread.
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/chart/ChartDraw.h"
#include "platform/canvas/Bitmap.h"
#include "platform/canvas/Canvas.h"

namespace Chart {

using Canvas::TColor;
using Canvas::TRect;

// Ordinals as stored records carry them.
enum : uint8_t { bvNone = 0, bvLowered = 1, bvRaised = 2, bvSpace = 3 };
enum : uint8_t { psSolid = 0, psDash = 1, psDot = 2, psDashDot = 3, psDashDotDot = 4, psClear = 5, psInsideFrame = 6 };
enum : uint8_t { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };
enum : uint8_t { pbmStretch = 0, pbmTile = 1, pbmCenter = 2 };
enum : uint8_t {
    gdTopBottom = 0,
    gdBottomTop = 1,
    gdLeftRight = 2,
    gdRightLeft = 3,
    gdFromCenter = 4,
    gdFromTopLeft = 5,
    gdFromBottomLeft = 6
};
enum : uint8_t {
    psRectangle = 0,
    psCircle = 1,
    psTriangle = 2,
    psDownTriangle = 3,
    psCross = 4,
    psDiagCross = 5,
    psStar = 6,
    psDiamond = 7,
    psSmallDot = 8
};

struct TChartPen {
    TColor Color = Canvas::clBlack;
    int32_t Width = 1;
    uint8_t Style = psSolid;  // ps* above
    bool SmallDots = false;   // one-pixel dots instead of the style
    bool Visible = true;
    // The canvas pen it draws with (clear when not visible).
    Canvas::TPen ToPen() const;
};

struct TChartBrush {
    TColor Color = Canvas::clWhite;
    uint8_t Style = 0;  // brush style ordinal, 0 solid, 1 clear, 2.. hatches
};

// A wall: filled with Color (hatches drawn in Brush.Color over it), outlined by Pen.
struct TChartWall {
    TChartBrush Brush;
    TColor Color = Canvas::clWhite;
    TChartPen Pen;
};

// The title or the foot: lines of text in a box.
struct TChartTitle {
    std::vector<std::string> Text;
    bool AdjustFrame = true;  // the box fits the text; otherwise it spans the chart
    uint8_t Alignment = taCenter;
    bool Visible = true;
    TChartBrush Brush{Canvas::clWhite, 1};
    TColor Color = Canvas::clBtnFace;
    Canvas::TFont Font;
    TChartPen Frame{Canvas::clBlack, 1, psSolid, false, false};
};

struct TChartGradient {
    uint8_t Direction = gdTopBottom;
    TColor StartColor = Canvas::clWhite;
    TColor EndColor = Canvas::clYellow;
    bool Visible = false;
};

struct TAxisTitle {
    std::string Caption;
    int32_t Angle = 0;
    Canvas::TFont Font;
};

class TChart;

class TChartAxis {
public:
    explicit TChartAxis(bool horizontal);

    TChartPen Axis{Canvas::clBlack, 1};
    bool GridCentered = false;
    bool Inverted = false;
    bool Labels = true;
    int32_t LabelsAngle = 0;   // 0 or 90 (quarter turns)
    bool LabelsOnAxis = true;  // labels beyond the ends are dropped
    bool Logarithmic = false;
    int32_t LabelsSize = 0;  // room for the labels; 0: measured
    bool Automatic = true;   // range from the series' values
    double Minimum = 0;
    double Maximum = 0;
    int32_t TitleSize = 0;  // room for the title; 0: measured
    bool Visible = true;
    TChartPen Grid{Canvas::clGray, 1, psDot};
    TChartPen Ticks{Canvas::clBlack, 1};
    int32_t TickLength = 4;
    Canvas::TFont LabelsFont;
    TAxisTitle Title;
    // Date-time labels (FormatDateTime pattern) when the series' X values are date-times;
    // number labels show up to ValueDecimals decimals.
    std::string DateTimeFormat = "dd.MM.yy hh:mm:ss";
    int32_t ValueDecimals = 3;
    // The smallest step between labels (days for date-times); 0: any.
    double Increment = 0;

    bool Horizontal() const { return FHorizontal; }
    void SetMinMax(double minimum, double maximum);

    // After a drawing: the range used, the axis's pixel span (left/top end to right/bottom
    // end, both inclusive of the plot's edges) and the labels drawn.
    double RangeMin() const { return FMin; }
    double RangeMax() const { return FMax; }
    bool DateTime() const { return FDateTime; }
    // The pixel of a value on the last drawing's span (x for the bottom axis, y for the left).
    int32_t CalcPosValue(double value) const;
    struct TLabel {
        double Value;
        int32_t Pos;
        std::string Text;
    };
    const std::vector<TLabel>& DrawnLabels() const { return FLabels; }

private:
    friend class TChart;
    bool FHorizontal;
    double FMin = 0;
    double FMax = 1;
    int32_t FStart = 0;  // pixel of the range's low end (Inverted swaps the ends)
    int32_t FEnd = 1;    // pixel of the range's high end
    bool FDateTime = false;
    std::vector<TLabel> FLabels;
};

struct TSeriesPointer {
    bool Visible = false;
    int32_t HorizSize = 4;
    int32_t VertSize = 4;
    uint8_t Style = psRectangle;
};

struct TSeriesMarks {
    bool Visible = false;
    bool Clip = false;  // marks stay inside the plot area
    TColor BackColor = 0xE1FFFF;
    bool Transparent = false;
    int32_t ArrowLength = 8;
    TChartPen Frame{Canvas::clBlack, 1};
    Canvas::TFont Font;
};

// A line series: (x, y) points in their order of adding.
class TLineSeries {
public:
    explicit TLineSeries(TChart* owner) : FOwner(owner) {}

    std::string Name;
    std::string Title;
    bool Active = true;
    TColor SeriesColor = Canvas::clRed;
    TChartPen LinePen;  // width and style of the line; in 3D the ribbon's outline in its colour
    bool Dark3D = true;
    bool ColorEachPoint = false;
    uint8_t LineBrush = 0;
    bool Stairs = false;
    bool InvertedStairs = false;
    TSeriesPointer Pointer;
    TSeriesMarks Marks;
    bool XDateTime = false;  // X values are date-times (days)
    bool ShowInLegend = true;

    void Clear();
    void AddXY(double x, double y);
    int32_t Count() const { return static_cast<int32_t>(FX.size()); }
    double X(int32_t i) const { return FX[static_cast<size_t>(i)]; }
    double Y(int32_t i) const { return FY[static_cast<size_t>(i)]; }

    // The vertices of the last drawing's line (stairs steps included), in pixels.
    const std::vector<Canvas::TPoint>& DrawnLine() const { return FDrawn; }

private:
    friend class TChart;
    TChart* FOwner;
    std::vector<double> FX;
    std::vector<double> FY;
    std::vector<Canvas::TPoint> FDrawn;
};

struct TChartLegend {
    bool Visible = true;
    TColor Color = Canvas::clWhite;
    Canvas::TFont Font;
    TChartPen Frame;
};

class TChart {
public:
    TChart();
    ~TChart();
    TChart(const TChart&) = delete;
    TChart& operator=(const TChart&) = delete;

    // ---- the panel -----------------------------------------------------------------------
    TColor Color = Canvas::clBtnFace;
    uint8_t BevelInner = bvNone;
    uint8_t BevelOuter = bvRaised;
    int32_t BevelWidth = 1;
    uint8_t BorderStyle = 0;  // 0 none, 1 single
    int32_t BorderWidth = 0;
    int32_t MarginBottom = 4;  // per cent
    int32_t MarginLeft = 3;
    int32_t MarginRight = 3;
    int32_t MarginTop = 4;
    TColor BackColor = Canvas::clNone;  // the plot area under the back wall; clNone: none
    QImage BackImage;
    bool BackImageInside = false;  // the picture fills the back wall instead of the panel
    uint8_t BackImageMode = pbmStretch;
    TChartGradient Gradient;

    TChartWall BackWall;
    TChartWall BottomWall;
    TChartWall LeftWall;
    TChartPen Frame;  // the plot area's outline in 2D

    TChartTitle Title;
    TChartTitle Foot;
    TChartLegend Legend;
    TChartAxis LeftAxis{false};
    TChartAxis BottomAxis{true};

    bool View3D = false;
    int32_t Chart3DPercent = 15;
    bool View3DWalls = true;

    // ---- series --------------------------------------------------------------------------
    TLineSeries& AddSeries();
    int32_t SeriesCount() const { return static_cast<int32_t>(FSeries.size()); }
    TLineSeries& Series(int32_t i) { return *FSeries[static_cast<size_t>(i)]; }
    const TLineSeries& Series(int32_t i) const { return *FSeries[static_cast<size_t>(i)]; }

    // ---- callbacks ------------------------------------------------------------------------
    // Every label before it is drawn: the axis, the series and point index (-1, -1 for the
    // axis's own labels) and the text to change. A line break in the text starts a second
    // line under the first (labels drawn across their axis).
    std::function<void(const TChartAxis& axis, int32_t series, int32_t index, std::string& text)> OnGetAxisLabel;
    // A repaint is due (the control connects it to its window).
    std::function<void()> OnChanged;

    // ---- repaint requests ----------------------------------------------------------------
    void Changed();
    void BeginUpdate() { ++FUpdating; }
    void EndUpdate();
    bool Updating() const { return FUpdating > 0; }
    // How many repaint requests went to OnChanged.
    int64_t RepaintRequests() const { return FRepaintRequests; }

    // ---- drawing ---------------------------------------------------------------------------
    // The whole chart over r.
    void Draw(ChartDraw::TChartSurface& surface, const TRect& r);
    void Draw(Canvas::TCanvas& canvas, const TRect& r);
    // A new picture of the chart of that size.
    QImage Picture(int32_t width, int32_t height);
    // The plot area (front face) of the last drawing.
    const TRect& ChartRect() const { return FChartRect; }
    int32_t Depth() const { return FDepth; }

    // ---- files ---------------------------------------------------------------------------
    // False when the file cannot be written.
    bool SaveToBitmapFile(const std::string& fileName, int32_t width, int32_t height);
    bool SaveToMetafile(const std::string& fileName, int32_t width, int32_t height);     // WMF
    bool SaveToMetafileEnh(const std::string& fileName, int32_t width, int32_t height);  // EMF

private:
    void DrawPanel(ChartDraw::TChartSurface& s, TRect& r);
    void DrawGradient(ChartDraw::TChartSurface& s, const TRect& r);
    void DrawPicture(ChartDraw::TChartSurface& s, const TRect& r);
    int32_t DrawTitle(ChartDraw::TChartSurface& s, const TChartTitle& t, const TRect& r, bool top);
    void DrawLegend(ChartDraw::TChartSurface& s, TRect& r);
    void CalcRange(TChartAxis& axis);
    void CalcLabels(ChartDraw::TChartSurface& s, TChartAxis& axis, int32_t length);
    void DrawWalls(ChartDraw::TChartSurface& s);
    void DrawAxis(ChartDraw::TChartSurface& s, TChartAxis& axis);
    void DrawSeries(ChartDraw::TChartSurface& s, TLineSeries& series, int32_t lane, int32_t lanes);
    std::string LabelText(const TChartAxis& axis, double value) const;
    // The label as it is drawn: the text after OnGetAxisLabel.
    std::string AxisLabel(const TChartAxis& axis, double value) const;

    std::vector<std::unique_ptr<TLineSeries>> FSeries;
    int32_t FUpdating = 0;
    bool FPending = false;
    int64_t FRepaintRequests = 0;
    TRect FChartRect{};
    int32_t FDepth = 0;
    TRect FSurfaceClip{};
};

// The window of a chart. It repaints when the chart asks; a right click calls
// OnContextPopup with the position in the window, a left press OnMousePress.
class TChartControl : public QWidget {
public:
    explicit TChartControl(QWidget* parent = nullptr);
    TChart& Chart() { return FChart; }
    std::function<void(const QPoint&)> OnContextPopup;
    std::function<void(const QPoint&)> OnMousePress;
    // Paints that drew the chart (for checks that a suspended rebuild paints once).
    int64_t Paints() const { return FPaints; }
    // The chart at the window's size, as the window shows it.
    QImage Picture();

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TChart FChart;
    int64_t FPaints = 0;
};

}  // namespace Chart
