/*
 * Turns the text of a condition into true or false by rewriting it step by step.
 * TConditionsDecoder normalises the text and tries it once when it is set; Result then evaluates
 * the prepared text on each call. TBoolAnalizer replaces one group at a time by the word TRUE or
 * FALSE until a plain expression is left, and passes operands to TArithmeticAnalizer, a recursive
 * descent parser in single precision. Names are resolved through the decoder's TCNDVarList, which
 * keeps values it has fetched. Errors travel as ce codes, with ceNone for success, and the
 * run-time mode decides how division is treated.
 */
#include "scheme/frame/actions/CondCtrl.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"
#include "scheme/frame/model/Streamer.h"

namespace CondCtrl {

// Read in the TConditionsDecoder constructor, so a change affects decoders created afterwards; an
// existing one is switched with SetRunTime.
bool RunTimeDefault = true;

namespace {

// Names that agree in their first 41 bytes count as the same variable.
constexpr int32_t kCompareLength = 41;
// Only this many characters are searched for the first comparison character.
constexpr size_t kComparisonWindow = 999;

// Trims every character up to the blank, as the class library's Trim.
std::string TrimAll(const std::string& s)
{
    size_t b = 0, e = s.size();
    // The cast matters: where char is signed, characters above 127 are negative and would be
    // trimmed as blanks.
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

bool IsSeparator(char c)
{
    // strchr also finds the terminating zero of the list, hence the extra test of c.
    return std::strchr("<>:=\\*^%+-() ", c) != nullptr && c != 0;
}

bool IsComparison(char c)
{
    return c == '<' || c == '>' || c == '=';
}

// A decimal number with a point and an exponent without sign (signs are separators).
bool ParseNumber(const std::string& t, double& value)
{
    // Digits on both sides of the point are counted together, so "5." and ".5" are numbers and "."
    // is not.
    size_t i = 0, digits = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
        ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
        ++i;
        size_t exp = 0;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
            ++i, ++exp;
        // "1E-5" never arrives whole: the minus separates, and the remaining "1E" is refused here
        // and becomes a name.
        if (exp == 0)
            return false;
    }
    if (i != t.size())
        return false;
    // from_chars reads "." whatever the process's C locale says. Out of a double's range,
    // a number with an exponent (never negative here) or a whole part is too large and
    // reads as infinity, one without either too small and reads as 0, as with strtod.
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Without an exponent, the place of the first digit other than 0 decides: before the
        // point, or with no point at all, the number is too large; after the point it is too
        // small.
        const bool large = t.find_first_of("Ee") != std::string::npos || t.find_first_not_of("0.") < t.find('.');
        value = large ? HUGE_VAL : 0.0;
    }
    return end == t.data() + t.size();
}

// Splits one token off rest (trimmed before and after). Number tokens outside the
// 32-bit range give ceNumberRange.
int32_t SplitToken(std::string& rest, std::string& token, TTokenKind& kind, double* number = nullptr)
{
    rest = TrimAll(rest);
    token.clear();
    // At the end of the text the token is empty and of kind Operator. It matches no operator, so
    // the parser's loops stop without a separate end test.
    kind = TTokenKind::Operator;
    if (rest.empty())
        return ceNone;
    size_t n = 0;
    // A separator is always a token of one character, so "<=" comes out as two tokens and ReadSlot
    // puts them together.
    if (IsSeparator(rest[0])) {
        n = 1;
    } else {
        while (n < rest.size() && !IsSeparator(rest[n]))
            ++n;
    }
    token = rest.substr(0, n);
    rest = TrimAll(rest.substr(n));
    if (n == 1 && IsSeparator(token[0]))
        return ceNone;
    double value = 0;
    if (ParseNumber(token, value)) {
        kind = TTokenKind::Number;
        // Also catches the infinity that ParseNumber gives for a number like 1E400.
        if (value < -2147483647.0 || value > 2147483647.0)
            return ceNumberRange;
        if (number)
            *number = value;
        return ceNone;
    }
    kind = TTokenKind::Name;
    return ceNone;
}

bool IsKeyword(const std::string& t)
{
    return t == "TRUE" || t == "FALSE" || t == "OR" || t == "AND" || t == "NOT";
}

bool IsTruthWord(const std::string& t)
{
    return t == "TRUE" || t == "FALSE";
}

// Rounded to the nearest integer, halves to the even neighbour.
double RoundEven(double v)
{
    // Relies on the default rounding mode: 0.5 gives 0, 1.5 and 2.5 both give 2.
    return std::nearbyint(v);
}

}  // namespace

