#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>

namespace karvo {

class OrderedJson;

// Encoding of the frames of a store file. Every integer is little-endian.
//
//   frame  = length:u32 | key | [value] | crc:u32       (length counts the whole frame)
//   key    = 0:u8 id:u32  |  1:u8 n:u8 utf8[n]
//   value  = type:u8 payload                            (absent in a deletion frame)
//
// The CRC-32 (IEEE 802.3) covers everything before it. Values map to QVariant:
// null (type 0) ↔ std::nullptr_t, integer (1, stored as a double) ↔ qint64,
// real (2) ↔ double, boolean (3) ↔ bool, text (4) ↔ QString, map (11) ↔ QVariantMap.
// A QVariant holding an OrderedJson object is written as a map in its members' order (a
// QVariantMap can only give its keys sorted); it reads back as a QVariantMap.
//
// "Key" throughout is the encoded key (kind byte and key bytes) so that the index can
// use it as is.
class FrameCodec {
public:
    enum TypeId : quint8 {
        Null = 0,
        Integer = 1,
        Real = 2,
        Boolean = 3,
        Text = 4,
        Map = 11,
    };
    enum KeyKind : quint8 { IntegerKey = 0, TextKey = 1 };

    static constexpr quint32 kMinFrameLength = 8;
    // Maps nested deeper than this are refused when reading, so a crafted file cannot
    // exhaust the stack.
    static constexpr int kMaxDepth = 64;

    static quint32 crc32(const char *data, qsizetype size, quint32 crc = 0);
    static quint32 crc32(QByteArrayView data, quint32 crc = 0)
    {
        return crc32(data.data(), data.size(), crc);
    }

    // Throws StoreError when the key's UTF-8 form is longer than 255 bytes.
    static QByteArray textKey(const QString &key);
    static QByteArray integerKey(quint32 key);
    // The text of an encoded text key; a null QString for an integer key and for a text
    // key whose bytes are not UTF-8 (no text encodes to it).
    static QString keyText(QByteArrayView encodedKey);

    // A value frame, or a deletion frame when value is null. Throws StoreError for a value
    // that has no stored form (lists, byte arrays, …) or a frame beyond 4 GiB.
    static QByteArray encodeFrame(QByteArrayView key, const QVariant *value);
    static void appendValue(QByteArray &out, const QVariant &value);
    static void appendOrdered(QByteArray &out, const OrderedJson &value);

    // Length of the frame starting at data when it is whole and its checksum matches,
    // otherwise 0. size is the number of bytes available from data.
    static quint32 checkFrame(const char *data, qsizetype size);

    struct Frame {
        QByteArray key;
        bool deleted = false;
        QVariant value;
    };
    // Decodes a frame that passed checkFrame(). Throws StoreError when its content is not a
    // well-formed key and value (an unknown key kind or type byte, a value overrunning
    // the frame).
    static Frame decodeFrame(const char *frame, quint32 length);
    // Decodes one typed value from data[pos, size) and advances pos.
    static QVariant decodeValue(const char *data, qsizetype size, qsizetype &pos, int depth = 0);
};

} // namespace karvo
