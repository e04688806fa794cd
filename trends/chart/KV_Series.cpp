/*
 * Keeps the points of chart series in time order and turns their changes into one notification. A
 * point enters through the manager's AddPoint, which inserts it, renews the overall bounds, trims
 * the series once enough points have come in, and fires OnChange. Setters on a series go through
 * its own OnChange to SeriesChanged, which renews the bounds and then reports. Each series stores
 * its own bounds and the manager merges those of the enabled ones, so a series must be up to date
 * before the manager's RecalcBounds runs.
 */
#include "trends/chart/KV_Series.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "core/VLApi.h"
#include "platform/data/IniText.h"
#include "platform/text/Cp1251.h"

namespace KV_Series {

namespace {

constexpr double kSecond = 1.0 / 86400.0;

// Newest first: the first point whose time is not later than time.
std::vector<TChartPoint>::const_iterator Place(const std::vector<TChartPoint>& points, TDateTime time)
{
    // The binary search relies on the descending order that Insert keeps. With times 30, 20, 10,
    // both 20 and 25 stop at the point 20, so a new 25 goes in before it; 5 gives end().
    return std::lower_bound(points.begin(), points.end(), time,
                            [](const TChartPoint& p, TDateTime t) { return p.Time > t; });
}

bool LookUpTag(const std::string& name, CoreRecords::TVariableInfo& info)
{
    int32_t unused = 0;
    // The tag directory is asked in code page 1251, while names here are UTF-8. The named copy
    // keeps c_str() valid through the call.
    const std::string cp = Cp1251::FromUtf8(name);
    return VLGetVariableInfoByName(cp.c_str(), &unused, &info) == 0;
}

TDateTime SystemNow()
{
    return DateTime::Now();
}

}  // namespace

Canvas::TColor RandomColor()
{
    static std::mt19937 engine{std::random_device{}()};
    std::uniform_int_distribution<int> channel(0, 255);
    const int r = channel(engine), g = channel(engine), b = channel(engine);
    return Canvas::RGB(r, g, b);
}

// ---- TKVCustomSeries ----------------------------------------------------------------------

bool TKVCustomSeries::ContainsTime(TDateTime time) const
{
    const auto it = Place(FPoints, time);
    return it != FPoints.end() && it->Time == time;
}

bool TKVCustomSeries::Insert(const TChartPoint& point)
{
    const auto it = Place(FPoints, point.Time);
    // Decided before the insertion, because inserting into the vector invalidates the iterator.
    const bool inserted = !(it != FPoints.end() && it->Time == point.Time);
    if (inserted)
        FPoints.insert(it, point);
    // The first point sets the bounds outright. Widening from the initial zeros would turn a first
    // value of 50 into a range of 0 to 50.
    if (Count() == 1) {
        MinTime = MaxTime = point.Time;
        MinValue = MaxValue = point.Value;
    } else {
        MaxTime = std::max(MaxTime, point.Time);
        MinTime = std::min(MinTime, point.Time);
        MaxValue = std::max(MaxValue, point.Value);
        MinValue = std::min(MinValue, point.Value);
    }
    return inserted;
}

void TKVCustomSeries::RecalcBounds()
{
    if (FPoints.empty()) {
        MinTime = MaxTime = MinValue = MaxValue = 0;
        return;
    }
    MaxTime = FPoints.front().Time;
    MinTime = FPoints.back().Time;
    const auto [lo, hi] = std::minmax_element(
        FPoints.begin(), FPoints.end(), [](const TChartPoint& a, const TChartPoint& b) { return a.Value < b.Value; });
    MinValue = lo->Value;
    MaxValue = hi->Value;
}

// ---- TKVSeries --------------------------------------------------------------------------

TKVSeries::TKVSeries(std::string name, int32_t id, TClock clock)
    : Name(std::move(name)), Id(id), Color(RandomColor()), FClock(std::move(clock))
{
    Caption = Name;
    FPoints.reserve(300);
    LastUpdate = FClock();
    CoreRecords::TVariableInfo info{};
    if (LookUpTag(Name, info)) {
        RangeMin = info.Min;
        RangeMax = info.Max;
    }
}

bool TKVSeries::Insert(const TChartPoint& point)
{
    const bool inserted = TKVCustomSeries::Insert(point);
    // This is the clock's time on arrival, not the point's own time; RepeatLastValues measures
    // silence from it.
    LastUpdate = FClock();
    return inserted;
}

void TKVSeries::TrimToWindow(TDateTime lower, TDateTime upper)
{
    if (FPoints.empty())
        return;
    // Points exactly on either limit stay. The erased ones may have held the extremes, so the
    // bounds are worked out anew below.
    std::erase_if(FPoints, [&](const TChartPoint& p) { return p.Time < lower || p.Time > upper; });
    TrimmedCount = Count();
    RecalcBounds();
}

void TKVSeries::Changed()
{
    if (OnChange)
        OnChange(Id);
}

void TKVSeries::SetEnabled(bool value)
{
    Enabled = value;
    Changed();
}

void TKVSeries::SetColor(Canvas::TColor value)
{
    Color = value;
    Changed();
}

void TKVSeries::SetWidth(uint16_t value)
{
    Width = value;
    Changed();
}

void TKVSeries::SetCaption(const std::string& value)
{
    Caption = value;
    Changed();
}

// ---- TKVSeriesManager ---------------------------------------------------------------------

TKVSeriesManager::TKVSeriesManager(TClock clock) : FClock(clock ? std::move(clock) : TClock(SystemNow))
{
    FSeries.reserve(100);
}

TKVSeriesManager::~TKVSeriesManager() = default;

void TKVSeriesManager::Changed()
{
    if (OnChange)
        OnChange();
}

TKVSeries* TKVSeriesManager::AddSeries(const std::string& name)
{
    if (Count() > kMaxSeries || name.empty() || FindByName(name))
        return nullptr;
    CoreRecords::TVariableInfo info{};
    if (!LookUpTag(name, info))
        return nullptr;
    auto series = std::make_unique<TKVSeries>(name, info.Id, FClock);
    series->OnChange = [this](int32_t id) { SeriesChanged(id); };
    TKVSeries* added = series.get();
    FSeries.push_back(std::move(series));
    // The series must be in the list by now, since DefaultColor goes by its index there. SetColor
    // also fires OnChange, which reports the addition when the Id is positive.
    added->SetColor(DefaultColor(name));
    return added;
}

void TKVSeriesManager::AddPoint(TKVSeries* series, TDateTime time, double value)
{
    if (!ContainsSeries(series))
        return;
    if (series->ContainsTime(time))
        return;
    series->Insert({time, value});
    // Must come before the trim, which takes MaxTime as the end of its window.
    RecalcBounds();
    // If 200 points were left by the last trim, the 251st sets off the next. With 240 seconds of
    // history the window reaches back 250 seconds from MaxTime. A HistorySeconds of 0 or less
    // turns trimming off.
    if (HistorySeconds > 0 && series->Count() - series->TrimmedCount > kTrimEvery) {
        const TDateTime lower = MaxTime - (HistorySeconds + 10) * kSecond;
        // While this is above zero, the drawing object shows its last composed picture instead of
        // composing from the series.
        ++TrimDepth;
        series->TrimToWindow(lower, MaxTime);
        RecalcBounds();
        --TrimDepth;
    }
    Changed();
}

void TKVSeriesManager::RepeatLastValues()
{
    if (FSeries.empty() || (XValueType != 0 && XValueType != 1))
        return;
    // AddPoint fires OnChange, so the loop holds no iterator and reads the list's size anew on
    // each pass.
    for (size_t i = 0; i < FSeries.size(); ++i) {
        TKVSeries* series = FSeries[i].get();
        if (!series->Enabled || series->Count() == 0)
            continue;
        const TDateTime now = FClock();
        // Days become whole milliseconds: 999.7 ms count as 999 and still wait at an interval of
        // 1000. The absolute value makes a clock set back count as silence too.
        const double silentMs = std::trunc(std::fabs(now - series->LastUpdate) * DateTime::MSecsPerDay);
        if (silentMs < RepeatInterval)
            continue;
        // Item 0 is the latest point. The insertion renews LastUpdate, so the next repeat waits a
        // full interval again.
        AddPoint(series, now, series->Item(0).Value);
        if (now > MaxTime)
            MaxTime = now;
    }
}

TKVSeries* TKVSeriesManager::FindByName(const std::string& name) const
{
    if (name.empty())
        return nullptr;
    for (const auto& s : FSeries)
        if (s->Name == name)
            return s.get();
    return nullptr;
}

TKVSeries* TKVSeriesManager::FindById(int32_t id) const
{
    if (id <= 0)
        return nullptr;
    for (const auto& s : FSeries)
        if (s->Id == id)
            return s.get();
    return nullptr;
}

TKVSeries* TKVSeriesManager::GetSeries(int32_t index) const
{
    return index >= 0 && index < Count() ? FSeries[index].get() : nullptr;
}

int32_t TKVSeriesManager::IndexOfName(const std::string& name) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (FSeries[i]->Name == name)
            return i;
    return -1;
}

