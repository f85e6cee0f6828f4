/*
 * Appends each message to the outbox file as a text block and parses those blocks back. send
 * writes a "----- " timestamp line, To, Subject, a blank line and the body; sent splits the whole
 * file into lines and rebuilds one Mail per block. The two methods share only the file format.
 */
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
    // Permissions are narrowed only when this call created the file; an existing outbox keeps its
    // mode.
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
    // The body may hold a password or a code: it stays in the 0600 outbox, not the log.
    std::fprintf(stdout, "karvo-server: mail to %s: \"%s\" (karvo-server admin outbox)\n",
                 mail.to.toUtf8().constData(), mail.subject.toUtf8().constData());
    std::fflush(stdout);
    return true;
}

QList<Mail> Mailer::sent() const
{
    QList<Mail> out;
    const QStringList lines = readOutbox(m_path).split(QLatin1Char('\n'));
    const QString start = QStringLiteral("----- ");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A header is read only if three more lines follow it (To, Subject and the blank line). A
        // shorter one at the end of the file is skipped.
        if (!lines[i].startsWith(start) || i + 3 >= lines.size())
            continue;
        Mail m;
        m.sentAt = QDateTime::fromString(lines[i].mid(start.size()), Qt::ISODateWithMs);
        m.to = lines[i + 1].mid(4);      // "To: "
        m.subject = lines[i + 2].mid(9); // "Subject: "
        qsizetype j = i + 4;             // after the blank line
        QStringList body;
        while (j < lines.size() && !lines[j].startsWith(start))
            body.append(lines[j++]);
        // Drops trailing empty lines, including those left by the two newlines send puts after
        // each body.
        while (!body.isEmpty() && body.last().isEmpty())
            body.removeLast();
        m.body = body.join(QLatin1Char('\n'));
        out.append(m);
        // Continues scanning from the next header line, since the loop adds one.
        i = j - 1;
    }
    return out;
}

QString Mailer::readOutbox(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.readAll());
}

} // namespace karvo::server
