#include "services/api_service.h"

#include "l10n/language_code.h"
#include "services/gzip_stream.h"
#include "services/session_token.h"
#include "services/store/storage_service.h"
#include "utils/json_array_objects.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslError>
#include <QTimer>
#include <QCoroNetworkReply>

namespace karvo {

namespace {

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

// A short reason for a request that got no answer. Qt's own error strings can carry the
// URL, so they are not used.
QString connectionReason(QNetworkReply::NetworkError error, bool timedOut, bool untrusted = false)
{
    if (timedOut)
        return QStringLiteral("timed out");
    // The server is there, but its certificate was refused: the user can do something about
    // that (trust its CA), unlike about a server that is down.
    if (untrusted)
        return QStringLiteral("the server's certificate is not trusted");
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("refused");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("server not found");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("timed out");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("secure connection failed (certificate not trusted or TLS error)");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("closed by the server");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("network unavailable");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("proxy failed");
    default:
        return QStringLiteral("network error %1").arg(int(error));
    }
}

// Arms slot with a timer on clock that aborts the reply as timed out after delay, unless the
// slot is emptied first. The abort runs from the event loop, not inside the timer's own
// callback: the reply's end resumes the request, which releases the timer.
void armTimeout(Clock &clock, std::chrono::milliseconds delay,
                const std::shared_ptr<std::unique_ptr<ClockTimer>> &slot,
                QPointer<QNetworkReply> guard, std::shared_ptr<bool> timedOut)
{
    const std::weak_ptr<std::unique_ptr<ClockTimer>> running = slot;
    *slot = clock.singleShot(delay, [guard, timedOut, running] {
        if (!guard)
            return;
        QTimer::singleShot(0, guard.data(), [guard, timedOut, running] {
            const auto armed = running.lock();
            if (armed && *armed && guard && guard->isRunning()) {
                *timedOut = true;
                guard->abort();
            }
        });
    });
}

// An id goes into its path segment as it is; only characters that would change the path
// ("/", "?", "#", "%", …) are percent-encoded. The ids "." and ".." cannot be sent at all
// (see _request).
QString seg(const QString &id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QByteArray jsonBody(const OrderedJson &object)
{
    return object.toJsonBytes();
}

QJsonObject decodeObject(int status, const QByteArray &body)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError)
        throw ApiError::badAnswer(status, QStringLiteral("not JSON"));
    if (!doc.isObject())
        throw ApiError::badAnswer(status, QStringLiteral("expected a JSON object"));
    return doc.object();
}

QJsonArray decodeArray(int status, const QByteArray &body)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError)
        throw ApiError::badAnswer(status, QStringLiteral("not JSON"));
    if (!doc.isArray())
        throw ApiError::badAnswer(status, QStringLiteral("expected a JSON array"));
    return doc.array();
}

template <typename Record> Record decodeRecord(int status, const QJsonValue &value)
{
    if (!value.isObject())
        throw ApiError::badAnswer(status, QStringLiteral("expected a JSON object"));
    try {
        return Record::fromJson(value.toObject());
    } catch (const ParseError &e) {
        throw ApiError::badAnswer(status, e.message());
    }
}

// The records of a list answer parsed one element at a time, so that the whole list never
// exists as one parsed document. nullopt when the body is not an array of objects that all
// decode: the caller then parses it whole, which finds the fault the same way for every
// answer.
template <typename Record> std::optional<QList<Record>> decodeEachRecord(const QByteArray &body)
{
    const std::optional<QList<QByteArrayView>> objects = jsonArrayObjects(body);
    if (!objects)
        return std::nullopt;
    QList<Record> records;
    records.reserve(objects->size());
    for (const QByteArrayView text : *objects) {
        QJsonParseError err{};
        const QJsonDocument doc =
            QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), text.size()), &err);
        if (err.error != QJsonParseError::NoError || !doc.isObject())
            return std::nullopt;
        try {
            records.append(Record::fromJson(doc.object()));
        } catch (const ParseError &) {
            return std::nullopt;
        }
        if constexpr (std::is_same_v<Record, Task>) {
            // Neighbours in a list mostly share the account, status and rule texts.
            if (records.size() > 1)
                records.last().shareTextsWith(records.at(records.size() - 2));
        }
    }
    return records;
}

} // namespace

