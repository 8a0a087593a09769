/*
 * Makes and checks the stored start-up password with libsodium's Argon2id string functions. Both
 * sides upper-case the text and encode it as UTF-8 before hashing, so "abc" typed later matches a
 * verifier made from "ABC". CheckPassword takes one of three routes: an empty stored value matches
 * nothing; a value without the Argon2id prefix is compared as plain text ignoring case; and a
 * verifier is hashed only after IsVerifierCostAcceptable has read and accepted its parameters.
 */
#include "data/PasswordVerifier.h"

#include <QRegularExpression>

#include <sodium.h>

#include <stdexcept>

namespace tavrel {

namespace {

void ensureSodium()
{
    // sodium_init runs once per process through the static; a failed start is remembered, and
    // every later call throws.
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
    // Only the prefix is checked here; whether the rest can be read is left to
    // IsVerifierCostAcceptable and the verification itself.
    return stored.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX));
}

bool IsVerifierCostAcceptable(const QString& stored)
{
    // A plain-text or empty value has no cost to bound, so it passes; CheckPassword deals with it.
    if (!IsPasswordVerifier(stored))
        return true;
    static const QRegularExpression parameters(
        QStringLiteral("^\\$argon2id\\$v=\\d+\\$m=(\\d{1,12}),t=(\\d{1,12}),p=(\\d{1,12})\\$"));
    const QRegularExpressionMatch m = parameters.match(stored);
    if (!m.hasMatch())
        return false;
    const quint64 memoryKiB = m.captured(1).toULongLong();
    const quint64 passes = m.captured(2).toULongLong();
    const quint64 lanes = m.captured(3).toULongLong();
    // The string gives memory in KiB while the libsodium limit is in bytes, hence the division by
    // 1024 before allowing four times the limit.
    return memoryKiB <= 4 * (crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024) &&
           passes <= 4 * crypto_pwhash_OPSLIMIT_INTERACTIVE && lanes >= 1 && lanes <= 4;
}

bool CheckPassword(const QString& typed, const QString& stored)
{
    if (stored.isEmpty())
        return false;
    if (!IsPasswordVerifier(stored))
        return typed.compare(stored, Qt::CaseInsensitive) == 0;
    if (!IsVerifierCostAcceptable(stored))
        return false;
    ensureSodium();
    const QByteArray verifier = stored.toLatin1();
    const QByteArray secret = typed.toUpper().toUtf8();
    return crypto_pwhash_str_verify(verifier.constData(), secret.constData(),
                                    quint64(secret.size())) == 0;
}

} // namespace tavrel
