// The karvo-server executable: command line, first start, certificate, log lines, admin
// commands.
#include "karvo/product.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QWebSocket>

#include <csignal>

// Starts the real karvo-server binary once for the whole class and checks it from outside, through
// HTTPS and WebSocket calls, its merged console output, its files and separate admin processes on
// the same data directory. Qt Test runs these slots in declaration order, so later slots rely on
// earlier ones; for example, the restart test logs in with the user the admin test registered.
class TestServerCli : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Lives under m_tmp, so each run begins empty and the first start has to generate the
    // certificate and key.
    QString m_dataDir;
    QProcess m_server;
    // All console output of m_server since the last startServer, appended by the readyRead
    // handler; every log check searches this buffer.
    QByteArray m_out;
    // The port the running server reported, read back by startServer; zero until the first start.
    quint16 m_port = 0;
    // Default TLS settings with the server's own certificate as the only CA, so the self-signed
    // certificate verifies for localhost.
    QSslConfiguration m_tls;
    QNetworkAccessManager m_nam;

    // Launches the server and polls its output every 20 ms for up to 20 s until the listening line
    // appears, returning false otherwise; the polling wait runs the event loop, which is what lets
    // readyRead fill m_out.
    bool startServer()
    {
        m_out.clear();
        m_server.setProgram(KARVO_SERVER_BINARY);
        // Port 0 lets the system pick a free port, so the real port has to be read back from the
        // output.
        m_server.setArguments({"--data-dir", m_dataDir, "--listen", "127.0.0.1:0"});
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start();
        QElapsedTimer t;
        t.start();
        const QRegularExpression ready("listening on https://127\\.0\\.0\\.1:(\\d+)");
        while (t.elapsed() < 20000) {
            const auto m = ready.match(QString::fromUtf8(m_out));
            if (m.hasMatch()) {
                m_port = quint16(m.captured(1).toUInt());
                return true;
            }
            QTest::qWait(20);
        }
        return false;
    }

    void stopServer()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }

    // Sends one JSON request to the running server and returns the reply body as an object; when
    // status is given, it receives the HTTP code. A body that is not a JSON object yields an empty
    // object.
    QJsonObject call(const QByteArray &method, const QString &path, const QString &token = {},
                     const QJsonObject &body = {}, int *status = nullptr)
    {
        // Uses localhost rather than the IP, so the host name matches the DNS entry the
        // certificate carries.
        QNetworkRequest req(QUrl(QStringLiteral("https://localhost:%1%2").arg(m_port).arg(path)));
        req.setSslConfiguration(m_tls);
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        if (!token.isEmpty())
            req.setRawHeader("Authorization", "Bearer " + token.toLatin1());
        QNetworkReply *reply = m_nam.sendCustomRequest(req, method, QJsonDocument(body).toJson());
        QSignalSpy done(reply, &QNetworkReply::finished);
        done.wait(20000);
        if (status)
            *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QJsonObject o = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return o;
    }

    // Runs a separate admin process against the same data directory while the server keeps
    // running, and returns its exit code and, if asked, its merged output.
    int admin(const QStringList &args, QByteArray *output = nullptr)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(KARVO_SERVER_BINARY, QStringList{"--data-dir", m_dataDir, "admin"} + args);
        p.waitForFinished(20000);
        if (output)
            *output = p.readAll();
        return p.exitCode();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Connected before the first start because startServer only sees what this handler has
        // appended.
        connect(&m_server, &QProcess::readyRead, this, [this] { m_out += m_server.readAll(); });
        m_dataDir = m_tmp.path() + "/data";
        QVERIFY(startServer());
        const QString certPath = m_dataDir + "/cert.pem";
        // The first start must name the certificate path in its output.
        QVERIFY(m_out.contains(certPath.toUtf8()));
        const auto certs = QSslCertificate::fromPath(certPath);
        QCOMPARE(certs.size(), 1);
        const auto san = certs[0].subjectAlternativeNames();
        QVERIFY(san.values(QSsl::DnsEntry).contains("localhost"));
        QVERIFY(san.values(QSsl::IpAddressEntry).contains("127.0.0.1"));
        // The private key must be readable and writable by its owner only.
        QCOMPARE(QFile::permissions(m_dataDir + "/key.pem"),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                     QFileDevice::WriteUser);
        m_tls = QSslConfiguration::defaultConfiguration();
        m_tls.setCaCertificates(certs);
    }

    void startLineNamesTheProductAndVersion()
    {
        // The first output line names the program, the product and kVersion.
        const QByteArray line = QByteArray("karvo-server: Karvo server ") + karvo::kVersion + '\n';
        QVERIFY(m_out.contains(line));
    }

    void logsCarryNoTokens()
    {
        // The token is later put into the WebSocket URL and a query string, so the test can check
        // that it never reaches the log.
        const QString token = call("POST", "/api/auth/anonymous", {}, {{"deviceId", "cli"}})
                                  .value("token")
                                  .toString();
        QVERIFY(!token.isEmpty());
        QWebSocket ws;
        ws.setSslConfiguration(m_tls);
        QSignalSpy connected(&ws, &QWebSocket::textMessageReceived);
        ws.open(QUrl(QStringLiteral("wss://localhost:%1/ws?token=%2").arg(m_port).arg(token)));
        // A first text message shows the socket was accepted with the token.
        QVERIFY(connected.wait(5000));
        int status = 0;
        // The query string carries the token and a date; the log line must show only method, path
        // and status, as the checks below require.
        call("GET", "/api/tasks?date=2025-01-01&token=" + token, token, {}, &status);
        QCOMPARE(status, 200);
        QTRY_VERIFY(m_out.contains("GET /api/tasks 200"));
        QVERIFY(m_out.contains("POST /api/auth/anonymous 200"));
        QVERIFY(m_out.contains("GET /ws 101"));
        QVERIFY(!m_out.contains(token.toLatin1()));
        QVERIFY(!m_out.contains("2025-01-01"));
    }

    // A client cannot forge log lines or send terminal controls to the console.
    void logLinesCannotBeForged()
    {
        int status = 0;
        // Percent-encoded newline, carriage return and escape bytes try to end the log line early,
        // start a fake entry and send a terminal control.
        call("GET",
             "/api/x%0a2031-01-01T00:00:00Z%20GET%20/api/admin/stats%20200%200.1%20ms%0d%1b[2J", {},
             {}, &status);
        QVERIFY(status >= 400);
        // The newline reaches the log as the two characters backslash and n, so the fake entry
        // stays inside the real line.
        QTRY_VERIFY(m_out.contains("\\n2031-01-01T00:00:00Z GET /api/admin/stats"));
        for (const QByteArray &line : m_out.split('\n'))
            QVERIFY2(!line.startsWith("2031-01-01"), line.constData());
        // Raw escape and carriage return bytes never reach the output; the escape appears as the
        // text \x1b instead.
        QVERIFY(!m_out.contains('\x1b'));
        QVERIFY(!m_out.contains('\r'));
        QVERIFY(m_out.contains("\\x1b[2J"));
    }

    void dataFilesAreTheOwnersOnly()
    {
        // The request makes the server write its data before the directory is listed.
        call("POST", "/api/auth/anonymous", {}, {{"deviceId", "files"}});
        const auto entries = QDir(m_dataDir).entryInfoList(QDir::Files);
        // At least three files must exist, and none may be readable or writable by group or
        // others.
        QVERIFY(entries.size() >= 3);
        for (const QFileInfo &file : entries) {
            const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                QFileDevice::ReadOther | QFileDevice::WriteOther;
            QVERIFY2(!(file.permissions() & others), qPrintable(file.fileName()));
        }
        // The directory itself must not be readable by group or others, nor enterable by others.
        QVERIFY(!(QFileInfo(m_dataDir).permissions() &
                  (QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup)));
    }

    void adminOutputShowsControlCharactersEscaped()
    {
        QByteArray out;
        // The user name holds an escape and a bell byte; make-admin exits 1 for the unknown user
        // and must echo the name with those bytes written as \x1b and \x07.
        QCOMPARE(admin({QStringLiteral("make-admin"), QStringLiteral("\x1b]0;owned\x07x")}, &out),
                 1);
        QVERIFY(!out.contains('\x1b'));
        QVERIFY(!out.contains('\x07'));
        QVERIFY2(out.contains("no user \\x1b]0;owned\\x07x"), out.constData());
    }

    // One row per signal; each row stops the shared server and then starts it again.
    void stopSignalsEndTheServerCleanly_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void stopSignalsEndTheServerCleanly()
    {
        // After a normal exit with code 0, the server is restarted so the following slots have a
        // running server, with a fresh m_port.
        QFETCH(int, signal);
        ::kill(pid_t(m_server.processId()), signal);
        QVERIFY(m_server.waitForFinished(5000));
        QCOMPARE(m_server.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_server.exitCode(), 0);
        QVERIFY(startServer());
    }

    void adminCommandsWorkOnTheLiveDatabase()
    {
        int status = 0;
        const QJsonObject reg = call("POST", "/api/auth/register", {},
                                     {{"username", "root_user"}, {"password", "secret"}});
        const QString token = reg.value("token").toString();
        // A new user gets 403 until make-admin promotes it in the database the server has open;
        // after that the same token gets 200 with no restart.
        call("GET", "/api/admin/stats", token, {}, &status);
        QCOMPARE(status, 403);
        QCOMPARE(admin({"make-admin", "root_user"}), 0);
        QCOMPARE(admin({"make-admin", "nobody_here"}), 1);
        call("GET", "/api/admin/stats", token, {}, &status);
        QCOMPARE(status, 200);

        // admin link-telegram ties the link token to chat id 4242, which /api/auth/me then shows;
        // a second run with the same link token exits 1.
        const QString link =
            call("POST", "/api/profile/telegram-link", token).value("token").toString();
        QCOMPARE(admin({"link-telegram", link, "4242", "tg_root"}), 0);
        QCOMPARE(call("GET", "/api/auth/me", token).value("telegram_chat_id").toInteger(), 4242);
        QCOMPARE(admin({"link-telegram", link, "4242"}), 1);

        // Setting an email queues a message, which admin outbox must print with the address and a
        // six-digit code.
        call("POST", "/api/profile/set-email", token,
             {{"email", "root@example.org"}, {"lang", "en"}}, &status);
        QCOMPARE(status, 200);
        QByteArray outbox;
        QCOMPARE(admin({"outbox"}, &outbox), 0);
        QVERIFY(outbox.contains("To: root@example.org"));
        QVERIFY(QRegularExpression("code: \\d{6}").match(QString::fromUtf8(outbox)).hasMatch());
    }

    void restartKeepsDataAndCertificate()
    {
        const QByteArray cert = [&] {
            QFile f(m_dataDir + "/cert.pem");
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        stopServer();
        QVERIFY(startServer());
        // A second start finds the certificate and must not say it generated one; the certificate
        // bytes must stay the same, and the user registered earlier must still log in.
        QVERIFY(!m_out.contains("generated"));
        QFile f(m_dataDir + "/cert.pem");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), cert);
        int status = 0;
        call("POST", "/api/auth/login", {}, {{"username", "root_user"}, {"password", "secret"}},
             &status);
        QCOMPARE(status, 200);
    }

    void version()
    {
        QProcess p;
        // --version prints exactly "karvo-server ", kVersion and a newline on standard output, and
        // exits 0.
        p.start(KARVO_SERVER_BINARY, {"--version"});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardOutput(),
                 QByteArray(QByteArray("karvo-server ") + karvo::kVersion + '\n'));
    }

    // Every help option the help lists prints the help and starts nothing.
    void help_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("--help") << "--help";
        QTest::newRow("-h") << "-h";
        QTest::newRow("--help-all") << "--help-all";
    }
    void help()
    {
        QFETCH(QString, option);
        QProcess p;
        // A data dir and listen address are passed so that, if the option were ignored, the server
        // would start and the wait would time out.
        p.start(KARVO_SERVER_BINARY,
                {"--data-dir", m_tmp.filePath("help-unused"), "--listen", "127.0.0.1:0", option});
        const bool finished = p.waitForFinished(10000);
        // A server that did start is killed so it does not outlive the test.
        if (!finished) {
            p.kill();
            p.waitForFinished();
        }
        QVERIFY2(finished, "the server started instead of printing help");
        QCOMPARE(p.exitCode(), 0);
        const QByteArray help = p.readAllStandardOutput();
        for (const char *text :
             {"--data-dir <dir>", "--listen <host:port>", "--cert <file>", "--key <file>",
              "--help-all", "admin make-admin USERNAME",
              "admin link-telegram LINK_TOKEN CHAT_ID [USERNAME]", "admin outbox"})
            QVERIFY2(help.contains(text), text);
        // Printing help must not create the data directory.
        QVERIFY(!QFileInfo::exists(m_tmp.filePath("help-unused")));
    }

    // A wrong command line is refused with the reason and exit code 2, before anything
    // starts.
    void wrongCommandLines_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("unknown option")
            << QStringList{"--port", "1"} << QByteArray("karvo-server: Unknown option 'port'.");
        QTest::newRow("option without value")
            << QStringList{"--data-dir"} << QByteArray("karvo-server: Missing value after");
        QTest::newRow("listen without port")
            << QStringList{"--listen", "127.0.0.1"} << QByteArray("karvo-server: --listen takes");
        QTest::newRow("listen with a bad port")
            << QStringList{"--listen", "127.0.0.1:70000"} << QByteArray("karvo-server: --listen");
        QTest::newRow("unknown command")
            << QStringList{"serve"} << QByteArray("karvo-server: unknown command \"serve\"");
        QTest::newRow("admin without command")
            << QStringList{"admin"} << QByteArray("karvo-server: admin needs a command");
        // This row passes the live data directory so that only the admin command name is wrong;
        // the reply starts with the usage text.
        QTest::newRow("unknown admin command")
            << QStringList{"--data-dir", m_dataDir, "admin", "drop-everything"}
            << QByteArray("usage: karvo-server");
    }
    void wrongCommandLines()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, message);
        QProcess p;
        // The data dir given first must still not exist afterwards, which shows each bad command
        // line is refused with exit code 2 before anything is created.
        p.start(KARVO_SERVER_BINARY, QStringList{"--data-dir", m_tmp.filePath("unused")} + args);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 2);
        const QByteArray err = p.readAllStandardError();
        QVERIFY2(err.startsWith(message), err.constData());
        QVERIFY(!QFileInfo::exists(m_tmp.filePath("unused")));
    }

    // Stops the server started by initTestCase or by the last restart.
    void cleanupTestCase() { stopServer(); }
};

QTEST_GUILESS_MAIN(TestServerCli)
#include "test_server_cli.moc"