ApiService::ApiService(StorageService &storage, const Settings &settings, Clock &clock,
                       QObject *parent)
    : QObject(parent), m_storage(storage), m_clock(clock), m_base(settings.apiBaseUrl()),
      m_settings(settings), m_nam(std::make_unique<QNetworkAccessManager>(this))
{
    // Cookies are not part of this API; keep none.
    m_nam->setCookieJar(nullptr);
    // The manager, and with it every reply in flight, is a child of the service: the unique
    // pointer still deletes it first, and a reply can be found from the service.
}

ApiService::~ApiService() = default;

QString ApiService::_lang()
{
    return systemLanguageCode();
}

QString ApiService::_withoutToken(QString text, const std::optional<QString> &sentToken)
{
    if (sentToken && !sentToken->isEmpty())
        text.replace(*sentToken, QStringLiteral("…"));
    return text;
}

void ApiService::forgetSession()
{
    ++m_sessionGeneration;
}

QCoro::Task<void> ApiService::_dropToken()
{
    // Started without being awaited: nothing may escape.
    try {
        co_await m_storage.deleteToken();
    } catch (...) {
    }
}

QCoro::Task<ApiService::Answer> ApiService::_request(QByteArray method, QString path,
                                                     QUrlQuery query,
                                                     std::optional<QByteArray> body)
{
    QUrl url = m_base;
    // path arrives percent-encoded where needed (ids, see seg()).
    url.setPath(m_base.path(QUrl::FullyEncoded) + path, QUrl::TolerantMode);
    if (!query.isEmpty())
        url.setQuery(query);
    // Qt removes "." and ".." segments before sending (and reads "%2E" as "."), so an id of
    // that form would address another resource, e.g. DELETE /api for the task "..". Such a
    // request is not sent.
    if (url.adjusted(QUrl::NormalizePathSegments).path(QUrl::FullyEncoded) !=
        url.path(QUrl::FullyEncoded))
        throw ApiError::invalidRequest(QStringLiteral("an id cannot be \".\" or \"..\""));

    const quint64 generation = m_sessionGeneration;
    // The token may be in the keychain, which is read after the first frame.
    co_await m_storage.credentialsReady();
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // The token as sent: the answer is masked with it even when a 401 removes it meanwhile.
    const std::optional<QString> token = sessionToken(m_storage);
    if (token)
        request.setRawHeader("Authorization", "Bearer " + token->toLatin1());
    if (!m_ssl)
        m_ssl = m_settings.sslConfiguration();
    request.setSslConfiguration(*m_ssl);
    // A redirect is an answer outside 200-299 like any other; following it could carry the
    // token to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // Packed answers are unpacked here as they arrive (see below), not by Qt: naming the
    // encoding turns Qt's own unpacking off.
    request.setRawHeader("Accept-Encoding", "gzip");
    // HTTP/1.1 only: requestSent() marks the end of the connect phase for the timeout.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
        body ? m_nam->sendCustomRequest(request, method, *body)
             : m_nam->sendCustomRequest(request, method));

    // Connect timeout: it runs from the moment a socket starts connecting for this request
    // until the request is written, so the time spent in the queue for one of the host's
    // six connections does not count, and a request on an open connection has none. Answer
    // timeout: from the request written until the whole answer is in, so a server that took
    // the request and never answers (hung, or a broken proxy) cannot hold the caller forever.
    // The flag and timers outlive the reply's connections.
    auto timedOut = std::make_shared<bool>(false);
    auto timer = std::make_shared<std::unique_ptr<ClockTimer>>();
    auto answerTimer = std::make_shared<std::unique_ptr<ClockTimer>>();
    QPointer<QNetworkReply> guard(reply.get());
    Clock *clock = &m_clock;
    QObject::connect(reply.get(), &QNetworkReply::socketStartedConnecting, reply.get(),
                     [clock, timer, guard, timedOut] {
                         if (*timer)
                             return; // a retry within the same connect phase: the first counts
                         armTimeout(*clock, kConnectTimeout, timer, guard, timedOut);
                     });
    QObject::connect(reply.get(), &QNetworkReply::requestSent, reply.get(),
                     [clock, timer, answerTimer, guard, timedOut] {
                         timer->reset();
                         if (!*answerTimer) // a request sent again keeps its first deadline
                             armTimeout(*clock, kAnswerTimeout, answerTimer, guard, timedOut);
                     });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(),
                     [timer] { timer->reset(); });
    // The answer is taken as it arrives and a packed one unpacked into the same buffer, so a
    // long list is held once: Qt's own unpacking keeps every piece in a buffer of 256 KiB
    // until the answer is read (17 MB for a list of 2.3 MB).
    auto received = std::make_shared<QByteArray>();
    auto unpacking = std::make_shared<std::unique_ptr<GzipStream>>();
    auto packedFault = std::make_shared<bool>(false);
    const auto take = [guard, received, unpacking, packedFault] {
        if (!guard || !guard->isOpen())
            return;
        const QByteArray piece = guard->readAll();
        if (!*unpacking) {
            const QByteArray encoding = guard->rawHeader("Content-Encoding").trimmed().toLower();
            if (encoding == "gzip" || encoding == "x-gzip" || encoding == "deflate")
                *unpacking = std::make_unique<GzipStream>(kMaxUnpackedAnswer);
            else if (!encoding.isEmpty() && encoding != "identity")
                *packedFault = true;
        }
        if (*unpacking)
            *packedFault = !(*unpacking)->feed(piece, *received) || *packedFault;
        else
            received->append(piece);
    };
    QObject::connect(reply.get(), &QIODevice::readyRead, reply.get(), take);
    auto untrusted = std::make_shared<bool>(false);
    QObject::connect(
        reply.get(), &QNetworkReply::sslErrors, reply.get(),
        [untrusted](const QList<QSslError> &errors) { *untrusted = !errors.isEmpty(); });

    co_await reply.get();
    timer->reset();
    answerTimer->reset();

    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An aborted reply is closed: reading it would only print a warning.
    if (reply->isOpen())
        take();
    else
        received->clear();
    QByteArray answer = std::move(*received);
    if (!statusAttr.isValid() || *timedOut)
        throw ApiError::connection(connectionReason(reply->error(), *timedOut, *untrusted));
    const int status = statusAttr.toInt();
    if (generation != m_sessionGeneration)
        throw ApiError::sessionEnded();
    // Only a refusal of the stored token ends the session: a login's 401 carries none, and an
    // answer for a token replaced meanwhile says nothing about the new one.
    if (status == 401 && token && sessionToken(m_storage) == token) {
        ++m_sessionGeneration;
        _dropToken();
        Q_EMIT sessionRejected();
    }
    if (status < 200 || status > 299)
        throw ApiError::status(status, _withoutToken(ApiError::serverMessageOf(answer), token));
    if (reply->error() != QNetworkReply::NoError) // the answer broke off
        throw ApiError::connection(connectionReason(reply->error(), false));
    if (*packedFault || (*unpacking && !(*unpacking)->isComplete()))
        throw ApiError::badAnswer(status, QStringLiteral("the packed answer does not unpack"));
    co_return Answer{status, std::move(answer)};
}

