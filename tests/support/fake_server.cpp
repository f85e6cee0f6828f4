/*
 * Runs the HTTPS and secure WebSocket fakes on the test certificates. FakeServer wraps each
 * accepted TCP connection in a QSslSocket and appends its decrypted bytes to a per-socket buffer.
 * It cuts complete HTTP/1.1 requests out of that buffer (the head up to the blank line, the body
 * by Content-Length), records each one and answers it with the FakeResponse scripted under "METHOD
 * path". The answer goes out at once, after its delay, or waits in m_held until releaseHeld().
 * FakeWebSocketServer applies the reject, close, greet and ping settings to each connection as its
 * handshake completes, records tokens and text frames, and keeps only normal connections for
 * current().
 */
#include "fake_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

#include <utility>

namespace karvo::test {

namespace {

QString testDataDir()
{
    // KARVO_TEST_DATA wins; otherwise the path is ../data beside this source file as the compiler
    // named it, which is tests/data.
    const QString fromEnv = qEnvironmentVariable("KARVO_TEST_DATA");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(QStringLiteral("../data"));
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read test file %s", qPrintable(path));
    return f.readAll();
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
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
    case 409:
        return "Conflict";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

QJsonObject RecordedRequest::jsonBody() const
{
    // A body that is not a JSON object yields an empty object rather than an error.
    return QJsonDocument::fromJson(body).object();
}

QString testCaFile()
{
    return testDataDir() + QStringLiteral("/tls/ca.pem");
}

QSslConfiguration testServerSslConfiguration()
{
    const QString dir = testDataDir() + QStringLiteral("/tls/");
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificateChain(
        QSslCertificate::fromData(readFile(dir + QStringLiteral("server.pem"))));
    conf.setPrivateKey(QSslKey(readFile(dir + QStringLiteral("server.key")), QSsl::Ec));
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    return conf;
}

// --- FakeServer ---------------------------------------------------------------------------

FakeServer::FakeServer(QObject *parent) : QTcpServer(parent), m_ssl(testServerSslConfiguration()) {}

FakeServer::~FakeServer()
{
    // The sockets' handlers use members that are gone once QObject deletes the children.
    for (QSslSocket *socket : findChildren<QSslSocket *>()) {
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        delete socket;
    }
}

bool FakeServer::start()
{
    return listen(QHostAddress::LocalHost, 0);
}

QString FakeServer::hostSetting() const
{
    return QStringLiteral("127.0.0.1:%1").arg(serverPort());
}

void FakeServer::on(const QByteArray &method, const QString &path, FakeResponse response)
{
    m_script.insert(QString::fromLatin1(method) + u' ' + path, std::move(response));
}

void FakeServer::releaseHeld()
{
    // The list is emptied before any send runs, so each held answer goes out once and heldCount()
    // is zero afterwards.
    const QList<std::function<void()>> held = std::exchange(m_held, {});
    for (const auto &send : held)
        send();
}

quint16 FakeServer::unusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void FakeServer::incomingConnection(qintptr socketDescriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    ++m_connections;
    connect(socket, &QSslSocket::disconnected, socket, [this, socket] {
        m_buffers.remove(socket);
        socket->deleteLater();
    });
    // Without a configuration, a readyRead handler or startServerEncryption, the client's
    // handshake is never answered.
    if (m_stallTls)
        return; // read nothing, answer nothing
    socket->setSslConfiguration(m_ssl);
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { _onReadyRead(socket); });
    // A client that rejects our certificate aborts the handshake; nothing to do here.
    connect(socket, &QSslSocket::sslErrors, socket, [](const QList<QSslError> &) {});
    socket->startServerEncryption();
}

void FakeServer::_onReadyRead(QSslSocket *socket)
{
    QByteArray &buf = m_buffers[socket];
    buf += socket->readAll();
    // One read may bring several pipelined requests, or part of one: the loop takes every complete
    // request in order and keeps the rest for the next readyRead.
    for (;;) {
        const qsizetype headerEnd = buf.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buf.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        RecordedRequest req;
        req.method = requestLine.value(0);
        const QByteArray target = requestLine.value(1);
        req.target = target;
        const qsizetype q = target.indexOf('?');
        // Example: target "/x?y=1" gives rawPath "/x", query "y=1" and hasQuery true; "/x?" has a
        // query that is empty.
        req.rawPath = q < 0 ? target : target.left(q);
        req.path = QUrl::fromPercentEncoding(req.rawPath);
        req.hasQuery = q >= 0;
        req.query = q < 0 ? QString() : QString::fromLatin1(target.mid(q + 1));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                req.headers.insert(line.left(colon).trimmed().toLower(),
                                   line.mid(colon + 1).trimmed());
        }
        // A missing or unreadable Content-Length counts as 0, so such a request ends at its head.
        const qsizetype length = req.headers.value("content-length", "0").toLongLong();
        // Example: a 40-byte head with Content-Length 10 needs 40 + 4 + 10 = 54 buffered bytes;
        // with fewer, the loop waits for more.
        if (buf.size() < headerEnd + 4 + length)
            return;
        req.body = buf.mid(headerEnd + 4, length);
        buf.remove(0, headerEnd + 4 + length);
        m_requests.append(req);
        // Recorded before it is answered, so a request that hangs or is dropped still shows in
        // requests().
        _answer(socket, req);
    }
}

void FakeServer::_answer(QSslSocket *socket, const RecordedRequest &req)
{
    // An answer scripted for the path with its query wins over one for the bare path.
    const QString plain = QString::fromLatin1(req.method + ' ' + req.rawPath);
    // A target whose query has no script of its own falls back to the bare path, then to
    // m_fallback.
    const QString withQuery = plain + QLatin1Char('?') + req.query;
    const FakeResponse r = req.hasQuery && m_script.contains(withQuery)
                               ? m_script.value(withQuery)
                               : m_script.value(plain, m_fallback);
    // A delayed or held send checks the QPointer, so a socket deleted after it disconnected gets
    // nothing.
    QPointer<QSslSocket> sock(socket);
    auto send = [sock, r] {
        if (!sock)
            return;
        switch (r.action) {
        case FakeResponse::Action::Hang:
            return;
        case FakeResponse::Action::Drop:
            sock->abort();
            return;
        case FakeResponse::Action::Raw:
            sock->write(r.body);
            sock->flush();
            sock->disconnectFromHost();
            return;
        case FakeResponse::Action::Respond:
        case FakeResponse::Action::Hold:
        case FakeResponse::Action::HeadThenSilence:
            break;
        }
        // Example: status 404 with the 21-byte fallback body sends "HTTP/1.1 404 Not Found" and
        // Content-Length: 21.
        QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reasonPhrase(r.status) +
                         "\r\nContent-Type: application/json\r\nContent-Length: " +
                         QByteArray::number(r.body.size()) + "\r\nConnection: keep-alive\r\n\r\n";
        // HeadThenSilence still announces the body's length, so the client waits for bytes that
        // never come.
        if (r.action != FakeResponse::Action::HeadThenSilence)
            out += r.body;
        sock->write(out);
    };
    // Hold ignores the delay. The timer takes the socket as its context, so it does not fire once
    // the socket is gone.
    if (r.action == FakeResponse::Action::Hold)
        m_held.append(send);
    else if (r.delay.count() > 0)
        QTimer::singleShot(r.delay, socket, send);
    else
        send();
}

// --- FakeWebSocketServer ------------------------------------------------------------------

FakeWebSocketServer::FakeWebSocketServer(QObject *parent)
    : QObject(parent), m_server(std::make_unique<QWebSocketServer>(QStringLiteral("fake"),
                                                                   QWebSocketServer::SecureMode))
{
    m_server->setSslConfiguration(testServerSslConfiguration());
    connect(m_server.get(), &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket *ws = m_server->nextPendingConnection()) {
            ws->setParent(this);
            ++m_accepted;
            // The token is taken before the reject and close checks, so refused connections are
            // recorded too; a URL without one adds an empty string.
            m_tokens.append(QUrlQuery(ws->requestUrl())
                                .queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded));
            // Rejecting aborts without a close frame; setCloseWith instead sends a close frame and
            // deletes the socket only once it has disconnected.
            if (m_reject) {
                ws->abort();
                ws->deleteLater();
                continue;
            }
            if (!m_closeReason.isEmpty()) {
                connect(ws, &QWebSocket::disconnected, ws, &QObject::deleteLater);
                ws->close(QWebSocketProtocol::CloseCode(m_closeCode), m_closeReason);
                continue;
            }
            // Only connections kept open go into m_sockets, so current() never returns a rejected
            // one or one closed at once.
            m_sockets.append(ws);
            connect(ws, &QWebSocket::textMessageReceived, this, [this, ws](const QString &text) {
                m_received.append(text);
                if (m_answerPings && text == QLatin1String(R"({"event":"ping"})"))
                    ws->sendTextMessage(QStringLiteral(R"({"event":"pong"})"));
            });
            connect(ws, &QWebSocket::disconnected, ws, &QObject::deleteLater);
            if (m_greet)
                ws->sendTextMessage(QStringLiteral(R"({"event":"connected"})"));
            Q_EMIT clientConnected();
        }
    });
}

