#include "platform/format/NumFmt.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/text/StrUtils.h"

namespace NumFmt {

namespace {

// The most significant digits the conversions work with, as the class library's
// extended-precision conversion does; requested precisions are cut to it.
constexpr int MaxDigits = 18;

int64_t CheckedToInt64(double value)
{
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (!std::isfinite(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0)
        throw EInvalidOp("Invalid floating point operation");
    return static_cast<int64_t>(value);
}

// value = 0.Digits x 10^Exponent; Digits holds no trailing zeros and is empty for zero.
struct TFloatRec {
    int Exponent = 0;
    bool Negative = false;
    std::string Digits;
};

// Rounds to at most precision significant digits and at most decimals digits after the
// point, halves away from zero, working on the first MaxDigits digits of the value.
TFloatRec FloatToDecimal(double value, int precision, int decimals)
{
    TFloatRec rec;
    if (value == 0)
        return rec;
    rec.Negative = value < 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", MaxDigits - 1, std::fabs(value));
    std::string digits;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits += *p;
    int exp10 = std::atoi(p + 1);
    rec.Exponent = exp10 + 1;

    int keep = precision;
    if (decimals < 9999 && rec.Exponent + decimals < keep)
        keep = rec.Exponent + decimals;
    if (keep < 0) {
        return TFloatRec();
    }
    if (keep < static_cast<int>(digits.size())) {
        bool up = digits[keep] >= '5';
        digits.resize(keep);
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits[i] == '9') {
                digits[i] = '0';
                --i;
            }
            if (i >= 0) {
                ++digits[i];
            } else {
                digits.insert(digits.begin(), '1');
                digits.pop_back();
                if (keep == 0)
                    digits = "1";
                ++rec.Exponent;
            }
        }
    }
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    if (digits.empty())
        return TFloatRec();
    rec.Digits = digits;
    return rec;
}

std::string ExponentText(int exponent, int minDigits, bool plusSign)
{
    std::string s;
    if (exponent < 0)
        s += '-';
    else if (plusSign)
        s += '+';
    std::string n = std::to_string(exponent < 0 ? -exponent : exponent);
    if (static_cast<int>(n.size()) < minDigits)
        n.insert(0, minDigits - n.size(), '0');
    return s + n;
}

std::string GeneralText(const TFloatRec& rec, int precision, int expDigits, char sep)
{
    if (rec.Digits.empty())
        return "0";
    std::string s = rec.Negative ? "-" : "";
    const std::string& d = rec.Digits;
    if (rec.Exponent > precision || rec.Exponent < -3) {
        s += d[0];
        if (d.size() > 1) {
            s += sep;
            s.append(d, 1, std::string::npos);
        }
        s += 'E';
        s += ExponentText(rec.Exponent - 1, expDigits, false);
        return s;
    }
    if (rec.Exponent <= 0) {
        s += '0';
        s += sep;
        s.append(-rec.Exponent, '0');
        s += d;
        return s;
    }
    if (static_cast<int>(d.size()) <= rec.Exponent) {
        s += d;
        s.append(rec.Exponent - d.size(), '0');
    } else {
        s.append(d, 0, rec.Exponent);
        s += sep;
        s.append(d, rec.Exponent, std::string::npos);
    }
    return s;
}

// Integer and fraction digits of a fixed form, without sign.
std::string FixedBody(const TFloatRec& rec, int decimals, bool thousands, const Locale::TFormatSettings& fs)
{
    const std::string& d = rec.Digits;
    std::string intPart;
    if (rec.Exponent <= 0 || d.empty()) {
        intPart = "0";
    } else {
        for (int i = 0; i < rec.Exponent; ++i)
            intPart += i < static_cast<int>(d.size()) ? d[i] : '0';
    }
    std::string s;
    if (thousands) {
        int n = static_cast<int>(intPart.size());
        for (int i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0)
                s += fs.ThousandSeparator;
            s += intPart[i];
        }
    } else {
        s = intPart;
    }
    if (decimals > 0) {
        s += fs.DecimalSeparator;
        for (int i = 0; i < decimals; ++i) {
            int idx = rec.Exponent + i;
            s += (!d.empty() && idx >= 0 && idx < static_cast<int>(d.size())) ? d[idx] : '0';
        }
    }
    return s;
}

