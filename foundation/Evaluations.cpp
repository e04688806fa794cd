/*
 * Evaluates text formulas to variant values in a single pass, computing while it parses and
 * building no syntax tree. Evaluation hands the text to Evaluate, which runs a TParser on it; the
 * parser descends from Logical to UnaryLevel, applies operators such as Arith and Compare on the
 * way back, and sends function calls through FindFunction and Invoke to methods of TEvaluation. A
 * function argument goes through Evaluate again with a parser of its own. Failures travel as
 * exceptions to the nearest Evaluate, which turns them into an error text and a Null result. Null
 * is also a regular result, for example of an empty formula, so a caller has to look at the error
 * text to tell the two apart.
 */
#include "foundation/Evaluations.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/format/DateTime.h"
#include "platform/format/Locale.h"
#include "platform/format/NumFmt.h"
#include "platform/text/StrUtils.h"

namespace Evaluations {

namespace {

// FailOwn puts this before the messages of the parser's own checks; texts given straight to Fail
// go out without it.
const std::string Prefix = "TEvaluation:: ";

[[noreturn]] void Fail(const std::string& text)
{
    throw EEvaluationError(text);
}
[[noreturn]] void FailOwn(const std::string& text)
{
    Fail(Prefix + text);
}

// Being noreturn lets the conversion functions end with this call instead of a made-up return
// value.
[[noreturn]] void CastError(const TVariant& v, const char* target)
{
    Fail(std::string("Could not convert variant of type (") + v.TypeName() + ") into type (" + target + ")");
}

// The floating-point unit of the class library raises on these instead of producing
// infinities or NaNs.
double Checked(double r)
{
    // Tested after the operation, on whatever the math library returned: log(-1) is NaN and
    // reports an invalid operation, exp(1000) is infinite and reports an overflow.
    if (std::isnan(r))
        Fail("Invalid floating point operation");
    if (std::isinf(r))
        Fail("Floating point overflow");
    return r;
}

[[noreturn]] void ZeroDivide()
{
    Fail("Floating point division by zero");
}

// The kinds that Arith and Compare can treat as whole numbers. A Boolean takes part with True as
// -1 and False as 0, an Empty as 0.
bool IsIntegerKind(TVarType t)
{
    return t == TVarType::Boolean || t == TVarType::Byte || t == TVarType::Word || t == TVarType::Integer ||
           t == TVarType::Empty;
}

int64_t IntegerOf(const TVariant& v)
{
    return v.Type() == TVarType::Empty ? 0 : v.AsInteger();
}

// Sums, differences and products of two int32 values fit in int64, so nothing has wrapped before
// this check. A result outside int32 changes its kind instead of failing: 2147483647 + 1 becomes
// the Double 2147483648.
TVariant IntegerResult(int64_t r)
{
    if (r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max())
        return TVariant(static_cast<int32_t>(r));
    return TVariant(static_cast<double>(r));
}

bool IsQuote(char c)
{
    return c == '"' || c == '\'';
}

// Nesting (groups, signs, function arguments) is bounded so that a hostile formula ends in an
// error rather than in the end of the thread's stack.
constexpr int MaxNesting = 256;
// Kept per thread because it stands for the depth of the current thread's stack. Nested Evaluate
// calls go on counting from the same value, so arguments inside arguments add up.
thread_local int Nesting = 0;

class TNestingGuard {
public:
    TNestingGuard()
    {
        // The throw comes before the increment, and an object whose constructor throws gets no
        // destructor call, so a refused level leaves the count balanced.
        if (Nesting >= MaxNesting)
            Fail("Stack overflow");
        ++Nesting;
    }
    ~TNestingGuard() { --Nesting; }
    // A copy would decrement a second time for a single increment.
    TNestingGuard(const TNestingGuard&) = delete;
    TNestingGuard& operator=(const TNestingGuard&) = delete;
};

// ---- operations of the variant type ----

enum TArith { opAdd, opSub, opMul, opDiv };

// The kinds of both operands choose the computation, and the order of the tests matters: Null
// first, then joining of texts, then whole numbers, then double. "1" + "2" is the text "12", while
// "3" * "4" finds no text rule and gives the Double 12.
TVariant Arith(TArith op, const TVariant& a, const TVariant& b)
{
    if (a.IsNull() || b.IsNull())
        return TVariant::Null();
    const TVarType ta = a.Type(), tb = b.Type();
    // Two Empty operands meet this test before the whole-number one, so their sum is an empty
    // String and not 0.
    if (op == opAdd && (ta == TVarType::String || ta == TVarType::Empty) &&
        (tb == TVarType::String || tb == TVarType::Empty))
        return TVariant(a.AsString() + b.AsString());
    // Division is left out so that Integer 7 / 2 gives 3.5 and not 3.
    if (op != opDiv && IsIntegerKind(ta) && IsIntegerKind(tb)) {
        const int64_t x = IntegerOf(a), y = IntegerOf(b);
        return IntegerResult(op == opAdd ? x + y : op == opSub ? x - y : x * y);
    }
    const double x = a.AsDouble(), y = b.AsDouble();
    const bool da = ta == TVarType::Date, db = tb == TVarType::Date;
    switch (op) {
    case opAdd:
        // A Date is a count of days held as a double, so a Date + 1.5 is the Date a day and a half
        // later.
        return (da || db) ? TVariant::FromDate(Checked(x + y)) : TVariant(Checked(x + y));
    case opSub:
        // Date minus date is a span of days, a date moved by a number stays a date.
        return (da != db) ? TVariant::FromDate(Checked(x - y)) : TVariant(Checked(x - y));
    case opMul:
        return TVariant(Checked(x * y));
    case opDiv:
        if (y == 0)
            ZeroDivide();
        return TVariant(Checked(x / y));
    }
    return TVariant::Null();
}

// Computed as exp(y * ln x), which needs a positive base. A base of zero or less gives 0 whatever
// the exponent, and other results carry the rounding of the two library calls.
TVariant Power(const TVariant& a, const TVariant& b)
{
    if (a.IsNull() || b.IsNull())
        return TVariant::Null();
    const double x = a.AsDouble(), y = b.AsDouble();
    if (x <= 0)
        return TVariant(0.0);
    return TVariant(Checked(std::exp(y * std::log(x))));
}

TVariant Negate(const TVariant& a)
{
    switch (a.Type()) {
    case TVarType::Null:
        return a;
    case TVarType::Double:
        return TVariant(-a.AsDouble());
    case TVarType::Date:
        return TVariant::FromDate(-a.AsDouble());
    case TVarType::String:
        return TVariant(-a.AsDouble());
    default:
        // True, counted as -1, becomes Integer 1. The lowest Integer, -2147483648, has no int32
        // counterpart and comes out as the Double 2147483648.
        return IntegerResult(-IntegerOf(a));
    }
}

TVariant Not(const TVariant& a)
{
    if (a.IsNull())
        return a;
    if (a.Type() == TVarType::Boolean)
        return TVariant(!a.AsBoolean());
    // Anything but a Boolean is inverted bit by bit after rounding to an Integer: !5 is -6, and
    // !2.5 works on 2 and gives -3.
    return TVariant(static_cast<int32_t>(~static_cast<uint32_t>(IntegerOf(a))));
}

// "&" and "|": logic on two Booleans, bits of 32-bit integers otherwise.
TVariant Logic(bool isAnd, const TVariant& a, const TVariant& b)
{
    if (a.IsNull() || b.IsNull())
        return TVariant::Null();
    if (a.Type() == TVarType::Boolean && b.Type() == TVarType::Boolean)
        return TVariant(isAnd ? (a.AsBoolean() && b.AsBoolean()) : (a.AsBoolean() || b.AsBoolean()));
    // In a mixed pair True arrives as -1, which has all bits set, so True & 6 is 6 and False & 6
    // is 0. A value that does not fit an Integer raises the conversion's overflow error.
    const uint32_t x = static_cast<uint32_t>(IntegerOf(a)), y = static_cast<uint32_t>(IntegerOf(b));
    return TVariant(static_cast<int32_t>(isAnd ? (x & y) : (x | y)));
}

int Sign(double d)
{
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

// < 0, 0, > 0. Null equals Null and is less than any other value.
int Compare(const TVariant& a, const TVariant& b)
{
    if (a.IsNull() || b.IsNull())
        return a.IsNull() && b.IsNull() ? 0 : a.IsNull() ? -1 : 1;
    const TVarType ta = a.Type(), tb = b.Type();
    // Empty counts as text here and as a whole number further down: beside a String it is the
    // empty text, beside an Integer it is 0.
    const bool sa = ta == TVarType::String || ta == TVarType::Empty;
    const bool sb = tb == TVarType::String || tb == TVarType::Empty;
    if (sa && sb)
        return StrUtils::AnsiCompareStr(a.AsString(), b.AsString());
    // A Boolean beside a number does not enter this branch and compares as -1 or 0, so True = -1
    // holds and True = 1 does not.
    if ((ta == TVarType::Boolean || tb == TVarType::Boolean) && (sa || sb || ta == tb)) {
        // Booleans against Booleans or texts: False before True.
        return static_cast<int>(a.AsBoolean()) - static_cast<int>(b.AsBoolean());
    }
    if (IsIntegerKind(ta) && IsIntegerKind(tb)) {
        const int64_t x = IntegerOf(a), y = IntegerOf(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    // A text beside a number is converted first; one that reads as no number raises a conversion
    // error instead of comparing as unequal.
    return Sign(a.AsDouble() - b.AsDouble());
}

// op is an index into Operators: 5 and 6 are two spellings of "<=", 7 and 8 of ">=", and the
// default serves 10 to 12, the spellings of "not equal".
bool CompareOp(int op, const TVariant& a, const TVariant& b)
{
    const int c = Compare(a, b);
    switch (op) {
    case 3:
        return c < 0;
    case 4:
        return c > 0;
    case 5:
    case 6:
        return c <= 0;
    case 7:
    case 8:
        return c >= 0;
    case 9:
        return c == 0;
    default:
        return c != 0;
    }
}

// Halves go to the even neighbour, 2.5 to 2 and 3.5 to 4, as long as the thread keeps the default
// rounding mode, which nearbyint follows.
double RoundHalfEven(double d)
{
    return std::nearbyint(d);
}

// ---- operators and functions ----

struct TOperator {
    const char* Text;
    size_t Length;
};

// Index = the operator's type; 0 is the end of the text.
constexpr TOperator Operators[] = {
    {"", 0},  {"&", 1},  {"|", 1}, {"<", 1}, {">", 1}, {"<=", 2}, {"=<", 2}, {">=", 2}, {"=>", 2}, {"=", 1}, {"<>", 2},
    {"#", 1}, {"!=", 2}, {"+", 1}, {"-", 1}, {"/", 1}, {"*", 1},  {"^", 1},  {"!", 1},  {"(", 1},  {")", 1},
};

// These values are positions in Operators, so both lists must change together. The comparisons
// must stay one unbroken run, because Comparison tests a range, and opClose must stay last,
// because NextToken searches up to it.
enum : int {
    opEnd = 0,
    opAnd = 1,
    opOr = 2,
    opLess = 3,
    opNotEqualLast = 12,
    opPlus = 13,
    opMinus = 14,
    opSlash = 15,
    opStar = 16,
    opCaret = 17,
    opBang = 18,
    opOpen = 19,
    opClose = 20,
};

// The kind Invoke converts an argument to before the call; Variant passes it on untouched, Null
// included.
enum class TParam { Double, Word, Integer, Boolean, Variant };

struct TFunction {
    const char* Name;
    std::vector<TParam> Params;
    // A plain function pointer, so the lambdas in the table must not capture anything. They may
    // index the arguments without a check because Invoke has matched the count with Params.
    TVariant (*Call)(TEvaluation& e, const std::vector<TVariant>& a);
    TFunctionSet Set = TFunctionSet::Common;  // the smallest set that offers it
};

// The method is a template argument rather than a captured value, which keeps the lambda
// convertible to the pointer in TFunction.
template <double (TEvaluation::*F)(double)>
TFunction Unary(const char* name)
{
    return {name, {TParam::Double}, [](TEvaluation& e, const std::vector<TVariant>& a) {
                return TVariant((e.*F)(a[0].AsDouble()));
            }};
}

// Keeps the low 16 bits of the rounded value: -1 becomes 65535 and 65537 becomes 1. Values beyond
// int32 still fail in AsInteger.
uint16_t WordOf(const TVariant& v)
{
    return static_cast<uint16_t>(v.AsInteger());
}

const std::vector<TFunction>& Functions()
{
    // Built on the first call, which the language makes safe between threads, and constant
    // afterwards, so the pointers FindFunction returns stay valid.
    static const std::vector<TFunction> table = {
        {"PI", {}, [](TEvaluation& e, const std::vector<TVariant>&) { return TVariant(e.PI()); }},
        Unary<&TEvaluation::Exp>("Exp"),
        Unary<&TEvaluation::Ln>("Ln"),
        Unary<&TEvaluation::Abs>("Abs"),
        Unary<&TEvaluation::Int>("Int"),
        Unary<&TEvaluation::Cos>("Cos"),
        Unary<&TEvaluation::Sin>("Sin"),
        Unary<&TEvaluation::Tan>("Tan"),
        Unary<&TEvaluation::Cosh>("Cosh"),
        Unary<&TEvaluation::Sinh>("Sinh"),
        Unary<&TEvaluation::Tanh>("Tanh"),
        Unary<&TEvaluation::Arccos>("Arccos"),
        Unary<&TEvaluation::Arcsin>("Arcsin"),
        Unary<&TEvaluation::Arctan>("Arctan"),
        Unary<&TEvaluation::Log2>("Log2"),
        Unary<&TEvaluation::log10>("log10"),
        {"True", {}, [](TEvaluation& e, const std::vector<TVariant>&) { return TVariant(e.True()); }},
        {"False", {}, [](TEvaluation& e, const std::vector<TVariant>&) { return TVariant(e.False()); }},
        {"ShiftLeft",
         {TParam::Word, TParam::Word},
         [](TEvaluation& e, const std::vector<TVariant>& a) {
             return TVariant(e.ShiftLeft(WordOf(a[0]), WordOf(a[1])));
         }},
        {"ShiftRight",
         {TParam::Word, TParam::Word},
         [](TEvaluation& e, const std::vector<TVariant>& a) {
             return TVariant(e.ShiftRight(WordOf(a[0]), WordOf(a[1])));
         }},
        {"Max",
         {TParam::Variant, TParam::Variant},
         [](TEvaluation& e, const std::vector<TVariant>& a) { return e.Max(a[0], a[1]); }},
        {"Min",
         {TParam::Variant, TParam::Variant},
         [](TEvaluation& e, const std::vector<TVariant>& a) { return e.Min(a[0], a[1]); }},
        {"Swap16",
         {TParam::Variant},
         [](TEvaluation& e, const std::vector<TVariant>& a) { return TVariant(e.Swap16(a[0])); }},
        {"IsBitSet",
         {TParam::Variant, TParam::Word},
         [](TEvaluation& e, const std::vector<TVariant>& a) { return TVariant(e.IsBitSet(a[0], WordOf(a[1]))); },
         TFunctionSet::DeviceServer},
        {"Round",
         {TParam::Double, TParam::Integer},
         [](TEvaluation& e, const std::vector<TVariant>& a) {
             return TVariant(e.Round(a[0].AsDouble(), a[1].AsInteger()));
         }},
        {"iif",
         {TParam::Boolean, TParam::Variant, TParam::Variant},
         [](TEvaluation& e, const std::vector<TVariant>& a) { return e.iif(a[0].AsBoolean(), a[1], a[2]); }},
    };
    return table;
}

// Function names are ASCII.
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

// A function that belongs to another set is treated like an unknown name, so the caller reports it
// as unknown.
const TFunction* FindFunction(std::string_view name, TFunctionSet set)
{
    for (const TFunction& f : Functions())
        if (SameName(f.Name, name) && (f.Set == TFunctionSet::Common || f.Set == set))
            return &f;
    return nullptr;
}

// Arguments are checked and converted the way the class library invokes a published method.
TVariant Invoke(TEvaluation& e, const TFunction& f, std::vector<TVariant> args)
{
    const std::string name = f.Name;
    // The count is settled before the loop, so neither Params[i] here nor the fixed indexes in the
    // table's lambdas can run past the end.
    if (args.size() > f.Params.size())
        Fail("Too many parameters for method " + name);
    if (args.size() < f.Params.size())
        Fail("Parameter " + std::to_string(args.size() + 1) + " required for method " + name);
    for (size_t i = 0; i < args.size(); ++i) {
        // Null converts to none of the typed parameters, so Abs of a Null is a type mismatch
        // although Null + 1 is simply Null. Conversions made inside the called method lie outside
        // this try and keep their own message.
        try {
            switch (f.Params[i]) {
            case TParam::Double:
                args[i] = TVariant(args[i].AsDouble());
                break;
            case TParam::Word:
                args[i] = TVariant(WordOf(args[i]));
                break;
            case TParam::Integer:
                args[i] = TVariant(args[i].AsInteger());
                break;
            case TParam::Boolean:
                args[i] = TVariant(args[i].AsBoolean());
                break;
            case TParam::Variant:
                break;
            }
        } catch (const EEvaluationError&) {
            Fail("Type mismatch in parameter " + std::to_string(i + 1) + " for method " + name);
        }
    }
    return f.Call(e, args);
}

// A date operand: "[dd.mm.yyyy]", or "[mm.yyyy]" for the first of the month.
bool IsDateText(const std::string& operand)
{
    if (operand.size() < 2 || operand.front() != '[' || operand.back() != ']')
        return false;
    int points = 0;
    for (size_t i = 1; i + 1 < operand.size(); ++i) {
        const char c = operand[i];
        if (c == '.')
            ++points;
        else if (c < '0' || c > '9')
            return false;
    }
    // "[12]" has no point, so it is no date and goes on to Identifier as a bracketed name.
    return points == 1 || points == 2;
}

TVariant DateValue(const std::string& operand)
{
    std::string text = operand.substr(1, operand.size() - 2);
    // "[05.2024]" arrives here as "05.2024" and becomes "01.05.2024".
    if (std::count(text.begin(), text.end(), '.') == 1)
        text = "01." + text;
    // The changes go to a local copy, so the day.month.year order holds for this conversion alone
    // and the process settings stay as they are.
    Locale::TFormatSettings settings = Locale::Get();
    settings.DateSeparator = '.';
    settings.ShortDateFormat = "dd.MM.yyyy";
    DateTime::TDateTime value = 0;
    if (!DateTime::TryStrToDate(text, value, settings))
        Fail("'" + text + "' is not a valid date");
    return TVariant::FromDate(value);
}

bool IsNumberText(const std::string& operand)
{
    for (char c : operand)
        if (!(c == '+' || c == ',' || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 'E' || c == 'e'))
            return false;
    return true;
}

// Number constants are written with a point or a comma whatever the process separator is.
// A text of number characters that reads as no number (1.2.3, a lone E) is Null.
TVariant NumberValue(std::string text)
{
    // std::from_chars knows just the point as decimal separator, in whatever locale, so 2,5 has to
    // become 2.5 first.
    for (char& c : text)
        if (c == ',')
            c = '.';
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars accepts a leading minus but no leading plus.
    if (first != last && *first == '+')
        ++first;
    double d = 0;
    const auto [end, ec] = std::from_chars(first, last, d);
    // The whole text must be consumed: for 1.2.3 the conversion stops after 1.2, so end differs
    // from last.
    if (ec != std::errc() || end != last || first == last)
        return TVariant::Null();
    return TVariant(d);
}

}  // namespace

// ---- the parser ----

// One pass over one formula; a function argument gets a parser of its own.
class TParser {
public:
    TParser(TEvaluation& owner, bool shortCircuit) : FOwner(owner), FShortCircuit(shortCircuit) {}

    TVariant Run(std::string_view expression)
    {
        FText = RemoveBlanks(expression);
        FPos = 0;
        if (FText.empty())
            return TVariant::Null();
        TVariant result = Logical(true);
        // The levels stop at the first operator none of them handles. What can be left here is a
        // surplus ")" as in "2)", or a "(" after a constant as in "5(3)".
        if (FOp != opEnd)
            FailOwn("Незавершенная формула");
        return result;
    }

private:
    // Drops blanks and control characters outside quotes, so the scanning below need not care
    // about them. Blanks between square brackets go as well, and GetBracketValue receives the name
    // without them.
    static std::string RemoveBlanks(std::string_view s)
    {
        std::string out;
        out.reserve(s.size());
        char quote = 0;
        for (char c : s) {
            if (quote) {
                out += c;
                // Either quote character ends a quoted text, whichever one began it. NextToken and
                // SplitArguments follow the same rule, and the three have to agree on where a text
                // ends.
                if (IsQuote(c))
                    quote = 0;
            } else if (IsQuote(c)) {
                quote = c;
                out += c;
            } else if (static_cast<unsigned char>(c) > 32) {
                // The comparison is unsigned because bytes above 127, such as those of UTF-8
                // letters, can be negative as char and would be dropped as blanks.
                out += c;
            }
        }
        return out;
    }

    // Reads the operand text up to the next operator and that operator.
    void NextToken()
    {
        // For "2+3*4" the first call leaves FOperand "2", FOp at "+" and FPos on the 3. The next
        // call overwrites the fields, so a caller that still needs them takes a copy.
        FOperand.clear();
        bool inQuote = false, inBracket = false;
        const size_t n = FText.size();
        while (FPos < n) {
            const char c = FText[FPos];
            if (inQuote) {
                inQuote = !IsQuote(c);
            } else if (inBracket) {
                inBracket = c != ']';
            } else if (IsQuote(c)) {
                inQuote = true;
            } else if (c == '[') {
                // Up to the "]" operator characters are ordinary text, which keeps a name such as
                // [Tank-1] whole.
                inBracket = true;
            } else if (!(c == '-' && FPos > 0 && (FText[FPos - 1] == 'E' || FText[FPos - 1] == 'e'))) {
                // A minus right after E or e does not get here but stays in the operand, so 1E-3
                // is read as one constant.
                int best = 0;
                // strchr also finds the terminating zero of its list, hence the separate test for
                // a zero character.
                if (c != '\0' && std::strchr("&|<>=#+-/*^!()", c) != nullptr) {
                    const char next = FPos + 1 < n ? FText[FPos + 1] : '\0';
                    // The longest match wins: for "<=" the entry "<" is found first and then
                    // replaced by the two-character one. Entry 0 has length 0, so any match beats
                    // it.
                    for (int t = 1; t <= opClose; ++t) {
                        const TOperator& o = Operators[t];
                        if (o.Length > Operators[best].Length && o.Text[0] == c && (o.Length == 1 || o.Text[1] == next))
                            best = t;
                    }
                }
                if (best != 0) {
                    FOp = best;
                    FPos += Operators[best].Length;
                    return;
                }
            }
            FOperand += c;
            ++FPos;
        }
        if (inQuote || inBracket)
            FailOwn("Отсутствует завершающий символ в константе.");
        FOp = opEnd;
    }

    // After a closing bracket only an operator may follow.
    void NextOperator()
    {
        NextToken();
        if (!FOperand.empty())
            FailOwn("Синтаксическая ошибка.");
    }

    // "&" and "|" share one level and run from left to right, so a | b & c means (a | b) & c. With
    // ev false this and the lower levels still move through the text, but look up no names and
    // apply no operators.
    TVariant Logical(bool ev)
    {
        TVariant left = Comparison(ev);
        while (FOp == opAnd || FOp == opOr) {
            // Saved before the right operand is read, because reading it overwrites FOp. The lower
            // levels save their operators for the same reason.
            const bool isAnd = FOp == opAnd;
            // The left side settles the result when it is False before "&" or True before "|". A
            // numeric left side does not, since the operator then works on bits.
            if (ev && FShortCircuit && left.Type() == TVarType::Boolean && left.AsBoolean() != isAnd) {
                // The right operand must still be parsed to reach the operator behind it; its
                // value is dropped and left stays as it is.
                Comparison(false);
                continue;
            }
            TVariant right = Comparison(ev);
            if (ev)
                left = Logic(isAnd, left, right);
        }
        return left;
    }

    TVariant Comparison(bool ev)
    {
        TVariant left = Additive(ev);
        // Chained comparisons go from left to right on the intermediate Boolean: 3 > 2 > 1 becomes
        // True > 1, that is -1 > 1, and gives False.
        while (FOp >= opLess && FOp <= opNotEqualLast) {
            const int op = FOp;
            TVariant right = Additive(ev);
            if (ev)
                left = TVariant(CompareOp(op, left, right));
        }
        return left;
    }

    TVariant Additive(bool ev)
    {
        TVariant left = Multiplicative(ev);
        while (FOp == opPlus || FOp == opMinus) {
            const TArith op = FOp == opPlus ? opAdd : opSub;
            TVariant right = Multiplicative(ev);
            if (ev)
                left = Arith(op, left, right);
        }
        return left;
    }

    TVariant Multiplicative(bool ev)
    {
        TVariant left = PowerLevel(ev);
        while (FOp == opSlash || FOp == opStar) {
            const bool divide = FOp == opSlash;
            TVariant right = PowerLevel(ev);
            if (!ev)
                continue;
            // Catches a zero divisor before Arith would raise its plainer message. The test is by
            // value, so an Empty counts as zero too. A Null divisor passes and makes the quotient
            // Null.
            if (divide && !right.IsNull() && Compare(right, TVariant(int32_t(0))) == 0)
                FailOwn("Ошибка деления на ноль.");
            left = Arith(divide ? opDiv : opMul, left, right);
        }
        return left;
    }

    // Powers group from the left, so 2^3^2 is 8^2 = 64. Both operands come from UnaryLevel, so a
    // sign binds tighter than "^" and 2^-1 needs no brackets.
    TVariant PowerLevel(bool ev)
    {
        TVariant left = UnaryLevel(ev);
        while (FOp == opCaret) {
            TVariant right = UnaryLevel(ev);
            if (ev)
                left = Power(left, right);
        }
        return left;
    }

    // Operands start here with NextToken, and on return FOp holds the operator that follows the
    // operand. The loops of all callers rely on that.
    TVariant UnaryLevel(bool ev)
    {
        // Signs and groups recurse through this method, so a guard at this one place bounds them
        // all.
        TNestingGuard nesting;
        NextToken();
        if (FOperand.empty()) {
            switch (FOp) {
            case opPlus:
                return UnaryLevel(ev);
            case opMinus: {
                TVariant v = UnaryLevel(ev);
                return ev ? Negate(v) : v;
            }
            case opBang: {
                TVariant v = UnaryLevel(ev);
                return ev ? Not(v) : v;
            }
            case opOpen: {
                TVariant v = Logical(ev);
                if (FOp != opClose)
                    FailOwn(") отсутствует");
                // FOp is the ")" itself at this point. The operator after the group must be read
                // now, or the callers of "(1+2)*3" would not see the "*".
                NextOperator();
                return v;
            }
            default:
                FailOwn("Синтаксическая ошибка.");
            }
        }
        // A copy, because it is handed on by reference while later tokens rewrite FOperand.
        const std::string operand = FOperand;
        if (IsQuote(operand.front()))
            return TVariant(operand.size() >= 2 ? operand.substr(1, operand.size() - 2) : std::string());
        // Must come before Identifier, which takes other bracketed texts as names. In a skipped
        // part the date is not converted, so an impossible one raises no error there.
        if (IsDateText(operand))
            return ev ? DateValue(operand) : TVariant::Null();
        if (IsNumberText(operand))
            return NumberValue(operand);
        return Identifier(operand, ev);
    }

    TVariant Identifier(const std::string& name, bool ev)
    {
        if (FOp == opOpen) {
            const std::string callee = SameName(name, "if") ? std::string("iif") : name;
            // FPos stands just after the "(". The split also runs in a skipped part, because it is
            // what moves FPos past the matching ")"; the argument texts are then left unparsed.
            std::vector<std::string> texts = SplitArguments();
            TVariant result = TVariant::Null();
            if (ev) {
                std::vector<TVariant> args;
                args.reserve(texts.size());
                for (const std::string& t : texts) {
                    // An omitted argument counts as Null, so Max(,5) compares Null with 5 and
                    // gives 5.
                    if (t.empty()) {
                        args.push_back(TVariant::Null());
                        continue;
                    }
                    std::string error;
                    // Arguments are computed before the call and without short circuit, so iif has
                    // both of its values worked out: iif(1=1, 5, 1/0) fails on the division.
                    TVariant v = FOwner.Evaluate(t, error, false);
                    // Evaluate reports failures as text and does not throw them, so the error has
                    // to be raised again to stop the outer formula.
                    if (!error.empty())
                        FailOwn(error);
                    args.push_back(std::move(v));
                }
                const TFunction* f = FindFunction(callee, FOwner.Functions());
                if (!f)
                    FailOwn("Неизвестная функция " + callee);
                result = Invoke(FOwner, *f, std::move(args));
            }
            NextOperator();
            return result;
        }
        if (!ev)
            return TVariant::Null();
        // The name is passed on with its brackets. The value starts as Null and stays so if
        // GetBracketValue leaves it alone.
        if (name.front() == '[') {
            TVariant value = TVariant::Null();
            FOwner.GetBracketValue(name, value);
            return value;
        }
        // The evaluator publishes no properties: a bare name can only be a function.
        if (const TFunction* f = FindFunction(name, FOwner.Functions()))
            return Invoke(FOwner, *f, {});
        FailOwn("Неизвестная переменная " + name);
    }

    // From just after "(" to its matching ")": the argument texts split at commas of depth one.
    // "()" has no arguments.
    std::vector<std::string> SplitArguments()
    {
        std::vector<std::string> args;
        int depth = 1;
        bool inQuote = false;
        size_t start = FPos;
        // For "Round(Max(1,2),1)" the comma inside Max is at depth two and does not split, which
        // gives the texts "Max(1,2)" and "1".
        for (size_t i = FPos; i < FText.size(); ++i) {
            const char c = FText[i];
            if (inQuote) {
                inQuote = !IsQuote(c);
            } else if (IsQuote(c)) {
                inQuote = true;
            } else if (c == '(') {
                ++depth;
            } else if (c == ',' && depth == 1) {
                args.push_back(FText.substr(start, i - start));
                start = i + 1;
            } else if (c == ')' && --depth == 0) {
                // The last argument is added even when empty, so "(1,)" has two arguments; the
                // exception is "()", where nothing precedes the bracket.
                if (!(args.empty() && i == start))
                    args.push_back(FText.substr(start, i - start));
                FPos = i + 1;
                return args;
            }
        }
        Fail(") не найдена");
    }

    TEvaluation& FOwner;
    const bool FShortCircuit;
    std::string FText;
    // Index of the next unread character of FText, the formula without its blanks.
    size_t FPos = 0;
    int FOp = opEnd;
    std::string FOperand;
};

// ---- TVariant ----

TVariant::TVariant(bool v) : FType(TVarType::Boolean), FBool(v) {}
TVariant::TVariant(uint8_t v) : FType(TVarType::Byte), FInt(v) {}
TVariant::TVariant(uint16_t v) : FType(TVarType::Word), FInt(v) {}
TVariant::TVariant(int32_t v) : FType(TVarType::Integer), FInt(v) {}
TVariant::TVariant(double v) : FType(TVarType::Double), FDouble(v) {}
TVariant::TVariant(std::string v) : FType(TVarType::String), FString(std::move(v)) {}
// Without this overload a string literal would pick the bool constructor, since pointer to bool is
// a built-in conversion and std::string is not. A null pointer becomes an empty String.
TVariant::TVariant(const char* v) : FType(TVarType::String), FString(v ? v : "") {}

TVariant TVariant::Null()
{
    TVariant v;
    v.FType = TVarType::Null;
    return v;
}

TVariant TVariant::FromDate(double days)
{
    TVariant v;
    v.FType = TVarType::Date;
    v.FDouble = days;
    return v;
}

// Boolean and Empty are not numeric here, although Number converts both.
bool TVariant::IsNumeric() const
{
    switch (FType) {
    case TVarType::Byte:
    case TVarType::Word:
    case TVarType::Integer:
    case TVarType::Double:
    case TVarType::Date:
        return true;
    default:
        return false;
    }
}

const char* TVariant::TypeName() const
{
    switch (FType) {
    case TVarType::Empty:
        return "Empty";
    case TVarType::Null:
        return "Null";
    case TVarType::Boolean:
        return "Boolean";
    case TVarType::Byte:
        return "Byte";
    case TVarType::Word:
        return "Word";
    case TVarType::Integer:
        return "Integer";
    case TVarType::Double:
        return "Double";
    case TVarType::Date:
        return "Date";
    case TVarType::String:
        return "String";
    }
    return "Unknown";
}

bool TVariant::AsBoolean() const
{
    switch (FType) {
    case TVarType::Empty:
        return false;
    case TVarType::Boolean:
        return FBool;
    case TVarType::Byte:
    case TVarType::Word:
    case TVarType::Integer:
        return FInt != 0;
    case TVarType::Double:
    case TVarType::Date:
        return FDouble != 0;
    case TVarType::String: {
        const std::string t = StrUtils::Trim(FString);
        if (StrUtils::SameText(t, "True"))
            return true;
        if (StrUtils::SameText(t, "False"))
            return false;
        // A text other than the two words counts by its number, nonzero being True. Text that is
        // no number, like Null, ends in the conversion error below.
        double d = 0;
        if (NumFmt::TryStrToFloat(t, d))
            return d != 0;
        break;
    }
    default:
        break;
    }
    CastError(*this, "Boolean");
}

// target just names the wanted type in the error message, so AsInteger can share this code and
// still report Integer.
double TVariant::Number(const char* target) const
{
    switch (FType) {
    case TVarType::Empty:
        return 0;
    case TVarType::Boolean:
        // True is -1, all bits set as an Integer; Logic, Compare and Negate depend on this value.
        return FBool ? -1 : 0;
    case TVarType::Byte:
    case TVarType::Word:
    case TVarType::Integer:
        return FInt;
    case TVarType::Double:
    case TVarType::Date:
        return FDouble;
    case TVarType::String: {
        double d = 0;
        if (NumFmt::TryStrToFloat(FString, d))
            return d;
        break;
    }
    default:
        break;
    }
    CastError(*this, target);
}

int32_t TVariant::AsInteger() const
{
    // Whole kinds come through the double exactly and round to themselves.
    const double r = RoundHalfEven(Number("Integer"));
    // Written as a negated range test so that a NaN, for which both comparisons are false, is
    // rejected as well. Casting a value outside the range would be undefined.
    if (!(r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max()))
        Fail(std::string("Overflow while converting variant of type (") + TypeName() + ") into type (Integer)");
    return static_cast<int32_t>(r);
}

double TVariant::AsDouble() const
{
    return Number("Double");
}

std::string TVariant::AsString() const
{
    switch (FType) {
    case TVarType::Empty:
    case TVarType::Null:
        return {};
    case TVarType::Boolean:
        return FBool ? "True" : "False";
    case TVarType::Byte:
    case TVarType::Word:
    case TVarType::Integer:
        return std::to_string(FInt);
    case TVarType::Double:
        return NumFmt::FloatToStr(FDouble);
    case TVarType::Date:
        // A date beyond the calendar has no text; the conversion error says so.
        try {
            return DateTime::DateTimeToStr(FDouble);
        } catch (const NumFmt::EInvalidOp& e) {
            throw EEvaluationError(e.what());
        }
    case TVarType::String:
        return FString;
    }
    return {};
}

// Strict equality without conversion: Integer 1 and Double 1 differ here, while Compare, which
// formulas use, finds them equal.
bool TVariant::operator==(const TVariant& other) const
{
    if (FType != other.FType)
        return false;
    switch (FType) {
    case TVarType::Empty:
    case TVarType::Null:
        return true;
    case TVarType::Boolean:
        return FBool == other.FBool;
    case TVarType::Byte:
    case TVarType::Word:
    case TVarType::Integer:
        return FInt == other.FInt;
    case TVarType::Double:
    case TVarType::Date:
        return FDouble == other.FDouble;
    case TVarType::String:
        return FString == other.FString;
    }
    return false;
}

// ---- TEvaluation ----

TVariant TEvaluation::Evaluation(std::string_view expression, std::string& errorMessage)
{
    return Evaluate(expression, errorMessage, ShortCircuit);
}

TVariant TEvaluation::Evaluate(std::string_view expression, std::string& errorMessage, bool shortCircuit)
{
    errorMessage.clear();
    try {
        // Inside the try, so that exceeding the nesting limit also becomes an error text for the
        // caller.
        TNestingGuard nesting;
        TParser parser(*this, shortCircuit);
        return parser.Run(expression);
    } catch (const std::exception& e) {
        errorMessage = e.what();
    }
    return TVariant::Null();
}

// This implementation knows no names, so a bracketed name gives Null without an error, and
// arithmetic on it gives Null as well.
void TEvaluation::GetBracketValue(const std::string&, TVariant& value)
{
    value = TVariant::Null();
}

double TEvaluation::PI()
{
    return 3.141592653589793;
}
double TEvaluation::Exp(double d)
{
    return Checked(std::exp(d));
}

double TEvaluation::Ln(double d)
{
    // Tested first because log(0) is minus infinity and would otherwise be reported as an
    // overflow. A negative argument gives NaN and the invalid operation error.
    if (d == 0)
        ZeroDivide();
    return Checked(std::log(d));
}

double TEvaluation::Abs(double d)
{
    return std::fabs(d);
}
double TEvaluation::Int(double d)
{
    return std::trunc(d);
}
double TEvaluation::Cos(double d)
{
    return Checked(std::cos(d));
}
double TEvaluation::Sin(double d)
{
    return Checked(std::sin(d));
}
double TEvaluation::Tan(double d)
{
    return Checked(std::tan(d));
}
double TEvaluation::Cosh(double d)
{
    return Checked(std::cosh(d));
}
double TEvaluation::Sinh(double d)
{
    return Checked(std::sinh(d));
}
double TEvaluation::Tanh(double d)
{
    return Checked(std::tanh(d));
}
double TEvaluation::Arccos(double d)
{
    return Checked(std::acos(d));
}
double TEvaluation::Arcsin(double d)
{
    return Checked(std::asin(d));
}
double TEvaluation::Arctan(double d)
{
    return Checked(std::atan(d));
}

double TEvaluation::Log2(double d)
{
    if (d == 0)
        ZeroDivide();
    return Checked(std::log2(d));
}

double TEvaluation::log10(double d)
{
    if (d == 0)
        ZeroDivide();
    return Checked(std::log10(d));
}

bool TEvaluation::True()
{
    return true;
}
bool TEvaluation::False()
{
    return false;
}

uint16_t TEvaluation::ShiftLeft(uint16_t d, uint16_t n)
{
    // Widened to 32 bits and the count limited to 0..31, because a longer shift is undefined.
    // ShiftLeft(0x8001, 1) is 2, a count of 16 gives 0, and a count of 32 wraps to 0 and returns d
    // unchanged.
    return static_cast<uint16_t>((static_cast<uint32_t>(d) << (n & 31)) & 0xFFFF);
}

uint16_t TEvaluation::ShiftRight(uint16_t d, uint16_t n)
{
    return static_cast<uint16_t>(static_cast<uint32_t>(d) >> (n & 31));
}

TVariant TEvaluation::Max(const TVariant& v1, const TVariant& v2)
{
    // The winner is returned with its own kind, and v2 on a tie. Null ranks lowest, so Max(Null,
    // 5) is 5 while Min(Null, 5) is Null.
    return Compare(v1, v2) > 0 ? v1 : v2;
}
TVariant TEvaluation::Min(const TVariant& v1, const TVariant& v2)
{
    return Compare(v1, v2) < 0 ? v1 : v2;
}

int32_t TEvaluation::Swap16(const TVariant& v1)
{
    const uint32_t x = static_cast<uint32_t>(v1.AsInteger());
    // Swaps the two low bytes and keeps the upper half: 0x11223344 becomes 0x11224433.
    return static_cast<int32_t>((x & 0xFFFF0000u) | ((x & 0xFFu) << 8) | ((x >> 8) & 0xFFu));
}

uint8_t TEvaluation::IsBitSet(const TVariant& v1, uint16_t aBit)
{
    // Just the low 16 bits are looked at, so bits 16 to 31 read as 0, and bit number 32 wraps to
    // bit 0. For v1 = 6 bit 1 gives 1 and bit 0 gives 0.
    const uint32_t x = static_cast<uint32_t>(v1.AsInteger()) & 0xFFFFu;
    return (x >> (aBit & 31)) & 1u ? 1 : 0;
}

double TEvaluation::Round(double d, int32_t n)
{
    // Beyond 400 steps the factor has long since reached 0 or infinity.
    const int64_t steps = std::min<int64_t>(std::abs(static_cast<int64_t>(n)), 400);
    // The factor is 10 to the power n: 100 for n = 2, and about 0.01 for n = -2, which rounds to
    // hundreds. At the 400-step limit it is infinite or 0, the quotient below turns into NaN, and
    // Checked raises an error.
    double a = 1;
    for (int64_t i = 0; i < steps; ++i) {
        if (n <= 0)
            a /= 10;
        else
            a *= 10;
    }
    // Works on the magnitude and puts the sign back at the end, so negative values mirror positive
    // ones: Round(-12.34, 1) scales to 123.4, drops the 4 and returns -12.3.
    const double b = a * std::fabs(d);
    const double whole = std::trunc(b);
    const double c = RoundHalfEven((b - whole) * 10);
    const double r = Checked((whole + (c >= 5 ? 1 : 0)) / a);
    return d >= 0 ? r : -r;
}

TVariant TEvaluation::iif(bool c, const TVariant& v1, const TVariant& v2)
{
    // Merely selects; both values were computed before the call.
    return c ? v1 : v2;
}

}  // namespace Evaluations
