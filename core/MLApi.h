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
//
// Programs (the README has the full grammar): statements one after the other, an
// optional ";" between them:
//     TAG = expression
//     IF expression THEN statements [ELSE statements] ENDIF
//     CALL COMMAND[(argument)]       argument: "text in quotes" or a bare word
//     EXIT
// Expressions: numbers, TRUE (1), FALSE (0), tag names (their live values), ( ),
// unary - and +, * / MOD, + -, = <> < > <= >=, NOT, AND, XOR, OR (lowest); a comparison
// or logical operator gives 1 or 0, and a value counts as true when it is not 0.
// Tag names are those of the project, letter case ignored. Commands (macro commands):
//     JOURNAL(text)   adds the text to the journal under the source "ML"
//     RAISE(event)    raises the project event of that name
//     TOGGLE(tag)     sets the tag to 1 when it is 0, else to 0
//
// Compiled code ("code tail") is the checked source itself behind a 20-byte head
// {"ZMC1", Integer total size, Integer language, Integer text bytes with the zero,
// Integer sum of the text bytes}; the library parses it again when it runs it, and
// refuses a tail whose head does not match its size or its text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/CoreRecords.h"

namespace MLApi {

constexpr int32_t kZolmerin = 1;

// Result codes.
constexpr int32_t kOk = 0;
constexpr int32_t kUnknownLanguage = -1;
constexpr int32_t kBadArgument = -2;
constexpr int32_t kSyntaxError = -10;
constexpr int32_t kUnknownTag = -11;
constexpr int32_t kUnknownCommand = -12;
constexpr int32_t kDivisionByZero = -13;
constexpr int32_t kDamagedCode = -14;
constexpr int32_t kNoProject = -15;
constexpr int32_t kCommandFailed = -16;
constexpr int32_t kTooLong = -17;

// The longest program text, in bytes.
constexpr size_t kMaxText = 1024 * 1024;

#pragma pack(push, 1)

// A macro-language variable as MLSrvGetVariableInfo describes it: the caller sets the name.
struct TMLVariableInfo {
    char Name[146];  // zero-terminated, code page 1251
    uint8_t Source;  // 0 tag, 1 variable
    uint8_t Kind;    // 0 analog, 1 discrete, 2 logical
    float Value;     // the live value
    uint8_t Reserved[256];
};
static_assert(sizeof(TMLVariableInfo) == 408);
static_assert(offsetof(TMLVariableInfo, Source) == 146);
static_assert(offsetof(TMLVariableInfo, Kind) == 147);
static_assert(offsetof(TMLVariableInfo, Value) == 148);

// An error as MLCheckMacroCommand and MLGetMacroErrorStr report it.
struct TMacroError {
    int32_t Column;  // from 1; 0 when not known
    int32_t Code;
    char Text[256];  // zero-terminated, code page 1251
    int32_t Line;    // from 1; 0 when not known
};
static_assert(sizeof(TMacroError) == 268);
static_assert(offsetof(TMacroError, Code) == 4);
static_assert(offsetof(TMacroError, Text) == 8);
static_assert(offsetof(TMacroError, Line) == 264);

// A macro command as an action keeps it: 268 bytes passed to MLRun by value and a final
// flag byte.
struct TMacroCommandHead {
    int32_t Language;
    char Name[101];      // zero-terminated command name
    char Argument[163];  // zero-terminated argument text, code page 1251
};
static_assert(sizeof(TMacroCommandHead) == 268);
static_assert(offsetof(TMacroCommandHead, Name) == 4);

struct TMacroCommand {
    TMacroCommandHead Head;
    uint8_t Flags;  // not used
};
static_assert(sizeof(TMacroCommand) == 269);

// What the command picker and MlGetMacroCommandInfo tell of a command.
struct TMacroCommandInfo {
    char Name[256];
    char Usage[256];
    char Description[260];
};
static_assert(sizeof(TMacroCommandInfo) == 772);
static_assert(offsetof(TMacroCommandInfo, Description) == 512);

#pragma pack(pop)

// The text of a result code (UTF-8).
std::string ErrorText(int32_t code);

// 0 when tail holds exactly size bytes of well-formed code of the language; otherwise
// kDamagedCode (or kUnknownLanguage). Callers holding a tail of known size check it
// before the calls that take no size.
int32_t CheckCode(int32_t language, const void* tail, int64_t size);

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

// Texts are code page 1251, zero-terminated.
// Bytes of the compiled code of text: above 0; 0 for a text without statements;
// negative: the error code (the error's line is kept for MLGetMacroErrorStr).
KOV_EXPORT int32_t MLGetMacroCodeSize(int32_t language, const char* text);
// Compiles text into code, a buffer of MLGetMacroCodeSize bytes. 0 when done.
KOV_EXPORT int32_t MLMacroCodeCompile(int32_t language, const char* text, void* code);
// Bytes of the source text of code, its zero included; negative for damaged code.
KOV_EXPORT int32_t MLGetMacroCodeTextLength(int32_t language, const void* code);
// Copies the source text with its zero into buffer (MLGetMacroCodeTextLength bytes).
KOV_EXPORT int32_t MLGetMacroCodeText(int32_t language, const void* code, char* buffer);
// Runs size bytes of code. 0 when it ran to its end or an EXIT.
KOV_EXPORT int32_t MLRunMacroCode(int32_t language, const void* code, int32_t size);
// Runs one macro command.
KOV_EXPORT int32_t MLRun(MLApi::TMacroCommandHead command, uint8_t flags);
// 0 for code 0; otherwise shows the error (with the line of the last failure of that code
// on this thread) in an error box owned by owner and answers the code.
KOV_EXPORT int32_t MLShowError(uint32_t owner, int32_t language, int32_t code);
// Fills error with the code, its text and, when the last failure on this thread had that
// code, its line and column. 0 when filled.
KOV_EXPORT int32_t MLGetMacroErrorStr(int32_t language, int32_t code, MLApi::TMacroError* error);
// Checks text without running it: 0 when it compiles; otherwise the error code, with
// error (when given) filled.
KOV_EXPORT int32_t MLCheckMacroCommand(int32_t language, const char* text, MLApi::TMacroError* error);
// 0 when name is a macro command; info (when given) gets its name, usage and description.
KOV_EXPORT int32_t MlGetMacroCommandInfo(int32_t reserved, const char* name, MLApi::TMacroCommandInfo* info);
// The command picker, shown over owner: 0 when a command was chosen; info gets it, and command (when given)
// the record an action keeps.
KOV_EXPORT int32_t MLSelectMacroCommand(int32_t reserved, uint32_t owner, MLApi::TMacroCommandInfo* info,
                                        MLApi::TMacroCommand* command);
// The variable named at offset 0 of info: 0 with source, kind and live value filled.
KOV_EXPORT int32_t MLSrvGetVariableInfo(int32_t reserved, MLApi::TMLVariableInfo* info);
}
