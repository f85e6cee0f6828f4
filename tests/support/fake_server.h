#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>

#include <chrono>
#include <functional>
#include <memory>

class QSslSocket;
class QWebSocket;
class QWebSocketServer;

namespace karvo::test {

// The scripted answer to one method and path.
struct FakeResponse {
    enum class Action {
        Respond,         // status, headers and body after delay
        Drop,            // close the connection without answering
        Hang,            // never answer, keep the connection open
        Raw,             // write body as the whole answer (malformed HTTP), then close
        Hold,            // answer like Respond, but only once releaseHeld() is called
        HeadThenSilence, // the status line and headers announcing body, then nothing more
    };

    int status = 200;
    QByteArray body;
    std::chrono::milliseconds delay{0};
    Action action = Action::Respond;

    static FakeResponse json(int status, const QByteArray &body)
    {
        FakeResponse r;
        r.status = status;
        r.body = body;
        return r;
    }
    static FakeResponse withAction(Action action, const QByteArray &body = {})
    {
        FakeResponse r;
        r.action = action;
        r.body = body;
        return r;
    }
};

// One request as the fake server read it.
struct RecordedRequest {
    QByteArray method;
    QByteArray target;  // the request target as sent, e.g. "/api/tasks/a%2Fb?date=2025-03-14"
    QByteArray rawPath; // the target without the query, still encoded: "/api/tasks/a%2Fb"
    QString path;       // rawPath decoded, e.g. "/api/tasks/a/b" (hides how it was encoded)
    QString query;      // the raw query, empty when there was none
    bool hasQuery = false;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    QUrlQuery urlQuery() const { return QUrlQuery(query); }
    QJsonObject jsonBody() const;
};

// Paths of the test certificates (tests/data/tls): a CA and a localhost server certificate
// signed by it.
QString testCaFile();
QSslConfiguration testServerSslConfiguration();

// A scriptable HTTPS server on 127.0.0.1 for client tests: per method and path a status,
// body, delay, held, dropped or hung connection, a head without its body, or a malformed
// answer; unscripted requests get 404 {"error": "Not found"} (or the fallback). Every request
// is recorded. With stallTls set, connections are accepted but the TLS handshake is never
// answered.
class FakeServer : public QTcpServer {
    Q_OBJECT
public:
    explicit FakeServer(QObject *parent = nullptr);
    ~FakeServer() override;

    // Listens on 127.0.0.1 at a free port.
    bool start();
    // "127.0.0.1:PORT", the value of the server setting.
    QString hostSetting() const;

    // path: as it appears on the wire, percent-encoding included ("/api/tasks/a%2Fb"): a
    // request matches only when it was encoded exactly so.
    // `path` may carry a query ("/api/tasks?date=2025-03-12"): it then answers only that.
    void on(const QByteArray &method, const QString &path, FakeResponse response);
    // The answer to every request without a script of its own (404 {"error": "Not found"}
    // unless set).
    void setFallback(FakeResponse response) { m_fallback = std::move(response); }
    // Sends every answer held back so far (Action::Hold), in the order they were asked.
    void releaseHeld();
    int heldCount() const { return int(m_held.size()); }
    void setStallTls(bool stall) { m_stallTls = stall; }

    const QList<RecordedRequest> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    // TCP connections accepted so far.
    int connectionCount() const { return m_connections; }

    // A port on 127.0.0.1 where nothing listens (connections are refused).
    static quint16 unusedPort();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    struct Conn;
    void _onReadyRead(QSslSocket *socket);
    void _answer(QSslSocket *socket, const RecordedRequest &req);

    QHash<QString, FakeResponse> m_script; // "METHOD /path"
    FakeResponse m_fallback = FakeResponse::json(404, R"({"error":"Not found"})");
    QList<RecordedRequest> m_requests;
    QHash<QSslSocket *, QByteArray> m_buffers;
    QList<std::function<void()>> m_held;
    QSslConfiguration m_ssl;
    bool m_stallTls = false;
    int m_connections = 0;
};

// A secure WebSocket server on 127.0.0.1 for the live-update channel. Records the token
// of every connection, can greet with {"event": "connected"}, answers pings, refuses
// connections, sends frames and closes the current connection.
class FakeWebSocketServer : public QObject {
    Q_OBJECT
public:
    explicit FakeWebSocketServer(QObject *parent = nullptr);
    ~FakeWebSocketServer() override;

    bool start();
    void stop(); // stop listening: new connections are refused
    QString hostSetting() const;

    // Close every new connection right after the handshake.
    void setRejectConnections(bool reject) { m_reject = reject; }
    // Close every new connection right after the handshake with a close frame of code and
    // reason, as the reference server refuses a token it does not know (1008
    // "Unauthorized"). An empty reason turns it off.
    void setCloseWith(int code, const QString &reason)
    {
        m_closeCode = code;
        m_closeReason = reason;
    }
    // Send {"event": "connected"} to every accepted connection.
    void setGreet(bool greet) { m_greet = greet; }
    // Answer {"event": "ping"} with {"event": "pong"} (on by default). Off, the connection
    // stays open but sends nothing, as one that went half-open.
    void setAnswerPings(bool answer) { m_answerPings = answer; }

    // Connections accepted (handshake completed), including rejected ones.
    int connectionCount() const { return m_accepted; }
    // The "token" query value of each accepted connection, in order.
    const QStringList &tokens() const { return m_tokens; }
    // Text frames received from clients, in order.
    const QStringList &received() const { return m_received; }
    // The newest open connection, or null.
    QWebSocket *current() const;

    void sendText(const QString &text);
    void sendBinary(const QByteArray &data);
    void closeCurrent();

Q_SIGNALS:
    void clientConnected();

private:
    std::unique_ptr<QWebSocketServer> m_server;
    QList<QPointer<QWebSocket>> m_sockets;
    QStringList m_tokens;
    QStringList m_received;
    int m_accepted = 0;
    quint16 m_port = 0;
    bool m_reject = false;
    int m_closeCode = 0;
    QString m_closeReason;
    bool m_greet = true;
    bool m_answerPings = true;
};

} // namespace karvo::test
