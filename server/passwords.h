#pragma once

#include <QByteArray>
#include <QString>

namespace karvo::server {

// argon2id (libsodium), 2 passes over 19 MiB at least; encoded string with its parameters.
QString hashPassword(const QString &password);
bool verifyPassword(const QString &password, const QString &encodedHash);

// 256 random bits, base64url without padding (43 characters).
QString newSessionToken();
// What is stored instead of a token or a one-time code: SHA-256, hex.
QString secretHash(const QString &secret);
// n random decimal digits (uniform).
QString randomDigits(int n);
// A mailed password: letters and digits without look-alikes.
QString randomPassword(int length = 12);
// A new record id (UUID v4 text).
QString newId();

} // namespace karvo::server
