/*
 * Carries chart settings between a live chart, a packed property record with its picture and
 * fonts, and a stream. InitChartProperties takes the values from a chart, ApplyChartProperties
 * puts them into one, and WriteChartProperties and ReadChartProperties store and load them. The
 * small Read and Apply helpers for pens, walls and series are mirror pairs, so a field added to
 * one side needs its counterpart on the other. Reading from a chart copies values as they are;
 * turning bytes into flags and limiting pixel sizes happens on the way back to the chart. The
 * stream has no index: record, optional picture and fonts are found by their order alone, so
 * writer and reader must change together.
 */
#include "scheme/tables/ChartProps.h"

#include <algorithm>
#include <cstring>

#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"
#include "scheme/frame/model/Streamer.h"

namespace ChartProps {

namespace {

// The length of one stored font: its tag header plus the font record. The reader uses it both to
// check that a whole block is left and to find the start of the next one.
constexpr int64_t kFontBlockSize = int64_t(sizeof(Streamer::TDataTagHeader)) + int64_t(sizeof(Streamer::TFontRecord));

// ---- record <-> chart pieces ---------------------------------------------------------------

void ReadPen(const Chart::TChartPen& from, int32_t& color, uint8_t& smallDots, uint8_t& style, uint8_t& visible,
             int32_t& width)
{
    // Several neighbouring parameters have the same type, so swapped arguments still compile. The
    // order is colour, small dots, style, visible, width, whatever the order of the fields in the
    // record.
    color = from.Color;
    smallDots = from.SmallDots;
    style = from.Style;
    visible = from.Visible;
    width = from.Width;
}

// Widths and sizes of a record, in pixels, as the chart takes them: the record keeps what
// it holds, but a damaged value must not overflow the chart's layout sums.
constexpr int32_t kMaxPixels = 1000;

// For example -5 becomes 0, 3 stays 3 and 5000 becomes 1000.
int32_t Pixels(int32_t value)
{
    return std::clamp(value, 0, kMaxPixels);
}

// The flag bytes may hold any value after a load, so every nonzero byte counts as true. The style
// byte is passed on unchanged.
void ApplyPen(Chart::TChartPen& to, int32_t color, uint8_t smallDots, uint8_t style, uint8_t visible, int32_t width)
{
    to.Color = color;
    to.SmallDots = smallDots != 0;
    to.Style = style;
    to.Visible = visible != 0;
    to.Width = Pixels(width);
}

// In the wall record the pen style lies before the small dots byte, the reverse of the frame and
// axis fields. The fields are therefore passed by name in the order ReadPen expects, not in record
// order.
void ReadWall(const Chart::TChartWall& w, TWallRecord& r)
{
    r.BrushColor = w.Brush.Color;
    r.BrushStyle = w.Brush.Style;
    r.Color = w.Color;
    ReadPen(w.Pen, r.PenColor, r.PenSmallDots, r.PenStyle, r.PenVisible, r.PenWidth);
}

// The inverse of ReadWall; only the pen's width is limited here, by ApplyPen.
void ApplyWall(Chart::TChartWall& w, const TWallRecord& r)
{
    w.Brush.Color = r.BrushColor;
    w.Brush.Style = r.BrushStyle;
    w.Color = r.Color;
    ApplyPen(w.Pen, r.PenColor, r.PenSmallDots, r.PenStyle, r.PenVisible, r.PenWidth);
}

// The separator goes before each line but the first, so "A" and "B" give "A\r\nB" with nothing
// after the last line. Trimming works on the joined text, not on the single lines. An empty list
// gives an empty text.
std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\r\n" : "") + lines[i];
    return StrUtils::Trim(text);
}

// The inverse of JoinLines, which also takes a bare LF as a line end. "A\r\nB" is cut at index 2
// into "A\r", whose CR is dropped, and then from index 3 into "B".
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // The comparison includes the end of the text, so "A\n" gives "A" and an empty last line.
    // Taking substr at exactly size() is valid and yields an empty string. After the last line
    // start is size() + 1, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    // For an empty text the loop has still run once and pushed one empty line. It is removed so
    // that an empty record field means no lines at all.
    if (text.empty())
        lines.clear();
    return lines;
}

