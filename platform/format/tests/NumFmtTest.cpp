/*
 * Checks number rounding, formatting and parsing against tables of inputs and exact expected texts
 * or values. Many tests pass settings explicitly, to compare comma and point notation side by
 * side; others rely on the process-wide settings, which the fixture resets before and after a
 * test. Parsing loops preload the output with a marker and try the plain, throwing and defaulting
 * variants on the same input. The tables concentrate on halves, limits of the number types and
 * texts that are nearly valid, where a change in the arithmetic shows first.
 */
#include "platform/format/NumFmt.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

using NumFmt::TFloatFormat;

// The no-break space as UTF-8, which separates thousands under the Russian defaults. It takes two
// bytes, so a thousands separator is a string and not a single character.
const std::string Nbsp = "\xC2\xA0";

// Every test starts and ends with the Russian defaults.
class NumFmtTest : public ::testing::Test {
protected:
    // Some tests change the decimal separator for the whole process, so the reset on both sides
    // keeps the order of tests from mattering.
    void SetUp() override { Locale::Set(Locale::Default()); }
    void TearDown() override { Locale::Set(Locale::Default()); }

    // Builds a changed copy of the defaults, so the process-wide settings stay untouched while
    // both notations are compared.
    static Locale::TFormatSettings Point()
    {
        Locale::TFormatSettings s = Locale::Default();
        s.DecimalSeparator = '.';
        s.ThousandSeparator = ",";
        return s;
    }
    static Locale::TFormatSettings Comma() { return Locale::Default(); }
};

TEST_F(NumFmtTest, RoundTakesHalvesToTheEvenNeighbour)
{
    struct Row {
        double in;
        int64_t out;
    };
    // The last row is 2^52 + 1, where doubles are 1 apart. Adding 0.5 and cutting off the fraction
    // would already round the sum to the even neighbour ...498, so this row catches that shortcut.
    const Row rows[] = {{0.5, 0},
                        {1.5, 2},
                        {2.5, 2},
                        {3.5, 4},
                        {-0.5, 0},
                        {-1.5, -2},
                        {-2.5, -2},
                        {-3.5, -4},
                        {2.4999, 2},
                        {2.5001, 3},
                        {12.7, 13},
                        {-12.7, -13},
                        {4503599627370497.0, 4503599627370497}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(NumFmt::Round(r.in), r.out);
    }
    EXPECT_EQ(NumFmt::Trunc(2.9), 2);
    EXPECT_EQ(NumFmt::Trunc(-2.9), -2);
    // NaN has no integer value, and 1e19 exceeds the 64-bit limit of about 9.22e18; both must
    // throw, not return an arbitrary number.
    EXPECT_THROW(NumFmt::Round(std::nan("")), NumFmt::EInvalidOp);
    EXPECT_THROW(NumFmt::Round(1e19), NumFmt::EInvalidOp);
    EXPECT_THROW(NumFmt::Trunc(-1e19), NumFmt::EInvalidOp);
}

TEST_F(NumFmtTest, FloatToStrIsTheShortestGeneralFormWith15Digits)
{
    struct Row {
        double in;
        const char* comma;
        const char* point;
    };
    // With 15 digits, 1e14 still fits as a plain integer, while 1e15 would need 16 digits and
    // switches to the exponent. On the small side 0.0001 stays plain and 1.5e-5 does not. Trailing
    // zeros are dropped, so 100.0 is "100".
    const Row rows[] = {
        {0.1, "0,1", "0.1"},
        {1.0 / 3.0, "0,333333333333333", "0.333333333333333"},
        {2.0 / 3.0, "0,666666666666667", "0.666666666666667"},
        {1e14, "100000000000000", "100000000000000"},
        {1e15, "1E15", "1E15"},
        {1e16, "1E16", "1E16"},
        {1.5e-5, "1,5E-5", "1.5E-5"},
        {0.0001, "0,0001", "0.0001"},
        {0.00012, "0,00012", "0.00012"},
        {123456789012345680.0, "1,23456789012346E17", "1.23456789012346E17"},
        {1234567890.123456789, "1234567890,12346", "1234567890.12346"},
        {0.0, "0", "0"},
        {-2.5, "-2,5", "-2.5"},
        {100.0, "100", "100"},
        {1e100, "1E100", "1E100"},
        {-1.25e-7, "-1,25E-7", "-1.25E-7"},
        // A single widened to double keeps the digits of its binary value.
        {static_cast<double>(0.1f), "0,100000001490116", "0.100000001490116"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.point);
        EXPECT_EQ(NumFmt::FloatToStr(r.in, Comma()), r.comma);
        EXPECT_EQ(NumFmt::FloatToStr(r.in, Point()), r.point);
    }
    // The special values are written as words, so no decimal separator can appear in them.
    EXPECT_EQ(NumFmt::FloatToStr(std::nan("")), "NAN");
    EXPECT_EQ(NumFmt::FloatToStr(INFINITY), "INF");
    EXPECT_EQ(NumFmt::FloatToStr(-INFINITY), "-INF");
}

