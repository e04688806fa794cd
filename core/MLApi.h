#pragma once
// The macro library: the macro language Zolmerin as the code editors see it.
//
// Language 1 is Zolmerin. Its texts are short programs of assignments of expressions to
// tags and calls of a few commands, for example
//     REM start the pump when the tank is low
//     IF LEVEL < 20 THEN PUMP_1 = 1 ENDIF
//     CALL OPENFORM
// Keywords: IF THEN ELSE ENDIF AND OR NOT XOR MOD TRUE FALSE CALL EXIT.
// Comment markers: REM and //, each written as a word of its own; the rest of the line
// after a marker is a comment.
#include <cstdint>
#include <string>

#include "core/CoreRecords.h"

namespace MLApi {

constexpr int32_t kZolmerin = 1;

// Result codes.
constexpr int32_t kOk = 0;
constexpr int32_t kUnknownLanguage = -1;
constexpr int32_t kBadArgument = -2;

// The word tables of a language as one text: the keywords separated by ";", then "|",
// then the comment markers separated by ";". Empty for an unknown language.
std::string KeyWordText(int32_t language);

}  // namespace MLApi

extern "C" {

// Bytes MLGetKeyWordBuffer writes for the language, the terminating zero included; 0 for
// a language the library does not know.
KOV_EXPORT int32_t MLGetLangKeyWordBufSize(int32_t language);
// Writes the word tables (MLApi::KeyWordText, code page 1251, zero-terminated) into a
// buffer of at least MLGetLangKeyWordBufSize bytes. 0 when written.
KOV_EXPORT int32_t MLGetKeyWordBuffer(int32_t language, char* buffer);

}
