#pragma once

#include <stdexcept>
#include <string>

#include <QString>

namespace karvo {

// A failure of the local key-value store: unusable directory, locked store, unreadable
// or malformed file, failed write.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const QString &message) : std::runtime_error(message.toStdString()) {}
    explicit StoreError(const char *message) : std::runtime_error(message) {}

    QString message() const { return QString::fromUtf8(what()); }

    // The store file whose frames are whole (their checksums match) but whose content cannot
    // be read; empty for every other failure. Such a file is not repaired by dropping frames:
    // it can only be set aside.
    const QString &damagedFile() const { return m_damagedFile; }
    void setDamagedFile(const QString &path) { m_damagedFile = path; }

private:
    QString m_damagedFile;
};

} // namespace karvo