// ---- variables

TCNDVarList::~TCNDVarList()
{
    // Must happen in this destructor: once it has finished, virtual calls no longer reach this
    // class's FreeItem.
    FreeAll();
}

void TCNDVarList::FreeItem(void* item)
{
    delete static_cast<TCNDVariable*>(item);
}

int32_t TCNDVarList::Compare(const void* key1, const void* key2) const
{
    const auto* a = static_cast<const TCNDVariable*>(key1);
    const auto* b = static_cast<const TCNDVariable*>(key2);
    const int c = std::strncmp(a->Name, b->Name, kCompareLength);
    // The sign is reversed: "A" against "B" gives 1, so names run in descending order. Searching
    // and inserting depend on the same order.
    return c < 0 ? 1 : c > 0 ? -1 : 0;
}

// Expects the name in upper case, as the comparison is case-sensitive. A name already in the list
// returns its stored value without a new query; a failed query stores nothing, so the next call
// asks again.
int32_t TCNDVarList::ValueOf(const std::string& upperName, float& value)
{
    // Compare casts both keys to TCNDVariable, so even a search needs a whole record.
    auto record = std::make_unique<TCNDVariable>();
    std::memset(record.get(), 0, sizeof(TCNDVariable));
    FixedText::WriteZ(record->Name, upperName);
    int32_t index = -1;
    if (Search(record.get(), index)) {
        value = Variable(index)->Value;
        return ceNone;
    }
    if (MLSrvGetVariableInfo(0, record.get()) != 0)
        return ceUnknownName;
    // Only the name and the three described fields are kept.
    auto kept = std::make_unique<TCNDVariable>();
    std::memset(kept.get(), 0, sizeof(TCNDVariable));
    FixedText::WriteZ(kept->Name, upperName);
    kept->Source = record->Source;
    kept->Kind = record->Kind;
    kept->Value = record->Value;
    value = kept->Value;
    // Ownership passes to the list, whose FreeItem deletes the record.
    Add(kept.release());
    return ceNone;
}

// Needs upper-case text with its line breaks still in place: a comment ends at the break, and on
// joined lines it would swallow the rest of the condition. The break itself stays and still
// separates the lines.
std::string StripConditionComments(std::string text)
{
    for (const char* marker : {"REM", "//"}) {
        for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker)) {
            size_t end = text.find_first_of("\r\n", at);
            if (end == std::string::npos)
                end = text.size();
            text.erase(at, end - at);
        }
    }
    return text;
}

// ---- arithmetic

void TArithmeticAnalizer::Fail(int32_t code)
{
    // The exception leaves all levels of the descent at once; Evaluate catches it and returns the
    // code stored here.
    FError = code;
    throw TStop{};
}

void TArithmeticAnalizer::NextToken()
{
    const int32_t rc = SplitToken(FRest, FToken, FKind);
    if (rc != ceNone)
        Fail(rc);
}

// On an error value stays 0. The parser holds one token ahead in FToken and the unread text in
// FRest.
int32_t TArithmeticAnalizer::Evaluate(const std::string& text, float& value)
{
    FError = ceNone;
    value = 0;
    FRest = text;
    try {
        NextToken();
        if (FToken.empty())
            Fail(ceSyntax);
        const double v = Additive();
        // Anything left after a complete expression is an error: in "2)" the parenthesis remains.
        if (!FToken.empty() || !FRest.empty())
            Fail(ceSyntax);
        value = static_cast<float>(v);
    } catch (const TStop&) {
    }
    return FError;
}

