#pragma once

#include <QDateTime>
#include <QString>

namespace karvo::server {

// Writes a self-signed certificate for localhost, 127.0.0.1 and ::1 (as subject
// alternative names) and its private key (0600). Throws std::runtime_error.
void generateSelfSignedCertificate(const QString &certPath, const QString &keyPath,
                                   const QDateTime &now = QDateTime::currentDateTimeUtc());

} // namespace karvo::server
