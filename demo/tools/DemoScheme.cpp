// Writes the demo project's scheme: lines, a bar gauge, a dial, a scale and text boards
// bound to the demo's simulated tags, each with a colour table of its own, so the scheme
// shows the signals move, and a table of all demo tags with their values.
//
//   demo_scheme PROJECT_FOLDER OUTPUT_FILE
#include <QApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>

#include "core/Project.h"
#include "demo/tools/DemoAlarms.h"
#include "demo/tools/DemoButtons.h"
#include "demo/tools/DemoLabel.h"
#include "demo/tools/DemoPictures.h"
#include "demo/tools/DemoPipesAndScreens.h"
#include "demo/tools/DemoSliders.h"
#include "demo/tools/DemoTagTools.h"
#include "demo/tools/DemoTrend.h"
#include "platform/text/FixedText.h"
#include "scheme/display/line/O3DGauge.h"
#include "scheme/display/line/OArrow.h"
#include "scheme/display/line/OEllips.h"
#include "scheme/display/line/OGauge.h"
#include "scheme/display/line/OL_Scale.h"
#include "scheme/display/line/OLine.h"
#include "scheme/display/line/OLines.h"
#include "scheme/display/line/OText.h"
#include "scheme/frame/model/GraphMat.h"
#include "scheme/tables/OGrids.h"
#include "scheme/writer/LineMaker.h"
#include "scheme/writer/SchemeWriter.h"