// Works from left to right, so 10-3-2 is 5. Each step is narrowed to single precision: 16777216+1
// stays 16777216.
double TArithmeticAnalizer::Additive()
{
    float v = static_cast<float>(Multiplicative());
    while (FKind == TTokenKind::Operator && (FToken == "+" || FToken == "-")) {
        const bool plus = FToken == "+";
        NextToken();
        const double r = Multiplicative();
        v = static_cast<float>(plus ? double(v) + r : double(v) - r);
    }
    return v;
}

double TArithmeticAnalizer::Multiplicative()
{
    float v = static_cast<float>(Power());
    // Division is written with a backslash. "/" is no separator, so "A/B" is read as one name.
    while (FKind == TTokenKind::Operator && (FToken == "*" || FToken == "\\")) {
        const bool times = FToken == "*";
        NextToken();
        const double r = Power();
        if (times) {
            v = static_cast<float>(double(v) * r);
        } else if (!FRunTime) {
            // Outside run time a quotient counts as 0 whatever the divisor, so a divisor of 0 does
            // not make the check fail. The divisor has still been parsed, and its syntax and names
            // checked.
            v = 0;
        } else {
            if (r == 0)
                Fail(ceDivisionByZero);
            v = static_cast<float>(double(v) / r);
        }
    }
    return v;
}

// The recursion makes powers group from the right: 2^3^2 is 2^9, 512. A sign binds tighter, so
// -2^2 is 4. The exponent is rounded first, 2^2.5 giving 4, and one that is negative or rounds to
// 0 gives 1.
double TArithmeticAnalizer::Power()
{
    const double x = Unary();
    if (FKind == TTokenKind::Operator && FToken == "^") {
        NextToken();
        const double y = Power();
        const double n = RoundEven(y);
        if (y <= 0 || n <= 0)
            return 1;
        // x multiplied n times; pow gives it without a loop of n steps.
        return static_cast<float>(std::pow(x, n));
    }
    return x;
}

double TArithmeticAnalizer::Unary()
{
    // Taking the sign at this level lets it follow another operator, as in 3*-2.
    if (FKind == TTokenKind::Operator && (FToken == "+" || FToken == "-")) {
        const bool minus = FToken == "-";
        NextToken();
        const double v = Primary();
        return minus ? -v : v;
    }
    return Primary();
}

double TArithmeticAnalizer::Primary()
{
    if (FKind == TTokenKind::Operator && FToken == "(") {
        NextToken();
        const double v = Additive();
        // Additive stops at the first token it cannot use, which must be the closing parenthesis.
        if (!(FKind == TTokenKind::Operator && FToken == ")"))
            Fail(ceParenthesis);
        NextToken();
        return v;
    }
    if (FKind == TTokenKind::Number) {
        double v = 0;
        // SplitToken has already accepted this text and checked its range, so the result needs no
        // test.
        ParseNumber(FToken, v);
        NextToken();
        return static_cast<float>(v);
    }
    if (FKind == TTokenKind::Name) {
        float v = 0;
        // A missing variable list and a failed lookup give the same error.
        if (!FVariables || FVariables->ValueOf(FToken, v) != ceNone)
            Fail(ceUnknownName);
        NextToken();
        return v;
    }
    // An operator (or nothing) where an operand belongs counts as 0 and is left for the
    // enclosing level.
    return 0;
}

// ---- logic

int32_t TBoolAnalizer::Operand(const std::string& text, bool& truth)
{
    float v = 0;
    const int32_t rc = FArithmetic.Evaluate(text, v);
    if (rc != ceNone)
        return rc;
    // A number is true when it does not round to 0: 0.5 is false, 0.6 and -1 are true.
    truth = RoundEven(v) != 0;
    return ceNone;
}

