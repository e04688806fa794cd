#pragma once
// Number formatting and conversion with the class library's semantics: banker's rounding,
// FloatToStr/FloatToStrF, a printf-like Format, integer and float parsing under the decimal
// separator setting, and MulDiv.
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/format/Locale.h"

namespace NumFmt {

// A text that does not convert, a format that does not fit its arguments.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A float that cannot become an integer (NaN, infinity, out of the 64-bit range).
class EInvalidOp : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
int64_t Round(double value);
// Toward zero.
int64_t Trunc(double value);

enum class TFloatFormat { General, Exponent, Fixed, Number, Currency };

// Precision: significant digits (1..18). Digits: General/Exponent the least number of exponent
// digits (0..4); Fixed/Number the decimals (0..18); Currency the decimals.
// Fixed, Number and Currency switch to the general form when the integer part has more
// digits than Precision. Decimal digits are rounded half away from zero.
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits);
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const Locale::TFormatSettings& settings);

// General form with 15 significant digits: "0,1", "1E15", "1,5E-5".
std::string FloatToStr(double value);
std::string FloatToStr(double value, const Locale::TFormatSettings& settings);

// One argument of Format.
struct TVarRec {
    enum class TKind { Int32, Int64, Double, String, Pointer };
    TKind Kind;
    int64_t I = 0;
    double D = 0;
    std::string_view S;
    const void* P = nullptr;

    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>) TVarRec(T v)
    {
        if constexpr (sizeof(T) <= 4) {
            Kind = (std::is_unsigned_v<T> && sizeof(T) == 4 && static_cast<uint64_t>(v) > INT32_MAX) ? TKind::Int64
                                                                                                     : TKind::Int32;
        } else {
            Kind = TKind::Int64;
        }
        I = static_cast<int64_t>(v);
    }
    template <class T>
    requires std::is_floating_point_v<T> TVarRec(T v) : Kind(TKind::Double), D(static_cast<double>(v)) {}
    TVarRec(const char* s) : Kind(TKind::String), S(s ? s : "") {}
    TVarRec(std::string_view s) : Kind(TKind::String), S(s) {}
    TVarRec(const std::string& s) : Kind(TKind::String), S(s) {}
    TVarRec(const void* p) : Kind(TKind::Pointer), P(p) {}
};

// "%" ["-"] [width | "*"] ["." (prec | "*")] type, "%%" for a percent sign.
// d decimal (prec = least digits), u unsigned, x upper-case hex (prec = least digits),
// e "-d.ddd...E+ddd" (prec = significant digits, default 15), f fixed (prec = decimals,
// default 2), g general (prec = significant digits, default 15), n fixed with thousands
// separators, m currency (prec default CurrencyDecimals), s text (prec = most characters),
// p pointer or integer in upper-case hex, at least 8 digits.
// Throws EConvertError for an unknown type, a missing argument or one of the wrong kind.
std::string Format(std::string_view fmt, std::initializer_list<TVarRec> args);
std::string Format(std::string_view fmt, std::initializer_list<TVarRec> args, const Locale::TFormatSettings& settings);

std::string IntToStr(int64_t value);
// Upper-case hexadecimal with at least digits digits; a negative value as the two's
// complement of its own width (FFFFFFFF for an int32_t -1).
std::string IntToHex(int32_t value, int digits);
std::string IntToHex(int64_t value, int digits);

// Optional leading blanks, an optional sign, then decimal digits, or "$", "0x" or "0X" and
// hexadecimal digits; nothing may follow. Hexadecimal texts up to FFFFFFFF wrap to negative.
bool TryStrToInt(std::string_view text, int32_t& value);
int32_t StrToInt(std::string_view text);  // EConvertError
int32_t StrToIntDef(std::string_view text, int32_t defaultValue);

// Leading and trailing blanks allowed; [sign] digits [separator digits] [E [sign] digits];
// only the given (or the settings') decimal separator is accepted, no thousands separators.
bool TryStrToFloat(std::string_view text, double& value);
bool TryStrToFloat(std::string_view text, double& value, char decimalSeparator);
double StrToFloat(std::string_view text);  // EConvertError
double StrToFloat(std::string_view text, char decimalSeparator);
double StrToFloatDef(std::string_view text, double defaultValue);
double StrToFloatDef(std::string_view text, double defaultValue, char decimalSeparator);

// a * b / c with a 64-bit intermediate, halves rounded away from zero; -1 when c is 0 or the
// result does not fit in 32 bits.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

}  // namespace NumFmt
