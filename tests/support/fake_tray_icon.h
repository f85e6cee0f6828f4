/*
 * Stands in for the tray. Each setter stores its argument in a public field for the test to read
 * back, setMenu also counts menu updates, and click() hands a key to the subscribers in m_clicks
 * as a menu choice would.
 */
#pragma once

#include "platform/listener_list.h"
#include "platform/tray_icon.h"

#include <stdexcept>

namespace karvo::test {

// A tray that holds what it was given; click() plays the user's part.
class FakeTrayIcon final : public TrayIcon {
public:
    bool isAvailable() const override { return available; }
    void setIcon(const QString &path, bool isTemplate) override
    {
        // Throws before storing, so the previous icon path and template flag stay.
        if (brokenIcon)
            throw std::runtime_error("cannot load the icon");
        iconPath = path;
        iconIsTemplate = isTemplate;
    }
    void setToolTip(const QString &text) override { toolTip = text; }
    void setMenu(const QList<TrayMenuItem> &items) override
    {
        menu = items;
        ++menuUpdates;
    }
    void show() override { shown = true; }
    std::unique_ptr<Subscription> subscribeClicks(std::function<void(QString)> fn) override
    {
        return m_clicks.add(std::move(fn));
    }

    void click(const QString &key) const { m_clicks.call(key); }

    bool available = true;
    bool brokenIcon = false;
    QString iconPath;
    bool iconIsTemplate = false;
    QString toolTip;
    QList<TrayMenuItem> menu;
    int menuUpdates = 0;
    bool shown = false;

private:
    ListenerList<QString> m_clicks;
};

} // namespace karvo::test
