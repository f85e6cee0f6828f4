/*
 * Checks ApiService request by request against a FakeServer reached over TLS with a test CA, with
 * a FakeClock whose timers the tests advance by hand so timeouts are stepped instead of waited
 * out. init builds a temporary directory, the fake server, a StorageService in that directory, the
 * clock and an ApiService over them; cleanup tears them down in reverse order before the next test
 * or data row. The calls() table maps each row name to a lambda that runs one operation and turns
 * its result into short text through described(), so data-driven rows can compare that text along
 * with the recorded method, target, body and headers. Further tests cover how the stored token is
 * read and dropped, session rejection, gzip answers and their size limit, error texts, connection
 * failures and the connect and answer timeouts, all driven through run() and runFailing().
 */
#include "config/settings.h"
#include "fake_clock.h"
#include "fake_server.h"
#include "run_task.h"
#include "services/api_service.h"
#include "services/gzip_stream.h"
#include "services/store/storage_service.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <vector>

#include <zlib.h>

using namespace karvo;
using namespace karvo::test;
using namespace std::chrono_literals;

namespace {

// Both timestamp fields of a record, appended to the task, user and note records so each one is
// complete enough for the parser to accept.
const QByteArray kStamp =
    R"("created_at":"2025-03-14T09:00:00.000Z","updated_at":"2025-03-14T09:00:00.000Z")";
// One complete task as the server sends it, with every field present; list answers repeat it, up
// to 3000 times in packedAnswers, and every copy carries the id t1 and the title Buy milk.
const QByteArray kTask =
    R"({"id":"t1","user_id":"u1","category_id":null,"title":"Buy milk","description":null,)"
    R"("checklist":[],"task_number":1,"status":"todo","is_important":false,)"
    R"("due_date":"2025-03-14","time_from":null,"time_to":null,"is_recurring":false,)"
    R"("recurrence_rule":null,"deleted_at":null,)" +
    kStamp + "}";
// An anonymous user with id u1; any answer parsed from it is described as "user u1".
const QByteArray kUser =
    R"({"id":"u1","email":"x@users.karvo.invalid","auth_provider":"anonymous",)" + kStamp + "}";
const QByteArray kCategory =
    R"({"id":"c1","user_id":"u1","name":"Work","color_bg":"#DFF3F0","color_icon":"#CDEBE6",)"
    R"("color_title":"#0E4B47","color_sub":"#4F7F7A","icon_name":"work","sort_order":0,)"
    R"("created_at":"2025-03-14T09:00:00.000Z"})";
// A note carries subject, text and color next to the stamps; here color is null, which must parse.
const QByteArray kNote =
    R"({"id":"n1","user_id":"u1","subject":"s","text":"t","color":null,)" + kStamp + "}";
// Only id and user_id: the getNotificationSettings row expects this to parse into "settings s1",
// so the other settings fields may be absent.
const QByteArray kSettings = R"({"id":"s1","user_id":"u1"})";

// Packs data into the gzip format with zlib: windowBits 15 + 16 asks for the gzip header and
// trailer instead of the zlib wrapper, and the output buffer is sized by deflateBound so one
// deflate call with Z_FINISH packs everything before the buffer is cut to total_out.
QByteArray gzipped(const QByteArray &data)
{
    z_stream zs{};
    deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&zs, uLong(data.size()))), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return out;
}
// A suggestion and one reply to it, linked by suggestion_id g1.
const QByteArray kSuggestion =
    R"({"id":"g1","user_id":"u1","title":"Idea","created_at":"2025-03-14T09:00:00.000Z"})";
const QByteArray kReply =
    R"({"id":"r1","suggestion_id":"g1","user_id":"u1","text":"Thanks","created_at":"2025-03-14T09:00:00.000Z"})";
// Bodies with a colour live out here: moc misreads a "#" inside a raw string in a class.
const QByteArray kNoteBodyWithColor = R"({"text":"t","subject":"s","color":"#FFF59D"})";
// updateNote sends a subject it was not given as null and the colour as given; createNote with no
// colour leaves color out of the body, while updateNote sends it as null when absent.
const QByteArray kUpdateBodyWithColor = R"({"text":"t","subject":null,"color":"#FFF59D"})";
// An auth answer: the token plus the user record; the three auth rows expect the whole object
// back, described as its compact JSON.
const QByteArray kAuth = R"({"token":"tok","user":)" + kUser + "}";