std::string CurrencyText(const std::string& body, bool negative, const Locale::TFormatSettings& fs)
{
    const std::string& c = fs.CurrencyString;
    if (!negative) {
        switch (fs.CurrencyFormat) {
        case 0:
            return c + body;
        case 1:
            return body + c;
        case 2:
            return c + " " + body;
        default:
            return body + " " + c;
        }
    }
    switch (fs.NegCurrFormat) {
    case 0:
        return "(" + c + body + ")";
    case 1:
        return "-" + c + body;
    case 2:
        return c + "-" + body;
    case 3:
        return c + body + "-";
    case 4:
        return "(" + body + c + ")";
    case 5:
        return "-" + body + c;
    case 6:
        return body + "-" + c;
    case 7:
        return body + c + "-";
    case 9:
        return "-" + c + " " + body;
    case 10:
        return body + " " + c + "-";
    case 11:
        return c + " " + body + "-";
    case 12:
        return c + " -" + body;
    case 13:
        return body + "- " + c;
    case 14:
        return "(" + c + " " + body + ")";
    case 15:
        return "(" + body + " " + c + ")";
    default:
        return "-" + body + " " + c;
    }
}

int Clamp(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

int64_t Round(double value)
{
    if (!std::isfinite(value))
        throw EInvalidOp("Invalid floating point operation");
    double f = std::floor(value);
    double diff = value - f;  // exact for doubles
    if (diff > 0.5 || (diff == 0.5 && std::fmod(f, 2.0) != 0))
        f += 1;
    return CheckedToInt64(f);
}

int64_t Trunc(double value)
{
    return CheckedToInt64(std::trunc(value));
}

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits)
{
    return FloatToStrF(value, format, precision, digits, *Locale::Current());
}

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits, const Locale::TFormatSettings& fs)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    precision = Clamp(precision, 1, MaxDigits);
    switch (format) {
    case TFloatFormat::General: {
        TFloatRec rec = FloatToDecimal(value, precision, 9999);
        return GeneralText(rec, precision, Clamp(digits, 0, 4), fs.DecimalSeparator);
    }
    case TFloatFormat::Exponent: {
        TFloatRec rec = FloatToDecimal(value, precision, 9999);
        std::string s = rec.Negative ? "-" : "";
        std::string d = rec.Digits.empty() ? "0" : rec.Digits;
        d.resize(precision, '0');
        s += d[0];
        if (precision > 1) {
            s += fs.DecimalSeparator;
            s.append(d, 1, std::string::npos);
        }
        s += 'E';
        s += ExponentText(rec.Digits.empty() ? 0 : rec.Exponent - 1, Clamp(digits, 0, 4), true);
        return s;
    }
    case TFloatFormat::Fixed:
    case TFloatFormat::Number:
    case TFloatFormat::Currency: {
        digits = Clamp(digits, 0, MaxDigits);
        TFloatRec rec = FloatToDecimal(value, precision, digits);
        // Too many integer digits for the precision: the general form, as the class library does.
        if (rec.Exponent > precision)
            return GeneralText(FloatToDecimal(value, precision, 9999), precision, 0, fs.DecimalSeparator);
        std::string body = FixedBody(rec, digits, format != TFloatFormat::Fixed, fs);
        if (format == TFloatFormat::Currency)
            return CurrencyText(body, rec.Negative, fs);
        return rec.Negative ? "-" + body : body;
    }
    }
    return {};
}

std::string FloatToStr(double value)
{
    return FloatToStrF(value, TFloatFormat::General, 15, 0);
}

std::string FloatToStr(double value, const Locale::TFormatSettings& settings)
{
    return FloatToStrF(value, TFloatFormat::General, 15, 0, settings);
}

namespace {

size_t Utf8Length(std::string_view s)
{
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

std::string Hex(uint64_t v, int minDigits)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v));
    std::string s = buf;
    if (static_cast<int>(s.size()) < minDigits)
        s.insert(0, minDigits - s.size(), '0');
    return s;
}

[[noreturn]] void BadFormat(std::string_view fmt)
{
    throw EConvertError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
}

}  // namespace

std::string Format(std::string_view fmt, std::initializer_list<TVarRec> args)
{
    return Format(fmt, args, *Locale::Current());
}

