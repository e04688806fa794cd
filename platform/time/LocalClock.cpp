#include "platform/time/LocalClock.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/format/NumFmt.h"
#include "platform/time/Clock.h"

namespace LocalClock {

namespace {

DateTime::TDateTime SystemGetLocalTime()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    // A leap second is shown as the last second of its minute.
    int sec = local.tm_sec > 59 ? 59 : local.tm_sec;
    return DateTime::EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                    sec, static_cast<int>(ts.tv_nsec / 1000000));
}

bool SystemSetLocalTime(DateTime::TDateTime value, std::string* error)
{
    auto fail = [error](std::string text) {
        if (error)
            *error = std::move(text);
        return false;
    };
    int y, mo, d, h, mi, s, ms;
    try {
        DateTime::DecodeDate(value, y, mo, d);
        DateTime::DecodeTime(value, h, mi, s, ms);
    } catch (const std::exception&) {
        return fail("not a valid date and time");
    }
    if (y < 1970)
        return fail("date before 1970 cannot be set as the system time");
    tm local{};
    local.tm_year = y - 1900;
    local.tm_mon = mo - 1;
    local.tm_mday = d;
    local.tm_hour = h;
    local.tm_min = mi;
    local.tm_sec = s;
    local.tm_isdst = -1;  // let the zone rules decide, as the local time does
    errno = 0;
    time_t t = mktime(&local);
    if (t == static_cast<time_t>(-1) && errno != 0)
        return fail(std::string("local time cannot be converted: ") + std::strerror(errno));
    timespec ts{};
    ts.tv_sec = t;
    ts.tv_nsec = static_cast<long>(ms) * 1000000L;
    if (clock_settime(CLOCK_REALTIME, &ts) != 0) {
        int e = errno;
        if (e == EPERM)
            return fail("no right to set the system time (the process lacks CAP_SYS_TIME)");
        return fail(std::string("setting the system time failed: ") + std::strerror(e));
    }
    return true;
}

std::mutex& HookMutex()
{
    static std::mutex m;
    return m;
}

TGetter& Getter()
{
    static TGetter g;
    return g;
}

TSetter& Setter()
{
    static TSetter s;
    return s;
}

}  // namespace

DateTime::TDateTime GetLocalTime()
{
    TGetter g;
    {
        std::lock_guard lock(HookMutex());
        g = Getter();
    }
    return g ? g() : SystemGetLocalTime();
}

bool SetLocalTime(DateTime::TDateTime value, std::string* error)
{
    TSetter s;
    {
        std::lock_guard lock(HookMutex());
        s = Setter();
    }
    return s ? s(value, error) : SystemSetLocalTime(value, error);
}

void SetHooks(TGetter getter, TSetter setter)
{
    std::lock_guard lock(HookMutex());
    Getter() = std::move(getter);
    Setter() = std::move(setter);
}

void ResetHooks()
{
    SetHooks(nullptr, nullptr);
}

namespace {

class TSystemClock final : public TClock {
public:
    uint64_t TickCount64() const override { return Clock::TickCount64(); }
    DateTime::TDateTime LocalTime() const override { return GetLocalTime(); }
};

constexpr double kMsPerDay = 86400000.0;

}  // namespace

const TClock& SystemClock()
{
    static const TSystemClock clock;
    return clock;
}

TSteppedClock::TSteppedClock() : TSteppedClock(SystemClock().TickCount64(), SystemClock().LocalTime()) {}

TSteppedClock::TSteppedClock(uint64_t ticks, DateTime::TDateTime local) : FTicks(ticks), FLocal(local) {}

DateTime::TDateTime TSteppedClock::LocalTime() const
{
    return FLocal + static_cast<double>(FElapsed) / kMsPerDay;
}

}  // namespace LocalClock
