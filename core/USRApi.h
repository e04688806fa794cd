#pragma once
// The operator logged on to the core ([Operator] of project.ini): the name, and the check
// of a password an operator typed. The core keeps only a salted hash of the password
// (PBKDF2-HMAC-SHA256), so no library ever reads a password: it hands the typed text in
// and gets a yes or no.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/CoreRecords.h"

namespace USRApi {

// The salted hash line of a password, as [Operator] Password= takes it ("pbkdf2-sha256$
// ITERATIONS$SALT$HASH"); salt: its bytes. For tests and for writing project files.
std::string HashLine(std::string_view password, std::string_view salt, uint32_t iterations);

}  // namespace USRApi

extern "C" {

// Result codes.
// 0 filled; -1 nobody logged on (no project or no [Operator]); -2 no buffer or size below 1.
// The name in code page 1251, cut to size - 1 bytes and a zero.
KOV_EXPORT int32_t USRGetCurrentUser(char* buffer, int32_t size);
// 1 when password (code page 1251, zero-terminated) is the logged-on operator's password,
// 0 when it is not, -1 when nobody is logged on, -2 for no text.
KOV_EXPORT int32_t USRCheckUserPassword(const char* password);
}