namespace {

// One part of a simple condition: an operand, a keyword or a comparison.
struct TSlot {
    std::string Text;
    bool Comparison = false;
};

// Reads one slot of the simple condition; false when the text is used up.
int32_t ReadSlot(std::string& rest, TSlot& slot, bool& got)
{
    got = false;
    slot = TSlot{};
    std::string token;
    TTokenKind kind;
    // Tokens are split off a copy; rest moves on only when a token is accepted, so the one that
    // ends a slot is read again for the next.
    std::string probe = rest;
    int32_t rc = SplitToken(probe, token, kind);
    if (rc != ceNone)
        return rc;
    if (token.empty())
        return ceNone;
    got = true;
    // A keyword that starts a slot fills it alone, and a last token has nothing to be joined with.
    if (IsKeyword(token) || probe.empty()) {
        slot.Text = token;
        rest = probe;
        slot.Comparison = kind == TTokenKind::Operator && IsComparison(token[0]);
        return ceNone;
    }
    if (kind == TTokenKind::Operator && IsComparison(token[0])) {
        slot.Comparison = true;
        slot.Text = token;
        rest = probe;
        std::string next;
        probe = rest;
        rc = SplitToken(probe, next, kind);
        if (rc != ceNone)
            return rc;
        // SplitToken drops blanks, so "< =" is joined as well.
        if (token == "<" && (next == ">" || next == "=")) {
            slot.Text += next;
            rest = probe;
        } else if (token == ">" && next == "=") {
            slot.Text += next;
            rest = probe;
        }
        // A ">" or "=" right after a comparison is swallowed: "=>" and "==" read as "=".
        for (;;) {
            probe = rest;
            rc = SplitToken(probe, next, kind);
            if (rc != ceNone)
                return rc;
            if (next != ">" && next != "=")
                break;
            rest = probe;
        }
        return ceNone;
    }
    // An operand: tokens joined without blanks up to a comparison character or the end.
    for (;;) {
        probe = rest;
        rc = SplitToken(probe, token, kind);
        if (rc != ceNone)
            return rc;
        // Only a comparison ends an operand, not a keyword. A comparison linked by AND or OR
        // therefore needs its own parentheses: "(A=1) AND (B=2)".
        if (token.empty() || (kind == TTokenKind::Operator && IsComparison(token[0])))
            break;
        slot.Text += token;
        rest = probe;
    }
    return ceNone;
}

}  // namespace

// Handles a text without outer parentheses, as up to three slots: a value, NOT with a value, a
// comparison, or truth words linked by AND and OR.
int32_t TBoolAnalizer::Simple(const std::string& text, bool& result)
{
    std::string rest = text;
    TSlot s[3];
    int32_t count = 0;
    auto readThree = [&]() -> int32_t {
        count = 0;
        for (int i = 0; i < 3; ++i) {
            bool got = false;
            const int32_t rc = ReadSlot(rest, s[i], got);
            if (rc != ceNone)
                return rc;
            if (!got)
                break;
            ++count;
        }
        return ceNone;
    };
    int32_t rc = readThree();
    if (rc != ceNone)
        return rc;
    // More than three slots are accepted only as a chain of truth words. AND and OR rank equally
    // and go from left to right: TRUE OR TRUE AND FALSE becomes TRUE AND FALSE, then FALSE.
    while (count == 3 && !TrimAll(rest).empty()) {
        if (!IsTruthWord(s[0].Text) || (s[1].Text != "AND" && s[1].Text != "OR") || !IsTruthWord(s[2].Text))
            return ceSyntax;
        const bool a = s[0].Text == "TRUE", b = s[2].Text == "TRUE";
        const bool r = s[1].Text == "AND" ? (a && b) : (a || b);
        // The result goes back in front of the unread text, so each round shortens the chain by
        // two slots.
        rest = std::string(r ? "TRUE" : "FALSE") + " " + rest;
        rc = readThree();
        if (rc != ceNone)
            return rc;
    }
    if (count == 1) {
        if (IsTruthWord(s[0].Text)) {
            result = s[0].Text == "TRUE";
            return ceNone;
        }
        return Operand(s[0].Text, result);
    }
    if (count == 2 && s[0].Text == "NOT") {
        if (IsTruthWord(s[1].Text)) {
            result = s[1].Text == "FALSE";
            return ceNone;
        }
        bool truth = false;
        rc = Operand(s[1].Text, truth);
        if (rc != ceNone)
            return rc;
        result = !truth;
        return ceNone;
    }
    // Both sides are single precision and compared without tolerance: 16777217=16777216 is true.
    if (count == 3 && s[1].Comparison) {
        float a = 0, b = 0;
        rc = FArithmetic.Evaluate(s[0].Text, a);
        if (rc != ceNone)
            return rc;
        rc = FArithmetic.Evaluate(s[2].Text, b);
        if (rc != ceNone)
            return rc;
        const std::string& op = s[1].Text;
        if (op == "=")
            result = a == b;
        else if (op == "<")
            result = a < b;
        else if (op == ">")
            result = a > b;
        else if (op == "<>")
            result = a != b;
        else if (op == "<=")
            result = a <= b;
        else
            result = a >= b;
        return ceNone;
    }
    if (count == 3 && IsTruthWord(s[0].Text) && (s[1].Text == "AND" || s[1].Text == "OR") && IsTruthWord(s[2].Text)) {
        const bool a = s[0].Text == "TRUE", b = s[2].Text == "TRUE";
        result = s[1].Text == "AND" ? (a && b) : (a || b);
        return ceNone;
    }
    // Also reached with no slot at all, as for "()".
    return ceSyntax;
}

