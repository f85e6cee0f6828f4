#include "http_front.h"

#include "answer_rate.h"
#include "api.h"
#include "json_writer.h"
#include "log_text.h"
#include "request_head.h"
#include "login_throttle.h"
#include "ws_hub.h"
#include "ws_transport.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

#include <QCoroTask>

#include <cstdio>
#include <utility>

namespace karvo::server {

namespace {

using Limits = ServerOptions::Limits;

// Connections beyond the caps that still get a readable refusal, in all and from one
// address; past these, the connection is dropped at once.
constexpr int kMaxRefusing = 128;
constexpr int kMaxRefusingPerAddress = 4;
// Bytes taken from the kernel ahead of what is being handled.
constexpr qint64 kReadBufferBytes = 64 * 1024;
// An answer goes to the socket in pieces of this size, each once the previous one is
// nearly out: a client that does not read holds one piece, not the whole answer.
constexpr qint64 kWriteChunkBytes = 64 * 1024;
// A refused body up to this size is read and dropped before the answer; a larger one
// gets the answer at once and the connection closes.
constexpr qint64 kMaxDiscardBytes = 8 * 1024 * 1024;
// How often an answer going out slowly has its rate looked at (at most; a shorter window
// is looked at once per window).
constexpr std::chrono::milliseconds kRateCheckInterval{1000};

const char *reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 410:
        return "Gone";
    case 413:
        return "Content Too Large";
    case 417:
        return "Expectation Failed";
    case 422:
        return "Unprocessable Content";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

// ---- the listening socket ----

class HttpFront::Listener : public QTcpServer {
public:
    explicit Listener(HttpFront &front) : m_front(front) {}

protected:
    void incomingConnection(qintptr descriptor) override { m_front._adopt(descriptor); }

private:
    HttpFront &m_front;
};

// ---- one connection until it closes or is upgraded ----

class HttpFront::Connection : public QObject {
public:
    Connection(HttpFront &front, QSslSocket *socket, std::shared_ptr<Slot> slot)
        : QObject(socket), m_front(front), m_socket(socket), m_slot(std::move(slot)),
          m_rate(front.m_options.limits.minAnswerBytesPerSecond,
                 front.m_options.limits.answerRateWindow)
    {
        connect(socket, &QSslSocket::encryptedBytesWritten, this,
                [this](qint64 n) { m_handedOver += n; });
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &Connection::_onTimeout);
        connect(socket, &QSslSocket::encrypted, this, &Connection::_onEncrypted);
        connect(socket, &QSslSocket::readyRead, this, &Connection::_process);
        connect(socket, &QSslSocket::bytesWritten, this, &Connection::_onWritten);
        connect(socket, &QSslSocket::encryptedBytesWritten, this, &Connection::_onWritten);
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QSslSocket::errorOccurred, this, [this] {
            if (m_socket->state() != QAbstractSocket::ConnectedState)
                m_socket->deleteLater();
        });
        socket->setReadBufferSize(kReadBufferBytes);
        // Covers the TLS handshake and the first request's head.
        _arm(m_front.m_options.limits.headerTimeout);
        socket->startServerEncryption();
    }

private:
    enum class State { Handshake, Idle, Head, Body, Handling, Writing, Closing };

    void _arm(std::chrono::milliseconds timeout) { m_timer.start(timeout); }

    void _onEncrypted()
    {
        if (m_slot->refused || !m_front._settle(*m_slot)) {
            _fail(503, "The server is busy; try again later");
            return;
        }
        m_state = State::Idle;
        _process();
    }

    bool _answerPending() const
    {
        return m_outOffset < m_out.size() || m_socket->bytesToWrite() > 0 ||
               m_socket->encryptedBytesToWrite() > 0;
    }

    qint64 _nowMs() const { return m_front.m_options.now().toMSecsSinceEpoch(); }
    // Bytes handed to the kernel for the client (what the kernel's buffers take counts as
    // taken).
    qint64 _taken() const { return m_handedOver; }
    std::chrono::milliseconds _rateCheckInterval() const
    {
        return std::min(m_front.m_options.limits.answerRateWindow, kRateCheckInterval);
    }

    void _onTimeout()
    {
        // An answer being read keeps the connection while the client takes it at the least
        // rate.
        if ((m_state == State::Writing || m_state == State::Closing) && _answerPending() &&
            m_rate.keep(_nowMs(), _taken())) {
            _arm(_rateCheckInterval());
            return;
        }
        // A slow head or body, an idle keep-alive, or an answer the client does not read.
        _cut();
    }

    void _cut()
    {
        m_state = State::Closing;
        m_timer.stop();
        m_socket->abort();
        m_socket->deleteLater();
    }

