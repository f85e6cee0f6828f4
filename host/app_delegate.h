#pragma once

#include <QObject>

class QApplication;

namespace karvo {

class MainWindow;

// Application life cycle: closing the last window does not quit (the app stays in the
// tray and keeps its hot key); the frame is saved when the app quits.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    AppDelegate(QApplication &app, MainWindow &window);

    // Shows and raises the window when it is hidden or minimised.
    void reopen();

private:
    MainWindow &m_window;
};

} // namespace karvo
