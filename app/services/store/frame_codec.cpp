/*
 * Turns keys and QVariant values into self-checking byte frames and back. Writing goes through
 * textKey or integerKey, then encodeFrame, which appends the value with appendValue or
 * appendOrdered and then patches in the length and the checksum. Reading goes the other way:
 * checkFrame accepts a frame only when its length fits the bytes available and its CRC matches,
 * and only then should decodeFrame parse the key and value. decodeValue recurses into maps and
 * bounds-checks every read through need. Malformed content raises StoreError instead of giving
 * back partial data.
 */
#include "services/store/frame_codec.h"

#include "services/store/store_error.h"
#include "utils/ordered_json.h"

#include <QVariantHash>
#include <QVariantMap>
#include <QtEndian>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace karvo {

namespace {

// Slicing-by-4 tables of the reflected IEEE polynomial.
struct CrcTables {
    // t[0] is the plain byte-at-a-time table; each t[s] advances an entry of t[s-1] by one more
    // byte, so four input bytes fold in with four lookups.
    std::array<std::array<quint32, 256>, 4> t{};
    constexpr CrcTables()
    {
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            t[0][i] = c;
        }
        for (quint32 i = 0; i < 256; ++i)
            for (int s = 1; s < 4; ++s)
                t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
};
// constexpr, so the tables are built during compilation and need no run-time initialisation.
constexpr CrcTables kCrc;

// Marked noreturn so that callers such as need can use it like a throw.
[[noreturn]] void corrupted(const char *what)
{
    throw StoreError(
        QStringLiteral("Cannot read, %1. Frame might be corrupted.").arg(QLatin1String(what)));
}

quint32 readU32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}

void appendU32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian<quint32>(v, b);
    out.append(b, 4);
}

void appendDouble(QByteArray &out, double d)
{
    quint64 bits;
    // memcpy moves the double's bit pattern without breaking aliasing rules; the eight bytes are
    // then stored little-endian like every integer.
    std::memcpy(&bits, &d, sizeof bits);
    char b[8];
    qToLittleEndian<quint64>(bits, b);
    out.append(b, 8);
}