std::vector<std::string> TKVSeriesManager::GetNames() const
{
    std::vector<std::string> names;
    for (const auto& s : FSeries)
        names.push_back(s->Name);
    return names;
}

bool TKVSeriesManager::ContainsSeries(const TKVSeries* series) const
{
    return series && std::any_of(FSeries.begin(), FSeries.end(), [&](const auto& s) { return s.get() == series; });
}

void TKVSeriesManager::RemoveSeries(TKVSeries* series)
{
    const auto it = std::find_if(FSeries.begin(), FSeries.end(), [&](const auto& s) { return s.get() == series; });
    if (it == FSeries.end())
        return;
    // This destroys the series, so pointers to it held elsewhere dangle from here on. The bounds
    // are renewed before the report, so listeners read the new ones.
    FSeries.erase(it);
    RecalcBounds();
    Changed();
}

void TKVSeriesManager::Clear()
{
    if (FSeries.empty())
        return;
    FSeries.clear();
    RecalcBounds();
    Changed();
}

void TKVSeriesManager::RecalcBounds()
{
    // The zeros stay when no series is enabled, and GetBounds relies on that. The first enabled
    // series is copied, not merged, or the zeros would stretch a value range of 40 to 60 into 0 to
    // 60.
    MinTime = MaxTime = MinValue = MaxValue = 0;
    bool first = true;
    for (const auto& s : FSeries) {
        if (!s->Enabled)
            continue;
        if (first) {
            MinTime = s->MinTime;
            MaxTime = s->MaxTime;
            MinValue = s->MinValue;
            MaxValue = s->MaxValue;
            first = false;
            continue;
        }
        MinTime = std::min(MinTime, s->MinTime);
        MinValue = std::min(MinValue, s->MinValue);
        MaxTime = std::max(MaxTime, s->MaxTime);
        MaxValue = std::max(MaxValue, s->MaxValue);
    }
}