namespace {

struct TRow {
    float Low, High;
    int32_t Color1, Color2;
    uint8_t Kind;
};

void AddLine(SchemeWriter::TSchemeWriter& writer, Canvas::TPoint a, Canvas::TPoint b, int32_t width, uint8_t type,
             uint8_t startMark, uint8_t endMark, const std::string& tag, std::initializer_list<TRow> rows,
             int32_t color = 0x404040)
{
    OLine::TLine line(nullptr, Element::TElementCreateInfo{});
    LineMaker::SetUp(line, a, b, width, type, startMark, endMark, color);
    if (!tag.empty()) {
        line.Tags().AddByName(tag);
        line.SetUseGlobalTable(false);
        for (const TRow& r : rows)
            line.ColorTable().AddEntry(r.Low, r.High, r.Color1, r.Color2, r.Kind);
    }
    writer.AddElement(OLine::kTypeCode, line);
}

void AddGauge(SchemeWriter::TSchemeWriter& writer, const Canvas::TRect& r, const std::string& tag)
{
    OGauge::TSimpleGauge gauge(nullptr, Element::TElementCreateInfo{});
    gauge.Params() = OGauge::DefaultParams();
    gauge.Params().FillColor = 0xC08040;
    gauge.Params().FreeColor = 0xFFFFFF;
    gauge.Params().Border = 1;
    gauge.Params().LeftLine = gauge.Params().RightLine = gauge.Params().BottomLine = 1;
    gauge.SetBounds(r);
    gauge.Tags().AddByName(tag);
    gauge.SetUseGlobalTable(false);
    // Red from 90 % up.
    gauge.ColorTable().AddEntry(90, 100, 0x0000E0, 0xFFFFFF, 0);
    writer.AddElement(OGauge::kTypeCode, gauge);
}

using DemoLabel::AddLabel;

// A scale of the tag's range and unit on the scheme picture, right-aligned.
void AddScale(SchemeWriter::TSchemeWriter& writer, const Canvas::TRect& r, const std::string& tag)
{
    OL_Scale::TLinearScale scale(nullptr, Element::TElementCreateInfo{});
    scale.Params().Transparent = 1;
    scale.Params().HideUnit = 0;
    scale.Params().Decimals = 0;
    scale.Params().Offset = 2;
    scale.Font().Color = 0x000000;
    scale.SetBounds(r);
    scale.Tags().AddByName(tag);
    writer.AddElement(OL_Scale::kTypeCode, scale);
}

// The pump's dial: a half-round face with ticks at every quarter on the background, the
// needle and its reading as an arrow instrument over it.
void AddDial(SchemeWriter::TSchemeWriter& writer, const Canvas::TRect& r, const std::string& tag)
{
    Canvas::TCanvas& c = writer.Background.Canvas();
    const int32_t cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    constexpr int32_t radius = 44;
    c.Pen = Canvas::TPen{0x000000, 1, Canvas::TPenStyle::Solid};
    c.Brush = Canvas::TBrush{0xFFFFFF, Canvas::TBrushStyle::Solid};
    c.Ellipse(cx - radius, cy - radius, cx + radius + 1, cy + radius + 1);
    for (int i = 0; i <= 4; ++i) {
        const double a = i * std::numbers::pi / 4;
        c.MoveTo(static_cast<int32_t>(std::lround(cx - std::cos(a) * (radius - 6))),
                 static_cast<int32_t>(std::lround(cy - std::sin(a) * (radius - 6))));
        c.LineTo(static_cast<int32_t>(std::lround(cx - std::cos(a) * radius)),
                 static_cast<int32_t>(std::lround(cy - std::sin(a) * radius)));
    }
    c.Brush.Style = Canvas::TBrushStyle::Clear;
    c.TextOut(cx - radius - 10, cy - 6, "0");
    c.TextOut(cx + radius + 4, cy - 6, "1500");

    OArrow::TArrowElement arrow(nullptr, Element::TElementCreateInfo{});
    arrow.Params() = OArrow::DefaultParams();
    arrow.Params().NeedleColor = 0x0000C0;
    arrow.Params().NeedleLength = radius - 8;
    arrow.Params().NeedleWidth = 2;
    arrow.Params().ShowLabel = 1;
    arrow.SetBounds(r);
    arrow.Tags().AddByName(tag);
    OText::TTextLabel& label = arrow.Label();
    label.Params() = OText::DefaultParams();
    label.Params().FillColor = 0xFFFFFF;
    label.Params().BorderType = 0;
    label.Params().Decimals = 0;
    const int32_t w = r.Right - r.Left, h = r.Bottom - r.Top;
    label.SetBounds(Canvas::Rect(w / 2 - 22, h / 2 + 8, w / 2 + 22, h / 2 + 24));
    label.Tags().AddByName(tag);
    label.ColorTable().AddEntry(-1e9f, 1e9f, 0xFFFFFF, 0xFFFFFF, 0);
    writer.AddElement(OArrow::kTypeCode, arrow);
}

// One row of the tag table: tag, caption, format, decimals, thresholds (none when lo > hi).
struct TTableRow {
    const char* Tag;
    const char* Caption;
    const char* Format;
    int32_t Digits;
    float Lo, Hi;
};

// The table of all demo tags, right of the scheme: captions with their units, formats and
// value ranges that colour the value cells. The background grows to the right for it.
void AddTagTable(SchemeWriter::TSchemeWriter& writer)
{
    const Canvas::TRect r = Canvas::Rect(490, 20, 790, 226);
    Bitmap::TBitmap wider(r.Right + 10, std::max(writer.Background.Height(), r.Bottom + 10));
    wider.Canvas().Brush.Color = 0xE0E0E0;
    wider.Canvas().FillRect(Canvas::Rect(0, 0, wider.Width(), wider.Height()));
    wider.Canvas().Draw(0, 0, writer.Background.Image());
    writer.Background = wider;

    OGrids::TGridElement table(nullptr, Element::TElementCreateInfo{1});
    table.SetBounds(r);
    PKVGreed::TKVGreedProperties& p = table.Properties();
    p.Font.Name = "Arial";
    p.Font.SetSize(9);
    p.Font.Color = 0;
    p.CaptionFont = p.Font;
    p.CaptionFont.Style = Canvas::fsBold;
    p.CaptionAlignment = 2;
    p.FirstColonWidth = 180;
    p.DefRowHeight = 20;
    p.Margine = 4;
    p.ValueCellBorder = 1;
    p.ScrollStyle = 2;
    p.Hint = "Текущие значения тегов демонстрационного проекта";
    const TTableRow rows[] = {
        {"TankLevel", "Уровень в резервуаре, %", "", 1, 10, 90},
        {"PumpSpeed", "Скорость насоса", "%s об/мин", 0, 0, 1450},
        {"ValveOpen", "Клапан открыт", "", 0, 1, 0},
        {"Setpoint", "Уставка уровня, %", "", 1, 1, 0},
        {"Alarm", "Авария", "", 0, -1, 0.5f},
        {"VeltTankLevel", "Уровень по драйверу, %", "", 1, 10, 90},
        {"VeltPumpSpeed", "Скорость по драйверу", "%s об/мин", 0, 0, 1450},
        {"VeltSetpoint", "Уставка через драйвер, %", "", 1, 1, 0},
    };
    for (const TTableRow& t : rows) {
        auto row = std::make_unique<KVGreedData::TGreedItem>();
        row->TagName = t.Tag;
        row->comment = t.Caption;
        row->Format = t.Format;
        row->Digital = t.Digits;
        row->RangeCheckEnabled = t.Lo <= t.Hi;
        row->LoRange = t.Lo;
        row->HiRange = t.Hi;
        row->LoRangeBkGndColor = 0x80FFFF;
        row->HiRangeBkGndColor = 0x4040FF;
        row->HiRangeFontColor = 0xFFFFFF;
        table.Rows().Add(std::move(row));
    }
    table.ApplyAll();
    writer.AddElement(OGrids::kTypeCode, table);
}

}  // namespace

