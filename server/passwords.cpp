/*
 * Wraps libsodium and Qt for the server's secrets. It covers argon2id hashing and checking of
 * passwords, random tokens, digit codes and passwords, SHA-256 digests of stored secrets, and
 * record ids. Each libsodium-based function first makes sure the library is initialised.
 */
#include "passwords.h"

#include <QCryptographicHash>
#include <QUuid>

#include <sodium.h>

#include <stdexcept>

namespace karvo::server {

namespace {

constexpr unsigned long long kOpsLimit = 2;
constexpr size_t kMemLimit = 19u * 1024u * 1024u;

void ensureSodium()
{
    // As a function-local static, sodium_init runs once even across threads. A failure is
    // remembered, so every later call throws as well.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium cannot be initialised");
}

} // namespace

QString hashPassword(const QString &password)
{
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // Writes a NUL-terminated string that encodes the algorithm, its limits and the salt into out,
    // which fromLatin1 then reads up to the NUL.
    if (crypto_pwhash_str_alg(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                              kOpsLimit, kMemLimit, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hashing failed (out of memory)");
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &password, const QString &encodedHash)
{
    ensureSodium();
    // An empty stored hash never matches any password.
    if (encodedHash.isEmpty())
        return false;
    const QByteArray utf8 = password.toUtf8();
    const QByteArray stored = encodedHash.toLatin1();
    // The limits are read from the stored string, so hashes made with other limits still verify.
    return crypto_pwhash_str_verify(stored.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}

QString newSessionToken()
{
    ensureSodium();
    QByteArray raw(32, Qt::Uninitialized);
    randombytes_buf(raw.data(), size_t(raw.size()));
    return QString::fromLatin1(
        raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString secretHash(const QString &secret)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString randomDigits(int n)
{
    ensureSodium();
    QString out;
    for (int i = 0; i < n; ++i)
        out.append(QChar('0' + int(randombytes_uniform(10))));
    return out;
}

QString randomPassword(int length)
{
    ensureSodium();
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    // n is 56 because sizeof counts the terminating NUL, which must never be picked.
    const uint32_t n = sizeof(alphabet) - 1;
    QString out;
    for (int i = 0; i < length; ++i)
        out.append(QChar(alphabet[randombytes_uniform(n)]));
    return out;
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace karvo::server