TEST_F(NumFmtTest, FloatToStrUsesTheProcessWideSeparator)
{
    EXPECT_EQ(NumFmt::FloatToStr(1.5), "1,5");
    // The new separator must reach the next call that is given no settings; TearDown puts the
    // comma back.
    Locale::SetDecimalSeparator('.');
    EXPECT_EQ(NumFmt::FloatToStr(1.5), "1.5");
    EXPECT_EQ(Locale::DecimalSeparator(), '.');
}

TEST_F(NumFmtTest, FloatToStrFTable)
{
    struct Row {
        double in;
        TFloatFormat f;
        int prec;
        int digits;
        const char* comma;
    };
    // Two roundings meet in Fixed: 1234.5678 with 5 significant digits becomes 1234.6 and is then
    // padded to "1234,60". The choice of form looks at the rounded value, so 9999.6 with precision
    // 4 turns into 10000, has five integer digits and comes out as "1E4". Likewise 99.996 becomes
    // 100.0, which still fits in 4 digits and stays "100,00".
    const Row rows[] = {
        // Fixed: at most prec significant digits, exactly digits decimals.
        {1234.5678, TFloatFormat::Fixed, 8, 2, "1234,57"},
        {3.14159, TFloatFormat::Fixed, 8, 2, "3,14"},
        {0.0, TFloatFormat::Fixed, 11, 8, "0,00000000"},
        {1.0, TFloatFormat::Fixed, 11, 8, "1,00000000"},
        {1234.5678, TFloatFormat::Fixed, 5, 2, "1234,60"},
        {12.3, TFloatFormat::Fixed, 8, 1, "12,3"},
        {0.5, TFloatFormat::Fixed, 8, 0, "1"},  // decimal halves go away from zero
        {2.5, TFloatFormat::Fixed, 15, 0, "3"},
        {-2.5, TFloatFormat::Fixed, 15, 0, "-3"},
        {0.125, TFloatFormat::Fixed, 15, 2, "0,13"},
        {-0.001, TFloatFormat::Fixed, 15, 2, "0,00"},  // no sign on a zero
        {0.04, TFloatFormat::Fixed, 15, 1, "0,0"},
        {0.06, TFloatFormat::Fixed, 15, 1, "0,1"},
        {99.996, TFloatFormat::Fixed, 4, 2, "100,00"},
        {-1234.5, TFloatFormat::Fixed, 15, 1, "-1234,5"},
        // More integer digits than the precision: the general form.
        {123456789.0, TFloatFormat::Fixed, 8, 2, "1,2345679E8"},
        {9999.6, TFloatFormat::Fixed, 4, 0, "1E4"},
        // Number: fixed with thousands separators.
        {999.0, TFloatFormat::Number, 15, 2, "999,00"},
        {-1234.5, TFloatFormat::Number, 15, 0,
         "-1\xC2\xA0"
         "235"},
        // Exponent: prec digits in all, sign and at least digits exponent digits.
        {1234.5, TFloatFormat::Exponent, 4, 2, "1,235E+03"},
        {0.00123, TFloatFormat::Exponent, 3, 0, "1,23E-3"},
        {1.5, TFloatFormat::Exponent, 15, 3, "1,50000000000000E+000"},
        {0.0, TFloatFormat::Exponent, 3, 2, "0,00E+00"},
        {-1.5e-10, TFloatFormat::Exponent, 2, 3, "-1,5E-010"},
        {7.0, TFloatFormat::Exponent, 1, 0, "7E+0"},
        // General with other precisions.
        {12345678.9, TFloatFormat::General, 8, 0, "12345679"},
        {123456789.0, TFloatFormat::General, 8, 0, "1,2345679E8"},
        {static_cast<double>(0.1f), TFloatFormat::General, 8, 0, "0,1"},
        {1e-5, TFloatFormat::General, 15, 2, "1E-05"},
        {0.5, TFloatFormat::General, 10, 0, "0,5"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.comma);
        EXPECT_EQ(NumFmt::FloatToStrF(r.in, r.f, r.prec, r.digits, Comma()), r.comma);
        // The expected point text is derived from the comma text, so one column serves both
        // settings.
        std::string point = r.comma;
        for (char& c : point)
            if (c == ',')
                c = '.';
        // Number is left out because its thousands separator differs as well: a swapped decimal
        // character would not turn the no-break spaces into commas.
        if (r.f != TFloatFormat::Number) {
            EXPECT_EQ(NumFmt::FloatToStrF(r.in, r.f, r.prec, r.digits, Point()), point);
        }
    }
    // Grouping under both settings is spelled out here, since the loop compares Number only in
    // comma notation.
    EXPECT_EQ(NumFmt::FloatToStrF(1234567.891, TFloatFormat::Number, 15, 2, Comma()),
              "1" + Nbsp + "234" + Nbsp + "567,89");
    EXPECT_EQ(NumFmt::FloatToStrF(1234567.891, TFloatFormat::Number, 15, 2, Point()), "1,234,567.89");
    // The currency sign and its place after the amount come from the settings; a minus stays in
    // front of the digits.
    EXPECT_EQ(NumFmt::FloatToStrF(1234.5, TFloatFormat::Currency, 15, 2, Comma()), "1" + Nbsp + "234,50 р.");
    EXPECT_EQ(NumFmt::FloatToStrF(-1234.5, TFloatFormat::Currency, 15, 2, Comma()), "-1" + Nbsp + "234,50 р.");
}

