#pragma once

#include <QDateTime>
#include <QHostAddress>
#include <QString>

#include <chrono>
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
    // Where log lines go (without their newline); empty: standard output.
    std::function<void(const QByteArray &line)> logSink;
    // What one connection and all of them together may hold. Tests shorten the timeouts.
    struct Limits {
        // From the connection's start (TLS handshake included) or the first byte of a
        // request to the end of its head.
        std::chrono::milliseconds headerTimeout{10000};
        // A request's body, once its head is in.
        std::chrono::milliseconds bodyTimeout{30000};
        // A kept-alive connection with nothing to read, or an answer the client does not read.
        std::chrono::milliseconds idleTimeout{60000};
        int maxConnections = 1000; // open TCP connections, WebSockets included
        // Connections from one address (an IPv6 /64 counts as one) once their TLS handshake
        // is done; beyond them, and beyond maxConnections, a client gets a 503.
        int maxConnectionsPerAddress = 64;
        // Connections still in their TLS handshake, from all addresses together.
        int maxHandshakes = 256;
        // A client reading an answer must take it at this rate at least, averaged over
        // answerRateWindow; a slower one is cut off.
        qint64 minAnswerBytesPerSecond = 1024;
        std::chrono::milliseconds answerRateWindow{30000};
        qint64 maxHeaderBytes = 16 * 1024;
        qint64 maxBodyBytes = 1024 * 1024;
        int maxWebSockets = 800;
        int maxWebSocketsPerAccount = 16;
        int maxWebSocketsPerAddress = 64;
        qint64 maxWebSocketMessageBytes = 64 * 1024;
        // What a WebSocket may hold unsent (a client that does not read); beyond it the
        // socket is dropped.
        qint64 maxWebSocketBacklogBytes = 1024 * 1024;
        // A WebSocket that sends nothing, not even a ping, for this long is closed.
        std::chrono::milliseconds webSocketIdleTimeout{60000};
    } limits;
    // Memory the cache of full task lists may hold.
    qsizetype listCacheBytes = 64 * 1024 * 1024;
    // Lists are read and encoded on these threads, each with its own connection to the
    // database; writes stay on the server's thread.
    int readThreads = 2;
    // Called on a read thread once a full task list has been read, before it is encoded and
    // kept (tests hold the build there, or make it fail).
    std::function<void()> onListRead;
    // Per client address, in a sliding window: sign-in attempts (login, anonymous) per
    // minute, new accounts per hour, password resets per 15 minutes.
    int signInsPerAddress = 60;
    int accountsPerAddress = 20;
    int resetsPerAddress = 10;
    // Per account: wrong passwords from anywhere before each further one doubles a
    // wait (from 1 s, at most an hour); password resets asked for per hour; password
    // changes per 15 minutes.
    int failedSignInsPerAccount = 10;
    int resetsPerAccount = 3;
    int passwordChangesPerAccount = 5;
    // Password hashing runs on these threads; beyond maxPasswordJobs waiting, a request
    // that needs one gets a 503.
    int passwordThreads = 2;
    int maxPasswordJobs = 64;
    // What one account's tasks may hold in titles, descriptions and checklists together.
    qint64 maxTaskBytesPerAccount = 16 * 1024 * 1024;
    // Suggestions: per account per hour, and open (not done) at once.
    int suggestionsPerHour = 10;
    int maxOpenSuggestions = 20;
};

} // namespace karvo::server