QCoro::Task<QJsonObject> ApiService::_object(QByteArray method, QString path,
                                             std::optional<QByteArray> body, QUrlQuery query)
{
    const Answer a =
        co_await _request(std::move(method), std::move(path), std::move(query), std::move(body));
    co_return decodeObject(a.status, a.body);
}

QCoro::Task<QJsonArray> ApiService::_array(QByteArray method, QString path, QUrlQuery query)
{
    const Answer a =
        co_await _request(std::move(method), std::move(path), std::move(query), std::nullopt);
    co_return decodeArray(a.status, a.body);
}

QCoro::Task<void> ApiService::_ignore(QByteArray method, QString path,
                                      std::optional<QByteArray> body)
{
    co_await _request(std::move(method), std::move(path), {}, std::move(body));
}

template <typename Record>
QCoro::Task<Record> ApiService::_record(QByteArray method, QString path,
                                        std::optional<QByteArray> body)
{
    const Answer a = co_await _request(std::move(method), std::move(path), {}, std::move(body));
    co_return decodeRecord<Record>(a.status, QJsonValue(decodeObject(a.status, a.body)));
}

template <typename Record>
QCoro::Task<QList<Record>> ApiService::_list(QString path, QUrlQuery query)
{
    Answer a = co_await _request("GET", std::move(path), std::move(query), std::nullopt);
    if (std::optional<QList<Record>> records = decodeEachRecord<Record>(a.body))
        co_return std::move(*records);
    const QJsonArray array = decodeArray(a.status, a.body);
    // The parsed array holds its own copy: a long list's text goes before its records grow.
    a.body = QByteArray();
    QList<Record> records;
    records.reserve(array.size());
    for (const QJsonValue &v : array)
        records.append(decodeRecord<Record>(a.status, v));
    co_return records;
}

