#pragma once

#include "platform/listener_list.h"
#include "platform/tray_icon.h"

#include <QObject>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace karvo {

// QSystemTrayIcon: a StatusNotifierItem over D-Bus where the panel hosts one, else XEmbed.
// Both mouse buttons open the menu.
class SystemTrayIcon final : public QObject, public TrayIcon {
    Q_OBJECT
public:
    explicit SystemTrayIcon(QObject *parent = nullptr);
    ~SystemTrayIcon() override;

    bool isAvailable() const override;
    void setIcon(const QString &imagePath, bool isTemplate) override;
    void setToolTip(const QString &text) override;
    void setMenu(const QList<TrayMenuItem> &items) override;
    void show() override;
    std::unique_ptr<Subscription> subscribeClicks(std::function<void(QString)> fn) override;

    QMenu *menu() const { return m_menu.get(); }

private:
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    ListenerList<QString> m_clicks;
};

} // namespace karvo
