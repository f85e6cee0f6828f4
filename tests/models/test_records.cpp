/*
 * Checks how the app's records are decoded from JSON and written back. A table maps each record
 * name to a minimal object that decodes, its required keys and a call that decodes it. failingKey
 * runs that call and returns the key named by a thrown ParseError, and it also checks that the
 * message quotes that key. Data rows built from the table remove each required key, set it to null
 * or give it the wrong type. Further tests follow round trips through JSON, bytes and variant
 * maps, the fixed key order of written records, default values, colour parsing, and checks that
 * OrderedJson writes the same bytes as QJsonDocument.
 */
#include "models/category.h"
#include "models/note.h"
#include "models/notification_settings.h"
#include "models/suggestion.h"
#include "models/suggestion_reply.h"
#include "models/task.h"
#include "models/user.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <functional>

using namespace karvo;

namespace {

// One table entry per record type, holding what the data-driven tests need to break a record one
// key at a time.
struct Record {
    QJsonObject valid;    // decodes
    QStringList required; // keys that must be present
    // The decoded value is thrown away; the call only matters for whether it throws a ParseError
    // and which key that error names.
    std::function<void(const QJsonObject &)> decode;
};

// Built once on the first call and shared by every test; QMap keeps the names sorted, so the
// generated rows follow record names in alphabetical order.
const QMap<QString, Record> &records()
{
    static const QMap<QString, Record> table = {
        {"Task",
         {{{"id", "t1"},
           {"user_id", "u1"},
           {"title", "T"},
           {"task_number", 1},
           {"created_at", "2025-03-01"},
           {"updated_at", "2025-03-01"}},
          {"id", "user_id", "title", "task_number", "created_at", "updated_at"},
          [](const QJsonObject &j) { Task::fromJson(j); }}},
        {"ChecklistItem",
         {{{"text", "a"}}, {"text"}, [](const QJsonObject &j) { ChecklistItem::fromJson(j); }}},
        {"TaskCategory",
         {{{"id", "c1"},
           {"user_id", "u1"},
           {"name", "Work"},
           {"color_bg", "#DFF3F0"},
           {"color_icon", "#CDEBE6"},
           {"color_title", "#0E4B47"},
           {"color_sub", "#4F7F7A"},
           {"sort_order", 0},
           {"created_at", "2025-03-01T00:00:00Z"}},
          {"id", "user_id", "name", "color_bg", "color_icon", "color_title", "color_sub",
           "sort_order", "created_at"},
          [](const QJsonObject &j) { TaskCategory::fromJson(j); }}},
        {"User",
         {{{"id", "u1"},
           {"email", "a@b.c"},
           {"created_at", "2025-03-01T00:00:00Z"},
           {"updated_at", "2025-03-01T00:00:00Z"}},
          {"id", "email", "created_at", "updated_at"},
          [](const QJsonObject &j) { User::fromJson(j); }}},
        {"Note",
         {{{"id", "n1"},
           {"user_id", "u1"},
           {"text", "x"},
           {"created_at", "2025-03-01T00:00:00Z"},
           {"updated_at", "2025-03-01T00:00:00Z"}},
          {"id", "user_id", "text", "created_at", "updated_at"},
          [](const QJsonObject &j) { Note::fromJson(j); }}},
        {"Suggestion",
         {{{"id", "s1"}, {"user_id", "u1"}, {"title", "T"}, {"created_at", "2025-03-01"}},
          {"id", "user_id", "title", "created_at"},
          [](const QJsonObject &j) { Suggestion::fromJson(j); }}},
        {"SuggestionReply",
         {{{"id", "r1"},
           {"suggestion_id", "s1"},
           {"user_id", "u1"},
           {"text", "x"},
           {"created_at", "2025-03-01"}},
          {"id", "suggestion_id", "user_id", "text", "created_at"},
          [](const QJsonObject &j) { SuggestionReply::fromJson(j); }}},
        {"NotificationSettings",
         {{{"id", "ns1"}, {"user_id", "u1"}},
          {"id", "user_id"},
          [](const QJsonObject &j) { NotificationSettings::fromJson(j); }}},
    };
    return table;
}

// The key named by the ParseError that decoding throws, or "<no error>".
QString failingKey(const QString &record, const QJsonObject &json)
{
    try {
        // The name must be in the table: value() on an unknown name gives a Record with an empty
        // decode, and calling it throws std::bad_function_call, which is not caught here.
        records().value(record).decode(json);
    } catch (const ParseError &e) {
        // The message must contain the key wrapped in double quotes; if it does not, a marker
        // naming the key is returned, and it will not equal the expected key.
        if (!e.message().contains('"' + e.key() + '"'))
            return "<message does not name " + e.key() + ">";
        return e.key();
    }
    // Reached only when decoding returned normally.
    return "<no error>";
}

QJsonObject fullUserJson()
{
    // Fills every User key, so round trips carry a value for each field; the dates use the Z,
    // local and offset forms, so each way a time is written back is covered.
    return QJsonObject{
        {"id", "u1"},
        {"email", "anna@example.com"},
        {"name", "Анна"},
        {"phone", "+7 900"},
        {"avatar_url", "https://example.com/a.png"},
        {"auth_provider", "credentials"},
        {"auth_provider_id", "p1"},
        {"username", "anna"},
        {"is_admin", true},
        {"email_verified", true},
        {"pending_email", "new@example.com"},
        {"telegram_chat_id", 4503599627370497.0}, // 2^52 + 1
        {"telegram_username", "anna_t"},
        {"created_at", "2025-03-01T08:00:00.123Z"},
        {"updated_at", "2025-03-02T10:00:00"},
        {"deleted_at", "2025-03-03T00:00:00+03:00"},
        {"delete_scheduled_at", "2025-04-03T00:00:00Z"},
    };
}

} // namespace

class TestRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void validFixturesDecode()
    {
        // The record name is the failure message, so a broken fixture is named in the output.
        for (auto it = records().begin(); it != records().end(); ++it)
            QVERIFY2(failingKey(it.key(), it->valid) == "<no error>", qPrintable(it.key()));
    }

    void requiredKeys_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // Undefined: the key is removed
        // Three rows are made for each required key; Task's six keys, for example, give 18 rows.
        for (auto it = records().begin(); it != records().end(); ++it) {
            for (const QString &key : it->required) {
                const QString row = it.key() + "." + key;
                QTest::newRow(qPrintable(row + " missing"))
                    << it.key() << key << QJsonValue(QJsonValue::Undefined);
                QTest::newRow(qPrintable(row + " null"))
                    << it.key() << key << QJsonValue(QJsonValue::Null);
                // A string where a number is due, a number everywhere else.
                const bool numeric = it->valid.value(key).isDouble();
                QTest::newRow(qPrintable(row + " wrong type"))
                    << it.key() << key << (numeric ? QJsonValue("1") : QJsonValue(1));
            }
        }
    }

    void requiredKeys()
    {
        QFETCH(QString, record);
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject json = records().value(record).valid;
        // Undefined means the key is dropped; any other value, null included, replaces it.
        if (value.isUndefined())
            json.remove(key);
        else
            json.insert(key, value);
        // The error must name the key that was changed, not some other key.
        QCOMPARE(failingKey(record, json), key);
    }

    void invalidValues_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        // Each row puts a bad value under one key of an otherwise valid fixture; optional keys
        // such as due_date must fail as well when they are present with a bad value.
        QTest::newRow("bad date") << "Task"
                                  << "created_at" << QJsonValue("yesterday");
        QTest::newRow("bad optional date") << "Task"
                                           << "due_date" << QJsonValue("2025-13-01");
        QTest::newRow("date not text") << "User"
                                       << "deleted_at" << QJsonValue(20250301);
        // Only whole numbers are accepted: 1.5 is refused for task_number, although
        // unread_replies_count accepts fractions, as suggestionUnreadCount shows.
        QTest::newRow("fractional number") << "Task"
                                           << "task_number" << QJsonValue(1.5);
        QTest::newRow("optional text of wrong type") << "Task"
                                                     << "description" << QJsonValue(true);
        QTest::newRow("flag of wrong type") << "Task"
                                            << "is_important" << QJsonValue("yes");
        QTest::newRow("time not text") << "Task"
                                       << "time_to" << QJsonValue(12);
        // G is not a hex digit, and the ten digits two rows down are more than the six or eight
        // that colours() accepts.
        QTest::newRow("colour not hex") << "TaskCategory"
                                        << "color_bg" << QJsonValue("#GG0000");
        QTest::newRow("colour too long") << "TaskCategory"
                                         << "color_sub" << QJsonValue("#1122334455");
        QTest::newRow("chat id text") << "User"
                                      << "telegram_chat_id" << QJsonValue("abc");
        // A chat id may come as text, but it must be whole: 12.5 and a flag are both refused.
        QTest::newRow("chat id fraction") << "User"
                                          << "telegram_chat_id" << QJsonValue(12.5);
        QTest::newRow("chat id bool") << "User"
                                      << "telegram_chat_id" << QJsonValue(true);
        QTest::newRow("count not number") << "Suggestion"
                                          << "unread_replies_count" << QJsonValue("2");
        QTest::newRow("interval fraction") << "NotificationSettings"
                                           << "repeat_interval_minutes" << QJsonValue(2.5);
    }

    void invalidValues()
    {
        QFETCH(QString, record);
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject json = records().value(record).valid;
        json.insert(key, value);
        QCOMPARE(failingKey(record, json), key);
    }

    void userRoundTrip_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::newRow("full") << fullUserJson();
        // The minimal row checks that absent optional keys come back absent after the trip.
        QTest::newRow("minimal") << records().value("User").valid;
    }

    void userRoundTrip()
    {
        QFETCH(QJsonObject, json);
        const User user = User::fromJson(json);
        // Three ways back are checked: the JSON object, its serialized bytes and the variant map
        // that the store keeps; each must decode to an equal User.
        QCOMPARE(User::fromJson(user.toJson()), user);
        QCOMPARE(User::fromJson(QJsonDocument::fromJson(user.toJsonBytes()).object()), user);
        // The store keeps the account as a map of texts, flags, integers and nulls.
        QCOMPARE(User::fromJson(QJsonObject::fromVariantMap(user.toVariantMap())), user);
        // toOrderedJson writes keys in the fixed order below, unlike QJsonObject, which returns
        // its keys sorted.
        QCOMPARE(user.toOrderedJson().keys(),
                 (QStringList{"id", "email", "name", "phone", "avatar_url", "auth_provider",
                              "auth_provider_id", "username", "is_admin", "email_verified",
                              "pending_email", "telegram_chat_id", "telegram_username",
                              "created_at", "updated_at", "deleted_at", "delete_scheduled_at"}));
    }

    void userWritesNullsAndNumbers()
    {
        const User minimal = User::fromJson(records().value("User").valid);
        const QJsonObject json = minimal.toJson();
        // All 17 keys are written even when most are absent: missing optional values become null
        // and is_admin falls back to false.
        QCOMPARE(json.size(), 17);
        QVERIFY(json.value("name").isNull());
        QVERIFY(json.value("telegram_chat_id").isNull());
        QCOMPARE(json.value("is_admin"), QJsonValue(false));

        const User full = User::fromJson(fullUserJson());
        // 2^52 + 1 needs 53 bits and is still exact in a double; it must be read as that integer
        // and written as a plain integer, not in exponent form.
        QCOMPARE(full.telegramChatId, std::optional<qint64>(4503599627370497LL));
        QVERIFY(full.toJsonBytes().contains(R"("telegram_chat_id":4503599627370497,)"));
        // Values with an offset are written in UTC, so midnight at +03:00 on 3 March becomes 21:00
        // on 2 March; the local updated_at keeps no suffix.
        QCOMPARE(full.toJson().value("deleted_at").toString(), QString("2025-03-02T21:00:00.000Z"));
        QCOMPARE(full.toJson().value("updated_at").toString(), QString("2025-03-02T10:00:00.000"));
    }

    void telegramChatId_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<qint64>("expected"); // -1: null
        QTest::newRow("number") << QJsonValue(123456789) << qint64(123456789);
        // Text that holds a whole number, with or without a sign, is read as the id.
        QTest::newRow("numeric string") << QJsonValue("123456789") << qint64(123456789);
        QTest::newRow("negative string") << QJsonValue("-1001234") << qint64(-1001234);
        // A double with no fractional part is accepted.
        QTest::newRow("integral double") << QJsonValue(42.0) << qint64(42);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << qint64(-1);
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << qint64(-1);
    }

    void telegramChatId()
    {
        QFETCH(QJsonValue, value);
        QFETCH(qint64, expected);
        QJsonObject json = records().value("User").valid;
        // Undefined leaves the key out of the minimal fixture, which has no chat id.
        if (!value.isUndefined())
            json.insert("telegram_chat_id", value);
        const std::optional<qint64> id = User::fromJson(json).telegramChatId;
        // -1 in the table means no id, so it maps to nullopt.
        QCOMPARE(id, expected == -1 ? std::nullopt : std::optional<qint64>(expected));
    }

    void colours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("written");
        // Hex digits are read in either case and written in upper case.
        QTest::newRow("upper") << "#0F5C57" << QColor(0x0F, 0x5C, 0x57) << "#0F5C57";
        QTest::newRow("lower") << "#0f5c57" << QColor(0x0F, 0x5C, 0x57) << "#0F5C57";
        // Eight digits are read with alpha first, so #800F5C57 has alpha 0x80; writing keeps only
        // the six colour digits.
        QTest::newRow("alpha") << "#800F5C57" << QColor(0x0F, 0x5C, 0x57, 0x80) << "#0F5C57";
        QTest::newRow("transparent black") << "#00000000" << QColor(0, 0, 0, 0) << "#000000";
        // The leading # is optional when reading but is always written.
        QTest::newRow("no hash") << "0F5C57" << QColor(0x0F, 0x5C, 0x57) << "#0F5C57";
    }

    void colours()
    {
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        QFETCH(QString, written);
        const QColor read = TaskCategory::_hexToColor(text);
        // Compared through rgba() so that only the channel values count.
        QCOMPARE(read.rgba(), colour.rgba());
        QCOMPARE(TaskCategory::_colorToHex(read), written);

        // The same text must give the same colour when it is decoded as part of a category and
        // written back.
        QJsonObject json = records().value("TaskCategory").valid;
        json.insert("color_title", text);
        const TaskCategory category = TaskCategory::fromJson(json);
        QCOMPARE(category.colorTitle.rgba(), colour.rgba());
        QCOMPARE(category.toJson().value("color_title").toString(), written);
    }

    void badColours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("hash only") << "#";
        QTest::newRow("not hex") << "#GG0000";
        QTest::newRow("sign") << "#-12345";
        QTest::newRow("too long") << "#1122334455";
        // A full-width digit is refused even though Unicode counts it as a digit; only ASCII hex
        // is accepted.
        QTest::newRow("non-ascii digit") << "#０F5C57";
        // Only six or eight digits are accepted, so the short three-digit form and seven digits
        // are both refused.
        QTest::newRow("three digits") << "#123";
        QTest::newRow("seven digits") << "#0F5C57A";
        QTest::newRow("colour name") << "red";
        // The # may only come first.
        QTest::newRow("hash inside") << "0F#5C57";
    }

    void badColours()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(ParseError, TaskCategory::_hexToColor(text));
    }

    void categoryToJson()
    {
        QJsonObject json = records().value("TaskCategory").valid;
        json.insert("icon_name", "work");
        json.insert("color_bg", "#dff3f0");
        const TaskCategory category = TaskCategory::fromJson(json);
        // The key order is fixed, with icon_name between the colours and sort_order; lower-case
        // input is written in upper case, and the date gains milliseconds and a Z.
        QCOMPARE(
            category.toJsonBytes(),
            QByteArray(
                R"({"id":"c1","user_id":"u1","name":"Work","color_bg":"#DFF3F0",)"
                R"("color_icon":"#CDEBE6","color_title":"#0E4B47","color_sub":"#4F7F7A",)"
                R"("icon_name":"work","sort_order":0,"created_at":"2025-03-01T00:00:00.000Z"})"));
        json.remove("icon_name");
        // Without icon_name the key is still written, as null.
        QVERIFY(TaskCategory::fromJson(json).toJson().value("icon_name").isNull());
    }

    void suggestionDefaults()
    {
        const Suggestion s = Suggestion::fromJson(records().value("Suggestion").valid);
        // A suggestion without is_read_by_admin counts as read; the other fields default to zero,
        // empty text or false, and username defaults to none.
        QVERIFY(s.isReadByAdmin);
        QCOMPARE(s.unreadRepliesCount, 0);
        QCOMPARE(s.body, QString(""));
        QVERIFY(!s.isDone);
        QVERIFY(!s.isBanned);
        QCOMPARE(s.username, std::nullopt);

        // copyWith with one flag sets isBanned and leaves the other fields alone, so clearing the
        // flag again gives back a value equal to the original.
        const Suggestion banned = s.copyWith(true);
        QVERIFY(banned.isBanned);
        QCOMPARE(banned.copyWith(false), s);
    }

    void suggestionUnreadCount_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("integer") << QJsonValue(3) << 3;
        QTest::newRow("2.0") << QJsonValue(2.0) << 2;
        // Fractions are cut toward zero rather than refused, and null counts as 0.
        QTest::newRow("2.7 truncated") << QJsonValue(2.7) << 2;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 0;
    }

    void suggestionUnreadCount()
    {
        QFETCH(QJsonValue, value);
        QFETCH(int, expected);
        QJsonObject json = records().value("Suggestion").valid;
        json.insert("unread_replies_count", value);
        // Setting the flag to false makes the value read differ from the default of true.
        json.insert("is_read_by_admin", false);
        const Suggestion s = Suggestion::fromJson(json);
        QCOMPARE(s.unreadRepliesCount, expected);
        QVERIFY(!s.isReadByAdmin);
    }

    void suggestionReply()
    {
        QJsonObject json = records().value("SuggestionReply").valid;
        // is_admin is read when it is given; is_read is left out and defaults to false.
        json.insert("is_admin", true);
        const SuggestionReply reply = SuggestionReply::fromJson(json);
        QCOMPARE(reply.id, QString("r1"));
        QCOMPARE(reply.text, QString("x"));
        QVERIFY(reply.isAdmin);
        QVERIFY(!reply.isRead);
    }

    void noteSubjectNull()
    {
        QJsonObject json = records().value("Note").valid;
        // A null subject is read as an empty string and written back as "", not as null.
        json.insert("subject", QJsonValue::Null);
        json.insert("color", "#FFF4C2");
        const Note note = Note::fromJson(json);
        QCOMPARE(note.subject, QString(""));
        QCOMPARE(
            note.toJsonBytes(),
            QByteArray(
                R"({"id":"n1","user_id":"u1","subject":"","text":"x","color":"#FFF4C2",)"
                R"("created_at":"2025-03-01T00:00:00.000Z","updated_at":"2025-03-01T00:00:00.000Z"})"));
        QCOMPARE(Note::fromJson(note.toJson()), note);
        // Without color the key is still written, as null.
        json.remove("color");
        QVERIFY(Note::fromJson(json).toJson().value("color").isNull());
    }

    void notificationSettingsDefaults()
    {
        const NotificationSettings s =
            NotificationSettings::fromJson(records().value("NotificationSettings").valid);
        // Only id and user_id are given, so every other value in the expected bytes is a default,
        // in the fixed order the writer uses.
        QCOMPARE(s.toJsonBytes(),
                 QByteArray(R"({"id":"ns1","user_id":"u1","before_15min":true,"before_30min":true,)"
                            R"("before_1hour":false,"on_due_day":false,"at_exact_time":false,)"
                            R"("repeat_interval_minutes":0,"telegram_enabled":true})"));
        QCOMPARE(NotificationSettings::fromJson(s.toJson()), s);
    }

    void orderedJsonEscapesAndReplaces()
    {
        // OrderedJson keeps keys in insertion order and writes them in that order.
        OrderedJson o = OrderedJson::object({{"b", "line\n\"q\" \\ é"}, {"a", 1.5}});
        o.insert("b", 2);       // replaced in place
        o.insert("c", nullptr); // appended
        o.insert("d", OrderedJson::array({true, "x"}));
        QCOMPARE(o.toJsonBytes(), QByteArray(R"({"b":2,"a":1.5,"c":null,"d":[true,"x"]})"));
        // A string with a newline, quotes, a backslash and a non-ASCII letter must come back
        // unchanged after it is written and then read by QJsonDocument.
        const OrderedJson s("line\n\"q\" \\ é");
        QCOMPARE(QJsonDocument::fromJson("[" + s.toJsonBytes() + "]").array().at(0).toString(),
                 QString("line\n\"q\" \\ é"));
        // Passing through QJsonValue loses the order: QJsonObject keeps its keys sorted, so they
        // come back as a, b, c, d.
        QCOMPARE(OrderedJson(o.toJsonValue()).keys(), (QStringList{"a", "b", "c", "d"}));
    }

    // The app's records and the server's answers are written by one writer: what it writes
    // must be what QJsonDocument writes, byte for byte.
    void writesScalarsAsQtDoes_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("short escapes") << QJsonValue(QStringLiteral("\"\\/\b\f\n\r\t"));
        QTest::newRow("other controls") << QJsonValue(QString::fromUtf16(u"\u0001\u001f\u007f"));
        QTest::newRow("two- and three-byte") << QJsonValue(QStringLiteral("é Ж €"));
        QTest::newRow("surrogate pair") << QJsonValue(QString::fromUtf16(u"a\U0001F600b"));
        // Unpaired surrogates have no UTF-8 form of their own; whatever QJsonDocument writes for
        // them must be matched byte for byte.
        QTest::newRow("lone high surrogate") << QJsonValue(QString(QChar(0xD83D)).append(u'x'));
        QTest::newRow("lone low surrogate") << QJsonValue(QString(u'x').append(QChar(0xDE00)));
        // An odd integer past 2^53, which a double cannot hold exactly, so the writer must use the
        // integer stored in the value.
        QTest::newRow("integer") << QJsonValue(qint64(-9007199254740993));
        QTest::newRow("whole double") << QJsonValue(3.0);
        QTest::newRow("large double") << QJsonValue(1e15);
        QTest::newRow("tiny double") << QJsonValue(1e-7);
        QTest::newRow("fraction") << QJsonValue(0.1);
        // The writer must also match what QJsonDocument does with negative zero and infinity.
        QTest::newRow("negative zero") << QJsonValue(-0.0);
        QTest::newRow("infinity") << QJsonValue(qInf());
    }
    void writesScalarsAsQtDoes()
    {
        QFETCH(QJsonValue, value);
        // Both sides wrap the value in a one-element array in the same way, because a document's
        // top level must be an array or an object.
        const QByteArray qt = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        QCOMPARE(OrderedJson::array({OrderedJson(value)}).toJsonBytes(), qt);
        // Keys are written as texts are.
        if (value.isString()) {
            // The string is used as a key here, so the escaping of keys is also compared with
            // Qt's.
            const QJsonObject object{{value.toString(), 1}};
            QCOMPARE(OrderedJson(object).toJsonBytes(),
                     QJsonDocument(object).toJson(QJsonDocument::Compact));
        }
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "test_records.moc"