// Fills the drawing settings of the pen only. TagName, TagId and Active are not touched, so they
// keep what the caller put there, which in InitChartProperties is zero.
void ReadSeries(const Chart::TLineSeries& s, TChartPen& pen)
{
    pen.SeriesColor = s.SeriesColor;
    pen.LineWidth = s.LinePen.Width;
    pen.Dark3D = s.Dark3D;
    pen.ColorEachPoint = s.ColorEachPoint;
    pen.LineBrush = s.LineBrush;
    pen.Stairs = s.Stairs;
    pen.InvertedStairs = s.InvertedStairs;
    pen.LinePenStyle = s.LinePen.Style;
    pen.LinePenSmallDots = s.LinePen.SmallDots;
    pen.LinePenColor = s.LinePen.Color;
    pen.LinePenVisible = s.LinePen.Visible;
    pen.PointerVisible = s.Pointer.Visible;
    pen.PointerVertSize = s.Pointer.VertSize;
    pen.PointerHorizSize = s.Pointer.HorizSize;
    pen.PointerStyle = s.Pointer.Style;
    pen.MarksVisible = s.Marks.Visible;
    pen.MarksClip = s.Marks.Clip;
    pen.MarksBackColor = s.Marks.BackColor;
    pen.MarksTransparent = s.Marks.Transparent;
    pen.MarksArrowLength = s.Marks.ArrowLength;
    pen.MarksFrameVisible = s.Marks.Frame.Visible;
    pen.MarksFrameStyle = s.Marks.Frame.Style;
    pen.MarksFrameSmallDots = s.Marks.Frame.SmallDots;
    pen.MarksFrameWidth = s.Marks.Frame.Width;
    pen.MarksFrameColor = s.Marks.Frame.Color;
}

// Active and XDateTime are not set here; ApplyChartProperties sets them beside this call, the
// second from an option of the whole record.
void ApplySeries(Chart::TLineSeries& s, const TChartPen& pen)
{
    s.SeriesColor = pen.SeriesColor;
    s.LinePen.Width = Pixels(pen.LineWidth);
    s.Dark3D = pen.Dark3D != 0;
    s.ColorEachPoint = pen.ColorEachPoint != 0;
    s.LineBrush = pen.LineBrush;
    s.Stairs = pen.Stairs != 0;
    s.InvertedStairs = pen.InvertedStairs != 0;
    s.LinePen.Style = pen.LinePenStyle;
    s.LinePen.SmallDots = pen.LinePenSmallDots != 0;
    s.LinePen.Color = pen.LinePenColor;
    s.LinePen.Visible = pen.LinePenVisible != 0;
    s.Pointer.Visible = pen.PointerVisible != 0;
    s.Pointer.VertSize = Pixels(pen.PointerVertSize);
    s.Pointer.HorizSize = Pixels(pen.PointerHorizSize);
    s.Pointer.Style = pen.PointerStyle;
    s.Marks.Visible = pen.MarksVisible != 0;
    s.Marks.Clip = pen.MarksClip != 0;
    s.Marks.BackColor = pen.MarksBackColor;
    s.Marks.Transparent = pen.MarksTransparent != 0;
    s.Marks.ArrowLength = Pixels(pen.MarksArrowLength);
    s.Marks.Frame.Visible = pen.MarksFrameVisible != 0;
    s.Marks.Frame.Style = pen.MarksFrameStyle;
    s.Marks.Frame.SmallDots = pen.MarksFrameSmallDots != 0;
    s.Marks.Frame.Width = Pixels(pen.MarksFrameWidth);
    s.Marks.Frame.Color = pen.MarksFrameColor;
}

}  // namespace

// The parameter is a reference to an array, so sizeof gives the full 256 bytes; with a plain
// pointer it would give the pointer's size.
std::string TextOf(const uint8_t (&field)[256])
{
    return FixedText::ReadShort(field, sizeof field);
}

void SetText(uint8_t (&field)[256], const std::string& utf8)
{
    FixedText::WriteShort(field, sizeof field, utf8);
}