TEST_F(NumFmtTest, FormatConversions)
{
    // The text in out is produced while the table is built, so an exception from one Format call
    // ends the test before the first comparison.
    struct Row {
        const char* name;
        std::string out;
        std::string expected;
    };
    const Locale::TFormatSettings p = Point();
    // A "*" takes its argument before the value it applies to, so {5, 42} means width 5 and value
    // 42. The width of the argument's type decides how -1 looks unsigned: 4294967295 from 32 bits,
    // 18446744073709551615 from 64. Width and precision of "%s" count characters, not bytes: "жы"
    // takes four bytes in UTF-8, yet gets one blank for width 3. In "%.3g" the value 1234.5 has
    // four integer digits, more than 3, hence "1,23E3".
    const Row rows[] = {
        {"d", NumFmt::Format("%d", {42}), "42"},
        {"d width", NumFmt::Format("[%5d]", {42}), "[   42]"},
        {"d left", NumFmt::Format("[%-5d]", {42}), "[42   ]"},
        {"d precision", NumFmt::Format("%.4d", {-42}), "-0042"},
        {"d int64", NumFmt::Format("%d", {int64_t{-9000000000}}), "-9000000000"},
        {"d star", NumFmt::Format("[%*d]", {5, 42}), "[   42]"},
        {"u of -1", NumFmt::Format("%u", {-1}), "4294967295"},
        {"u of int64 -1", NumFmt::Format("%u", {int64_t{-1}}), "18446744073709551615"},
        {"x", NumFmt::Format("%x", {255}), "FF"},
        {"x precision", NumFmt::Format("%.4x", {255}), "00FF"},
        {"x of -1", NumFmt::Format("%x", {-1}), "FFFFFFFF"},
        {"e", NumFmt::Format("%e", {1.5}), "1,50000000000000E+000"},
        {"e point", NumFmt::Format("%e", {1.5}, p), "1.50000000000000E+000"},
        {"e precision", NumFmt::Format("%.3e", {12345.678}), "1,23E+004"},
        {"e negative", NumFmt::Format("%.2e", {-0.00015}), "-1,5E-004"},
        {"f", NumFmt::Format("%f", {3.14159}), "3,14"},
        {"f point", NumFmt::Format("%f", {3.14159}, p), "3.14"},
        {"f width", NumFmt::Format("[%8.2f]", {3.14159}), "[    3,14]"},
        {"f star precision", NumFmt::Format("%.*f", {1, 2.25}), "2,3"},
        {"f zero decimals", NumFmt::Format("%.0f", {2.5}), "3"},
        {"f big", NumFmt::Format("%f", {12345678.125}), "12345678,13"},
        {"g", NumFmt::Format("%g", {12.7}), "12,7"},
        {"g large", NumFmt::Format("%g", {1e20}), "1E20"},
        {"g small", NumFmt::Format("%g", {0.00001}), "1E-5"},
        {"g precision", NumFmt::Format("%.3g", {1234.5}), "1,23E3"},
        {"n", NumFmt::Format("%n", {1234567.891}), "1" + Nbsp + "234" + Nbsp + "567,89"},
        {"n point", NumFmt::Format("%n", {1234567.891}, p), "1,234,567.89"},
        {"n no decimals", NumFmt::Format("%.0n", {1234.5}), "1" + Nbsp + "235"},
        {"m", NumFmt::Format("%m", {1234.5}), "1" + Nbsp + "234,50 р."},
        {"s", NumFmt::Format("%s", {"abc"}), "abc"},
        {"s width", NumFmt::Format("[%5s]", {std::string("abc")}), "[  abc]"},
        {"s left", NumFmt::Format("[%-5s]", {"abc"}), "[abc  ]"},
        {"s precision", NumFmt::Format("%.2s", {"abcdef"}), "ab"},
        {"s width counts characters", NumFmt::Format("[%3s]", {"жы"}), "[ жы]"},
        {"s precision keeps characters whole", NumFmt::Format("%.1s", {"жы"}), "ж"},
        {"p of an integer", NumFmt::Format("%p", {int64_t{255}}), "000000FF"},
        {"percent", NumFmt::Format("100%%", {}), "100%"},
        {"upper-case type", NumFmt::Format("%D", {7}), "7"},
        {"several", NumFmt::Format("%d-%d-%d %d:%d:%d:%d", {5, 3, 2024, 7, 8, 9, 10}), "5-3-2024 7:8:9:10"},
        {"text around", NumFmt::Format("Значение %d ед.", {NumFmt::Round(12.7)}), "Значение 13 ед."},
        {"texts and integer", NumFmt::Format("%s/%s/%d", {"0,00000000", "1,00000000", 1}), "0,00000000/1,00000000/1"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.out, r.expected);
    }
}