// --- Accounts and sessions ------------------------------------------------------------

QCoro::Task<QJsonObject> ApiService::loginWithCredentials(QString username, QString password)
{
    return _object("POST", QStringLiteral("/auth/login"),
                   jsonBody(OrderedJson::object({{QStringLiteral("username"), username},
                                                 {QStringLiteral("password"), password}})));
}

QCoro::Task<QJsonObject> ApiService::registerWithCredentials(QString username, QString password)
{
    return _object("POST", QStringLiteral("/auth/register"),
                   jsonBody(OrderedJson::object({{QStringLiteral("username"), username},
                                                 {QStringLiteral("password"), password}})));
}

QCoro::Task<QJsonObject> ApiService::authAnonymous(QString deviceId)
{
    return _object("POST", QStringLiteral("/auth/anonymous"),
                   jsonBody(OrderedJson::object({{QStringLiteral("deviceId"), deviceId}})));
}

QCoro::Task<User> ApiService::getMe()
{
    return _record<User>("GET", QStringLiteral("/auth/me"));
}

QCoro::Task<User> ApiService::setCredentials(QString username, QString password)
{
    return _record<User>("POST", QStringLiteral("/auth/set-credentials"),
                         jsonBody(OrderedJson::object({{QStringLiteral("username"), username},
                                                       {QStringLiteral("password"), password}})));
}

QCoro::Task<QJsonObject> ApiService::forgotPassword(QString username)
{
    return _object("POST", QStringLiteral("/auth/forgot-password"),
                   jsonBody(OrderedJson::object({{QStringLiteral("username"), username},
                                                 {QStringLiteral("lang"), _lang()}})));
}

QCoro::Task<void> ApiService::updateTimezone(QString timezone)
{
    return _ignore("PATCH", QStringLiteral("/auth/me/timezone"),
                   jsonBody(OrderedJson::object({{QStringLiteral("timezone"), timezone}})));
}

QCoro::Task<QJsonObject> ApiService::setEmail(QString email)
{
    return _object("POST", QStringLiteral("/profile/set-email"),
                   jsonBody(OrderedJson::object(
                       {{QStringLiteral("email"), email}, {QStringLiteral("lang"), _lang()}})));
}

QCoro::Task<User> ApiService::verifyEmail(QString code)
{
    return _record<User>("POST", QStringLiteral("/profile/verify-email"),
                         jsonBody(OrderedJson::object({{QStringLiteral("code"), code}})));
}

QCoro::Task<QJsonObject> ApiService::sendPasswordToEmail()
{
    return _object("POST", QStringLiteral("/profile/send-password"), QByteArray());
}

QCoro::Task<QJsonObject> ApiService::changePassword(QString oldPassword, QString newPassword)
{
    return _object("POST", QStringLiteral("/profile/change-password"),
                   jsonBody(OrderedJson::object({{QStringLiteral("oldPassword"), oldPassword},
                                                 {QStringLiteral("newPassword"), newPassword}})));
}

QCoro::Task<QJsonObject> ApiService::deleteAccount()
{
    return _object("POST", QStringLiteral("/profile/delete-account"), QByteArray());
}

QCoro::Task<QJsonObject> ApiService::restoreAccount()
{
    return _object("POST", QStringLiteral("/profile/restore-account"), QByteArray());
}

QCoro::Task<QString> ApiService::createTelegramLink()
{
    const Answer a =
        co_await _request("POST", QStringLiteral("/profile/telegram-link"), {}, QByteArray());
    const QJsonValue token = decodeObject(a.status, a.body).value(QLatin1String("token"));
    if (!token.isString())
        throw ApiError::badAnswer(a.status, QStringLiteral("missing or invalid \"token\""));
    co_return token.toString();
}

QCoro::Task<void> ApiService::unlinkTelegram()
{
    return _ignore("DELETE", QStringLiteral("/profile/telegram"));
}

