/*
 * Runs the operator's `admin` subcommands against a data directory: printing the mail outbox,
 * setting the admin flag on a user found by username, and linking a Telegram chat through a link
 * token. The outbox command reads a file and never opens the database. The other two open the
 * database first, and link-telegram builds its own Mailer, WsHub and Api so that linking goes
 * through Api::linkTelegram as in the server. Every path returns a process exit code: 0 on
 * success, 1 on a failure at run time, 2 on wrong usage.
 */
#include "admin_cli.h"

#include "api.h"
#include "database.h"
#include "karvo_server.h"
#include "log_text.h"
#include "mailer.h"
#include "ws_hub.h"

#include <QDir>

#include <cstdio>

namespace karvo::server {

namespace {

// Prints the accepted command forms to stderr and returns 2, which callers hand straight back as
// the exit code.
int usage()
{
    std::fprintf(stderr, "usage: karvo-server [--data-dir DIR] admin make-admin USERNAME\n"
                         "       karvo-server [--data-dir DIR] admin link-telegram LINK_TOKEN "
                         "CHAT_ID [USERNAME]\n"
                         "       karvo-server [--data-dir DIR] admin outbox\n");
    return 2;
}

} // namespace

int runAdminCommand(const QStringList &args, const QString &dataDir)
{
    if (args.isEmpty())
        return usage();
    const QString &cmd = args[0];

    // Handled before the data directory is checked, so this command needs only the outbox file,
    // not the database.
    if (cmd == QLatin1String("outbox") && args.size() == 1) {
        const QString text = Mailer::readOutbox(KarvoServer::outboxPath(dataDir));
        if (text.isEmpty()) {
            std::fputs("(the outbox is empty)\n", stdout);
            return 0;
        }
        // Line by line, so that a mail's own line breaks stay while its control characters
        // cannot act on the terminal.
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            std::fputs(printable(line).constData(), stdout);
            std::fputc('\n', stdout);
        }
        return 0;
    }

    // Checked before Database is constructed, so a mistyped directory is reported here with its
    // own message.
    if (!QDir(dataDir).exists()) {
        std::fprintf(stderr, "karvo-server: no data directory %s\n",
                     printable(dataDir).constData());
        return 1;
    }
    try {
        Database db(KarvoServer::databasePath(dataDir));

        // Matches only with exactly one argument after the command; any other count falls through
        // to usage() at the end. No affected row means no user has that username.
        if (cmd == QLatin1String("make-admin") && args.size() == 2) {
            QSqlQuery &q = db.exec(
                QStringLiteral("UPDATE users SET is_admin = 1 WHERE username = ?"), {args[1]});
            if (q.numRowsAffected() < 1) {
                std::fprintf(stderr, "karvo-server: no user %s\n", printable(args[1]).constData());
                return 1;
            }
            std::fprintf(stdout, "%s is now an administrator\n", printable(args[1]).constData());
            return 0;
        }

        // The username is optional: with three arguments an empty QString is passed, and
        // linkTelegram then stores NULL. CHAT_ID must parse as a 64-bit integer, so "12a" returns
        // 2 before the token is looked at.
        if (cmd == QLatin1String("link-telegram") && (args.size() == 3 || args.size() == 4)) {
            bool ok = false;
            const qint64 chatId = args[2].toLongLong(&ok);
            if (!ok) {
                std::fprintf(stderr, "karvo-server: CHAT_ID must be an integer\n");
                return 2;
            }
            ServerOptions options;
            options.dataDir = dataDir;
            Mailer mailer(KarvoServer::outboxPath(dataDir));
            // The hub's callback answers an empty string for every argument; the hub is built only
            // because Api takes one.
            WsHub hub([](const QString &) { return QString(); });
            Api api(db, mailer, hub, options);
            const QString userId =
                api.linkTelegram(args[1], chatId, args.size() == 4 ? args[3] : QString());
            // An empty id covers both an unknown token and an expired one; an expired token is
            // deleted all the same.
            if (userId.isEmpty()) {
                std::fprintf(stderr, "karvo-server: unknown or expired link token\n");
                return 1;
            }
            std::fprintf(stdout, "chat %lld linked\n", static_cast<long long>(chatId));
            return 0;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "karvo-server: %s\n", printable(e.what()).constData());
        return 1;
    }
    // Reached when no command name and argument count matched.
    return usage();
}

} // namespace karvo::server
