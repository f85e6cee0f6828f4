#pragma once

#include "config/settings.h"
#include "models/category.h"
#include "models/note.h"
#include "models/notification_settings.h"
#include "models/suggestion.h"
#include "models/suggestion_reply.h"
#include "models/task.h"
#include "models/user.h"
#include "services/api_error.h"
#include "utils/clock.h"
#include "utils/ordered_json.h"

#include <QByteArray>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace karvo {

class StorageService;

// The one way to the server's REST interface. One QNetworkAccessManager for the whole run;
// every request carries "Content-Type: application/json" and, when a token is stored, the
// bearer token read afresh from the store. A 401 answer to a request that carried the stored
// token removes it (without waiting), emits sessionRejected() and the call still fails. Every
// failure is an ApiError; no call retries.
//
// Connect timeout: a request whose connection (TCP and TLS) is not made and the request
// written within 10 s of the socket starting to connect fails with a "Connection" error.
// Waiting for one of the host's connections does not count. Answer timeout: a request written
// whose answer is not complete within 30 s fails with a "Connection" error ("timed out"), so
// a hung server never holds a caller. A stored token that is not visible ASCII is not sent.
class ApiService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kConnectTimeout{10'000};
    static constexpr std::chrono::milliseconds kAnswerTimeout{30'000};
    // A packed answer may unpack to this much; the server's largest, the full list, is far
    // below it.
    static constexpr qsizetype kMaxUnpackedAnswer = 256 * 1024 * 1024;

    ApiService(StorageService &storage, const Settings &settings, Clock &clock = Clock::system(),
               QObject *parent = nullptr);
    ~ApiService() override;

    // The operating system's language code ("en", "ru", …) sent as "lang".
    static QString _lang();

    // Accounts and sessions. The object results hold {"token", "user"}.
    QCoro::Task<QJsonObject> loginWithCredentials(QString username, QString password);
    QCoro::Task<QJsonObject> registerWithCredentials(QString username, QString password);
    QCoro::Task<QJsonObject> authAnonymous(QString deviceId);
    QCoro::Task<User> getMe();
    QCoro::Task<User> setCredentials(QString username, QString password);
    QCoro::Task<QJsonObject> forgotPassword(QString username);
    // timezone: minutes east of UTC as decimal text.
    QCoro::Task<void> updateTimezone(QString timezone);
    QCoro::Task<QJsonObject> setEmail(QString email);
    QCoro::Task<User> verifyEmail(QString code);
    QCoro::Task<QJsonObject> sendPasswordToEmail();
    QCoro::Task<QJsonObject> changePassword(QString oldPassword, QString newPassword);
    QCoro::Task<QJsonObject> deleteAccount();
    QCoro::Task<QJsonObject> restoreAccount();
    // The link token under "token".
    QCoro::Task<QString> createTelegramLink();
    QCoro::Task<void> unlinkTelegram();

    // Tasks. fields/changes: an object with keys of the task's JSON form, sent in order.
    QCoro::Task<QList<Task>> getTasks(std::optional<QDate> date = std::nullopt);
    QCoro::Task<QList<Task>> getTasksImportant();
    QCoro::Task<QList<Task>> getTasksCompleted(int offset);
    QCoro::Task<QList<Task>> getTasksTrashed();
    QCoro::Task<Task> createTask(OrderedJson fields);
    QCoro::Task<Task> updateTask(QString id, OrderedJson changes);
    QCoro::Task<void> deleteTask(QString id);
    QCoro::Task<Task> restoreTask(QString id);
    QCoro::Task<void> permanentDeleteTask(QString id);
    QCoro::Task<void> emptyTrash();

    // Categories, notes and reminder settings.
    QCoro::Task<QList<TaskCategory>> getCategories();
    QCoro::Task<TaskCategory> createCategory(OrderedJson fields);
    QCoro::Task<TaskCategory> updateCategory(QString id, OrderedJson changes);
    QCoro::Task<void> deleteCategory(QString id);
    QCoro::Task<QList<Note>> getNotes();
    // "color" is sent only when given; "subject" always (null when not given).
    QCoro::Task<Note> createNote(QString text, std::optional<QString> color,
                                 std::optional<QString> subject);
    // "subject" and "color" are always sent, null when not given.
    QCoro::Task<Note> updateNote(QString id, QString text, std::optional<QString> color,
                                 std::optional<QString> subject);
    QCoro::Task<void> deleteNote(QString id);
    QCoro::Task<NotificationSettings> getNotificationSettings();
    QCoro::Task<NotificationSettings> updateNotificationSettings(OrderedJson changes);

    // Suggestions and administration.
    QCoro::Task<void> createSuggestion(QString title, QString body);
    QCoro::Task<QList<Suggestion>> getSuggestions();
    QCoro::Task<int> getSuggestionsCount();
    QCoro::Task<void> markSuggestionsRead();
    QCoro::Task<Suggestion> toggleSuggestion(QString id);
    QCoro::Task<void> deleteSuggestion(QString id);
    QCoro::Task<void> banSuggestionUser(QString id);
    QCoro::Task<void> unbanSuggestionUser(QString id);
    QCoro::Task<QList<SuggestionReply>> getSuggestionReplies(QString id);
    QCoro::Task<void> createSuggestionReply(QString id, QString text);
    QCoro::Task<void> markReplyRead(QString replyId);
    // false when "has_unread" is missing or null.
    QCoro::Task<bool> hasUnreadSuggestionReplies();
    QCoro::Task<QList<Suggestion>> getMyUnreadSuggestions();
    QCoro::Task<QJsonObject> getAdminStats();
    QCoro::Task<QList<QJsonObject>> getAdminActivity(QString period);

    // The session is over on this side: answers to requests sent before this call fail with
    // ApiError::sessionEnded() instead of reaching their callers, so that nothing of an
    // account that was signed out is applied to the next one.
    void forgetSession();

Q_SIGNALS:
    // The server refused the stored session token (a 401 answer to a request that carried
    // it). Emitted once for a session: the answers to its other requests fail as ended.
    void sessionRejected();

private:
    struct Answer {
        int status = 0;
        QByteArray body;
    };

    // Sends one request and returns a 2xx answer; throws ApiError otherwise. body: the
    // JSON text to send, or nullopt for a request without a body.
    QCoro::Task<Answer> _request(QByteArray method, QString path, QUrlQuery query,
                                 std::optional<QByteArray> body);
    QCoro::Task<QJsonObject> _object(QByteArray method, QString path,
                                     std::optional<QByteArray> body = std::nullopt,
                                     QUrlQuery query = {});
    QCoro::Task<QJsonArray> _array(QByteArray method, QString path, QUrlQuery query = {});
    QCoro::Task<void> _ignore(QByteArray method, QString path,
                              std::optional<QByteArray> body = std::nullopt);
    QCoro::Task<void> _dropToken();
    // text with every occurrence of the token sent with the request masked.
    static QString _withoutToken(QString text, const std::optional<QString> &sentToken);

    template <typename Record>
    QCoro::Task<Record> _record(QByteArray method, QString path,
                                std::optional<QByteArray> body = std::nullopt);
    template <typename Record> QCoro::Task<QList<Record>> _list(QString path, QUrlQuery query = {});

    StorageService &m_storage;
    Clock &m_clock;
    QUrl m_base;
    // Built at the first request: loading the TLS backend (and the system roots, with a CA
    // file) is not needed before the first frame of a start without a session.
    Settings m_settings;
    std::optional<QSslConfiguration> m_ssl;
    std::unique_ptr<QNetworkAccessManager> m_nam;
    // Bumped when a session ends (forgetSession(), a refused token): a request remembers the
    // value it was sent with.
    quint64 m_sessionGeneration = 0;
};

} // namespace karvo
