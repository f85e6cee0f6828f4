// The karvo executable as a process: its options, wrong command lines, and a whole start
// on the offscreen platform that quits after the first frame.
#include "karvo/product.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

class TestHostCli : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    struct Outcome {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };

    // Runs karvo with a home, config and data directory of its own.
    // Without a display: no GUI platform can start.
    Outcome runKarvo(const QStringList &args, bool display = true, int timeoutMs = 60000)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_home.path());
        env.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
        env.insert("XDG_DATA_HOME", m_home.filePath("data"));
        env.insert("KARVO_DATA_DIR", m_home.filePath("karvo"));
        env.insert("XDG_RUNTIME_DIR", m_home.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        if (!display) {
            env.insert("QT_QPA_PLATFORM", "xcb");
            env.remove("DISPLAY");
            env.remove("WAYLAND_DISPLAY");
        }
        env.remove("KARVO_SERVER");
        env.remove("KARVO_CA_FILE");
        QProcess karvo;
        karvo.setProcessEnvironment(env);
        karvo.start(KARVO_BINARY, args);
        Outcome outcome;
        if (!karvo.waitForFinished(timeoutMs)) {
            karvo.kill();
            karvo.waitForFinished();
            return outcome;
        }
        outcome.exitCode = karvo.exitStatus() == QProcess::NormalExit ? karvo.exitCode() : -2;
        outcome.out = karvo.readAllStandardOutput();
        outcome.err = karvo.readAllStandardError();
        return outcome;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_home.isValid()); }

    void version()
    {
        const Outcome o = runKarvo({"--version"});
        QCOMPARE(o.exitCode, 0);
        QCOMPARE(o.out, QByteArray(QByteArray("Karvo ") + karvo::kVersion + '\n'));
        QVERIFY(QByteArray(karvo::kVersion).count('.') == 2);
    }

    void help()
    {
        const Outcome o = runKarvo({"--help"});
        QCOMPARE(o.exitCode, 0);
        for (const char *option :
             {"--server <host[:port]>", "--ca-file <file>", "--quick-add-key <key>",
              "--exit-after-first-frame", "--help", "--version"})
            QVERIFY2(o.out.contains(option), option);
    }

    // A command line that cannot be read is a usage error (2), told before any window, also
    // without a display; a setting with a bad value ends start-up (1).
    void wrongCommandLines_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("display");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("unknown option") << QStringList{"--sever", "x"} << true << 2
                                        << QByteArray("karvo: Unknown option 'sever'.");
        QTest::newRow("unknown option, no display")
            << QStringList{"--bogus"} << false << 2 << QByteArray("karvo: Unknown option 'bogus'.");
        QTest::newRow("unknown option after a Qt one, no display")
            << QStringList{"-platform", "xcb", "--bogus"} << false << 2
            << QByteArray("karvo: Unknown option 'bogus'.");
        QTest::newRow("server without value")
            << QStringList{"--server"} << true << 2
            << QByteArray("karvo: Missing value after '--server'.");
        QTest::newRow("server with a scheme")
            << QStringList{"--server", "https://example.org"} << true << 1
            << QByteArray("karvo: Server setting \"https://example.org\" (from --server) is not "
                          "valid: it must not contain a scheme.");
        QTest::newRow("the last of two values counts")
            << QStringList{"--server=ok.example", "--server=https://example.org"} << true << 1
            << QByteArray("karvo: Server setting \"https://example.org\" (from --server)");
        QTest::newRow("server with a scheme, no display")
            << QStringList{"--server", "https://example.org"} << false << 1
            << QByteArray("karvo: Server setting");
        QTest::newRow("unreadable CA file")
            << QStringList{"--server", "example.org", "--ca-file", "/nonexistent/ca.pem"} << true
            << 1 << QByteArray("karvo: CA file setting \"/nonexistent/ca.pem\" (from --ca-file)");
        QTest::newRow("quick-add key that is no key")
            << QStringList{"--quick-add-key", "Alt+Spcae"} << true << 1
            << QByteArray("karvo: Quick-add key setting \"Alt+Spcae\" (from --quick-add-key)");
    }
    void wrongCommandLines()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, display);
        QFETCH(int, code);
        QFETCH(QByteArray, message);
        const Outcome o = runKarvo(args, display);
        QCOMPARE(o.exitCode, code);
        QVERIFY2(o.err.startsWith(message), o.err.constData());
    }

    // A whole run: the store opens, the window shows its first frame, the app quits and
    // tears down (views before the objects they use) without a crash.
    void startsDrawsAndQuits()
    {
        // Qt's own options still reach Qt.
        const Outcome o = runKarvo(
            {"-platform", "offscreen", "--server", "127.0.0.1:1", "--exit-after-first-frame"});
        QVERIFY2(o.exitCode == 0, o.err.constData());
        QVERIFY(QFile::exists(m_home.filePath("karvo")));
    }
};

QTEST_GUILESS_MAIN(TestHostCli)
#include "test_host_cli.moc"
