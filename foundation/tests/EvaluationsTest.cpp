#include "foundation/Evaluations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/format/Locale.h"

using Evaluations::TEvaluation;
using Evaluations::TVariant;
using Evaluations::TVarType;

namespace {

struct TRow {
    const char* Formula;
    TVariant Expected;
};

struct TErrorRow {
    const char* Formula;
    const char* Error;
};

// Number results within floating-point rounding; everything else exactly, kind included.
void ExpectSame(const TVariant& expected, const TVariant& actual)
{
    ASSERT_EQ(expected.TypeName(), std::string(actual.TypeName()));
    if (expected.Type() == TVarType::Double || expected.Type() == TVarType::Date) {
        const double e = expected.AsDouble(), a = actual.AsDouble();
        EXPECT_NEAR(e, a, 1e-12 * std::max(1.0, std::fabs(e)));
    } else {
        EXPECT_TRUE(expected == actual) << "expected " << expected.AsString() << ", got " << actual.AsString();
    }
}

class EvaluationsTest : public ::testing::Test {
protected:
    void SetUp() override { FSaved = Locale::Get(); }
    void TearDown() override { Locale::Set(FSaved); }

    void ExpectRows(const std::vector<TRow>& rows)
    {
        for (const TRow& row : rows) {
            SCOPED_TRACE(row.Formula);
            std::string error = "stale";
            const TVariant result = FEval.Evaluation(row.Formula, error);
            EXPECT_EQ("", error);
            ExpectSame(row.Expected, result);
        }
    }

    void ExpectErrors(const std::vector<TErrorRow>& rows)
    {
        for (const TErrorRow& row : rows) {
            SCOPED_TRACE(row.Formula);
            std::string error;
            const TVariant result = FEval.Evaluation(row.Formula, error);
            EXPECT_EQ(row.Error, error);
            EXPECT_TRUE(result.IsNull());
        }
    }

