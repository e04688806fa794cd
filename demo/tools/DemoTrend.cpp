/*
 * Builds one chart element from r, fills its property record while it is still a local object, and
 * hands it to the scheme writer as the last step, when window, texts, colours and pens are all
 * set.
 */
#include "demo/tools/DemoTrend.h"

#include <algorithm>

#include "scheme/tables/OTrendManager.h"

namespace DemoTrend {

void AddTrend(SchemeWriter::TSchemeWriter& writer, const Canvas::TRect& r)
{
    writer.GrowBackground(r);

    Element::TElementCreateInfo design;
    design.Design = 1;
    // The corner points repeat the rectangle's own edges, so all three arguments must come from
    // the same r.
    OTrendManager::TTrendChartElement trend(nullptr, design, r, {r.Left, r.Top}, {r.Right, r.Bottom});
    ChartProps::TChartRecord& p = trend.Properties().Rec;
    // The last five minutes, every pen in per cent of its tag's range.
    p.Interval = 300;
    p.TimeAxis = 1;
    p.ScaleToRange = 1;
    p.ControlPanelShown = 0;
    ChartProps::SetText(p.TitleText, "Резервуар: уровень, скорость насоса и уставка");
    ChartProps::SetText(p.FootText, "");
    p.FootVisible = 0;
    ChartProps::SetText(p.LeftTitleCaption, "% диапазона");
    ChartProps::SetText(p.BottomTitleCaption, "");
    p.BackWall.Color = 0xFFFFFF;
    p.GradientVisible = 1;
    p.GradientStartColor = 0xF0F0F0;
    p.GradientEndColor = 0xD8C8B0;
    const struct {
        const char* Tag;
        Canvas::TColor Colour;
    } kPens[] = {{"TankLevel", 0x0000D0}, {"PumpSpeed", 0x008000}, {"Setpoint", 0xC00000}};
    // The bound is the length of kPens: a fourth entry there would stay off the chart until the
    // bound is raised too.
    for (int i = 0; i < 3; ++i) {
        ChartProps::SetText(p.Pens[i].TagName, kPens[i].Tag);
        p.Pens[i].Active = 1;
        p.Pens[i].SeriesColor = kPens[i].Colour;
        p.Pens[i].LineWidth = 2;
    }
    trend.Properties().Fonts[ChartProps::fnTitle].Color = 0x000000;
    writer.AddElement(OTrendManager::kTypeCode, trend);
}

}  // namespace DemoTrend