TEST_F(NumFmtTest, FormatRefusesMismatchedOrMissingArguments)
{
    const std::initializer_list<NumFmt::TVarRec> none{};
    // Arguments are not converted between kinds: an integer is refused for "%f" just as a float is
    // for "%d".
    EXPECT_THROW(NumFmt::Format("%d", {1.5}), NumFmt::EConvertError);
    EXPECT_THROW(NumFmt::Format("%f", {1}), NumFmt::EConvertError);
    EXPECT_THROW(NumFmt::Format("%s", {1}), NumFmt::EConvertError);
    EXPECT_THROW(NumFmt::Format("%x", {"1"}), NumFmt::EConvertError);
    EXPECT_THROW(NumFmt::Format("%d", none), NumFmt::EConvertError);
    // The first conversion succeeds and the second finds the list used up, which must throw and
    // not return half a text.
    EXPECT_THROW(NumFmt::Format("%d %d", {1}), NumFmt::EConvertError);
    EXPECT_THROW(NumFmt::Format("%q", {1}), NumFmt::EConvertError);
    // A text that ends inside a conversion, after "%" or after the width, has no type letter and
    // is refused.
    EXPECT_THROW(NumFmt::Format("abc%", none), NumFmt::EConvertError);
    EXPECT_THROW(NumFmt::Format("%5", {1}), NumFmt::EConvertError);
    // The argument for "*" must be an integer; 1.0 is stored as a double and is refused although
    // its value is whole.
    EXPECT_THROW(NumFmt::Format("%*d", {1.0, 2}), NumFmt::EConvertError);
}

