// The formula evaluator over any line of text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Evaluations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view expression(reinterpret_cast<const char*>(data), size);
    Evaluations::TEvaluation evaluator;
    std::string error;
    const Evaluations::TVariant result = evaluator.Evaluation(expression, error);
    try {
        result.AsString();
    } catch (const Evaluations::EEvaluationError&) {
    }
    return 0;
}
