/*
 * Resolves the program's settings from the command line, the environment and a config file, in
 * that order of precedence, and builds the server URLs and TLS setup from them. readConfigFile
 * parses the file into a map of known keys, pick takes each setting from the first source that has
 * it, and resolve validates every picked value. Any bad value throws SettingsError with a message
 * naming the value and where it came from. The config file is read and checked in full before any
 * setting is picked, so an error in it fails even when every setting comes from elsewhere.
 */
#include "config/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QKeySequence>
#include <QMap>

#include <algorithm>
#include <optional>

namespace karvo {

namespace {

// A picked value and a readable name for where it came from, used in error messages; fromConfig
// sets the base directory for relative paths.
struct Source {
    QString value;
    QString
        origin; // e.g. "--server", "KARVO_SERVER", "\"server\" in /home/u/.config/karvo/karvo.conf"
    bool fromConfig = false;
};

// The only keys the config file may hold; any other key fails the whole read.
const QStringList kConfigKeys = {QStringLiteral("server"), QStringLiteral("ca_file"),
                                 QStringLiteral("placeholder_suffix"), QStringLiteral("data_dir"),
                                 QStringLiteral("quick_add_key")};

// A modifier pressed alone cannot serve as the quick-add key.
bool isModifierKey(Qt::Key key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_Super_L ||
           key == Qt::Key_Super_R;
}

// Reads "key = value" lines. Blank lines and lines starting with "#" or ";" are skipped;
// a value may be wrapped in double quotes.
QMap<QString, QString> readConfigFile(const QString &path)
{
    QMap<QString, QString> values;
    // A missing file, or no path at all, gives no values and no error; an existing file that
    // cannot be opened throws.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw SettingsError(
            QStringLiteral("Config file \"%1\" cannot be read: %2").arg(path, file.errorString()));
    int lineNo = 0;
    while (!file.atEnd()) {
        ++lineNo;
        // Each line is decoded as UTF-8 and trimmed, so indented keys and comments are accepted.
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // Rejects lines with no "=" and lines starting with it, such as "=x".
        if (eq <= 0)
            throw SettingsError(QStringLiteral("Config file \"%1\", line %2: expected "
                                               "\"key = value\"")
                                    .arg(path)
                                    .arg(lineNo));
        // Only the first "=" splits the line, so a value may itself contain "=".
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        if (!kConfigKeys.contains(key))
            throw SettingsError(QStringLiteral("Config file \"%1\", line %2: unknown setting "
                                               "\"%3\" (known: %4)")
                                    .arg(path)
                                    .arg(lineNo)
                                    .arg(key, kConfigKeys.join(QStringLiteral(", "))));
        // A key given twice keeps its last value, since inserting into the map replaces the
        // earlier one.
        values.insert(key, value);
    }
    return values;
}

// option: the command line's value and its name, e.g. {"cli.example", "--server"}.
std::optional<Source> pick(const std::optional<QString> &option, const QString &optionName,
                           const QProcessEnvironment &env, const QString &envName,
                           const QMap<QString, QString> &config, const QString &configKey,
                           const QString &configFile)
{
    // A command-line value wins, even an empty one; an environment variable that is set but empty
    // also beats the config file.
    if (option)
        return Source{*option, optionName, false};
    if (env.contains(envName))
        return Source{env.value(envName), envName, false};
    if (config.contains(configKey))
        return Source{config.value(configKey),
                      QStringLiteral("\"%1\" in %2").arg(configKey, configFile), true};
    return std::nullopt;
}

[[noreturn]] void badHost(const QString &host, const QString &source, const QString &why)
{
    throw SettingsError(QStringLiteral("Server setting \"%1\" (from %2) is not valid: %3. "
                                       "Give a host or host:port, such as "
                                       "\"karvo.example.org\" or \"localhost:8443\".")
                            .arg(host, source, why));
}

bool isHostNameChar(QChar c)
{
    // isLetterOrNumber also admits non-ASCII letters and digits.
    return c.isLetterOrNumber() || c == u'-' || c == u'_';
}

// A path read from the config file is relative to that file's directory; one from the
// command line or the environment, to the working directory.
QString absolutePath(const QString &path, const Source &source, const QString &configFile)
{
    if (QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    // Example: "certs/ca.pem" from the file in /etc/karvo resolves to /etc/karvo/certs/ca.pem;
    // from the environment, to that path under the working directory.
    const QDir base = source.fromConfig ? QFileInfo(configFile).absoluteDir() : QDir::current();
    return QDir::cleanPath(base.absoluteFilePath(path));
}

} // namespace

void Settings::validateServerHost(const QString &host, const QString &source)
{
    if (host.isEmpty())
        badHost(host, source, QStringLiteral("it is empty"));
    if (host.contains(QStringLiteral("://")))
        badHost(host, source, QStringLiteral("it must not contain a scheme"));
    for (QChar c : host) {
        if (c == u'/' || c == u'?' || c == u'#')
            badHost(host, source, QStringLiteral("it must not contain a path or query"));
        // Whitespace and control characters are reported; a space is named in words, since a bare
        // space would be invisible in the message.
        if (c.isSpace() || c.category() == QChar::Other_Control || c == u'@' || c == u'\\')
            badHost(host, source,
                    QStringLiteral("it contains \"%1\"")
                        .arg(c.isSpace() ? QStringLiteral("a space") : QString(c)));
    }

    QString name;
    QString port;
    // A bracketed host is an IPv6 address with an optional port: "[::1]:8443" gives the name "::1"
    // and the port "8443".
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(u']');
        if (close < 0)
            badHost(host, source, QStringLiteral("the IPv6 address lacks its \"]\""));
        name = host.mid(1, close - 1);
        const QString rest = host.mid(close + 1);
        // Text after "]" must be ":" and a port; "[::1]x" or "[::1]:" is rejected.
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':'))
                badHost(host, source, QStringLiteral("unexpected text after the address"));
            port = rest.mid(1);
            if (port.isEmpty())
                badHost(host, source, QStringLiteral("the port is empty"));
        }
        QHostAddress address;
        // The bracketed text must parse as IPv6; an IPv4 address in brackets is rejected too.
        if (!address.setAddress(name) || address.protocol() != QAbstractSocket::IPv6Protocol)
            badHost(host, source, QStringLiteral("\"%1\" is not an IPv6 address").arg(name));
    } else {
        const qsizetype colons = host.count(u':');
        // More than one colon without brackets means a bare IPv6 address, which is rejected;
        // "localhost:8443" has one.
        if (colons > 1)
            badHost(host, source, QStringLiteral("write an IPv6 address in brackets"));
        const qsizetype colon = host.indexOf(u':');
        name = colon < 0 ? host : host.left(colon);
        if (colon >= 0) {
            port = host.mid(colon + 1);
            if (port.isEmpty())
                badHost(host, source, QStringLiteral("the port is empty"));
        }
        if (name.isEmpty())
            badHost(host, source, QStringLiteral("the host name is empty"));
        // Each dot-separated label must be non-empty, so "a..b", ".host" and "host." all fail.
        for (const QString &label : name.split(u'.')) {
            if (label.isEmpty())
                badHost(host, source, QStringLiteral("the host name has an empty part"));
            for (QChar c : label) {
                if (!isHostNameChar(c))
                    badHost(host, source,
                            QStringLiteral("\"%1\" is not allowed in a host name").arg(c));
            }
        }
    }
    if (!port.isEmpty()) {
        bool ok = false;
        const int p = port.toInt(&ok);
        const bool digitsOnly =
            std::all_of(port.begin(), port.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        // The port must lie from 1 to 65535: "0" and "65536" fail.
        if (!ok || !digitsOnly || p < 1 || p > 65535)
            badHost(host, source, QStringLiteral("the port must be a number from 1 to 65535"));
    }
}