TEST_F(NumFmtTest, IntToStrAndIntToHex)
{
    EXPECT_EQ(NumFmt::IntToStr(-123), "-123");
    // INT64_MIN has no positive counterpart in 64 bits, so code that negates first and then writes
    // the digits would overflow here.
    EXPECT_EQ(NumFmt::IntToStr(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(NumFmt::IntToHex(255, 4), "00FF");
    // The digit count is a minimum: four digits are written although two were asked for.
    EXPECT_EQ(NumFmt::IntToHex(0x1234, 2), "1234");
    EXPECT_EQ(NumFmt::IntToHex(0xAB, 2), "AB");
    // The overload fixes the width of the two's complement, so the type of -1 decides between 8
    // and 16 digits.
    EXPECT_EQ(NumFmt::IntToHex(-1, 2), "FFFFFFFF");
    EXPECT_EQ(NumFmt::IntToHex(int64_t{-1}, 2), "FFFFFFFFFFFFFFFF");
}

TEST_F(NumFmtTest, StrToIntTable)
{
    struct Row {
        const char* in;
        bool ok;
        int32_t value;
    };
    // Hexadecimal texts may fill all 32 bits, so "$80000000" is INT32_MIN, while the same number
    // in decimal, 2147483648, is out of range. The sign goes before the prefix, as in "-$10" for
    // -16. Leading blanks are skipped but a trailing one is an error, and a sign or prefix without
    // digits is not a number.
    const Row rows[] = {
        {"12", true, 12},
        {" 12", true, 12},
        {"   -12", true, -12},
        {"+7", true, 7},
        {"$FF", true, 255},
        {"$ff", true, 255},
        {"0x1A", true, 26},
        {"0X1a", true, 26},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1},
        {"$80000000", true, INT32_MIN},
        {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"$100000000", false, 0},
        {"12a", false, 0},
        {"12 ", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"1.5", false, 0},
        {"-", false, 0},
        {"1 2", false, 0},
        {"$G", false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.in);
        // The marker differs from the expected values, so a refused text that still wrote its
        // partial result would be noticed.
        int32_t v = 12345;
        EXPECT_EQ(NumFmt::TryStrToInt(r.in, v), r.ok);
        if (r.ok) {
            EXPECT_EQ(v, r.value);
            EXPECT_EQ(NumFmt::StrToInt(r.in), r.value);
        } else {
            EXPECT_EQ(v, 12345);
            EXPECT_THROW(NumFmt::StrToInt(r.in), NumFmt::EConvertError);
            // The default must come back unchanged for the same texts that make StrToInt throw.
            EXPECT_EQ(NumFmt::StrToIntDef(r.in, -1), -1);
        }
    }
}

TEST_F(NumFmtTest, StrToFloatUnderEachSeparator)
{
    struct Row {
        const char* in;
        char sep;
        bool ok;
        double value;
    };
    // Range is judged on the whole value, not on the exponent alone: "0.001e311" is 1e308 and
    // fits, while "0.1e310" is 1e309 and exceeds the largest double, about 1.8e308. Too small a
    // value is no error and becomes 0, as with "1e-400". Digits may be missing on one side of the
    // separator, but not on both.
    const Row rows[] = {
        {"1,5", ',', true, 1.5},         {"1.5", ',', false, 0},         {"1.5", '.', true, 1.5},
        {"1,5", '.', false, 0},          {" -2,25E2 ", ',', true, -225}, {"1e3", ',', true, 1000},
        {"+1E-3", '.', true, 0.001},     {"1,", ',', true, 1},           {",5", ',', true, 0.5},
        {"12", '.', true, 12},           {",", ',', false, 0},           {"", ',', false, 0},
        {"  ", '.', false, 0},           {"1e", '.', false, 0},          {"1e+", '.', false, 0},
        {"E5", '.', false, 0},           {"1 000", '.', false, 0},       {"1e400", '.', false, 0},
        {"1e-400", '.', true, 0},        {"0.0001e-400", '.', true, 0},  {"1000e-310", '.', true, 1e-307},
        {"0.001e311", '.', true, 1e308}, {"0.1e310", '.', false, 0},     {"abc", '.', false, 0},
        {"1.2.3", '.', false, 0},        {"0x10", '.', false, 0},        {"--1", '.', false, 0},
        {"1.5x", '.', false, 0},         {"0.1", '.', true, 0.1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.in) + " sep " + r.sep);
        double v = 99;
        EXPECT_EQ(NumFmt::TryStrToFloat(r.in, v, r.sep), r.ok);
        if (r.ok) {
            // The comparison is exact, so parsing has to give the same double as the literal in
            // the table, for instance for 0.1.
            EXPECT_EQ(v, r.value);
            EXPECT_EQ(NumFmt::StrToFloat(r.in, r.sep), r.value);
        } else {
            EXPECT_EQ(v, 99);
            EXPECT_THROW(NumFmt::StrToFloat(r.in, r.sep), NumFmt::EConvertError);
            // The default -7 differs from the marker 99, so the two cannot be confused.
            EXPECT_EQ(NumFmt::StrToFloatDef(r.in, -7, r.sep), -7);
        }
    }
}

