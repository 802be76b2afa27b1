/*
 * Hashes typed operator passwords into Argon2id strings with libsodium and checks typed ones
 * against a stored string. Both directions convert the typed text to UTF-8, and must go on doing
 * so alike, or existing digests stop matching.
 */
#include "core/Passwords.h"

#include "platform/loader/Libsodium.h"

namespace {

const QLatin1String Marker("$argon2id$");

bool sodiumReady()
{
    // The static runs sodium_init once; the call returns 1 when the library is already
    // initialised, hence >= 0.
    static const bool ready = libsodium::sodium_init() >= 0;
    return ready;
}

} // namespace

bool IsProtectedPassword(const QString &stored)
{
    return stored.startsWith(Marker);
}

QString ProtectPassword(const QString &typed)
{
    // An empty result, here or below, means failure and is no digest to store: PasswordMatches
    // reads an empty stored value as no password.
    if (!sodiumReady())
        return {};
    const QByteArray password = typed.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (libsodium::crypto_pwhash_str_alg(out, password.constData(), size_t(password.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool PasswordMatches(const QString &typed, const QString &stored)
{
    if (stored.isEmpty())
        return typed.isEmpty();
    if (!IsProtectedPassword(stored))
        return false; // never compared in clear
    if (!sodiumReady())
        return false;
    const QByteArray digest = stored.toLatin1();
    const QByteArray password = typed.toUtf8();
    return libsodium::crypto_pwhash_str_verify(digest.constData(), password.constData(), size_t(password.size())) == 0;
}
