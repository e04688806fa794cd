#pragma once
// The complete settings of one chart of Morlavin's chart engine with its series manager:
// defaults, the ini text in which the live trend keeps a chart (sections BASE,
// BACKGROUND, AXISANDGRID, RANK, BORDERS, CROSS, LEGEND, CHART, then the series), the
// strict check applied when that text is read, the tile picture's copy in the product
// folder, the setters the windows call and the one change event through which every
// change reaches the drawing object. It also carries three run-time values of the
// drawing object: the cursor position, the cross-hair flag and the stop-drawing flag.
//
// GUI thread only. Loading never raises: a text that fails the check resets the whole set
// to its defaults and reports false.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/canvas/Bitmap.h"
#include "platform/canvas/Canvas.h"
#include "trends/chart/KV_Series.h"

namespace IniText {
class TIniText;
}

namespace PKVChart {

using Canvas::TColor;

class TKVChartProperty {
public:
    explicit TKVChartProperty(KV_Series::TClock clock = {});
    ~TKVChartProperty();
    TKVChartProperty(const TKVChartProperty&) = delete;
    TKVChartProperty& operator=(const TKVChartProperty&) = delete;

    // Every field to its default and no series. The tile picture's copy in the product
    // folder stays: only the operator's removal of the picture (SetTileBitmap(nullptr))
    // deletes it, so a text that fails to load never costs the user a file.
    void SetDefaults();
    bool SaveToIni(IniText::TIniText* ini) const;
    bool LoadFromIni(const IniText::TIniText* ini);
    std::string GetSettingsText() const;
    bool SetSettingsText(const std::string& text);

    // The product folder + TileBitMapFileName; empty when the name is no bare file name.
    std::string GetTileBitmapPath() const;
    // True only for an existing file whose extension is ".bmp" or ".Bmp".
    bool LoadTileBitmap(const std::string& path);
    // A copy of bitmap becomes the tile picture and is saved to the product folder; with
    // nullptr the picture is freed and its file deleted.
    void SetTileBitmap(const Bitmap::TBitmap* bitmap);
    const Bitmap::TBitmap* TileBitmap() const { return FTileBitmap.get(); }
    // Counts the changes of the tile picture, so painters can keep what they drew with it.
    uint32_t TileGeneration() const { return FTileGeneration; }

    KV_Series::TKVSeriesManager& Series() { return *FSeries; }
    const KV_Series::TKVSeriesManager& Series() const { return *FSeries; }

    void Changed() const;

    // ---- setters (see the rules in the source: some fire no event) ------------------------
    void SetContinuousTime(bool v);
    void SetGradientBkGnd(bool v);
    void SetBackground(TColor first, TColor second, uint8_t direction);
    void SetTileBackGround(bool v);
    void SetChartBkGndTransparent(bool v);
    void SetGradientChart(bool v);
    void SetChartGradient(TColor first, TColor second, uint8_t direction);
    void SetLeftAxis(bool v);
    void SetRightAxis(bool v);
    void SetTopAxis(bool v);
    void SetBottomAxis(bool v);
    void SetAxisColor(TColor v);
    void SetAxisWidth(uint16_t v);
    void SetDrawGrid(bool v);
    void SetDrawSubGrid(bool v);
    void SetGridColor(TColor v);
    void SetSubGridColor(TColor v);
    void SetFrequencyXAxis(uint16_t v);
    void SetFrequencyYAxis(uint16_t v);
    void SetLimitYPercentValue(int32_t v);
    void SetDrawBottomRank(bool v);
    void SetDrawLeftRank(bool v);
    void SetDrawTopRank(bool v);
    void SetDrawRightRank(bool v);
    void SetRanksFont(const Canvas::TFont* font);
    void SetXDigitCount(uint16_t v);
    void SetYDigitCount(uint16_t v);
    void SetBorderLeftWidth(int32_t v);
    void SetBorderRightWidth(int32_t v);
    void SetBorderTopWidth(int32_t v);
    void SetBorderBottomWidth(int32_t v);
    void SetCrossEnable(bool v);
    void SetCrossColor(TColor v);
    void SetCrossWidth(uint16_t v);
    void SetLegendFont(const Canvas::TFont* font);
    void SetLegendPosition(uint8_t v);
    void SetActiveLegend(bool v);
    void SetLegendFrameWidth(uint16_t v);
    void SetLegendColor(TColor v);
    void SetLegendFirstColor(TColor v);
    void SetLegendSecondColor(TColor v);
    void SetYScalingMode(uint8_t v);
    void SetShowLastSec(int32_t v);
    void SetChartCaption(const std::string& v);
    void SetChartCaptionFont(const Canvas::TFont* font);
    void SetXAxisStyle(uint8_t v);
    void SetChartDrawStyle(uint8_t v);

