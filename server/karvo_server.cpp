/*
 * Assembles and runs the server from its options: start() makes the data directory, opens the
 * database, mailer, WebSocket hub and Api in that order, then loads or generates the TLS
 * certificate and starts the HTTP front listening. Two timers parented to this object keep it
 * going: one sweeps deleted accounts hourly, one re-reads the certificate daily and hands a
 * changed one to the front. A failure during start() is thrown as std::runtime_error, while a
 * std::exception from either timer is printed to stderr and the timer keeps running. The accessors
 * return members that start() creates.
 */
#include "karvo_server.h"

#include "api.h"
#include "certificate.h"
#include "database.h"
#include "http_front.h"
#include "log_text.h"
#include "mailer.h"
#include "ws_hub.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslKey>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <stdexcept>

namespace karvo::server {

namespace {

// A certificate closer to its end than this is renewed (self-signed) or reported.
constexpr qint64 kCertificateMarginDays = 30;

} // namespace

KarvoServer::KarvoServer(ServerOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options))
{
    if (m_options.dataDir.isEmpty())
        m_options.dataDir = defaultDataDir();
}

KarvoServer::~KarvoServer()
{
    // Sockets first, then the objects they call into.
    m_front.reset();
    m_hub.reset();
    m_api.reset();
}

QString KarvoServer::defaultDataDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/karvo-server");
}

QString KarvoServer::databasePath(const QString &dataDir)
{
    return dataDir + QStringLiteral("/karvo.db");
}

QString KarvoServer::outboxPath(const QString &dataDir)
{
    return dataDir + QStringLiteral("/outbox.txt");
}

Api &KarvoServer::api()
{
    return *m_api;
}

Database &KarvoServer::database()
{
    return *m_db;
}

Mailer &KarvoServer::mailer()
{
    return *m_mailer;
}

WsHub &KarvoServer::hub()
{
    return *m_hub;
}

HttpFront &KarvoServer::front()
{
    return *m_front;
}

void KarvoServer::start()
{
    const QString dir = m_options.dataDir;
    // mkpath also succeeds when the directory already exists; the permissions then restrict it to
    // its owner, and their result is not checked.
    if (!QDir().mkpath(dir))
        throw std::runtime_error("cannot create data directory " + dir.toStdString());
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    m_db = std::make_unique<Database>(databasePath(dir));
    m_mailer = std::make_unique<Mailer>(outboxPath(dir));
    // The lambda reads m_api only when a token is checked, so the hub can be built before the Api
    // it calls into.
    m_hub = std::make_unique<WsHub>(
        [this](const QString &token) { return m_api->userIdForToken(token); });
    m_hub->setLimits(m_options.limits);
    m_api = std::make_unique<Api>(*m_db, *m_mailer, *m_hub, m_options);
    // One sweep runs at once, and an exception from it leaves start(); the hourly ones (3 600 000
    // ms) are caught below.
    m_api->sweepDeletedAccounts();
    auto *sweep = new QTimer(this);
    connect(sweep, &QTimer::timeout, this, [this] {
        try {
            m_api->sweepDeletedAccounts();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "karvo-server: sweep failed: %s\n",
                         printable(e.what()).constData());
        }
    });
    sweep->start(60 * 60 * 1000);

    QSslKey key;
    _loadCertificate(key);
    // The certificate is loaded before the front exists, so a bad certificate or key stops start()
    // before anything listens.
    m_front = std::make_unique<HttpFront>(*m_api, *m_hub, m_options);
    m_front->setTls(m_certificate, key);
    m_port = m_front->listen(m_options.address, m_options.port);
    if (m_port == 0)
        throw std::runtime_error("cannot listen on " + m_options.address.toString().toStdString() +
                                 ":" + std::to_string(m_options.port));

    // A long run can outlive the certificate: look again once a day.
    auto *renew = new QTimer(this);
    connect(renew, &QTimer::timeout, this, [this] {
        try {
            QSslKey key;
            const QSslCertificate before = m_certificate;
            _loadCertificate(key);
            // A new certificate is handed over only after a renewal or a replaced file; setTls
            // applies to connections accepted afterwards.
            if (m_certificate != before)
                m_front->setTls(m_certificate, key);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "karvo-server: certificate check failed: %s\n",
                         printable(e.what()).constData());
        }
    });
    renew->start(24 * 60 * 60 * 1000);
}

void KarvoServer::_loadCertificate(QSslKey &key)
{
    QString certFile = m_options.certFile;
    QString keyFile = m_options.keyFile;
    // Either both files are given or neither; with neither, the pair in the data directory is used
    // or generated.
    if (certFile.isEmpty() != keyFile.isEmpty())
        throw std::runtime_error("--cert and --key go together");
    const QDateTime now = m_options.now();
    const bool ownCertificate = certFile.isEmpty();
    if (ownCertificate) {
        certFile = m_options.dataDir + QStringLiteral("/cert.pem");
        keyFile = m_options.dataDir + QStringLiteral("/key.pem");
        bool renew = !QFile::exists(certFile) || !QFile::exists(keyFile);
        if (!renew) {
            const auto existing = QSslCertificate::fromPath(certFile);
            // With the 30-day margin, a certificate expiring in 29 days, one that starts more than
            // an hour from now, or a file holding no certificate is generated again.
            renew = existing.isEmpty() ||
                    existing.first().expiryDate() < now.addDays(kCertificateMarginDays) ||
                    existing.first().effectiveDate() > now.addSecs(3600);
        }
        if (renew) {
            generateSelfSignedCertificate(certFile, keyFile, now);
            std::fprintf(stdout, "karvo-server: generated a self-signed certificate\n");
            std::fflush(stdout);
        }
    }
    QFile cf(certFile);
    QFile kf(keyFile);
    if (!cf.open(QIODevice::ReadOnly) || !kf.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read certificate or key");
    const auto certs = QSslCertificate::fromData(cf.readAll(), QSsl::Pem);
    const QByteArray keyPem = kf.readAll();
    // The key is tried as EC, then as RSA; when neither parses it stays null and is reported with
    // an empty certificate list.
    key = QSslKey(keyPem, QSsl::Ec, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(keyPem, QSsl::Rsa, QSsl::Pem);
    if (certs.isEmpty() || key.isNull())
        throw std::runtime_error("certificate or key is not valid PEM");
    m_certPath = QFileInfo(certFile).absoluteFilePath();
    m_certificate = certs.first();
    // A supplied certificate is never replaced here, only warned about; a generated one was
    // renewed above.
    if (!ownCertificate && m_certificate.expiryDate() < now.addDays(kCertificateMarginDays)) {
        // daysTo is negative once the expiry is past: expired two days ago gives -2 and the
        // expired message.
        const qint64 days = now.daysTo(m_certificate.expiryDate());
        if (days < 0)
            std::fprintf(stderr, "karvo-server: warning: the certificate %s has expired\n",
                         printable(m_certPath).constData());
        else
            std::fprintf(stderr,
                         "karvo-server: warning: the certificate %s expires in %lld days; "
                         "replace it\n",
                         printable(m_certPath).constData(), static_cast<long long>(days));
    }
}

} // namespace karvo::server
