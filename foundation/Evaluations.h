#pragma once
// The formula evaluator: one line of text (numbers, strings, dates, arithmetic, comparisons,
// logic and bit operations, named functions) evaluated to a variant. Callers put the current
// value in place of "%VALUE%" before they evaluate. Errors never escape: the result is Null
// and the error text says what went wrong.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Evaluations {

// The functions a formula may call: the device engine's formulas have one more (IsBitSet)
// than those of the scheme and the other modules.
enum class TFunctionSet : uint8_t { Common, DeviceServer };

// A failed conversion or operation of the variant type, or an error of the evaluator itself;
// what() is the text the caller sees.
class EEvaluationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TVarType : uint8_t { Empty, Null, Boolean, Byte, Word, Integer, Double, Date, String };

// The class library's variant, cut down to the kinds a formula produces. Conversions follow
// that type: Boolean True is -1 as a number, Double to an integer rounds halves to even,
// strings convert to numbers under the process decimal separator.
class TVariant {
public:
    TVariant() = default;  // Empty (unassigned)
    TVariant(bool v);
    TVariant(uint8_t v);
    TVariant(uint16_t v);
    TVariant(int32_t v);
    TVariant(double v);
    TVariant(std::string v);
    TVariant(const char* v);
    static TVariant Null();
    static TVariant FromDate(double days);  // TDateTime: days since 30.12.1899

    TVarType Type() const { return FType; }
    bool IsEmpty() const { return FType == TVarType::Empty; }
    bool IsNull() const { return FType == TVarType::Null; }
    bool IsNumeric() const;  // Boolean excluded, Date included
    // "Null", "Double", ... as the class library names the kinds in its conversion errors.
    const char* TypeName() const;

    // Conversions; they throw EEvaluationError when the value does not convert.
    bool AsBoolean() const;
    int32_t AsInteger() const;
    double AsDouble() const;
    // Null and Empty give an empty text; numbers and dates in the process's formats.
    std::string AsString() const;

    // Same kind and same value (no conversion), for callers that compare results.
    bool operator==(const TVariant& other) const;

private:
    // The value as a number, as AsInteger and AsDouble read it; a cast error naming target
    // when it is none.
    double Number(const char* target) const;

    TVarType FType = TVarType::Empty;
    bool FBool = false;
    int32_t FInt = 0;    // Byte, Word and Integer
    double FDouble = 0;  // Double and Date
    std::string FString;
};

class TEvaluation {
public:
    explicit TEvaluation(TFunctionSet functions = TFunctionSet::Common) : FFunctions(functions) {}
    virtual ~TEvaluation() = default;

    // The value of the formula; Null with an empty error text for an empty formula, Null with
    // the error text on failure. The evaluator keeps no state between calls.
    TVariant Evaluation(std::string_view expression, std::string& errorMessage);

    // "&" and "|" skip their right operand when a Boolean left one decides the result.
    bool ShortCircuit = true;

    // The functions a formula may call by name (any letter case).
    double PI();
    double Exp(double d);
    double Ln(double d);
    double Abs(double d);
    double Int(double d);
    double Cos(double d);
    double Sin(double d);
    double Tan(double d);
    double Cosh(double d);
    double Sinh(double d);
    double Tanh(double d);
    double Arccos(double d);
    double Arcsin(double d);
    double Arctan(double d);
    double Log2(double d);
    double log10(double d);
    bool True();
    bool False();
    uint16_t ShiftLeft(uint16_t d, uint16_t n);
    uint16_t ShiftRight(uint16_t d, uint16_t n);
    TVariant Max(const TVariant& v1, const TVariant& v2);
    TVariant Min(const TVariant& v1, const TVariant& v2);
    int32_t Swap16(const TVariant& v1);
    // Callable from a formula only with the device engine's function set.
    uint8_t IsBitSet(const TVariant& v1, uint16_t aBit);
    double Round(double d, int32_t n);
    TVariant iif(bool c, const TVariant& v1, const TVariant& v2);

protected:
    // A bracketed operand that is not a date, brackets included; the base yields Null.
    virtual void GetBracketValue(const std::string& text, TVariant& value);

    TFunctionSet Functions() const { return FFunctions; }

private:
    friend class TParser;
    TVariant Evaluate(std::string_view expression, std::string& errorMessage, bool shortCircuit);
    TFunctionSet FFunctions;
};

}  // namespace Evaluations
