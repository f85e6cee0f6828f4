#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QObject>

namespace karvo::test {

// The desktop portal's Settings interface for the colour scheme, on a connection of its own
// to the session bus (tests run on a private one): org.freedesktop.portal.Desktop at
// /org/freedesktop/portal/desktop answers Read and ReadOne for org.freedesktop.appearance
// color-scheme and sends SettingChanged when the test switches the scheme.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    static constexpr uint kNoPreference = 0;
    static constexpr uint kDark = 1;
    static constexpr uint kLight = 2;

    explicit FakePortal(uint scheme = kNoPreference);
    ~FakePortal() override;

    // Connects and takes the portal's name. False without a session bus.
    bool start();

    // Sets the scheme and announces it with SettingChanged.
    void setColorScheme(uint scheme);
    // Announces another setting of the namespace, which the app must ignore.
    void announce(const QString &ns, const QString &key, uint value);
    // Portals before version 2 of the interface have no ReadOne.
    bool hasReadOne = true;
    int reads = 0;

public Q_SLOTS:
    Q_SCRIPTABLE QDBusVariant Read(const QString &ns, const QString &key);
    Q_SCRIPTABLE QDBusVariant ReadOne(const QString &ns, const QString &key);

private:
    bool _isColorScheme(const QString &ns, const QString &key);

    uint m_scheme;
    QString m_name;
    QDBusConnection m_bus;
};

} // namespace karvo::test