// Each pass replaces one group and adds no parenthesis or comparison, so the loop ends. "(A=1) AND
// (B=2)" with A 1 and B 3 becomes "TRUE AND (B=2)", then "TRUE AND FALSE", then false.
int32_t TBoolAnalizer::Evaluate(const std::string& textIn, bool& result)
{
    FError = ceNone;
    result = false;
    std::string text = textIn;
    for (;;) {
        const std::string window = text.substr(0, kComparisonWindow);
        const size_t p = window.find_first_of("<>=");
        size_t from = 0, to = text.size();        // the group: [from, to)
        size_t cutFrom = 0, cutTo = text.size();  // what it replaces, parentheses included
        if (p != std::string::npos) {
            int depth = 0;
            // Searches outwards for the parentheses around the comparison, skipping complete
            // pairs: in "((A+1)*2>3)" the inner pair stays in the group for the arithmetic.
            // Without an enclosing parenthesis the group reaches to the end of the text on that
            // side.
            for (size_t i = p; i-- > 0;) {
                if (text[i] == ')')
                    ++depth;
                else if (text[i] == '(') {
                    if (depth == 0) {
                        from = i + 1;
                        cutFrom = i;
                        break;
                    }
                    --depth;
                }
            }
            depth = 0;
            for (size_t i = p + 1; i < text.size(); ++i) {
                if (text[i] == '(')
                    ++depth;
                else if (text[i] == ')') {
                    if (depth == 0) {
                        to = i;
                        cutTo = i + 1;
                        break;
                    }
                    --depth;
                }
            }
        } else if (text.find_first_of("()") == std::string::npos) {
            const std::string last = TrimAll(text);
            if (last.empty())
                return FError = ceSyntax;
            FError = Simple(last, result);
            if (FError != ceNone)
                result = false;
            return FError;
        } else {
            // The first ")" and the nearest "(" before it enclose a group with no parentheses
            // inside.
            const size_t close = text.find(')');
            const size_t open = close == std::string::npos ? text.rfind('(') : text.rfind('(', close);
            if (close == std::string::npos || open == std::string::npos)
                return FError = ceParenthesis;
            from = open + 1;
            to = close;
            cutFrom = open;
            cutTo = close + 1;
        }
        bool value = false;
        FError = Simple(TrimAll(text.substr(from, to - from)), value);
        if (FError != ceNone)
            return FError;
        // The blanks keep the word apart from its neighbours: "NOT(A=1)" becomes "NOT TRUE".
        text = text.substr(0, cutFrom) + (value ? " TRUE " : " FALSE ") + text.substr(cutTo);
    }
}

// ---- decoder