// Relies on the zero-fill at the start: options without a chart counterpart that are not set
// below, such as TimeAxis, ScaleToRange and LeftDivider, stay zero. Whatever p held before is
// lost.
void InitChartProperties(const Chart::TChart* chart, TChartProperties& p)
{
    FreeChartProperties(p);
    TChartRecord& r = p.Rec;
    r.Interval = kDefaultInterval;
    r.ControlPanelShown = 1;
    r.PopupAllowed = 1;
    r.PanelSwitchable = 1;
    r.ControlPanelColor = static_cast<int32_t>(Canvas::clSilver);
    // The picture is held as a bitmap, which always exists; writing decides by its size.
    r.PicturePresent = 1;
    // Without a chart the result is still usable: the defaults above, an empty picture, default
    // fonts and zeroed pens.
    if (!chart)
        return;
    const Chart::TChart& c = *chart;
    r.Color = c.Color;
    r.BevelInner = c.BevelInner;
    r.BevelOuter = c.BevelOuter;
    r.BevelWidth = c.BevelWidth;
    r.BorderStyle = c.BorderStyle;
    r.BorderWidth = c.BorderWidth;
    r.MarginBottom = c.MarginBottom;
    r.MarginLeft = c.MarginLeft;
    r.MarginRight = c.MarginRight;
    r.MarginTop = c.MarginTop;
    r.BackColor = c.BackColor;
    // A null image needs no branch of its own, as the picture was already emptied above.
    if (!c.BackImage.isNull())
        p.Picture.AssignImage(c.BackImage);
    r.BackImageInside = c.BackImageInside;
    r.BackImageMode = c.BackImageMode;
    ReadWall(c.BackWall, r.BackWall);
    ReadWall(c.BottomWall, r.BottomWall);
    ReadWall(c.LeftWall, r.LeftWall);
    ReadPen(c.Frame, r.FrameColor, r.FrameSmallDots, r.FrameStyle, r.FrameVisible, r.FrameWidth);

    SetText(r.FootText, JoinLines(c.Foot.Text));
    r.FootAdjustFrame = c.Foot.AdjustFrame;
    r.FootAlignment = c.Foot.Alignment;
    r.FootVisible = c.Foot.Visible;
    r.FootBrushColor = c.Foot.Brush.Color;
    r.FootBrushStyle = c.Foot.Brush.Style;
    r.FootColor = c.Foot.Color;
    r.FootFrameColor = c.Foot.Frame.Color;
    r.FootFrameStyle = c.Foot.Frame.Style;
    r.FootFrameVisible = c.Foot.Frame.Visible;
    r.FootFrameWidth = c.Foot.Frame.Width;
    // The byte record has only a reference field for a font, so the font itself goes to its slot
    // in p.Fonts. The slot number also decides its place in the stream.
    p.Fonts[fnFoot] = c.Foot.Font;

    r.GradientDirection = c.Gradient.Direction;
    r.GradientStartColor = c.Gradient.StartColor;
    r.GradientEndColor = c.Gradient.EndColor;
    r.GradientVisible = c.Gradient.Visible;

    const Chart::TChartAxis& l = c.LeftAxis;
    ReadPen(l.Axis, r.LeftAxisColor, r.LeftAxisSmallDots, r.LeftAxisStyle, r.LeftAxisVisible, r.LeftAxisWidth);
    r.LeftGridCentered = l.GridCentered;
    r.LeftInverted = l.Inverted;
    r.LeftLabels = l.Labels;
    r.LeftLabelsAngle = l.LabelsAngle;
    r.LeftLabelsOnAxis = l.LabelsOnAxis;
    r.LeftLogarithmic = l.Logarithmic;
    r.LeftLabelsSize = l.LabelsSize;
    // The record keeps the axis limits as float, with about seven significant digits, so a limit
    // with more digits comes back rounded.
    r.LeftMaximum = static_cast<float>(l.Maximum);
    r.LeftMinimum = static_cast<float>(l.Minimum);
    r.LeftTitleSize = l.TitleSize;
    r.LeftVisible = l.Visible;
    ReadPen(l.Grid, r.LeftGridColor, r.LeftGridSmallDots, r.LeftGridStyle, r.LeftGridVisible, r.LeftGridWidth);
    p.Fonts[fnLeftLabels] = l.LabelsFont;
    SetText(r.LeftTitleCaption, l.Title.Caption);
    r.LeftTitleAngle = l.Title.Angle;
    p.Fonts[fnLeftTitle] = l.Title.Font;

    // Unlike the left axis, this one has no minimum and maximum in the record. Its range is
    // rebuilt from Interval and TimeAxis when the record is applied.
    const Chart::TChartAxis& b = c.BottomAxis;
    ReadPen(b.Axis, r.BottomAxisColor, r.BottomAxisSmallDots, r.BottomAxisStyle, r.BottomAxisVisible,
            r.BottomAxisWidth);
    r.BottomGridCentered = b.GridCentered;
    r.BottomInverted = b.Inverted;
    r.BottomLabels = b.Labels;
    r.BottomLabelsAngle = b.LabelsAngle;
    r.BottomLabelsOnAxis = b.LabelsOnAxis;
    r.BottomLabelsSize = b.LabelsSize;
    r.BottomTitleSize = b.TitleSize;
    r.BottomVisible = b.Visible;
    ReadPen(b.Grid, r.BottomGridColor, r.BottomGridSmallDots, r.BottomGridStyle, r.BottomGridVisible,
            r.BottomGridWidth);
    p.Fonts[fnBottomLabels] = b.LabelsFont;
    SetText(r.BottomTitleCaption, b.Title.Caption);
    r.BottomTitleAngle = b.Title.Angle;
    p.Fonts[fnBottomTitle] = b.Title.Font;

    SetText(r.TitleText, JoinLines(c.Title.Text));
    r.TitleAdjustFrame = c.Title.AdjustFrame;
    r.TitleAlignment = c.Title.Alignment;
    r.TitleVisible = c.Title.Visible;
    r.TitleBrushColor = c.Title.Brush.Color;
    r.TitleBrushStyle = c.Title.Brush.Style;
    r.TitleColor = c.Title.Color;
    r.TitleFrameColor = c.Title.Frame.Color;
    r.TitleFrameStyle = c.Title.Frame.Style;
    r.TitleFrameVisible = c.Title.Frame.Visible;
    r.TitleFrameWidth = c.Title.Frame.Width;
    p.Fonts[fnTitle] = c.Title.Font;

    r.View3D = c.View3D;
    r.Chart3DPercent = c.Chart3DPercent;
    r.View3DWalls = c.View3DWalls;
    // Both bounds matter. A chart with 3 series fills Pens[0] to Pens[2] and leaves the other five
    // zeroed; in a chart with 10 the last two are ignored.
    for (int32_t i = 0; i < kPenCount && i < c.SeriesCount(); ++i)
        ReadSeries(c.Series(i), r.Pens[i]);
}

