#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <utility>

namespace karvo::server {

// One request's head as the client sent it.
struct RequestHead {
    QByteArray method;
    QByteArray target;
    bool http10 = false;
    QList<std::pair<QByteArray, QByteArray>> fields; // names in lower case

    // The first value of a field, or an empty one.
    QByteArray value(QByteArrayView name) const;
    bool has(QByteArrayView name) const { return count(name) > 0; }
    qsizetype count(QByteArrayView name) const;
    // Whether a comma-separated field (Connection) holds this token, case-insensitively.
    bool listHas(QByteArrayView name, QByteArrayView token) const;
    // Whether Accept-Encoding lets the answer use this coding: named, or covered by "*",
    // with a weight above zero ("gzip;q=0" refuses gzip).
    bool accepts(QByteArrayView coding) const;
};

// What a head asks of the connection, once its syntax and rules are checked.
struct ParsedHead {
    // An error to answer with (the connection then closes), or 0.
    int status = 0;
    QByteArray error;
    RequestHead head;
    QString path; // percent-decoded, without the query
    QByteArray query;
    // A valid WebSocket upgrade at /ws: the head stays for the WebSocket server to read.
    bool webSocket = false;
    qint64 bodyLength = 0;
    bool expectsContinue = false;
    bool keepAlive = true;
};

// The head's limits beyond which it is refused.
inline constexpr int kMaxHeaderFields = 100;

// Reads a head: its lines, each ending in CRLF, without the empty line that ends it.
// Checks nothing about sizes of the body against limits; a body's length is only read.
ParsedHead parseHead(QByteArrayView text);

} // namespace karvo::server
