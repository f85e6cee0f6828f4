#include "mailer.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace karvo::server {

bool Mailer::send(const Mail &mail)
{
    QFile f(m_path);
    const bool existed = f.exists();
    if (!f.open(QIODevice::Append | QIODevice::Text))
        return false;
    if (!existed)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray entry;
    entry += "----- " + mail.sentAt.toString(Qt::ISODateWithMs).toUtf8() + "\n";
    entry += "To: " + mail.to.toUtf8() + "\n";
    entry += "Subject: " + mail.subject.toUtf8() + "\n\n";
    entry += mail.body.toUtf8() + "\n\n";
    if (f.write(entry) != entry.size())
        return false;
    f.close();
    m_sent.append(mail);
    // The body may hold a password or a code: it stays in the 0600 outbox, not the log.
    std::fprintf(stdout, "karvo-server: mail to %s: \"%s\" (karvo-server admin outbox)\n",
                 mail.to.toUtf8().constData(), mail.subject.toUtf8().constData());
    std::fflush(stdout);
    return true;
}

QString Mailer::readOutbox(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.readAll());
}

} // namespace karvo::server