// The memset also clears the pad and reserved bytes, which are stored with the record, so no
// leftovers reach the stream.
void FreeChartProperties(TChartProperties& p)
{
    p.Picture = Bitmap::TBitmap();
    p.Fonts.fill(Canvas::TFont());
    std::memset(&p.Rec, 0, sizeof p.Rec);
}

void CopyChartProperties(const TChartProperties& source, TChartProperties& destination)
{
    // Copying onto itself must stop here, because memcpy may not be used on overlapping memory.
    if (&source == &destination)
        return;
    // Copying the whole record rather than field by field also keeps the reserved bytes that no
    // code here interprets.
    std::memcpy(&destination.Rec, &source.Rec, sizeof source.Rec);
    destination.Picture = source.Picture;
    destination.Fonts = source.Fonts;
}

// Options with no chart counterpart, such as the tool panel, pop-up, divider and scaling fields,
// are not applied; they stay in the record.
void ApplyChartProperties(Chart::TChart& c, const TChartProperties& p)
{
    const TChartRecord& r = p.Rec;
    c.Color = r.Color;
    c.BevelInner = r.BevelInner;
    c.BevelOuter = r.BevelOuter;
    c.BevelWidth = Pixels(r.BevelWidth);
    c.BorderStyle = r.BorderStyle;
    c.BorderWidth = Pixels(r.BorderWidth);
    c.MarginBottom = r.MarginBottom;
    c.MarginLeft = r.MarginLeft;
    c.MarginRight = r.MarginRight;
    c.MarginTop = r.MarginTop;
    c.BackColor = r.BackColor;
    // Both tests are needed. ReadChartProperties leaves the old picture in place when the flag is
    // 0, and the flag can be 1 with an empty bitmap after InitChartProperties. Otherwise the null
    // image clears any background the chart had.
    c.BackImage = r.PicturePresent && !p.Picture.Empty() ? p.Picture.Image() : QImage();
    c.BackImageInside = r.BackImageInside != 0;
    c.BackImageMode = r.BackImageMode;

    ApplyWall(c.BackWall, r.BackWall);
    ApplyWall(c.BottomWall, r.BottomWall);
    ApplyWall(c.LeftWall, r.LeftWall);
    ApplyPen(c.Frame, r.FrameColor, r.FrameSmallDots, r.FrameStyle, r.FrameVisible, r.FrameWidth);

    c.Foot.Text = SplitLines(TextOf(r.FootText));
    c.Foot.AdjustFrame = r.FootAdjustFrame != 0;
    c.Foot.Alignment = r.FootAlignment;
    c.Foot.Visible = r.FootVisible != 0;
    c.Foot.Brush = {r.FootBrushColor, r.FootBrushStyle};
    c.Foot.Color = r.FootColor;
    c.Foot.Font = p.Fonts[fnFoot];
    c.Foot.Frame.Color = r.FootFrameColor;
    c.Foot.Frame.Style = r.FootFrameStyle;
    c.Foot.Frame.Visible = r.FootFrameVisible != 0;
    c.Foot.Frame.Width = Pixels(r.FootFrameWidth);

    c.Gradient.Direction = r.GradientDirection;
    c.Gradient.StartColor = r.GradientStartColor;
    c.Gradient.EndColor = r.GradientEndColor;
    c.Gradient.Visible = r.GradientVisible != 0;

    Chart::TChartAxis& l = c.LeftAxis;
    ApplyPen(l.Axis, r.LeftAxisColor, r.LeftAxisSmallDots, r.LeftAxisStyle, r.LeftAxisVisible, r.LeftAxisWidth);
    l.GridCentered = r.LeftGridCentered != 0;
    l.Inverted = r.LeftInverted != 0;
    l.Labels = r.LeftLabels != 0;
    l.LabelsAngle = r.LeftLabelsAngle;
    l.LabelsOnAxis = r.LeftLabelsOnAxis != 0;
    l.Logarithmic = r.LeftLogarithmic != 0;
    l.LabelsSize = Pixels(r.LeftLabelsSize);
    l.Maximum = r.LeftMaximum;
    l.Minimum = r.LeftMinimum;
    l.TitleSize = Pixels(r.LeftTitleSize);
    l.Visible = r.LeftVisible != 0;
    ApplyPen(l.Grid, r.LeftGridColor, r.LeftGridSmallDots, r.LeftGridStyle, r.LeftGridVisible, r.LeftGridWidth);
    l.LabelsFont = p.Fonts[fnLeftLabels];
    l.Title.Caption = TextOf(r.LeftTitleCaption);
    l.Title.Angle = r.LeftTitleAngle;
    l.Title.Font = p.Fonts[fnLeftTitle];

    Chart::TChartAxis& b = c.BottomAxis;
    ApplyPen(b.Axis, r.BottomAxisColor, r.BottomAxisSmallDots, r.BottomAxisStyle, r.BottomAxisVisible,
             r.BottomAxisWidth);
    b.GridCentered = r.BottomGridCentered != 0;
    b.Inverted = r.BottomInverted != 0;
    b.Labels = r.BottomLabels != 0;
    b.LabelsAngle = r.BottomLabelsAngle;
    b.LabelsOnAxis = r.BottomLabelsOnAxis != 0;
    b.LabelsSize = Pixels(r.BottomLabelsSize);
    b.TitleSize = Pixels(r.BottomTitleSize);
    b.Visible = r.BottomVisible != 0;
    ApplyPen(b.Grid, r.BottomGridColor, r.BottomGridSmallDots, r.BottomGridStyle, r.BottomGridVisible,
             r.BottomGridWidth);
    b.LabelsFont = p.Fonts[fnBottomLabels];
    b.Title.Caption = TextOf(r.BottomTitleCaption);
    b.Title.Angle = r.BottomTitleAngle;
    b.Title.Font = p.Fonts[fnBottomTitle];

    c.Title.Text = SplitLines(TextOf(r.TitleText));
    c.Title.AdjustFrame = r.TitleAdjustFrame != 0;
    c.Title.Alignment = r.TitleAlignment;
    c.Title.Visible = r.TitleVisible != 0;
    c.Title.Brush = {r.TitleBrushColor, r.TitleBrushStyle};
    c.Title.Color = r.TitleColor;
    c.Title.Font = p.Fonts[fnTitle];
    c.Title.Frame.Color = r.TitleFrameColor;
    c.Title.Frame.Style = r.TitleFrameStyle;
    c.Title.Frame.Visible = r.TitleFrameVisible != 0;
    c.Title.Frame.Width = Pixels(r.TitleFrameWidth);

    c.View3D = r.View3D != 0;
    c.Chart3DPercent = r.Chart3DPercent;
    c.View3DWalls = r.View3DWalls != 0;

    // The time window: automatic over the points' times, or the ages 0 to the interval.
    b.Automatic = r.TimeAxis != 0;
    // With an interval of 210 the limits are 0 and 210. They are set even when Automatic is on.
    b.Minimum = 0;
    b.Maximum = r.Interval;

    // No series are created here, so the chart must already have them; pens beyond its series
    // count have no effect.
    for (int32_t i = 0; i < kPenCount && i < c.SeriesCount(); ++i) {
        Chart::TLineSeries& s = c.Series(i);
        s.Active = r.Pens[i].Active != 0;
        s.XDateTime = r.TimeAxis != 0;
        ApplySeries(s, r.Pens[i]);
    }
    // Called once after the last setting, so what it sets off meets the complete new state and not
    // a half-applied one.
    c.Changed();
}