double readDouble(const char *p)
{
    const quint64 bits = qFromLittleEndian<quint64>(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Integers travel as doubles; a value outside the range of qint64 saturates instead of
// being undefined behaviour.
qint64 doubleToInteger(double d)
{
    // NaN has no integer value; it reads as 0.
    if (std::isnan(d))
        return 0;
    // 2^63 is the first double above qint64's maximum, so >= catches it; -2^63 itself converts
    // exactly, so only values below it saturate to the minimum.
    if (d >= 9223372036854775808.0)
        return std::numeric_limits<qint64>::max();
    if (d < -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    // In range, the value truncates toward zero: 3.9 becomes 3 and -3.9 becomes -3.
    return static_cast<qint64>(d);
}

void appendText(QByteArray &out, const QString &text)
{
    // The length written is the UTF-8 byte count, not the QString's UTF-16 length: "é" counts 2.
    const QByteArray utf8 = text.toUtf8();
    out.append(char(FrameCodec::Text));
    appendU32(out, quint32(utf8.size()));
    out.append(utf8);
}

void need(qsizetype pos, qsizetype count, qsizetype size)
{
    // Written as size - pos < count, not pos + count > size, so that a huge count from the file
    // cannot overflow; pos > size is tested first so the subtraction never goes negative.
    if (count < 0 || pos > size || size - pos < count)
        corrupted("the value runs past the end of its frame");
}

} // namespace

quint32 FrameCodec::crc32(const char *data, qsizetype size, quint32 crc)
{
    const auto *p = reinterpret_cast<const uchar *>(data);
    // The running value is kept inverted, so a previous result passed as crc continues the
    // checksum over data split into pieces.
    quint32 c = ~crc;
    while (size >= 4) {
        // Four bytes are combined little-endian to match the reflected tables.
        c ^= quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
        c = kCrc.t[3][c & 0xFF] ^ kCrc.t[2][(c >> 8) & 0xFF] ^ kCrc.t[1][(c >> 16) & 0xFF] ^
            kCrc.t[0][c >> 24];
        p += 4;
        size -= 4;
    }
    // The at most three remaining bytes are folded in one at a time.
    while (size-- > 0)
        c = kCrc.t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return ~c;
}

QByteArray FrameCodec::textKey(const QString &key)
{
    const QByteArray utf8 = key.toUtf8();
    // The byte count must fit the single length byte of a text key.
    if (utf8.size() > 255)
        throw StoreError(QStringLiteral("A key may hold at most 255 bytes."));
    QByteArray out;
    out.reserve(2 + utf8.size());
    out.append(char(TextKey));
    out.append(char(quint8(utf8.size())));
    out.append(utf8);
    return out;
}

QByteArray FrameCodec::integerKey(quint32 key)
{
    QByteArray out;
    out.append(char(IntegerKey));
    // An integer key is always 5 bytes: the kind byte and a little-endian u32.
    appendU32(out, key);
    return out;
}

QString FrameCodec::keyText(QByteArrayView encodedKey)
{
    // Integer keys and keys too short to hold a length byte give a null QString, which keys()
    // skips.
    if (encodedKey.size() < 2 || quint8(encodedKey[0]) != TextKey)
        return {};
    const QByteArrayView bytes = encodedKey.sliced(2);
    const QString text = QString::fromUtf8(bytes);
    // Bytes that are not UTF-8 decode with replacement characters, to a text whose key
    // is different bytes: no text names such a key.
    if (text.toUtf8() != bytes)
        return {};
    // Zero bytes may decode to a null QString; returning a non-null empty string keeps the empty
    // key apart from "not a text key".
    return text.isNull() ? QStringLiteral("") : text; // the empty key is a key
}

void FrameCodec::appendValue(QByteArray &out, const QVariant &value)
{
    switch (value.typeId()) {
    // An invalid QVariant and a nullptr both become type 0, which reads back as nullptr.
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        out.append(char(Null));
        return;
    case QMetaType::Bool:
        out.append(char(Boolean));
        out.append(char(value.toBool() ? 1 : 0));
        return;
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Char:
        // Signed integers are stored as doubles, so beyond 2^53 precision is lost: 2^53 + 1 is
        // stored as 2^53.
        out.append(char(Integer));
        appendDouble(out, double(value.toLongLong()));
        return;
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        // Unsigned values above qint64's maximum are written, but doubleToInteger reads them back
        // as that maximum.
        out.append(char(Integer));
        appendDouble(out, double(value.toULongLong()));
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        // A float is widened to double; both read back as double.
        out.append(char(Real));
        appendDouble(out, value.toDouble());
        return;
    case QMetaType::QString:
        appendText(out, value.toString());
        return;
    case QMetaType::QVariantMap: {
        // A QVariantMap iterates in key order, so equal maps always encode to the same bytes.
        const QVariantMap map = value.toMap();
        out.append(char(Map));
        appendU32(out, quint32(map.size()));
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            appendText(out, it.key());
            appendValue(out, it.value());
        }
        return;
    }
    case QMetaType::QVariantHash: {
        // A QVariantHash iterates in no fixed order; like every map it reads back as a
        // QVariantMap.
        const QVariantHash hash = value.toHash();
        out.append(char(Map));
        appendU32(out, quint32(hash.size()));
        for (auto it = hash.cbegin(); it != hash.cend(); ++it) {
            appendText(out, it.key());
            appendValue(out, it.value());
        }
        return;
    }
    default:
        // OrderedJson has no compile-time type id to use as a case label, so it is matched by
        // metatype here.
        if (value.metaType() == QMetaType::fromType<OrderedJson>()) {
            appendOrdered(out, value.value<OrderedJson>());
            return;
        }
        // Anything else aborts the encode; the frame is still only in memory, so no file holds
        // part of it.
        throw StoreError(QStringLiteral("Cannot store a value of type %1.")
                             .arg(QLatin1String(value.metaType().name())));
    }
}

void FrameCodec::appendOrdered(QByteArray &out, const OrderedJson &value)
{
    switch (value.type()) {
    case OrderedJson::Type::Object:
        // Members in their own order, not sorted: that is the point of an OrderedJson.
        out.append(char(Map));
        appendU32(out, quint32(value.size()));
        for (const OrderedJson::Entry &entry : value.entries()) {
            appendText(out, entry.key);
            appendOrdered(out, entry.value);
        }
        return;
    case OrderedJson::Type::Array:
        // There is no stored list type, so an object holding an array anywhere fails as a whole.
        throw StoreError(QStringLiteral("Cannot store a list."));
    default:
        // A number keeps Qt's integer/double distinction here (qint64 or double).
        appendValue(out, value.scalar().toVariant());
        return;
    }
}

QByteArray FrameCodec::encodeFrame(QByteArrayView key, const QVariant *value)
{
    QByteArray frame;
    // 4 length bytes, the key, a guess of 16 value bytes and the 4-byte CRC; a larger value just
    // grows the buffer.
    frame.reserve(4 + key.size() + 16 + 4);
    // Placeholder for the length, known only once the value is appended.
    frame.append(4, '\0');
    frame.append(key);
    if (value)
        appendValue(frame, *value);
    // The length includes the CRC still to come: an integer key with an integer value gives 4 + 5
    // + 9 + 4 = 22 bytes.
    const qsizetype length = frame.size() + 4;
    if (length > qsizetype(std::numeric_limits<quint32>::max()))
        throw StoreError(QStringLiteral("A value is too large to store."));
    // Patched in before the CRC is computed, so the checksum covers the length too.
    qToLittleEndian<quint32>(quint32(length), frame.data());
    appendU32(frame, crc32(frame.constData(), frame.size()));
    return frame;
}

quint32 FrameCodec::checkFrame(const char *data, qsizetype size)
{
    if (size < 4)
        return 0;
    const quint32 length = readU32(data);
    // Below 8 bytes a frame cannot hold its own length and CRC; a length beyond size means the
    // frame was cut short, e.g. by a crash mid-write.
    if (length < kMinFrameLength || qsizetype(length) > size)
        return 0;
    // The CRC covers the first length - 4 bytes; the last four bytes hold it.
    if (crc32(data, qsizetype(length) - 4) != readU32(data + length - 4))
        return 0;
    return length;
}

FrameCodec::Frame FrameCodec::decodeFrame(const char *frame, quint32 length)
{
    const qsizetype end = qsizetype(length) - 4; // the checksum is not content
    qsizetype pos = 4;
    Frame out;
    // A frame of exactly 8 bytes passes checkFrame yet holds no key.
    if (end - pos < 1)
        corrupted("the frame holds no key");
    const quint8 kind = quint8(frame[pos]);
    if (kind == IntegerKey) {
        if (end - pos < 5)
            corrupted("the key runs past the end of its frame");
        out.key = QByteArray(frame + pos, 5);
        pos += 5;
    } else if (kind == TextKey) {
        // The first test makes sure the length byte at pos + 1 lies inside the frame before it is
        // read.
        if (end - pos < 2 || end - pos - 2 < quint8(frame[pos + 1]))
            corrupted("the key runs past the end of its frame");
        const qsizetype keyLength = 2 + quint8(frame[pos + 1]);
        out.key = QByteArray(frame + pos, keyLength);
        pos += keyLength;
    } else {
        throw StoreError("Unsupported key type. Frame might be corrupted.");
    }
    // Nothing after the key marks a deletion frame.
    if (pos == end) {
        out.deleted = true;
        return out;
    }
    out.value = decodeValue(frame, end, pos);
    // A value must end exactly at the checksum; extra bytes mean the frame is not what encodeFrame
    // produces.
    if (pos != end)
        corrupted("bytes follow the value in its frame");
    return out;
}

QVariant FrameCodec::decodeValue(const char *data, qsizetype size, qsizetype &pos, int depth)
{
    need(pos, 1, size);
    const quint8 type = quint8(data[pos++]);
    switch (type) {
    case Null:
        // Null reads back as a QVariant holding nullptr, not as an invalid QVariant.
        return QVariant::fromValue(nullptr);
    case Integer:
        need(pos, 8, size);
        pos += 8;
        // Every integer comes back as qint64, whatever integer type was written.
        return QVariant(doubleToInteger(readDouble(data + pos - 8)));
    case Real:
        need(pos, 8, size);
        pos += 8;
        return QVariant(readDouble(data + pos - 8));
    case Boolean:
        need(pos, 1, size);
        return QVariant(data[pos++] != 0);
    case Text: {
        need(pos, 4, size);
        const quint32 count = readU32(data + pos);
        pos += 4;
        // need rejects a count reaching past the frame before any text is built; where qsizetype
        // is 32 bits, a large count turns negative and is rejected as well.
        need(pos, qsizetype(count), size);
        pos += count;
        return QVariant(QString::fromUtf8(data + pos - count, qsizetype(count)));
    }
    case Map: {
        // depth counts enclosing maps: the top-level value has depth 0, so a map inside 64 other
        // maps is refused.
        if (depth >= kMaxDepth)
            corrupted("maps are nested too deeply");
        need(pos, 4, size);
        const quint32 count = readU32(data + pos);
        pos += 4;
        // Every entry takes at least two bytes; checking first keeps a bogus count from
        // looping for long.
        need(pos, qsizetype(count) * 2, size);
        QVariantMap map;
        for (quint32 i = 0; i < count; ++i) {
            // A key is decoded as any value and then checked, so a key of another type is reported
            // as corruption.
            const QVariant key = decodeValue(data, size, pos, depth + 1);
            if (key.typeId() != QMetaType::QString)
                corrupted("a map key is not a text");
            // A key repeated within one map keeps its later value, since insert replaces.
            map.insert(key.toString(), decodeValue(data, size, pos, depth + 1));
        }
        return map;
    }
    default:
        // Any other type byte, 5 to 10 included, ends the read.
        throw StoreError(QStringLiteral("Cannot read, unknown typeId: %1. Did you forget to "
                                        "register an adapter?")
                             .arg(type));
    }
}

} // namespace karvo
