#pragma once

#include <QKeyCombination>
#include <QList>
#include <QProcessEnvironment>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace karvo {

// A setting with an unusable value. The message names the setting and where it came from;
// start-up shows it and stops.
class SettingsError : public std::runtime_error {
public:
    explicit SettingsError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// Where the server is and how it is trusted.
//
// Each value comes from the first source that has it: the command line, the environment,
// the config file (lines "key = value"; "#" starts a comment), then the default.
//
//   setting               command line   environment                config file key
//   server host           --server       KARVO_SERVER               server
//   CA file               --ca-file      KARVO_CA_FILE              ca_file
//   placeholder suffix    —              KARVO_PLACEHOLDER_SUFFIX   placeholder_suffix
//   data directory        —              KARVO_DATA_DIR             data_dir
//   quick-add hot key     --quick-add-key KARVO_QUICK_ADD_KEY       quick_add_key
struct Settings {
    static constexpr auto kDefaultServer = "localhost:8443";
    static constexpr auto kDefaultPlaceholderSuffix = "@users.karvo.invalid";
    // Desktops often keep Alt+Space for the window menu: the app then tries this one.
    static constexpr QKeyCombination kDefaultQuickAddKey{Qt::AltModifier, Qt::Key_Space};
    static constexpr QKeyCombination kFallbackQuickAddKey{Qt::ControlModifier | Qt::AltModifier,
                                                          Qt::Key_Space};

    // "host" or "host:port"; never a scheme or a path.
    QString serverHost = QString::fromLatin1(kDefaultServer);
    // A PEM file of extra trusted roots for a self-hosted server; empty when none.
    QString caFile;
    // The certificates read from caFile at resolve time.
    QList<QSslCertificate> caCertificates;
    // The end of the made-up addresses the server gives accounts without an e-mail.
    QString placeholderSuffix = QString::fromLatin1(kDefaultPlaceholderSuffix);
    // The directory of the local store files; empty means the platform's data location.
    QString dataDir;
    // The system-wide key of quick-add mode, written like "Alt+Space" or "Ctrl+Shift+K".
    QKeyCombination quickAddKey = kDefaultQuickAddKey;

    // The settings given on the command line, as the program's option parser read them;
    // nullopt for an option not given.
    struct CommandLine {
        std::optional<QString> server;      // --server
        std::optional<QString> caFile;      // --ca-file
        std::optional<QString> quickAddKey; // --quick-add-key
    };

    // Reads every setting. A missing configFile is not an error.
    // Throws SettingsError for a bad value or an unreadable config or CA file.
    static Settings resolve(CommandLine commandLine, QProcessEnvironment env, QString configFile);
    // ~/.config/karvo/karvo.conf (the XDG config home when set).
    static QString defaultConfigFile(const QProcessEnvironment &env);

    // "https://HOST/api"
    QUrl apiBaseUrl() const;
    // "wss://HOST/ws?token=TOKEN". Carries a secret: never print or log it.
    QUrl webSocketUrl(const QString &token) const;
    // Peer verification on; the system roots plus the CA file. One configuration serves
    // REST and the WebSocket alike.
    QSslConfiguration sslConfiguration() const;

    // Throws SettingsError when host is not "host" or "host:port". source names where the
    // value came from, for the message.
    static void validateServerHost(const QString &host, const QString &source);
};

} // namespace karvo
