#pragma once
// The data side of Morlavin's chart engine: a series is the time-ordered list of
// time/value points of one tag (newest first) with its look (caption, colour, width,
// shown or hidden) and its tag's range; the series manager holds the series of one chart,
// keeps the time and value bounds over the shown series, appends points, trims points
// that fell out of the history window, repeats the last value of silent series and keeps
// the series list in the chart's ini text.
//
// Every change is reported through the manager's one change event. GUI thread only.
// Nothing raises: refused additions answer nullptr, duplicate times are dropped.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas/Canvas.h"
#include "platform/format/DateTime.h"

namespace IniText {
class TIniText;
}

namespace KV_Series {

using DateTime::TDateTime;

struct TChartPoint {
    TDateTime Time = 0;
    double Value = 0;
};

// The clock of the series: LastUpdate stamps and the repeated points. Tests give their own.
using TClock = std::function<TDateTime()>;

class TKVCustomSeries {
public:
    virtual ~TKVCustomSeries() = default;

    int32_t Count() const { return static_cast<int32_t>(FPoints.size()); }
    // Newest first: item 0 is the latest point.
    const TChartPoint& Item(int32_t index) const { return FPoints[index]; }
    const std::vector<TChartPoint>& Points() const { return FPoints; }

    // Inserts at the sorted place unless a point of that exact time is present (false);
    // the bounds widen in both cases.
    virtual bool Insert(const TChartPoint& point);
    bool ContainsTime(TDateTime time) const;
    void RecalcBounds();

    double MinTime = 0, MaxTime = 0, MinValue = 0, MaxValue = 0;

protected:
    std::vector<TChartPoint> FPoints;
};

class TKVSeriesManager;

class TKVSeries : public TKVCustomSeries {
public:
    // Looks the tag up in the tag directory for its range (0 and 0 when unknown).
    TKVSeries(std::string name, int32_t id, TClock clock);

    bool Insert(const TChartPoint& point) override;
    // Frees every point outside [lower, upper]; TrimmedCount := the count left.
    void TrimToWindow(TDateTime lower, TDateTime upper);

    void SetEnabled(bool value);
    void SetColor(Canvas::TColor value);
    void SetWidth(uint16_t value);
    void SetCaption(const std::string& value);

    std::string Name;
    std::string Caption;
    int32_t Id = 0;
    bool Enabled = true;
    Canvas::TColor Color = 0;
    uint16_t Width = 1;
    double RangeMin = 0, RangeMax = 0;
    int32_t TrimmedCount = 0;
    TDateTime LastUpdate = 0;
    // Set by the manager: its SeriesChanged with the series' Id.
    std::function<void(int32_t id)> OnChange;

private:
    void Changed();
    TClock FClock;
};

struct TBounds {
    double MinTime = 0, MaxTime = 100, MinValue = 0, MaxValue = 100;
};

class TKVSeriesManager {
public:
    // A manager holds at most this many series plus one (the original's count check).
    static constexpr int32_t kMaxSeries = 100;
    // Points a series takes in before the manager trims it again.
    static constexpr int32_t kTrimEvery = 50;

    explicit TKVSeriesManager(TClock clock = {});
    ~TKVSeriesManager();
    TKVSeriesManager(const TKVSeriesManager&) = delete;
    TKVSeriesManager& operator=(const TKVSeriesManager&) = delete;

    int32_t Count() const { return static_cast<int32_t>(FSeries.size()); }

    // nullptr when refused: more than kMaxSeries held, an empty or present name, a tag the
    // tag directory does not know.
    TKVSeries* AddSeries(const std::string& name);
    void AddPoint(TKVSeries* series, TDateTime time, double value);
    void RepeatLastValues();

    TKVSeries* FindByName(const std::string& name) const;
    TKVSeries* FindById(int32_t id) const;
    TKVSeries* GetSeries(int32_t index) const;
    int32_t IndexOfName(const std::string& name) const;
    std::vector<std::string> GetNames() const;
    bool ContainsName(const std::string& name) const { return IndexOfName(name) >= 0; }
    bool ContainsSeries(const TKVSeries* series) const;
    void RemoveSeries(TKVSeries* series);
    void Clear();
    void RecalcBounds();
    void SeriesChanged(int32_t id);

    TBounds GetBounds() const;
    TBounds GetRangeBounds() const;
    Canvas::TColor DefaultColor(const std::string& name) const;

    void SetXValueType(uint8_t value);
    void SetRepeatInterval(int32_t value);
    void SetHistorySeconds(int32_t value) { HistorySeconds = value; }

    void SaveToIni(IniText::TIniText* ini) const;
    bool LoadFromIni(const IniText::TIniText* ini);

    // The total number of points over all series.
    int64_t PointCount() const;
    TDateTime Now() const { return FClock(); }

    double MinTime = 0, MaxTime = 0, MinValue = 0, MaxValue = 0;
    std::function<void()> OnChange;
    uint8_t XValueType = 1;
    int32_t RepeatInterval = 1000;
    int32_t HistorySeconds = 240;
    int32_t TrimDepth = 0;

private:
    void Changed();

    TClock FClock;
    std::vector<std::unique_ptr<TKVSeries>> FSeries;
};

// RGB(r, g, b) of three random channels.
Canvas::TColor RandomColor();

}  // namespace KV_Series
