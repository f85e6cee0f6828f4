/*
 * Keeps a key-value store as one append-only file of frames, with every live value also held in
 * memory. open validates the name; _open then takes an exclusive lock and settles any leftover
 * compaction file, and _load replays every frame into _index, truncating at the first damaged one.
 * Each change goes through _write, which appends its frames at _end in one write, then updates
 * _index and the count of superseded frames in _stale. When stale frames outweigh live ones
 * enough, compact copies only the live frames to a side file and renames it over the data file.
 * The lock is held for the object's life, so one process at a time owns a store.
 */
#include "services/store/key_value_box.h"

#include "services/store/data_dir.h"
#include "services/store/frame_codec.h"
#include "services/store/store_error.h"
#include "utils/ordered_json.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtDebug>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace karvo {

namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

bool exists(const QString &path)
{
    struct stat st {};
    // Any stat failure, not only a missing file, counts as absent.
    return ::stat(nativePath(path).constData(), &st) == 0;
}

// Files of an older run may carry wider rights; ours are owner-only.
void restrictMode(int fd)
{
    struct stat st {};
    // Only a file owned by the effective user is changed; group and other bits are cleared and the
    // owner bits kept, e.g. 0644 becomes 0600.
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        ::fchmod(fd, st.st_mode & 0700);
}

