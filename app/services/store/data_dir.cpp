/*
 * Finds the data directory of the stores, makes sure it exists as a directory the process can
 * write, and flushes directory entries to disk. defaultDataDir picks the path. ensurePrivateDir is
 * meant to run before any store file in it is touched. syncDir follows the creation or rename of a
 * file in it, so that the new entry survives a crash. Every failure becomes a StoreError carrying
 * the path and the system's error text.
 */
#include "services/store/data_dir.h"

#include "services/store/store_error.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QtDebug>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace karvo {

namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString defaultDataDir()
{
    const QString overridden = qEnvironmentVariable("KARVO_DATA_DIR");
    if (!overridden.isEmpty())
        return overridden;
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // An empty base is passed on as empty, so that ensurePrivateDir reports that no directory
    // could be determined instead of "/karvo" being used.
    if (base.isEmpty())
        return {};
    return base + QStringLiteral("/karvo");
}

void ensurePrivateDir(const QString &dir)
{
    if (dir.isEmpty())
        throw StoreError(QStringLiteral("No data directory could be determined."));
    // Made absolute and cleaned so that messages and the warned set use one spelling per
    // directory, e.g. "a/../b" and "b" both become "<cwd>/b".
    const QString path = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    const QByteArray native = QFile::encodeName(path);

    bool created = false;
    struct stat st {};
    // Any stat failure other than "does not exist" (e.g. no search right on a parent) is fatal;
    // only a missing directory is created.
    if (::stat(native.constData(), &st) != 0) {
        if (errno != ENOENT)
            throw StoreError(
                QStringLiteral("Cannot use the data directory %1: %2").arg(path, errnoText(errno)));
        const QString parent = QFileInfo(path).path();
        // Parents are made by Qt with its default modes; only the last component gets 0700 from
        // mkdir.
        if (!QDir().mkpath(parent))
            throw StoreError(QStringLiteral("Cannot create the directory %1.").arg(parent));
        // EEXIST means another process made the directory between the stat and here; it then
        // counts as existing, not created, so its mode is left alone.
        if (::mkdir(native.constData(), 0700) == 0)
            created = true;
        else if (errno != EEXIST)
            throw StoreError(QStringLiteral("Cannot create the data directory %1: %2")
                                 .arg(path, errnoText(errno)));
        // stat again so that st describes the directory actually there, for the type and mode
        // checks below.
        if (::stat(native.constData(), &st) != 0)
            throw StoreError(
                QStringLiteral("Cannot use the data directory %1: %2").arg(path, errnoText(errno)));
    }
    if (!S_ISDIR(st.st_mode))
        throw StoreError(QStringLiteral("The data directory %1 is not a directory.").arg(path));
    if (created) {
        // A umask may have narrowed the fresh directory below 0700.
        if ((st.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
            throw StoreError(QStringLiteral("Cannot restrict the data directory %1: %2")
                                 .arg(path, errnoText(errno)));
    } else if ((st.st_mode & (S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH)) != 0) {
        // A directory we did not make may be shared on purpose (KARVO_DATA_DIR can name any
        // directory, even the home directory): its rights are the user's choice, not ours.
        // Each store opens the directory; say it once.
        static QSet<QByteArray> warned;
        if (!warned.contains(native)) {
            warned.insert(native);
            qWarning("The data directory %s can be read or written by other users (mode %o).",
                     native.constData(), unsigned(st.st_mode & 07777));
        }
    }
    // Checked for new and existing directories alike: files can be created inside only with both
    // write and search rights.
    if (::access(native.constData(), W_OK | X_OK) != 0)
        throw StoreError(QStringLiteral("The data directory %1 is not writable: %2")
                             .arg(path, errnoText(errno)));
}

void syncDir(const QString &dir)
{
    // O_DIRECTORY makes open fail on anything but a directory; O_CLOEXEC keeps the descriptor out
    // of child processes.
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw StoreError(
            QStringLiteral("Cannot open the directory %1: %2").arg(dir, errnoText(errno)));
    const int rc = ::fsync(fd);
    // errno is saved before close, which may overwrite it, so the message reports the fsync error.
    const int error = errno;
    ::close(fd);
    if (rc != 0)
        throw StoreError(
            QStringLiteral("Cannot sync the directory %1: %2").arg(dir, errnoText(error)));
}

} // namespace karvo