// --- Tasks ------------------------------------------------------------------------------

QCoro::Task<QList<Task>> ApiService::getTasks(std::optional<QDate> date)
{
    QUrlQuery query;
    if (date)
        query.addQueryItem(QStringLiteral("date"), date->toString(QStringLiteral("yyyy-MM-dd")));
    return _list<Task>(QStringLiteral("/tasks"), query);
}

QCoro::Task<QList<Task>> ApiService::getTasksImportant()
{
    return _list<Task>(QStringLiteral("/tasks/important"));
}

QCoro::Task<QList<Task>> ApiService::getTasksCompleted(int offset)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("limit"), QString::number(kCompletedPageSize));
    query.addQueryItem(QStringLiteral("offset"), QString::number(offset));
    return _list<Task>(QStringLiteral("/tasks/completed"), query);
}

QCoro::Task<QList<Task>> ApiService::getTasksTrashed()
{
    return _list<Task>(QStringLiteral("/tasks/trashed"));
}

QCoro::Task<Task> ApiService::createTask(OrderedJson fields)
{
    return _record<Task>("POST", QStringLiteral("/tasks"), jsonBody(fields));
}

QCoro::Task<Task> ApiService::updateTask(QString id, OrderedJson changes)
{
    return _record<Task>("PUT", QStringLiteral("/tasks/") + seg(id), jsonBody(changes));
}

QCoro::Task<void> ApiService::deleteTask(QString id)
{
    return _ignore("DELETE", QStringLiteral("/tasks/") + seg(id));
}

QCoro::Task<Task> ApiService::restoreTask(QString id)
{
    return _record<Task>("POST", QStringLiteral("/tasks/") + seg(id) + QStringLiteral("/restore"),
                         QByteArray());
}

QCoro::Task<void> ApiService::permanentDeleteTask(QString id)
{
    return _ignore("DELETE", QStringLiteral("/tasks/") + seg(id) + QStringLiteral("/permanent"));
}

QCoro::Task<void> ApiService::emptyTrash()
{
    return _ignore("DELETE", QStringLiteral("/tasks/trash/empty"));
}

// --- Categories, notes and reminder settings --------------------------------------------

QCoro::Task<QList<TaskCategory>> ApiService::getCategories()
{
    return _list<TaskCategory>(QStringLiteral("/categories"));
}

QCoro::Task<TaskCategory> ApiService::createCategory(OrderedJson fields)
{
    return _record<TaskCategory>("POST", QStringLiteral("/categories"), jsonBody(fields));
}

QCoro::Task<TaskCategory> ApiService::updateCategory(QString id, OrderedJson changes)
{
    return _record<TaskCategory>("PUT", QStringLiteral("/categories/") + seg(id),
                                 jsonBody(changes));
}

QCoro::Task<void> ApiService::deleteCategory(QString id)
{
    return _ignore("DELETE", QStringLiteral("/categories/") + seg(id));
}

QCoro::Task<QList<Note>> ApiService::getNotes()
{
    return _list<Note>(QStringLiteral("/notes"));
}

QCoro::Task<Note> ApiService::createNote(QString text, std::optional<QString> color,
                                         std::optional<QString> subject)
{
    OrderedJson body = OrderedJson::object(
        {{QStringLiteral("text"), text}, {QStringLiteral("subject"), OrderedJson(subject)}});
    if (color)
        body.insert(QStringLiteral("color"), *color);
    return _record<Note>("POST", QStringLiteral("/notes"), jsonBody(body));
}

QCoro::Task<Note> ApiService::updateNote(QString id, QString text, std::optional<QString> color,
                                         std::optional<QString> subject)
{
    return _record<Note>(
        "PUT", QStringLiteral("/notes/") + seg(id),
        jsonBody(OrderedJson::object({{QStringLiteral("text"), text},
                                      {QStringLiteral("subject"), OrderedJson(subject)},
                                      {QStringLiteral("color"), OrderedJson(color)}})));
}

QCoro::Task<void> ApiService::deleteNote(QString id)
{
    return _ignore("DELETE", QStringLiteral("/notes/") + seg(id));
}

QCoro::Task<NotificationSettings> ApiService::getNotificationSettings()
{
    return _record<NotificationSettings>("GET", QStringLiteral("/notification-settings"));
}

