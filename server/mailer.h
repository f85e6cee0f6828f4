#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace karvo::server {

struct Mail {
    QDateTime sentAt;
    QString to;
    QString subject;
    QString body;
};

// The server sends no real mail: messages are appended to an outbox file in the data
// dir (0600; `karvo-server admin outbox` prints it) and announced on the console.
class Mailer {
public:
    explicit Mailer(QString outboxPath) : m_path(std::move(outboxPath)) {}

    // False when the message could not be stored.
    bool send(const Mail &mail);
    // The messages in the outbox, read back from the file (nothing is kept in memory).
    QList<Mail> sent() const;
    QString outboxPath() const { return m_path; }

    static QString readOutbox(const QString &path);

private:
    QString m_path;
};

} // namespace karvo::server
