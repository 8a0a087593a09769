#include "PasswordVerifier.h"

#include <sodium.h>

#include <stdexcept>

namespace tavrel {

namespace {

void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

} // namespace

QString MakePasswordVerifier(const QString& password)
{
    ensureSodium();
    const QByteArray secret = password.toUpper().toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, secret.constData(), quint64(secret.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while making the password verifier");
    return QString::fromLatin1(out);
}

bool IsPasswordVerifier(const QString& stored)
{
    return stored.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX));
}

bool CheckPassword(const QString& typed, const QString& stored)
{
    if (stored.isEmpty())
        return false;
    if (!IsPasswordVerifier(stored))
        return typed.compare(stored, Qt::CaseInsensitive) == 0;
    ensureSodium();
    const QByteArray verifier = stored.toLatin1();
    const QByteArray secret = typed.toUpper().toUtf8();
    return crypto_pwhash_str_verify(verifier.constData(), secret.constData(),
                                    quint64(secret.size())) == 0;
}

} // namespace tavrel