void TKVSeriesManager::SeriesChanged(int32_t id)
{
    if (id <= 0)
        return;
    RecalcBounds();
    Changed();
}

TBounds TKVSeriesManager::GetBounds() const
{
    // Four zeros stand for no data; the defaults of 0 to 100 then give callers a span to scale
    // over.
    if (MinTime == 0 && MaxTime == 0 && MinValue == 0 && MaxValue == 0)
        return TBounds{};
    return TBounds{MinTime, MaxTime, MinValue, MaxValue};
}

TBounds TKVSeriesManager::GetRangeBounds() const
{
    TBounds bounds = GetBounds();
    if (FSeries.empty())
        return bounds;
    bounds.MinValue = FSeries[0]->RangeMin;
    bounds.MaxValue = FSeries[0]->RangeMax;
    // Hidden series count here too, unlike in RecalcBounds. Ranges of 0 to 10 and -5 to 8 give -5
    // to 10.
    for (const auto& s : FSeries) {
        bounds.MinValue = std::min(bounds.MinValue, s->RangeMin);
        bounds.MaxValue = std::max(bounds.MaxValue, s->RangeMax);
    }
    return bounds;
}

Canvas::TColor TKVSeriesManager::DefaultColor(const std::string& name) const
{
    // Places from the sixth on, and a name not in the list (-1), get a random colour.
    switch (IndexOfName(name)) {
    case 0:
        return Canvas::clRed;
    case 1:
        return Canvas::clBlue;
    case 2:
        return Canvas::clGreen;
    case 3:
        return Canvas::clYellow;
    case 4:
        return Canvas::clBlack;
    default:
        return RandomColor();
    }
}

void TKVSeriesManager::SetXValueType(uint8_t value)
{
    XValueType = value;
    Changed();
}

void TKVSeriesManager::SetRepeatInterval(int32_t value)
{
    RepeatInterval = value;
    Changed();
}

int64_t TKVSeriesManager::PointCount() const
{
    int64_t total = 0;
    for (const auto& s : FSeries)
        total += s->Count();
    return total;
}

// ---- the series part of the chart text ----------------------------------------------------

namespace {

constexpr const char* kCountSection = "Series Count";

std::string SectionOf(int32_t index)
{
    return "Series" + std::to_string(index);
}

}  // namespace

void TKVSeriesManager::SaveToIni(IniText::TIniText* ini) const
{
    if (!ini)
        return;
    ini->WriteInteger(kCountSection, "Count", Count());
    for (int32_t i = 0; i < Count(); ++i) {
        const TKVSeries& s = *FSeries[i];
        const std::string section = SectionOf(i);
        ini->WriteString(section, "Name", s.Name);
        ini->WriteString(section, "Caption", s.Caption);
        ini->WriteInteger(section, "Color", s.Color);
        ini->WriteInteger(section, "Width", s.Width);
        ini->WriteBool(section, "Enable", s.Enabled);
    }
}

bool TKVSeriesManager::LoadFromIni(const IniText::TIniText* ini)
{
    if (!ini)
        return false;
    Clear();
    const int32_t count = ini->ReadInteger(kCountSection, "Count", 0);
    // The count comes from the text: the walk also ends at the first missing section and
    // once the manager is full, so a broken count cannot keep it going.
    for (int32_t i = 0; i < count && Count() <= kMaxSeries; ++i) {
        const std::string section = SectionOf(i);
        if (!ini->SectionExists(section))
            break;
        TKVSeries* series = AddSeries(ini->ReadString(section, "Name", section));
        // A refused entry, such as a tag the directory does not know, is passed over; the walk
        // goes on and the result is still true.
        if (!series)
            continue;
        series->SetCaption(ini->ReadString(section, "Caption", section));
        // Here -1 marks a missing colour, and the one AddSeries gave stays.
        const int32_t colour = ini->ReadInteger(section, "Color", -1);
        if (colour != -1)
            series->SetColor(colour);
        series->SetWidth(static_cast<uint16_t>(ini->ReadInteger(section, "Width", 1)));
        series->SetEnabled(ini->ReadBool(section, "Enable", true));
    }
    return true;
}

}  // namespace KV_Series
