#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace karvo {

// The app's main window as the desktop services move it around (quick-add mode, bringing it
// to the front). Positions and sizes are logical pixels in screen coordinates.
class WindowManager {
public:
    virtual ~WindowManager() = default;

    // The window's position (top-left of its frame) and the size of its content.
    virtual QRect bounds() const = 0;
    virtual void setSize(QSize size) = 0;
    virtual void setPosition(QPoint position) = 0;
    // A window that is not resizable keeps the size it is given next.
    virtual void setResizable(bool resizable) = 0;
    virtual bool isResizable() const = 0;
    virtual void setAlwaysOnTop(bool onTop) = 0;
    // Brings a minimised window back.
    virtual void restore() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void focus() = 0;
    // The part of the window's screen that windows may use (without panels and docks).
    virtual QRect availableScreenArea() const = 0;
};

} // namespace karvo
