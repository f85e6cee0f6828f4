/*
 * Stands in for the window. Each setter and action appends a line to calls and updates a public
 * field, and the getters read those fields back, so a test can check both the order of requests
 * and the resulting state. bounds() always reflects the latest setPosition and setSize.
 */
#pragma once

#include "platform/window_manager.h"

#include <QStringList>

namespace karvo::test {

// A window that only remembers what was asked of it, in a log of calls.
class FakeWindowManager final : public WindowManager {
public:
    QRect bounds() const override { return QRect(position, size); }
    void setSize(QSize s) override
    {
        // Example: QSize(640, 480) logs "setSize 640x480".
        calls << QStringLiteral("setSize %1x%2").arg(s.width()).arg(s.height());
        size = s;
    }
    void setPosition(QPoint p) override
    {
        calls << QStringLiteral("setPosition %1,%2").arg(p.x()).arg(p.y());
        position = p;
    }
    void setResizable(bool r) override
    {
        calls << QStringLiteral("setResizable %1").arg(r);
        resizable = r;
    }
    bool isResizable() const override { return resizable; }
    void setAlwaysOnTop(bool on) override
    {
        calls << QStringLiteral("setAlwaysOnTop %1").arg(on);
        alwaysOnTop = on;
    }
    void restore() override
    {
        // This only clears minimized; nothing here ever sets it, so a test sets it itself.
        calls << QStringLiteral("restore");
        minimized = false;
    }
    void show() override
    {
        calls << QStringLiteral("show");
        visible = true;
    }
    void hide() override
    {
        calls << QStringLiteral("hide");
        visible = false;
    }
    // focus changes no field; only the log shows it.
    void focus() override { calls << QStringLiteral("focus"); }
    QRect availableScreenArea() const override { return screenArea; }

    QPoint position{100, 80};
    QSize size{1200, 800};
    bool resizable = true;
    bool alwaysOnTop = false;
    bool visible = true;
    bool minimized = false;
    QRect screenArea{0, 27, 1920, 1053};
    QStringList calls;
};

} // namespace karvo::test
