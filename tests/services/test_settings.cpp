/*
 * Tests how Settings::resolve merges the command line, the process environment and a config file
 * into the server, CA file, placeholder suffix, data directory and quick-add key, and how a bad
 * value stops resolution with a SettingsError that names the setting, its source and the reason.
 * Each case builds its inputs in a QTemporaryDir: a config file is written only when a row gives
 * content, otherwise the path of a file that is never written is passed. Data-driven slots pair a
 * table of rows with a body that fetches one row at a time.
 */
#include "config/settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QTest>

using namespace karvo;

namespace {

// Writes content to name inside dir and returns the full path; the QFile closes when it goes out
// of scope, so the content is on disk before the caller uses the path. Failing to open aborts the
// whole run through qFatal rather than failing a single row.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(content);
    return path;
}

QString testCa()
{
    // The CA path is built from KARVO_TEST_DATA; with the variable unset the path becomes
    // /tls/ca.pem and the copy in caFileIsTrusted fails.
    return qEnvironmentVariable("KARVO_TEST_DATA") + QStringLiteral("/tls/ca.pem");
}

// The options as the program's parser hands them on, written as pairs: {"--server", "h"}.
Settings::CommandLine commandLineOf(const QStringList &options)
{
    Settings::CommandLine commandLine;
    // Options are read two at a time; a trailing name with no value is dropped because i + 1 must
    // stay below the size. Every name other than --server and --ca-file, --quick-add-key included,
    // fills quickAddKey. Example: {"--server", "h", "--ca-file", "c"} sets server to h and caFile
    // to c.
    for (qsizetype i = 0; i + 1 < options.size(); i += 2) {
        const QString &name = options[i];
        std::optional<QString> &slot = name == u"--server"    ? commandLine.server
                                       : name == u"--ca-file" ? commandLine.caFile
                                                              : commandLine.quickAddKey;
        slot = options[i + 1];
    }
    return commandLine;
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows go up the precedence order: built-in default, config file, environment over config,
    // command line over both; expected is the host setting kept verbatim, brackets included for
    // IPv6.
    void serverSourcesInOrder_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("env");
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("expected");
        const QStringList none;
        QTest::newRow("default") << none << QString() << QByteArray() << "localhost:8443";
        // The comment line and the spaces around = show that both are accepted in the config file.
        QTest::newRow("config file")
            << none << QString() << QByteArray("# mine\nserver = conf.example:1\n")
            << "conf.example:1";
        QTest::newRow("quoted in config")
            << none << QString() << QByteArray("server=\"q.example\"\n") << "q.example";
        QTest::newRow("environment over config")
            << none << "env.example" << QByteArray("server = conf.example\n") << "env.example";
        QTest::newRow("command line over all")
            << QStringList{"--server", "cli.example:9"} << "env.example"
            << QByteArray("server = conf.example\n") << "cli.example:9";
        QTest::newRow("bracketed IPv6")
            << QStringList{"--server", "[::1]:8443"} << QString() << QByteArray() << "[::1]:8443";
    }
    void serverSourcesInOrder()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, env);
        QFETCH(QByteArray, config);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString conf =
            config.isEmpty() ? dir.filePath("absent.conf") : writeFile(dir, "karvo.conf", config);
        QProcessEnvironment e;
        // An empty env column leaves KARVO_SERVER unset rather than set to an empty text.
        if (!env.isEmpty())
            e.insert(QStringLiteral("KARVO_SERVER"), env);
        const Settings s = Settings::resolve(commandLineOf(args), e, conf);
        QCOMPARE(s.serverHost, expected);
        QCOMPARE(s.apiBaseUrl().toString(), QStringLiteral("https://") + expected + "/api");
    }

    // Each row supplies one bad value and the fragments the error message must contain: a label
    // for the setting, the source that gave it (option, variable name or config key) and the
    // reason.
    void badValuesStopWithTheirName_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("envName");
        QTest::addColumn<QString>("envValue");
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QStringList>("mentions");
        // karvo is an empty argument list, used by rows whose bad value comes from the environment
        // or the config file.
        const QStringList karvo;
        auto server = [](const char *v) { return QStringList{"--server", v}; };
        QTest::newRow("scheme") << server("https://karvo.example") << QString() << QString()
                                << QByteArray()
                                << QStringList{"Server setting", "--server", "scheme"};
        QTest::newRow("path") << karvo << "KARVO_SERVER"
                              << "karvo.example/api" << QByteArray()
                              << QStringList{"Server setting", "KARVO_SERVER", "path"};
        // Ports must be digits from 1 to 65535: 0, 65536 and 8x are each refused with a message
        // that mentions the port.
        QTest::newRow("port zero") << server("h:0") << QString() << QString() << QByteArray()
                                   << QStringList{"Server setting", "port"};
        QTest::newRow("port too big")
            << server("h:65536") << QString() << QString() << QByteArray() << QStringList{"port"};
        QTest::newRow("port not a number")
            << server("h:8x") << QString() << QString() << QByteArray() << QStringList{"port"};
        QTest::newRow("empty") << server("") << QString() << QString() << QByteArray()
                               << QStringList{"empty"};
        QTest::newRow("user info") << server("me@h") << QString() << QString() << QByteArray()
                                   << QStringList{"Server setting"};
        QTest::newRow("space") << server("a b") << QString() << QString() << QByteArray()
                               << QStringList{"Server setting"};
        // A bare IPv6 address is refused with a request for brackets, while the other table
        // accepts [::1]:8443.
        QTest::newRow("bare IPv6")
            << server("::1") << QString() << QString() << QByteArray() << QStringList{"brackets"};
        QTest::newRow("empty label") << server("a..b") << QString() << QString() << QByteArray()
                                     << QStringList{"Server setting"};
        QTest::newRow("in config")
            << karvo << QString() << QString() << QByteArray("server = http://x\n")
            << QStringList{"Server setting", "\"server\" in", "scheme"};
        QTest::newRow("missing CA file")
            << QStringList{"--ca-file", "/nonexistent/ca.pem"} << QString() << QString()
            << QByteArray() << QStringList{"CA file setting", "--ca-file", "/nonexistent/ca.pem"};
        // The marker @NOTPEM@ is replaced in the body by the path of not.pem, a file holding plain
        // text, so the error concerns a file without a PEM certificate rather than a missing one.
        QTest::newRow("CA file without certificate")
            << karvo << "KARVO_CA_FILE"
            << "@NOTPEM@" << QByteArray()
            << QStringList{"CA file setting", "KARVO_CA_FILE", "no PEM"};
        QTest::newRow("bad placeholder suffix")
            << karvo << "KARVO_PLACEHOLDER_SUFFIX"
            << "users.invalid" << QByteArray()
            << QStringList{"Placeholder suffix", "KARVO_PLACEHOLDER_SUFFIX"};
        QTest::newRow("unknown config key")
            << karvo << QString() << QString() << QByteArray("\nsevrer = x\n")
            << QStringList{"line 2", "sevrer"};
        QTest::newRow("config line without =")
            << karvo << QString() << QString() << QByteArray("server\n")
            << QStringList{"line 1", "key = value"};
        // The message must name the option and also contain Alt+Space, next to the misspelt value.
        QTest::newRow("quick-add key that is no key")
            << QStringList{"--quick-add-key", "Alt+Spcae"} << QString() << QString() << QByteArray()
            << QStringList{"Quick-add key setting", "--quick-add-key", "Alt+Space"};
        QTest::newRow("quick-add key of two strokes")
            << karvo << "KARVO_QUICK_ADD_KEY"
            << "Ctrl+K, Ctrl+Q" << QByteArray()
            << QStringList{"Quick-add key setting", "KARVO_QUICK_ADD_KEY"};
        QTest::newRow("quick-add key of modifiers only")
            << karvo << QString() << QString() << QByteArray("quick_add_key = Ctrl+Alt\n")
            << QStringList{"Quick-add key setting", "\"quick_add_key\" in"};
    }
    void badValuesStopWithTheirName()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, envName);
        QFETCH(QString, envValue);
        QFETCH(QByteArray, config);
        QFETCH(QStringList, mentions);
        QTemporaryDir dir;
        // Written for every row so the @NOTPEM@ row can point at an existing file.
        const QString notPem = writeFile(dir, "not.pem", "hello");
        QProcessEnvironment env;
        if (!envName.isEmpty())
            env.insert(envName, envValue == QLatin1String("@NOTPEM@") ? notPem : envValue);
        const QString conf =
            config.isEmpty() ? dir.filePath("absent.conf") : writeFile(dir, "karvo.conf", config);
        // resolve must throw; returning normally fails the row. Each expected fragment is checked
        // on its own and the full message is printed when one is missing.
        try {
            Settings::resolve(commandLineOf(args), env, conf);
            QFAIL("expected a SettingsError");
        } catch (const SettingsError &e) {
            for (const QString &m : mentions)
                QVERIFY2(e.message().contains(m), qPrintable(e.message()));
        }
    }

    void caFileIsTrusted()
    {
        QTemporaryDir dir;
        // A relative path in the config file is relative to the file's directory.
        QVERIFY(QFile::copy(testCa(), dir.filePath("ca.pem")));
        const QString conf = writeFile(dir, "karvo.conf", "ca_file = ca.pem\n");
        const Settings s = Settings::resolve({}, QProcessEnvironment(), conf);
        QCOMPARE(s.caFile, dir.filePath("ca.pem"));
        QCOMPARE(s.caCertificates.size(), 1);
        const QSslConfiguration ssl = s.sslConfiguration();
        QCOMPARE(ssl.peerVerifyMode(), QSslSocket::VerifyPeer);
        QVERIFY(ssl.caCertificates().contains(s.caCertificates.first()));
        // The system roots stay trusted next to it.
        QVERIFY(ssl.caCertificates().size() >= QSslConfiguration::systemCaCertificates().size());

        // With no CA file at all, peer verification stays on.
        const Settings plain = Settings::resolve({}, QProcessEnvironment(), QString());
        QVERIFY(plain.caFile.isEmpty());
        QCOMPARE(plain.sslConfiguration().peerVerifyMode(), QSslSocket::VerifyPeer);
    }

    void otherSettings()
    {
        const Settings defaults = Settings::resolve({}, QProcessEnvironment(), QString());
        QCOMPARE(defaults.placeholderSuffix, QStringLiteral("@users.karvo.invalid"));
        // An empty dataDir is what resolve gives when neither the environment nor a config file
        // sets one.
        QVERIFY(defaults.dataDir.isEmpty());

        QProcessEnvironment env;
        env.insert("KARVO_PLACEHOLDER_SUFFIX", "@anon.example");
        env.insert("KARVO_DATA_DIR", "/tmp/karvo-data");
        const Settings s = Settings::resolve({}, env, QString());
        QCOMPARE(s.placeholderSuffix, QStringLiteral("@anon.example"));
        QCOMPARE(s.dataDir, QStringLiteral("/tmp/karvo-data"));
    }

    void quickAddKeySources()
    {
        // Each source is layered over the one before: default Alt+Space, then config Meta+Space,
        // then environment Ctrl+Shift+K over the config, then command-line F9 over both.
        const Settings defaults = Settings::resolve({}, QProcessEnvironment(), QString());
        QCOMPARE(defaults.quickAddKey, QKeyCombination(Qt::AltModifier, Qt::Key_Space));

        QTemporaryDir dir;
        const QString conf = writeFile(dir, "karvo.conf", "quick_add_key = Meta+Space\n");
        QCOMPARE(Settings::resolve({}, QProcessEnvironment(), conf).quickAddKey,
                 QKeyCombination(Qt::MetaModifier, Qt::Key_Space));
        QProcessEnvironment env;
        env.insert("KARVO_QUICK_ADD_KEY", "Ctrl+Shift+K");
        QCOMPARE(Settings::resolve({}, env, conf).quickAddKey,
                 QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_K));
        QCOMPARE(Settings::resolve({.quickAddKey = QStringLiteral("F9")}, env, conf).quickAddKey,
                 QKeyCombination(Qt::Key_F9));
    }

    void webSocketUrlCarriesTheToken()
    {
        Settings s;
        s.serverHost = QStringLiteral("h.example:8443");
        // The scheme is wss and the path /ws, with the token as the only query item.
        QCOMPARE(s.webSocketUrl("abc123").toString(QUrl::FullyEncoded),
                 QStringLiteral("wss://h.example:8443/ws?token=abc123"));
        // Characters with a meaning in a query are escaped, so the server reads the token back.
        QCOMPARE(QUrlQuery(s.webSocketUrl("a+b&c=d")).queryItemValue("token", QUrl::FullyDecoded),
                 QStringLiteral("a+b&c=d"));
    }

    void defaultConfigFile()
    {
        // Only HOME is set at first, so the file falls under HOME/.config; once XDG_CONFIG_HOME is
        // set it is used instead of HOME.
        QProcessEnvironment env;
        env.insert("HOME", "/home/ann");
        QCOMPARE(Settings::defaultConfigFile(env),
                 QStringLiteral("/home/ann/.config/karvo/karvo.conf"));
        env.insert("XDG_CONFIG_HOME", "/cfg");
        QCOMPARE(Settings::defaultConfigFile(env), QStringLiteral("/cfg/karvo/karvo.conf"));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
