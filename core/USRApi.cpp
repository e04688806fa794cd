/*
 * Tells who is logged on and whether a typed password is that operator's, both from the current
 * project. The exported calls speak code page 1251 while the project holds UTF-8, so each converts
 * on the way. The check derives a hash from the typed text with the stored salt and iteration
 * count and compares it with the stored hash; HashLine uses the same derivation, so the lines it
 * writes match.
 */
#include "core/USRApi.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <algorithm>
#include <cstring>

#include "core/Project.h"
#include "platform/text/Cp1251.h"

namespace USRApi {

namespace detail {

QByteArray Derive(std::string_view password, std::string_view salt, uint32_t iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                              QByteArray(password.data(), qsizetype(password.size())),
                                              QByteArray(salt.data(), qsizetype(salt.size())), int(iterations), 32);
}

// Equal lengths compared without an early exit, so the time says nothing of the hash.
bool SameBytes(const QByteArray& a, const std::string& b)
{
    if (size_t(a.size()) != b.size())
        return false;
    unsigned char diff = 0;
    // A differing bit stays set in diff, so it ends as 0 only when all bytes agree.
    for (size_t i = 0; i < b.size(); ++i)
        diff |= static_cast<unsigned char>(a[qsizetype(i)] ^ b[i]);
    return diff == 0;
}

}  // namespace detail

std::string HashLine(std::string_view password, std::string_view salt, uint32_t iterations)
{
    const QByteArray hash = detail::Derive(password, salt, iterations);
    return "pbkdf2-sha256$" + std::to_string(iterations) + "$" +
           QByteArray(salt.data(), qsizetype(salt.size())).toHex().toStdString() + "$" + hash.toHex().toStdString();
}

}  // namespace USRApi

extern "C" {

int32_t USRGetCurrentUser(char* buffer, int32_t size)
{
    if (!buffer || size < 1)
        return -2;
    const auto p = Project::Current();
    if (!p || p->Operator.Name.empty())
        return -1;
    const std::string name = Cp1251::FromUtf8(p->Operator.Name);
    // One byte is kept for the zero: with size 5, a name of 8 bytes is cut to 4.
    const size_t n = std::min(name.size(), size_t(size - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return 0;
}

int32_t USRCheckUserPassword(const char* password)
{
    if (!password)
        return -2;
    const auto p = Project::Current();
    if (!p || p->Operator.Hash.empty())
        return -1;
    // The stored hash is of the UTF-8 bytes; without this step a Cyrillic password would not
    // match.
    const std::string typed = Cp1251::ToUtf8(password);
    const QByteArray hash = USRApi::detail::Derive(typed, p->Operator.Salt, p->Operator.Iterations);
    return USRApi::detail::SameBytes(hash, p->Operator.Hash) ? 1 : 0;
}
}