std::string Format(std::string_view fmt, std::initializer_list<TVarRec> args, const Locale::TFormatSettings& fs)
{
    std::string out;
    const TVarRec* arg = args.begin();
    auto next = [&]() -> const TVarRec& {
        if (arg == args.end())
            throw EConvertError("No argument for format '" + std::string(fmt) + "'");
        return *arg++;
    };
    auto number = [&](size_t& i) -> int {
        if (i < fmt.size() && fmt[i] == '*') {
            ++i;
            const TVarRec& a = next();
            if (a.Kind != TVarRec::TKind::Int32 && a.Kind != TVarRec::TKind::Int64)
                BadFormat(fmt);
            return a.I < 0 ? 0 : static_cast<int>(std::min<int64_t>(a.I, 1 << 20));
        }
        int n = 0;
        while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
            n = n * 10 + (fmt[i] - '0');
            if (n > (1 << 20))
                BadFormat(fmt);
            ++i;
        }
        return n;
    };

    size_t i = 0;
    while (i < fmt.size()) {
        char c = fmt[i++];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i < fmt.size() && fmt[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        bool left = false;
        if (i < fmt.size() && fmt[i] == '-') {
            left = true;
            ++i;
        }
        int width = number(i);
        int prec = -1;
        if (i < fmt.size() && fmt[i] == '.') {
            ++i;
            prec = number(i);
        }
        if (i >= fmt.size())
            BadFormat(fmt);
        char type = static_cast<char>(std::tolower(static_cast<unsigned char>(fmt[i++])));
        std::string piece;
        switch (type) {
        case 'd':
        case 'u':
        case 'x': {
            const TVarRec& a = next();
            if (a.Kind != TVarRec::TKind::Int32 && a.Kind != TVarRec::TKind::Int64)
                BadFormat(fmt);
            bool is32 = a.Kind == TVarRec::TKind::Int32;
            uint64_t bits = is32 ? static_cast<uint32_t>(a.I) : static_cast<uint64_t>(a.I);
            std::string digits;
            bool negative = false;
            if (type == 'd') {
                negative = a.I < 0;
                uint64_t mag = negative ? (~static_cast<uint64_t>(a.I) + 1) : static_cast<uint64_t>(a.I);
                digits = std::to_string(mag);
            } else if (type == 'u') {
                digits = std::to_string(bits);
            } else {
                digits = Hex(bits, 0);
            }
            if (prec > 0 && static_cast<int>(digits.size()) < prec)
                digits.insert(0, prec - digits.size(), '0');
            piece = negative ? "-" + digits : digits;
            break;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm': {
            const TVarRec& a = next();
            if (a.Kind != TVarRec::TKind::Double)
                BadFormat(fmt);
            switch (type) {
            case 'e':
                piece = FloatToStrF(a.D, TFloatFormat::Exponent, prec < 0 ? 15 : Clamp(prec, 1, MaxDigits), 3, fs);
                break;
            case 'g':
                piece = FloatToStrF(a.D, TFloatFormat::General, prec < 0 ? 15 : Clamp(prec, 1, MaxDigits), 0, fs);
                break;
            case 'f':
                piece = FloatToStrF(a.D, TFloatFormat::Fixed, MaxDigits, prec < 0 ? 2 : prec, fs);
                break;
            case 'n':
                piece = FloatToStrF(a.D, TFloatFormat::Number, MaxDigits, prec < 0 ? 2 : prec, fs);
                break;
            default:
                piece = FloatToStrF(a.D, TFloatFormat::Currency, MaxDigits, prec < 0 ? fs.CurrencyDecimals : prec, fs);
                break;
            }
            break;
        }
        case 's': {
            const TVarRec& a = next();
            if (a.Kind != TVarRec::TKind::String)
                BadFormat(fmt);
            piece = prec >= 0 ? StrUtils::CutToChars(a.S, static_cast<size_t>(prec)) : std::string(a.S);
            break;
        }
        case 'p': {
            const TVarRec& a = next();
            if (a.Kind == TVarRec::TKind::Pointer)
                piece = Hex(reinterpret_cast<uintptr_t>(a.P), 8);
            else if (a.Kind == TVarRec::TKind::Int32)
                piece = Hex(static_cast<uint32_t>(a.I), 8);
            else if (a.Kind == TVarRec::TKind::Int64)
                piece = Hex(static_cast<uint64_t>(a.I), 8);
            else
                BadFormat(fmt);
            break;
        }
        default:
            BadFormat(fmt);
        }
        size_t len = Utf8Length(piece);
        if (static_cast<size_t>(width) > len) {
            if (left)
                piece.append(width - len, ' ');
            else
                piece.insert(0, width - len, ' ');
        }
        out += piece;
    }
    return out;
}

std::string IntToStr(int64_t value)
{
    return std::to_string(value);
}

std::string IntToHex(int32_t value, int digits)
{
    return Hex(static_cast<uint32_t>(value), digits);
}

std::string IntToHex(int64_t value, int digits)
{
    return Hex(static_cast<uint64_t>(value), digits);
}