// A short, comparable description of each kind of result.
QString describe(const Task &t)
{
    // Each record is described by its kind and id only, so a row checks which record came back
    // rather than every field that was parsed.
    return QStringLiteral("task ") + t.id;
}
QString describe(const User &u)
{
    return QStringLiteral("user ") + u.id;
}
QString describe(const TaskCategory &c)
{
    return QStringLiteral("category ") + c.id;
}
QString describe(const Note &n)
{
    return QStringLiteral("note ") + n.id;
}
QString describe(const NotificationSettings &s)
{
    return QStringLiteral("settings ") + s.id;
}
QString describe(const Suggestion &s)
{
    return QStringLiteral("suggestion ") + s.id;
}
QString describe(const SuggestionReply &r)
{
    return QStringLiteral("reply ") + r.id;
}
QString describe(const QJsonObject &o)
{
    // Compact JSON of the object; QJsonObject keeps its keys sorted, so this text does not follow
    // the key order of the server's answer.
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}
QString describe(const QString &s)
{
    // The "text" prefix tells a returned string from a described object: createTelegramLink yields
    // "text link-9".
    return QStringLiteral("text ") + s;
}
QString describe(int n)
{
    return QStringLiteral("int %1").arg(n);
}
QString describe(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}
// A list becomes its parts in brackets: one task gives "[task t1]", an empty list "[]".
template <typename T> QString describe(const QList<T> &list)
{
    QStringList parts;
    for (const T &v : list)
        parts << describe(v);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Awaits the operation and describes its value; an ApiError thrown by the operation leaves the
// coroutine and reaches run() or runFailing().
template <typename T> QCoro::Task<QString> described(QCoro::Task<T> task)
{
    const T value = co_await std::move(task);
    co_return describe(value);
}
// Operations with no result describe as "done" whatever body the server sent, which is why
// emptyTrash still passes with an answer that is not JSON.
QCoro::Task<QString> described(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return QStringLiteral("done");
}

using Call = std::function<QCoro::Task<QString>(ApiService &)>;

// Fields for createTask: a null category_id and an empty checklist must reach the body as null and
// [] instead of being left out.
OrderedJson taskFields()
{
    // Keys out of alphabetical order: the body must keep this order.
    return OrderedJson::object({{QStringLiteral("title"), "Buy milk"},
                                {QStringLiteral("due_date"), "2025-03-14"},
                                {QStringLiteral("category_id"), nullptr},
                                {QStringLiteral("checklist"), OrderedJson::array()}});
}

// Built once on first use and shared by every test; keys match the row names of the data tables,
// and a key with a parenthesis is a further variant of an operation already listed under its bare
// name.
const QHash<QString, Call> &calls()
{
    static const QHash<QString, Call> table = {
        {"loginWithCredentials",
         [](ApiService &a) { return described(a.loginWithCredentials("ann", "pw")); }},
        {"registerWithCredentials",
         [](ApiService &a) { return described(a.registerWithCredentials("ann", "pw")); }},
        {"authAnonymous", [](ApiService &a) { return described(a.authAnonymous("dev-1")); }},
        {"getMe", [](ApiService &a) { return described(a.getMe()); }},
        {"setCredentials", [](ApiService &a) { return described(a.setCredentials("ann", "pw")); }},
        {"forgotPassword", [](ApiService &a) { return described(a.forgotPassword("ann")); }},
        {"updateTimezone", [](ApiService &a) { return described(a.updateTimezone("180")); }},
        {"setEmail", [](ApiService &a) { return described(a.setEmail("a@b.c")); }},
        {"verifyEmail", [](ApiService &a) { return described(a.verifyEmail("123456")); }},
        {"sendPasswordToEmail", [](ApiService &a) { return described(a.sendPasswordToEmail()); }},
        {"changePassword", [](ApiService &a) { return described(a.changePassword("old", "new")); }},
        {"deleteAccount", [](ApiService &a) { return described(a.deleteAccount()); }},
        {"restoreAccount", [](ApiService &a) { return described(a.restoreAccount()); }},
        {"createTelegramLink", [](ApiService &a) { return described(a.createTelegramLink()); }},
        {"unlinkTelegram", [](ApiService &a) { return described(a.unlinkTelegram()); }},
        {"getTasks", [](ApiService &a) { return described(a.getTasks()); }},
        {"getTasks(date)", [](ApiService &a) { return described(a.getTasks(QDate(2025, 3, 14))); }},
        {"getTasksImportant", [](ApiService &a) { return described(a.getTasksImportant()); }},
        {"getTasksCompleted", [](ApiService &a) { return described(a.getTasksCompleted(40)); }},
        {"getTasksTrashed", [](ApiService &a) { return described(a.getTasksTrashed()); }},
        {"createTask", [](ApiService &a) { return described(a.createTask(taskFields())); }},
        {"updateTask",
         [](ApiService &a) {
             // status before is_important, the order in which the updateTask row expects them in
             // the body.
             return described(a.updateTask(
                 "t1", OrderedJson::object({{"status", "done"}, {"is_important", true}})));
         }},
        {"deleteTask", [](ApiService &a) { return described(a.deleteTask("t1")); }},
        {"restoreTask", [](ApiService &a) { return described(a.restoreTask("t1")); }},
        {"permanentDeleteTask",
         [](ApiService &a) { return described(a.permanentDeleteTask("t1")); }},
        {"emptyTrash", [](ApiService &a) { return described(a.emptyTrash()); }},
        {"getCategories", [](ApiService &a) { return described(a.getCategories()); }},
        {"createCategory",
         [](ApiService &a) {
             return described(
                 a.createCategory(OrderedJson::object({{"name", "Gym"}, {"icon_name", "sport"}})));
         }},
        {"updateCategory",
         [](ApiService &a) {
             return described(a.updateCategory("c1", OrderedJson::object({{"name", "Job"}})));
         }},
        {"deleteCategory", [](ApiService &a) { return described(a.deleteCategory("c1")); }},
        {"getNotes", [](ApiService &a) { return described(a.getNotes()); }},
        {"createNote",
         [](ApiService &a) { return described(a.createNote("t", std::nullopt, QString("s"))); }},
        {"createNote(color)",
         [](ApiService &a) {
             return described(a.createNote("t", QString("#FFF59D"), QString("s")));
         }},
        {"createNote(no subject)",
         [](ApiService &a) { return described(a.createNote("t", std::nullopt, std::nullopt)); }},
        {"updateNote",
         [](ApiService &a) {
             return described(a.updateNote("n1", "t", std::nullopt, QString("s")));
         }},
        {"updateNote(color)",
         [](ApiService &a) {
             return described(a.updateNote("n1", "t", QString("#FFF59D"), std::nullopt));
         }},
        {"deleteNote", [](ApiService &a) { return described(a.deleteNote("n1")); }},
        {"getNotificationSettings",
         [](ApiService &a) { return described(a.getNotificationSettings()); }},
        {"updateNotificationSettings",
         [](ApiService &a) {
             return described(a.updateNotificationSettings(
                 OrderedJson::object({{"on_due_day", true}, {"before_15min", false}})));
         }},
        {"createSuggestion",
         [](ApiService &a) { return described(a.createSuggestion("Idea", "More")); }},
        {"getSuggestions", [](ApiService &a) { return described(a.getSuggestions()); }},
        {"getSuggestionsCount", [](ApiService &a) { return described(a.getSuggestionsCount()); }},
        {"markSuggestionsRead", [](ApiService &a) { return described(a.markSuggestionsRead()); }},
        {"toggleSuggestion", [](ApiService &a) { return described(a.toggleSuggestion("g1")); }},
        {"deleteSuggestion", [](ApiService &a) { return described(a.deleteSuggestion("g1")); }},
        {"banSuggestionUser", [](ApiService &a) { return described(a.banSuggestionUser("g1")); }},
        {"unbanSuggestionUser",
         [](ApiService &a) { return described(a.unbanSuggestionUser("g1")); }},
        {"getSuggestionReplies",
         [](ApiService &a) { return described(a.getSuggestionReplies("g1")); }},
        {"createSuggestionReply",
         [](ApiService &a) { return described(a.createSuggestionReply("g1", "Hi")); }},
        {"markReplyRead", [](ApiService &a) { return described(a.markReplyRead("r1")); }},
        {"hasUnreadSuggestionReplies",
         [](ApiService &a) { return described(a.hasUnreadSuggestionReplies()); }},
        {"getMyUnreadSuggestions",
         [](ApiService &a) { return described(a.getMyUnreadSuggestions()); }},
        {"getAdminStats", [](ApiService &a) { return described(a.getAdminStats()); }},
        {"getAdminActivity", [](ApiService &a) { return described(a.getAdminActivity("week")); }},
        {"deleteTask(id with / and ?)",
         [](ApiService &a) { return described(a.deleteTask("a/b?c")); }},
        {"deleteTask(id of dots)", [](ApiService &a) { return described(a.deleteTask("...")); }},
    };
    return table;
}

} // namespace

// Each test slot runs on members built fresh by init, so the server's recorded requests and the
// stored token start out empty every time.
class TestApiService : public QObject {
    Q_OBJECT

private:
    // Holds the storage files; reset last in cleanup, so the storage is gone before its directory
    // is.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<FakeClock> m_clock;
    // Built over m_storage and m_clock, and reset before either of them in cleanup.
    std::unique_ptr<ApiService> m_api;