// A 3D bar with its value over it.
void Add3DGauge(SchemeWriter::TSchemeWriter& writer, const Canvas::TRect& r, const std::string& tag)
{
    O3DGauge::T3DGauge gauge(nullptr, Element::TElementCreateInfo{}, r, {r.Left, r.Top}, {r.Right, r.Bottom});
    gauge.Props().Color = 0xE0E0E0;
    gauge.Props().LockTextOutput = false;
    gauge.Props().Postfix = "%";
    gauge.Props().Font.Color = 0xFFFFFF;
    gauge.Props().DrawStyle = 1;
    gauge.Params().BorderType = O3DGauge::bt3SunkenPanel;
    gauge.Params().BorderWidth = 2;
    gauge.Tags().AddByName(tag);
    writer.AddElement(O3DGauge::kTypeCode, gauge);
}

// A valve symbol whose fill follows the tag: red closed, green open.
void AddValveShape(SchemeWriter::TSchemeWriter& writer, const Canvas::TRect& r, const std::string& tag)
{
    OEllips::TShapes valve(nullptr, Element::TElementCreateInfo{}, r, {r.Left, r.Top}, {r.Right, r.Bottom});
    PEllips::TEllipsValues& p = valve.Params();
    p.FigureType = OEllips::ftValveH;
    p.LockTextOutput = true;
    p.BkGndTransparent = true;
    ColorIndex::TColorIndexList table;
    table.AddEntry(0, 0.5f, 0x0000C0, 0x0000C0, 0);
    table.AddEntry(0.5f, 1, 0x00C000, 0x00C000, 0);
    table.ToBase64Text(p.BaseColorDecoder);
    valve.Tags().AddByName(tag);
    writer.AddElement(OEllips::kTypeCode, valve);
}

// A pipe run of line segments through the points, its colour following the tag.
void AddPipeRun(SchemeWriter::TSchemeWriter& writer, std::initializer_list<Canvas::TPoint> points,
                const std::string& tag)
{
    const std::vector<Canvas::TPoint> v(points);
    OLines::TLineList pipe(nullptr, Element::TElementCreateInfo{});
    pipe.SetBounds(Canvas::Rect(v[0].X, v[0].Y, v[1].X + 1, v[1].Y + 1));
    pipe.Tags().AddByName(tag);
    for (size_t i = 1; i < v.size(); ++i) {
        auto* s = new OLine::TLine(nullptr, Element::TElementCreateInfo{}, GraphMat::RectFromPoints(v[i - 1], v[i]),
                                   v[i - 1], v[i]);
        s->Params().Width = 4;
        pipe.Tags().CopyTo(&s->Tags());
        s->SetUseGlobalTable(false);
        s->ColorTable().AddEntry(0, 500, 0x808080, 0x808080, 0);
        s->ColorTable().AddEntry(500, 1500, 0xFF8000, 0xFF8000, 0);
        pipe.Segments().Add(s);
    }
    writer.AddElement(OLines::kTypeCode, pipe);
}