TEST_F(NumFmtTest, StrToFloatFollowsTheProcessWideSeparator)
{
    EXPECT_EQ(NumFmt::StrToFloat("12,5"), 12.5);
    // Under the comma setting a point is not a separator, so the text is refused as a whole and
    // not read as 12.
    EXPECT_EQ(NumFmt::StrToFloatDef("12.5", 0), 0);
    Locale::SetDecimalSeparator('.');
    EXPECT_EQ(NumFmt::StrToFloat("12.5"), 12.5);
    EXPECT_EQ(NumFmt::StrToFloatDef("12,5", 0), 0);
    // A text written with the setting reads back to the same value.
    double v = 0;
    ASSERT_TRUE(NumFmt::TryStrToFloat(NumFmt::FloatToStr(2.0 / 3.0), v));
    // The text holds 15 digits, 0.666666666666667, which is about 3e-16 away from 2/3, so the
    // value read back is near but not identical.
    EXPECT_NEAR(v, 2.0 / 3.0, 1e-15);
}

TEST_F(NumFmtTest, MulDivRoundsHalvesAwayFromZero)
{
    struct Row {
        int32_t a, b, c, out;
    };
    // The sign must not change the size of the result: 5 * 1 / 2 = 2.5 gives 3, and -2.5 gives -3.
    // INT32_MAX squared needs 62 bits, so the product must be formed in 64 bits before dividing.
    // The result -1 reports a zero divisor or an overflow, but it can also be a true quotient, so
    // a caller cannot tell the cases apart by the value alone.
    const Row rows[] = {
        {5, 1, 2, 3},
        {-5, 1, 2, -3},
        {5, -1, 2, -3},
        {-5, -1, 2, 3},
        {3, 1, 2, 2},
        {7, 1, 2, 4},
        {1, 1, 3, 0},
        {2, 1, 3, 1},
        {100, 255, 256, 100},
        {10, 10, 0, -1},
        {0, 0, 0, -1},
        {INT32_MAX, 2, 1, -1},
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
        {INT32_MIN, 1, 1, INT32_MIN},
        {INT32_MIN, -1, 1, -1},  // 2^31 does not fit
        {65536, 65536, 65536, 65536},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.a) + "*" + std::to_string(r.b) + "/" + std::to_string(r.c));
        EXPECT_EQ(NumFmt::MulDiv(r.a, r.b, r.c), r.out);
    }
}

}  // namespace
