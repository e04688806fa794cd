/*
 * Converts between calendar fields, text and a date value held as a floating-point count of days.
 * The whole part is the day, shifted by DateDelta from a day number that starts at 1 January of
 * year 1, and the size of the fraction is the time of day, also for negative values. Decoding goes
 * through DateTimeToTimeStamp, which rounds to milliseconds before it splits day from time.
 * Formatting decodes once and then walks the pattern, calling itself for formats named in the
 * settings. Parsing moves a scanner over the text, and the Try functions set their result only on
 * success, while the Str functions turn a failure into an exception.
 */
#include "platform/format/DateTime.h"

#include <cmath>
#include <cstdio>

#include "platform/format/NumFmt.h"
#include "platform/time/LocalClock.h"

namespace DateTime {

namespace {

// The first index is the result of IsLeapYear, the second the month from 0.
constexpr int MonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                  {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// Day number of a valid date, 1 January of year 1 = day 1.
int32_t DayNumber(int year, int month, int day)
{
    const int* md = MonthDays[IsLeapYear(year)];
    int d = day;
    for (int i = 0; i < month - 1; ++i)
        d += md[i];
    // Counts the days of the finished years, then adds the day within this one. For 1 March 2000:
    // 1999 * 365 + 499 - 19 + 4 = 730119, plus 31 + 29 + 1 gives 730180.
    int y = year - 1;
    return y * 365 + y / 4 - y / 100 + y / 400 + d;
}

// Inverse of DayNumber for 1..3652059 (1 January 1 .. 31 December 9999); zeros otherwise.
void DecodeDayNumber(int32_t dayNumber, int& year, int& month, int& day)
{
    if (dayNumber <= 0 || dayNumber > 3652059) {
        year = month = day = 0;
        return;
    }
    // Days in 1, 4, 100 and 400 years: 365, 1461, 36524 and 146097. A century usually lacks one
    // leap day, and every fourth century has it back.
    constexpr int D1 = 365, D4 = D1 * 4 + 1, D100 = D4 * 25 - 1, D400 = D100 * 4 + 1;
    // Counting from 0 lets division and remainder split the days into cycles.
    int t = dayNumber - 1;
    int y = 1;
    y += (t / D400) * 400;
    t %= D400;
    int i = t / D100;
    int d = t % D100;
    // Four centuries of 36524 days are one day short of the 400-year cycle, so its last day gives
    // 4 and belongs to the fourth century. For 31 December 400, t is 146096: i = 4 and d = 0
    // become i = 3 and d = 36524.
    if (i == 4) {
        --i;
        d += D100;
    }
    y += i * 100;
    y += (d / D4) * 4;
    d %= D4;
    i = d / D1;
    d %= D1;
    // The same correction for the last day of a leap year: day 1460 of a four-year cycle gives 4
    // and becomes year 3, day 365.
    if (i == 4) {
        --i;
        d += D1;
    }
    y += i;
    const int* md = MonthDays[IsLeapYear(y)];
    int m = 0;
    // d is now the day of the year from 0 and smaller than the year's length, so the loop ends
    // before m reaches 12.
    while (d >= md[m]) {
        d -= md[m];
        ++m;
    }
    year = y;
    month = m + 1;
    day = d + 1;
}

}  // namespace

bool IsLeapYear(int year)
{
    // 2000 is a leap year, 1900 is not.
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month)
{
    // Also guards the table index. The year is not checked here, that is left to the callers.
    if (month < 1 || month > 12)
        return 0;
    return MonthDays[IsLeapYear(year)][month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& value)
{
    // The month is tested before DaysInMonth is asked, and value stays untouched on failure.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    value = static_cast<double>(DayNumber(year, month, day) - DateDelta);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime v;
    if (!TryEncodeDate(year, month, day, v))
        throw NumFmt::EConvertError("Invalid argument to date encode");
    return v;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& value)
{
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        return false;
    // The constants are doubles, so the division keeps the fraction: 18:00 gives 0.75.
    value = (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    TDateTime v;
    if (!TryEncodeTime(hour, min, sec, msec, v))
        throw NumFmt::EConvertError("Invalid argument to time encode");
    return v;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec)
{
    TDateTime d = EncodeDate(year, month, day);
    TDateTime t = EncodeTime(hour, min, sec, msec);
    // Before day 0 the time is subtracted, so that the fraction still grows away from zero: day -2
    // at 06:00 is -2.25, not -1.75.
    return d >= 0 ? d + t : d - t;
}

TTimeStamp DateTimeToTimeStamp(TDateTime value)
{
    // Rounding comes before the split so that it can carry into the date: a time within half a
    // millisecond of midnight becomes 00:00 of the next day, never a time of 24:00.
    int64_t ms = NumFmt::Round(value * MSecsPerDay);
    // Division truncates toward zero, which fits the sign rule of the values: -2.25 gives day -2,
    // and the absolute remainder below gives 06:00. Values 0.25 and -0.25 therefore mean the same
    // moment.
    int64_t date = DateDelta + ms / MSecsPerDay;
    if (date < INT32_MIN || date > INT32_MAX)
        throw NumFmt::EInvalidOp("Invalid floating point operation");
    TTimeStamp ts;
    ts.Time = static_cast<int32_t>((ms < 0 ? -ms : ms) % MSecsPerDay);
    ts.Date = static_cast<int32_t>(date);
    return ts;
}

TDateTime TimeStampToDateTime(const TTimeStamp& stamp)
{
    // Days before year 1 and times outside one day are refused. The message shows the time first,
    // then the date.
    if (stamp.Time < 0 || stamp.Time >= MSecsPerDay || stamp.Date <= 0)
        throw NumFmt::EConvertError("'" + std::to_string(stamp.Time) + "." + std::to_string(stamp.Date) +
                                    "' is not a valid timestamp");
    double days = static_cast<double>(stamp.Date) - DateDelta;
    double frac = static_cast<double>(stamp.Time) / MSecsPerDay;
    // Same sign rule as in EncodeDateTime.
    return days < 0 ? days - frac : days + frac;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    // A day outside years 1 to 9999 gives three zeros and no exception, so callers must expect
    // month 0.
    DecodeDayNumber(DateTimeToTimeStamp(value).Date, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec)
{
    int32_t t = DateTimeToTimeStamp(value).Time;
    hour = t / 3600000;
    min = t / 60000 % 60;
    sec = t / 1000 % 60;
    msec = t % 1000;
}

int DayOfWeek(TDateTime value)
{
    // Gives 1 for Sunday to 7 for Saturday, as day number 1 was a Monday. For 1 January 2000,
    // 730120 % 7 is 6, so the result is 7. The added 7 keeps the index in range for negative day
    // numbers.
    return (DateTimeToTimeStamp(value).Date % 7 + 7) % 7 + 1;
}

TDateTime IncMonth(TDateTime value, int months)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    // Months are counted from 0 in one running number, so a step over a year's end needs no
    // special case. 31 January 2023 plus 1 is 2023 * 12 + 1 = 24277, which splits into 2023 and
    // month 2.
    int64_t total = static_cast<int64_t>(y) * 12 + (m - 1) + months;
    // Rounds down for negative totals as well, so that nm stays within 1 to 12.
    int64_t ny = total >= 0 ? total / 12 : (total - 11) / 12;
    int nm = static_cast<int>(total - ny * 12) + 1;
    if (ny < 1 || ny > 9999)
        throw NumFmt::EConvertError("Invalid argument to date encode");
    int dim = DaysInMonth(static_cast<int>(ny), nm);
    // A day the target month doesn't have becomes its last day: 31 January plus one month is 28 or
    // 29 February.
    if (d > dim)
        d = dim;
    TDateTime r = EncodeDate(static_cast<int>(ny), nm, d);
    // The time of day is taken from the value itself, not from decoded fields, and put back with
    // the sign rule for the new date.
    double frac = std::fabs(value - std::trunc(value));
    return r >= 0 ? r + frac : r - frac;
}

namespace {

// The decoded value that Append prints. Year, Month and Day are all 0 outside the supported years,
// while Dow is always 1 to 7.
struct TParts {
    int Year, Month, Day, Hour, Min, Sec, MSec, Dow;
};

std::string Pad(int v, int width)
{
    char buf[16];
    // The width is a minimum: longer numbers are not cut, and the buffer has room for any 32-bit
    // int.
    std::snprintf(buf, sizeof buf, "%0*d", width, v);
    return buf;
}

char Upper(char c)
{
    // Changes ASCII letters only, so bytes of multi-byte characters pass through unchanged
    // whatever the C locale is.
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

bool StartsNoCase(std::string_view s, size_t pos, std::string_view what)
{
    if (pos + what.size() > s.size())
        return false;
    for (size_t i = 0; i < what.size(); ++i)
        if (Upper(s[pos + i]) != Upper(what[i]))
            return false;
    return true;
}

// Whether an am/pm specifier follows before the next hour specifier.
bool Uses12Hour(std::string_view f, size_t pos)
{
    // Quoted text is skipped, so an "a" or "h" inside it doesn't count. In "h:nn am/pm h" the
    // first hour is on the 12-hour clock and the second on the 24-hour clock.
    bool quoted = false;
    char quote = 0;
    for (size_t i = pos; i < f.size(); ++i) {
        char c = f[i];
        if (quoted) {
            if (c == quote)
                quoted = false;
            continue;
        }
        if (c == '\'' || c == '"') {
            quoted = true;
            quote = c;
        } else if (c == 'h' || c == 'H') {
            return false;
        } else if (c == 'a' || c == 'A') {
            if (StartsNoCase(f, i, "am/pm") || StartsNoCase(f, i, "a/p") || StartsNoCase(f, i, "ampm"))
                return true;
        }
    }
    return false;
}

void Append(std::string& out, std::string_view f, const TParts& p, const Locale::TFormatSettings& fs, int depth)
{
    // Formats taken from the settings may themselves name formats; two levels are enough.
    if (depth > 2)
        return;
    // The last letter specifier seen in this pattern. Separators and quoted text don't change it,
    // so it survives the colon in "hh:mm".
    char lastToken = ' ';
    size_t i = 0;
    while (i < f.size()) {
        char starter = f[i];
        // The length of a run of the same character selects the form. Case counts here, so "mM" is
        // two runs.
        size_t count = 1;
        while (i + count < f.size() && f[i + count] == starter)
            ++count;
        char token = Upper(starter);
        if (token >= 'A' && token <= 'Z') {
            // An M right after an hour means minutes. It is then remembered as N, so in "h:m m"
            // the second m is the month again.
            if (token == 'M' && lastToken == 'H')
                token = 'N';
            lastToken = token;
        }
        switch (token) {
        case 'Y':
            // One or two letters print the last two digits, 2005 as "05". Three or more print
            // four.
            out += count <= 2 ? Pad(p.Year % 100, 2) : Pad(p.Year, 4);
            i += count;
            break;
        case 'M':
            // Month 0 prints as a number but has no name, so the name forms add nothing and the
            // index never becomes -1.
            if (count <= 2)
                out += count == 1 ? std::to_string(p.Month) : Pad(p.Month, 2);
            else if (p.Month >= 1)
                out += count == 3 ? fs.ShortMonthNames[p.Month - 1] : fs.LongMonthNames[p.Month - 1];
            i += count;
            break;
        case 'D':
            if (count <= 2)
                out += count == 1 ? std::to_string(p.Day) : Pad(p.Day, 2);
            else if (count == 3)
                out += fs.ShortDayNames[p.Dow - 1];
            else if (count == 4)
                out += fs.LongDayNames[p.Dow - 1];
            else if (count == 5)
                Append(out, fs.ShortDateFormat, p, fs, depth + 1);
            else
                Append(out, fs.LongDateFormat, p, fs, depth + 1);
            i += count;
            break;
        case 'H': {
            int h = p.Hour;
            // The search starts behind this run, or it would stop at its own letter.
            if (Uses12Hour(f, i + count)) {
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += count == 1 ? std::to_string(h) : Pad(h, 2);
            i += count;
            break;
        }
        case 'N':
            out += count == 1 ? std::to_string(p.Min) : Pad(p.Min, 2);
            i += count;
            break;
        case 'S':
            out += count == 1 ? std::to_string(p.Sec) : Pad(p.Sec, 2);
            i += count;
            break;
        case 'Z':
            // Only three or more letters pad: 7 ms is "7" with z and "007" with zzz.
            out += count <= 2 ? std::to_string(p.MSec) : Pad(p.MSec, 3);
            i += count;
            break;
        case 'T':
            Append(out, count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, p, fs, depth + 1);
            i += count;
            break;
        case 'C':
            Append(out, fs.ShortDateFormat, p, fs, depth + 1);
            // Exact midnight prints the date alone.
            if (p.Hour != 0 || p.Min != 0 || p.Sec != 0 || p.MSec != 0) {
                out += ' ';
                Append(out, fs.LongTimeFormat, p, fs, depth + 1);
            }
            i += count;
            break;
        case 'A':
            if (StartsNoCase(f, i, "am/pm")) {
                // The marker is copied from the pattern, which keeps its case: "AM/PM" prints "PM"
                // and "am/pm" prints "pm". The offset 3 skips the first half and the slash.
                out.append(f.substr(p.Hour >= 12 ? i + 3 : i, 2));
                i += 5;
            } else if (StartsNoCase(f, i, "a/p")) {
                out += f[p.Hour >= 12 ? i + 2 : i];
                i += 3;
            } else if (StartsNoCase(f, i, "ampm")) {
                out += p.Hour >= 12 ? fs.TimePMString : fs.TimeAMString;
                i += 4;
            } else {
                // Any other "a" is plain text. Only one character is passed, so that a marker
                // starting at the next one is still found.
                out += starter;
                i += 1;
            }
            break;
        case '/':
            // The slash and the colon below stand for the configured separators. To print them as
            // they are, a pattern must quote them.
            out += fs.DateSeparator;
            i += 1;
            break;
        case ':':
            out += fs.TimeSeparator;
            i += 1;
            break;
        case '\'':
        case '"': {
            size_t end = f.find(starter, i + 1);
            // An unclosed quote runs to the end of the pattern. i then lies past the end, which
            // ends the loop.
            if (end == std::string_view::npos)
                end = f.size();
            out.append(f.substr(i + 1, end - i - 1));
            i = end + 1;
            break;
        }
        default:
            out += starter;
            i += 1;
            break;
        }
    }
}

}  // namespace

std::string FormatDateTime(std::string_view pattern, TDateTime value)
{
    return FormatDateTime(pattern, value, *Locale::Current());
}

std::string FormatDateTime(std::string_view pattern, TDateTime value, const Locale::TFormatSettings& fs)
{
    // Date and time come from one rounded stamp, so they agree even when rounding carries over
    // midnight.
    TTimeStamp ts = DateTimeToTimeStamp(value);
    TParts p;
    DecodeDayNumber(ts.Date, p.Year, p.Month, p.Day);
    p.Hour = ts.Time / 3600000;
    p.Min = ts.Time / 60000 % 60;
    p.Sec = ts.Time / 1000 % 60;
    p.MSec = ts.Time % 1000;
    p.Dow = ((ts.Date % 7) + 7) % 7 + 1;
    std::string out;
    // An empty pattern means the general form, the same as "c".
    Append(out, pattern.empty() ? std::string_view("c") : pattern, p, fs, 0);
    return out;
}

std::string DateToStr(TDateTime value)
{
    // Five letters d select the short date format of the settings.
    return FormatDateTime("ddddd", value);
}

std::string TimeToStr(TDateTime value)
{
    // Two letters t select the long time format, one would select the short one.
    return FormatDateTime("tt", value);
}

std::string DateTimeToStr(TDateTime value)
{
    return FormatDateTime("c", value);
}

namespace {

// A cursor over a text being read as a date or a time.
struct TScanner {
    // A view, not a copy: the text must outlive the scanner.
    std::string_view S;
    size_t Pos = 0;

    void Blanks()
    {
        // Skips spaces only, so a tab counts as text.
        while (Pos < S.size() && S[Pos] == ' ')
            ++Pos;
    }
    bool Char(char c)
    {
        // Spaces stay skipped even when the character doesn't match, which is harmless because
        // each scanning step skips them anyway.
        Blanks();
        if (Pos < S.size() && S[Pos] == c) {
            ++Pos;
            return true;
        }
        return false;
    }
    // Up to four digits.
    bool Number(int& value, int& length)
    {
        Blanks();
        size_t start = Pos;
        value = 0;
        // The limit of four digits rules out overflow. A fifth digit stays in the text for the
        // next step.
        while (Pos < S.size() && S[Pos] >= '0' && S[Pos] <= '9' && Pos - start < 4) {
            value = value * 10 + (S[Pos] - '0');
            ++Pos;
        }
        // The length tells "24" from "0024", which ScanDate needs to decide whether to expand a
        // year.
        length = static_cast<int>(Pos - start);
        return length > 0;
    }
    bool Word(std::string_view w)
    {
        // An empty word would match anywhere, so an empty AM or PM setting must not count as
        // found.
        if (w.empty())
            return false;
        Blanks();
        if (StartsNoCase(S, Pos, w)) {
            Pos += w.size();
            return true;
        }
        return false;
    }
    bool AtEnd()
    {
        Blanks();
        return Pos >= S.size();
    }
};

int CurrentYear()
{
    int y, m, d;
    DecodeDate(Now(), y, m, d);
    return y;
}

// Two-digit years land in the hundred years that start the century window before this year.
int ExpandYear(int year, const Locale::TFormatSettings& fs)
{
    int current = CurrentYear();
    // With no usable window the year falls into the current century.
    if (fs.TwoDigitYearCenturyWindow <= 0 || current <= fs.TwoDigitYearCenturyWindow)
        return year + current / 100 * 100;
    // With a window of 50 in 2024 the pivot is 1974: 74 becomes 1974, while 73 gives 1973, lies
    // before the pivot and becomes 2073.
    int pivot = current - fs.TwoDigitYearCenturyWindow;
    year += pivot / 100 * 100;
    if (year < pivot)
        year += 100;
    return year;
}

bool ScanDate(TScanner& sc, TDateTime& value, const Locale::TFormatSettings& fs)
{
    // The first d, m or y in the short date format decides the order in which the numbers are
    // read. A format with none of them counts as month first.
    enum { DMY, MDY, YMD } order = MDY;
    for (char c : fs.ShortDateFormat) {
        char u = Upper(c);
        if (u == 'D') {
            order = DMY;
            break;
        }
        if (u == 'M') {
            order = MDY;
            break;
        }
        if (u == 'Y') {
            order = YMD;
            break;
        }
    }
    int n1, n2, n3, l1, l2, l3;
    // Two numbers with a separator are the least a date can be.
    if (!sc.Number(n1, l1) || !sc.Char(fs.DateSeparator) || !sc.Number(n2, l2))
        return false;
    int y, m, d;
    if (sc.Char(fs.DateSeparator)) {
        if (!sc.Number(n3, l3))
            return false;
        switch (order) {
        case DMY:
            d = n1;
            m = n2;
            y = n3;
            // Only years typed with one or two digits are expanded, so "0024" stays year 24.
            if (l3 <= 2)
                y = ExpandYear(y, fs);
            break;
        case MDY:
            m = n1;
            d = n2;
            y = n3;
            if (l3 <= 2)
                y = ExpandYear(y, fs);
            break;
        default:
            y = n1;
            m = n2;
            d = n3;
            if (l1 <= 2)
                y = ExpandYear(y, fs);
            break;
        }
    } else {
        // Two numbers are a day and a month of the current year. With the year-first order they
        // are read as month, then day.
        y = CurrentYear();
        if (order == DMY) {
            d = n1;
            m = n2;
        } else {
            m = n1;
            d = n2;
        }
    }
    // The numbers have only been read so far. Impossible dates such as 31 April are refused here.
    return TryEncodeDate(y, m, d, value);
}

bool ScanAmPm(TScanner& sc, const Locale::TFormatSettings& fs, int& baseHour)
{
    // The configured words are tried first, then the plain English ones. With no marker baseHour
    // keeps the caller's value and the position moves over spaces at most.
    if (sc.Word(fs.TimeAMString) || sc.Word("AM"))
        baseHour = 0;
    else if (sc.Word(fs.TimePMString) || sc.Word("PM"))
        baseHour = 12;
    return baseHour >= 0;
}

bool ScanTime(TScanner& sc, TDateTime& value, const Locale::TFormatSettings& fs)
{
    // -1 means no marker yet. It may stand before or after the time, and the second look is taken
    // only if the first found nothing.
    int baseHour = -1;
    ScanAmPm(sc, fs, baseHour);
    int hour, min = 0, sec = 0, msec = 0, len;
    // Only the hour is required, so "9 pm" is a full time, 21:00.
    if (!sc.Number(hour, len))
        return false;
    if (sc.Char(fs.TimeSeparator)) {
        if (!sc.Number(min, len))
            return false;
        if (sc.Char(fs.TimeSeparator)) {
            if (!sc.Number(sec, len))
                return false;
            // The digits are a count of milliseconds, not a decimal fraction: "1.5" is 1 s and 5
            // ms. A separator without digits is an error.
            if (sc.Char(fs.DecimalSeparator) && !sc.Number(msec, len))
                return false;
        }
    }
    if (baseHour < 0)
        ScanAmPm(sc, fs, baseHour);
    if (baseHour >= 0) {
        // With a marker the hour must be 1 to 12. 12 counts as 0 before the base is added, so 12
        // AM is 0 and 12 PM is 12.
        if (hour == 0 || hour > 12)
            return false;
        if (hour == 12)
            hour = 0;
        hour += baseHour;
    }
    return TryEncodeTime(hour, min, sec, msec, value);
}

}  // namespace

bool TryStrToDate(std::string_view text, TDateTime& value, const Locale::TFormatSettings& fs)
{
    TScanner sc{text};
    // A local result keeps the caller's value unchanged when the date is good but other text
    // follows it.
    TDateTime v;
    if (!ScanDate(sc, v, fs) || !sc.AtEnd())
        return false;
    value = v;
    return true;
}

bool TryStrToTime(std::string_view text, TDateTime& value, const Locale::TFormatSettings& fs)
{
    TScanner sc{text};
    TDateTime v;
    if (!ScanTime(sc, v, fs) || !sc.AtEnd())
        return false;
    value = v;
    return true;
}

bool TryStrToDateTime(std::string_view text, TDateTime& value, const Locale::TFormatSettings& fs)
{
    TScanner sc{text};
    TDateTime d, t = 0;
    // The time after the date is optional. If this reading fails at any point, the text is read
    // again from its start as a time alone.
    if (ScanDate(sc, d, fs) && (sc.AtEnd() || (ScanTime(sc, t, fs) && sc.AtEnd()))) {
        // Joins both parts by the sign rule of EncodeDateTime.
        value = d >= 0 ? d + t : d - t;
        return true;
    }
    return TryStrToTime(text, value, fs);
}

bool TryStrToDate(std::string_view text, TDateTime& value)
{
    return TryStrToDate(text, value, *Locale::Current());
}

bool TryStrToTime(std::string_view text, TDateTime& value)
{
    return TryStrToTime(text, value, *Locale::Current());
}

bool TryStrToDateTime(std::string_view text, TDateTime& value)
{
    return TryStrToDateTime(text, value, *Locale::Current());
}

TDateTime StrToDate(std::string_view text)
{
    TDateTime v;
    if (!TryStrToDate(text, v))
        throw NumFmt::EConvertError("'" + std::string(text) + "' is not a valid date");
    return v;
}

TDateTime StrToTime(std::string_view text)
{
    TDateTime v;
    if (!TryStrToTime(text, v))
        throw NumFmt::EConvertError("'" + std::string(text) + "' is not a valid time");
    return v;
}

TDateTime StrToDateTime(std::string_view text)
{
    TDateTime v;
    if (!TryStrToDateTime(text, v))
        throw NumFmt::EConvertError("'" + std::string(text) + "' is not a valid date and time");
    return v;
}

TDateTime Now()
{
    return LocalClock::GetLocalTime();
}

TDateTime Date()
{
    // Truncation toward zero drops the time for negative values too, where rounding down would
    // give the day before.
    return std::trunc(Now());
}

TDateTime Time()
{
    // The clock is read once, so the whole part removed belongs to the same moment even around
    // midnight.
    TDateTime n = Now();
    return n - std::trunc(n);
}

}  // namespace DateTime