QString Settings::defaultConfigFile(const QProcessEnvironment &env)
{
    QString base = env.value(QStringLiteral("XDG_CONFIG_HOME"));
    // A relative XDG_CONFIG_HOME is ignored, as is an empty one.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = env.value(QStringLiteral("HOME"), QDir::homePath()) + QStringLiteral("/.config");
    return base + QStringLiteral("/karvo/karvo.conf");
}

Settings Settings::resolve(CommandLine commandLine, QProcessEnvironment env, QString configFile)
{
    // Read first, so a bad config file fails even if every setting comes from elsewhere.
    const QMap<QString, QString> config = readConfigFile(configFile);
    Settings s;

    if (auto src =
            pick(commandLine.server, QStringLiteral("--server"), env,
                 QStringLiteral("KARVO_SERVER"), config, QStringLiteral("server"), configFile)) {
        // An invalid host throws; with no host in any source, serverHost keeps its default.
        validateServerHost(src->value, src->origin);
        s.serverHost = src->value;
    }

    if (auto src =
            pick(commandLine.caFile, QStringLiteral("--ca-file"), env,
                 QStringLiteral("KARVO_CA_FILE"), config, QStringLiteral("ca_file"), configFile);
        src && !src->value.isEmpty()) {
        const QString path = absolutePath(src->value, *src, configFile);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw SettingsError(QStringLiteral("CA file setting \"%1\" (from %2): the file cannot "
                                               "be read: %3")
                                    .arg(src->value, src->origin, file.errorString()));
        // Only PEM is read; a readable file with no certificate in it throws.
        const QList<QSslCertificate> certs = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
        if (certs.isEmpty())
            throw SettingsError(QStringLiteral("CA file setting \"%1\" (from %2): the file holds "
                                               "no PEM certificate")
                                    .arg(src->value, src->origin));
        s.caFile = path;
        s.caCertificates = certs;
    }

    // This setting has no command-line option, so only the environment and the file are consulted.
    if (auto src = pick(std::nullopt, {}, env, QStringLiteral("KARVO_PLACEHOLDER_SUFFIX"), config,
                        QStringLiteral("placeholder_suffix"), configFile)) {
        const QString &v = src->value;
        // "@users.karvo.invalid" passes; "@" alone, "a@b", "@a@b" and any value with whitespace
        // fail.
        const bool ok = v.size() > 1 && v.startsWith(u'@') && v.count(u'@') == 1 &&
                        std::none_of(v.begin(), v.end(), [](QChar c) { return c.isSpace(); });
        if (!ok)
            throw SettingsError(QStringLiteral("Placeholder suffix setting \"%1\" (from %2) is not "
                                               "valid: it must start with \"@\" and hold a "
                                               "domain, such as \"@users.karvo.invalid\".")
                                    .arg(v, src->origin));
        s.placeholderSuffix = v;
    }

    if (auto src = pick(std::nullopt, {}, env, QStringLiteral("KARVO_DATA_DIR"), config,
                        QStringLiteral("data_dir"), configFile);
        src && !src->value.isEmpty()) {
        // An empty value leaves dataDir unset and, like the CA file, hides lower sources.
        s.dataDir = absolutePath(src->value, *src, configFile);
    }

    if (auto src = pick(commandLine.quickAddKey, QStringLiteral("--quick-add-key"), env,
                        QStringLiteral("KARVO_QUICK_ADD_KEY"), config,
                        QStringLiteral("quick_add_key"), configFile)) {
        const QKeySequence sequence =
            QKeySequence::fromString(src->value.trimmed(), QKeySequence::PortableText);
        // Exactly one key with modifiers is allowed: "Ctrl+Shift+K" passes, while "Ctrl+K, Ctrl+L"
        // (two keys), "Shift" (a modifier) or an unparsable name fails.
        if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown ||
            isModifierKey(sequence[0].key()))
            throw SettingsError(QStringLiteral("Quick-add key setting \"%1\" (from %2) is not "
                                               "valid: give one key with its modifiers, such as "
                                               "\"Alt+Space\" or \"Ctrl+Shift+K\".")
                                    .arg(src->value, src->origin));
        s.quickAddKey = sequence[0];
    }
    return s;
}

QUrl Settings::apiBaseUrl() const
{
    return QUrl(QStringLiteral("https://") + serverHost + QStringLiteral("/api"));
}

QUrl Settings::webSocketUrl(const QString &token) const
{
    // The token is encoded so that characters such as "&", "=" or "+" cannot end or alter the
    // query.
    QUrl url(QStringLiteral("wss://") + serverHost + QStringLiteral("/ws"));
    // The token goes in unchanged apart from the percent-encoding a query needs.
    url.setQuery(QStringLiteral("token=") + QString::fromLatin1(QUrl::toPercentEncoding(token)),
                 QUrl::StrictMode);
    return url;
}

QSslConfiguration Settings::sslConfiguration() const
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    // The server's certificate is always verified against the CA list, whether or not a custom CA
    // file is set.
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!caCertificates.isEmpty()) {
        // Setting CA certificates turns off the on-demand loading of the system roots, so
        // they are listed explicitly. Reading them takes about half a second: once a run.
        static const QList<QSslCertificate> systemRoots = QSslConfiguration::systemCaCertificates();
        // The custom certificates are added to the system roots, so servers signed by either are
        // accepted.
        conf.setCaCertificates(systemRoots + caCertificates);
    }
    return conf;
}

} // namespace karvo
