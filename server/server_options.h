#pragma once

#include <QDateTime>
#include <QHostAddress>
#include <QString>

#include <functional>

namespace karvo::server {

// How one server instance runs. Tests start it on port 0 with a temporary data dir.
struct ServerOptions {
    QString dataDir;
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 8443;
    // Both empty: a self-signed certificate is made (or reused) in the data dir.
    QString certFile;
    QString keyFile;
    // Wall time; injectable so code expiry, throttling and deletion dates can be tested.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    // Log one line per request to the console.
    bool logRequests = true;
    // Memory the cache of full task lists may hold.
    qsizetype listCacheBytes = 64 * 1024 * 1024;
    // Per client address, in a sliding window: sign-in attempts (login, anonymous) per
    // minute, new accounts per hour, password resets per 15 minutes.
    int signInsPerAddress = 60;
    int accountsPerAddress = 20;
    int resetsPerAddress = 10;
};

} // namespace karvo::server
