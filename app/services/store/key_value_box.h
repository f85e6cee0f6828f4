#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>

namespace karvo {

// One named store: an append-only file of frames (see FrameCodec) and an in-memory index
// from each key to its latest value and to the place of the frame that holds it.
//
// Files in the store directory, for a store named N:
//   N.kvs          the frames
//   N.kvs.compact  exists only while a compaction runs
//   N.lock         locked exclusively (flock) while the store is open
//
// Every write is one append, made durable (fdatasync) before the call returns; a failed
// append is cut off again and leaves the index untouched. Compaction writes a fresh file,
// syncs it, renames it over the data file and syncs the directory, so a crash leaves
// either the old or the new file. Synchronous; throws StoreError.
class KeyValueBox {
public:
    struct Options {
        // Benchmarks only: skip fdatasync/fsync.
        bool sync = true;
    };

    static constexpr auto kDataSuffix = ".kvs";
    static constexpr auto kCompactSuffix = ".kvs.compact";
    static constexpr auto kLockSuffix = ".lock";
    static constexpr int kCompactMinStale = 60;
    static constexpr double kCompactRatio = 0.15;

    // Opens (creating it when missing) the store name (lower-cased; letters, digits, '_'
    // and '-') in dir. Throws StoreError, also when another process holds the store.
    static std::unique_ptr<KeyValueBox> open(const QString &dir, const QString &name);
    static std::unique_ptr<KeyValueBox> open(const QString &dir, const QString &name,
                                             Options options);
    ~KeyValueBox();
    KeyValueBox(const KeyValueBox &) = delete;
    KeyValueBox &operator=(const KeyValueBox &) = delete;

    QString name() const { return _name; }
    QString dataPath() const;

    // nullopt when the key is missing; a stored null is QVariant::fromValue(nullptr).
    std::optional<QVariant> get(const QString &key) const;
    bool contains(const QString &key) const;
    // Text keys, in no particular order.
    QStringList keys() const;
    // Live keys, integer keys included.
    qsizetype size() const { return _index.size(); }

    // value: a kind FrameCodec stores; an OrderedJson object keeps its key order in the
    // file and is held (and read back) as a QVariantMap.
    void put(const QString &key, const QVariant &value);
    // One append for all entries, in their order.
    void putAll(const QList<std::pair<QString, QVariant>> &entries);
    // Writes a deletion frame for each key that exists; missing keys are skipped.
    void remove(const QString &key);
    void removeAll(const QStringList &keys);
    // Cuts the file to nothing.
    void clear();
    void compact();

    // Frames in the file that no longer hold a live value.
    int staleCount() const { return _stale; }
    qint64 fileSize() const { return _end; }

private:
    struct Entry {
        QVariant value;
        qint64 offset = 0;
        quint32 length = 0;
    };
    struct Write {
        QByteArray key;
        std::optional<QVariant> value; // nullopt: deletion
    };

    KeyValueBox(QString dir, QString name, Options options);
    void _open();
    void _load();
    void _write(const QList<Write> &writes);
    void _compactIfNeeded();
    void _sync(int fd, const char *what) const;
    QString _path(const char *suffix) const;

    QString _dir;
    QString _name;
    Options _options;
    int _fd = -1;
    int _lockFd = -1;
    qint64 _end = 0;
    int _stale = 0;
    QHash<QByteArray, Entry> _index;
};

} // namespace karvo
