// The macro library's readers: any text through the compiler (size, compile, the source
// read back out of the code), and any bytes as a stored code tail through the check that
// guards every call taking code.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/MLApi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);  // up to the first NUL
    const int32_t codeSize = MLGetMacroCodeSize(MLApi::kZolmerin, text.c_str());
    if (codeSize > 0) {
        std::vector<uint8_t> code(size_t(codeSize), 0);
        if (MLMacroCodeCompile(MLApi::kZolmerin, text.c_str(), code.data()) != 0)
            __builtin_trap();  // the size said it compiles
        if (MLApi::CheckCode(MLApi::kZolmerin, code.data(), codeSize) != 0)
            __builtin_trap();  // what the compiler wrote must pass the check
        const int32_t length = MLGetMacroCodeTextLength(MLApi::kZolmerin, code.data());
        if (length > 0) {
            std::vector<char> source(size_t(length), 1);
            MLGetMacroCodeText(MLApi::kZolmerin, code.data(), source.data());
            if (source.back() != '\0')
                __builtin_trap();
        }
    }
    // Any bytes as a code tail: checked with its size, read only when the check passes.
    if (MLApi::CheckCode(MLApi::kZolmerin, data, int64_t(size)) == 0) {
        const int32_t length = MLGetMacroCodeTextLength(MLApi::kZolmerin, data);
        if (length > 0) {
            std::vector<char> source(size_t(length), 1);
            MLGetMacroCodeText(MLApi::kZolmerin, data, source.data());
        }
    }
    return 0;
}