    // Feeds the socket the next pieces of the answer; true when all of it is handed over.
    bool _pump()
    {
        while (m_outOffset < m_out.size() &&
               m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite() < kWriteChunkBytes) {
            const qint64 n = std::min<qint64>(kWriteChunkBytes, m_out.size() - m_outOffset);
            m_socket->write(m_out.constData() + m_outOffset, n);
            m_outOffset += n;
        }
        if (m_outOffset < m_out.size())
            return false;
        m_out.clear();
        m_outOffset = 0;
        return true;
    }

    void _onWritten()
    {
        if (m_state != State::Writing && m_state != State::Closing)
            return;
        const bool handedOver = _pump();
        // The client's next request waits until the answer is out; the rate is looked at
        // by the timer.
        if (!handedOver || m_socket->bytesToWrite() > 0 || m_socket->encryptedBytesToWrite() > 0)
            return;
        if (m_state == State::Closing) {
            m_socket->disconnectFromHost();
            return;
        }
        m_state = State::Idle;
        _arm(m_front.m_options.limits.idleTimeout);
        _process();
    }

    void _process()
    {
        while (m_state == State::Idle || m_state == State::Head || m_state == State::Body) {
            if (m_state == State::Body) {
                if (!_readBody())
                    return;
                continue;
            }
            if (m_socket->bytesAvailable() == 0)
                return;
            if (m_state == State::Idle) {
                m_state = State::Head;
                // The first head is timed from the connection's start (handshake included);
                // a later one from its first byte.
                if (!m_firstRequest)
                    _arm(m_front.m_options.limits.headerTimeout);
                m_firstRequest = false;
            }
            if (!_readHead())
                return;
        }
    }

    // Reads a complete head if there is one; false when more bytes are needed or the
    // connection is done.
    bool _readHead()
    {
        const qint64 limit = m_front.m_options.limits.maxHeaderBytes;
        const QByteArray peeked = m_socket->peek(limit + 4);
        const qsizetype end = peeked.indexOf("\r\n\r\n");
        if (end < 0) {
            if (peeked.size() >= limit + 4)
                _fail(431, "Request header too large");
            return false;
        }
        m_started.start();
        ParsedHead parsed = parseHead(QByteArrayView(peeked).first(end + 2));
        m_head = std::move(parsed.head);
        m_path = parsed.path;
        m_query = parsed.query;
        m_keepAlive = parsed.keepAlive;
        if (parsed.webSocket) {
            // The head stays in the socket: the WebSocket server reads it again.
            m_front._log(m_head.method, m_path, 101, m_started.nsecsElapsed());
            m_state = State::Closing;
            m_timer.stop();
            m_socket->disconnect(this);
            QSslSocket *socket = m_socket;
            deleteLater();
            m_front._upgrade(socket, end + 4);
            return false;
        }
        m_socket->skip(end + 4);
        if (parsed.status != 0) {
            _fail(parsed.status, parsed.error);
            return false;
        }
        m_bodyLength = parsed.bodyLength;
        m_body.clear();
        m_discarded = -1;
        if (m_bodyLength > m_front.m_options.limits.maxBodyBytes) {
            // Refused from the head alone. A body a little too large is read and dropped
            // first, so that a client still sending it gets to see the answer.
            if (m_bodyLength > kMaxDiscardBytes) {
                _fail(413, "Request too large");
                return false;
            }
            m_discarded = 0;
            m_state = State::Body;
            _arm(m_front.m_options.limits.bodyTimeout);
            return true;
        }
        if (m_bodyLength > 0) {
            if (parsed.expectsContinue)
                m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            m_body.reserve(m_bodyLength);
            m_state = State::Body;
            _arm(m_front.m_options.limits.bodyTimeout);
            return true;
        }
        _dispatch();
        return true;
    }

    bool _readBody()
    {
        if (m_discarded >= 0) {
            m_discarded +=
                m_socket->skip(std::min(m_bodyLength - m_discarded, m_socket->bytesAvailable()));
            if (m_discarded < m_bodyLength)
                return false;
            _fail(413, "Request too large");
            return false;
        }
        const qint64 missing = m_bodyLength - m_body.size();
        if (missing > 0 && m_socket->bytesAvailable() > 0)
            m_body += m_socket->read(std::min(missing, m_socket->bytesAvailable()));
        if (m_body.size() < m_bodyLength)
            return false;
        _dispatch();
        return true;
    }