FakeWebSocketServer::~FakeWebSocketServer() = default;

bool FakeWebSocketServer::start()
{
    if (m_server->isListening())
        return true;
    // After stop() the same port is taken again, so the client's address stays valid.
    if (!m_server->listen(QHostAddress::LocalHost, m_port))
        return false;
    // On the first start m_port is 0, so the system picks a port, and every later start() asks for
    // that same port.
    m_port = m_server->serverPort();
    return true;
}

void FakeWebSocketServer::stop()
{
    m_server->close();
}

QString FakeWebSocketServer::hostSetting() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QWebSocket *FakeWebSocketServer::current() const
{
    // Newest first. QPointer entries turn null once their socket is deleted, and sockets that are
    // not connected are skipped.
    for (qsizetype i = m_sockets.size() - 1; i >= 0; --i) {
        if (m_sockets[i] && m_sockets[i]->state() == QAbstractSocket::ConnectedState)
            return m_sockets[i];
    }
    return nullptr;
}

void FakeWebSocketServer::sendText(const QString &text)
{
    if (QWebSocket *ws = current())
        ws->sendTextMessage(text);
}

void FakeWebSocketServer::sendBinary(const QByteArray &data)
{
    if (QWebSocket *ws = current())
        ws->sendBinaryMessage(data);
}

void FakeWebSocketServer::closeCurrent()
{
    if (QWebSocket *ws = current())
        ws->close();
}

} // namespace karvo::test