    // Resolves settings as if the host came on the command line, with an empty process
    // environment; without the test CA the fake server's certificate is not trusted, which the
    // untrusted scenario of connectionFailures relies on.
    Settings settingsFor(const QString &host, bool trustTestCa = true)
    {
        Settings::CommandLine commandLine{.server = host};
        if (trustTestCa)
            commandLine.caFile = testCaFile();
        return Settings::resolve(commandLine, QProcessEnvironment(), QString());
    }
    // Replaces any earlier ApiService, so a test can rebuild it with other settings after init.
    void makeApi(const Settings &settings)
    {
        m_api = std::make_unique<ApiService>(*m_storage, settings, *m_clock);
    }

private Q_SLOTS:
    // QTest calls this before each test function and before each of its data rows; the storage is
    // initialised before the ApiService that uses it is built.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeServer>();
        QVERIFY(m_server->start());
        m_storage = std::make_unique<StorageService>(m_dir->path(), nullptr);
        run(m_storage->init());
        m_clock = std::make_unique<FakeClock>();
        makeApi(settingsFor(m_server->hostSetting()));
    }
    // Reverse order of construction: the ApiService goes before the clock and storage it was built
    // over, and the directory goes last.
    void cleanup()
    {
        m_api.reset();
        m_clock.reset();
        m_storage.reset();
        m_server.reset();
        m_dir.reset();
    }

    // Each row runs one operation against a route answering 200 with the given body, then checks
    // the single request the server recorded and the described result.
    void everyOperationSendsItsRequest_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");    // as sent on the wire, percent-encoding included
        QTest::addColumn<QString>("query");   // "-" for no query string at all
        QTest::addColumn<QByteArray>("body"); // "-" for an empty body
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("result");

        // Marks a row with no body; every real body in the table is JSON, so it cannot be confused
        // with one.
        const QByteArray none = "-";
        const QByteArray creds = R"({"username":"ann","password":"pw"})";
        // Adds a row whose name is also its call column, so each row name must be a key of
        // calls().
        auto row = [](const char *name) -> QTestData & {
            return QTest::newRow(name) << QString::fromLatin1(name);
        };

        row("loginWithCredentials")
            << QByteArray("POST") << "/api/auth/login"
            << "-" << creds << kAuth << describe(QJsonDocument::fromJson(kAuth).object());
        row("registerWithCredentials")
            << QByteArray("POST") << "/api/auth/register"
            << "-" << creds << kAuth << describe(QJsonDocument::fromJson(kAuth).object());
        row("authAnonymous") << QByteArray("POST") << "/api/auth/anonymous"
                             << "-" << QByteArray(R"({"deviceId":"dev-1"})") << kAuth
                             << describe(QJsonDocument::fromJson(kAuth).object());
        // A GET with no body must still carry the JSON content type and the token, as the checks
        // after the call require of every row.
        row("getMe") << QByteArray("GET") << "/api/auth/me"
                     << "-" << none << kUser << "user u1";
        row("setCredentials") << QByteArray("POST") << "/api/auth/set-credentials"
                              << "-" << creds << kUser << "user u1";
        // "lang" is the system language; the test runs with LC_ALL=ru_RU.UTF-8.
        row("forgotPassword") << QByteArray("POST") << "/api/auth/forgot-password"
                              << "-" << QByteArray(R"({"username":"ann","lang":"ru"})")
                              << QByteArray(R"({"ok":true})") << R"({"ok":true})";
        // An empty answer to an operation with no result is accepted; the result is just "done".
        row("updateTimezone") << QByteArray("PATCH") << "/api/auth/me/timezone"
                              << "-" << QByteArray(R"({"timezone":"180"})") << QByteArray()
                              << "done";
        row("setEmail") << QByteArray("POST") << "/api/profile/set-email"
                        << "-" << QByteArray(R"({"email":"a@b.c","lang":"ru"})") << QByteArray("{}")
                        << "{}";
        row("verifyEmail") << QByteArray("POST") << "/api/profile/verify-email"
                           << "-" << QByteArray(R"({"code":"123456"})") << kUser << "user u1";
        row("sendPasswordToEmail") << QByteArray("POST") << "/api/profile/send-password"
                                   << "-" << none << QByteArray("{}") << "{}";
        row("changePassword") << QByteArray("POST") << "/api/profile/change-password"
                              << "-" << QByteArray(R"({"oldPassword":"old","newPassword":"new"})")
                              << QByteArray("{}") << "{}";
        row("deleteAccount") << QByteArray("POST") << "/api/profile/delete-account"
                             << "-" << none << QByteArray("{}") << "{}";
        row("restoreAccount") << QByteArray("POST") << "/api/profile/restore-account"
                              << "-" << none << QByteArray("{}") << "{}";
        // The link token is read from the answer's token field and returned as plain text.
        row("createTelegramLink") << QByteArray("POST") << "/api/profile/telegram-link"
                                  << "-" << none << QByteArray(R"({"token":"link-9"})")
                                  << "text link-9";
        row("unlinkTelegram") << QByteArray("DELETE") << "/api/profile/telegram"
                              << "-" << none << QByteArray() << "done";

        const QByteArray tasks = "[" + kTask + "]";
        row("getTasks") << QByteArray("GET") << "/api/tasks"
                        << "-" << none << tasks << "[task t1]";
        row("getTasks(date)") << QByteArray("GET") << "/api/tasks"
                              << "date=2025-03-14" << none << tasks << "[task t1]";
        row("getTasksImportant") << QByteArray("GET") << "/api/tasks/important"
                                 << "-" << none << QByteArray("[]") << "[]";
        // getTasksCompleted(40) asks for a page of 20 starting at offset 40; the 20 comes from the
        // service itself, not from the argument.
        row("getTasksCompleted") << QByteArray("GET") << "/api/tasks/completed"
                                 << "limit=20&offset=40" << none << tasks << "[task t1]";
        row("getTasksTrashed") << QByteArray("GET") << "/api/tasks/trashed"
                               << "-" << none << tasks << "[task t1]";
        row("createTask")
            << QByteArray("POST") << "/api/tasks"
            << "-"
            << QByteArray(
                   R"({"title":"Buy milk","due_date":"2025-03-14","category_id":null,"checklist":[]})")
            << kTask << "task t1";
        row("updateTask") << QByteArray("PUT") << "/api/tasks/t1"
                          << "-" << QByteArray(R"({"status":"done","is_important":true})") << kTask
                          << "task t1";
        row("deleteTask") << QByteArray("DELETE") << "/api/tasks/t1"
                          << "-" << none << QByteArray(R"({"ok":true})") << "done";
        row("restoreTask") << QByteArray("POST") << "/api/tasks/t1/restore"
                           << "-" << none << kTask << "task t1";
        row("permanentDeleteTask") << QByteArray("DELETE") << "/api/tasks/t1/permanent"
                                   << "-" << none << QByteArray() << "done";
        // The answer is not JSON at all, yet the call succeeds because an operation with no result
        // does not parse the body.
        row("emptyTrash") << QByteArray("DELETE") << "/api/tasks/trash/empty"
                          << "-" << none << QByteArray("not even json") << "done";

        row("getCategories") << QByteArray("GET") << "/api/categories"
                             << "-" << none << QByteArray("[" + kCategory + "]") << "[category c1]";
        row("createCategory") << QByteArray("POST") << "/api/categories"
                              << "-" << QByteArray(R"({"name":"Gym","icon_name":"sport"})")
                              << kCategory << "category c1";
        row("updateCategory") << QByteArray("PUT") << "/api/categories/c1"
                              << "-" << QByteArray(R"({"name":"Job"})") << kCategory
                              << "category c1";
        row("deleteCategory") << QByteArray("DELETE") << "/api/categories/c1"
                              << "-" << none << QByteArray() << "done";
        row("getNotes") << QByteArray("GET") << "/api/notes"
                        << "-" << none << QByteArray("[" + kNote + "]") << "[note n1]";
        row("createNote") << QByteArray("POST") << "/api/notes"
                          << "-" << QByteArray(R"({"text":"t","subject":"s"})") << kNote
                          << "note n1";
        row("createNote(color)") << QByteArray("POST") << "/api/notes"
                                 << "-" << kNoteBodyWithColor << kNote << "note n1";
        row("createNote(no subject)")
            << QByteArray("POST") << "/api/notes"
            << "-" << QByteArray(R"({"text":"t","subject":null})") << kNote << "note n1";
        row("updateNote") << QByteArray("PUT") << "/api/notes/n1"
                          << "-" << QByteArray(R"({"text":"t","subject":"s","color":null})")
                          << kNote << "note n1";
        row("updateNote(color)") << QByteArray("PUT") << "/api/notes/n1"
                                 << "-" << kUpdateBodyWithColor << kNote << "note n1";
        row("deleteNote") << QByteArray("DELETE") << "/api/notes/n1"
                          << "-" << none << QByteArray() << "done";
        row("getNotificationSettings") << QByteArray("GET") << "/api/notification-settings"
                                       << "-" << none << kSettings << "settings s1";
        row("updateNotificationSettings")
            << QByteArray("PUT") << "/api/notification-settings"
            << "-" << QByteArray(R"({"on_due_day":true,"before_15min":false})") << kSettings
            << "settings s1";

        row("createSuggestion") << QByteArray("POST") << "/api/suggestions"
                                << "-" << QByteArray(R"({"title":"Idea","body":"More"})")
                                << QByteArray("{}") << "done";
        row("getSuggestions") << QByteArray("GET") << "/api/suggestions"
                              << "-" << none << QByteArray("[" + kSuggestion + "]")
                              << "[suggestion g1]";
        // The count field comes back as a plain int; sent as text it is a BadAnswer, as
        // wrongShapesFail checks.
        row("getSuggestionsCount") << QByteArray("GET") << "/api/suggestions/count"
                                   << "-" << none << QByteArray(R"({"count":3})") << "int 3";
        row("markSuggestionsRead") << QByteArray("PUT") << "/api/suggestions/mark-read"
                                   << "-" << none << QByteArray() << "done";
        row("toggleSuggestion") << QByteArray("PUT") << "/api/suggestions/g1"
                                << "-" << none << kSuggestion << "suggestion g1";
        row("deleteSuggestion") << QByteArray("DELETE") << "/api/suggestions/g1"
                                << "-" << none << QByteArray() << "done";
        row("banSuggestionUser") << QByteArray("POST") << "/api/suggestions/g1/ban"
                                 << "-" << none << QByteArray() << "done";
        row("unbanSuggestionUser") << QByteArray("POST") << "/api/suggestions/g1/unban"
                                   << "-" << none << QByteArray() << "done";
        row("getSuggestionReplies")
            << QByteArray("GET") << "/api/suggestions/g1/replies"
            << "-" << none << QByteArray("[" + kReply + "]") << "[reply r1]";
        row("createSuggestionReply")
            << QByteArray("POST") << "/api/suggestions/g1/replies"
            << "-" << QByteArray(R"({"text":"Hi"})") << QByteArray() << "done";
        row("markReplyRead") << QByteArray("PUT") << "/api/suggestions/replies/r1/read"
                             << "-" << none << QByteArray() << "done";
        row("hasUnreadSuggestionReplies")
            << QByteArray("GET") << "/api/suggestions/unread"
            << "-" << none << QByteArray(R"({"has_unread":true})") << "true";
        row("getMyUnreadSuggestions")
            << QByteArray("GET") << "/api/suggestions/my-unread"
            << "-" << none << QByteArray("[" + kSuggestion + "]") << "[suggestion g1]";
        row("getAdminStats") << QByteArray("GET") << "/api/admin/stats"
                             << "-" << none << QByteArray(R"({"total_users":2})")
                             << R"({"total_users":2})";
        // The answer has label before count; the expected text has them swapped because it is the
        // described QJsonObject, whose keys are sorted.
        row("getAdminActivity") << QByteArray("GET") << "/api/admin/stats/activity"
                                << "period=week" << none
                                << QByteArray(R"([{"label":"Mon","count":1}])")
                                << R"([{"count":1,"label":"Mon"}])";
        // An id cannot add path segments or a query: it stays one segment.
        row("deleteTask(id with / and ?)") << QByteArray("DELETE") << "/api/tasks/a%2Fb%3Fc"
                                           << "-" << none << QByteArray() << "done";
        // Only "." and ".." are dot segments.
        row("deleteTask(id of dots)") << QByteArray("DELETE") << "/api/tasks/..."
                                      << "-" << none << QByteArray() << "done";
    }
    void everyOperationSendsItsRequest()
    {
        QFETCH(QString, call);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, answer);
        QFETCH(QString, result);

        // A token is stored first so every row can check that the Authorization header carries it.
        run(m_storage->saveToken(QStringLiteral("tok-123")));
        // Only the expected method and path get this answer; if the operation goes elsewhere, the
        // failure text below lists where it went.
        m_server->on(method, path, FakeResponse::json(200, answer));
        QVERIFY(calls().contains(call));
        QString got;
        // An ApiError fails the row with its text followed by each recorded request as method and
        // target, such as "DELETE /api/tasks/t1", so a wrong route is plain to see.
        try {
            got = run(calls().value(call)(*m_api));
        } catch (const ApiError &e) {
            QStringList sent;
            for (const RecordedRequest &r : m_server->requests())
                sent << QString::fromLatin1(r.method + ' ' + r.target);
            QFAIL(qPrintable(e.text() + QStringLiteral(" after ") + sent.join(u',')));
        }
        QCOMPARE(got, result);

        // Exactly one request per operation: no retry, no second call.
        QCOMPARE(m_server->requests().size(), 1);
        const RecordedRequest &req = m_server->requests().first();
        QCOMPARE(req.method, method);
        // The target exactly as sent: a decoded path would hide a missing encoding.
        const bool hasQuery = query != QLatin1String("-");
        // With a query the expected target is the path, "?" and the query, for example
        // /api/tasks?date=2025-03-14.
        QCOMPARE(req.target, (hasQuery ? path + u'?' + query : path).toLatin1());
        // Where the row says "-", the request body must be empty.
        QCOMPARE(req.body, body == "-" ? QByteArray() : body);
        // Every request carries the JSON content type, GET and DELETE requests without a body
        // included.
        QCOMPARE(req.header("content-type"), QByteArray("application/json"));
        QCOMPARE(req.header("authorization"), QByteArray("Bearer tok-123"));
    }

    // Only bare keys are counted, since a key with a parenthesis repeats an operation with other
    // arguments; a new operation therefore needs a bare key in calls() and a raised count.
    void everyOperationIsCovered()
    {
        // 50 operations; some appear in several rows (with a date, a colour, …).
        QStringList names;
        for (const QString &key : calls().keys()) {
            if (!key.contains(u'('))
                names << key;
        }
        QCOMPARE(names.size(), 50);
    }

    // The fresh storage holds no token, so the three calls run with none, then with "fresh", then
    // with none again; the headers show that the token is looked up at each request, not kept from
    // an earlier one.
    void tokenIsReadForEveryRequest()
    {
        m_server->on("GET", "/api/auth/me", FakeResponse::json(200, kUser));
        run(m_api->getMe());
        run(m_storage->saveToken(QStringLiteral("fresh")));
        run(m_api->getMe());
        run(m_storage->deleteToken());
        run(m_api->getMe());

        const auto &reqs = m_server->requests();
        QCOMPARE(reqs.size(), 3);
        QVERIFY(!reqs[0].hasHeader("authorization"));
        QCOMPARE(reqs[1].header("authorization"), QByteArray("Bearer fresh"));
        QVERIFY(!reqs[2].hasHeader("authorization"));
    }

    void tokenOfVisibleAsciiOnly_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("sent");
        // Every visible ASCII character, quote and slash included, goes into the header unchanged.
        QTest::newRow("every visible character") << QStringLiteral("!azAZ09~-._+/=:\"") << true;
        // Each refused token would put a line break, a space, a tab or a byte outside visible
        // ASCII into the header; with CR LF the rest would become a header line of its own.
        QTest::newRow("CR LF") << QStringLiteral("tok\r\nX-Injected: 1") << false;
        QTest::newRow("LF") << QStringLiteral("tok\nX-Injected: 1") << false;
        QTest::newRow("space") << QStringLiteral("tok en") << false;
        QTest::newRow("tab") << QStringLiteral("tok\ten") << false;
        QTest::newRow("DEL") << QStringLiteral("tok\x7f") << false;
        QTest::newRow("non-ASCII") << QStringLiteral("tök") << false;
    }
    void tokenOfVisibleAsciiOnly()
    {
        QFETCH(QString, token);
        QFETCH(bool, sent);
        run(m_storage->saveToken(token));
        m_server->on("GET", "/api/auth/me", FakeResponse::json(200, kUser));
        // The request still goes out; a refused token only leaves the Authorization header off.
        run(m_api->getMe());

        QCOMPARE(m_server->requests().size(), 1);
        const RecordedRequest &req = m_server->requests().first();
        // No row may split the header into a second one.
        QVERIFY(!req.hasHeader("x-injected"));
        if (sent)
            QCOMPARE(req.header("authorization"), "Bearer " + token.toLatin1());
        else
            QVERIFY2(!req.hasHeader("authorization"), req.header("authorization").constData());
    }

    // Row names are keys of the local table in dotSegmentIdsAreNotSent, not of calls().
    void dotSegmentIdsAreNotSent_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("deleteTask(.)") << "deleteTask(.)";
        QTest::newRow("deleteTask(..)") << "deleteTask(..)";
        QTest::newRow("restoreTask(..)") << "restoreTask(..)";
        QTest::newRow("deleteNote(.)") << "deleteNote(.)";
    }
    void dotSegmentIdsAreNotSent()
    {
        // Qt drops "." and ".." segments (also when written "%2E"): DELETE /api/tasks/.. would
        // go out as DELETE /api. Such a call fails without a request.
        static const QHash<QString, Call> dotCalls = {
            {"deleteTask(.)", [](ApiService &a) { return described(a.deleteTask(".")); }},
            {"deleteTask(..)", [](ApiService &a) { return described(a.deleteTask("..")); }},
            {"restoreTask(..)", [](ApiService &a) { return described(a.restoreTask("..")); }},
            {"deleteNote(.)", [](ApiService &a) { return described(a.deleteNote(".")); }},
        };
        QFETCH(QString, call);
        // These calls fail before sending anything: InvalidRequest, with no HTTP status.
        const ApiError e = runFailing<ApiError>(dotCalls.value(call)(*m_api));
        QCOMPARE(e.kind(), ApiError::Kind::InvalidRequest);
        QVERIFY(!e.httpStatus().has_value());
        // The wait gives any request that did go out time to reach the server before the count is
        // taken.
        QTest::qWait(100);
        QCOMPARE(m_server->requests().size(), 0);
    }

    void unauthorizedRemovesOnlyTheToken()
    {
        run(m_storage->saveToken(QStringLiteral("old-token")));
        run(m_storage->saveDeviceId(QStringLiteral("dev-1")));
        // The server names the token it refused; the 401 removes it from the store, but the
        // text is still masked with the token that was sent.
        m_server->on("GET", "/api/tasks",
                     FakeResponse::json(401, R"({"error":"Token old-token is not valid"})"));

        // A 401 is a Status error that carries its code.
        const ApiError e = runFailing<ApiError>(m_api->getTasks());
        QCOMPARE(e.kind(), ApiError::Kind::Status);
        QCOMPARE(e.httpStatus(), std::optional<int>(401));
        // The server's text is masked with the token that was sent, replaced by "…", even though
        // the 401 removes that token from storage.
        QCOMPARE(e.text(), QStringLiteral("HTTP 401: Token … is not valid"));
        // Retried until the token is gone; the device id stored beside it must survive.
        QTRY_VERIFY(!m_storage->token().has_value());
        QCOMPARE(m_storage->deviceId(), std::optional<QString>(QStringLiteral("dev-1")));
    }

    // Only the server's refusal of the token the request carried ends the session; another
    // status, or a 401 without a token (a wrong password at login), leaves it alone.
    void sessionRejection_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<bool>("rejected");
        QTest::newRow("401 with the token") << 401 << true << true;
        QTest::newRow("403 keeps the token") << 403 << true << false;
        QTest::newRow("500 keeps the token") << 500 << true << false;
        QTest::newRow("401 without a token") << 401 << false << false;
    }
    void sessionRejection()
    {
        QFETCH(int, status);
        QFETCH(bool, withToken);
        QFETCH(bool, rejected);
        // Rows without a token send the request with no Authorization header, like a login with a
        // wrong password.
        if (withToken)
            run(m_storage->saveToken(QStringLiteral("tok-1")));
        QSignalSpy spy(m_api.get(), &ApiService::sessionRejected);
        m_server->on("GET", "/api/tasks", FakeResponse::json(status, R"({"error":"no"})"));
        // Three calls at once, as the home screen's loads go out: the session ends once.
        QCoro::Task<QList<Task>> a = m_api->getTasks();
        QCoro::Task<QList<Task>> b = m_api->getTasks();
        QCoro::Task<QList<Task>> c = m_api->getTasks();
        const ApiError e = runFailing<ApiError>(std::move(a));
        QCOMPARE(e.httpStatus(), std::optional<int>(status));
        runFailing<ApiError>(std::move(b));
        runFailing<ApiError>(std::move(c));
        // Three refusals of the same token give one sessionRejected, not three; any other row
        // gives none.
        QCOMPARE(spy.size(), rejected ? 1 : 0);
        QTest::qWait(20);
        // The token survives unless the session was rejected; the row without a token has none to
        // keep.
        QCOMPARE(m_storage->token().has_value(), withToken && !rejected);
    }

    // A 401 for a token that has been replaced meanwhile (signed out and in again while the
    // request ran) says nothing about the new session.
    void lateRefusalOfAnOldTokenKeepsTheNewOne()
    {
        run(m_storage->saveToken(QStringLiteral("tok-old")));
        QSignalSpy spy(m_api.get(), &ApiService::sessionRejected);
        FakeResponse refusal = FakeResponse::json(401, "{}");
        // Hold keeps the answer back until releaseHeld, leaving the request in flight.
        refusal.action = FakeResponse::Action::Hold;
        m_server->on("GET", "/api/tasks", refusal);
        QCoro::Task<QList<Task>> call = m_api->getTasks();
        QTRY_COMPARE(m_server->heldCount(), 1);
        // The token changes while the request is held, so the 401 that follows refers only to
        // tok-old.
        run(m_storage->saveToken(QStringLiteral("tok-new")));
        m_server->releaseHeld();
        // The call still fails, but there is neither a signal nor a removal of the new token.
        runFailing<ApiError>(std::move(call));
        QTest::qWait(20);
        QCOMPARE(spy.size(), 0);
        QCOMPARE(m_storage->token(), std::optional<QString>(QStringLiteral("tok-new")));
    }

    // After the session ends here, an answer still due for it does not reach its caller: the
    // next account must not receive the previous one's lists.
    void answersOfAnEndedSessionAreDropped()
    {
        run(m_storage->saveToken(QStringLiteral("tok-1")));
        FakeResponse held = FakeResponse::json(200, "[]");
        held.action = FakeResponse::Action::Hold;
        m_server->on("GET", "/api/tasks", held);
        QCoro::Task<QList<Task>> call = m_api->getTasks();
        QTRY_COMPARE(m_server->heldCount(), 1);
        // Ends the session while its answer is still held by the server.
        m_api->forgetSession();
        m_server->releaseHeld();
        // The 200 answer arrives after the session ended and becomes a Cancelled error instead of
        // a task list.
        const ApiError e = runFailing<ApiError>(std::move(call));
        QCOMPARE(e.kind(), ApiError::Kind::Cancelled);
        // A request made after it goes through as usual.
        m_server->on("GET", "/api/tasks", FakeResponse::json(200, "[]"));
        QCOMPARE(run(m_api->getTasks()).size(), 0);
    }

    void hasUnreadSuggestionReplies_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("expected"); // 0 false, 1 true, -1 fails
        // A missing or null has_unread reads as false; a text value, or an array in place of the
        // object, is a BadAnswer.
        QTest::newRow("empty object") << QByteArray("{}") << 0;
        QTest::newRow("null") << QByteArray(R"({"has_unread":null})") << 0;
        QTest::newRow("false") << QByteArray(R"({"has_unread":false})") << 0;
        QTest::newRow("true") << QByteArray(R"({"has_unread":true})") << 1;
        QTest::newRow("text") << QByteArray(R"({"has_unread":"yes"})") << -1;
        QTest::newRow("array") << QByteArray("[]") << -1;
    }
    void hasUnreadSuggestionReplies()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, expected);
        m_server->on("GET", "/api/suggestions/unread", FakeResponse::json(200, answer));
        if (expected < 0) {
            const ApiError e = runFailing<ApiError>(m_api->hasUnreadSuggestionReplies());
            QCOMPARE(e.kind(), ApiError::Kind::BadAnswer);
        } else {
            QCOMPARE(run(m_api->hasUnreadSuggestionReplies()), expected == 1);
        }
    }

    // Each row gives a 200 answer of the wrong shape for an operation from calls().
    void wrongShapesFail_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("object for a list")
            << "getTasks" << QByteArray("GET") << "/api/tasks" << kTask;
        QTest::newRow("list element not an object")
            << "getNotes" << QByteArray("GET") << "/api/notes" << QByteArray(R"([1])");
        // One bad record fails the whole list, even when it follows a good one.
        QTest::newRow("record missing a required field")
            << "getTasks" << QByteArray("GET") << "/api/tasks"
            << QByteArray("[" + kTask + R"(,{"id":"t2"}])");
        QTest::newRow("array for a record")
            << "getMe" << QByteArray("GET") << "/api/auth/me" << QByteArray("[" + kUser + "]");
        QTest::newRow("not JSON") << "getMe" << QByteArray("GET") << "/api/auth/me"
                                  << QByteArray("<html>");
        // An empty body is not taken for an empty object.
        QTest::newRow("empty body for an object")
            << "setEmail" << QByteArray("POST") << "/api/profile/set-email" << QByteArray();
        QTest::newRow("link without token") << "createTelegramLink" << QByteArray("POST")
                                            << "/api/profile/telegram-link" << QByteArray("{}");
        QTest::newRow("count as text")
            << "getSuggestionsCount" << QByteArray("GET") << "/api/suggestions/count"
            << QByteArray(R"({"count":"3"})");
        QTest::newRow("activity of numbers") << "getAdminActivity" << QByteArray("GET")
                                             << "/api/admin/stats/activity" << QByteArray("[1,2]");
    }
    void wrongShapesFail()
    {
        QFETCH(QString, call);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, answer);
        m_server->on(method, path, FakeResponse::json(200, answer));
        // The call names here must be keys of calls().
        const ApiError e = runFailing<ApiError>(calls().value(call)(*m_api));
        QCOMPARE(e.kind(), ApiError::Kind::BadAnswer);
        // The BadAnswer keeps the status it came with, and its text names it.
        QCOMPARE(e.httpStatus(), std::optional<int>(200));
        QVERIFY2(e.text().contains(QLatin1String("200")), qPrintable(e.text()));
    }

    // Answers come packed or plain; a packed one is unpacked as it arrives, also when it
    // arrives in many pieces.
    void packedAnswers_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("tasks"); // -1: a BadAnswer
        const QByteArray two = "[" + kTask + "," + kTask + "]";
        // 3000 copies in all: one before the loop and 2999 added in it.
        QByteArray many = "[" + kTask;
        for (int i = 1; i < 3000; ++i)
            many += "," + kTask;
        many += "]";
        QTest::newRow("plain") << QByteArray() << two << 2;
        QTest::newRow("gzip") << QByteArray("gzip") << gzipped(two) << 2;
        QTest::newRow("long gzip") << QByteArray("gzip") << gzipped(many) << 3000;
        // Cutting 20 bytes removes the 8-byte gzip trailer and the end of the packed data, so the
        // stream never completes.
        QTest::newRow("gzip cut short") << QByteArray("gzip") << gzipped(many).chopped(20) << -1;
        // Bytes after a complete gzip stream are an error, not ignored.
        QTest::newRow("gzip then more") << QByteArray("gzip") << gzipped(two) + "xyz" << -1;
        // Plain JSON under a gzip header fails to unpack.
        QTest::newRow("said gzip, sent plain") << QByteArray("gzip") << two << -1;
        // An encoding other than gzip is refused even though the body here is plain JSON.
        QTest::newRow("unknown encoding") << QByteArray("br") << two << -1;
    }
    void packedAnswers()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, body);
        QFETCH(int, tasks);
        // The answer is written by hand so Content-Encoding and Content-Length are exactly what
        // the row gives; Content-Length is the size of the body as sent, for example of
        // gzipped(two) and not of two.
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\nConnection: close\r\n";
        if (!encoding.isEmpty())
            head += "Content-Encoding: " + encoding + "\r\n";
        m_server->on("GET", "/api/tasks",
                     FakeResponse::withAction(FakeResponse::Action::Raw, head + "\r\n" + body));
        if (tasks < 0) {
            const ApiError e = runFailing<ApiError>(m_api->getTasks());
            QCOMPARE(e.kind(), ApiError::Kind::BadAnswer);
        } else {
            const QList<Task> list = run(m_api->getTasks());
            QCOMPARE(list.size(), tasks);
            QCOMPARE(list.last().title, QStringLiteral("Buy milk"));
            // One copy of the texts the records hold alike, not one per record.
            QVERIFY(list.first().userId.isSharedWith(list.last().userId));
            QVERIFY(list.first().statusRaw.isSharedWith(list.last().statusRaw));
        }
        QCOMPARE(m_server->requests().size(), 1);
        // The request offers gzip whether or not the row's answer uses it.
        QCOMPARE(m_server->requests().first().header("accept-encoding"), QByteArray("gzip"));
    }

    // A packed answer unpacks to at most a limit: a few kilobytes of a packed run of zeros
    // must not become gigabytes in memory. Fed in pieces as they arrive from the socket.
    void unpackingStopsAtItsLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("unpacks");
        // The limit is inclusive: 65536 bytes unpack under a limit of 65536, and 65537 do not.
        QTest::newRow("below") << 1000 << 1001 << true;
        QTest::newRow("exactly the limit") << 65536 << 65536 << true;
        QTest::newRow("one byte over") << 65537 << 65536 << false;
        QTest::newRow("a packed run of 8 MB") << 8 * 1024 * 1024 << 65536 << false;
    }
    void unpackingStopsAtItsLimit()
    {
        QFETCH(int, size);
        QFETCH(int, limit);
        QFETCH(bool, unpacks);
        // Zeros pack very small, so the 8 MB row arrives as a short stream that would unpack far
        // past the limit.
        const QByteArray packed = gzipped(QByteArray(size, '0'));
        // A GzipStream used on its own, with no network in between.
        GzipStream stream(limit);
        QByteArray out;
        bool ok = true;
        // Fed 512 bytes at a time, the last slice shorter, for example 512 and then 488 for 1000
        // packed bytes; feeding stops at the first refusal.
        for (qsizetype at = 0; ok && at < packed.size(); at += 512)
            ok = stream.feed(
                QByteArrayView(packed).sliced(at, qMin<qsizetype>(512, packed.size() - at)), out);
        // Success needs every piece accepted and the end of the stream reached.
        QCOMPARE(ok && stream.isComplete(), unpacks);
        // Even on refusal the output may hold at most one byte past the limit, for example 65537
        // bytes for a limit of 65536.
        QVERIFY2(out.size() <= limit + 1, qPrintable(QString::number(out.size())));
        if (unpacks)
            QCOMPARE(out, QByteArray(size, '0'));
    }

    // The error text is "HTTP" and the code, then ": " and the answer's error, or its message
    // where there is no error; only the code is left when the body is not JSON or error is not a
    // string.
    void statusErrorTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("text");
        QTest::newRow("404 with error")
            << 404 << QByteArray(R"({"error":"User not found"})") << "HTTP 404: User not found";
        QTest::newRow("409 with message")
            << 409 << QByteArray(R"({"message":"Username already taken"})")
            << "HTTP 409: Username already taken";
        QTest::newRow("error wins over message")
            << 400 << QByteArray(R"({"error":"Invalid code","message":"other"})")
            << "HTTP 400: Invalid code";
        QTest::newRow("body not JSON")
            << 502 << QByteArray("<html>Bad gateway</html>") << "HTTP 502";
        QTest::newRow("error not text")
            << 400 << QByteArray(R"({"error":{"code":1}})") << "HTTP 400";
        // A line break becomes a space: "Code\nexpired" reads "Code expired".
        QTest::newRow("control characters")
            << 400 << QByteArray(R"({"error":"Code\nexpired"})") << "HTTP 400: Code expired";
        // 300 characters are cut to the first 200.
        QTest::newRow("long message cut at 200")
            << 400 << QByteArray(R"({"error":")" + QByteArray(300, 'x') + R"("})")
            << QStringLiteral("HTTP 400: ") + QString(200, u'x');
        // The stored token tok-123 is replaced by "…" in the text.
        QTest::newRow("token in message")
            << 400 << QByteArray(R"({"error":"bad token tok-123"})") << "HTTP 400: bad token …";
        // A redirect is not followed; it fails like any other status, with no text after the code.
        QTest::newRow("redirect is an error") << 302 << QByteArray() << "HTTP 302";
    }
    void statusErrorTexts()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, text);
        // A stored token lets the masking row find it in the server's text.
        run(m_storage->saveToken(QStringLiteral("tok-123")));
        m_server->on("GET", "/api/auth/me", FakeResponse::json(status, answer));
        const ApiError e = runFailing<ApiError>(m_api->getMe());
        QCOMPARE(e.kind(), ApiError::Kind::Status);
        QCOMPARE(e.httpStatus(), std::optional<int>(status));
        QCOMPARE(e.text(), text);
        QVERIFY(m_storage->token().has_value()); // only a 401 removes it
    }

    void connectionFailures_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("refused") << "refused";
        QTest::newRow("untrusted certificate") << "untrusted";
        QTest::newRow("connection dropped") << "drop";
        QTest::newRow("malformed answer") << "raw";
    }
    void connectionFailures()
    {
        QFETCH(QString, scenario);
        run(m_storage->saveToken(QStringLiteral("tok-123")));
        // refused uses a port with no listener, untrusted uses settings without the test CA, drop
        // has the server close without answering, and the last case sends bytes that are not HTTP.
        if (scenario == QLatin1String("refused"))
            makeApi(settingsFor(QStringLiteral("127.0.0.1:%1").arg(FakeServer::unusedPort())));
        else if (scenario == QLatin1String("untrusted"))
            makeApi(settingsFor(m_server->hostSetting(), false));
        else if (scenario == QLatin1String("drop"))
            m_server->on("GET", "/api/auth/me",
                         FakeResponse::withAction(FakeResponse::Action::Drop));
        else
            m_server->on("GET", "/api/auth/me",
                         FakeResponse::withAction(FakeResponse::Action::Raw, "garbage\r\n\r\n"));

        const ApiError e = runFailing<ApiError>(m_api->getMe());
        QCOMPARE(e.kind(), ApiError::Kind::Connection);
        QVERIFY(!e.httpStatus().has_value());
        // Every scenario reads as a Connection error whose text reveals neither the token nor the
        // server's address.
        QVERIFY2(e.text().contains(QLatin1String("Connection")), qPrintable(e.text()));
        QVERIFY(!e.text().contains(QLatin1String("tok-123")));
        QVERIFY(!e.text().contains(QLatin1String("127.0.0.1")));
        if (scenario == QLatin1String("untrusted")) {
            // The TLS handshake fails, so no request ever reaches the server.
            QCOMPARE(m_server->requests().size(), 0);
            // Not "down": the user can trust the server, and the text lets the screens say how.
            QVERIFY2(e.text().contains(QLatin1String("certificate is not trusted")),
                     qPrintable(e.text()));
        } else {
            QVERIFY2(!e.text().contains(QLatin1String("certificate")), qPrintable(e.text()));
        }
        // A connection failure leaves the token stored.
        QVERIFY(m_storage->token().has_value());
    }

    // The connect timeout covers the TLS handshake, not only the TCP connect: with a stalled
    // handshake the call fails once 10 s have passed on the fake clock.
    void connectTimeoutCoversTls()
    {
        // An aborted reply is not read: Qt would warn "device not open".
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        // The server accepts TCP but never answers the TLS handshake.
        m_server->setStallTls(true);
        QCoro::Task<User> call = m_api->getMe();
        // The TCP connection itself is accepted.
        QTRY_COMPARE(m_server->connectionCount(), 1);
        QTRY_COMPARE(m_clock->pendingTimers(), 1); // the client saw its socket start
        // 9.9 s on the fake clock and the call is still pending; the next 100 ms brings it to 10 s
        // and the call fails.
        m_clock->advance(9'900ms);
        QTest::qWait(50);
        QVERIFY(!call.isReady());
        m_clock->advance(100ms);
        const ApiError e = runFailing<ApiError>(std::move(call));
        QCOMPARE(e.kind(), ApiError::Kind::Connection);
        QVERIFY2(e.text().contains(QLatin1String("Connection")), qPrintable(e.text()));
    }

    void queuedRequestsDoNotTimeOut()
    {
        // Qt opens at most six connections to a host and queues further requests. A queued
        // request has not started to connect: waiting for a free connection is no timeout.
        FakeResponse held = FakeResponse::json(200, kUser);
        held.action = FakeResponse::Action::Hold;
        m_server->on("GET", "/api/auth/me", held);
        std::vector<QCoro::Task<User>> calls;
        // Seven calls at once, one more than Qt opens to a single host.
        for (int i = 0; i < 7; ++i)
            calls.push_back(m_api->getMe());
        QTRY_COMPARE(m_server->heldCount(), 6);
        // Let the client see that the six went out: their connect phases are over and only
        // their answer timeouts run.
        QTRY_COMPARE(m_clock->singleShotDelays().count(ApiService::kAnswerTimeout.count()), 6);
        // Only the six answer timers run; the seventh request has no timer while it waits.
        QCOMPARE(m_clock->pendingTimers(), 6);

        // Far beyond the connect timeout, still within the answer timeout of the six.
        m_clock->advance(29s);
        QTest::qWait(50);
        // A route that answers at once, for the seventh request, which is only sent once one of
        // the six connections is free.
        m_server->on("GET", "/api/auth/me", FakeResponse::json(200, kUser));
        m_server->releaseHeld();
        for (auto &call : calls) {
            try {
                QCOMPARE(run(std::move(call)).id, QStringLiteral("u1"));
            } catch (const ApiError &e) {
                QFAIL(qPrintable(e.text()));
            }
        }
        QCOMPARE(m_server->connectionCount(), 6); // the seventh waited for one of them
    }

    // A real delay of 300 ms while the fake clock moves to one second short of the answer timeout:
    // the call succeeds.
    void slowAnswerWithinTheAnswerTimeout()
    {
        FakeResponse slow = FakeResponse::json(200, kUser);
        slow.delay = 300ms;
        m_server->on("GET", "/api/auth/me", slow);
        QCoro::Task<User> call = m_api->getMe();
        QTRY_COMPARE(m_server->requests().size(), 1);
        // The client saw its request go out.
        QTRY_VERIFY(m_clock->singleShotDelays().contains(ApiService::kAnswerTimeout.count()));
        m_clock->advance(ApiService::kAnswerTimeout - 1s);
        QCOMPARE(run(std::move(call)).id, QStringLiteral("u1"));
        // Success stops the answer timer, leaving none pending.
        QCOMPARE(m_clock->pendingTimers(), 0);
    }

    // A server that takes the request and never answers (hung, or a broken proxy) must not
    // hold the caller: 30 s after the request went out it fails like a lost connection.
    void hungAnswerTimesOut()
    {
        // Any warning at all fails the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        m_server->on("GET", "/api/auth/me", FakeResponse::withAction(FakeResponse::Action::Hang));
        QCoro::Task<User> call = m_api->getMe();
        QTRY_COMPARE(m_server->requests().size(), 1);
        QTRY_VERIFY(m_clock->singleShotDelays().contains(ApiService::kAnswerTimeout.count()));
        // 29.9 s and still pending; 100 ms more reaches the 30 s answer timeout.
        m_clock->advance(29'900ms);
        QTest::qWait(50);
        QVERIFY(!call.isReady());
        m_clock->advance(100ms);
        const ApiError e = runFailing<ApiError>(std::move(call));
        QCOMPARE(e.kind(), ApiError::Kind::Connection);
        QVERIFY(!e.httpStatus().has_value());
        QVERIFY2(e.text().contains(QLatin1String("Connection")), qPrintable(e.text()));
        QVERIFY2(e.text().contains(QLatin1String("timed out")), qPrintable(e.text()));
    }

    // The answer timeout runs until the whole answer is in: a head followed by silence is no
    // answer, and must not restart or stop the deadline.
    void headThenSilenceTimesOut()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        m_server->on("GET", "/api/auth/me",
                     FakeResponse::withAction(FakeResponse::Action::HeadThenSilence, kUser));
        QCoro::Task<User> call = m_api->getMe();
        QTRY_VERIFY(m_clock->singleShotDelays().contains(ApiService::kAnswerTimeout.count()));
        // 10 s pass before the head is read; they count toward the same deadline.
        m_clock->advance(10s);
        // Wait until the client has read the head (its status is known), then let the
        // notifications queued with it run.
        QNetworkReply *reply = nullptr;
        // The pending reply is looked up as a child of the ApiService.
        QTRY_VERIFY((reply = m_api->findChild<QNetworkReply *>()) != nullptr);
        QTRY_VERIFY(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
        QTest::qWait(50);
        // Still a single timer: reading the head neither added nor restarted one.
        QCOMPARE(m_clock->pendingTimers(), 1);
        // 10 + 19.9 = 29.9 s since the request and still pending; 100 ms more makes 30 s and the
        // call fails, so the deadline counts from the request, not from the head.
        m_clock->advance(19'900ms);
        QTest::qWait(50);
        QVERIFY(!call.isReady());
        m_clock->advance(100ms);
        const ApiError e = runFailing<ApiError>(std::move(call));
        QCOMPARE(e.kind(), ApiError::Kind::Connection);
        QVERIFY2(e.text().contains(QLatin1String("timed out")), qPrintable(e.text()));
    }
};

// Creates a QCoreApplication and runs each test slot of the class.
QTEST_GUILESS_MAIN(TestApiService)
#include "test_api_service.moc"