    void _dispatch()
    {
        const bool keepAlive = m_keepAlive;
        if (m_path == QLatin1String("/ws")) {
            m_body.clear();
            _answer({400, errorJson(QStringLiteral("WebSocket only"))}, keepAlive);
            return;
        }
        ApiRequest r;
        r.method = m_head.method;
        r.path = m_path;
        r.query = QUrlQuery(QString::fromLatin1(m_query));
        r.body = std::exchange(m_body, {});
        r.authorization = m_head.value("authorization");
        r.peer = m_socket->peerAddress();
        r.acceptsGzip = m_head.accepts("gzip");
        // Nothing more is read until the answer is out.
        m_state = State::Handling;
        m_timer.stop();
        _handle(std::move(r), keepAlive);
    }

    // Started without being awaited: Api::handle never throws.
    QCoro::Task<> _handle(ApiRequest r, bool keepAlive)
    {
        QPointer<Connection> self(this);
        ApiResponse res = co_await m_front.m_api.handle(std::move(r));
        // A connection gone meanwhile drops the answer.
        if (!self)
            co_return;
        _answer(std::move(res), keepAlive);
    }

    void _answer(ApiResponse res, bool keepAlive)
    {
        const bool gzipOk = m_head.accepts("gzip");
        // The reads on the pool come compressed; what is left is compressed here.
        if (gzipOk && res.gzipBody.isEmpty() && res.body.size() > Api::kCompressAboveBytes)
            res.gzipBody = gzipCompress(res.body);
        const bool gzip = gzipOk && !res.gzipBody.isEmpty();
        _write(res.status, gzip ? res.gzipBody : res.body, gzip, !keepAlive,
               m_head.method == "HEAD", res.headers);
        m_front._log(m_head.method, m_path, res.status, m_started.nsecsElapsed());
    }

    // Answers with an error and closes the connection once the answer is out.
    void _fail(int status, const QByteArray &message)
    {
        _write(status, errorJson(QString::fromUtf8(message)), false, true, false);
        if (!m_head.method.isEmpty())
            m_front._log(m_head.method, m_path, status, m_started.nsecsElapsed());
    }

    void _write(int status, const QByteArray &body, bool gzip, bool close, bool headOnly,
                const QList<std::pair<QByteArray, QByteArray>> &headers = {})
    {
        QByteArray out;
        out.reserve(body.size() + 160);
        out += "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
        out += "Content-Type: application/json\r\n";
        if (gzip)
            out += "Content-Encoding: gzip\r\n";
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        if (status == 503)
            out += "Retry-After: 5\r\n";
        for (const auto &[name, value] : headers)
            out += name + ": " + value + "\r\n";
        if (close)
            out += "Connection: close\r\n";
        out += "\r\n";
        m_socket->write(out);
        // The body is often a cached list: it is shared here, not copied.
        m_out = headOnly ? QByteArray() : body;
        m_outOffset = 0;
        m_state = close ? State::Closing : State::Writing;
        m_rate.start(_nowMs(), _taken());
        _arm(_rateCheckInterval());
        if (_pump() && close)
            m_socket->disconnectFromHost();
    }

    HttpFront &m_front;
    QSslSocket *m_socket;
    std::shared_ptr<Slot> m_slot;
    State m_state = State::Handshake;
    QTimer m_timer;
    RequestHead m_head;
    QString m_path;
    QByteArray m_query;
    bool m_keepAlive = true;
    qint64 m_bodyLength = 0;
    QByteArray m_body;
    qint64 m_discarded = -1; // bytes of a refused body dropped so far, or -1
    QElapsedTimer m_started;
    QByteArray m_out; // the answer's body not yet handed to the socket
    qint64 m_outOffset = 0;
    AnswerRate m_rate;       // of the answer going out
    qint64 m_handedOver = 0; // encrypted bytes given to the kernel
    bool m_firstRequest = true;
};

// ---- the front ----

HttpFront::HttpFront(Api &api, WsHub &hub, const ServerOptions &options, QObject *parent)
    : QObject(parent), m_api(api), m_hub(hub), m_options(options),
      m_listener(std::make_unique<Listener>(*this))
{
    m_webSockets =
        new QWebSocketServer(QStringLiteral("karvo-server"), QWebSocketServer::NonSecureMode, this);
    m_webSockets->setHandshakeTimeout(m_options.limits.headerTimeout);
    connect(m_webSockets, &QWebSocketServer::newConnection, this, &HttpFront::_takeWebSockets);
}

HttpFront::~HttpFront()
{
    m_listener.reset();
    // The open connections are children; they go before the objects they call into.
    const auto sockets = findChildren<QSslSocket *>(Qt::FindDirectChildrenOnly);
    for (QSslSocket *s : sockets) {
        s->disconnect();
        s->abort();
        delete s;
    }
}

void HttpFront::setTls(const QSslCertificate &certificate, const QSslKey &key)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificate);
    tls.setPrivateKey(key);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    tls.setAllowedNextProtocols({QByteArray("http/1.1")});
    m_tls = tls;
}

