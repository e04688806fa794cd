#include "core/MLApi.h"

#include <cstring>

#include "platform/text/Cp1251.h"

namespace MLApi {

namespace {

constexpr const char* kZolmerinWords = "IF;THEN;ELSE;ENDIF;AND;OR;NOT;XOR;MOD;TRUE;FALSE;CALL;EXIT;";
constexpr const char* kZolmerinRemarks = "REM;//;";

}  // namespace

std::string KeyWordText(int32_t language) {
    if (language != kZolmerin)
        return {};
    return std::string(kZolmerinWords) + "|" + kZolmerinRemarks;
}

}  // namespace MLApi

extern "C" {

int32_t MLGetLangKeyWordBufSize(int32_t language) {
    std::string text = MLApi::KeyWordText(language);
    return text.empty() ? 0 : static_cast<int32_t>(Cp1251::FromUtf8(text).size() + 1);
}

int32_t MLGetKeyWordBuffer(int32_t language, char* buffer) {
    if (buffer == nullptr)
        return MLApi::kBadArgument;
    std::string text = MLApi::KeyWordText(language);
    if (text.empty())
        return MLApi::kUnknownLanguage;
    std::string bytes = Cp1251::FromUtf8(text);
    std::memcpy(buffer, bytes.c_str(), bytes.size() + 1);
    return MLApi::kOk;
}

}
