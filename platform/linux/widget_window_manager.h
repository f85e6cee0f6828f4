#pragma once

#include "platform/window_manager.h"

#include <QPointer>
#include <QWidget>

namespace karvo {

// The main window as a QWidget.
class WidgetWindowManager final : public WindowManager {
public:
    explicit WidgetWindowManager(QWidget &window);

    QRect bounds() const override;
    void setSize(QSize size) override;
    void setPosition(QPoint position) override;
    void setResizable(bool resizable) override;
    bool isResizable() const override { return m_resizable; }
    void setAlwaysOnTop(bool onTop) override;
    void restore() override;
    void show() override;
    void hide() override;
    void focus() override;
    QRect availableScreenArea() const override;

private:
    QPointer<QWidget> m_window;
    bool m_resizable = true;
    // The size limits of the resizable window, kept while it is fixed.
    QSize m_minimumSize;
    QSize m_maximumSize;
};

} // namespace karvo
