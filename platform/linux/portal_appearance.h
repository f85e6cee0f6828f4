#pragma once

#include "platform/appearance.h"

#include <QObject>
#include <QVariant>

#include <functional>
#include <list>
#include <memory>

#include <QDBusVariant>

namespace karvo {

// Follows the desktop's colour-scheme preference through the XDG desktop portal
// (org.freedesktop.appearance color-scheme: 1 = prefer dark). Without a portal the
// application palette decides.
class PortalAppearance final : public QObject, public AppearanceService {
    Q_OBJECT
public:
    explicit PortalAppearance(QObject *parent = nullptr);
    ~PortalAppearance() override;

    bool isDark() const override { return m_dark; }
    std::unique_ptr<Subscription> subscribe(std::function<void()> fn) override;

    // 1 means dark; 0 (no preference) and 2 (light) mean light.
    static bool colorSchemeIsDark(const QVariant &value);

private Q_SLOTS:
    void onSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);

private:
    void setDark(bool dark);
    bool paletteIsDark() const;

    struct Listeners;
    std::shared_ptr<Listeners> m_listeners;
    bool m_dark = false;
};

} // namespace karvo
