// karvo-server [--data-dir DIR] [--listen HOST:PORT] [--cert FILE --key FILE]
// karvo-server [--data-dir DIR] admin make-admin|link-telegram|outbox ...
#include "admin_cli.h"
#include "karvo_server.h"

#include <QCoreApplication>
#include <QHostAddress>

#include <csignal>
#include <cstdio>

using namespace karvo::server;

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: karvo-server [--data-dir DIR] [--listen 127.0.0.1:8443] "
                 "[--cert FILE --key FILE]\n"
                 "       karvo-server [--data-dir DIR] admin make-admin USERNAME\n"
                 "       karvo-server [--data-dir DIR] admin link-telegram LINK_TOKEN CHAT_ID "
                 "[USERNAME]\n"
                 "       karvo-server [--data-dir DIR] admin outbox\n");
    return 2;
}

bool parseListen(const QString &text, ServerOptions &options)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    if (!ok || port > 65535)
        return false;
    const QHostAddress address =
        host == QLatin1String("localhost") ? QHostAddress::LocalHost : QHostAddress(host);
    if (address.isNull())
        return false;
    options.address = address;
    options.port = quint16(port);
    return true;
}

void onSignal(int)
{
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("karvo-server"));

    ServerOptions options;
    QStringList args = app.arguments();
    args.removeFirst();
    QStringList admin;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("admin")) {
            admin = args.mid(i + 1);
            if (admin.isEmpty())
                return usage();
            break;
        } else if (a == QLatin1String("--data-dir") && hasValue) {
            options.dataDir = args[++i];
        } else if (a == QLatin1String("--listen") && hasValue) {
            if (!parseListen(args[++i], options))
                return usage();
        } else if (a == QLatin1String("--cert") && hasValue) {
            options.certFile = args[++i];
        } else if (a == QLatin1String("--key") && hasValue) {
            options.keyFile = args[++i];
        } else {
            return usage();
        }
    }
    if (options.dataDir.isEmpty())
        options.dataDir = KarvoServer::defaultDataDir();

    if (!admin.isEmpty())
        return runAdminCommand(admin, options.dataDir);

    KarvoServer server(options);
    try {
        server.start();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "karvo-server: %s\n", e.what());
        return 1;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::fprintf(stdout, "karvo-server: data directory %s\n", qPrintable(options.dataDir));
    std::fprintf(stdout, "karvo-server: certificate %s\n", qPrintable(server.certificatePath()));
    const QString host = options.address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + options.address.toString() + QLatin1Char(']')
                             : options.address.toString();
    std::fprintf(stdout, "karvo-server: listening on https://%s:%u\n", qPrintable(host),
                 unsigned(server.port()));
    std::fflush(stdout);
    return app.exec();
}
