#pragma once

#include "platform/dock_badge.h"

#include <QDBusConnection>
#include <QString>

namespace karvo {

// The badge through com.canonical.Unity.LauncherEntry: an Update signal on the session bus
// that docks and panels (Dash to Dock, Plank, KDE's task manager, …) show on the launcher
// of the named desktop file.
class LauncherEntryBadge final : public DockBadge {
public:
    static constexpr auto kInterface = "com.canonical.Unity.LauncherEntry";
    static constexpr auto kPath = "/com/canonical/unity/launcherentry/karvo";
    static constexpr auto kAppUri = "application://karvo.desktop";

    explicit LauncherEntryBadge(QDBusConnection bus = QDBusConnection::sessionBus());

    void setCount(qint64 count) override;
    void clear() override;

private:
    void _update(qint64 count, bool visible);

    QDBusConnection m_bus;
};

} // namespace karvo
