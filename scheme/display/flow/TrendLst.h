#pragma once
// The points of one micro-trend pen: values with their time stamps in time order, kept
// for a sliding window, each with its place in the trend's picture (x from the newest
// point at 0, y from the range). The parameters are fixed when the list is made; the
// element makes a new list whenever its size, window or ranges change.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace TrendLst {

struct TTrendPoint {
    float Value = 0;
    int32_t Time = 0;  // milliseconds since midnight
    int32_t Date = 0;  // day number
    int32_t X = 0;
    int32_t Y = 0;
};

// Milliseconds from a to b (negative when b is older).
int64_t MsBetween(int32_t dateA, int32_t timeA, int32_t dateB, int32_t timeB);

class TTrendDataList {
public:
    TTrendDataList(float low, float high, int32_t windowMs, int32_t width, int32_t height);

    // Adds the value at the time unless a point of that time is kept, then drops what
    // left the window, places the points and thins runs of equal height.
    void AddPoint(float value, int32_t time, int32_t date);
    void Clear() { FPoints.clear(); }

    int32_t Count() const { return static_cast<int32_t>(FPoints.size()); }
    const TTrendPoint& Point(int32_t i) const { return FPoints[static_cast<size_t>(i)]; }
    double Kx() const { return FKx; }
    double Ky() const { return FKy; }
    int32_t WindowMs() const { return FWindow; }

private:
    void Purge();
    void DropOld();
    void ComputeX();
    void Thin();
    int64_t Age() const;

    std::vector<TTrendPoint> FPoints;  // oldest first
    float FLow;
    float FHigh;
    int32_t FWindow;
    int32_t FWidth;
    int32_t FHeight;
    double FKx = 0;
    double FKy = 0;
};

}  // namespace TrendLst
