// Writes the seed store files of store_fuzzer into the directory given as the argument:
// files as the program writes them (every value type, overwrites, deletions, enough stale
// frames to compact on the next write) and files damaged in the ways the reader must
// handle. Frames come from FrameCodec; the damaged ones are built from its pieces.
//
//   store_seeds tests/fuzz/seeds/store_fuzzer
//
// The output depends on nothing but this file and the codec, so scripts/fuzz can check
// that the committed seeds are current.
#include "models/user.h"
#include "services/store/frame_codec.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

using namespace karvo;

namespace {

using Entries = QList<std::pair<QString, QVariant>>;

QByteArray put(const QString &key, const QVariant &value)
{
    return FrameCodec::encodeFrame(FrameCodec::textKey(key), &value);
}

QByteArray remove(const QString &key)
{
    return FrameCodec::encodeFrame(FrameCodec::textKey(key), nullptr);
}

QByteArray putAll(const Entries &entries)
{
    QByteArray out;
    for (const auto &[key, value] : entries)
        out += put(key, value);
    return out;
}

QByteArray u32(quint32 v)
{
    char b[4];
    qToLittleEndian<quint32>(v, b);
    return QByteArray(b, 4);
}

QByteArray typed(const QVariant &value)
{
    QByteArray out;
    FrameCodec::appendValue(out, value);
    return out;
}

// A frame around any body (key and value bytes), with a matching length and checksum.
QByteArray frame(const QByteArray &body)
{
    QByteArray out = u32(quint32(4 + body.size() + 4)) + body;
    return out + u32(FrameCodec::crc32(out));
}

QByteArray textKey(const QString &key)
{
    return FrameCodec::textKey(key);
}

QVariant null()
{
    return QVariant::fromValue(nullptr);
}

QVariantMap currentUser()
{
    const QJsonObject json =
        QJsonDocument::fromJson(R"({"id":"6a1f0c2e-58b4-4d7a-9e3f-2b1c0d9e8f7a",
            "email":"anna@example.org","name":"Анна","phone":null,"avatar_url":null,
            "auth_provider":"credentials","auth_provider_id":"anna","username":"anna",
            "is_admin":false,"email_verified":true,"pending_email":null,
            "telegram_chat_id":-1001234567890,"telegram_username":"anna_t",
            "created_at":"2024-01-01T00:00:00.000Z","updated_at":"2025-03-14T09:05:00.000Z",
            "deleted_at":null,"delete_scheduled_at":null})")
            .object();
    return User::fromJson(json).toVariantMap();
}

QVariantMap nested(int depth)
{
    QVariantMap map{{QStringLiteral("leaf"), depth}};
    for (int i = 0; i < depth; ++i)
        map = QVariantMap{{QStringLiteral("m"), map}, {QStringLiteral("n"), i}};
    return map;
}