quint16 HttpFront::listen(const QHostAddress &address, quint16 port)
{
    if (!m_listener->listen(address, port))
        return 0;
    return m_listener->serverPort();
}

void HttpFront::_adopt(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setSslConfiguration(m_tls);
    const Limits &limits = m_options.limits;
    auto slot = std::make_shared<Slot>();
    slot->address = addressKey(socket->peerAddress());
    // A place is taken only once the handshake is done; those in their handshake have their
    // own cap, so idle TCP connections cannot fill the server.
    const bool refuse = m_byAddress.value(slot->address) >= limits.maxConnectionsPerAddress ||
                        m_handshaking >= limits.maxHandshakes || m_open >= limits.maxConnections;
    if (refuse) {
        if (m_refusing >= kMaxRefusing ||
            m_refusingByAddress.value(slot->address) >= kMaxRefusingPerAddress) {
            socket->abort();
            delete socket;
            return;
        }
        slot->refused = true;
        ++m_refusing;
        ++m_refusingByAddress[slot->address];
    } else {
        slot->handshaking = true;
        ++m_handshaking;
        ++m_byAddress[slot->address];
    }
    connect(socket, &QObject::destroyed, this, [this, slot] { _release(*slot); });
    new Connection(*this, socket, slot);
}

bool HttpFront::_settle(Slot &slot)
{
    if (!slot.handshaking)
        return !slot.refused;
    slot.handshaking = false;
    --m_handshaking;
    if (m_open >= m_options.limits.maxConnections) {
        // Refused after all: it no longer counts for its address either.
        if (--m_byAddress[slot.address] <= 0)
            m_byAddress.remove(slot.address);
        slot.refused = true;
        ++m_refusing;
        ++m_refusingByAddress[slot.address];
        return false;
    }
    slot.open = true;
    ++m_open;
    return true;
}

void HttpFront::_release(const Slot &slot)
{
    if (slot.refused) {
        --m_refusing;
        if (--m_refusingByAddress[slot.address] <= 0)
            m_refusingByAddress.remove(slot.address);
        return;
    }
    if (slot.handshaking)
        --m_handshaking;
    if (slot.open)
        --m_open;
    if (--m_byAddress[slot.address] <= 0)
        m_byAddress.remove(slot.address);
}

void HttpFront::_upgrade(QSslSocket *socket, qint64 headBytes)
{
    // From here the WebSocket server owns the connection, through a transport that checks
    // the client's frames before the WebSocket reads them, and decides when it goes.
    disconnect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    const qint64 buffer = 2 * m_options.limits.maxWebSocketMessageBytes + 4096;
    socket->setReadBufferSize(buffer);
    auto *transport = new WsTransport(socket, headBytes, buffer);
    m_upgrading.removeAll(nullptr);
    m_upgrading.append(transport);
    m_webSockets->handleConnection(transport);
}

void HttpFront::_takeWebSockets()
{
    while (m_webSockets->hasPendingConnections()) {
        std::unique_ptr<QWebSocket> ws(m_webSockets->nextPendingConnection());
        if (!ws)
            continue;
        ws->setMaxAllowedIncomingMessageSize(quint64(m_options.limits.maxWebSocketMessageBytes));
        ws->setMaxAllowedIncomingFrameSize(quint64(m_options.limits.maxWebSocketMessageBytes));
        // The TCP connection under it: its unsent bytes tell how far behind the client is.
        WsTransport *transport = nullptr;
        for (const QPointer<WsTransport> &t : std::as_const(m_upgrading)) {
            if (t && t->peerPort() == ws->peerPort() && t->peerAddress() == ws->peerAddress()) {
                transport = t;
                break;
            }
        }
        m_upgrading.removeAll(transport);
        m_upgrading.removeAll(nullptr);
        try {
            m_hub.accept(std::move(ws), transport ? transport->connection() : nullptr);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "karvo-server: WebSocket not accepted: %s\n",
                         printable(e.what()).constData());
        } catch (...) {
            std::fprintf(stderr, "karvo-server: WebSocket not accepted\n");
        }
    }
}

void HttpFront::_log(const QByteArray &method, const QString &path, int status, qint64 nsecs)
{
    if (!m_options.logRequests)
        return;
    const QByteArray line = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toLatin1() + ' ' +
                            printable(QString::fromLatin1(method)) + ' ' + printable(path) + ' ' +
                            QByteArray::number(status) + ' ' +
                            QByteArray::number(double(nsecs) / 1e6, 'f', 1) + " ms";
    if (m_options.logSink) {
        m_options.logSink(line);
        return;
    }
    std::fprintf(stdout, "%s\n", line.constData());
    std::fflush(stdout);
}

} // namespace karvo::server
