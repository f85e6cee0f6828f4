// Opens arbitrary bytes as a store file, appends once and reopens. Opening either fails
// with StoreError or yields a store whose contents survive an append and a reopen.
#include "services/store/frame_codec.h"
#include "services/store/key_value_box.h"
#include "services/store/store_error.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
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
        QByteArray bytes;
        FrameCodec::appendValue(bytes, *box.get(key));
        out.insert(key, bytes);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir *tmp = [] {
        qInstallMessageHandler(quiet); // "Recovering corrupted box." on most inputs
        return new QTemporaryDir;
    }();
    const QString dir = tmp->path();
    const QByteArray path = QFile::encodeName(dir + QStringLiteral("/fuzz.kvs"));
    ::unlink(path.constData());
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::write(fd, data, size) != ssize_t(size))
        std::abort();
    ::close(fd);

    // Syncing would only slow the fuzzer down.
    const KeyValueBox::Options options{.sync = false};
    QMap<QString, QByteArray> expected;
    try {
        auto box = KeyValueBox::open(dir, QStringLiteral("fuzz"), options);
        if (box->fileSize() > qint64(size))
            std::abort();
        expected = contentsOf(*box);
        const QVariant value(QVariantMap{{QStringLiteral("id"), 7}, {QStringLiteral("t"), true}});
        box->put(QStringLiteral("fuzz_key"), value);
        QByteArray bytes;
        FrameCodec::appendValue(bytes, value);
        expected.insert(QStringLiteral("fuzz_key"), bytes);
    } catch (const StoreError &) {
        return 0;
    }
    auto again = KeyValueBox::open(dir, QStringLiteral("fuzz"), options);
    if (contentsOf(*again) != expected)
        std::abort();
    return 0;
}
