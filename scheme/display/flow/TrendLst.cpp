#include "scheme/display/flow/TrendLst.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace TrendLst {

namespace {

constexpr int64_t kMsPerDay = 86400000;

int32_t RoundEven(double v)
{
    if (!std::isfinite(v))
        return 0;
    return static_cast<int32_t>(std::clamp(std::nearbyint(v), -2147483648.0, 2147483647.0));
}

bool Older(const TTrendPoint& a, const TTrendPoint& b)
{
    return a.Date != b.Date ? a.Date < b.Date : a.Time < b.Time;
}

}  // namespace

int64_t MsBetween(int32_t dateA, int32_t timeA, int32_t dateB, int32_t timeB)
{
    return (int64_t{dateB} - dateA) * kMsPerDay + (int64_t{timeB} - timeA);
}

TTrendDataList::TTrendDataList(float low, float high, int32_t windowMs, int32_t width, int32_t height)
    : FLow(low), FHigh(high), FWindow(windowMs), FWidth(width), FHeight(height)
{
    FKx = windowMs > 0 ? static_cast<double>(width) / windowMs : 0.0;
    FKy = high != low ? static_cast<double>(height) / (static_cast<double>(high) - low) : 0.0;
}

int64_t TTrendDataList::Age() const
{
    return MsBetween(FPoints.front().Date, FPoints.front().Time, FPoints.back().Date, FPoints.back().Time);
}

void TTrendDataList::AddPoint(float value, int32_t time, int32_t date)
{
    try {
        Purge();
        const TTrendPoint point{value, time, date, 0, 0};
        const auto at = std::lower_bound(FPoints.begin(), FPoints.end(), point, Older);
        if (at != FPoints.end() && at->Date == date && at->Time == time)
            return;
        const double span = static_cast<double>(FHigh) - FLow;
        double rel = value >= FLow ? static_cast<double>(value) - FLow : 0.0;
        if (value > FHigh)
            rel = span;
        const double fraction = span != 0 ? FKy * span * rel / std::fabs(span) : 0.0;
        int32_t y = FHeight - RoundEven(fraction);
        if (y == FHeight)
            y = FHeight - 1;
        TTrendPoint placed = point;
        placed.Y = y;
        FPoints.insert(at, placed);
        Purge();
        DropOld();
        Purge();
        ComputeX();
        Purge();
        Thin();
        Purge();
    } catch (const std::exception&) {
        FPoints.clear();
    }
}

void TTrendDataList::Purge()
{
    std::erase_if(FPoints, [](const TTrendPoint& p) { return p.Date <= 0; });
}

void TTrendDataList::DropOld()
{
    if (FPoints.size() < 2 || Age() <= FWindow)
        return;
    FPoints.erase(FPoints.begin());
    while (FPoints.size() > 2 && Age() >= FWindow)
        FPoints.erase(FPoints.begin());
}

void TTrendDataList::ComputeX()
{
    if (FPoints.empty())
        return;
    const TTrendPoint& newest = FPoints.back();
    for (TTrendPoint& p : FPoints)
        p.X = RoundEven(FKx * static_cast<double>(MsBetween(p.Date, p.Time, newest.Date, newest.Time)));
    FPoints.back().X = 0;
}

void TTrendDataList::Thin()
{
    size_t i = 3;
    while (i < FPoints.size()) {
        if (FPoints[i].Y == FPoints[i - 1].Y && FPoints[i - 1].Y == FPoints[i - 2].Y)
            FPoints.erase(FPoints.begin() + static_cast<std::ptrdiff_t>(i - 1));
        else
            ++i;
    }
}

}  // namespace TrendLst