// An exception from the stream or the picture becomes false, so callers need only test the result.
bool WriteChartProperties(Stream::TStream* stream, const TChartProperties& p)
{
    if (!stream)
        return false;
    try {
        // The changes for the stream are made on a copy, so p stays as it was, including its
        // PicturePresent flag.
        TChartRecord rec;
        std::memcpy(&rec, &p.Rec, sizeof rec);
        // The width is widened before multiplying, as 65536 x 65536 would not fit in 32 bits. The
        // flag must agree with what follows: the reader uses it to decide whether a picture lies
        // before the fonts, and a wrong flag would shift everything after it.
        const bool picture = int64_t(p.Picture.Width()) * p.Picture.Height() > 0;
        rec.PicturePresent = picture ? 1 : 0;
        rec.PictureRef = rec.FootFontRef = rec.LeftLabelsFontRef = rec.LeftTitleFontRef = 0;
        rec.BottomLabelsFontRef = rec.BottomTitleFontRef = rec.TitleFontRef = 0;
        stream->WriteBuffer(&rec, sizeof rec);
        if (picture)
            p.Picture.SaveToStream(*stream);
        // The fonts go out in slot order with no slot number written, so reordering TFontSlot
        // would mix up the fonts of stored charts.
        for (const Canvas::TFont& font : p.Fonts)
            if (!Streamer::WriteFontBlock(stream, &font))
                return false;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// After a false result p may be a mixture, for example the new record with the former picture or
// only some of the new fonts.
bool ReadChartProperties(Stream::TStream* stream, TChartProperties& p)
{
    if (!stream)
        return false;
    try {
        // Read into a local first, so that p.Rec keeps its former bytes if the read throws.
        TChartRecord rec;
        stream->ReadBuffer(&rec, sizeof rec);
        std::memcpy(&p.Rec, &rec, sizeof rec);
        if (p.Rec.PicturePresent) {
            // The same for the picture: p.Picture is replaced only once loading has finished
            // without an exception.
            Bitmap::TBitmap picture;
            picture.LoadFromStream(*stream);
            p.Picture = picture;
        }
        for (Canvas::TFont& font : p.Fonts) {
            // The start is remembered so that the seek below can go to an absolute position; the
            // next font is then found however many bytes ReadFontBlock consumed.
            const int64_t at = stream->Position();
            // A block cut short ends the reading before any of it is used; fonts already read from
            // earlier blocks stay.
            if (stream->Size() - at < kFontBlockSize)
                return false;
            if (std::unique_ptr<Canvas::TFont> read = Streamer::ReadFontBlock(stream))
                font = *read;
            // A block that is not a font leaves the font as it was; the next one follows it.
            stream->Seek(at + kFontBlockSize, Stream::TSeekOrigin::Beginning);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace ChartProps
