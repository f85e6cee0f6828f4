#pragma once

#include <QObject>

class QApplication;

namespace karvo {

class MainWindow;

// Application life cycle: closing the last window does not quit (the app stays in the
// tray and keeps its hot key); the frame is saved when the app quits, and the app quits
// when the desktop session ends.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    AppDelegate(QApplication &app, MainWindow &window);

    // Another launch of the app while it runs: when no window is on screen, shows every
    // window of the application (the main window first) and brings it to the front.
    void reopen();

private:
    MainWindow &m_window;
};

} // namespace karvo