    // ---- the fields, named as in the ini text ---------------------------------------------
    bool FContinuousTime = true;
    bool FGradientBkGnd = true;
    TColor BkGndFirstColor = 0xC0C0C0;
    TColor BkGndSecondColor = 0xF0FBFF;
    uint8_t BkGndDirection = 2;
    bool FTileBackGround = false;
    bool FChartBkGndTransparent = false;
    bool FGradientChart = true;
    TColor ChartGradFirstColor = 0xFFFFFF;
    TColor ChartGradSecondColor = 0xFFA8A8;
    uint8_t ChartGradDirection = 2;
    bool FLeftAxis = true, FRightAxis = false, FTopAxis = false, FBottomAxis = true;
    TColor FAxisColor = 0x000000;
    uint16_t FAxisWidth = 2;
    bool FDrawGrid = true;
    bool FDrawSubGrid = true;
    uint16_t FGridWidth = 1;
    TColor FGridColor = 0xFF0000;
    TColor FSubGridColor = 0x008000;
    uint16_t FFrequencyXAxis = 15, FFrequencyYAxis = 15;
    int32_t FLimitYPercentValue = 120;
    bool FDrawBottomRank = true, FDrawLeftRank = true, FDrawTopRank = false, FDrawRightRank = false;
    Canvas::TFont FRanksFont;
    uint16_t FXDigitCount = 1;
    uint16_t FYDigitCount = 2;
    int32_t FBorderLeftWidth = 5, FBorderRightWidth = 5, FBorderTopWidth = 5, FBorderBottomtWidth = 5;
    bool FCrossEnable = true;
    TColor FCrossColor = 0x0000FF;
    uint16_t FCrossWidth = 1;
    Canvas::TFont FLegendFont;
    uint8_t FLegendPosition = 0;
    bool FActiveLegend = false;
    uint16_t FLegendFrameWidth = 1;
    TColor FLegendColor = 0xC0C0C0;
    TColor FLegendFirstColor = 0xFFFFFF;
    TColor FLegendSecondColor = 0x000000;
    bool StopDrawing = false;
    uint8_t FYScalingMode = 2;
    int32_t FShowLastSec = 60;
    std::string FChartCaption;
    Canvas::TFont FChartCaptionFont;
    uint8_t FXAxisStyle = 1;
    uint8_t FChartDrawStyle = 1;
    std::string TileBitMapFileName;
    int32_t CursorX = 0, CursorY = 0;
    bool CrossActive = false;

    std::function<void()> OnChange;

private:
    bool ReadChecked(const IniText::TIniText& ini);

    std::unique_ptr<KV_Series::TKVSeriesManager> FSeries;
    std::unique_ptr<Bitmap::TBitmap> FTileBitmap;
    uint32_t FTileGeneration = 0;
};

// The default font of the chart's texts: Verdana, 8 points, black.
Canvas::TFont DefaultFont();
// True for a name without a drive, a folder or "..": the only tile names opened or deleted.
bool IsBareFileName(const std::string& name);

// The part fetches the current property set through this; nullptr: the part draws nothing.
using TGetProperty = std::function<TKVChartProperty*()>;

}  // namespace PKVChart