QList<std::pair<QString, QByteArray>> seeds()
{
    QList<std::pair<QString, QByteArray>> out;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    // What the program keeps: the "auth" and "cache" stores.
    const QByteArray auth = putAll({
        {QStringLiteral("jwt_token"), QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1MSJ9.c2ln")},
        {QStringLiteral("device_id"), QStringLiteral("7f3a9c1e-0b2d-4e5f-8a6b-1c2d3e4f5a6b")},
        {QStringLiteral("current_user"), currentUser()},
        {QStringLiteral("theme_mode"), QStringLiteral("dark")},
        {QStringLiteral("app_locale"), QStringLiteral("ru")},
        {QStringLiteral("font_scale"), 1.15},
        {QStringLiteral("menu_side"), QStringLiteral("left")},
    });
    out.append({QStringLiteral("auth.kvs"), auth});
    out.append(
        {QStringLiteral("abc.kvs"), put(QStringLiteral("jwt_token"), QStringLiteral("abc"))});

    // Every value type, with edge values.
    out.append({QStringLiteral("scalars.kvs"),
                putAll({
                    {QStringLiteral("null"), null()},
                    {QStringLiteral("zero"), qint64(0)},
                    {QStringLiteral("minus_one"), qint64(-1)},
                    {QStringLiteral("beyond_2_53"), qint64(9007199254740993)},
                    {QStringLiteral("int64_max"), std::numeric_limits<qint64>::max()},
                    {QStringLiteral("int64_min"), std::numeric_limits<qint64>::min()},
                    {QStringLiteral("real"), 1.5},
                    {QStringLiteral("minus_zero"), -0.0},
                    {QStringLiteral("nan"), nan},
                    {QStringLiteral("inf"), -inf},
                    {QStringLiteral("denormal"), 4.9e-324},
                    {QStringLiteral("true"), true},
                    {QStringLiteral("false"), false},
                    {QStringLiteral("empty"), QString()},
                    {QStringLiteral("unicode"), QStringLiteral("Ревизия שלום e\u0301 😀\u0000")},
                })});
    out.append({QStringLiteral("maps.kvs"),
                putAll({
                    {QStringLiteral("empty_map"), QVariantMap()},
                    {QStringLiteral("all_types"),
                     QVariantMap{{QStringLiteral("n"), null()},
                                 {QStringLiteral("i"), qint64(42)},
                                 {QStringLiteral("r"), 0.1},
                                 {QStringLiteral("b"), true},
                                 {QStringLiteral("t"), QStringLiteral("text")},
                                 {QStringLiteral(""), QString()},
                                 {QStringLiteral("m"), QVariantMap{{QStringLiteral("x"), 1}}}}},
                    {QStringLiteral("nested"), nested(6)},
                })});
    // Integer keys: the format has them, the program never writes them.
    const QVariant one(qint64(1)), max(QStringLiteral("max"));
    out.append({QStringLiteral("integer_keys.kvs"),
                FrameCodec::encodeFrame(FrameCodec::integerKey(0), &one) +
                    FrameCodec::encodeFrame(FrameCodec::integerKey(0xFFFFFFFFu), &max) +
                    FrameCodec::encodeFrame(FrameCodec::integerKey(0), nullptr)});

    // Overwrites and deletions.
    out.append({QStringLiteral("history.kvs"),
                put(QStringLiteral("theme_mode"), QStringLiteral("light")) +
                    put(QStringLiteral("theme_mode"), QStringLiteral("dark")) +
                    put(QStringLiteral("jwt_token"), QStringLiteral("t1")) +
                    remove(QStringLiteral("jwt_token")) + remove(QStringLiteral("missing")) +
                    put(QStringLiteral("jwt_token"), QStringLiteral("t2")) +
                    put(QString(255, u'k'), true)});
    // 61 stale frames of one key: the next write compacts.
    QByteArray stale;
    for (int i = 0; i < 62; ++i)
        stale += put(QStringLiteral("k"), i);
    out.append({QStringLiteral("compact_next.kvs"), stale});

    // Damage the reader must survive: a cut-off last frame, a bad checksum in the middle,
    // a length field that is too small or too large, a lone short tail.
    const QByteArray two = put(QStringLiteral("a"), QStringLiteral("first")) +
                           put(QStringLiteral("b"), QStringLiteral("second"));
    out.append({QStringLiteral("cut_short.kvs"), two.left(two.size() - 3)});
    QByteArray badCrc = two + put(QStringLiteral("c"), 3);
    badCrc[put(QStringLiteral("a"), QStringLiteral("first")).size() + 13] ^= 0x20; // in "second"
    out.append({QStringLiteral("bad_checksum.kvs"), badCrc});
    out.append({QStringLiteral("short_length.kvs"), u32(7) + QByteArray(12, '\0')});
    out.append({QStringLiteral("long_length.kvs"),
                put(QStringLiteral("a"), true) + u32(1u << 31) + textKey(QStringLiteral("b"))});
    out.append(
        {QStringLiteral("tail.kvs"), put(QStringLiteral("a"), 1) + QByteArray("\x05\0\0", 3)});

    // Frames with a matching checksum but content the decoder refuses.
    out.append({QStringLiteral("unknown_type.kvs"),
                frame(textKey(QStringLiteral("list")) + QByteArray("\x05", 1) + u32(0))});
    out.append({QStringLiteral("key_kind.kvs"), frame(QByteArray("\x02\x01k\x00", 4))});
    out.append(
        {QStringLiteral("map_key.kvs"), frame(textKey(QStringLiteral("m")) + QByteArray("\x0b", 1) +
                                              u32(1) + typed(qint64(1)) + typed(true))});
    out.append({QStringLiteral("map_count.kvs"),
                frame(textKey(QStringLiteral("m")) + QByteArray("\x0b", 1) + u32(0xFFFFFFFFu))});
    out.append({QStringLiteral("text_count.kvs"),
                frame(textKey(QStringLiteral("t")) + QByteArray("\x04", 1) + u32(100) + "abc")});
    out.append({QStringLiteral("trailing.kvs"),
                frame(textKey(QStringLiteral("t")) + typed(true) + QByteArray("\0", 1))});
    out.append({QStringLiteral("key_overrun.kvs"), frame(QByteArray("\x01\x20k", 3))});
    out.append({QStringLiteral("too_deep.kvs"),
                frame(textKey(QStringLiteral("deep")) + typed(nested(FrameCodec::kMaxDepth)))});
    // Readable, though the program never writes them: a boolean byte other than 0 and 1,
    // text that is not UTF-8, a map key given twice.
    out.append(
        {QStringLiteral("odd_values.kvs"),
         frame(textKey(QStringLiteral("b")) + QByteArray("\x03\x07", 2)) +
             frame(textKey(QStringLiteral("t")) + QByteArray("\x04", 1) + u32(3) + "\xff\xc3(") +
             frame(textKey(QStringLiteral("m")) + QByteArray("\x0b", 1) + u32(2) +
                   typed(QStringLiteral("k")) + typed(1) + typed(QStringLiteral("k")) + typed(2))});
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    for (const auto &[name, bytes] : seeds()) {
        QFile file(dir + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
