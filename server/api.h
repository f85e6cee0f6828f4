#pragma once

#include "database.h"
#include "login_throttle.h"
#include "request_body.h"
#include "server_options.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <optional>

namespace karvo::server {

class Mailer;
class WsHub;

struct ApiRequest {
    QByteArray method;
    QString path; // without the query
    QUrlQuery query;
    QByteArray body;
    QByteArray authorization;
};

struct ApiResponse {
    ApiResponse() = default;
    ApiResponse(int s, QByteArray b, QByteArray gz = {})
        : status(s), body(std::move(b)), gzipBody(std::move(gz))
    {
    }

    int status = 200;
    QByteArray body;
    // The same body gzip-compressed, when the server keeps one ready (large cached lists).
    QByteArray gzipBody;
};

// gzip (RFC 1952) of data; empty on failure.
QByteArray gzipCompress(const QByteArray &data);

// One account as stored (the columns the API needs).
struct UserRow {
    QString id, email, name, phone, avatarUrl, authProvider, authProviderId, username;
    bool isAdmin = false;
    bool emailVerified = false;
    QString pendingEmail;
    QVariant telegramChatId;
    QString telegramUsername, createdAt, updatedAt, deletedAt, deleteScheduledAt;
    QString passwordHash;
    bool isBanned = false;
    QString emailCodeHash, emailCodeExpires;
    int emailCodeTries = 0;
};

// The REST operations under /api. Everything runs on the server's thread; requests are
// handled one at a time, so no locking is needed around the database or the caches.
class Api {
public:
    static constexpr int kMaxBodyBytes = 1024 * 1024;
    static inline const QString kPlaceholderSuffix = QStringLiteral("@users.karvo.invalid");

    Api(Database &db, Mailer &mailer, WsHub &hub, const ServerOptions &options);

    ApiResponse handle(const ApiRequest &request);

    // The account of a session token, or an empty text.
    QString userIdForToken(const QString &token);
    // Deletes the accounts whose scheduled deletion date has passed; returns how many.
    int sweepDeletedAccounts();
    // Links a chat to the account that made the link token (what the bot does).
    // Returns the account id, or an empty text for an unknown or expired token.
    QString linkTelegram(const QString &linkToken, qint64 chatId, const QString &username);

    QDateTime now() const { return m_options.now(); }
    QString nowText() const;
    static QString isoText(const QDateTime &t);

private:
    using Segments = QStringList;

    // routing by area
    ApiResponse _routeAuth(const ApiRequest &r, const Segments &s, const RequestBody &b);
    ApiResponse _routeProfile(const ApiRequest &r, const Segments &s, const RequestBody &b,
                              const UserRow &me);
    ApiResponse _routeTasks(const ApiRequest &r, const Segments &s, const RequestBody &b,
                            const UserRow &me);
    ApiResponse _routeCategories(const ApiRequest &r, const Segments &s, const RequestBody &b,
                                 const UserRow &me);
    ApiResponse _routeNotes(const ApiRequest &r, const Segments &s, const RequestBody &b,
                            const UserRow &me);
    ApiResponse _routeSettings(const ApiRequest &r, const RequestBody &b, const UserRow &me);
    ApiResponse _routeSuggestions(const ApiRequest &r, const Segments &s, const RequestBody &b,
                                  const UserRow &me);
    ApiResponse _routeAdmin(const ApiRequest &r, const Segments &s, const UserRow &me);

    // accounts
    UserRow _authenticate(const ApiRequest &r);
    std::optional<UserRow> _loadUser(const QString &id);
    std::optional<UserRow> _loadUserByUsername(const QString &username);
    QByteArray _userJson(const UserRow &u) const;
    QByteArray _authResult(const QString &userId, const QString &token);
    QString _createSession(const QString &userId);
    QString _createAccount(const QString &authProvider, const QString &deviceId,
                           const QString &username, const QString &passwordHash);
    void _validateCredentials(const QString &username, const QString &password) const;
    void _recordActivity(const QString &userId);
    bool _hasRealEmail(const UserRow &u) const;
    void _mail(const QString &to, const QString &subject, const QString &body);

    // records
    std::optional<QByteArray> _taskJson(const QString &userId, const QString &id);
    QByteArray _taskList(const QString &where, const QVariantList &args, const QString &order);
    std::optional<QByteArray> _categoryJson(const QString &userId, const QString &id);
    std::optional<QByteArray> _noteJson(const QString &userId, const QString &id);
    QByteArray _settingsJson(const QString &userId);
    QByteArray _suggestionJson(const QString &id);
    QByteArray _suggestionList(const QString &where, const QVariantList &args,
                               bool unreadFromAdmin);
    void _applyTaskFields(const RequestBody &b, const QString &userId, QStringList &columns,
                          QVariantList &values);
    void _tasksChanged(const QString &userId) { m_allTasksCache.remove(userId); }

    // suggestions
    int _adminBadgeCount();
    int _userUnreadReplies(const QString &userId);
    void _notifyAdmins(const char *event, const QByteArray &data);
    void _requireAdmin(const UserRow &me) const;

    Database &m_db;
    Mailer &m_mailer;
    WsHub &m_hub;
    const ServerOptions &m_options;
    LoginThrottle m_loginThrottle{10, 60};
    LoginThrottle m_mailThrottle{5, 15 * 60};
    QSet<QString> m_activitySeen;
    QString m_activityHour;
    QHash<QString, std::pair<QByteArray, QByteArray>> m_allTasksCache; // json, gzip
};

} // namespace karvo::server
