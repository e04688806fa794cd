// The device engine's function set of the evaluator.
#include "foundation/Evaluations.h"

#include <gtest/gtest.h>

#include <string>

using Evaluations::TEvaluation;
using Evaluations::TVariant;
using Evaluations::TVarType;

namespace {

TEST(EvaluationsDeviceServer, IsBitSetLooksAtTheLow16Bits)
{
    struct TRow {
        const char* Formula;
        uint8_t Expected;
    };
    const TRow rows[] = {
        {"IsBitSet(5,0)", 1},      {"IsBitSet(5,1)", 0},      {"isbitset(5,2)", 1},  {"IsBitSet(32768,15)", 1},
        {"IsBitSet(65536,16)", 0}, {"IsBitSet(65535,16)", 0}, {"IsBitSet(1,32)", 1}, {"IsBitSet(1,33)", 0},
        {"IsBitSet(-1,15)", 1},    {"IsBitSet('6',1)", 1},
    };
    TEvaluation eval(Evaluations::TFunctionSet::DeviceServer);
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Formula);
        std::string error;
        const TVariant v = eval.Evaluation(row.Formula, error);
        EXPECT_EQ("", error);
        EXPECT_TRUE(v == TVariant(row.Expected)) << v.TypeName() << " " << v.AsString();
    }
}

TEST(EvaluationsDeviceServer, IsBitSetArgumentErrors)
{
    TEvaluation eval(Evaluations::TFunctionSet::DeviceServer);
    std::string error;
    EXPECT_TRUE(eval.Evaluation("IsBitSet(1)", error).IsNull());
    EXPECT_EQ("Parameter 2 required for method IsBitSet", error);
    eval.Evaluation("IsBitSet(,1)", error);
    EXPECT_EQ("Could not convert variant of type (Null) into type (Integer)", error);
}

TEST(EvaluationsDeviceServer, DeviceDescriptionFormulas)
{
    // The raw register 0x00F8 through the formulas of a WAGO analog input and its state bits.
    TEvaluation eval(Evaluations::TFunctionSet::DeviceServer);
    std::string error;
    EXPECT_TRUE(eval.Evaluation("ShiftRight(248, 3)", error) == TVariant(uint16_t(31)));
    EXPECT_EQ("", error);
    EXPECT_TRUE(eval.Evaluation("ShiftRight(ShiftLeft(250, 13), 13)", error) == TVariant(uint16_t(2)));
    EXPECT_EQ("", error);
    EXPECT_TRUE(eval.Evaluation("IsBitSet(ShiftRight(248,3),4)", error) == TVariant(uint8_t(1)));
}

}  // namespace
