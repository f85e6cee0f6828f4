/*
 * Keeps one running instance per data directory over a local socket. A new launch first calls
 * socketName and forwardToRunning, which sends one line ("link <url>" or "show") and waits for
 * "ok". If nothing answers, it builds this object and calls listen, which replaces a stale socket
 * file but backs off from a live one. Accepted connections are read in _onReadyRead, which
 * acknowledges first, then calls the show handler and passes valid karvo: links to subscribers.
 * The link this instance was launched with is handed out through initialLink.
 */
#include "single_instance_links.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace karvo {
namespace {

// One line each way: "link <url>" or "show", answered by "ok".
constexpr qint64 kMaxLine = 4096;

} // namespace

std::optional<QUrl> SingleInstanceLinks::linkFromArguments(const QStringList &arguments)
{
    // Starts at 1 to skip the program path in argument 0; only the first matching link counts.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QUrl url(arguments.at(i), QUrl::StrictMode);
        if (url.isValid() && url.scheme() == QLatin1String(kScheme))
            return url;
    }
    return std::nullopt;
}

QString SingleInstanceLinks::socketName(const QString &dataDir)
{
    // The path is made absolute first, so a relative data directory and its absolute form give the
    // same name; 16 hex digits of the hash keep the socket path short.
    const QByteArray key = QDir(dataDir).absolutePath().toUtf8();
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QStringLiteral("/karvo-") + hash + QStringLiteral(".sock");
}

bool SingleInstanceLinks::forwardToRunning(const QString &name, const std::optional<QUrl> &link,
                                           int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // Without a link the running instance is only asked to show its window.
    const QByteArray line = link ? "link " + link->toEncoded() + '\n' : QByteArray("show\n");
    socket.write(line);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The reply may arrive in pieces, so this waits for a whole line; any wait that times out
    // gives false.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.readLine(kMaxLine).trimmed() == "ok";
}

SingleInstanceLinks::SingleInstanceLinks(std::optional<QUrl> launchLink, QObject *parent)
    : QObject(parent), m_launchLink(std::move(launchLink))
{
}

SingleInstanceLinks::~SingleInstanceLinks() = default;

bool SingleInstanceLinks::listen(const QString &name)
{
    // A socket that still accepts connections belongs to a live (if unresponsive) instance
    // and is kept; one that refuses them was left by a crash and is replaced. Checked first:
    // with access options QLocalServer puts its socket in place by renaming, over any file.
    if (QFileInfo::exists(name)) {
        QLocalSocket probe;
        probe.connectToServer(name);
        // Half a second: a live server accepts at once, while a stale file refuses.
        const bool live = probe.waitForConnected(500);
        probe.abort();
        if (live)
            return false;
        QLocalServer::removeServer(name);
    }
    m_server = std::make_unique<QLocalServer>();
    // Only this user may connect.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server.get(), &QLocalServer::newConnection, this,
            &SingleInstanceLinks::_onConnection);
    if (m_server->listen(name))
        return true;
    m_server.reset();
    return false;
}

void SingleInstanceLinks::_onConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { _onReadyRead(socket); });
    }
}

void SingleInstanceLinks::_onReadyRead(QLocalSocket *socket)
{
    // A partial line waits for more data, but more than kMaxLine bytes with no newline closes the
    // connection.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxLine)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(kMaxLine).trimmed();
    // Answers before acting, so the launching process can exit without waiting for the handlers.
    socket->write("ok\n");
    socket->flush();
    socket->disconnectFromServer();
    if (line == "show") {
        if (m_showHandler)
            m_showHandler();
    } else if (line.startsWith("link ")) {
        // Skips the five characters of "link "; the same scheme check as on the command line drops
        // other URLs.
        const QUrl url = QUrl::fromEncoded(line.mid(5), QUrl::StrictMode);
        if (url.isValid() && url.scheme() == QLatin1String(kScheme)) {
            if (m_showHandler)
                m_showHandler();
            m_links.call(url);
        }
    }
}

QCoro::Task<std::optional<QUrl>> SingleInstanceLinks::initialLink()
{
    co_return m_launchLink;
}

std::unique_ptr<Subscription> SingleInstanceLinks::subscribe(std::function<void(QUrl)> fn)
{
    return m_links.add(std::move(fn));
}

} // namespace karvo
