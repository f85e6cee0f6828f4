// Opens arbitrary bytes as a store file, appends once and reopens. Opening either fails
// with StoreError or yields a store whose contents survive an append and a reopen.
//
// A mutated frame almost never keeps a matching CRC-32, which would stop most inputs at
// the first frame. So each input also runs with the checksum of every frame recomputed
// (frame lengths read leniently), which lets the mutations reach the value decoders:
// those frames are decoded one by one, and every value that decodes must encode to a
// frame that decodes to the same encoding again.
//
// Seeds: seeds/store_fuzzer/, written by store_seeds (see scripts/fuzz).
#include "services/store/frame_codec.h"
#include "services/store/key_value_box.h"
#include "services/store/store_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <fcntl.h>
#include <unistd.h>

using namespace karvo;

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// Contents as encoded bytes, so that values such as NaN compare equal to themselves.
QMap<QString, QByteArray> contentsOf(const KeyValueBox &box)
{
    QMap<QString, QByteArray> out;
    for (const QString &key : box.keys()) {
        const std::optional<QVariant> value = box.get(key);
        if (!value) // every listed key must be found
            std::abort();
        QByteArray bytes;
        FrameCodec::appendValue(bytes, *value);
        out.insert(key, bytes);
    }
    return out;
}

// The input with the checksum of each frame made to match. A length field that is too
// small or runs past the end is replaced by the rest of the input; fewer than eight
// bytes at the end stay as they are (a cut-off frame).
QByteArray withFreshChecksums(QByteArray bytes)
{
    qsizetype pos = 0;
    while (bytes.size() - pos >= qsizetype(FrameCodec::kMinFrameLength)) {
        char *frame = bytes.data() + pos;
        quint32 length = qFromLittleEndian<quint32>(frame);
        if (length < FrameCodec::kMinFrameLength || qsizetype(length) > bytes.size() - pos) {
            length = quint32(bytes.size() - pos);
            qToLittleEndian<quint32>(length, frame);
        }
        qToLittleEndian<quint32>(FrameCodec::crc32(frame, qsizetype(length) - 4),
                                 frame + length - 4);
        pos += length;
    }
    return bytes;
}

// Decodes every whole frame on its own and checks that a decoded frame encodes stably.
void decodeFrames(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const quint32 length = FrameCodec::checkFrame(data + pos, bytes.size() - pos);
        if (length == 0)
            return;
        FrameCodec::Frame frame;
        try {
            frame = FrameCodec::decodeFrame(data + pos, length);
        } catch (const StoreError &) {
            pos += length;
            continue;
        }
        // What decodes is storable: encoding it must not throw.
        const QByteArray encoded =
            FrameCodec::encodeFrame(frame.key, frame.deleted ? nullptr : &frame.value);
        if (FrameCodec::checkFrame(encoded.constData(), encoded.size()) != quint32(encoded.size()))
            std::abort();
        const FrameCodec::Frame again =
            FrameCodec::decodeFrame(encoded.constData(), quint32(encoded.size()));
        if (again.key != frame.key || again.deleted != frame.deleted ||
            FrameCodec::encodeFrame(again.key, again.deleted ? nullptr : &again.value) != encoded)
            std::abort();
        pos += length;
    }
}

void openAppendReopen(const QString &dir, const QByteArray &bytes)
{
    const QByteArray path = QFile::encodeName(dir + QStringLiteral("/fuzz.kvs"));
    ::unlink(path.constData());
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
        std::abort();
    ::close(fd);

    // Syncing would only slow the fuzzer down.
    const KeyValueBox::Options options{.sync = false};
    QMap<QString, QByteArray> expected;
    try {
        auto box = KeyValueBox::open(dir, QStringLiteral("fuzz"), options);
        if (box->fileSize() > bytes.size())
            std::abort();
        expected = contentsOf(*box);
        const QVariant value(QVariantMap{{QStringLiteral("id"), 7}, {QStringLiteral("t"), true}});
        box->put(QStringLiteral("fuzz_key"), value);
        QByteArray encoded;
        FrameCodec::appendValue(encoded, value);
        expected.insert(QStringLiteral("fuzz_key"), encoded);
    } catch (const StoreError &) {
        return;
    }
    auto again = KeyValueBox::open(dir, QStringLiteral("fuzz"), options);
    if (contentsOf(*again) != expected)
        std::abort();
}

// Memory-backed when the system has it: the fuzzer then waits less on the disk.
QString scratchTemplate()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    return base + QStringLiteral("/karvo-store-fuzzer-XXXXXX");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir tmp = [] {
        qInstallMessageHandler(quiet); // "Recovering corrupted box." on most inputs
        return QTemporaryDir(scratchTemplate());
    }();
    if (!tmp.isValid())
        std::abort();
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    openAppendReopen(tmp.path(), input);
    const QByteArray fixed = withFreshChecksums(input);
    decodeFrames(fixed);
    if (fixed != input)
        openAppendReopen(tmp.path(), fixed);
    return 0;
}
