#pragma once

#include "platform/appearance.h"
#include "platform/listener_list.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariant>
#include <QCoroTask>

#include <functional>
#include <memory>

class QDBusMessage;

namespace karvo {

// Follows the desktop's colour-scheme preference through the XDG desktop portal: reads
// org.freedesktop.appearance color-scheme at start and watches the portal's SettingChanged
// signal (1 = prefer dark, 2 = prefer light, 0 = no preference). Without a portal the
// application palette at start decides.
class PortalAppearance final : public QObject, public AppearanceService {
    Q_OBJECT
public:
    explicit PortalAppearance(QDBusConnection bus = QDBusConnection::sessionBus(),
                              QObject *parent = nullptr);
    ~PortalAppearance() override;

    bool isDark() const override { return m_dark; }
    std::unique_ptr<Subscription> subscribe(std::function<void()> fn) override;

    // True while the portal's SettingChanged signal is connected.
    bool isWatching() const { return m_watching; }

    // 1 means dark; 0 (no preference) and 2 (light) mean light. The value may come wrapped
    // in one or two variants.
    static bool colorSchemeIsDark(const QVariant &value);

private Q_SLOTS:
    // Taken as a message: Qt 6.4 refuses a slot with a QDBusVariant parameter while that type
    // is not yet registered, as at start, when this is the app's first use of D-Bus.
    void _onSettingChanged(const QDBusMessage &message);

private:
    QCoro::Task<void> _readColorScheme();
    void _setDark(bool dark);

    QDBusConnection m_bus;
    ListenerList<> m_listeners;
    bool m_dark = false;
    bool m_watching = false;
};

} // namespace karvo