    TEvaluation FEval;
    Locale::TFormatSettings FSaved;
};

const TVariant Null = TVariant::Null();

TEST_F(EvaluationsTest, ArithmeticPrecedenceAndAssociativity)
{
    ExpectRows({
        {"2+3*4", 14.0},
        {"(2+3)*4", 20.0},
        {"2^3^2", 64.0},
        {"-2^2", 0.0},  // the sign belongs to the base, and a base <= 0 gives 0
        {"2^-1", 0.5},
        {"2^0.5", 1.4142135623730951},
        {"(-8)^(1/3)", 0.0},
        {"2*3^2", 18.0},
        {"7-2-1", 4.0},
        {"8/4/2", 1.0},
        {"7/2", 3.5},
        {"--3", 3.0},
        {"+-3", -3.0},
        {"-(2+3)", -5.0},
        {"1+1=2", true},
        {"1 2", 12.0},
        {"1\t+\n2", 3.0},
        {"1,5*2", 3.0},
        {"1.5E-3*1000", 1.5},
        {"2e3", 2000.0},
        {"2E-1+1", 1.2},
        {".5+1", 1.5},
        {"((28) - 25)/3.14", 0.9554140127388535},
    });
}

TEST_F(EvaluationsTest, NumberTextThatReadsAsNoNumberIsNullWithoutError)
{
    ExpectRows({{"1.2.3", Null}, {"1.2.3+1", Null}, {"E", Null}});
}

TEST_F(EvaluationsTest, DivisionByZero)
{
    ExpectErrors({
        {"10/0", "TEvaluation:: Ошибка деления на ноль."},
        {"10/(1-1)", "TEvaluation:: Ошибка деления на ноль."},
        {"10/'0'", "TEvaluation:: Ошибка деления на ноль."},
        {"1+2*3/0", "TEvaluation:: Ошибка деления на ноль."},
    });
}

TEST_F(EvaluationsTest, StringsJoinAndConvertToNumbers)
{
    ExpectRows({
        {"'ab'+'cd'", "abcd"},
        {"\"ab\" + 'cd'", "abcd"},
        {"'a b' + ' c'", "a b c"},
        {"'ab\"", "ab"},  // either quote closes a string opened by either
        {"'a+b*(c)'", "a+b*(c)"},
        {"''", ""},
        {"'Привет, '+'мир'", "Привет, мир"},
        {"'2'+3", 5.0},
        {"'2'*'3'", 6.0},
        {"'7'-'2'", 5.0},
        {"'10'=10", true},
        {"'9'<'10'", false},  // two texts compare as texts
        {"'abc'<'abd'", true},
        {"'abc'='abc'", true},
    });
    ExpectErrors({
        {"'abc'+1", "Could not convert variant of type (String) into type (Double)"},
        {"'abc", "TEvaluation:: Отсутствует завершающий символ в константе."},
        {"1+\"abc", "TEvaluation:: Отсутствует завершающий символ в константе."},
        {"[15.03", "TEvaluation:: Отсутствует завершающий символ в константе."},
    });
}

TEST_F(EvaluationsTest, ComparisonOperators)
{
    ExpectRows({
        {"1<2", true},
        {"2<1", false},
        {"2>1", true},
        {"1>2", false},
        {"2<=2", true},
        {"3<=2", false},
        {"2=<1", false},
        {"1=<1", true},
        {"3>=3", true},
        {"2>=3", false},
        {"3=>4", false},
        {"4=>3", true},
        {"1=1", true},
        {"1=2", false},
        {"1<>2", true},
        {"1<>1", false},
        {"1#1", false},
        {"1#2", true},
        {"1!=2", true},
        {"1!=1", false},
        {"2<-1", false},
        {"2>=-2", true},
        // a chain compares the Boolean of the first comparison with the next operand
        {"1<2<3", true},
        {"3>2>1", false},
        {"(1<2)=True", true},
    });
}

TEST_F(EvaluationsTest, LogicOnBooleansBitsOnIntegers)
{
    ExpectRows({
        {"True&False", false},
        {"True|False", true},
        {"1<2&2<3", true},
        {"1>2|2<3", true},
        {"!(1>2)", true},
        {"!True", false},
        {"False&True|True", true},  // one level, left to right
        {"12&10", int32_t(8)},
        {"12|3", int32_t(15)},
        {"!0", int32_t(-1)},
        {"!5", int32_t(-6)},
        {"ShiftLeft(1,4)|1", int32_t(17)},
        {"Swap16(4660)&255", int32_t(18)},
        {"True&5", int32_t(5)},  // True is -1 as an integer
    });
}

TEST_F(EvaluationsTest, ShortCircuitSkipsEvaluationButNotSyntax)
{
    ExpectRows({
        {"False&(1/0)", false},
        {"True|(1/0)", true},
        {"False&foo(1)", false},
        {"False&unknown", false},
        {"False&[32.13.2020]", false},
        {"1>2&1/0=1", false},
        {"False&(1/0)|True", true},
    });
    ExpectErrors({
        {"True&(1/0)", "TEvaluation:: Ошибка деления на ноль."},
        {"False|(1/0)", "TEvaluation:: Ошибка деления на ноль."},
        {"1&(1/0)", "TEvaluation:: Ошибка деления на ноль."},  // not a Boolean: no shortcut
        {"False&(1", "TEvaluation:: ) отсутствует"},
        {"False&max(1,2", ") не найдена"},
        {"False&'abc", "TEvaluation:: Отсутствует завершающий символ в константе."},
        // arguments are evaluated with the shortcut off
        {"iif(False&(1/0),1,2)", "TEvaluation:: TEvaluation:: Ошибка деления на ноль."},
    });
}

TEST_F(EvaluationsTest, ShortCircuitSwitchOff)
{
    FEval.ShortCircuit = false;
    ExpectErrors({{"False&(1/0)", "TEvaluation:: Ошибка деления на ноль."},
                  {"True|foo(1)", "TEvaluation:: Неизвестная функция foo"}});
}

TEST_F(EvaluationsTest, MathFunctions)
{
    ExpectRows({
        {"PI", 3.141592653589793},
        {"pi()", 3.141592653589793},
        {"sin(0)", 0.0},
        {"Sin(PI/2)", 1.0},
        {"cos(0)", 1.0},
        {"tan(0)", 0.0},
        {"exp(0)", 1.0},
        {"EXP(1)", 2.718281828459045},
        {"ln(1)", 0.0},
        {"abs(-2.5)", 2.5},
        {"int(2.7)", 2.0},
        {"int(-2.7)", -2.0},
        {"cosh(0)", 1.0},
        {"sinh(0)", 0.0},
        {"tanh(0)", 0.0},
        {"arccos(1)", 0.0},
        {"arcsin(1)", 1.5707963267948966},
        {"arctan(1)", 0.7853981633974483},
        {"log2(8)", 3.0},
        {"LOG10(1000)", 3.0},
        {"sin('0')", 0.0},
        {"True", true},
        {"false()", false},
    });
    ExpectErrors({
        {"ln(0)", "Floating point division by zero"},
        {"log10(0)", "Floating point division by zero"},
        {"ln(-1)", "Invalid floating point operation"},
        {"arccos(2)", "Invalid floating point operation"},
        {"exp(1000)", "Floating point overflow"},
        {"10^400", "Floating point overflow"},
        {"1E300*1E300", "Floating point overflow"},
    });
}

TEST_F(EvaluationsTest, ShiftAndSwap)
{
    ExpectRows({
        {"ShiftLeft(1,16)", uint16_t(0)},
        {"ShiftLeft(1,15)", uint16_t(32768)},
        {"ShiftLeft(3,33)", uint16_t(6)},  // 33 mod 32 = 1
        {"shiftright(256,8)", uint16_t(1)},
        {"ShiftRight(65535,32)", uint16_t(65535)},
        {"ShiftRight(248, 3)", uint16_t(31)},
        {"ShiftRight(ShiftLeft(253, 13), 13)", uint16_t(5)},  // the low three bits
        {"ShiftLeft(70000,0)", uint16_t(4464)},               // a Word keeps the low 16 bits
        {"ShiftRight(-1,8)", uint16_t(255)},
        {"ShiftRight(2.5,0)", uint16_t(2)},  // halves to even on the way to an integer
        {"Swap16(4660)", int32_t(13330)},
        {"Swap16(1)", int32_t(256)},
        {"Swap16(70196)", int32_t(78866)},  // 0x11234 -> 0x13412
        {"Swap16(-1)", int32_t(-1)},
    });
    ExpectErrors({{"Swap16()", "Parameter 1 required for method Swap16"},
                  {"Swap16(,)", "Too many parameters for method Swap16"},
                  {"Swap16(1,)", "Too many parameters for method Swap16"},
                  {"Swap16([x])", "Could not convert variant of type (Null) into type (Integer)"},
                  {"ShiftLeft('a',1)", "Type mismatch in parameter 1 for method ShiftLeft"}});
}

TEST_F(EvaluationsTest, MaxMinKeepTheWinningValue)
{
    ExpectRows({
        {"Max(1,2)", 2.0},
        {"max(3,2)", 3.0},
        {"Min(1,2)", 1.0},
        {"MIN(3,2)", 2.0},
        {"Max('a','b')", "b"},
        {"Max('10',9)", "10"},  // compared as numbers, the text itself returned
        {"Min('10',9)", 9.0},
        {"Max(,1)", 1.0},  // an empty argument is Null, less than any value
        {"Min(,1)", Null},
        {"Max(,)", Null},
    });
}

TEST_F(EvaluationsTest, Round)
{
    ExpectRows({
        {"Round(-2.5,0)", -3.0},
        {"Round(1234.5,-2)", 1200.0},
        {"Round(2.345,2)", 2.35},
        {"Round(2.5,0)", 3.0},
        {"Round(1.444,1)", 1.4},
        {"Round(1.449,1)", 1.5},  // beyond 0.45 of the last place rounds up
        {"Round(15,-1)", 20.0},
        {"Round(0,2)", 0.0},
        {"Round(-1.006,2)", -1.01},
        {"Round(3.7,0.4)", 4.0},
    });
}

TEST_F(EvaluationsTest, Iif)
{
    ExpectRows({
        {"iif(1<2,'a','b')", "a"},
        {"IF(1<2,'a','b')", "a"},
        {"If(1>2,'a','b')", "b"},
        {"iif('True',1,2)", 1.0},
        {"iif(0,1,2)", 2.0},
        {"iif(1,'x,y',2)", "x,y"},  // a comma in quotes does not split
        {"iif(1,(1+2)*3,0)", 9.0},
    });
    ExpectErrors({{"iif(,1,2)", "Type mismatch in parameter 1 for method iif"},
                  {"iif('maybe',1,2)", "Type mismatch in parameter 1 for method iif"}});
}

TEST_F(EvaluationsTest, ErrorTexts)
{
    ExpectErrors({
        {"foo(1)", "TEvaluation:: Неизвестная функция foo"},
        {"IsBitSet(1,0)", "TEvaluation:: Неизвестная функция IsBitSet"},
        {"VALUE-1", "TEvaluation:: Неизвестная переменная VALUE-1"},
        {"x", "TEvaluation:: Неизвестная переменная x"},
        {"(1", "TEvaluation:: ) отсутствует"},
        {"1)", "TEvaluation:: Незавершенная формула"},
        {"(1)(2)", "TEvaluation:: Незавершенная формула"},
        {"'a'(1)", "TEvaluation:: Незавершенная формула"},
        {"max(1,2", ") не найдена"},
        {"max(1,(2)", ") не найдена"},
        {"max(1,max(2,3)", ") не найдена"},
        {"max(1,2,3)", "Too many parameters for method Max"},
        {"pi(1)", "Too many parameters for method PI"},
        {"max(1)", "Parameter 2 required for method Max"},
        {"sin", "Parameter 1 required for method Sin"},
        {"sin('abc')", "Type mismatch in parameter 1 for method Sin"},
        {"round(1,'x')", "Type mismatch in parameter 2 for method Round"},
        {"1+", "TEvaluation:: Синтаксическая ошибка."},
        {"*2", "TEvaluation:: Синтаксическая ошибка."},
        {"()", "TEvaluation:: Синтаксическая ошибка."},
        {"(1)2", "TEvaluation:: Синтаксическая ошибка."},
        {"max(1,2)3", "TEvaluation:: Синтаксическая ошибка."},
        // an argument's own error comes back behind the prefix
        {"max(1,2/0)", "TEvaluation:: TEvaluation:: Ошибка деления на ноль."},
        {"max(1,foo(2))", "TEvaluation:: TEvaluation:: Неизвестная функция foo"},
        {"max(1,max(1,2,3))", "TEvaluation:: Too many parameters for method Max"},
        {"max(1,(2)", ") не найдена"},
        {"foo(1/0)", "TEvaluation:: TEvaluation:: Ошибка деления на ноль."},
    });
}

TEST_F(EvaluationsTest, EmptyFormulaIsNullWithoutError)
{
    ExpectRows({{"", Null}, {"   \t", Null}});
}

TEST_F(EvaluationsTest, DeepNestingEndsInAnErrorNotACrash)
{
    auto nested = [](int depth, const std::string& open, const std::string& inner, const std::string& close) {
        std::string s;
        for (int i = 0; i < depth; ++i)
            s += open;
        s += inner;
        for (int i = 0; i < depth; ++i)
            s += close;
        return s;
    };
    ExpectRows({{nested(100, "(", "1", ")").c_str(), 1.0},
                {nested(100, "-", "1", "").c_str(), 1.0},
                {nested(50, "max(1,", "2", ")").c_str(), 2.0}});

    for (const std::string& formula :
         {nested(100000, "(", "1", ")"), nested(100000, "-", "1", ""), nested(5000, "max(1,", "2", ")")}) {
        std::string error;
        EXPECT_TRUE(FEval.Evaluation(formula, error).IsNull());
        EXPECT_TRUE(error.ends_with("Stack overflow")) << error.substr(0, 200);
    }
    std::string error;
    ExpectSame(3.0, FEval.Evaluation("1+2", error));
}

TEST_F(EvaluationsTest, EvaluatorIsReusableAfterAnError)
{
    std::string error;
    FEval.Evaluation("1/0", error);
    ASSERT_FALSE(error.empty());
    const TVariant v = FEval.Evaluation("1+1", error);
    EXPECT_EQ("", error);
    ExpectSame(2.0, v);
}

TEST_F(EvaluationsTest, Dates)
{
    // 1 January 2020 is day 43831; 2020 is a leap year.
    ExpectRows({
        {"[15.03.2020]", TVariant::FromDate(43905)},
        {"[03.2020]", TVariant::FromDate(43891)},
        {"[1.1.1900]", TVariant::FromDate(2)},
        {"[15.03.20]", TVariant::FromDate(43905)},
        {"[15.03.2020]+1", TVariant::FromDate(43906)},
        {"[15.03.2020]-1", TVariant::FromDate(43904)},
        {"[16.03.2020]-[15.03.2020]", 1.0},
        {"[15.03.2020]>[01.03.2020]", true},
        {"[15.03.2020]=43905", true},
        {"Max([01.01.2020],[03.2020])", TVariant::FromDate(43891)},
    });
    ExpectErrors(
        {{"[32.01.2020]", "'32.01.2020' is not a valid date"}, {"[13.2020]", "'01.13.2020' is not a valid date"}});
}

TEST_F(EvaluationsTest, DateResultAsText)
{
    std::string error;
    EXPECT_EQ("15.03.2020", FEval.Evaluation("[15.03.2020]", error).AsString());
}

// A bracketed operand that is no date is the caller's: a derived evaluator gives its value,
// in arguments too.
class TTagEvaluation : public TEvaluation {
public:
    std::vector<std::string> Seen;

protected:
    void GetBracketValue(const std::string& text, TVariant& value) override
    {
        Seen.push_back(text);
        if (text == "[Tag1]")
            value = TVariant(21.5);
    }
};

TEST_F(EvaluationsTest, BracketValues)
{
    ExpectRows({{"[abc]", Null}, {"[2020]+1", Null}, {"[a,b]", Null}});

    TTagEvaluation tags;
    std::string error;
    ExpectSame(43.0, tags.Evaluation("[Tag1]*2", error));
    EXPECT_EQ("", error);
    ExpectSame(21.5, tags.Evaluation("max([Tag1], 1)", error));
    EXPECT_EQ("", error);
    ExpectSame(Null, tags.Evaluation("[Other]", error));
    EXPECT_EQ("", error);
    tags.Evaluation("False&[Skipped]", error);
    EXPECT_EQ((std::vector<std::string>{"[Tag1]", "[Tag1]", "[Other]"}), tags.Seen);
}

TEST_F(EvaluationsTest, DecimalSeparatorForTextsNotForConstants)
{
    Locale::SetDecimalSeparator(',');
    ExpectRows({{"'2,5'*2", 5.0}, {"2,5*2", 5.0}, {"2.5*2", 5.0}});
    ExpectErrors({{"'2.5'*2", "Could not convert variant of type (String) into type (Double)"}});
    std::string error;
    EXPECT_EQ("0,25", FEval.Evaluation("1/4", error).AsString());

    Locale::SetDecimalSeparator('.');
    ExpectRows({{"'2.5'*2", 5.0}, {"2,5*2", 5.0}, {"2.5*2", 5.0}});
    ExpectErrors({{"'2,5'*2", "Could not convert variant of type (String) into type (Double)"}});
    EXPECT_EQ("0.25", FEval.Evaluation("1/4", error).AsString());
}

TEST_F(EvaluationsTest, ValueSubstitutedInTheSystemsFormat)
{
    // What the value panel does: the value in the system's format in place of %VALUE%.
    for (char separator : {',', '.'}) {
        SCOPED_TRACE(separator);
        Locale::SetDecimalSeparator(separator);
        std::string formula = "((%VALUE%) - 25)/2";
        const std::string value = TVariant(28.5).AsString();
        formula.replace(formula.find("%VALUE%"), 7, value);
        std::string error;
        ExpectSame(1.75, FEval.Evaluation(formula, error));
        EXPECT_EQ("", error);
    }
}

TEST(EvaluationsVariant, Conversions)
{
    EXPECT_EQ(-1, TVariant(true).AsInteger());
    EXPECT_EQ(2, TVariant(2.5).AsInteger());
    EXPECT_EQ(4, TVariant(3.5).AsInteger());
    EXPECT_EQ(-2, TVariant(-2.5).AsInteger());
    EXPECT_TRUE(TVariant("true").AsBoolean());
    EXPECT_FALSE(TVariant("0").AsBoolean());
    EXPECT_EQ("", TVariant::Null().AsString());
    EXPECT_EQ("True", TVariant(true).AsString());
    EXPECT_EQ("42", TVariant(int32_t(42)).AsString());
    EXPECT_THROW(TVariant(3e9).AsInteger(), Evaluations::EEvaluationError);
    EXPECT_THROW(TVariant::Null().AsDouble(), Evaluations::EEvaluationError);
}

}  // namespace
