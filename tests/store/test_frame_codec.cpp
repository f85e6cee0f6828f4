/*
 * Tests pin down the byte layout of FrameCodec frames: a four-byte little-endian total length, a
 * key, an optional tagged value and a trailing CRC-32 over everything before it. Helpers build
 * frames by hand with zlib's CRC, so content the encoder would never write can reach the decoder
 * with a valid checksum. Decoding goes through checkFrame first, then decodeFrame with the length
 * it returned, which is the order a reader must use. The tests cover exact encodings, round trips,
 * numeric clamping, unknown type bytes, overruns, nesting depth and values the codec refuses to
 * store.
 */
#include "services/store/frame_codec.h"
#include "services/store/store_error.h"

#include <QtTest>

#include <cmath>
#include <zlib.h>

using namespace karvo;

namespace {

// Reference CRC from zlib, separate from FrameCodec::crc32, so the codec's checksum is compared
// against an outside implementation rather than against itself.
quint32 zlibCrc(const QByteArray &data)
{
    return quint32(
        ::crc32(0L, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
}

// Four-byte little-endian encoding of v, the byte order used here for frame lengths, counts and
// checksums.
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

// A frame with a correct length and checksum around arbitrary content.
QByteArray frameAround(const QByteArray &content)
{
    // The length counts the whole frame: 4 length bytes, the content and 4 checksum bytes, so 3
    // bytes of content give 11. The CRC also covers the length prefix, which is why it is computed
    // after the prefix is attached.
    QByteArray f = le32(quint32(content.size() + 8)) + content;
    return f + le32(zlibCrc(f));
}

// checkFrame returns the verified frame length, or 0 on rejection, and only a length equal to the
// whole buffer is passed on to decodeFrame. A rejected or shorter frame throws std::runtime_error
// rather than StoreError, so a test that expects StoreError fails if the checksum step rejects its
// input before the content parser sees it.
FrameCodec::Frame decode(const QByteArray &frame)
{
    const quint32 length = FrameCodec::checkFrame(frame.constData(), frame.size());
    if (length != quint32(frame.size()))
        throw std::runtime_error("frame does not check");
    return FrameCodec::decodeFrame(frame.constData(), length);
}

} // namespace

// Each private slot is a test; a slot ending in _data supplies the rows for the slot of the same
// name.
class TestFrameCodec : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void crcMatchesIeee()
    {
        // A fixed check value for the ASCII digits, and 0 for empty input.
        QCOMPARE(FrameCodec::crc32(QByteArrayView("123456789")), 0xCBF43926u);
        QCOMPARE(FrameCodec::crc32(QByteArrayView("")), 0u);
        // Every length around the word-at-a-time loop, against zlib.
        QByteArray data;
        // The data grows by one byte per pass, so every length from 0 to 69 is compared, which
        // covers each remainder left over by a multi-byte loop.
        for (int i = 0; i < 70; ++i) {
            QCOMPARE(FrameCodec::crc32(data), zlibCrc(data));
            data.append(char(i * 37 + 11));
        }
    }

    void textFrameIsByteExact()
    {
        const QVariant value(QStringLiteral("abc"));
        const QByteArray frame = FrameCodec::encodeFrame(FrameCodec::textKey("jwt_token"), &value);
        // Expected bytes: length 0x1b (27), key kind 01 with key length 09 and the nine key bytes,
        // then type 04, a four-byte text length of 3 and the text. That is 23 bytes before the CRC
        // is appended.
        QByteArray expected = QByteArray::fromHex("1b000000"
                                                  "01"
                                                  "09") +
                              "jwt_token" +
                              QByteArray::fromHex("04"
                                                  "03000000") +
                              "abc";
        QCOMPARE(expected.size(), 23);
        expected += le32(zlibCrc(expected));
        QCOMPARE(frame.size(), 27);
        QCOMPARE(frame.toHex(' '), expected.toHex(' '));
    }

    void deletionFrameEndsAfterKey()
    {
        // A null value pointer encodes a deletion: 4 length bytes, key kind, key length, 9 key
        // bytes and 4 CRC bytes, with no type byte after the key.
        const QByteArray frame = FrameCodec::encodeFrame(FrameCodec::textKey("device_id"), nullptr);
        QCOMPARE(frame.size(), 4 + 1 + 1 + 9 + 4);
        const auto decoded = decode(frame);
        QVERIFY(decoded.deleted);
        QCOMPARE(FrameCodec::keyText(decoded.key), QStringLiteral("device_id"));
    }

    void valueEncoding_data()
    {
        // Each row pairs a value with the exact bytes appendValue writes for it: a type byte
        // followed by a fixed-size or length-prefixed payload.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("null") << QVariant::fromValue(nullptr) << QByteArray::fromHex("00");
        QTest::newRow("invalid is null") << QVariant() << QByteArray::fromHex("00");
        // Integers go out under type 01 as an eight-byte little-endian double, not as an integer
        // payload.
        QTest::newRow("int 7 as double") << QVariant(7)
                                         << QByteArray::fromHex("01000000000000"
                                                                "1c40");
        QTest::newRow("int -1") << QVariant(qint64(-1))
                                << QByteArray::fromHex("01000000000000f0bf");
        QTest::newRow("real 1.5") << QVariant(1.5) << QByteArray::fromHex("02000000000000f83f");
        QTest::newRow("true") << QVariant(true) << QByteArray::fromHex("0301");
        QTest::newRow("false") << QVariant(false) << QByteArray::fromHex("0300");
        // An empty QString writes a zero length and no payload bytes.
        QTest::newRow("empty text") << QVariant(QString()) << QByteArray::fromHex("0400000000");
        // The text length counts UTF-8 bytes, not characters: the single character here takes two
        // bytes, so the length field is 2.
        QTest::newRow("utf-8 text")
            << QVariant(QStringLiteral("Ё")) << QByteArray::fromHex("0402000000d081");
        // A map is type 0b and a four-byte entry count. Each entry then has its key written as a
        // text value (type 04, length, bytes) followed by the entry's value.
        QTest::newRow("map") << QVariant(QVariantMap{{"a", true}})
                             << QByteArray::fromHex("0b01000000"
                                                    "0401000000"
                                                    "61"
                                                    "0301");
    }
    void valueEncoding()
    {
        QFETCH(QVariant, value);
        QFETCH(QByteArray, bytes);
        QByteArray out;
        FrameCodec::appendValue(out, value);
        QCOMPARE(out.toHex(' '), bytes.toHex(' '));
    }

    void valuesRoundTrip_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        // Nested maps, null, a boolean and a large integer in one value, so a single frame carries
        // every storable kind at once.
        const QVariantMap user{{"id", "u1"},
                               {"username", QVariant::fromValue(nullptr)},
                               {"is_admin", false},
                               {"telegram_chat_id", qint64(1234567890123)},
                               {"nested", QVariantMap{{"x", 1.25}, {"y", QVariantMap{}}}}};
        QTest::newRow("account map") << QVariant(user) << QVariant(user);
        // Every integer up to 2^53 has an exact double, so this value survives the trip unchanged.
        QTest::newRow("int 2^53 exact") << QVariant(qint64(1) << 53) << QVariant(qint64(1) << 53);
        // Integers travel as doubles: beyond 2^53 they round.
        QTest::newRow("int 2^53+1 rounds")
            << QVariant((qint64(1) << 53) + 1) << QVariant(qint64(1) << 53);
        // The qint64 minimum is a power of two, so the double holds it exactly and it converts
        // back to the same value.
        QTest::newRow("int min") << QVariant(std::numeric_limits<qint64>::min())
                                 << QVariant(std::numeric_limits<qint64>::min());
        // Unsigned input comes back as qint64; because the type id is compared too, this row
        // requires qint64 and not uint.
        QTest::newRow("uint is integer") << QVariant(4000000000u) << QVariant(qint64(4000000000));
        QTest::newRow("long text")
            << QVariant(QString(1000, QChar('z'))) << QVariant(QString(1000, QChar('z')));
        // A QVariantHash is written as a map and read back as a QVariantMap.
        QTest::newRow("hash is map")
            << QVariant(QVariantHash{{"k", "v"}}) << QVariant(QVariantMap{{"k", "v"}});
    }
    void valuesRoundTrip()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        const QByteArray frame = FrameCodec::encodeFrame(FrameCodec::textKey("k"), &value);
        const auto decoded = decode(frame);
        QVERIFY(!decoded.deleted);
        QCOMPARE(decoded.value, expected);
        // QVariant equality can treat numbers of different types as equal, so the type id is
        // compared separately to catch, for example, a double returned where qint64 is expected.
        QCOMPARE(decoded.value.typeId(), expected.typeId());
    }

    void integerOutOfRangeSaturates_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<qint64>("expected");
        // These doubles are written raw under the integer type byte, bypassing the encoder. NaN
        // decodes to 0, values beyond the qint64 range clamp to the nearer limit, and fractions
        // truncate toward zero.
        QTest::newRow("nan") << std::nan("") << qint64(0);
        QTest::newRow("+inf") << HUGE_VAL << std::numeric_limits<qint64>::max();
        QTest::newRow("-1e300") << -1e300 << std::numeric_limits<qint64>::min();
        QTest::newRow("2.9 truncates") << 2.9 << qint64(2);
    }
    void integerOutOfRangeSaturates()
    {
        QFETCH(double, stored);
        QFETCH(qint64, expected);
        // Hand-built content: text key "k", integer type byte 01, then the eight bytes of the
        // double.
        QByteArray content = FrameCodec::textKey("k") + QByteArray(1, char(1));
        quint64 bits;
        // memcpy copies the double's bit pattern into an integer, which is then written
        // little-endian as the decoder reads it.
        std::memcpy(&bits, &stored, 8);
        QByteArray payload(8, '\0');
        qToLittleEndian<quint64>(bits, payload.data());
        content += payload;
        QCOMPARE(decode(frameAround(content)).value, QVariant(expected));
    }

    void anyNonZeroBooleanIsTrue()
    {
        // Boolean payload 0x7f is neither 0 nor 1, and it must still decode as true.
        const auto decoded =
            decode(frameAround(FrameCodec::textKey("k") + QByteArray::fromHex("037f")));
        QCOMPARE(decoded.value, QVariant(true));
    }

    void integerKeyIsRead()
    {
        // Key kind 00 is followed by a four-byte little-endian integer (42), then a boolean value.
        // keyText returns a null string for such a key.
        const auto decoded = decode(frameAround(QByteArray::fromHex("002a000000"
                                                                    "0301")));
        QCOMPARE(decoded.key, FrameCodec::integerKey(42));
        QVERIFY(FrameCodec::keyText(decoded.key).isNull());
    }

    void unknownTypeByteFails_data()
    {
        QTest::addColumn<int>("type");
        // Type bytes that name no value kind. Each must raise StoreError with the type number in
        // its message.
        for (int t : {5, 9, 12, 16, 99, 255})
            QTest::addRow("type %d", t) << t;
    }
    void unknownTypeByteFails()
    {
        QFETCH(int, type);
        const QByteArray frame = frameAround(FrameCodec::textKey("k") + QByteArray(1, char(type)));
        try {
            decode(frame);
            QFAIL("no error");
        } catch (const StoreError &e) {
            QCOMPARE(e.message(), QStringLiteral("Cannot read, unknown typeId: %1. Did you forget "
                                                 "to register an adapter?")
                                      .arg(type));
        }
        // Also inside a map.
        const QByteArray inMap = frameAround(FrameCodec::textKey("k") +
                                             QByteArray::fromHex("0b01000000"
                                                                 "0401000000"
                                                                 "61") +
                                             QByteArray(1, char(type)));
        // A one-entry map keyed "a" whose value starts with the unknown type byte, so the error
        // has to come from the nested read.
        QVERIFY_THROWS_EXCEPTION(StoreError, decode(inMap));
    }

    void badKeyKindFails()
    {
        // Key kind 02 is neither the text kind (01) nor the integer kind (00), so the frame is
        // refused with the key-type message.
        const QByteArray frame = frameAround(QByteArray::fromHex("02"
                                                                 "01"
                                                                 "61"
                                                                 "00"));
        try {
            decode(frame);
            QFAIL("no error");
        } catch (const StoreError &e) {
            QCOMPARE(e.message(),
                     QStringLiteral("Unsupported key type. Frame might be corrupted."));
        }
    }

    // Checksum-valid frames whose content does not parse are refused, not guessed at.
    void malformedContentFails_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("no key") << QByteArray();
        // The text key claims 5 bytes, but only 2 follow.
        QTest::newRow("text key overruns") << QByteArray::fromHex("0105"
                                                                  "6162");
        // An integer key needs four bytes, but only two follow.
        QTest::newRow("integer key overruns") << QByteArray::fromHex("00"
                                                                     "0102");
        // A text length of 0xffffffff, with one byte present, has to be checked against the bytes
        // left in the frame.
        QTest::newRow("text overruns") << QByteArray::fromHex("0101"
                                                              "6b"
                                                              "04"
                                                              "ffffffff"
                                                              "61");
        // A real needs eight payload bytes, but two follow.
        QTest::newRow("real overruns") << QByteArray::fromHex("0101"
                                                              "6b"
                                                              "02"
                                                              "0000");
        // A map count near 2^31 with no entries after it.
        QTest::newRow("map count overruns") << QByteArray::fromHex("0101"
                                                                   "6b"
                                                                   "0b"
                                                                   "ffffff7f");
        // The map entry's key uses type 03 instead of text.
        QTest::newRow("map key not text") << QByteArray::fromHex("0101"
                                                                 "6b"
                                                                 "0b01000000"
                                                                 "0301"
                                                                 "00");
        // A complete boolean value followed by one stray byte: the content must be used up
        // exactly.
        QTest::newRow("bytes after value") << QByteArray::fromHex("0101"
                                                                  "6b"
                                                                  "0301"
                                                                  "00");
        QByteArray deep = QByteArray::fromHex("0101"
                                              "6b");
        // Each pass adds a one-entry map keyed "a" whose value is the next map, and a null ends
        // the chain. Every level is otherwise well formed, so rejection can only come from how
        // deep the nesting goes.
        for (int i = 0; i < 200; ++i)
            deep += QByteArray::fromHex("0b01000000"
                                        "0401000000"
                                        "61");
        deep += QByteArray::fromHex("00");
        QTest::newRow("maps nested 200 deep") << deep;
    }
    void malformedContentFails()
    {
        QFETCH(QByteArray, content);
        QVERIFY_THROWS_EXCEPTION(StoreError, decode(frameAround(content)));
    }

    void checkFrameRejects_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QVariant v(QStringLiteral("abc"));
        const QByteArray good = FrameCodec::encodeFrame(FrameCodec::textKey("jwt_token"), &v);
        // Flipping the lowest bit of the last checksum byte leaves the length right and the CRC
        // wrong.
        QByteArray badCrc = good;
        badCrc[good.size() - 1] = char(badCrc[good.size() - 1] ^ 0x01);
        QByteArray tooShort = good;
        // A length of 7 is less than the 8 bytes that the length prefix and CRC alone take up.
        tooShort.replace(0, 4, le32(7));
        QTest::newRow("three bytes") << good.left(3);
        QTest::newRow("cut short") << good.left(good.size() - 1);
        QTest::newRow("checksum") << badCrc;
        QTest::newRow("length below 8") << tooShort;
        QTest::newRow("length zero") << QByteArray(16, '\0');
    }
    void checkFrameRejects()
    {
        QFETCH(QByteArray, bytes);
        // checkFrame reports every rejection by returning 0, not by throwing.
        QCOMPARE(FrameCodec::checkFrame(bytes.constData(), bytes.size()), 0u);
    }

    void unstorableValuesAreRefused()
    {
        QByteArray out;
        // Raw byte arrays and lists have no type byte, so appendValue throws StoreError for them.
        QVERIFY_THROWS_EXCEPTION(StoreError,
                                 FrameCodec::appendValue(out, QVariant(QByteArray("x"))));
        QVERIFY_THROWS_EXCEPTION(StoreError, FrameCodec::appendValue(out, QVariantList{1}));
        // A text key has a one-byte length, so 255 bytes is the most it can hold: 255 gives 257
        // bytes (kind, length, text), and 256 is refused.
        QVERIFY_THROWS_EXCEPTION(StoreError, FrameCodec::textKey(QString(256, QChar('k'))));
        QCOMPARE(FrameCodec::textKey(QString(255, QChar('k'))).size(), 257);
    }
};

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestFrameCodec)
#include "test_frame_codec.moc"