// The 3D gauge on the tank, a valve symbol on the valve line and a pipe run from the pump.
void AddNewDisplayElements(SchemeWriter::TSchemeWriter& writer)
{
    Add3DGauge(writer, Canvas::Rect(400, 236, 460, 296), "TankLevel");
    AddValveShape(writer, Canvas::Rect(300, 218, 340, 243), "ValveOpen");
    AddPipeRun(writer, {{140, 160}, {170, 160}, {170, 280}, {380, 280}}, "PumpSpeed");
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: demo_scheme PROJECT_FOLDER OUTPUT_FILE\n");
        return 2;
    }
    // The table element is built on a grid window: widgets need an application.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::string error;
    // The tool writes the scheme and its pictures, nothing else: no archive of its own.
    Project::TLoadOptions options;
    options.ReadOnlyArchive = true;
    if (!Project::Load(argv[1], &error, options)) {
        std::fprintf(stderr, "demo_scheme: %s\n", error.c_str());
        return 1;
    }
    SchemeWriter::TSchemeWriter writer;
    writer.Title = "Демонстрационная схема";
    writer.Background = Bitmap::TBitmap(480, 320);
    Canvas::TCanvas& c = writer.Background.Canvas();
    c.Brush.Color = 0xE0E0E0;
    c.FillRect(Canvas::Rect(0, 0, 480, 320));
    c.Brush.Color = 0xFFFFFF;
    c.FillRect(Canvas::Rect(40, 40, 140, 280));  // the tank
    c.Brush.Style = Canvas::TBrushStyle::Clear;
    c.Font.Color = 0x000000;
    c.TextOut(40, 16, "Резервуар (TankLevel)");
    c.TextOut(200, 96, "Насос (PumpSpeed)");
    c.TextOut(200, 238, "Клапан (ValveOpen)");

    // The tank level: green low, yellow middle, red and blinking near the top.
    AddLine(writer, {90, 270}, {90, 50}, 5, OLine::ltSolid, OLine::tmPoint, OLine::tmArrow, "TankLevel",
            {{0, 30, 0x00A000, 0x00A000, 0},
             {30, 70, 0x00C0C0, 0x00C0C0, 0},
             {70, 90, 0x0080FF, 0x0080FF, 0},
             {90, 100, 0x0000FF, 0xFFFFFF, 3}});
    // The pump: a dashed pipe whose colour follows the speed.
    AddLine(writer, {140, 130}, {440, 130}, 4, OLine::ltDashed, OLine::tmNone, OLine::tmArrow, "PumpSpeed",
            {{0, 500, 0x808080, 0x808080, 0}, {500, 1000, 0xFF0000, 0xFF0000, 0}, {1000, 1500, 0xFFFF00, 0xFFFF00, 0}});
    // The valve: red closed, green open.
    AddLine(writer, {140, 230}, {440, 230}, 3, OLine::ltDashDot, OLine::tmSmallPoint, OLine::tmPoint, "ValveOpen",
            {{0, 0.5f, 0x0000C0, 0x0000C0, 0}, {0.5f, 1, 0x00C000, 0x00C000, 0}});
    // The tank's bar gauge and the boards with values and units.
    AddGauge(writer, Canvas::Rect(100, 50, 134, 270), "TankLevel");
    AddLabel(writer, Canvas::Rect(200, 40, 380, 62), "TankLevel", "Уровень ", " %", 1);
    AddLabel(writer, Canvas::Rect(320, 92, 460, 114), "PumpSpeed", "", " об/мин", 0);
    AddLabel(writer, Canvas::Rect(320, 192, 460, 214), "ValveOpen", "", "", 0, {{0, "Закрыт"}, {1, "Открыт"}});
    AddScale(writer, Canvas::Rect(44, 44, 84, 277), "TankLevel");
    AddDial(writer, Canvas::Rect(180, 136, 280, 226), "PumpSpeed");
    AddNewDisplayElements(writer);
    // A frame around the scheme, bound to nothing.
    AddLine(writer, {10, 300}, {470, 300}, 1, OLine::ltSolid, OLine::tmNone, OLine::tmNone, "", {});
    AddTagTable(writer);
    DemoSliders::AddSliders(writer);
    DemoPictures::AddPictureElements(writer);
    // The right-hand column: the trend over the alarm manager.
    DemoTrend::AddTrend(writer, Canvas::Rect(810, 10, 1590, 290));
    DemoAlarms::AddAlarmManager(writer, argv[1], Canvas::Rect(810, 300, 1590, 590));
    DemoButtons::AddButtons(writer);
    DemoPipesAndScreens::AddPipesAndScreens(writer, argv[1], argv[2]);
    DemoTagTools::Add(writer, argv[1]);
    writer.SaveToFile(argv[2]);
    Project::Unload();
    return 0;
}
