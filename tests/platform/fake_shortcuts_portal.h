#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariantMap>

namespace karvo::test {

// The desktop portal's GlobalShortcuts interface on a connection of its own to the
// session bus: CreateSession and BindShortcuts answer through a Request object's Response
// signal, as the real portal does, sessions close with Session.Close, and the test sends
// Activated.
class FakeShortcutsPortal : public QDBusVirtualObject {
    Q_OBJECT
public:
    FakeShortcutsPortal();
    ~FakeShortcutsPortal() override;

    // Connects and takes the portal's name. False without a session bus.
    bool start();

    // The Response code BindShortcuts answers with: 0 bound, 1 declined by the user.
    uint bindResponse = 0;

    struct Bound {
        QString session;
        QString id;
        QVariantMap properties;
    };
    QList<Bound> bound;
    QStringList openSessions;
    QStringList closedSessions;
    QString lastSessionToken;

    void activate(const QString &session, const QString &shortcutId);

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    QString _requestPath(const QDBusMessage &message, const QVariantMap &options);
    void _respond(const QString &requestPath, uint code, const QVariantMap &results);

    QString _name;
    QDBusConnection _bus;
};

} // namespace karvo::test
