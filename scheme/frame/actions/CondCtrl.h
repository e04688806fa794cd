#pragma once
// Lock conditions of elements, hot areas and menu items: a short text over the project's
// tags, such as (PUMP_1 = 1) AND (LEVEL > 80), that yields True or False.
//
// The text is parsed anew at every evaluation. TArithmeticAnalizer evaluates arithmetic
// over numbers and tag values (+ - * \ ^, parentheses, one sign); TBoolAnalizer finds the
// comparisons and parenthesised groups, replaces each by TRUE or FALSE and combines the
// words with AND, OR and NOT. Tag values come from the macro library and are kept in the
// decoder's variable list until the caller empties it. Errors are codes, never thrown.
#include <cstdint>
#include <memory>
#include <string>

#include "core/MLApi.h"
#include "foundation/TArray.h"
#include "platform/data/Stream.h"

namespace CondCtrl {

// Error codes.
constexpr int32_t ceNone = 0;
constexpr int32_t ceUnknownName = -1;
constexpr int32_t ceSyntax = -2;
constexpr int32_t ceNumberRange = -3;
constexpr int32_t ceDivisionByZero = -4;
constexpr int32_t ceParenthesis = -5;
constexpr int32_t ceUnusable = -7;

// The library-wide run-time switch that new decoders take; this library runs schemes.
extern bool RunTimeDefault;

// The variable record is the macro library's 408-byte description.
using TCNDVariable = MLApi::TMLVariableInfo;

// The variables met while evaluating, in descending name order (the first 41 characters,
// upper case). Owns its records.
class TCNDVarList : public TArray::TSortedArray {
public:
    TCNDVarList() = default;
    ~TCNDVarList() override;
    void FreeItem(void* item) override;
    const void* KeyOf(void* item) const override { return item; }
    int32_t Compare(const void* key1, const void* key2) const override;

    TCNDVariable* Variable(int32_t index) const { return static_cast<TCNDVariable*>(GetItem(index)); }
    // The variable's value, fetched from the macro library when the list lacks it.
    // ceUnknownName when the library does not know the name.
    int32_t ValueOf(const std::string& upperName, float& value);
};

enum class TTokenKind { Operator, Name, Number };

// Removes comments: from each "REM", then each "//", up to the next CR or LF.
std::string StripConditionComments(std::string text);

class TArithmeticAnalizer {
public:
    TArithmeticAnalizer(bool runTime, TCNDVarList* variables) : FRunTime(runTime), FVariables(variables) {}
    int32_t Evaluate(const std::string& text, float& value);
    int32_t Error() const { return FError; }

private:
    struct TStop {};
    void Fail(int32_t code);
    void NextToken();
    double Additive();
    double Multiplicative();
    double Power();
    double Unary();
    double Primary();

    bool FRunTime;
    TCNDVarList* FVariables;
    std::string FRest;
    std::string FToken;
    TTokenKind FKind = TTokenKind::Operator;
    int32_t FError = ceNone;
};

class TBoolAnalizer {
public:
    TBoolAnalizer(bool runTime, TCNDVarList* variables) : FVariables(variables), FArithmetic(runTime, variables) {}
    int32_t Evaluate(const std::string& text, bool& result);
    int32_t Error() const { return FError; }

private:
    int32_t Simple(const std::string& text, bool& result);
    int32_t Operand(const std::string& text, bool& truth);

    int32_t FError = ceNone;
    TCNDVarList* FVariables;
    TArithmeticAnalizer FArithmetic;
};

class TConditionsDecoder {
public:
    TConditionsDecoder();
    ~TConditionsDecoder();
    TConditionsDecoder(const TConditionsDecoder&) = delete;
    TConditionsDecoder& operator=(const TConditionsDecoder&) = delete;

    const std::string& Conditions() const { return FConditions; }
    void SetConditions(const std::string& text);
    bool DefaultRetValue() const { return FDefaultRetValue; }
    void SetDefaultRetValue(bool value) { FDefaultRetValue = value; }
    bool RunTime() const { return FRunTime; }
    void SetRunTime(bool runTime);
    // Evaluates; see LastError for a failed evaluation.
    bool Result();
    int32_t LastError() const { return FLastError; }
    // The text as it is evaluated; empty when there is no usable condition.
    const std::string& Prepared() const { return FPrepared; }

    TCNDVarList& Variables() { return FVariables; }
    int32_t GetVariableCount() const { return FVariables.Count; }
    std::string GetVariableName(int32_t index) const;

    // A text block with the condition as typed, then a raw block holding 0.
    bool SaveToStream(Stream::TStream* stream) const;
    bool LoadFromStream(Stream::TStream* stream);
    bool AssignTo(TConditionsDecoder* other) const;

private:
    std::string FConditions;
    std::string FPrepared;
    bool FDefaultRetValue = false;
    bool FRunTime;
    int32_t FLastError = ceNone;
    TCNDVarList FVariables;
    std::unique_ptr<TBoolAnalizer> FBool;
};

}  // namespace CondCtrl