QCoro::Task<NotificationSettings> ApiService::updateNotificationSettings(OrderedJson changes)
{
    return _record<NotificationSettings>("PUT", QStringLiteral("/notification-settings"),
                                         jsonBody(changes));
}

// --- Suggestions and administration -----------------------------------------------------

QCoro::Task<void> ApiService::createSuggestion(QString title, QString body)
{
    return _ignore("POST", QStringLiteral("/suggestions"),
                   jsonBody(OrderedJson::object(
                       {{QStringLiteral("title"), title}, {QStringLiteral("body"), body}})));
}

QCoro::Task<QList<Suggestion>> ApiService::getSuggestions()
{
    return _list<Suggestion>(QStringLiteral("/suggestions"));
}

QCoro::Task<int> ApiService::getSuggestionsCount()
{
    const QJsonObject obj = co_await _object("GET", QStringLiteral("/suggestions/count"));
    const QJsonValue count = obj.value(QLatin1String("count"));
    if (!count.isDouble())
        throw ApiError::badAnswer(200, QStringLiteral("missing or invalid \"count\""));
    co_return int(count.toDouble());
}

QCoro::Task<void> ApiService::markSuggestionsRead()
{
    return _ignore("PUT", QStringLiteral("/suggestions/mark-read"), QByteArray());
}

QCoro::Task<Suggestion> ApiService::toggleSuggestion(QString id)
{
    return _record<Suggestion>("PUT", QStringLiteral("/suggestions/") + seg(id), QByteArray());
}

QCoro::Task<void> ApiService::deleteSuggestion(QString id)
{
    return _ignore("DELETE", QStringLiteral("/suggestions/") + seg(id));
}

QCoro::Task<void> ApiService::banSuggestionUser(QString id)
{
    return _ignore("POST", QStringLiteral("/suggestions/") + seg(id) + QStringLiteral("/ban"),
                   QByteArray());
}

QCoro::Task<void> ApiService::unbanSuggestionUser(QString id)
{
    return _ignore("POST", QStringLiteral("/suggestions/") + seg(id) + QStringLiteral("/unban"),
                   QByteArray());
}

QCoro::Task<QList<SuggestionReply>> ApiService::getSuggestionReplies(QString id)
{
    return _list<SuggestionReply>(QStringLiteral("/suggestions/") + seg(id) +
                                  QStringLiteral("/replies"));
}

QCoro::Task<void> ApiService::createSuggestionReply(QString id, QString text)
{
    return _ignore("POST", QStringLiteral("/suggestions/") + seg(id) + QStringLiteral("/replies"),
                   jsonBody(OrderedJson::object({{QStringLiteral("text"), text}})));
}

QCoro::Task<void> ApiService::markReplyRead(QString replyId)
{
    return _ignore("PUT",
                   QStringLiteral("/suggestions/replies/") + seg(replyId) + QStringLiteral("/read"),
                   QByteArray());
}

QCoro::Task<bool> ApiService::hasUnreadSuggestionReplies()
{
    const QJsonObject obj = co_await _object("GET", QStringLiteral("/suggestions/unread"));
    const QJsonValue v = obj.value(QLatin1String("has_unread"));
    if (v.isUndefined() || v.isNull())
        co_return false;
    if (!v.isBool())
        throw ApiError::badAnswer(200, QStringLiteral("invalid \"has_unread\""));
    co_return v.toBool();
}

QCoro::Task<QList<Suggestion>> ApiService::getMyUnreadSuggestions()
{
    return _list<Suggestion>(QStringLiteral("/suggestions/my-unread"));
}

QCoro::Task<QJsonObject> ApiService::getAdminStats()
{
    return _object("GET", QStringLiteral("/admin/stats"));
}

QCoro::Task<QList<QJsonObject>> ApiService::getAdminActivity(QString period)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("period"), period);
    const QJsonArray array = co_await _array("GET", QStringLiteral("/admin/stats/activity"), query);
    QList<QJsonObject> rows;
    rows.reserve(array.size());
    for (const QJsonValue &v : array) {
        if (!v.isObject())
            throw ApiError::badAnswer(200, QStringLiteral("expected an array of objects"));
        rows.append(v.toObject());
    }
    co_return rows;
}

} // namespace karvo
