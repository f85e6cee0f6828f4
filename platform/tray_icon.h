#pragma once

#include "platform/subscription.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace karvo {

// One line of the tray icon's menu.
struct TrayMenuItem {
    enum class Kind { normal, separator };
    // What a click reports; empty for separators.
    QString key;
    Kind kind = Kind::normal;
    QString label;
    bool disabled = false;

    static TrayMenuItem separator() { return TrayMenuItem{{}, Kind::separator, {}, true}; }
    bool operator==(const TrayMenuItem &) const = default;
};

// The icon in the desktop's tray (status notifier area) with its menu.
class TrayIcon {
public:
    virtual ~TrayIcon() = default;

    // False when the desktop shows no tray.
    virtual bool isAvailable() const = 0;
    // Throws when the image cannot be loaded. A template image is recoloured by the panel
    // where the desktop does that.
    virtual void setIcon(const QString &imagePath, bool isTemplate) = 0;
    virtual void setToolTip(const QString &text) = 0;
    // Replaces the whole menu.
    virtual void setMenu(const QList<TrayMenuItem> &items) = 0;
    virtual void show() = 0;
    // Calls fn with the key of every clicked menu item.
    [[nodiscard]] virtual std::unique_ptr<Subscription>
    subscribeClicks(std::function<void(QString)> fn) = 0;
};

} // namespace karvo
