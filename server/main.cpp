// karvo-server [--data-dir DIR] [--listen HOST:PORT] [--cert FILE --key FILE]
// karvo-server [--data-dir DIR] admin make-admin|link-telegram|outbox ...
#include "admin_cli.h"
#include "karvo_server.h"

#include "common/quit_on_signal.h"
#include "karvo/product.h"

#include "log_text.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>

#include <csignal>
#include <cstdio>
#include <utility>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace karvo::server;

namespace {

// Splits at the last colon so an IPv6 host may itself contain colons; for example, "[::1]:8443"
// gives host ::1 and port 8443. The name "localhost" is mapped to loopback by hand because
// QHostAddress only parses literal addresses, so any other name is null and rejected.
bool parseListen(const QString &text, ServerOptions &options)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    // -1 means no colon and 0 means an empty host; both are refused.
    if (colon <= 0)
        return false;
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    // toUInt fails on an empty or non-numeric port. Port 0 passes and, per the help text, asks for
    // a free port.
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

// A wrong command line: the reason, then where the options are described. Exit code 2.
int usageError(const QString &message)
{
    // The message may contain text the user typed, so it is escaped before printing.
    std::fprintf(stderr, "karvo-server: %s\nRun \"karvo-server --help\" for the options.\n",
                 printable(message).constData());
    return 2;
}

// Every connection is a descriptor: take what the system allows, and keep the connection
// cap below it.
void fitConnectionLimit(ServerOptions &options)
{
    // If the limit cannot be read, the configured caps are left as they are.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    // Beside the open connections: those in their handshake, those being refused (at most
    // 128), and the server's own files.
    const rlim_t extra = rlim_t(options.limits.maxHandshakes) + 128 + 128;
    // For example, with maxHandshakes 64 and maxConnections 1000, wanted is 1000 + 64 + 256 = 1320
    // descriptors.
    const rlim_t wanted = rlim_t(options.limits.maxConnections) + extra;
    // The soft limit is raised as far as the hard limit allows. It is then read back because
    // setrlimit may fail or grant less.
    if (limit.rlim_cur < wanted) {
        limit.rlim_cur =
            limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    // If the limit is still short, the caps shrink to fit. With a limit of 1024 and maxHandshakes
    // 200: handshakes become min(200, 128) = 128, connections become 1024 − 128 − 256 = 640, and
    // WebSockets are capped at 512. The floors of 8 and 16 apply on very low limits.
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        options.limits.maxHandshakes =
            std::max(8, std::min(options.limits.maxHandshakes, int(limit.rlim_cur) / 8));
        options.limits.maxConnections =
            std::max(16, int(limit.rlim_cur) - options.limits.maxHandshakes - 256);
        options.limits.maxWebSockets =
            std::min(options.limits.maxWebSockets, options.limits.maxConnections * 4 / 5);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The database, outbox, key and certificate are the owner's alone.
    ::umask(077);
    // The application object must exist before the parser reads app.arguments() and before
    // app.exec() runs the event loop.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("karvo-server"));
    QCoreApplication::setApplicationVersion(QLatin1String(karvo::kVersion));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The reference %1 server: the %1 API over HTTPS and WebSocket, with "
                       "SQLite storage.\n\n"
                       "Administration (on the database in the data directory):\n"
                       "  admin make-admin USERNAME\n"
                       "  admin link-telegram LINK_TOKEN CHAT_ID [USERNAME]\n"
                       "  admin outbox          the mail that would have been sent")
            .arg(QLatin1String(karvo::kProductName)));
    parser.addHelpOption();
    parser.addVersionOption();
    // The default shown in the help is computed at run time, so it matches the directory actually
    // used.
    const QCommandLineOption dataDir(
        QStringLiteral("data-dir"),
        QStringLiteral("The directory of the database, certificate and outbox (default: %1).")
            .arg(KarvoServer::defaultDataDir()),
        QStringLiteral("dir"));
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("The address and port to listen on "
                                                   "(default: 127.0.0.1:8443; port 0 picks a "
                                                   "free one)."),
                                    QStringLiteral("host:port"));
    const QCommandLineOption cert(QStringLiteral("cert"),
                                  QStringLiteral("The TLS certificate (PEM); with --key. Without "
                                                 "both, a self-signed one is made in the data "
                                                 "directory."),
                                  QStringLiteral("file"));
    const QCommandLineOption key(QStringLiteral("key"),
                                 QStringLiteral("The private key of --cert (PEM)."),
                                 QStringLiteral("file"));
    // The defaults in the help text come from a fresh ServerOptions, so they follow whatever that
    // struct sets.
    const QCommandLineOption signIns(
        QStringLiteral("sign-ins-per-address"),
        QStringLiteral("Sign-in attempts one client address may make a minute (default: %1).")
            .arg(ServerOptions().signInsPerAddress),
        QStringLiteral("n"));
    const QCommandLineOption accounts(
        QStringLiteral("accounts-per-address"),
        QStringLiteral("New accounts one client address may make an hour (default: %1).")
            .arg(ServerOptions().accountsPerAddress),
        QStringLiteral("n"));
    parser.addOptions({dataDir, listen, cert, key, signIns, accounts});
    parser.addPositionalArgument(QStringLiteral("admin"),
                                 QStringLiteral("An administration command (above) instead of "
                                                "running the server."),
                                 QStringLiteral("[admin COMMAND ...]"));
    // What follows "admin" belongs to the admin command, options included.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);

    // parse() is used rather than process(), so errors leave through usageError with exit code 2
    // and escaped text.
    if (!parser.parse(app.arguments()))
        return usageError(parser.errorText());
    // addHelpOption() also offers --help-all; the server has no Qt options worth listing, so it
    // prints the same help.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")))
        parser.showHelp(0);
    // showVersion prints the version and exits the process.
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    // Starts from the defaults; only options given on the command line overwrite fields.
    ServerOptions options;
    options.dataDir = parser.value(dataDir);
    // An empty --data-dir value also falls back to the default directory.
    if (options.dataDir.isEmpty())
        options.dataDir = KarvoServer::defaultDataDir();
    if (parser.isSet(listen) && !parseListen(parser.value(listen), options))
        return usageError(QStringLiteral("--listen takes an address and a port, such as "
                                         "127.0.0.1:8443 or [::1]:8443, not \"%1\".")
                              .arg(parser.value(listen)));
    // Both stay empty when not given; per the help text, the server then makes its own self-signed
    // certificate.
    options.certFile = parser.value(cert);
    options.keyFile = parser.value(key);
    // Each pair links an option to a pointer to the matching int field, so one loop validates both
    // and writes through options.*field.
    for (const auto &[option, field] : {std::pair{&signIns, &ServerOptions::signInsPerAddress},
                                        std::pair{&accounts, &ServerOptions::accountsPerAddress}}) {
        if (!parser.isSet(*option))
            continue;
        bool ok = false;
        const int n = parser.value(*option).toInt(&ok);
        // Zero, negative numbers and non-numbers are all refused.
        if (!ok || n < 1)
            return usageError(QStringLiteral("--%1 takes a whole number above 0, not \"%2\".")
                                  .arg(option->names().first(), parser.value(*option)));
        options.*field = n;
    }

    const QStringList positional = parser.positionalArguments();
    // An admin command runs in place of the server, so it never raises the descriptor limit or
    // opens the port.
    if (!positional.isEmpty()) {
        if (positional.first() != QLatin1String("admin"))
            return usageError(QStringLiteral("unknown command \"%1\".").arg(positional.first()));
        if (positional.size() < 2)
            return usageError(QStringLiteral("admin needs a command: make-admin, "
                                             "link-telegram or outbox."));
        // Only the words after "admin" are passed on, and the result becomes the exit code.
        return runAdminCommand(positional.mid(1), options.dataDir);
    }

    // Must run before the server is built, because the constructor takes the options by value and
    // would not see later changes to the caps.
    fitConnectionLimit(options);
    KarvoServer server(options);
    // start throws std::runtime_error on failure; the message is escaped and printed, and the
    // process exits with code 1.
    try {
        server.start();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "karvo-server: %s\n", printable(e.what()).constData());
        return 1;
    }
    // Failing to watch the signals only warns; the server keeps running.
    if (!karvo::quitOnSignals({SIGINT, SIGTERM}, &app))
        std::fprintf(stderr, "karvo-server: cannot watch SIGINT and SIGTERM\n");
    std::fprintf(stdout, "karvo-server: %s server %s\n", karvo::kProductName, karvo::kVersion);
    std::fprintf(stdout, "karvo-server: data directory %s\n",
                 printable(options.dataDir).constData());
    std::fprintf(stdout, "karvo-server: certificate %s\n",
                 printable(server.certificatePath()).constData());
    // An IPv6 address is bracketed so the printed URL can be parsed.
    const QString host = options.address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + options.address.toString() + QLatin1Char(']')
                             : options.address.toString();
    // Prints server.port() rather than options.port, which stays 0 when --listen asks for a free
    // port.
    std::fprintf(stdout, "karvo-server: listening on https://%s:%u\n", qPrintable(host),
                 unsigned(server.port()));
    std::fflush(stdout);
    // Runs the event loop until a watched signal or another quit ends it.
    return app.exec();
}