bool TryStrToInt(std::string_view text, int32_t& value)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size())
        return false;
    uint64_t mag = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        mag = mag * base + d;
        if (mag > 0xFFFFFFFFull)
            return false;
    }
    if (base == 16) {
        // Hexadecimal texts name a 32-bit pattern: $FFFFFFFF is -1.
        uint32_t bits = static_cast<uint32_t>(mag);
        if (negative)
            bits = ~bits + 1;
        value = static_cast<int32_t>(bits);
        return true;
    }
    if (negative ? mag > 2147483648ull : mag > 2147483647ull)
        return false;
    value = negative ? static_cast<int32_t>(-static_cast<int64_t>(mag)) : static_cast<int32_t>(mag);
    return true;
}

int32_t StrToInt(std::string_view text)
{
    int32_t v;
    if (!TryStrToInt(text, v))
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return v;
}

int32_t StrToIntDef(std::string_view text, int32_t defaultValue)
{
    int32_t v;
    return TryStrToInt(text, v) ? v : defaultValue;
}

bool TryStrToFloat(std::string_view text, double& value)
{
    return TryStrToFloat(text, value, Locale::DecimalSeparator());
}

namespace {

// For a plain number text "[-]ddd[.ddd][e[+-]ddd]" that is not zero: whether its magnitude is
// at least one.
bool MagnitudeAboveOne(const std::string& plain)
{
    long long pos = 0;  // power of ten of the first significant digit, plus one
    bool seenPoint = false, found = false;
    size_t i = plain[0] == '-' ? 1 : 0;
    for (; i < plain.size() && plain[i] != 'e'; ++i) {
        char c = plain[i];
        if (c == '.') {
            seenPoint = true;
            continue;
        }
        if (!found) {
            if (c != '0') {
                found = true;
                if (!seenPoint)
                    ++pos;
            } else if (seenPoint) {
                --pos;
            }
        } else if (!seenPoint) {
            ++pos;
        }
    }
    long long exp = 0;
    bool negExp = false;
    if (i < plain.size()) {
        ++i;
        if (i < plain.size() && (plain[i] == '+' || plain[i] == '-'))
            negExp = plain[i++] == '-';
        for (; i < plain.size(); ++i)
            exp = std::min<long long>(exp * 10 + (plain[i] - '0'), 1000000000LL);
    }
    return pos + (negExp ? -exp : exp) > 0;
}

}  // namespace

bool TryStrToFloat(std::string_view text, double& value, char sep)
{
    size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ')
        ++b;
    while (e > b && text[e - 1] == ' ')
        --e;
    std::string plain;
    size_t i = b;
    if (i < e && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            plain += '-';
        ++i;
    }
    int digits = 0;
    while (i < e && text[i] >= '0' && text[i] <= '9') {
        plain += text[i++];
        ++digits;
    }
    if (i < e && text[i] == sep) {
        plain += '.';
        ++i;
        while (i < e && text[i] >= '0' && text[i] <= '9') {
            plain += text[i++];
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < e && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < e && (text[i] == '+' || text[i] == '-'))
            plain += text[i++];
        int expDigits = 0;
        while (i < e && text[i] >= '0' && text[i] <= '9') {
            plain += text[i++];
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    if (i != e)
        return false;
    double v = 0;
    const char* first = plain.data();
    if (*first == '-')
        ++first;
    auto [ptr, ec] = std::from_chars(first, plain.data() + plain.size(), v);
    if (ptr != plain.data() + plain.size())
        return false;
    if (ec == std::errc::result_out_of_range) {
        // Too small is zero; too large is an error. The digits' own position and the
        // exponent tell which, since the conversion leaves no value to look at.
        if (MagnitudeAboveOne(plain))
            return false;
        v = 0;
    } else if (ec != std::errc() || !std::isfinite(v)) {
        return false;
    }
    value = plain[0] == '-' ? -v : v;
    return true;
}

double StrToFloat(std::string_view text)
{
    return StrToFloat(text, Locale::DecimalSeparator());
}

double StrToFloat(std::string_view text, char sep)
{
    double v;
    if (!TryStrToFloat(text, v, sep))
        throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
    return v;
}

double StrToFloatDef(std::string_view text, double defaultValue)
{
    return StrToFloatDef(text, defaultValue, Locale::DecimalSeparator());
}

double StrToFloatDef(std::string_view text, double defaultValue, char sep)
{
    double v;
    return TryStrToFloat(text, v, sep) ? v : defaultValue;
}

int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return -1;
    int64_t p = static_cast<int64_t>(a) * b;
    int64_t q = p / c;
    int64_t r = p % c;
    int64_t absR = r < 0 ? -r : r;
    int64_t absC = c < 0 ? -static_cast<int64_t>(c) : c;
    if (2 * absR >= absC)
        q += ((p < 0) != (c < 0)) ? -1 : 1;
    if (q > INT32_MAX || q < INT32_MIN)
        return -1;
    return static_cast<int32_t>(q);
}

}  // namespace NumFmt