int openFile(const QString &path, int flags)
{
    int fd;
    do {
        // The 0600 mode takes effect only when O_CREAT creates the file, narrowed by the umask;
        // the open is retried when a signal interrupts it.
        fd = ::open(nativePath(path).constData(), flags | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw StoreError(QStringLiteral("Cannot open %1: %2").arg(path, errnoText(errno)));
    return fd;
}

// Writes all of data at offset: one pwrite, repeated only if the kernel takes less.
bool writeAll(int fd, const char *data, qsizetype size, qint64 offset)
{
    while (size > 0) {
        // pwrite takes an explicit offset, so the file position is neither used nor moved.
        const ssize_t n = ::pwrite(fd, data, size_t(size), off_t(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A zero-byte write would loop forever; it is reported as EIO so that callers have an
        // errno to show.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

QByteArray readAll(int fd, const QString &path)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw StoreError(QStringLiteral("Cannot read %1: %2").arg(path, errnoText(errno)));
    // The buffer is sized from fstat: a file growing meanwhile is read only up to that size, one
    // shrinking ends at the first zero-byte read.
    QByteArray data(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::pread(fd, data.data() + done, size_t(data.size() - done), done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw StoreError(QStringLiteral("Cannot read %1: %2").arg(path, errnoText(errno)));
        }
        if (n == 0)
            break; // shrank meanwhile
        done += n;
    }
    data.truncate(done);
    return data;
}

} // namespace

std::unique_ptr<KeyValueBox> KeyValueBox::open(const QString &dir, const QString &name)
{
    return open(dir, name, Options{});
}

std::unique_ptr<KeyValueBox> KeyValueBox::open(const QString &dir, const QString &name,
                                               Options options)
{
    // Names are lower-cased before the check and use, so "Cache" and "cache" open the same files.
    const QString lower = name.toLower();
    // One to 64 of a-z, 0-9, "_" and "-": no slash or dot can occur, so the files stay inside dir.
    static const QRegularExpression valid(QStringLiteral("^[a-z0-9_-]{1,64}$"));
    if (!valid.match(lower).hasMatch())
        throw StoreError(QStringLiteral("Invalid store name \"%1\".").arg(name));
    // _open runs after construction so that, if it throws, the unique_ptr destroys the box and its
    // destructor closes any descriptor _open already opened.
    std::unique_ptr<KeyValueBox> box(new KeyValueBox(dir, lower, options));
    box->_open();
    return box;
}

KeyValueBox::KeyValueBox(QString dir, QString name, Options options)
    : _dir(std::move(dir)), _name(std::move(name)), _options(options)
{
}

KeyValueBox::~KeyValueBox()
{
    if (_fd >= 0)
        ::close(_fd);
    if (_lockFd >= 0)
        ::close(_lockFd); // releases the lock
}

QString KeyValueBox::_path(const char *suffix) const
{
    return _dir + QLatin1Char('/') + _name + QLatin1String(suffix);
}

QString KeyValueBox::dataPath() const
{
    return _path(kDataSuffix);
}

void KeyValueBox::_sync(int fd, const char *what) const
{
    // With sync off nothing is flushed, so written frames may be lost on a power failure.
    if (!_options.sync)
        return;
    if (::fdatasync(fd) != 0)
        throw StoreError(QStringLiteral("Cannot %1 %2: %3")
                             .arg(QLatin1String(what), dataPath(), errnoText(errno)));
}

void KeyValueBox::_open()
{
    ensurePrivateDir(_dir);
    // Normalised after ensurePrivateDir so that every path _path builds is absolute, even if the
    // working directory changes later.
    _dir = QDir::cleanPath(QDir(_dir).absolutePath());

    // Lock before touching the other files, so that a second process cannot remove or
    // restore a compaction file that the owner is still writing.
    const QString lockPath = _path(kLockSuffix);
    _lockFd = openFile(lockPath, O_RDWR | O_CREAT);
    restrictMode(_lockFd);
    // LOCK_NB makes a second opener fail at once instead of waiting; the lock stays on until
    // _lockFd is closed.
    if (::flock(_lockFd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            throw StoreError(
                QStringLiteral("The store \"%1\" in %2 is in use by another Karvo process.")
                    .arg(_name, _dir));
        throw StoreError(QStringLiteral("Cannot lock %1: %2").arg(lockPath, errnoText(errno)));
    }

    const QString data = dataPath();
    const QString compacted = _path(kCompactSuffix);
    if (exists(data)) {
        // A compaction that never reached its rename: the data file is whole.
        if (exists(compacted) && ::unlink(nativePath(compacted).constData()) != 0)
            throw StoreError(
                QStringLiteral("Cannot remove %1: %2").arg(compacted, errnoText(errno)));
    } else if (exists(compacted)) {
        // Only a compaction file is left; it is renamed to become the data file.
        qWarning("Restoring compacted file.");
        if (::rename(nativePath(compacted).constData(), nativePath(data).constData()) != 0)
            throw StoreError(
                QStringLiteral("Cannot restore %1: %2").arg(compacted, errnoText(errno)));
        // Syncing the directory makes the rename itself durable.
        if (_options.sync)
            syncDir(_dir);
    } else {
        ::close(openFile(data, O_RDWR | O_CREAT));
        if (_options.sync)
            syncDir(_dir);
    }

    _fd = openFile(data, O_RDWR);
    restrictMode(_fd);
    _load();
}

void KeyValueBox::_load()
{
    const QByteArray content = readAll(_fd, dataPath());
    const char *data = content.constData();
    const qsizetype size = content.size();
    // One slot per 32 bytes of file is a rough guess at the frame count.
    _index.reserve(size / 32);

    qsizetype pos = 0;
    while (pos < size) {
        const quint32 length = FrameCodec::checkFrame(data + pos, size - pos);
        if (length == 0) {
            // A frame cut short or damaged by a crash: drop it and everything after it, so
            // that new frames follow the last good one.
            qWarning("Recovering corrupted box.");
            // Truncating at pos keeps every good frame before it: frames of 22 and 30 bytes
            // followed by 10 torn bytes leave a 52-byte file.
            if (::ftruncate(_fd, off_t(pos)) != 0)
                throw StoreError(
                    QStringLiteral("Cannot repair %1: %2").arg(dataPath(), errnoText(errno)));
            _sync(_fd, "repair");
            break;
        }
        FrameCodec::Frame frame;
        try {
            // A frame whose CRC matches but whose content does not decode is not truncated: the
            // error is rethrown with the file named as damaged, and loading stops.
            frame = FrameCodec::decodeFrame(data + pos, length);
        } catch (StoreError &e) {
            e.setDamagedFile(dataPath());
            throw;
        }
        if (frame.deleted) {
            // A deletion of a live key makes its value frame stale; a deletion of a key already
            // gone counts nothing, and the deletion frame itself is never counted.
            if (_index.remove(frame.key))
                ++_stale;
        } else {
            // operator[] inserts a default Entry for a new key, whose length is taken as 0, so a
            // non-zero length means an older frame of this key has become stale.
            Entry &entry = _index[frame.key];
            if (entry.length != 0)
                ++_stale;
            entry = Entry{std::move(frame.value), pos, length};
        }
        pos += length;
    }
    // _end is where the next frame goes: just past the last good frame.
    _end = pos;
}

std::optional<QVariant> KeyValueBox::get(const QString &key) const
{
    // The key is encoded as in the file so that the index can be searched directly; a key over 255
    // bytes throws here too.
    const QByteArray encoded = FrameCodec::textKey(key);
    const auto it = _index.constFind(encoded);
    if (it == _index.cend())
        return std::nullopt;
    // The value comes from memory; the file is not read.
    return it->value;
}

bool KeyValueBox::contains(const QString &key) const
{
    return _index.contains(FrameCodec::textKey(key));
}

QStringList KeyValueBox::keys() const
{
    QStringList out;
    for (auto it = _index.cbegin(); it != _index.cend(); ++it) {
        // Integer keys and keys that are not UTF-8 are left out; the order is the hash's, not
        // insertion order.
        const QString text = FrameCodec::keyText(it.key());
        if (!text.isNull())
            out.append(text);
    }
    return out;
}

void KeyValueBox::put(const QString &key, const QVariant &value)
{
    _write({Write{FrameCodec::textKey(key), value}});
}

void KeyValueBox::putAll(const QList<std::pair<QString, QVariant>> &entries)
{
    QList<Write> writes;
    writes.reserve(entries.size());
    for (const auto &[key, value] : entries)
        writes.append(Write{FrameCodec::textKey(key), value});
    _write(writes);
}

void KeyValueBox::remove(const QString &key)
{
    removeAll({key});
}

void KeyValueBox::removeAll(const QStringList &keys)
{
    QList<Write> writes;
    QSet<QByteArray> seen;
    for (const QString &key : keys) {
        QByteArray encoded = FrameCodec::textKey(key);
        // Missing keys are skipped, so removing an absent key writes nothing; a key listed twice
        // gets one deletion frame.
        if (_index.contains(encoded) && !seen.contains(encoded)) {
            seen.insert(encoded);
            writes.append(Write{std::move(encoded), std::nullopt});
        }
    }
    _write(writes);
}

void KeyValueBox::_write(const QList<Write> &writes)
{
    // An empty batch, e.g. removeAll of absent keys, touches neither the file nor compaction.
    if (writes.isEmpty())
        return;
    if (_fd < 0)
        throw StoreError(QStringLiteral("The store \"%1\" is not open.").arg(_name));

    QByteArray buffer;
    QList<quint32> lengths;
    lengths.reserve(writes.size());
    // Every frame is encoded before anything is written, so a value without a stored form throws
    // while the file is still unchanged.
    for (const Write &w : writes) {
        const qsizetype before = buffer.size();
        buffer.append(FrameCodec::encodeFrame(w.key, w.value ? &*w.value : nullptr));
        lengths.append(quint32(buffer.size() - before));
    }

    // One positional write at _end places the whole batch.
    if (!writeAll(_fd, buffer.constData(), buffer.size(), _end)) {
        const int error = errno;
        // Whatever part reached the file must not be read as frames later.
        [[maybe_unused]] const int rc = ::ftruncate(_fd, off_t(_end));
        throw StoreError(
            QStringLiteral("Cannot write to %1: %2").arg(dataPath(), errnoText(error)));
    }
    // When the flush fails the batch is cut off again as well, and _index and _end are left
    // untouched.
    if (_options.sync && ::fdatasync(_fd) != 0) {
        const int error = errno;
        [[maybe_unused]] const int rc = ::ftruncate(_fd, off_t(_end));
        throw StoreError(
            QStringLiteral("Cannot write to %1: %2").arg(dataPath(), errnoText(error)));
    }

    // The index changes only once the file write has succeeded; offset walks the batch to give
    // each key its own frame's position.
    qint64 offset = _end;
    for (qsizetype i = 0; i < writes.size(); ++i) {
        const Write &w = writes[i];
        if (w.value) {
            // An ordered object is held as what reading the file gives: a QVariantMap.
            QVariant value =
                w.value->metaType() == QMetaType::fromType<OrderedJson>()
                    ? FrameCodec::decodeFrame(buffer.constData() + (offset - _end), lengths[i])
                          .value
                    : *w.value;
            Entry &entry = _index[w.key];
            if (entry.length != 0)
                ++_stale;
            entry = Entry{std::move(value), offset, lengths[i]};
        } else if (_index.remove(w.key)) {
            ++_stale;
        }
        offset += lengths[i];
    }
    _end = offset;
    // Compaction may follow any write, so one put can also rewrite the whole file.
    _compactIfNeeded();
}

void KeyValueBox::_compactIfNeeded()
{
    // stale / live > ratio, written so that an empty index (live = 0) counts as above.
    if (_stale > kCompactMinStale && double(_stale) > kCompactRatio * double(_index.size()))
        compact();
}

void KeyValueBox::compact()
{
    if (_fd < 0)
        throw StoreError(QStringLiteral("The store \"%1\" is not open.").arg(_name));

    // Iterators into _index are kept so that offsets can be rewritten in place after the rename;
    // _index is not modified in between, so they stay valid.
    QList<QHash<QByteArray, Entry>::iterator> live;
    live.reserve(_index.size());
    for (auto it = _index.begin(); it != _index.end(); ++it)
        live.append(it);
    // Sorting by offset keeps the frames in their file order, so a later reload replays them the
    // same way.
    std::sort(live.begin(), live.end(),
              [](const auto &a, const auto &b) { return a->offset < b->offset; });

    // Frames are copied as stored bytes, not re-encoded, so their CRCs stay valid.
    const QByteArray content = readAll(_fd, dataPath());
    QByteArray out;
    out.reserve(content.size());
    for (const auto &it : live) {
        // An entry reaching past the end of the file stops compaction before any side file is
        // made.
        if (it->offset + qint64(it->length) > content.size())
            throw StoreError("Could not compact box: Unexpected EOF.");
        out.append(content.constData() + it->offset, it->length);
    }

    const QString compactPath = _path(kCompactSuffix);
    const QByteArray nativeCompact = nativePath(compactPath);
    // O_TRUNC drops anything in an earlier side file.
    const int fd = openFile(compactPath, O_RDWR | O_CREAT | O_TRUNC);
    // fail closes and removes the side file; the data file, _fd and _index stay as they were, so
    // the store goes on with the old file.
    const auto fail = [&](const QString &what) {
        const int error = errno;
        ::close(fd);
        ::unlink(nativeCompact.constData());
        throw StoreError(QStringLiteral("Could not compact box: %1 %2: %3")
                             .arg(what, compactPath, errnoText(error)));
    };
    if (!writeAll(fd, out.constData(), out.size(), 0))
        fail(QStringLiteral("cannot write"));
    if (_options.sync && ::fsync(fd) != 0)
        fail(QStringLiteral("cannot sync"));
    // rename swaps in the new file in one step: a crash leaves the old or the new data file, and
    // _open removes a leftover side file whenever a data file exists.
    if (::rename(nativeCompact.constData(), nativePath(dataPath()).constData()) != 0)
        fail(QStringLiteral("cannot rename"));

    // The renamed file is the data file now; keep its descriptor.
    ::close(_fd);
    _fd = fd;
    qint64 offset = 0;
    for (const auto &it : live) {
        // New offsets are running sums of the lengths in sorted order: lengths 22, 30 and 18 give
        // offsets 0, 22 and 52, and _end becomes 70.
        it->offset = offset;
        offset += it->length;
    }
    _end = offset;
    _stale = 0;
    // Syncing the directory makes the rename durable.
    if (_options.sync)
        syncDir(_dir);
}

void KeyValueBox::clear()
{
    if (_fd < 0)
        throw StoreError(QStringLiteral("The store \"%1\" is not open.").arg(_name));
    // The index is cleared only once the truncate has succeeded; if the sync after it throws,
    // memory and file are both already empty.
    if (::ftruncate(_fd, 0) != 0)
        throw StoreError(QStringLiteral("Cannot clear %1: %2").arg(dataPath(), errnoText(errno)));
    _index.clear();
    _stale = 0;
    _end = 0;
    _sync(_fd, "clear");
}

} // namespace karvo
