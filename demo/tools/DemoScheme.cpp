// Writes the demo project's scheme: lines bound to the demo's simulated tags, each with
// a colour table of its own, so the scheme shows the signals move, and a table of all
// demo tags with their values.
//
//   demo_scheme PROJECT_FOLDER OUTPUT_FILE
#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "core/Project.h"
#include "scheme/display/OLine.h"
#include "scheme/tables/OGrids.h"
#include "scheme/testkit/SchemeWriter.h"

namespace {

struct TRow {
    float Low, High;
    int32_t Color1, Color2;
    uint8_t Kind;
};

void AddLine(FrameTest::TSchemeWriter& writer, Canvas::TPoint a, Canvas::TPoint b, int32_t width, uint8_t type,
             uint8_t startMark, uint8_t endMark, const std::string& tag, std::initializer_list<TRow> rows,
             int32_t color = 0x404040)
{
    OLine::TLine line(nullptr, Element::TElementCreateInfo{});
    line.Points().AddPoint(a.X, a.Y);
    line.Points().AddPoint(b.X, b.Y);
    line.TElement::SetBounds(Canvas::NormalizeRect(Canvas::Rect(a.X, a.Y, b.X, b.Y)));
    line.Points().Point(0)->X = a.X;
    line.Points().Point(0)->Y = a.Y;
    line.Points().Point(1)->X = b.X;
    line.Points().Point(1)->Y = b.Y;
    line.Params().Width = width;
    line.Params().LineType = type;
    line.Params().StartTerminator = startMark;
    line.Params().EndTerminator = endMark;
    line.Params().LineColor = color;
    line.Params().DashLength = 8;
    line.Params().GapLength = 4;
    line.SetColor1(color);
    if (!tag.empty()) {
        line.Tags().AddByName(tag);
        line.SetUseGlobalTable(false);
        for (const TRow& r : rows)
            line.ColorTable().AddEntry(r.Low, r.High, r.Color1, r.Color2, r.Kind);
    }
    writer.AddElement(OLine::kTypeCode, line);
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
void AddTagTable(FrameTest::TSchemeWriter& writer)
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
    if (!Project::Load(argv[1], &error)) {
        std::fprintf(stderr, "demo_scheme: %s\n", error.c_str());
        return 1;
    }
    FrameTest::TSchemeWriter writer;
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
    c.TextOut(200, 196, "Клапан (ValveOpen)");

    // The tank level: green low, yellow middle, red and blinking near the top.
    AddLine(writer, {90, 270}, {90, 50}, 5, OLine::ltSolid, OLine::tmPoint, OLine::tmArrow, "TankLevel",
            {{0, 30, 0x00A000, 0x00A000, 0}, {30, 70, 0x00C0C0, 0x00C0C0, 0}, {70, 90, 0x0080FF, 0x0080FF, 0},
             {90, 100, 0x0000FF, 0xFFFFFF, 3}});
    // The pump: a dashed pipe whose colour follows the speed.
    AddLine(writer, {140, 130}, {440, 130}, 4, OLine::ltDashed, OLine::tmNone, OLine::tmArrow, "PumpSpeed",
            {{0, 500, 0x808080, 0x808080, 0}, {500, 1000, 0xFF0000, 0xFF0000, 0}, {1000, 1500, 0xFFFF00, 0xFFFF00, 0}});
    // The valve: red closed, green open.
    AddLine(writer, {140, 230}, {440, 230}, 3, OLine::ltDashDot, OLine::tmSmallPoint, OLine::tmPoint, "ValveOpen",
            {{0, 0.5f, 0x0000C0, 0x0000C0, 0}, {0.5f, 1, 0x00C000, 0x00C000, 0}});
    // A frame around the scheme, bound to nothing.
    AddLine(writer, {10, 300}, {470, 300}, 1, OLine::ltSolid, OLine::tmNone, OLine::tmNone, "", {});
    AddTagTable(writer);
    writer.SaveToFile(argv[2]);
    Project::Unload();
    return 0;
}
