#pragma once

#include "platform/hot_key_service.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

#include <functional>

class QDBusMessage;

namespace karvo {

// System-wide hot keys where no X server takes key grabs (Wayland): the XDG desktop
// portal's GlobalShortcuts interface. The app opens a session, binds one shortcut with
// the wanted combination as its preferred trigger (the desktop may ask the user to
// confirm it or choose another), and hears the portal's Activated signal. The shortcut's
// id stays the same from run to run, so a trigger the user picked once is kept; the
// session is named after the registration's fresh identifier.
class PortalHotKeyService final : public QObject, public HotKeyService {
    Q_OBJECT
public:
    explicit PortalHotKeyService(QDBusConnection bus = QDBusConnection::sessionBus(),
                                 QObject *parent = nullptr);
    ~PortalHotKeyService() override;

    static constexpr const char *kShortcutId = "quick-add";

    // Closes the open session, if any: its shortcut stops firing.
    QCoro::Task<void> unregisterAll() override;
    // Throws when the portal is missing, lacks the interface, or the user declines.
    QCoro::Task<void> registerHotKey(HotKey hotKey, std::function<void()> onKeyDown) override;

    // The trigger in the desktop portal's notation ("ALT+space": modifiers, then the key name).
    static QString triggerText(const HotKey &hotKey);
    QString sessionHandle() const { return _session; }

private Q_SLOTS:
    // Taken as a message: the signal carries a vardict (see the D-Bus notes in CONTRIBUTING).
    void _onActivated(const QDBusMessage &message);

private:
    // Calls a portal method that answers through a Request object and waits for its
    // Response; returns the results, throws on a refusal or an error.
    QCoro::Task<QVariantMap> _request(QString method, QList<QVariant> arguments, QString token,
                                      int timeoutMs);
    void _closeSession();

    QDBusConnection _bus;
    QString _session;
    std::function<void()> _onKeyDown;
    bool _activatedConnected = false;
};

} // namespace karvo