TConditionsDecoder::TConditionsDecoder() : FRunTime(RunTimeDefault)
{
    FBool = std::make_unique<TBoolAnalizer>(FRunTime, &FVariables);
}

TConditionsDecoder::~TConditionsDecoder() = default;

void TConditionsDecoder::SetRunTime(bool runTime)
{
    // The analyser receives the mode when it is built, so a new one is needed; the variables stay
    // in FVariables.
    FRunTime = runTime;
    FBool = std::make_unique<TBoolAnalizer>(FRunTime, &FVariables);
}

// FConditions keeps the text as given, for saving and copying; evaluation uses FPrepared.
// Upper-casing comes before the comment removal, which looks for "REM".
void TConditionsDecoder::SetConditions(const std::string& text)
{
    FConditions = text;
    FLastError = ceNone;
    std::string prepared = StrUtils::AnsiUpperCase(TrimAll(text));
    prepared = StripConditionComments(prepared);
    // Lines end in CR LF where the text was typed; a lone CR or LF ends a line here too.
    std::string joined;
    for (size_t i = 0; i < prepared.size(); ++i) {
        if (prepared[i] == '\r' && i + 1 < prepared.size() && prepared[i + 1] == '\n') {
            joined += ' ';
            ++i;
        } else if (prepared[i] == '\r' || prepared[i] == '\n') {
            joined += ' ';
        } else {
            joined += prepared[i];
        }
    }
    for (size_t at = joined.find("  "); at != std::string::npos; at = joined.find("  "))
        joined.erase(at, 1);
    FPrepared = TrimAll(joined);
    // An empty condition is no error: Result answers with FDefaultRetValue.
    if (FPrepared.empty())
        return;
    bool result = false;
    // The trial run also fetches the variables. Whatever the failure, the caller sees ceUnusable,
    // and the emptied text makes Result return the default.
    if (FBool->Evaluate(FPrepared, result) != ceNone) {
        FLastError = ceUnusable;
        FPrepared.clear();
    }
}

// FLastError belongs to the latest call and must be read before the next one resets it. At run
// time a failure drops the prepared text, so later calls return the default until SetConditions is
// called again.
bool TConditionsDecoder::Result()
{
    FLastError = ceNone;
    if (FPrepared.empty())
        return FDefaultRetValue;
    bool result = false;
    const int32_t rc = FBool->Evaluate(FPrepared, result);
    if (rc == ceNone)
        return result;
    FLastError = rc;
    if (FRunTime)
        FPrepared.clear();
    return FDefaultRetValue;
}

// The index follows the list's descending name order; an index without a variable gives an empty
// name.
std::string TConditionsDecoder::GetVariableName(int32_t index) const
{
    const TCNDVariable* v = FVariables.Variable(index);
    return v ? FixedText::ReadZ(v->Name) : std::string();
}

bool TConditionsDecoder::SaveToStream(Stream::TStream* stream) const
{
    // LoadFromStream expects this four-byte block after the text and ignores its value. The
    // default result and the mode are not stored.
    const int32_t zero = 0;
    return Streamer::WriteTextBlock(stream, FConditions) && Streamer::WriteRawBlock(stream, &zero, 4);
}

bool TConditionsDecoder::LoadFromStream(Stream::TStream* stream)
{
    std::string text;
    // A failed read of the text leaves the present condition as it was; if only the closing block
    // fails, the new one is already set.
    if (!Streamer::ReadTextBlock(stream, text))
        return false;
    SetConditions(text);
    int32_t ignored = 0;
    return Streamer::ReadRawBlock(stream, &ignored, 4);
}

bool TConditionsDecoder::AssignTo(TConditionsDecoder* other) const
{
    if (!other)
        return false;
    other->FDefaultRetValue = FDefaultRetValue;
    // The mode must come before the text, as SetConditions evaluates at once. Variables are not
    // copied; the target fetches its own.
    other->SetRunTime(FRunTime);
    other->SetConditions(FConditions);
    return true;
}

}  // namespace CondCtrl
