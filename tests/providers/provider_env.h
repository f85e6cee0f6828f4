/*
 * Gives provider tests server-shaped JSON records and a ProviderEnv that wires StorageService,
 * ApiService and SyncService to a FakeServer and a FakeClock. The JSON helpers build fixed records
 * that withFields() can override field by field, and json() turns them into compact response
 * bodies. A test calls start() first, which opens the store in a temporary directory and builds
 * the API and sync services on shared settings. It then scripts answers with reply() and reads
 * what was sent with requestsTo().
 */
#pragma once

#include "config/settings.h"
#include "fake_clock.h"
#include "fake_server.h"
#include "run_task.h"
#include "services/api_service.h"
#include "services/store/storage_service.h"
#include "services/sync_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <initializer_list>
#include <memory>
#include <utility>

namespace karvo::test {

using JsonFields = std::initializer_list<std::pair<QString, QJsonValue>>;

// insert() overwrites, so the given fields replace defaults with the same key and add new ones.
// The object is taken by value, so the caller's copy is unchanged.
inline QJsonObject withFields(QJsonObject object, JsonFields fields)
{
    for (const auto &[key, value] : fields)
        object.insert(key, value);
    return object;
}

// A task as the server sends it, due on the given day ("yyyy-MM-dd", or null).
inline QJsonObject taskJson(const QString &id, const QJsonValue &due, JsonFields fields = {})
{
    // One counter for the whole process: the first task built gets task_number 1, the next 2, and
    // so on. It is never reset between tests.
    static int number = 0;
    QJsonObject task{{"id", id},
                     {"user_id", "u1"},
                     {"title", QString(QStringLiteral("Task ") + id)},
                     {"task_number", ++number},
                     {"status", "todo"},
                     {"due_date", due},
                     {"created_at", "2025-03-01T09:00:00.000Z"},
                     {"updated_at", "2025-03-01T09:00:00.000Z"}};
    return withFields(task, fields);
}

inline QJsonObject categoryJson(const QString &id, const QString &name)
{
    // A complete category with fixed colours, icon and sort order 0; only the id and name vary.
    return {{"id", id},
            {"user_id", "u1"},
            {"name", name},
            {"color_bg", "#DFF3F0"},
            {"color_icon", "#CDEBE6"},
            {"color_title", "#0E4B47"},
            {"color_sub", "#4F7F7A"},
            {"icon_name", "work"},
            {"sort_order", 0},
            {"created_at", "2025-03-01T09:00:00.000Z"}};
}

inline QJsonObject noteJson(const QString &id, const QString &text)
{
    return {{"id", id},
            {"user_id", "u1"},
            {"subject", ""},
            {"text", text},
            {"created_at", "2025-03-01T09:00:00.000Z"},
            {"updated_at", "2025-03-01T09:00:00.000Z"}};
}

inline QJsonObject userJson(const QString &id, const QString &authProvider, bool admin = false)
{
    return {{"id", id},
            {"email", QString(id + QStringLiteral("@users.karvo.invalid"))},
            {"auth_provider", authProvider},
            {"is_admin", admin},
            {"created_at", "2025-03-01T09:00:00.000Z"},
            {"updated_at", "2025-03-01T09:00:00.000Z"}};
}

inline QByteArray json(const QJsonObject &object)
{
    // Compact output matches what a server sends.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

inline QByteArray json(std::initializer_list<QJsonObject> objects)
{
    QJsonArray array;
    for (const QJsonObject &o : objects)
        array.append(o);
    // Several records become one top-level JSON array, as list endpoints return.
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

inline Settings settingsFor(const QString &host, const QString &caFile = testCaFile())
{
    // An empty process environment and an empty third argument keep the test's surroundings out of
    // the resolved settings.
    return Settings::resolve({.server = host, .caFile = caFile}, QProcessEnvironment(), QString());
}

// The services the providers stand on, against a scriptable loopback server. The live-update
// channel is never opened here: tests hand events to the providers' listeners.
struct ProviderEnv {
    // Members are destroyed in reverse order, so sync, api and storage go before the clock, the
    // server and the directory they use.
    QTemporaryDir dir;
    FakeServer server;
    // 12 March 2025, 09:00, in the clock's default zone.
    FakeClock clock{QDateTime(QDate(2025, 3, 12), QTime(9, 0))};
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<ApiService> api;
    std::unique_ptr<SyncService> sync;
    // The roots the client trusts besides the system's; the tests' CA when empty.
    QString caFile;

    // Opens the store in dir; host defaults to the fake server.
    bool start(QString host = {})
    {
        // If the directory or the server fails, no service is built and the pointers stay null.
        if (!dir.isValid() || !server.start())
            return false;
        if (host.isEmpty())
            host = server.hostSetting();
        storage = std::make_unique<StorageService>(dir.path(), nullptr);
        run(storage->init());
        // An empty caFile falls back to the tests' CA, as the field comment says.
        const Settings settings = settingsFor(host, caFile.isEmpty() ? testCaFile() : caFile);
        api = std::make_unique<ApiService>(*storage, settings, clock);
        // Both services share the same store, settings and clock.
        sync = std::make_unique<SyncService>(*storage, settings, clock);
        return true;
    }

    void reply(const QByteArray &method, const QString &path, const QByteArray &body,
               int status = 200)
    {
        // Replaces any earlier answer for the same method and path only as far as FakeServer::on
        // does; the status defaults to 200.
        server.on(method, path, FakeResponse::json(status, body));
    }

    // The requests made so far to method and path.
    QList<RecordedRequest> requestsTo(const QByteArray &method, const QString &path) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &r : server.requests()) {
            // Matches only on method and exact path; query strings are not part of the comparison
            // here.
            if (r.method == method && r.path == path)
                found.append(r);
        }
        return found;
    }
};

} // namespace karvo::test
